#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

namespace store {
class Database;
}

// Filling the postal directory from a text file, for shops that cannot get
// it from our server: one row per line, the fields of Zipcode that follow
// its row number, in table order (Zipcode, Sido, Gugun, Dong, Ri, Bunji,
// iland, abulk), separated by "|" or tabs, in UTF-8 or windows-949.
namespace zipimport {

constexpr int kFields = 8;
// The field names in file order.
const QStringList& fieldNames();

using Row = std::array<QString, kFields>;

struct BadLine {
    int line = 0; // 1-based
    QString reason;
};

struct Parsed {
    QVector<Row> rows;
    QList<BadLine> bad;
    QString encoding; // "UTF-8" or "windows-949"
};

// Every line read and checked. A line that does not make a whole row is
// listed in bad and left out, never cut to fit; blank lines are skipped.
Parsed parse(const QByteArray& bytes);

// The whole file read and checked; false with the reason when it cannot be read.
bool readFile(const QString& path, Parsed* out, QString* why);

// Called every few hundred rows and at the end; false stops the import.
using Progress = std::function<bool(int done, int total)>;

// Every row of Zipcode replaced by rows, in one transaction. False when
// progress asked to stop; the table is then as it was. A store failure
// throws store::Error, also leaving the table as it was.
bool replaceAll(store::Database& db, const QVector<Row>& rows, const Progress& progress = {});

// The bad lines for a message, one "N번째 줄: why" a line, at most max of them.
QString describe(const QList<BadLine>& bad, int max = 10);

} // namespace zipimport
