#pragma once
#include "analysis/DailySummary.h"
#include <QDate>
#include <QList>
#include <QString>

namespace store {
class Database;
}

// What the "오늘" panel shows: today's sales as the daily summary counts
// them, today's reservations, the birthdays and anniversaries of the next
// seven days, hotel guests due out, products below their proper stock and
// what customers owe. Read only.
namespace analysis {

struct TodayReservation {
    QString time;     // "hh:mm"
    QString name;
    QString gono;
    QString what;     // Bigo
    QString staff;
};

struct TodayGreeting {
    QString date;     // this year's (or next year's) solar date
    QString kind;     // "생일" or "기념일"
    QString name;
    QString gono;
};

struct TodayGuest {
    QString name;
    QString gono;
    QString petName;
    QString outTime;  // the planned check-out, today or already past
};

struct TodayProduct {
    QString code;
    QString name;
    double stock = 0;
    double proper = 0;
};

struct TodayReport {
    DayTotals sales;                       // zero figures on a day without sales
    QList<TodayReservation> reservations;  // by time
    QList<TodayGreeting> greetings;        // by date, then name
    QList<TodayGuest> dueOut;              // by planned date, then name
    QList<TodayProduct> lowStock;          // by code
    double owing = 0;                      // the customers' MiPay together
    int owingCustomers = 0;                // customers with something owing
};

// Everything for the panel on date. Throws store::Error.
TodayReport todayReport(store::Database& db, const QDate& date);

} // namespace analysis
