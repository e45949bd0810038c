/*
 * Runs bound-parameter SQL on the Emoticon table, so quotes in a text cannot alter a statement.
 * Reading fills a query the caller owns; each change runs on a local query over Dm's database.
 */
#include "messaging/Emoticons.h"
#include "store/Query.h"
#include "store/uDm.h"

namespace emoticons {

void openTheme(store::Query* q, int theme)
{
    // Lets the caller use one query again for another theme.
    q->close();
    if (theme == 0) {
        q->setSql(QStringLiteral("SELECT Num, aText FROM Emoticon ORDER BY Num"));
    } else {
        q->setSql(QStringLiteral("SELECT Num, aText FROM Emoticon WHERE Gubun = :P0 ORDER BY Num"));
        q->setParam(QStringLiteral("P0"), theme);
    }
    q->open();
}

void add(int theme, const QString& text)
{
    store::Query q(Dm->db());
    q.setSql(QStringLiteral("INSERT INTO Emoticon (Gubun, aText) VALUES (:P0, :P1)"));
    q.setParam(QStringLiteral("P0"), theme);
    q.setParam(QStringLiteral("P1"), text);
    q.execSql();
}

void remove(qint64 num)
{
    store::Query q(Dm->db());
    q.setSql(QStringLiteral("DELETE FROM Emoticon WHERE Num = :P0"));
    q.setParam(QStringLiteral("P0"), num);
    q.execSql();
}

} // namespace emoticons
