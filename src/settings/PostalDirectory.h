#pragma once
#include <QString>
#include <QtGlobal>

namespace store {
class Database;
class Query;
}

// Looking addresses up in the postal directory (Zipcode).
namespace postal {

// Opens q on Zipcode, Sido, Gugun, Dong, Ri, iland, Bunji and abulk of the
// entries whose Dong holds typed (matched literally, as written; an empty
// text lists them all), in the directory's order.
void openByDong(store::Query* q, const QString& typed);

// True when the directory has no entry at all.
bool isEmpty(store::Database* db);

// The entries in the directory. Throws store::Error.
qint64 count(store::Database* db);

} // namespace postal
