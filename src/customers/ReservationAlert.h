#pragma once
#include <QDateTime>

namespace store {
class Database;
}

// Whether a reservation falls due within the lead time (Setup.Alim minutes,
// 0 meaning 30) from now.
namespace reservation {
int leadMinutes(int alim);
bool due(store::Database* db, const QDateTime& now, int alim);
} // namespace reservation
