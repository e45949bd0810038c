#pragma once
#include "dataio/ParadoxTable.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTextStream;

// A shop's history brought over from another program's directory of Paradox
// tables, every table of ours at once: which source table and field fills
// each of our tables and fields (suggested from names and captions, kept per
// directory layout), a dry run that counts and checks every row, and the
// write itself: one transaction into an empty shop, then the checks after.
namespace migration {

struct SourceTable {
    QString file;      // "GOMAST.DB"
    QString path;
    std::shared_ptr<paradox::Table> table;   // null when it could not be read
    QString error;     // why not, naming the table
};

struct Source {
    QString dir;
    QList<SourceTable> tables;
    const SourceTable* find(const QString& file) const;   // case-blind
};

// Reads every table of dir. Throws store::Error when dir has none or cannot
// be read; a table that cannot be read is listed with its error.
Source scan(const QString& dir);

// Our tables a migration fills, in the order they are written.
QStringList targetTables();
// Our fields of a table that a source field can fill.
QStringList targetFields(const QString& table);
// Whether a source field of this type can fill our field.
bool fits(paradox::Type source, const QString& table, const QString& field);

struct TableMap {
    QString target;                  // "Gomast"
    QString source;                  // "GOMAST.DB"; empty: not migrated
    QHash<QString, QString> fields;  // our field → source field
};
using Mapping = QList<TableMap>;     // one per target table, in targetTables() order

// For each of our tables the source table of the same name (case-blind),
// or of its Korean title; for each field the source field of the same name,
// then of its caption, when the types fit.
Mapping suggest(const Source& source);
// The mapping kept in Vetly.ini for this layout of tables and fields, or
// the suggestion; a kept choice that no longer fits the layout is dropped.
Mapping remembered(const Source& source);
void remember(const Source& source, const Mapping& mapping);
QString layoutKey(const Source& source);

struct Problem {
    QString table;     // source file
    int row = 0;       // 1-based; 0 for the table as a whole
    QString field;     // source field, when one
    QString text;      // Korean
};

struct TableReport {
    QString target;
    QString source;
    int found = 0;     // rows in the source table
    int toWrite = 0;   // rows without a problem
    int problemCount = 0;
    QList<Problem> problems;   // the first ones, for the report
};

struct TotalsDiff {
    QString gono, name;
    double outpay = 0, mipay = 0, points = 0;         // as stored
    double rowsOutpay = 0, rowsMipay = 0, rowsPoints = 0;   // by the rows
};

struct Report {
    QList<TableReport> tables;
    bool written = false;
    QList<TotalsDiff> totals;  // customers whose stored totals differ from their rows
    QString totalsFile;        // the text file listing them
    int cashRows = 0;          // cash book rows whose balances were recalculated
    int problemCount() const;
    int rowsToWrite() const;
    // The report as the user reads it, one line a row.
    QStringList lines() const;
};

// Called as rows pass: the table's Korean title, rows done, rows in it.
// Returning false cancels; a cancelled migration writes nothing.
using Progress = std::function<bool(const QString& table, int done, int total)>;
// A picture from the source as the program stores a pet's photo; empty
// when the bytes are no picture.
using PhotoConverter = std::function<QByteArray(const QByteArray&)>;

struct Cancelled {};

// Reads and checks every mapped row; writes nothing. Throws store::Error
// when a mapped table could not be read or the mapping names what is not
// there, Cancelled when progress says so.
Report dryRun(const Source& source, const Mapping& mapping, const Progress& progress = {});

// Writes every row without a problem in one transaction into a shop that
// has no customers, then, in the same transaction, refreshes this year's
// dates, recalculates the cash book and logs one change per table; the
// customers' stored totals are compared with their rows afterwards and the
// ones that differ are listed (and written to a text file beside the program).
// Throws store::Error with nothing written, or Cancelled.
Report migrate(const Source& source, const Mapping& mapping, const Progress& progress = {},
               const PhotoConverter& photo = {});

// Refuses (store::Error) a shop that already holds customers or rows in a
// mapped table.
void checkEmptyShop(const Mapping& mapping);

// `vetly --migrate DIR`: lists the tables, the mapping and the dry run's
// report, asks on in for "y", migrates. Returns the exit code.
int runCommand(const QString& dir, QTextStream& in, QTextStream& out, QTextStream& err, const PhotoConverter& photo,
               bool assumeYes);

} // namespace migration
