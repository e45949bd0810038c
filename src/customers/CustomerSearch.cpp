/*
 * Builds a SELECT on Gomast, joined to Pet in one case, and opens it on the caller's query.
 * holdsSql turns a column expression and a placeholder into the condition that fills %1, so the
 * typed text itself never becomes part of the SQL. Both functions close q, replace its statement
 * and open it again, leaving the result for the caller to read.
 */
#include "customers/CustomerSearch.h"
#include "store/Query.h"

namespace customer {

using store::holdsSql;

void openSearch(store::Query* q, SearchBy by, const QString& text)
{
    QString sql;
    switch (by) {
    case SearchBy::Name:
        // LOWER stands on both sides so either case matches; COALESCE turns a missing name into an
        // empty text before the comparison.
        sql = QStringLiteral("SELECT Gono, Name, Tel1 FROM Gomast\n"
                             "WHERE %1\n"
                             "ORDER BY Gono COLLATE NOCASE, No")
                  .arg(holdsSql(QStringLiteral("LOWER(COALESCE(Name, ''))"), QStringLiteral("LOWER(:text)")));
        break;
    case SearchBy::Pet:
        // One row comes back per matching pet, so a customer with two such pets appears twice; a
        // pet whose Gono fits no customer drops out of the join.
        sql = QStringLiteral("SELECT p.PetKinds AS PetKinds, p.PetName AS PetName, g.Gono AS Gono, g.Name AS Name, "
                             "g.Tel1 AS Tel1\n"
                             "FROM Pet p JOIN Gomast g ON g.Gono = p.Gono COLLATE NOCASE\n"
                             "WHERE %1\n"
                             "ORDER BY g.Gono COLLATE NOCASE, p.No")
                  .arg(holdsSql(QStringLiteral("LOWER(COALESCE(p.PetName, ''))"), QStringLiteral("LOWER(:text)")));
        break;
    case SearchBy::Tel:
        sql = QStringLiteral("SELECT Gono, Name, Tel1 FROM Gomast\n"
                             "WHERE %1\n"
                             "ORDER BY Gono COLLATE NOCASE, No")
                  .arg(holdsSql(QStringLiteral("COALESCE(Tel13, '')"), QStringLiteral(":text")));
        break;
    case SearchBy::Mobile:
        sql = QStringLiteral("SELECT Gono, Name, Handphone FROM Gomast\n"
                             "WHERE %1\n"
                             "ORDER BY Gono COLLATE NOCASE, No")
                  .arg(holdsSql(QStringLiteral("COALESCE(Handphone, '')"), QStringLiteral(":text")));
        break;
    }
    q->close();
    q->setSql(sql);
    q->setParam(QStringLiteral("text"), text);
    q->open();
}

void openByName(store::Query* q, const QString& name)
{
    q->close();
    // Every text holds the empty one.
    q->setSql(name.isEmpty() ? QStringLiteral("SELECT gono, Name, TEL1, HandPhone FROM Gomast WHERE Name IS NOT NULL "
                                              "ORDER BY Name, gono")
                             : QStringLiteral("SELECT gono, Name, TEL1, HandPhone FROM Gomast WHERE %1 "
                                              "ORDER BY Name, gono")
                                   .arg(holdsSql(QStringLiteral("Name"), QStringLiteral(":name"))));
    // The statement for an empty name has no :name placeholder, so there is nothing to bind.
    if (!name.isEmpty())
        q->setParam(QStringLiteral("name"), name);
    q->open();
}

} // namespace customer
