#include "stock/StockMove.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Statement.h"
#include "store/Table.h"
#include "store/uDm.h"

namespace stock {

void moveStock(qint64 code, double delta)
{
    if (code == 0 || delta == 0)
        return;
    // One statement per line: locating, re-reading and posting the product
    // through the open table cost a sale five.
    // The code is the products' row id, so no RETURNING is needed to know
    // which row to show again (it made SQLite build a result table per line).
    store::Statement& q = Dm->db()->cached(
        QStringLiteral("UPDATE Sangpum SET Jaego = COALESCE(Jaego, 0) + ? WHERE SangpumCode = ?"));
    q.bindValue(0, delta);
    q.bindValue(1, code);
    const bool ok = q.exec();
    const QString why = q.lastError();
    const bool changed = ok && q.rowsChanged() > 0;
    q.finish();
    if (!ok)
        throw store::Error(QStringLiteral("재고를 고치지 못했습니다.\r%1").arg(why));
    if (changed)
        Dm->DbSangpum->refreshRow(code);
}

} // namespace stock
