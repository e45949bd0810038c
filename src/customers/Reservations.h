#pragma once
#include <QString>

namespace store {
class Query;
}

// The reservation book (Yeyak): a day's or a period's reservations, one
// entered or changed, one cancelled.
namespace reservation {

struct Entry {
    QString gono, gName, tel, handPhone;
    QString gDate;   // taken on
    QString yDate;   // "YYYY-MM-DD"
    QString yTime;   // "HH:mm" or "  :  "
    QString yWeek, damdang, bigo;
};

// Opens q on every field of the reservations from <= YDate <= to (as
// "YYYY-MM-DD" texts), by day and time.
void openPeriod(store::Query* q, const QString& from, const QString& to);

// Saves e as reservation num, or as a new one when num is 0. Throws store::Error.
void save(qint64 num, const Entry& e);

// Deletes reservation num. Throws store::Error.
void cancel(qint64 num);

} // namespace reservation
