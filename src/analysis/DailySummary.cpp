#include "analysis/DailySummary.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QHash>
#include <QMap>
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

// What a step adds up: pairs of Temp1 column and the expression summed.
QList<QPair<QString, QString>> stepTargets(const Step& s)
{
    const QString amount = sum(QString::fromLatin1(s.amount));
    QList<QPair<QString, QString>> targets{{QString::fromLatin1(s.column), amount}};
    switch (s.pay) {
    case Pay::Cash:
    case Pay::Card:
        targets << qMakePair(QString::fromLatin1(s.pay == Pay::Cash ? "CashPay" : "CreditPay"), sum(QStringLiteral("InPay")))
                << qMakePair(QStringLiteral("MisuPay"), sum(QStringLiteral("MiPay")));
        break;
    case Pay::Credit:
        targets << qMakePair(QStringLiteral("MisuPay"), sum(QStringLiteral("MiPay")));
        break;
    case Pay::Points:
        targets << qMakePair(QStringLiteral("PointPay"), QStringLiteral("-") + sum(QStringLiteral("BonusPoint")));
        break;
    }
    targets << qMakePair(QStringLiteral("TotalPay"), amount);
    return targets;
}

QString stepFilter(const Step& s)
{
    switch (s.pay) {
    case Pay::Cash:
    case Pay::Credit:
        return QStringLiteral("PayGubun = :kind");
    case Pay::Card:
        return QStringLiteral("PayGubun IN (:kind, :short)");
    case Pay::Points:
        // Only rows paid with points or paying points out: a cash or card
        // return line has negative points too, but the cash and card steps count it.
        return QStringLiteral("BonusPoint < 0 AND PayGubun IN (:kind, :payout)");
    }
    return {};
}

// The step's grouped rows: the date, then each target's sum in order.
QString selectSql(const Step& s)
{
    const QString date = store::quoteId(QString::fromLatin1(s.date));
    QStringList values{date};
    for (const auto& t : stepTargets(s))
        values << t.second;
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= :from AND %3 <= :to AND %3 <> '' AND %4 GROUP BY %3")
        .arg(values.join(QLatin1String(", ")), store::quoteId(QString::fromLatin1(s.table)), date, stepFilter(s));
}

// One grouped INSERT that merges its day sums into Temp1: a new date gets
// a row, an existing one has each sum added (a NULL column counting as 0).
QString stepSql(const Step& s)
{
    QStringList columns{QStringLiteral("Gdate")}, updates;
    for (const auto& t : stepTargets(s)) {
        const QString c = store::quoteId(t.first);
        columns << c;
        updates << QStringLiteral("%1 = COALESCE(Temp1.%1, 0) + excluded.%1").arg(c);
    }
    return QStringLiteral("INSERT INTO Temp1 (%1) %2 ON CONFLICT (Gdate) DO UPDATE SET %3")
        .arg(columns.join(QLatin1String(", ")), selectSql(s), updates.join(QLatin1String(", ")));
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

void prepareStep(QSqlQuery& q, const QString& sql, const Step& s, const QString& from, const QString& to)
{
    if (!q.prepare(sql))
        fail(q);
    q.bindValue(QStringLiteral(":from"), from);
    q.bindValue(QStringLiteral(":to"), to);
    q.bindValue(QStringLiteral(":kind"), kindText(s.pay));
    if (s.pay == Pay::Points)
        q.bindValue(QStringLiteral(":payout"), QStringLiteral("지급"));
    if (s.pay == Pay::Card)
        q.bindValue(QStringLiteral(":short"), QStringLiteral("카드"));
}

double* slot(DayTotals& d, const QString& column)
{
    static const QHash<QString, double DayTotals::*> members{
        {QStringLiteral("PetPay"), &DayTotals::pet},         {QStringLiteral("SangpumPay"), &DayTotals::goods},
        {QStringLiteral("SisulPay"), &DayTotals::grooming},  {QStringLiteral("ClinicPay"), &DayTotals::clinic},
        {QStringLiteral("CrossPay"), &DayTotals::breeding},  {QStringLiteral("HotelPay"), &DayTotals::hotel},
        {QStringLiteral("CashPay"), &DayTotals::cash},       {QStringLiteral("CreditPay"), &DayTotals::card},
        {QStringLiteral("MisuPay"), &DayTotals::owing},      {QStringLiteral("PointPay"), &DayTotals::points},
        {QStringLiteral("TotalPay"), &DayTotals::total},
    };
    const auto it = members.constFind(column);
    return it == members.constEnd() ? nullptr : &(d.*(*it));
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
            prepareStep(q, stepSql(s), s, from, to);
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

QList<DayTotals> DailySummary::compute(store::Database& db, const QString& from, const QString& to)
{
    // One pass per history table instead of one per step: each step's sums
    // become sums of its rows only (CASE on its filter), with a count that
    // tells whether the step had a row that day at all, as its GROUP BY would.
    QMap<QString, DayTotals> days;
    QStringList tables;
    for (const Step& s : kStepList)
        if (!tables.contains(QString::fromLatin1(s.table)))
            tables << QString::fromLatin1(s.table);
    for (const QString& table : tables) {
        QList<int> steps;
        for (int i = 0; i < kSteps; ++i)
            if (table == QLatin1String(kStepList[i].table))
                steps << i;
        const Step& first = kStepList[steps.first()];
        const QString date = store::quoteId(QString::fromLatin1(first.date));
        QStringList columns{date};
        for (int i : steps) {
            const QString when = QStringLiteral("(%1)").arg(stepFilter(kStepList[i]))
                                     .replace(QLatin1String(":kind"), QStringLiteral(":kind%1").arg(i))
                                     .replace(QLatin1String(":payout"), QStringLiteral(":payout%1").arg(i))
                                     .replace(QLatin1String(":short"), QStringLiteral(":short%1").arg(i));
            columns << QStringLiteral("COUNT(CASE WHEN %1 THEN 1 END)").arg(when);
            for (const auto& t : stepTargets(kStepList[i])) {
                // "COALESCE(SUM(x), 0)", or its negation for points: the sum taken over this step's rows.
                QString expr = t.second;
                expr.replace(QLatin1String("SUM("), QStringLiteral("SUM(CASE WHEN %1 THEN ").arg(when));
                expr.replace(QLatin1String("), 0)"), QLatin1String(" END), 0)"));
                columns << expr;
            }
        }
        QSqlQuery q(db.sql());
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= :from AND %3 <= :to AND %3 <> '' GROUP BY %3")
                           .arg(columns.join(QLatin1String(", ")), store::quoteId(table), date)))
            fail(q);
        q.bindValue(QStringLiteral(":from"), from);
        q.bindValue(QStringLiteral(":to"), to);
        for (int i : steps) {
            q.bindValue(QStringLiteral(":kind%1").arg(i), kindText(kStepList[i].pay));
            if (kStepList[i].pay == Pay::Points)
                q.bindValue(QStringLiteral(":payout%1").arg(i), QStringLiteral("지급"));
            if (kStepList[i].pay == Pay::Card)
                q.bindValue(QStringLiteral(":short%1").arg(i), QStringLiteral("카드"));
        }
        if (!q.exec())
            fail(q);
        while (q.next()) {
            const QString day = q.value(0).toString();
            int col = 1;
            for (int i : steps) {
                const auto targets = stepTargets(kStepList[i]);
                const bool had = q.value(col++).toLongLong() > 0;
                if (had) {
                    DayTotals& d = days[day];
                    d.date = day;
                    for (int t = 0; t < targets.size(); ++t)
                        if (double* v = slot(d, targets[t].first))
                            *v += q.value(col + t).toDouble();
                }
                col += int(targets.size());
            }
        }
    }
    return days.values();
}

QList<DayTotals> DailySummary::result(store::Database& db)
{
    QList<DayTotals> rows;
    QSqlQuery q(db.sql());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Gdate, PetPay, SangpumPay, SisulPay, ClinicPay, CrossPay, HotelPay, CashPay, "
                               "CreditPay, MisuPay, PointPay, TotalPay FROM Temp1 ORDER BY Gdate")))
        fail(q);
    static const char* const columns[] = {"PetPay", "SangpumPay", "SisulPay", "ClinicPay", "CrossPay", "HotelPay",
                                          "CashPay", "CreditPay", "MisuPay", "PointPay", "TotalPay"};
    while (q.next()) {
        DayTotals d;
        d.date = q.value(0).toString();
        for (int i = 0; i < 11; ++i)
            *slot(d, QString::fromLatin1(columns[i])) = q.value(i + 1).toDouble();
        rows << d;
    }
    return rows;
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
