/*
 * Deletes a vendor together with its movements, and runs the queries behind the printed lists. The
 * list functions build their SQL and hand it to the local open(), which reopens the caller's query
 * with it. The vendor totals take an extra step: they are first gathered in the work table Temp,
 * which is rebuilt on each call, and then read from there.
 */
#include "stock/StockManage.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/uDm.h"
#include <QSqlQuery>

using store::Table;

namespace stock {

void deleteVendor()
{
    Table* vendor = Dm->DbCompany;
    if (vendor->isEmpty())
        return;
    const int code = vendor->fieldByName(QStringLiteral("Code")).asInteger();
    // Both deletes share one transaction, so a vendor is not removed without its movements or the
    // other way round.
    store::Transaction tx(*Dm->db());
    Dm->db()->exec(QStringLiteral("DELETE FROM SangpumIn WHERE Companycode = ?"), {code});
    vendor->deleteRecord();
    tx.commit();
    // The movements were deleted by SQL behind the open table's back, so it is reread, once the
    // delete is committed.
    Dm->DbSangpumIn->refresh();
}

void fillVendorAmounts(const QString& from, const QString& to)
{
    store::Database* db = Dm->db();
    store::Transaction tx(*db);
    try {
        // Made anew each time, so no totals of an earlier period remain.
        db->exec(QStringLiteral("DROP TABLE IF EXISTS Temp"));
        db->exec(QStringLiteral("CREATE TABLE Temp (Code NUMERIC(4) PRIMARY KEY, Sangho VARCHAR(20), "
                                "Ip NUMERIC(7) DEFAULT 0, bp NUMERIC(7) DEFAULT 0)"));
    } catch (const store::Error&) {
        throw store::Error(QStringLiteral("Table 생성도중 Error 발생!!!"));
    }
    // One row per vendor code, even when the vendor was renamed between rows.
    db->exec(QStringLiteral("INSERT INTO Temp (Code, Sangho, Ip) "
                            "SELECT CompanyCode, MAX(CompanyName), SUM(SumPay) FROM SangpumIn "
                            "WHERE GDate >= ? AND GDate <= ? AND Ggubun = ? GROUP BY CompanyCode"),
             {from, to, QStringLiteral("매입")});
    // The outer WHERE keeps this to vendors that have returns in the period. Without it the SUM
    // over no rows would be NULL and overwrite the default 0 in bp. The period and kind are passed
    // twice because both subqueries filter by them, in the order of the question marks.
    db->exec(QStringLiteral("UPDATE Temp SET bp = (SELECT SUM(SumPay) FROM SangpumIn "
                            "WHERE SangpumIn.CompanyCode = Temp.Code AND GDate >= ? AND GDate <= ? AND Ggubun = ?) "
                            "WHERE Code IN (SELECT CompanyCode FROM SangpumIn WHERE GDate >= ? AND GDate <= ? AND Ggubun = ?)"),
             {from, to, QStringLiteral("반품"), from, to, QStringLiteral("반품")});
    tx.commit();
}

namespace {

void open(store::Query* q, const QString& sql, const QVariantMap& params)
{
    // Closed before the SQL is replaced, since the caller may pass a query still open on an
    // earlier list. Parameters are named without the colon they have in the SQL.
    q->close();
    q->setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q->setParam(it.key(), it.value());
    q->open();
}

} // namespace

void openMovements(store::Query* q, const QString& kind, const QString& from, const QString& to)
{
    QString sql = QStringLiteral("SELECT GDate, Ggubun, CompanyName, SangpumCode, SangpumName, Su, Danga, SumPay "
                                 "FROM SangpumIn WHERE (GDate >= :d1) AND (GDate <= :d2)");
    QVariantMap params{{QStringLiteral("d1"), from}, {QStringLiteral("d2"), to}};
    // The condition and its parameter are added together, so the SQL never names a parameter that
    // has no value.
    if (!kind.isEmpty()) {
        sql += QStringLiteral(" AND (Ggubun = :kind)");
        params.insert(QStringLiteral("kind"), kind);
    }
    sql += QStringLiteral(" ORDER BY No");
    open(q, sql, params);
}

void openVendorAmounts(store::Query* q, const QString& from, const QString& to)
{
    // Has to come first: the SELECT below reads what this call leaves in Temp.
    fillVendorAmounts(from, to);
    open(q, QStringLiteral("SELECT Code, Sangho, Ip, bp AS Bp FROM Temp ORDER BY Code"), {});
}

void openVendorMovements(store::Query* q)
{
    // The inner join leaves out movements whose vendor code is no longer in Company.
    open(q,
         QStringLiteral("SELECT Company.Code, Company.Sangho, Company.Tel, Company.Fax, SangpumIn.GDate, "
                        "SangpumIn.Ggubun, SangpumIn.SangpumName, SangpumIn.Danga, SangpumIn.Su, SangpumIn.SumPay "
                        "FROM SangpumIn INNER JOIN Company ON (Company.Code = SangpumIn.CompanyCode) "
                        "ORDER BY Company.Code, SangpumIn.No"),
         {});
}

} // namespace stock
