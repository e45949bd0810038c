#pragma once
#include "dataio/SourceTable.h"
#include <QHash>
#include <QString>
#include <QStringList>

// An .xlsx workbook read for an import: the sheets' names, and one sheet as
// rows of texts. Shared and inline strings, numbers, booleans and the cached
// value of a formula are read; a number in a date format becomes
// "YYYY-MM-DD". A formula without a stored value, an error value and merged
// cells are problems of their rows (a merged range keeps its value in one
// cell only, so the others would come in empty).
namespace xlsximport {

class Workbook {
public:
    // Throws store::Error ("엑셀 파일이 아닙니다.") for a file that is not a
    // zip archive or holds no workbook.
    explicit Workbook(const QString& path);

    const QStringList& sheetNames() const { return m_names; }
    // The sheet at index (0 = the first); throws store::Error when it cannot be read.
    dataimport::SourceTable sheet(int index = 0) const;

private:
    QByteArray part(const QString& name) const;

    QString m_path;
    QHash<QString, QByteArray> m_parts;  // the archive's XML parts by name
    QStringList m_names;
    QStringList m_sheetParts;            // part name of each sheet
    QStringList m_shared;                // shared strings
    QList<bool> m_dateStyle;             // per cell style index: a date format
    bool m_date1904 = false;
};

} // namespace xlsximport
