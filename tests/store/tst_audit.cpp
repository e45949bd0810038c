// The change log: what a settlement, a deletion cascade and a renumbering
// leave in it, checked by replaying the log over the tables as they were and
// comparing with the tables as they are; a failed change leaves no log row.
#include "ShopFixture.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "customers/CustomerRules.h"
#include "customers/Deletion.h"
#include "sales/Settlement.h"
#include "store/Audit.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Statement.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

using namespace store;

namespace {

using Row = QVariantMap;
using Rows = QMap<QString, Row>;          // by the log's row key text
using Shop = QMap<QString, Rows>;         // by table

// Builds the SQL that has SQLite itself write a row's key text, so that a snapshot is keyed the
// way the log's RowKey is. A table whose primary key is No gives {"No":5} for row 5; a table
// without a primary key falls back on its rowid.
QString keyExpression(const TableDef& t)
{
    QStringList parts;
    for (const QString& k : t.primary)
        parts << QStringLiteral("'%1', %2").arg(k, quoteId(k));
    if (parts.isEmpty())
        parts << QStringLiteral("'rowid', rowid");
    return QStringLiteral("json_object(%1)").arg(parts.join(QLatin1Char(',')));
}

// Every logged table's rows, keyed as the log keys them.
Shop snapshot(Database& db)
{
    Shop shop;
    for (const TableDef& t : schema()) {
        // A table the log leaves out has to be left out here too, or compare() would report a
        // difference that no log row explains.
        if (audit::excluded(t.name))
            continue;
        // Column 0 is the computed key and the table's own columns follow it, which is why the
        // field loop below starts at 1.
        QSqlQuery q = db.prepare(QStringLiteral("SELECT %1, * FROM %2").arg(keyExpression(t), quoteId(t.name)));
        if (!q.exec())
            qFatal("%s", qPrintable(t.name));
        // Indexing creates the entry even when the table is empty, so compare() still visits it
        // and notices rows the replay wrongly left there.
        Rows& rows = shop[t.name];
        while (q.next()) {
            Row r;
            for (int i = 1; i < q.record().count(); ++i)
                r.insert(q.record().fieldName(i), q.value(i));
            rows.insert(q.value(0).toString(), r);
        }
    }
    return shop;
}

// Tells whether a database value and a JSON value from the log agree. The types must fit as well:
// a stored text "5" does not match the number 5, and null matches nothing but null.
bool same(const QVariant& stored, const QJsonValue& logged)
{
    if (stored.isNull())
        return logged.isNull();
    // For a blob the log holds a size in place of the bytes, so 12 stored bytes match the text
    // "(12 bytes)". The comparison sees the length, not the content.
    if (stored.typeId() == QMetaType::QByteArray)
        return logged.toString() == QStringLiteral("(%1 bytes)").arg(stored.toByteArray().size());
    if (logged.isDouble())
        return stored.toDouble() == logged.toDouble() && stored.typeId() != QMetaType::QString;
    return logged.isString() && stored.typeId() == QMetaType::QString && stored.toString() == logged.toString();
}

// Works out a row's key from its present values, in the compact JSON form without spaces that
// json_object() produces. replay() needs it because a change may touch a primary key field, and
// the row must then be filed under its new key.
QString keyOf(const TableDef& t, const Row& r)
{
    QJsonObject o;
    for (const QString& k : t.primary)
        o.insert(k, QJsonValue::fromVariant(r.value(k)));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// One row of the Audit table. In changes, a field name leads to a two-element array, the old value
// first and the new one second; a null old side goes with a new row.
struct LogRow {
    QString account, at, table, action, key, gono;
    QJsonObject changes;
};

// Reads the log rows numbered above the given one, which itself is not included. The order by No
// matters: replay() applies them one after another, and a later change expects the values an
// earlier one left.
QList<LogRow> logSince(Database& db, qint64 after)
{
    QList<LogRow> out;
    QSqlQuery q = db.prepare(
        QStringLiteral("SELECT Account, At, TableName, Action, RowKey, Gono, Changes FROM Audit WHERE No > ? ORDER BY No"));
    q.addBindValue(after);
    // Ends the test program, because an empty list returned here would look like a log in which
    // nothing was written.
    if (!q.exec())
        qFatal("log");
    while (q.next())
        out << LogRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString(), q.value(5).toString(),
                      QJsonDocument::fromJson(q.value(6).toString().toUtf8()).object()};
    return out;
}

// Applies the log to the tables as they were; every old value the log names
// must be what the row held. Empty, or what did not fit.
QString replay(Shop& shop, const QList<LogRow>& log)
{
    for (const LogRow& e : log) {
        const TableDef* t = findTable(e.table);
        if (!t)
            return QStringLiteral("unknown table ") + e.table;
        // A reference into the caller's shop, so the replay alters it in place; verifyReplay()
        // therefore hands over a copy.
        Rows& rows = shop[t->name];
        const QString where = QStringLiteral("%1 %2 %3: ").arg(e.table, e.action, e.key);
        if (e.action == audit::kNew) {
            if (rows.contains(e.key))
                return where + QStringLiteral("already there");
            Row r;
            for (auto it = e.changes.begin(); it != e.changes.end(); ++it) {
                // A new row had nothing before it, so a value on the old side means the log entry
                // is wrong.
                if (!it->toArray().at(0).isNull())
                    return where + QStringLiteral("old value on a new row");
                r.insert(it.key(), it->toArray().at(1).toVariant());
            }
            rows.insert(e.key, r);
        } else if (e.action == audit::kChange || e.action == audit::kDelete) {
            if (!rows.contains(e.key))
                return where + QStringLiteral("no such row");
            // Takes the row out of the table. A deletion then has nothing more to do than not put
            // it back, while a change files it again below.
            Row r = rows.take(e.key);
            for (auto it = e.changes.begin(); it != e.changes.end(); ++it) {
                // A field the row does not have reads as null here, so a log entry naming an
                // unknown field passes only if its old side is null too.
                if (!same(r.value(it.key()), it->toArray().at(0)))
                    return where + it.key() + QStringLiteral(" was ") + r.value(it.key()).toString();
                r.insert(it.key(), it->toArray().at(1).toVariant());
            }
            // A deletion has to name the whole row, so that the log alone could restore it. The
            // values were checked above, so comparing counts is enough: if r has 17 fields and the
            // log names 16, one was left out.
            if (e.action == audit::kDelete) {
                if (e.changes.size() != r.size())
                    return where + QStringLiteral("not every field logged");
                continue;
            }
            // A change to the key moves the row to another entry. A table keyed by rowid has no
            // key fields to rebuild it from and keeps the logged key.
            rows.insert(t->primary.isEmpty() ? e.key : keyOf(*t, r), r);
        } else {
            return where + QStringLiteral("unknown action");
        }
    }
    return QString();
}

// The replayed tables against the real ones.
QString compare(const Shop& replayed, const Shop& now)
{
    // Expects the same row keys in a table before looking at fields. QMap gives its keys sorted,
    // so the two key lists can be compared directly.
    for (auto t = now.begin(); t != now.end(); ++t) {
        const Rows& want = t.value();
        const Rows& got = replayed.value(t.key());
        if (want.keys() != got.keys())
            return QStringLiteral("%1: rows %2 vs %3").arg(t.key(), QStringList(want.keys()).join(' '), QStringList(got.keys()).join(' '));
        for (auto r = want.begin(); r != want.end(); ++r)
            for (auto f = r->begin(); f != r->end(); ++f) {
                // A field missing from the replayed row reads as a null variant and passes where
                // the table holds NULL. A new row's log entry may therefore leave out its empty
                // fields.
                const QVariant g = got.value(r.key()).value(f.key());
                if (!same(f.value(), QJsonValue::fromVariant(g)) && !(f.value().isNull() && g.isNull()))
                    return QStringLiteral("%1 %2 %3: %4 vs %5").arg(t.key(), r.key(), f.key(), f.value().toString(), g.toString());
            }
    }
    return QString();
}

// The highest log number so far, used as a mark for logSince(). max() over an empty table is NULL,
// which ifnull turns into 0, so a mark of 0 takes in the whole log.
qint64 lastLogNo(Database& db)
{
    QSqlQuery q = db.prepare(QStringLiteral("SELECT ifnull(max(No), 0) FROM Audit"));
    q.exec();
    q.next();
    return q.value(0).toLongLong();
}

} // namespace

// Each test seeds its rows, calls begin() to mark the log and copy the tables, runs the operation,
// and then looks at what the log gained. Tests that check a replay go through verifyReplay();
// others compare log numbers or single entries. Seeding before begin() keeps the seed rows' own
// log entries out of the result.
class TstAudit : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ShopFixture> shop;
    // Borrowed from Dm and set anew in init(), after the fixture has been made.
    Database* db = nullptr;
    qint64 mark = 0;
    Shop before;

    void begin()
    {
        mark = lastLogNo(*db);
        before = snapshot(*db);
    }
    // The log since begin() turns the tables as they were into the tables as they are.
    void verifyReplay()
    {
        Shop s = before;
        const QList<LogRow> log = logSince(*db, mark);
        // Without this an operation that neither wrote nor logged would pass, as an empty log
        // replays without complaint onto unchanged tables.
        QVERIFY(!log.isEmpty());
        const QString why = replay(s, log);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString diff = compare(s, snapshot(*db));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
    // The helpers below insert with plain SQL, past the Dm tables, so these have to be read again
    // before locate() can be relied on to find the new rows.
    void reloadAll()
    {
        for (Table* t : Dm->tables())
            t->refresh();
    }
    // The amounts are not zero, so a log entry has to show a real old value: Outpay starts at
    // 250000 and Incount at 3.
    void customer(const QString& gono, const QString& name)
    {
        db->exec(QStringLiteral("INSERT INTO Gomast (Gono, Name, Outpay, MiPay, BonusJanPay, Incount, LastDate) "
                                "VALUES (?, ?, 250000, 10000, 500.5, 3, '2024-03-01')"),
                 {gono, name});
    }
    // Gives a customer one row in each of five tables. The deletion and renumbering tests count on
    // exactly one per table, so another insert here changes their expected lists and totals.
    void history(const QString& gono)
    {
        db->exec(QStringLiteral("INSERT INTO Pet (Gono, Name, PetName, SalesPay) VALUES (?, '김하나', '초코', 300000)"), {gono});
        db->exec(QStringLiteral("INSERT INTO Inout (Gono, Name, SiSulName, OutPay, GDate) VALUES (?, '김하나', '목욕', 1001, '2024-03-02')"),
                 {gono});
        // A note that JSON must escape: quotes, a backslash, a tab, a line break, a control character.
        db->exec(QStringLiteral("INSERT INTO Hotel (Gono, Name, PetName, Memo) VALUES (?, '김하나', '초코', ?)"),
                 {gono, QStringLiteral("\"대형견\" C:\\펫\t탭\r\n둘째 줄\x01")});
        db->exec(QStringLiteral("INSERT INTO SangpumOut (Gono, Name, SangpumName, Su, OutPay) VALUES (?, '김하나', '사료, \"대\"', 2, 25.025)"),
                 {gono});
        db->exec(QStringLiteral("INSERT INTO Yeyak (gono, gName, Bigo) VALUES (?, '김하나', '미용 예약')"), {gono});
    }
    void select(const QString& gono) { QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), gono)); }
    // Customer 00001 on screen, the log marked, and a grooming row being entered for her.
    Table* groomingRow(const QString& service)
    {
        customer(QStringLiteral("00001"), QStringLiteral("김하나"));
        reloadAll();
        Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("00001"));
        begin();
        Table* row = Dm->DbInout;
        row->append();
        row->fieldByName("Gono").setAsString("00001");
        row->fieldByName("Name").setAsString("김하나");
        row->fieldByName("SiSulName").setAsString(service);
        return row;
    }

private Q_SLOTS:
    void init()
    {
        // This moment is what the settlement test expects in the log's At column, and the name set
        // below is what it expects in Account.
        shop = std::make_unique<ShopFixture>(QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)));
        db = Dm->db();
        login::current() = {true, QStringLiteral("김관리"), login::kUnrestricted};
    }
    void cleanup()
    {
        // The login is global state and would otherwise carry over into the next test.
        login::current() = {};
        shop.reset();
    }

    void settlementLogsWhatMoved()
    {
        Table* row = groomingRow(QStringLiteral("전체 미용"));
        sales::Sale sale;
        sale.service = sales::Service::Grooming;
        sale.payGubun = sales::kCard;
        sale.saleDate = QStringLiteral("2024-03-07");
        sale.outPay = 1001;
        sale.inPay = 1001;
        sales::settle(sale, row, Dm->DbGomast);

        verifyReplay();
        const QList<LogRow> log = logSince(*db, mark);
        // Two entries in this order: the new grooming row, then the customer's totals. Outpay goes
        // from 250000 to 251001 with the sale of 1001, and Incount from 3 to 4. The sale is paid
        // in full, so MiPay stays as it was and must not be named.
        QCOMPARE(log.size(), 2);
        for (const LogRow& e : log) {
            QCOMPARE(e.account, QStringLiteral("김관리"));
            QCOMPARE(e.at, QStringLiteral("2024-03-07 14:05:09"));
            QCOMPARE(e.gono, QStringLiteral("00001"));
        }
        QCOMPARE(log[0].table, QStringLiteral("Inout"));
        QCOMPARE(log[0].action, audit::kNew);
        QCOMPARE(log[1].table, QStringLiteral("Gomast"));
        QCOMPARE(log[1].action, audit::kChange);
        // Only what the sale moved, with both sides.
        QCOMPARE(log[1].changes.value("Outpay").toArray(), QJsonArray({250000.0, 251001.0}));
        QCOMPARE(log[1].changes.value("Incount").toArray(), QJsonArray({3.0, 4.0}));
        QVERIFY(!log[1].changes.contains("Name"));
        QVERIFY(!log[1].changes.contains("MiPay"));
    }

    void failedSettlementLeavesNoLogRow()
    {
        Table* row = groomingRow(QStringLiteral("목욕"));
        sales::Sale sale;
        sale.payGubun = sales::kCash;
        sale.saleDate = QStringLiteral("2024-03-07");
        sale.outPay = 30000;
        sale.inPay = 30000;
        // Throws from inside the settlement, so whatever it had written by then, log rows
        // included, has to be undone. The two checks below look at the log and at the tables
        // separately.
        sale.within = [] { throw Error(QStringLiteral("디스크 오류")); };
        QVERIFY_THROWS_EXCEPTION(Error, sales::settle(sale, row, Dm->DbGomast));

        QCOMPARE(lastLogNo(*db), mark);
        QCOMPARE(compare(before, snapshot(*db)), QString());
    }

    void deletionCascadeLogsEveryRow()
    {
        customer(QStringLiteral("00001"), QStringLiteral("김하나"));
        customer(QStringLiteral("00002"), QStringLiteral("이둘"));
        history(QStringLiteral("00001"));
        // The second customer has the same history, so a cascade reaching too far would show up as
        // an entry with her number.
        history(QStringLiteral("00002"));
        reloadAll();
        select(QStringLiteral("00001"));
        begin();

        deletion::deleteCustomer();

        verifyReplay();
        QStringList deleted;
        for (const LogRow& e : logSince(*db, mark)) {
            QCOMPARE(e.action, audit::kDelete);
            QCOMPARE(e.gono, QStringLiteral("00001"));
            deleted << e.table;
        }
        // Sorted because the order in which the cascade visits the tables is not under test.
        // Duplicates stay in the list, so a second entry for a table fails too. Yeyak is absent:
        // the reservation row is not deleted.
        deleted.sort();
        QCOMPARE(deleted, QStringList({"Gomast", "Hotel", "Inout", "Pet", "SangpumOut"}));
    }

    void renumberingLogsEveryCarriedRow()
    {
        customer(QStringLiteral("00001"), QStringLiteral("김하나"));
        customer(QStringLiteral("00002"), QStringLiteral("이둘"));
        history(QStringLiteral("00001"));
        history(QStringLiteral("00002"));
        reloadAll();
        begin();

        customer::renumber(QStringLiteral("00001"), QStringLiteral("00009"));

        verifyReplay();
        const QList<LogRow> log = logSince(*db, mark);
        QCOMPARE(log.size(), 5);   // the customer and four history rows; the reservation keeps its number
        for (const LogRow& e : log) {
            QCOMPARE(e.action, audit::kChange);
            // The entry is filed under the new number, while the old one can still be found in the
            // changes.
            QCOMPARE(e.gono, QStringLiteral("00009"));
            QCOMPARE(e.changes.value("Gono").toArray(), QJsonArray({"00001", "00009"}));
        }
    }

    void unloggedWrites()
    {
        customer(QStringLiteral("00001"), QStringLiteral("김하나"));
        reloadAll();
        begin();
        // Work tables, and a save that changes nothing.
        db->exec(QStringLiteral("INSERT INTO Clinictmp (ClinicName, OutPay) VALUES ('주사', 1000)"));
        db->exec(QStringLiteral("INSERT INTO Temp1 (Gdate, TotalPay) VALUES ('2024-03-07', 1)"));
        db->exec(QStringLiteral("DELETE FROM Clinictmp"));
        select(QStringLiteral("00001"));
        Dm->DbGomast->edit();
        // Sets the name it already has, so post() has no difference to log.
        Dm->DbGomast->fieldByName("Name").setAsString("김하나");
        Dm->DbGomast->post();
        QCOMPARE(lastLogNo(*db), mark);
    }

    void passwordsAndPicturesStayOut()
    {
        begin();
        db->exec(QStringLiteral("INSERT INTO UserList (dName, Passwd, Level) VALUES ('박직원', ?, '기능제한')"),
                 {login::storedForm(QStringLiteral("1234"))});
        // The length is given explicitly: 8 bytes of header and 4 of filler make the 12 that the
        // log text must name.
        db->exec(QStringLiteral("INSERT INTO Damdang (code, Name, Photo) VALUES ('01', '박직원', ?)"),
                 {QByteArray("\x89PNG\r\n\x1a\n0123", 12)});
        const QList<LogRow> log = logSince(*db, mark);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].changes.value("Passwd").toArray(), QJsonArray({QJsonValue(), "***"}));
        QCOMPARE(log[1].changes.value("Photo").toArray(), QJsonArray({QJsonValue(), "(12 bytes)"}));
        // Searches the whole Changes text of every entry, so a stored password form would be found
        // under whatever field it had slipped into.
        QSqlQuery q = db->prepare(QStringLiteral("SELECT count(*) FROM Audit WHERE Changes LIKE '%pbkdf2%'"));
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void purgeRemovesAPeriodAndSaysSo()
    {
        customer(QStringLiteral("00001"), QStringLiteral("김하나"));          // 2024-03-07
        Clock::pin(QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
        customer(QStringLiteral("00002"), QStringLiteral("이둘"));
        Clock::pin(QDateTime(QDate(2024, 4, 2), QTime(23, 59, 59)));
        customer(QStringLiteral("00003"), QStringLiteral("박셋"));
        Clock::pin(QDateTime(QDate(2024, 4, 3), QTime(0, 0)));
        customer(QStringLiteral("00004"), QStringLiteral("최넷"));

        // Both end days count in full. The entries of 1 April 09:00 and 2 April 23:59:59 go, and
        // the one stamped 3 April 00:00:00 stays. The purge then adds an entry of its own, with no
        // customer number.
        QCOMPARE(audit::purge(*db, QDate(2024, 4, 1), QDate(2024, 4, 2)), 2);

        QSqlQuery q = db->prepare(QStringLiteral("SELECT Gono, Action, At, Account FROM Audit ORDER BY No"));
        QVERIFY(q.exec());
        QStringList left;
        while (q.next())
            left << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join('|');
        QCOMPARE(left, QStringList({"00001|신규|2024-03-07 14:05:09|김관리", "00004|신규|2024-04-03 00:00:00|김관리",
                                    "|정리|2024-04-03 00:00:00|김관리"}));
        QVERIFY_THROWS_EXCEPTION(Error, audit::purge(*db, QDate(2024, 4, 2), QDate(2024, 4, 1)));
    }

    // A second connection (another program, a restored file reopened)
    // works on the file without our functions; ours logs again once installed.
    void onlyInstalledConnectionsLog()
    {
        {
            // Scoped so that this connection is closed before ours is used again.
            Database other(shop->dbFile);
            other.exec(QStringLiteral("INSERT INTO Gomast (Gono, Name) VALUES ('00005', '정다섯')"));
            QVERIFY(!audit::installed(other));
        }
        QCOMPARE(lastLogNo(*db), 0);
        audit::install(*db);   // again: triggers made anew, not doubled
        customer(QStringLiteral("00006"), QStringLiteral("한여섯"));
        // Doubled triggers would have written two entries here and brought the number to 2.
        QCOMPARE(lastLogNo(*db), 1);
    }

    // Numbers in the log read as SQLite's own "%!.15g" writes them, whole
    // amounts included (they take a shorter road).
    void numbersWrittenAsSqliteWritesThem_data()
    {
        QTest::addColumn<double>("value");
        // The values sit around the limit of 15 significant digits: 999999999999999 just fits,
        // while 4503599627370497 has 16. 0.1 + 0.2 shows as 0.30000000000000004 in the row's name
        // but rounds to 0.3 at 15 digits.
        for (double v : {6000.0, -2.0, 0.0, -0.0, 25.025, 2.5, 1001.0 * 0.025, 999999999999999.0, 1e15, -123456789012.0,
                         1e300, 0.1 + 0.2, 4503599627370497.0})
            QTest::addRow("%.17g", v) << v;
    }
    void numbersWrittenAsSqliteWritesThem()
    {
        QFETCH(double, value);
        // One query returns both texts, the log function's and the one put together with printf,
        // so the two come from the same SQLite and the same bound value.
        Statement q(db->handle(), QStringLiteral("SELECT vetly_audit_row('V', 0, ?), '{\"V\":[null,' || printf('%!.15g', ?) || ']}'"));
        q.bindValue(0, value);
        q.bindValue(1, value);
        QVERIFY(q.exec());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), q.value(1).toString());
        q.finish();
    }
};

QTEST_GUILESS_MAIN(TstAudit)
#include "tst_audit.moc"
