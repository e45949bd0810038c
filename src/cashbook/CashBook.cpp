/*
 * Saves cash book rows, recalculates their running balances, replaces a period by one carry row
 * and opens the period lists. Changes run inside a store::Transaction, and recalculate and
 * deletePeriod refresh the shared Dm->DbAccount after the commit, because their SQL goes past that
 * cursor. Neither saveRow nor deletePeriod recalculates the balances, so the caller has to run
 * recalculate afterwards. The period lists go through openOn, which gives a query new SQL and the
 * two dates and leaves it open for its reader.
 */
#include "cashbook/CashBook.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QDate>
#include <QSqlQuery>
#include <QVector>
#include <cstring>

using store::Table;

namespace cashbook {

namespace {

double amount(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// The same bits: a balance that did not move is not written again.
bool same(const QVariant& stored, double value)
{
    // An empty balance counts as moved, so a row whose balance comes to 0 still gets that 0
    // written.
    if (stored.isNull())
        return false;
    const double old = stored.toDouble();
    return std::memcmp(&old, &value, sizeof value) == 0;
}

void refreshAccount()
{
    // Skipped while a row is in append or edit state, so that the pending row is left alone.
    if (Dm->DbAccount->active() && !Dm->DbAccount->editing())
        Dm->DbAccount->refresh();
}

} // namespace

bool isDate(const QString& text)
{
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

void saveRow(Table* account, const QString& dateText)
{
    store::Transaction tx(*account->database());
    account->fieldByName(QStringLiteral("GDate")).setAsString(dateText);
    // The first post gives a new row its No, which can then be copied into No2. One transaction
    // holds both posts, so a row is not left behind without its place.
    account->post();
    account->edit();
    account->fieldByName(QStringLiteral("No2")).setAsFloat(account->fieldByName(QStringLiteral("No")).asFloat());
    account->post();
    tx.commit();
}

int recalculate(const std::function<void(int, int)>& progress)
{
    store::Database& db = *Dm->db();
    store::Transaction tx(db);
    QSqlQuery q = db.prepare(QStringLiteral(
        "SELECT No, Inpay, Outpay, Janpay FROM Account ORDER BY GDate COLLATE NOCASE, No"));
    q.setForwardOnly(true);
    if (!q.exec())
        store::Database::check(q, QStringLiteral("Account"));
    struct Row {
        qint64 no;
        double janpay;
    };
    // Changes are gathered here and written once the SELECT is finished, so the table is not
    // updated while it is still being read.
    QVector<Row> changed;
    int rows = 0;
    double balance = 0;
    while (q.next()) {
        // A row with 1000 in, one with 300 out and an empty one give 1000, 700 and 700. If 1000
        // and 700 were already stored, just the third row is updated.
        balance = balance + amount(q.value(1)) - amount(q.value(2));
        if (!same(q.value(3), balance))
            changed.push_back({q.value(0).toLongLong(), balance});
        ++rows;
    }
    q.finish();
    QSqlQuery u = db.prepare(QStringLiteral("UPDATE Account SET Janpay = ? WHERE No = ?"));
    const int total = int(changed.size());
    for (int i = 0; i < total; ++i) {
        u.bindValue(0, changed[i].janpay);
        u.bindValue(1, changed[i].no);
        if (!u.exec())
            store::Database::check(u, QStringLiteral("Account"));
        // total counts the rows to write, not the rows read: 600 changes report 0, 256 and 512
        // here, then 600 after the commit. Without changes the single call is progress(0, 0).
        if (progress && (i % 256 == 0))
            progress(i, total);
    }
    tx.commit();
    if (progress)
        progress(total, total);
    refreshAccount();
    return rows;
}

PeriodSums deletePeriod(const QString& from, const QString& to)
{
    store::Database& db = *Dm->db();
    PeriodSums sums;
    {
        store::Transaction tx(db);
        // TOTAL gives 0.0 where SUM would give null, so an empty period still has amounts for its
        // carry row. The sums must be read before the DELETE.
        QSqlQuery q = db.prepare(QStringLiteral(
            "SELECT TOTAL(Inpay), TOTAL(Outpay) FROM Account WHERE GDate >= ? AND GDate <= ?"));
        q.addBindValue(from);
        q.addBindValue(to);
        if (!q.exec() || !q.next())
            store::Database::check(q, QStringLiteral("Account"));
        sums.in = q.value(0).toDouble();
        sums.out = q.value(1).toDouble();
        q.finish();
        db.exec(QStringLiteral("DELETE FROM Account WHERE GDate >= ? AND GDate <= ?"), {from, to});
        // Rows of 5000 in and 2000 out become one row with both amounts, which moves the balance
        // by the same 3000. Janpay is not set here and waits for recalculate.
        db.exec(QStringLiteral("INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay) "
                               "VALUES (?, '0000', ?, ?, ?, ?)"),
                {to, QStringLiteral("자료삭제"), from + QLatin1Char('~') + to, sums.in, sums.out});
        // last_insert_rowid() means the carry row only as long as nothing else is inserted on this
        // connection in between.
        db.exec(QStringLiteral("UPDATE Account SET No2 = No WHERE No = last_insert_rowid()"));
        tx.commit();
    }
    refreshAccount();
    return sums;
}

QString nextAccountCode()
{
    QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT MAX(CAST(GaejungCode AS INTEGER)) FROM GAEJUNG"));
    if (!q.exec() || !q.next())
        store::Database::check(q, QStringLiteral("GAEJUNG"));
    const int last = q.value(0).isNull() ? 0 : q.value(0).toInt();
    // A highest code of 0041 gives 0042. Four digits is the least width, not a limit: 9999 is
    // followed by 10000.
    return QStringLiteral("%1").arg(last + 1, 4, 10, QLatin1Char('0'));
}

namespace {

const char* const kPeriod = "WHERE (GDate >= :d1) AND (GDate <= :d2)";

void openOn(store::Query* q, const QString& sql, const QString& from, const QString& to)
{
    // The query may still be open on an earlier period, so it is closed before its SQL changes.
    q->close();
    q->setSql(sql);
    q->setParam(QStringLiteral("d1"), from);
    q->setParam(QStringLiteral("d2"), to);
    q->open();
}

} // namespace

void openPeriod(store::Query* q, const QString& from, const QString& to)
{
    openOn(q, QStringLiteral("SELECT * FROM Account\n%1\nORDER BY GDate, No2").arg(QLatin1String(kPeriod)), from, to);
}

PeriodSums periodSums(const QString& from, const QString& to)
{
    store::Query s(Dm->db());
    // SUM over no rows is null, so the 0 promised for an empty period comes from reading that null
    // with asFloat.
    openOn(&s, QStringLiteral("SELECT SUM(Inpay) AS InTotal, SUM(OutPay) AS OutTotal FROM Account\n%1")
                   .arg(QLatin1String(kPeriod)),
           from, to);
    return {s.fieldByName(QStringLiteral("InTotal")).asFloat(), s.fieldByName(QStringLiteral("OutTotal")).asFloat()};
}

void openDayBook(store::Query* q, const QString& from, const QString& to)
{
    // Janpay is read as stored, so the list is as current as the last recalculate.
    openOn(q,
           QStringLiteral("SELECT GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Janpay FROM Account "
                          "WHERE (GDate >= :d1) AND (GDate <= :d2) ORDER BY GDate, No2"),
           from, to);
}

void openTotalsByAccount(store::Query* q, const QString& from, const QString& to)
{
    // Grouped by the name kept in the rows as well as the code: one code saved under two names
    // gives two lines.
    openOn(q,
           QStringLiteral("SELECT GaejungCode, GaejungName, SUM(Inpay) AS InPay, SUM(Outpay) AS OutPay FROM Account "
                          "WHERE (Account.GDate >= :d1) AND (Account.GDate <= :d2) "
                          "GROUP BY GaejungCode, GaejungName ORDER BY GaejungCode, GaejungName"),
           from, to);
}

void openLedgerByAccount(store::Query* q, const QString& from, const QString& to)
{
    // The name comes from GAEJUNG here, and the inner join drops rows whose code is not in that
    // table.
    openOn(q,
           QStringLiteral("SELECT Gaejung.GaejungCode, Gaejung.GaejungName, Account.GDate, Account.InOutText, "
                          "Account.Inpay, Account.Outpay FROM GAEJUNG Gaejung INNER JOIN Account Account "
                          "ON (Gaejung.GaejungCode = Account.GaejungCode) "
                          "WHERE (Account.GDate >= :d1) AND (Account.GDate <= :d2) "
                          "ORDER BY Gaejung.GaejungCode, Account.GDate, Account.No2"),
           from, to);
}

} // namespace cashbook
