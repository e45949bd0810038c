// Every table out to the workbook and the CSV files: read back by readers of
// their own and compared with what plain SQL reads from the database, value
// and type; failures and a cancelled run leave no file under a final name.
#include "DiskReader.h"
#include "ExportReader.h"
#include "ShopFixture.h"
#include "dataio/DataExport.h"
#include "store/Audit.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using namespace exportcheck;

namespace {

const QByteArray kJpeg = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + QByteArray(300, '\x7F') + "\xFF\xD9";
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16) + QByteArray(64, '\0');
const QString kTricky = QStringLiteral("첫 줄, \"인용\" 끝\r\n둘째 줄\n셋째,,줄 _x0041_ 그대로");

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What a cell keeps of a text: its first 32,767 characters, one fewer when
// the cut would split a character made of two UTF-16 units.
QString cellCut(const QString& s)
{
    if (s.size() <= dataexport::kCellChars)
        return s;
    QString cut = s.left(dataexport::kCellChars);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TstDataExport : public QObject {
    Q_OBJECT
    std::unique_ptr<ShopFixture> shop;
    QString longMemo;

    void exec(const QString& sql, const QVariantList& values = {}) { shop->dm->db()->exec(sql, values); }

    // A small shop with what goes wrong easily: Korean names, fractional
    // amounts, a NULL, a text with comma, quote and line breaks, leading
    // zeros, pictures, a memo longer than a cell, a work table with a text key.
    void fill()
    {
        longMemo = QString(dataexport::kCellChars - 1, QChar(u'가')) + QStringLiteral("😀끝");   // the cut falls in a pair
        exec("INSERT INTO Gomast (No, Gono, Name, Outpay, MiPay, BonusJanPay, Incount, FirstDate, Memo) "
             "VALUES (5, '00012', '김철수', 1001, 0, 25.025, 3, '2026-03-01', ?)",
             {kTricky});
        exec("INSERT INTO Gomast (No, Gono, Name, Outpay, MiPay, BonusJanPay, Incount, FirstDate, Memo) "
             "VALUES (2, '00100', '이영희', 0.1, NULL, 1e16, 1, '2025-12-31', ?)",
             {longMemo});
        exec("INSERT INTO Gomast (No, Gono, Name, Outpay) VALUES (9, '0', '박 민수', -3.75)");
        exec("INSERT INTO Pet (Gono, Name, PetName, SalesPay, BonusPoint, Memo, Pic) "
             "VALUES ('00012', '김철수', '초코', 350000, 8750.5, '건강함', ?)",
             {kPng});
        exec("INSERT INTO Inout (Gono, Name, PetName, GDate, SiSulName, PayGubun, OutPay, InPay, MiPay, BonusPoint, Bigo) "
             "VALUES ('00012', '김철수', '초코', '2026-12-15', '전체 미용', '현금', 1001, 1001, 0, 25.025, ?)",
             {kTricky});
        exec("INSERT INTO Damdang (code, Name, InDate, Status, Photo) VALUES ('01', '최담당', '2020-01-02', 1, ?)",
             {kJpeg});
        exec("INSERT INTO Damdang (code, Name) VALUES ('02', '빈사진')");
        exec("INSERT INTO Sangpum (SangpumCode, BarCode, SangPumName, OutPay, Jaego) "
             "VALUES (7, '0880123456789', '사료 2kg', 12500, 4)");
        exec("INSERT INTO Barcode (Barcode, Danga, SangpumName, pic) VALUES ('0880123456789', '12,500', '사료', ?)",
             {QByteArray("not a picture")});
        // The work table of the stock screen: a key that is not the row id.
        exec("CREATE TABLE Temp (Code NUMERIC(4) PRIMARY KEY, Sangho VARCHAR(20), Ip REAL)");
        exec("INSERT INTO Temp VALUES (9, '나중 상사', 0.30000000000000004)");
        exec("INSERT INTO Temp VALUES (3, '먼저 상사', NULL)");
    }

    // The workbook's sheets of one table (with their continuations) joined.
    static QList<QList<Cell>> sheetRows(const QList<Sheet>& sheets, const QString& table, QStringList* header)
    {
        QList<QList<Cell>> rows;
        for (const Sheet& s : sheets) {
            if (s.name != table && !s.name.startsWith(table + " ("))
                continue;
            if (s.rows.isEmpty())
                continue;
            QStringList h;
            for (const Cell& c : s.rows.first())
                h << c.text;
            *header = h;
            rows += s.rows.mid(1);
        }
        return rows;
    }

    // One table of the export against the database, value by value.
    static void compareTable(const Table& t, const QString& dir, const QList<Sheet>& sheets)
    {
        const Csv csv = parseCsv(fileBytes(dir + "/" + t.name + ".csv"));
        QVERIFY2(csv.ok, qPrintable(t.name + ": " + csv.problem));
        QCOMPARE(csv.records.value(0), t.columns);
        QCOMPARE(csv.records.size() - 1, t.rows.size());

        QStringList header;
        const QList<QList<Cell>> cells = sheetRows(sheets, t.name, &header);
        QCOMPARE(header, t.columns);
        QCOMPARE(cells.size(), t.rows.size());

        for (int r = 0; r < t.rows.size(); ++r) {
            const QStringList& rec = csv.records[r + 1];
            QCOMPARE(rec.size(), t.columns.size());
            for (int c = 0; c < t.columns.size(); ++c) {
                const Value& v = t.rows[r][c];
                const QString f = rec[c];
                const Cell cell = cells[r].value(c);
                const QByteArray where = QStringLiteral("%1 row %2 %3: csv '%4'").arg(t.name).arg(r + 1).arg(t.columns[c], f.left(40)).toUtf8();
                switch (v.type) {
                case SQLITE_NULL:
                    QVERIFY2(f.isEmpty() && cell.kind == Cell::None, where);
                    break;
                case SQLITE_INTEGER:
                    QVERIFY2(f == QString::number(v.i), where);
                    QVERIFY2(cell.kind == Cell::Number && cell.number == double(v.i), where);
                    break;
                case SQLITE_FLOAT: {
                    bool ok = false;
                    QVERIFY2(f.toDouble(&ok) == v.d && ok, where);
                    QVERIFY2(cell.kind == Cell::Number, where);
                    // The workbook keeps 16 significant digits; every amount a shop keeps fits.
                    QVERIFY2(cell.number == v.d || qAbs(cell.number - v.d) <= qAbs(v.d) * 1e-15, where);
                    break;
                }
                case SQLITE_TEXT:
                    QVERIFY2(f == v.text, where);
                    if (v.text.isEmpty())
                        QVERIFY2(cell.kind == Cell::None, where);
                    else
                        QVERIFY2(cell.kind == Cell::String && cell.text == cellCut(v.text), where);
                    break;
                case SQLITE_BLOB:
                    QVERIFY2(f.startsWith("files/" + t.name + "/" + t.columns[c] + "_"), where);
                    QVERIFY2(cell.kind == Cell::String && cell.text == f, where);
                    QVERIFY2(fileBytes(dir + "/" + f) == v.blob, where);
                    break;
                }
            }
        }
    }

private Q_SLOTS:
    void init()
    {
        shop = std::make_unique<ShopFixture>();
        fill();
    }
    void cleanup() { shop.reset(); }

    // Everything in the database comes out equal, typed as stored, in key
    // order, in both forms; also when the sheets must continue.
    void everyTableComesOutAsStored_data()
    {
        QTest::addColumn<int>("sheetRows");
        QTest::newRow("one sheet a table") << dataexport::kSheetRows;
        QTest::newRow("two rows a sheet") << 2;
    }
    void everyTableComesOutAsStored()
    {
        QFETCH(int, sheetRows);
        QTemporaryDir out;
        const QString dir = out.filePath("내보내기/새 폴더");   // made when missing
        QList<QPair<qint64, qint64>> progress;
        dataexport::Events events;
        events.progress = [&](qint64 done, qint64 total) { progress << qMakePair(done, total); };
        dataexport::Options options;
        options.sheetRows = sheetRows;
        const dataexport::Result r = dataexport::exportAll(shop->dbFile, dir, events, options);
        QVERIFY(!r.cancelled);
        QCOMPARE(r.folder, QDir(dir).absolutePath());

        const QList<Table> tables = databaseTables(shop->dbFile);
        QString problem;
        const QList<Sheet> sheets = readWorkbook(dir + "/Vetly.xlsx", &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // Sheets: the shop's tables in their order, the change log, then the rest.
        QStringList expected;
        for (const store::TableDef& t : store::schema())
            expected << t.name;
        expected << "Audit" << "Temp";
        QStringList firstSheets;
        for (const Sheet& s : sheets)
            if (!s.name.contains(" ("))
                firstSheets << s.name;
        QCOMPARE(firstSheets, expected);
        QCOMPARE(tables.size(), expected.size());
        if (sheetRows == 2)
            QVERIFY(std::any_of(sheets.cbegin(), sheets.cend(), [](const Sheet& s) { return s.name == "Gomast (2)"; }));

        qint64 rows = 0;
        for (const Table& t : tables) {
            compareTable(t, dir, sheets);
            if (QTest::currentTestFailed())
                return;
            rows += t.rows.size();
        }
        QCOMPARE(r.rows, rows);
        QCOMPARE(r.files, 3);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), qMakePair(rows, rows));
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first >= progress[i - 1].first);

        // Key order, and file names by key and by the bytes' signature.
        const Table gomast = *std::find_if(tables.cbegin(), tables.cend(), [](const Table& t) { return t.name == "Gomast"; });
        QCOMPARE(gomast.rows[0][1].text, QString("00100"));
        QCOMPARE(parseCsv(fileBytes(dir + "/Temp.csv")).records.value(1).value(1), QString("먼저 상사"));
        QCOMPARE(fileBytes(dir + "/files/Damdang/Photo_1.jpg"), kJpeg);
        QCOMPARE(fileBytes(dir + "/files/Pet/Pic_1.png"), kPng);
        QCOMPARE(fileBytes(dir + "/files/Barcode/pic_1.bin"), QByteArray("not a picture"));

        // Nothing but the final files is left in the folder.
        QCOMPARE(entries(dir).size(), tables.size() + 3);
        const QString readme = QString::fromUtf8(fileBytes(dir + "/README.txt"));
        QVERIFY2(readme.contains("2026-12-15") && readme.contains("다이제스트") && readme.contains("Temp (2행)"),
                 qPrintable(readme));
    }

    // The export is one moment of the shop: a row the program saves while
    // it runs is saved at once and is not in it.
    void theProgramWritesOnWhileItRuns()
    {
        QTemporaryDir out;
        bool wrote = false;
        dataexport::Events events;
        events.progress = [&](qint64, qint64) {
            if (wrote)
                return;
            wrote = true;
            exec("INSERT INTO Gomast (Gono, Name) VALUES ('00200', '새 고객')");
        };
        dataexport::exportAll(shop->dbFile, out.path(), events);
        QVERIFY(wrote);
        QCOMPARE(diskValue(shop->dbFile, "SELECT COUNT(*) FROM Gomast"), QString("4"));
        QCOMPARE(parseCsv(fileBytes(out.filePath("Gomast.csv"))).records.size(), 1 + 3);
    }

    // A failure or a stop at any point: the error names the path, the folder
    // holds what it held before, older files of the same name untouched.
    void failureAndCancelLeaveNoFinalFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled at the start") << "cancel0";
        QTest::newRow("cancelled midway") << "cancel5";
        QTest::newRow("disk full in the customers' file") << "full";
    }
    void failureAndCancelLeaveNoFinalFile()
    {
        QFETCH(QString, how);
        QTemporaryDir out;
        QVERIFY(writeFile(out.filePath("Gomast.csv"), "older export"));
        dataexport::Events events;
        if (how.startsWith("cancel")) {
            const int after = how.mid(6).toInt();
            events.progress = [](qint64, qint64) {};
            events.cancelled = [&, calls = 0]() mutable { return calls++ >= after; };
            const dataexport::Result r = dataexport::exportAll(shop->dbFile, out.path(), events);
            QVERIFY(r.cancelled);
        } else {
            // A file-size limit between the database and the customers' CSV
            // file, whose long run of quotes doubles there.
            const qint64 dbSize = QFileInfo(shop->dbFile).size();
            const QString quotes(int(dbSize + 200000), QLatin1Char('"'));
            // Behind the change log, which would keep the run of quotes a second time.
            store::audit::uninstall(*shop->dm->db());
            exec("UPDATE Gomast SET Memo = ? WHERE Gono = '0'", {quotes});
            const qint64 limit = QFileInfo(shop->dbFile).size() + 100000;
            QVERIFY(2 * quotes.size() > limit + 50000);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = rlim_t(limit);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            QString error;
            try {
                dataexport::exportAll(shop->dbFile, out.path());
            } catch (const store::Error& e) {
                error = e.text();
            }
            setrlimit(RLIMIT_FSIZE, &old);
            QVERIFY2(error.startsWith("파일을 저장할 수 없습니다.\r" + QDir::toNativeSeparators(out.filePath("Gomast.csv"))),
                     qPrintable(error));
        }
        QCOMPARE(entries(out.path()), QStringList{"Gomast.csv"});
        QCOMPARE(fileBytes(out.filePath("Gomast.csv")), QByteArray("older export"));
    }

    void unwritableFolderSaysSo()
    {
        QTemporaryDir out;
        QVERIFY(writeFile(out.filePath("afile"), "a file, not a folder"));
        const QString dir = out.filePath("afile/export");
        try {
            dataexport::exportAll(shop->dbFile, dir);
            QFAIL("no error");
        } catch (const store::Error& e) {
            QCOMPARE(e.text(), "폴더를 만들 수 없습니다.\r" + QDir::toNativeSeparators(dir));
        }
        QCOMPARE(entries(out.path()), QStringList{"afile"});
    }
};

QTEST_GUILESS_MAIN(TstDataExport)
#include "tst_dataexport.moc"
