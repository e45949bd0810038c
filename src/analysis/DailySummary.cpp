#include "analysis/DailySummary.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace analysis {

namespace {

enum class Pay { Cash, Card, Credit, Points };

struct Step {
    const char* table;
    const char* date;     // the date the rows count on
    const char* amount;   // the sale amount
    const char* column;   // the kind of business in Temp1
    Pay pay;
};

// In this order; each one adds into the rows the earlier ones made.
// Two mends on the plain steps, so that every amount taken counts once:
// - the points steps take only rows paid with points or paying points out
//   (a cash or card return line has negative points too, and the cash and
//   card steps already count it);
// - the card steps take "카드" beside "신용카드": a receivable paid by card
//   is written with the short name and would otherwise fall in no step,
//   while one paid in cash reaches 현금합계.
const Step kStepList[DailySummary::kSteps] = {
    {"Pet", "SalesDay", "SalesPay", "PetPay", Pay::Cash},
    {"Pet", "SalesDay", "SalesPay", "PetPay", Pay::Card},
    {"SangpumOut", "GDate", "OutPay", "SangpumPay", Pay::Cash},
    {"SangpumOut", "GDate", "OutPay", "SangpumPay", Pay::Card},
    {"SangpumOut", "GDate", "OutPay", "SangpumPay", Pay::Points},
    {"SangpumOut", "GDate", "OutPay", "SangpumPay", Pay::Credit},
    {"Inout", "GDate", "OutPay", "SisulPay", Pay::Cash},
    {"Inout", "GDate", "OutPay", "SisulPay", Pay::Card},
    {"Inout", "GDate", "OutPay", "SisulPay", Pay::Points},
    {"Clinic", "GDate", "OutPay", "ClinicPay", Pay::Cash},
    {"Clinic", "GDate", "OutPay", "ClinicPay", Pay::Card},
    {"Clinic", "GDate", "OutPay", "ClinicPay", Pay::Credit},
    {"Cross", "GDate", "OutPay", "CrossPay", Pay::Cash},
    {"Cross", "GDate", "OutPay", "CrossPay", Pay::Card},
    {"InoutChk", "OutTime", "OutPay", "HotelPay", Pay::Cash},
    {"InoutChk", "OutTime", "OutPay", "HotelPay", Pay::Card},
};

QString sum(const QString& field) { return QStringLiteral("COALESCE(SUM(%1), 0)").arg(store::quoteId(field)); }

// One grouped INSERT that merges its day sums into Temp1: a new date gets
// a row, an existing one has each sum added (a NULL column counting as 0).
QString stepSql(const Step& s)
{
    const QString date = store::quoteId(QString::fromLatin1(s.date));
    const QString amount = sum(QString::fromLatin1(s.amount));
    QList<QPair<QString, QString>> targets{{QString::fromLatin1(s.column), amount}};
    QString filter;
    switch (s.pay) {
    case Pay::Cash:
    case Pay::Card:
        targets << qMakePair(QString::fromLatin1(s.pay == Pay::Cash ? "CashPay" : "CreditPay"), sum(QStringLiteral("InPay")))
                << qMakePair(QStringLiteral("MisuPay"), sum(QStringLiteral("MiPay")));
        filter = s.pay == Pay::Cash ? QStringLiteral("PayGubun = :kind") : QStringLiteral("PayGubun IN (:kind, :short)");
        break;
    case Pay::Credit:
        targets << qMakePair(QStringLiteral("MisuPay"), sum(QStringLiteral("MiPay")));
        filter = QStringLiteral("PayGubun = :kind");
        break;
    case Pay::Points:
        targets << qMakePair(QStringLiteral("PointPay"), QStringLiteral("-") + sum(QStringLiteral("BonusPoint")));
        // Only rows paid with points or paying points out: a cash or card
        // return line has negative points too, but the cash and card steps count it.
        filter = QStringLiteral("BonusPoint < 0 AND PayGubun IN (:kind, :payout)");
        break;
    }
    targets << qMakePair(QStringLiteral("TotalPay"), amount);

    QStringList columns{QStringLiteral("Gdate")}, values{date}, updates;
    for (const auto& [column, expr] : targets) {
        const QString c = store::quoteId(column);
        columns << c;
        values << expr;
        updates << QStringLiteral("%1 = COALESCE(Temp1.%1, 0) + excluded.%1").arg(c);
    }
    return QStringLiteral("INSERT INTO Temp1 (%1) SELECT %2 FROM %3 WHERE %4 >= :from AND %4 <= :to AND %4 <> '' "
                          "AND %5 GROUP BY %4 ON CONFLICT (Gdate) DO UPDATE SET %6")
        .arg(columns.join(QLatin1String(", ")), values.join(QLatin1String(", ")),
             store::quoteId(QString::fromLatin1(s.table)), date, filter, updates.join(QLatin1String(", ")));
}

QString kindText(Pay pay)
{
    switch (pay) {
    case Pay::Cash: return QStringLiteral("현금");
    case Pay::Card: return QStringLiteral("신용카드");
    case Pay::Credit: return QStringLiteral("미수금");
    case Pay::Points: return QStringLiteral("적립금");
    }
    return {};
}

[[noreturn]] void fail(const QSqlQuery& q)
{
    throw store::Error(QStringLiteral("일별 매출 현황을 만들지 못했습니다.\r%1").arg(q.lastError().databaseText()));
}

} // namespace

DailySummary::DailySummary(TDm& dm) : m_dm(dm) {}

void DailySummary::run(const QString& from, const QString& to, const std::function<void(int, int)>& progress)
{
    store::Database& db = *m_dm.db();
    store::Table* temp = m_dm.DbTemp1;
    if (temp->active() && temp->editing())
        temp->cancel();
    {
        store::Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM Temp1"));
        for (int i = 0; i < kSteps; ++i) {
            const Step& s = kStepList[i];
            QSqlQuery q(db.sql());
            if (!q.prepare(stepSql(s)))
                fail(q);
            q.bindValue(QStringLiteral(":from"), from);
            q.bindValue(QStringLiteral(":to"), to);
            q.bindValue(QStringLiteral(":kind"), kindText(s.pay));
            if (s.pay == Pay::Points)
                q.bindValue(QStringLiteral(":payout"), QStringLiteral("지급"));
            if (s.pay == Pay::Card)
                q.bindValue(QStringLiteral(":short"), QStringLiteral("카드"));
            if (!q.exec())
                fail(q);
            if (progress)
                progress(i + 1, kSteps);
        }
        tx.commit();
    }
    if (temp->active())
        temp->refresh();
}

void DailySummary::openResult(store::Query& q)
{
    static const char* const titles[][2] = {
        {"Gdate", "월일"},          {"PetPay", "동물분양"},   {"SangpumPay", "상품판매"},
        {"SisulPay", "시술금액"},   {"ClinicPay", "진료금액"}, {"CrossPay", "교배금액"},
        {"HotelPay", "호텔금액"},   {"CashPay", "현금합계"},  {"CreditPay", "카드합계"},
        {"MisuPay", "미수합계"},    {"PointPay", "지급합계"}, {"TotalPay", "매출합계"},
    };
    q.setSql(QStringLiteral("SELECT * FROM Temp1 ORDER BY Gdate"));
    q.open();
    for (const auto& t : titles)
        if (store::Field f = q.findField(QString::fromLatin1(t[0])))
            f.setDisplayLabel(QString::fromUtf8(t[1]));
}

} // namespace analysis
