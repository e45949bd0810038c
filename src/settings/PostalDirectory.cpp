/*
 * Fills a caller's query with the postal entries that match a typed name, leaving it open to be
 * read, and answers how many entries are stored.
 */
#include "settings/PostalDirectory.h"
#include "store/Database.h"
#include "store/Query.h"
#include <QSqlQuery>

namespace postal {

void openByDong(store::Query* q, const QString& typed)
{
    const QString select = QStringLiteral("SELECT Zipcode, Sido, Gugun, Dong, Ri, iland, Bunji, abulk FROM Zipcode\n");
    q->close();
    if (typed.isEmpty()) {
        q->setSql(select + QStringLiteral("ORDER BY Num"));
    } else {
        // The typed text travels as a parameter and is never pasted into the SQL; an entry whose
        // Dong is NULL is compared as empty text.
        q->setSql(select + QStringLiteral("WHERE %1\nORDER BY Num")
                               .arg(store::holdsSql(QStringLiteral("COALESCE(Dong, '')"), QStringLiteral(":dong"))));
        q->setParam(QStringLiteral("dong"), typed);
    }
    q->open();
}

bool isEmpty(store::Database* db)
{
    store::Query any(db, QStringLiteral("ZipcodeAny"));
    // One row settles the question, so the table is not counted.
    any.setSql(QStringLiteral("SELECT Zipcode FROM Zipcode LIMIT 1"));
    any.open();
    return any.isEmpty();
}

qint64 count(store::Database* db)
{
    QSqlQuery q = db->prepare(QStringLiteral("SELECT COUNT(*) FROM Zipcode"));
    q.exec();
    store::Database::check(q, QStringLiteral("Zipcode"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

} // namespace postal
