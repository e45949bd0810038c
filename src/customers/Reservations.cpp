/*
 * Reads and changes the Yeyak table through parameterised SQL. openPeriod fills a query the caller
 * owns, while save and cancel each run one statement on a local query against the shared database,
 * so a list opened earlier has to be opened again to show their changes.
 */
#include "customers/Reservations.h"
#include "store/Query.h"
#include "store/uDm.h"

namespace reservation {

void openPeriod(store::Query* q, const QString& from, const QString& to)
{
    q->close();
    // Both ends are included, so equal from and to give a single day.
    q->setSql(QStringLiteral("SELECT * FROM Yeyak WHERE YDate >= :sdate AND YDate <= :edate ORDER BY YDate, YTime"));
    q->setParam(QStringLiteral("sdate"), from);
    q->setParam(QStringLiteral("edate"), to);
    q->open();
}

void save(qint64 num, const Entry& e)
{
    store::Query q(Dm->db());
    q.setSql(num ? QStringLiteral("UPDATE Yeyak SET gono=:0, gName=:1, Tel=:2, HandPhone=:3, GDate=:4, "
                                  "YDate=:5, YTime=:6, YWeek=:7, Damdang=:8, Bigo=:9 WHERE Num=:10")
                 : QStringLiteral("INSERT INTO Yeyak (gono, gName, Tel, HandPhone, GDate, YDate, YTime, YWeek, "
                                  "Damdang, Bigo) VALUES (:0, :1, :2, :3, :4, :5, :6, :7, :8, :9)"));
    // The position in this list is the parameter's name, so the order must match the columns of
    // both statements above.
    const QStringList values = {e.gono, e.gName, e.tel, e.handPhone, e.gDate, e.yDate, e.yTime, e.yWeek, e.damdang, e.bigo};
    for (int i = 0; i < values.size(); ++i)
        q.setParam(QString::number(i), values[i]);
    // Only the UPDATE has a :10, the row to change; an INSERT leaves Num out of its columns.
    if (num)
        q.setParam(QStringLiteral("10"), num);
    q.execSql();
}

void cancel(qint64 num)
{
    store::Query q(Dm->db());
    q.setSql(QStringLiteral("DELETE FROM Yeyak WHERE Num = :num"));
    q.setParam(QStringLiteral("num"), num);
    q.execSql();
}

} // namespace reservation
