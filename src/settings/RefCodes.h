#pragma once
#include <QString>

namespace store {
class Database;
}

// Codes of the reference lists: the price lists and the product master are
// numbered by the program, staff codes are typed and must not repeat.
namespace refcodes {

// The highest code in field of table plus one (1 on an empty list). table
// and field come from our own configuration, never from the user.
int nextCode(store::Database* db, const QString& table, const QString& field);

// True when a row other than ownRowId holds value in field (compared as the
// field's index compares, ignoring case). table and field come from our own
// configuration, never from the user.
bool codeTaken(store::Database* db, const QString& table, const QString& field, const QString& value,
               qint64 ownRowId);

} // namespace refcodes
