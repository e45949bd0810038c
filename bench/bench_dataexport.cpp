// Every table of the large shop (20,000 customers, 400,000 history rows) out
// to the workbook and the CSV files, as "자료 내보내기" and "vetly --export"
// do it; medians of three. Beside it, bare sqlite3 stepping through every
// row of every table and reading each value: the reading no export can skip.
// Not a test: nothing is asserted.
#include "dataio/DataExport.h"
#include "shopgen.h"
#include "store/CreateDB.h"
#include "store/Error.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Every value of every row of every table, read once.
qint64 bareRead(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    qint64 bytes = 0;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const QString& t : tables) {
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t).toUtf8().constData(), -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                sqlite3_column_type(st, c);
                bytes += sqlite3_column_bytes(st, c);
            }
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return bytes;
}

qint64 folderSize(const QString& dir, int* files)
{
    qint64 size = 0;
    *files = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        size += QFileInfo(it.next()).size();
        ++*files;
    }
    return size;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        std::unique_ptr<QTemporaryDir> tmp;
        const QString dataDir = shopgen::benchShop(tmp);
        const QString file = QDir(dataDir).filePath(store::CreateDB::kDatabaseFile);
        // On the shop's own disk: /tmp may be memory and flatter the figure.
        QTemporaryDir dir(QFileInfo(dataDir).absolutePath() + "/bench-dataexport-XXXXXX");
        std::vector<double> exportMs, bareMs;
        dataexport::Result r;
        QElapsedTimer t;
        for (int i = 0; i < 3; ++i) {
            t.start();
            r = dataexport::exportAll(file, dir.path());
            exportMs.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            bareRead(file);
            bareMs.push_back(t.nsecsElapsed() / 1e6);
        }
        int files = 0;
        const qint64 size = folderSize(dir.path(), &files);
        out << "tables: " << r.tables.size() << ", rows: " << r.rows << ", binary values: " << r.files << Qt::endl;
        for (const dataexport::TableCount& c : r.tables)
            if (c.rows >= 10000)
                out << "  " << c.name << ": " << c.rows << Qt::endl;
        out << "written: " << files << " files, " << size / (1024 * 1024) << " MB (workbook "
            << QFileInfo(dir.filePath(dataexport::kWorkbookName)).size() / (1024 * 1024) << " MB)" << Qt::endl;
        out << "export median " << qRound(median(exportMs)) << " ms (target < 30,000); bare sqlite3 read of every "
            << "value median " << qRound(median(bareMs)) << " ms, ratio "
            << QString::number(median(exportMs) / median(bareMs), 'f', 1) << Qt::endl;
    } catch (const store::Error& e) {
        out << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
