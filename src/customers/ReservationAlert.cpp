/*
 * Asks the database whether at least one Yeyak row lies between now and the end of the lead time.
 * Dates and times are compared as zero-padded texts, whose alphabetical order is also their order
 * in time.
 */
#include "customers/ReservationAlert.h"
#include "store/Database.h"
#include "store/Error.h"
#include <QSqlQuery>

namespace reservation {

int leadMinutes(int alim) { return alim == 0 ? 30 : alim; }

bool due(store::Database* db, const QDateTime& now, int alim)
{
    // Widened to 64 bits before multiplying, so a large lead time cannot overflow an int.
    const QDateTime until = now.addSecs(qint64(leadMinutes(alim)) * 60);
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString nowTime = now.time().toString(QStringLiteral("HH:mm"));
    const QString endDay = until.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString endTime = until.time().toString(QStringLiteral("HH:mm"));
    // At 10:00 with 30 minutes, times from 10:00 up to but not including 10:30 match. At 23:50 the
    // first part takes tomorrow before 00:20 and the second takes today from 23:50.
    QSqlQuery q = db->prepare(QStringLiteral(
        "SELECT 1 FROM \"Yeyak\" WHERE "
        "(\"YDate\" = :endDay AND \"YTime\" < :endTime AND (\"YDate\" > :today OR \"YTime\" >= :nowTime)) "
        // A lead window that runs past midnight also covers the rest of today.
        "OR (:endDay > :today AND \"YDate\" = :today AND \"YTime\" >= :nowTime) "
        "LIMIT 1"));
    q.bindValue(QStringLiteral(":endDay"), endDay);
    q.bindValue(QStringLiteral(":endTime"), endTime);
    q.bindValue(QStringLiteral(":today"), today);
    q.bindValue(QStringLiteral(":nowTime"), nowTime);
    if (!q.exec())
        store::Database::check(q, QStringLiteral("예약을 확인하지 못했습니다."));
    return q.next();
}

} // namespace reservation
