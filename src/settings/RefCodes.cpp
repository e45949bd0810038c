/*
 * Searches a code column by SQL, either for the next number to give out or for another row that
 * already uses a typed code.
 */
#include "settings/RefCodes.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Schema.h"

namespace refcodes {

int nextCode(store::Database* db, const QString& table, const QString& field)
{
    store::Query q(db, QStringLiteral("QrMaxCode"));
    // With codes 3 and 7 stored the result is 8: gaps below the highest are not filled.
    q.setSql(QStringLiteral("SELECT MAX(%1) AS code FROM %2").arg(store::quoteId(field), store::quoteId(table)));
    q.open();
    // An empty table gives NULL, which reads as 0.
    const int highest = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("code")).asInteger();
    q.close();
    return highest + 1;
}

bool codeTaken(store::Database* db, const QString& table, const QString& field, const QString& value,
               qint64 ownRowId)
{
    QSqlQuery q = db->prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? COLLATE NOCASE AND rowid <> ? LIMIT 1")
                                  .arg(store::quoteId(table), store::quoteId(field)));
    q.addBindValue(value);
    // Leaves the edited row out, so saving it with its code unchanged is no clash.
    q.addBindValue(ownRowId);
    if (!q.exec())
        store::Database::check(q, QStringLiteral("'%1' 코드를 확인하지 못했습니다.").arg(table));
    return q.next();
}

} // namespace refcodes
