// A shop's history from a directory of Paradox tables: the suggested and
// remembered mapping, the dry run's report, the one transaction into an
// empty shop with the checks after it, and what is refused.
#include "ParadoxWriter.h"
#include "ShopFixture.h"
#include "ShopRows.h"
#include "base/ProgramDir.h"
#include "dataio/Migration.h"
#include "dataio/ui/uMigrate.h"
#include "store/Database.h"
#include "store/Error.h"
#include <QBuffer>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace migration;
using namespace paradoxtest;

namespace {

// Encodes a picture of one colour in memory; the tests care about its size, not its content.
QByteArray png(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 90));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// The other program's directory: upper-case names, a caption for a name,
// dates both as Paradox dates and as text, fractional money, a memo, a
// photo. Row 3 of the customers has a stored total its rows do not make.
void writeShop(const QString& dir)
{
    // Each column is given as name, type and size. The names differ from the shop's in case, or
    // are captions, so that a match by exact name would not be enough.
    Writer g({{QStringLiteral("NO"), AutoInc, 4},
              {QStringLiteral("GONO"), Alpha, 16},
              {QStringLiteral("NAME"), Alpha, 30},
              {QStringLiteral("주민등록번호"), Alpha, 14},
              {QStringLiteral("BIRTHDAY"), Date, 4},
              {QStringLiteral("BEM"), Alpha, 2},
              {QStringLiteral("FIRSTDATE"), Alpha, 10},
              {QStringLiteral("TEL13"), Number, 8},
              {QStringLiteral("OUTPAY"), Money, 8},
              {QStringLiteral("MIPAY"), Money, 8},
              {QStringLiteral("BONUSJANPAY"), Number, 8},
              {QStringLiteral("MEMO"), Memo, 11},
              {QStringLiteral("DMYN"), Logical, 1}});   // a flag where we keep a word: no fit
    // Outpay 30000.5 and bonus 300.05 are just what this customer's one row in INOUT makes.
    // FIRSTDATE has dots and TEL13 is a number, so both must be converted on the way in.
    g.add({1, "00001", QStringLiteral("김철수"), "800101-1234567", QDate(1980, 1, 1), QStringLiteral("양"), "2019.03.05", 1234, 30000.5, 0.0, 300.05,
           QStringLiteral("단골 손님, 예약 선호"), true});
    // An empty QVariant is an empty field. FIRSTDATE holds only the separators of a date, which
    // must pass as no date and not be reported as a wrong one.
    g.add({2, "00002", QStringLiteral("이영희"), QVariant(), QVariant(), QVariant(), "    -  -", QVariant(), 15000.0, 5000.0, 150.0, QVariant(), QVariant()});
    // The stored 99999 stands against a single row of 10000, which makes this the one customer
    // whose totals disagree. The date has no separators at all.
    g.add({3, "00003", QStringLiteral("박민수"), QVariant(), QDate(1975, 12, 31), QStringLiteral("음"), "20200101", QVariant(), 99999.0, 0.0, 0.0, QVariant(), false});
    Writer::save(dir, QStringLiteral("GOMAST"), g.write());

    Writer io({{QStringLiteral("No"), AutoInc, 4},
               {QStringLiteral("Gono"), Alpha, 16},
               {QStringLiteral("Name"), Alpha, 20},
               {QStringLiteral("PetName"), Alpha, 20},
               {QStringLiteral("GDate"), Date, 4},
               {QStringLiteral("GTime"), Time, 4},
               {QStringLiteral("SiSulName"), Alpha, 20},
               {QStringLiteral("PayGubun"), Alpha, 10},
               {QStringLiteral("OutPay"), Money, 8},
               {QStringLiteral("InPay"), Money, 8},
               {QStringLiteral("MiPay"), Money, 8},
               {QStringLiteral("BonusPoint"), Number, 8}});
    io.add({1, "00001", QStringLiteral("김철수"), QStringLiteral("뽀삐"), QDate(2024, 5, 1), QTime(14, 5), QStringLiteral("전체미용"),
            QStringLiteral("현금"), 30000.5, 30000.5, 0.0, 300.05});
    // Sold 15000, paid 10000, owed 5000: the same figures as the stored totals of 00002.
    io.add({2, "00002", QStringLiteral("이영희"), QStringLiteral("나비"), QDate(2024, 6, 2), QTime(9, 30), QStringLiteral("목욕"),
            QStringLiteral("미수"), 15000.0, 10000.0, 5000.0, 150.0});
    io.add({3, "00003", QStringLiteral("박민수"), QStringLiteral("초코"), QDate(2024, 7, 3), QTime(18, 0), QStringLiteral("목욕"),
            QStringLiteral("현금"), 10000.0, 10000.0, 0.0, 0.0});
    Writer::save(dir, QStringLiteral("INOUT"), io.write());

    Writer pet({{QStringLiteral("No"), AutoInc, 4},
                {QStringLiteral("Gono"), Alpha, 16},
                {QStringLiteral("PetName"), Alpha, 20},
                {QStringLiteral("Pic"), Graphic, 10}});
    // One pet with a photo larger than the shop keeps and one without. The pictures go into Pet.MB
    // beside the table, the file that a refusal test removes.
    pet.add({1, "00001", QStringLiteral("뽀삐"), png(400, 300)});
    pet.add({2, "00002", QStringLiteral("나비"), QVariant()});
    Writer::save(dir, QStringLiteral("Pet"), pet.write());

    Writer acc({{QStringLiteral("No"), AutoInc, 4},
                {QStringLiteral("No2"), Number, 8},
                {QStringLiteral("GDate"), Alpha, 10},
                {QStringLiteral("InOutText"), Alpha, 30},
                {QStringLiteral("Inpay"), Money, 8},
                {QStringLiteral("Outpay"), Money, 8},
                {QStringLiteral("Janpay"), Money, 8}});
    // The balance of 999 is wrong in both rows on purpose, so a balance that was copied and not
    // recalculated shows up.
    acc.add({1, 1.0, "2024-01-02", QStringLiteral("사료 판매"), 50000.0, 0.0, 999.0});
    acc.add({2, 2.0, "2024-01-03", QStringLiteral("임대료"), 0.0, 20000.0, 999.0});
    Writer::save(dir, QStringLiteral("Account"), acc.write());
}

// A target that is not in the mapping gives a shared empty entry, so callers can ask for its
// source or fields without checking first.
const TableMap& mapOf(const Mapping& m, const QString& target)
{
    for (const TableMap& t : m)
        if (t.target == target)
            return t;
    static TableMap none;
    return none;
}

// std::as_const picks the overload above; without it this one would call itself for ever. The cast
// is allowed because m itself is not const. Change only targets that are in the mapping, since any
// other gives the shared empty entry.
TableMap& mapOf(Mapping& m, const QString& target) { return const_cast<TableMap&>(mapOf(std::as_const(m), target)); }

} // namespace

class TestMigrate : public QObject {
    Q_OBJECT

private slots:
    // Tables by name case-blind; fields by name, then caption; a field
    // whose type cannot fill ours is left out. A changed choice is kept
    // for the layout and offered again; another layout gets the suggestion.
    void mappingIsSuggestedAndRemembered()
    {
        ShopFixture shop;
        QTemporaryDir dir;
        writeShop(dir.path());
        const Source source = scan(dir.path());
        Mapping m = suggest(source);
        QCOMPARE(mapOf(m, QStringLiteral("Gomast")).source, QStringLiteral("GOMAST.DB"));
        QCOMPARE(mapOf(m, QStringLiteral("Inout")).source, QStringLiteral("INOUT.DB"));
        QVERIFY(mapOf(m, QStringLiteral("Clinic")).source.isEmpty());
        const auto& g = mapOf(m, QStringLiteral("Gomast")).fields;
        QCOMPARE(g.value(QStringLiteral("Gono")), QStringLiteral("GONO"));
        QCOMPARE(g.value(QStringLiteral("Juno")), QStringLiteral("주민등록번호"));   // by its caption
        QCOMPARE(g.value(QStringLiteral("BirthDay")), QStringLiteral("BIRTHDAY"));   // a Paradox date into a text date
        QVERIFY(!g.contains(QStringLiteral("Dmyn")));                                // a flag cannot fill a word
        QVERIFY(!g.contains(QStringLiteral("Email")));

        // Two kinds of choice are tried: one field left out of a table that stays, and a whole
        // table left out, which needs both its source and its fields emptied.
        mapOf(m, QStringLiteral("Gomast")).fields.remove(QStringLiteral("Juno"));
        mapOf(m, QStringLiteral("Account")).source.clear();
        mapOf(m, QStringLiteral("Account")).fields.clear();
        remember(source, m);
        // The directory is scanned anew, so the kept mapping must be found by the layout and not
        // by the Source object it was saved with.
        const Mapping again = remembered(scan(dir.path()));
        QVERIFY(!mapOf(again, QStringLiteral("Gomast")).fields.contains(QStringLiteral("Juno")));
        QVERIFY(mapOf(again, QStringLiteral("Account")).source.isEmpty());
        QCOMPARE(mapOf(again, QStringLiteral("Gomast")).fields.value(QStringLiteral("Gono")), QStringLiteral("GONO"));

        // A further table, even with no rows, makes another layout. The kept choices no longer
        // apply, so Juno and Account come back as suggested.
        Writer extra({{QStringLiteral("Code"), Long, 4}});
        Writer::save(dir.path(), QStringLiteral("Style"), extra.write());
        const Mapping other = remembered(scan(dir.path()));
        QCOMPARE(mapOf(other, QStringLiteral("Gomast")).fields.value(QStringLiteral("Juno")), QStringLiteral("주민등록번호"));
        QCOMPARE(mapOf(other, QStringLiteral("Account")).source, QStringLiteral("Account.DB"));
    }

    // The dry run counts and checks every row and writes nothing: a date
    // that is no date, a text too long in windows-949 bytes, a duplicate
    // key, a number too long for its text field.
    void dryRunReportsProblemsByTableAndRow()
    {
        ShopFixture shop;
        QTemporaryDir dir;
        // Name is 40 wide here, so the source holds the long name whole and only the shop's own
        // limit can object to it.
        Writer g({{QStringLiteral("Gono"), Alpha, 16},
                  {QStringLiteral("Name"), Alpha, 40},
                  {QStringLiteral("BirthDay"), Alpha, 10},
                  {QStringLiteral("Tel13"), Long, 4}});
        g.add({"1", QStringLiteral("홍길동"), "1990-02-28", 1234});
        // Eleven syllables of two bytes each make 22 bytes. The row breaks two rules at once, so
        // it counts as two problems but one lost row.
        g.add({"2", QStringLiteral("가나다라마바사아자차카"), "1990-02-30", 5678});   // 22 bytes; no such day
        g.add({"1", QStringLiteral("둘째"), QVariant(), QVariant()});                 // number used twice
        // The date without separators is accepted; only the number is reported.
        g.add({"4", QStringLiteral("넷째"), "19900101", 123456});                     // six digits into four bytes
        g.add({"5", QStringLiteral("다섯"), QVariant(), QVariant()});
        Writer::save(dir.path(), QStringLiteral("Gomast"), g.write());
        const Source source = scan(dir.path());
        const Report r = dryRun(source, suggest(source));
        QCOMPARE(r.tables.size(), 1);
        const TableReport& t = r.tables.first();
        QCOMPARE(t.found, 5);
        // Rows 2, 3 and 4 have problems, which leaves 1 and 5. The first use of number 1 stays
        // good and only its repeat in row 3 is refused.
        QCOMPARE(t.toWrite, 2);
        QCOMPARE(t.problemCount, 4);
        QStringList where;
        for (const Problem& p : t.problems)
            where << QStringLiteral("%1:%2").arg(p.row).arg(p.field);
        // Problems come in the order of the rows, and within row 2 the name before the birthday.
        // The checks by index below rely on this.
        QCOMPARE(where.join(' '), QStringLiteral("2:Name 2:BirthDay 3:Gono 4:Tel13"));
        QVERIFY(t.problems[0].text.contains(QStringLiteral("22바이트")));
        QVERIFY(t.problems[1].text.contains(QStringLiteral("날짜가 아닙니다")));
        QVERIFY(t.problems[2].text.contains(QStringLiteral("중복")));
        QVERIFY(t.problems[3].text.contains(QStringLiteral("123456")));
        QVERIFY(r.lines().first().contains(QStringLiteral("찾은 행 5, 기록할 행 2, 문제 4")));
        QCOMPARE(connectionCount(QStringLiteral("Gomast")), 0);
    }

    // Everything in, in one go: values as the shop stores them, the photo
    // made small, one change-log entry per table, the cash book's balances
    // recalculated, this year's dates refreshed; stored totals kept as they
    // were and the customer whose rows do not make them listed.
    void migratesIntoAnEmptyShop()
    {
        ShopFixture shop;
        QTemporaryDir dir;
        writeShop(dir.path());
        const Source source = scan(dir.path());
        // The shop may already have log entries. This count is later taken as the highest No so
        // far, which holds as long as the log is numbered from 1 without gaps.
        const int auditBefore = connectionCount(QStringLiteral("Audit"));
        QStringList tablesSeen;
        // The callback gets the table's name and returns true to go on; false would cancel the
        // run. The list keeps each name once, however often a table is reported.
        const Report r = migrate(source, suggest(source),
                                 [&](const QString& t, int, int) {
                                     if (!tablesSeen.contains(t))
                                         tablesSeen << t;
                                     return true;
                                 },
                                 migrationPhoto);
        QVERIFY(r.written);
        // Neither the unmapped DMYN nor the totals that disagree count as problems; the latter are
        // reported apart, in r.totals.
        QCOMPARE(r.problemCount(), 0);
        QCOMPARE(tablesSeen.size(), 4);

        // The first customer shows the conversions: 2019.03.05 becomes 2019-03-05, the Paradox
        // date becomes text, and the number 1234 becomes text with no decimals. ybirthDay has no
        // source column: it is the birthday's month and day put into the current year. Dmyn stays
        // empty because a flag was not mapped to it.
        QCOMPARE(connectionRows(QStringLiteral("SELECT No, Gono, Name, Juno, BirthDay, FirstDate, Tel13, Outpay, BonusJanPay, Memo, "
                                       "ybirthDay, Dmyn FROM Gomast ORDER BY No"))
                     .first(),
                 (QStringList{"1", "00001", QStringLiteral("김철수"), "800101-1234567", "1980-01-01", "2019-03-05", "1234",
                              "30000.5", "300.05", QStringLiteral("단골 손님, 예약 선호"), "2026-01-01", ""}));
        // The bare separators are kept as they came, and the missing birthday reads back as empty.
        QCOMPARE(connectionRows(QStringLiteral("SELECT FirstDate, BirthDay FROM Gomast WHERE Gono = '00002'")).first(),
                 (QStringList{"    -  -", ""}));
        QCOMPARE(connectionRows(QStringLiteral("SELECT GDate, GTime, OutPay FROM Inout WHERE Gono = '00001'")).first(),
                 (QStringList{"2024-05-01", "14:05", "30000.5"}));

        // The rows come back as text, so hex() carries the picture's bytes through unharmed.
        const QByteArray pic = connectionRows(QStringLiteral("SELECT hex(Pic) FROM Pet WHERE No = 1")).first().first().toLatin1();
        const QImage photo = QImage::fromData(QByteArray::fromHex(pic), "BMP");
        // 400 x 300 is brought down to a height of 130 with its proportions kept: 400 * 130 / 300
        // = 173.3, so 173 wide. It is also stored as BMP, though it came as PNG.
        QCOMPARE(photo.size(), QSize(173, 130));
        QCOMPARE(connectionRows(QStringLiteral("SELECT Pic IS NULL FROM Pet WHERE No = 2")).first().first(), QStringLiteral("1"));

        // 50000 in, then 20000 out leaves 30000; the stored 999 is gone.
        QCOMPARE(connectionRows(QStringLiteral("SELECT Janpay FROM Account ORDER BY GDate")),
                 (QList<QStringList>{{"50000"}, {"30000"}}));
        QCOMPARE(r.cashRows, 2);

        const QList<QStringList> log =
            connectionRows(QStringLiteral("SELECT TableName, Action FROM Audit WHERE No > %1 ORDER BY TableName").arg(auditBefore));
        // Ten rows went in, yet there are four entries, one for each table.
        QCOMPARE(log, (QList<QStringList>{{"Account", QStringLiteral("이전")},
                                          {"Gomast", QStringLiteral("이전")},
                                          {"Inout", QStringLiteral("이전")},
                                          {"Pet", QStringLiteral("이전")}}));

        // 박민수's stored sales (99,999) are not what his one row (10,000)
        // makes; they stay as stored and he is listed.
        QCOMPARE(r.totals.size(), 1);
        QCOMPARE(r.totals.first().gono, QStringLiteral("00003"));
        QCOMPARE(r.totals.first().rowsOutpay, 10000.0);
        QCOMPARE(connectionRows(QStringLiteral("SELECT Outpay FROM Gomast WHERE Gono = '00003'")).first().first(), QStringLiteral("99999"));
        QFile file(r.totalsFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file names the customer by number and name, so the list can be used without the
        // program.
        QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("00003 박민수")));
    }

    // Nothing is written when the shop has customers, when the user
    // cancels half way, or when a mapped table cannot be read.
    void refusalsWriteNothing_data()
    {
        // Each row runs the test below once. An empty message stands for the cancelled run, which
        // must end in Cancelled and not in a store::Error.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("shop has customers") << "customers" << QStringLiteral("이미 고객이 있는 가게");
        QTest::newRow("cancelled") << "cancel" << QString();
        QTest::newRow("a mapped table is cut") << "cut" << QStringLiteral("INOUT.DB: 파일이 잘렸습니다");
        QTest::newRow("the blob file is gone") << "no-mb" << QStringLiteral("Pet.MB");
    }

    void refusalsWriteNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        ShopFixture shop;
        QTemporaryDir dir;
        writeShop(dir.path());
        if (kind == QLatin1String("customers"))
            Dm->db()->exec(QStringLiteral("INSERT INTO Gomast (Gono, Name) VALUES ('09999', '기존')"));
        // Ten bytes off the end leave the header readable, so the table is still found and mapped
        // and the damage shows only when its rows are read.
        if (kind == QLatin1String("cut")) {
            QFile f(dir.filePath(QStringLiteral("INOUT.DB")));
            f.open(QIODevice::ReadWrite);
            f.resize(f.size() - 10);
        }
        if (kind == QLatin1String("no-mb"))
            QFile::remove(dir.filePath(QStringLiteral("Pet.MB")));
        // These are taken after the extra customer was added, so that customer and any log entry
        // for it belong to the state that must be kept.
        const int customers = connectionCount(QStringLiteral("Gomast"));
        const int audit = connectionCount(QStringLiteral("Audit"));
        const QList<QStringList> setup = connectionRows(QStringLiteral("SELECT * FROM Setup"));
        // The scan stands outside the try block: it must succeed in all four cases, even with a
        // cut table or a lost blob file, and the refusal must come later.
        const Source source = scan(dir.path());
        try {
            int calls = 0;
            // Only the cancel case counts its calls, since the other kinds return true before
            // ++calls is reached. The first two calls give 1 and 2 and go on; the third gives 3
            // and stops the run after it has begun.
            migrate(source, suggest(source), [&](const QString&, int, int) { return kind != QLatin1String("cancel") || ++calls < 3; },
                    migrationPhoto);
            QFAIL("migrated");
        } catch (const store::Error& e) {
            // A store::Error in the cancel case fails here because its message is empty, and a
            // Cancelled in any other case fails below.
            QVERIFY2(!message.isEmpty() && e.text().contains(message), qPrintable(e.text()));
        } catch (const Cancelled&) {
            QVERIFY(message.isEmpty());
        }
        // Compared with the count from before and not with 0, because one case starts with a
        // customer. The other three tables start empty in each case.
        QCOMPARE(connectionCount(QStringLiteral("Gomast")), customers);
        for (const char* t : {"Inout", "Pet", "Account"})
            QCOMPARE(connectionCount(QString::fromLatin1(t)), 0);
        QCOMPARE(connectionCount(QStringLiteral("Audit")), audit);
        QCOMPARE(connectionRows(QStringLiteral("SELECT * FROM Setup")), setup);
        // The change log still follows changes after the refusal.
        Dm->db()->exec(QStringLiteral("INSERT INTO Style (Code, StyleName) VALUES (1, '목욕')"));
        // An ordinary insert logs one entry for its row, while a migration logs one for each
        // table. A run that fails must leave the ordinary way in force.
        QCOMPARE(connectionCount(QStringLiteral("Audit")), audit + 1);
    }

    void directoryWithoutTables()
    {
        ShopFixture shop;
        QTemporaryDir dir;
        // The directory is not empty, so the refusal is about missing tables. Closing the file
        // puts it on disk before the scan.
        QFile f(dir.filePath(QStringLiteral("list.csv")));
        f.open(QIODevice::WriteOnly);
        f.write("a,b\n");
        f.close();
        try {
            // Here the scan itself throws, before there is anything to map.
            scan(dir.path());
            QFAIL("scanned");
        } catch (const store::Error& e) {
            QVERIFY(e.text().contains(QStringLiteral("Paradox 표(.DB 파일)가 없습니다")));
        }
    }
};

// No window is opened, and QImage works without a GUI application, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestMigrate)
#include "tst_migrate.moc"
