#pragma once
#include <QDate>
#include <QString>

// The change log. Every row a connection inserts, changes or deletes in a
// shop table writes one row to the log in the same statement, so a change
// and its log row commit or roll back together: temporary triggers on the
// connection, which also see the changes made by plain SQL (settlements,
// cascades, renumbering), and leave the file usable by other programs.
namespace store {

class Database;

namespace audit {

extern const QString kNew;     // "신규"
extern const QString kChange;  // "수정"
extern const QString kDelete;  // "삭제"
extern const QString kPurge;   // "정리": old log rows removed

// Scratch and work tables, refilled wholesale, whose rows are not logged.
bool excluded(const QString& table);

// Logs every later change made through this connection: creates the log
// table when missing, registers the clock and account functions and the
// triggers of every shop table present. Again on the same connection: the
// triggers are made anew (after a table was rebuilt). Throws Error.
void install(Database& db);
// Stops logging on this connection (the triggers go; the log stays).
void uninstall(Database& db);
bool installed(Database& db);

// Removes the log rows of the days from..to (inclusive) and records the
// removal itself as one row, in one transaction. Returns how many went.
int purge(Database& db, const QDate& from, const QDate& to);

} // namespace audit
} // namespace store
