#pragma once
#include <QList>
#include <QString>
#include <functional>

class QTextStream;

// Every table of the shop out of the program: one spreadsheet workbook with
// a sheet per table, a CSV file per table, the pictures and other binary
// values as files of their own, and a README.txt saying what is where.
//
// The database is first copied through SQLite's own backup in one read
// transaction, so the export is one consistent moment of the shop while the
// program (or a second copy on the same data) goes on writing; the copy is
// read at leisure, without holding the program's writers back.
namespace dataexport {

// Rows a sheet holds under its title row; the rest continue on "Name (2)".
constexpr int kSheetRows = 1048575;
// Characters a spreadsheet cell holds; a longer text is cut there in the
// workbook (the CSV file keeps it whole).
constexpr int kCellChars = 32767;

extern const QString kWorkbookName;   // "Vetly.xlsx"
extern const QString kReadmeName;     // "README.txt"
extern const QString kFilesFolder;    // "files"

struct Events {
    // Rows written of all rows; called every few hundred rows and at the end
    // of every table.
    std::function<void(qint64 done, qint64 total)> progress;
    // Asked as often as progress; true stops the run, leaving no final file.
    std::function<bool()> cancelled;
};

struct Options {
    int sheetRows = kSheetRows;
};

struct TableCount {
    QString name;
    qint64 rows = 0;
};

struct Result {
    bool cancelled = false;
    QString folder;             // absolute
    QList<TableCount> tables;   // in export order
    qint64 rows = 0;
    int files = 0;              // binary values written under files/
};

// The tables in the order they go out: the shop's tables in the schema's
// order, the change log, then whatever else the file holds (work tables),
// by name. SQLite's own tables are left out.
QStringList tableOrder(const QStringList& present);

// Exports the database file into folder (made when missing): Vetly.xlsx,
// <Table>.csv for every table, README.txt and files/<Table>/<Field>_<key>.<ext>.
// Everything is written under work names in the folder and renamed at the
// end; a failure throws store::Error naming the path and leaves no file
// under a final name it had not had before. Older files of an earlier export
// are replaced.
Result exportAll(const QString& databaseFile, const QString& folder, const Events& events = {},
                 const Options& options = {});

// "vetly --export DIR": finds and prepares the data as "--backup" does,
// exports it, prints the folder and each table's rows. 0 when done; 1 with
// the reason on err.
int runExport(const QString& folder, QTextStream& out, QTextStream& err);

} // namespace dataexport
