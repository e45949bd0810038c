#pragma once
#include "dataio/SourceTable.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryDir;
namespace ziparchive {
class Reader;
struct Entry;
}

// An .xlsx workbook read for an import: the sheets' names, and one sheet as
// rows of texts. Shared and inline strings, numbers, booleans and the cached
// value of a formula are read; a number in a date format becomes
// "YYYY-MM-DD". A formula without a stored value, an error value and merged
// cells are problems of their rows (a merged range keeps its value in one
// cell only, so the others would come in empty). Texts carry the
// workbook's escapes ("_x000D_" for CR, "_x005F_" for an underscore that
// would start one); they come back as the characters they stand for.
//
// Only the parts a sheet needs are unpacked, each when it is needed, within
// dataimport::limits: a workbook beyond them is "too large", not damaged.
namespace xlsximport {

// "_xHHHH_" escapes replaced by their characters.
QString unescaped(const QString& text);

class Workbook {
public:
    // Throws store::Error ("엑셀 파일이 아닙니다.") for a file that is not a
    // zip archive or holds no workbook; dataimport::Cancelled when the
    // control calls the read off.
    explicit Workbook(const QString& path, const dataimport::ReadControl& control = {});
    ~Workbook();

    const QStringList& sheetNames() const { return m_names; }
    // The sheet at index (0 = the first); throws store::Error when it cannot
    // be read. One sheet is read at a time.
    dataimport::SourceTable sheet(int index = 0, const dataimport::ReadControl& control = {}) const;

private:
    // The part unpacked, counted against budget; empty when the archive has
    // no such part and it is not required.
    QByteArray part(const QString& name, qint64* budget, const dataimport::ReadControl& control,
                    bool required = true) const;

    QString m_path;
    std::unique_ptr<ziparchive::Reader> m_zip;
    std::unique_ptr<QTemporaryDir> m_work;
    QHash<QString, int> m_entries;       // part name → index in the archive's list
    qint64 m_sheetBudget = 0;            // what is left for one sheet
    QStringList m_names;
    QStringList m_sheetParts;            // part name of each sheet
    QStringList m_shared;                // shared strings
    QList<bool> m_dateStyle;             // per cell style index: a date format
    bool m_date1904 = false;
};

} // namespace xlsximport
