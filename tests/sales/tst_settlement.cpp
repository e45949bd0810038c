// The settlement rule over every service: rows, points, the customer's
// totals, the visit rule, the sale result, and what a refusal or a failure
// leaves behind.
#include "DiskReader.h"
#include "ShopFixture.h"
#include "ShopRows.h"
#include "base/Clock.h"
#include "sales/Settlement.h"
#include "store/Database.h"
#include <QTest>
#include <memory>

using namespace store;
using namespace sales;

// Calls settle and settleLines directly on the store's tables, with no screen. A test sets the
// rates, makes a customer, prepares a pending row or gathers lines, settles, and then compares the
// file on disk with worked figures. The customer meant is always the current row of DbGomast.
class TstSettlement : public QObject {
    Q_OBJECT
private:
    // Built anew for each test with a fixed clock, and released in cleanup before the next one is
    // built.
    std::unique_ptr<ShopFixture> shop;
    // Checks read the file by this path, so they see what was committed and not what a table still
    // holds pending.
    QString dbFile;

    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }
    // Outpay|MiPay|BonusJanPay|Incount|LastDate of the current customer, on disk.
    QString totals() const
    {
        // Reads the customer who is current now, so it must be called while DbGomast stands on the
        // one under test. LastDate may be NULL, which would blank the whole joined text; ifnull
        // keeps it as "0.0|0.0|0.0|3.0|".
        return disk(QString("SELECT Outpay || '|' || MiPay || '|' || BonusJanPay || '|' || Incount || '|' || "
                            "ifnull(LastDate, '') FROM Gomast WHERE Gono = '%1'")
                        .arg(Dm->DbGomast->fieldByName("Gono").asString()));
    }
    // Posting leaves the new customer as the current row, which prepare, totals and the
    // settlements then use. Call it before any of them.
    void customer(const QString& gono, double outpay = 0, double mipay = 0, double bonus = 0,
                  const QString& lastDate = QString())
    {
        Table* g = Dm->DbGomast;
        g->append();
        g->fieldByName("Gono").setAsString(gono);
        g->fieldByName("Name").setAsString("김하나");
        g->fieldByName("Outpay").setAsFloat(outpay);
        g->fieldByName("MiPay").setAsFloat(mipay);
        g->fieldByName("BonusJanPay").setAsFloat(bonus);
        // Everyone starts with 3 visits, so "4.0" in an expected text means a counted visit and
        // "3.0" means none.
        g->fieldByName("Incount").setAsFloat(3);
        // Left out, the date stays unset, which stands for a customer who has never visited.
        if (!lastDate.isEmpty())
            g->fieldByName("LastDate").setAsString(lastDate);
        g->post();
    }
    // A history row as the customer screen prepares it.
    Table* prepare(Table* t)
    {
        // The row is returned appended but not posted. settle fills in the rest and posts it; a
        // test whose settlement fails has to cancel it before preparing another in the same table.
        t->append();
        t->fieldByName("Gono").setAsString(Dm->DbGomast->fieldByName("Gono").asString());
        t->fieldByName("Name").setAsString(Dm->DbGomast->fieldByName("Name").asString());
        return t;
    }
    // Gathers one line in the temporary table that settleLines later reads and, once the sale
    // succeeds, empties.
    void clinicLine(double amount, const QString& name)
    {
        Table* t = Dm->DbClinictmp;
        t->append();
        t->fieldByName("ClinicName").setAsString(name);
        t->fieldByName("OutPay").setAsFloat(amount);
        t->post();
    }
    // No lineAmount is given here, so the amount of each line comes from its OutPay. visitDate is
    // left out too, and the visit then falls on the sale date.
    Lines clinic(const QString& kind, const QString& date)
    {
        Lines l;
        l.service = Service::Clinic;
        l.payGubun = kind;
        l.saleDate = date;
        // Called for each line to copy what the settlement rule does not know about. Amounts,
        // points and dates are left to the rule.
        l.fill = [](Table* line, Table* row) {
            row->fieldByName("ClinicName").setAsString(line->fieldByName("ClinicName").asString());
            row->fieldByName("PetName").setAsString("초코");
        };
        return l;
    }

private Q_SLOTS:
    // The clock stands at Thursday 2024-03-07, 14:05. Expected times, weekdays and "today" all
    // follow from it.
    void init()
    {
        shop = std::make_unique<ShopFixture>(QDateTime(QDate(2024, 3, 7), QTime(14, 5)));
        dbFile = shop->dbFile;
        // The result is shared by the whole program, so it is cleared here to keep one test's
        // SaleDone out of the next.
        saleResult() = SaleResult();
    }
    void cleanup() { shop.reset(); }

    // Single-row services with fractional rates: the row, the customer's
    // move and the sale result, by the table by service.
    void singleRow_data()
    {
        QTest::addColumn<int>("service");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("outPay");
        QTest::addColumn<double>("inPay");
        QTest::addColumn<double>("miPay");
        QTest::addColumn<QString>("row");       // OutPay|InPay|MiPay|BonusPoint|PayGubun
        QTest::addColumn<QString>("moved");     // Outpay|MiPay|BonusJanPay|Incount|LastDate after
        QTest::addColumn<QString>("result");    // SaleKind|SaleAmount|SalePoint
        // Customer before: Outpay 1000, MiPay 50000, BonusJanPay 0.5, 3 visits, last 2024-03-01.
        QTest::newRow("grooming cash 30,000 / 20,000 at 3 %")
            << int(Service::Grooming) << "현금" << 30000.0 << 20000.0 << 10000.0
            << "30000.0|20000.0|10000.0|600.0|현금" << "31000.0|60000.0|600.5|4.0|2024-03-07" << " 미용|30000|600";
        // 2.5 % of 1,001 is 25.025 and is kept unrounded, in the row, in the balance (0.5 + 25.025
        // = 25.525) and in the result.
        QTest::newRow("grooming card, 2.5 % of 1,001")
            << int(Service::Grooming) << "신용카드" << 1001.0 << 1001.0 << 0.0
            << "1001.0|1001.0|0.0|25.025|신용카드" << "2001.0|50000.0|25.525|4.0|2024-03-07" << " 미용|1001|25.025";
        // The 5,000 typed as paid is stored as 0, since points and not money cover it. The row's
        // points are -5,000, and 0.5 - 5,000 = -4,999.5 is accepted.
        QTest::newRow("grooming with points beyond the balance")
            << int(Service::Grooming) << "적립금" << 5000.0 << 5000.0 << 0.0
            << "5000.0|0.0|0.0|-5000.0|적립금" << "6000.0|50000.0|-4999.5|4.0|2024-03-07" << " 미용|5000|-5000";
        // Points are earned on what was paid, not on the price: 1.5 % of 40,000 = 600. The other
        // 20,000 is added to what is owed.
        QTest::newRow("hotel check-out card at 1.5 %")
            << int(Service::HotelOut) << "신용카드" << 60000.0 << 40000.0 << 20000.0
            << "60000.0|40000.0|20000.0|600.0|신용카드" << "61000.0|70000.0|600.5|4.0|2024-03-07" << " 호텔|60000|600";
        // 1 % of the 100,000 paid gives 1,000 points, and what is owed goes from 50,000 to
        // 250,000.
        QTest::newRow("breeding 300,000 with 100,000 in cash at 1 %")
            << int(Service::Breeding) << "현금" << 300000.0 << 100000.0 << 200000.0
            << "300000.0|100000.0|200000.0|1000.0|현금" << "301000.0|250000.0|1000.5|4.0|2024-03-07" << " 교배|300000|1000";
        // Paying off a debt is no new sale, so Outpay stays at 1,000. What is owed falls to
        // 20,000, and the payment earns 2 % = 600.
        QTest::newRow("30,000 of 50,000 owed, grooming rates at 2 %")
            << int(Service::Payment) << "현금" << 0.0 << 30000.0 << 0.0
            << "0.0|30000.0|0.0|600.0|현금" << "1000.0|20000.0|600.5|4.0|2024-03-07" << " 입금|30000|600";
        // Paying more than is owed leaves a credit of -10,000. Points are reckoned on all 60,000,
        // at 2.5 % = 1,500.
        QTest::newRow("60,000 against 50,000 owed, by card")
            << int(Service::Payment) << "카드" << 0.0 << 60000.0 << 0.0
            << "0.0|60000.0|0.0|1500.0|카드" << "1000.0|-10000.0|1500.5|4.0|2024-03-07" << " 입금|60000|1500";
    }
    // One body serves every service. The service chooses the table, while the rates set first
    // differ enough that taking the wrong one would change the points.
    void singleRow()
    {
        QFETCH(int, service);
        QFETCH(QString, kind);
        QFETCH(double, outPay);
        QFETCH(double, inPay);
        QFETCH(double, miPay);
        QFETCH(QString, row);
        QFETCH(QString, moved);
        QFETCH(QString, result);
        // This rate serves the grooming rows. For a payment it is set again to 2 further down,
        // before settle reads it.
        setRate("CashSisul", 3);
        setRate("CreditSisul", 2.5);
        setRate("CreditHotel", 1.5);
        setRate("CashCross", 1);
        setRate("CreditSale", 2.5);
        customer("00001", 1000, 50000, 0.5, "2024-03-01");

        const auto s = Service(service);
        const char* table = s == Service::HotelOut ? "InoutChk"
                            : s == Service::Breeding ? "Cross"
                            : s == Service::Payment ? "SangpumOut"
                                                    : "Inout";
        // Must follow the same choice as the table name above: one is the table written to, the
        // other the name read back from disk.
        Table* t = s == Service::HotelOut ? Dm->DbInoutChk
                   : s == Service::Breeding ? Dm->DbCross
                   : s == Service::Payment ? Dm->DbSangpumOut
                                           : Dm->DbInout;
        prepare(t);
        Sale sale;
        sale.service = s;
        sale.payGubun = kind;
        sale.saleDate = "2024-03-07";
        sale.outPay = outPay;
        sale.inPay = inPay;
        sale.miPay = miPay;
        // A payment has no rate of its own; the caller says which group applies. The cash row uses
        // the grooming rates and the card row the goods rates.
        if (s == Service::Payment) {
            sale.rates = kind == "현금" ? Rates::Sisul : Rates::Sale;
            setRate("CashSisul", 2);
        }
        settle(sale, t, Dm->DbGomast);

        QCOMPARE(disk(QString("SELECT OutPay || '|' || InPay || '|' || MiPay || '|' || BonusPoint || '|' || PayGubun "
                              "FROM \"%1\"").arg(table)),
                 row);
        QCOMPARE(totals(), moved);
        const SaleResult& r = saleResult();
        QVERIFY(r.SaleDone);
        // Twelve significant digits without trailing zeros: 30000 prints as "30000" and 25.025 as
        // "25.025", so one text can hold whole and fractional results.
        QCOMPARE(QString("%1|%2|%3").arg(r.SaleKind).arg(r.SaleAmount, 0, 'g', 12).arg(r.SalePoint, 0, 'g', 12), result);
        QCOMPARE(r.SaleMonthDay, QString("0307"));
        // The time and weekday are not given in the sale; they come from the fixed clock.
        if (s == Service::Grooming)
            QCOMPARE(disk("SELECT GDate || ' ' || GMonth || ' ' || GTime || ' ' || GWeek FROM Inout"),
                     QString("2024-03-07 2024-03 14:05 목"));
        if (s == Service::Payment)
            QCOMPARE(disk("SELECT Ggubun || '|' || GDate || '|' || GMonth FROM SangpumOut"), QString("입금|2024-03-07|2024-03"));
    }

    // A payout moves points only: 3,000 - 5,000 = -2,000, with every money column at 0. No payment
    // kind is given, and the row receives 지급 for both its kind and its payment.
    void pointPayout()
    {
        customer("00001", 0, 0, 3000, "2024-03-07");
        Table* t = prepare(Dm->DbSangpumOut);
        Sale sale;
        sale.service = Service::Payout;
        sale.saleDate = "2024-03-07";
        sale.points = -5000;
        settle(sale, t, Dm->DbGomast);
        QCOMPARE(disk("SELECT Ggubun || '|' || PayGubun || '|' || OutPay || '|' || InPay || '|' || BonusPoint FROM SangpumOut"),
                 QString("지급|지급|0.0|0.0|-5000.0"));
        // Same day as the last visit: no second visit.
        QCOMPARE(totals(), QString("0.0|0.0|-2000.0|3.0|2024-03-07"));
        QCOMPARE(saleResult().SaleKind, QString(" 지급"));
        QCOMPARE(saleResult().SaleAmount, 0.0);
    }

    void visitRule_data()
    {
        QTest::addColumn<QString>("lastDate");
        QTest::addColumn<QString>("saleDate");
        QTest::addColumn<QString>("visits");
        // A visit counts only when its date is later than the last one: 3 becomes 4 and the date
        // moves on.
        QTest::newRow("later day counts") << "2024-03-01" << "2024-03-07" << "4.0|2024-03-07";
        QTest::newRow("same day counts no second visit") << "2024-03-07" << "2024-03-07" << "3.0|2024-03-07";
        // A sale entered late, for an earlier day, neither counts nor moves the last visit back.
        QTest::newRow("dated before the last visit") << "2024-03-07" << "2024-02-28" << "3.0|2024-03-07";
        // With no last date, any sale date counts as later.
        QTest::newRow("first visit ever") << "" << "2024-02-28" << "4.0|2024-02-28";
    }
    void visitRule()
    {
        QFETCH(QString, lastDate);
        QFETCH(QString, saleDate);
        QFETCH(QString, visits);
        customer("00001", 0, 0, 0, lastDate);
        Table* t = prepare(Dm->DbInout);
        Sale sale;
        sale.payGubun = "현금";
        sale.saleDate = saleDate;
        sale.outPay = sale.inPay = 10000;
        settle(sale, t, Dm->DbGomast);
        // section('|', 3) returns everything from the fourth field on, which is Incount and
        // LastDate.
        QCOMPARE(totals().section('|', 3), visits);
    }

    // Each line becomes its own row with its own points, 200 and 100 at 2 %, but the customer's
    // totals move once. Two lines are one visit, so 3 becomes 4.
    void clinicTwoLinesByCard()
    {
        setRate("CreditClinic", 2);
        customer("00001", 0, 0, 0, "2024-01-01");
        clinicLine(10000, "예방접종");
        clinicLine(5000, "구충");
        QVERIFY(settleLines(clinic("신용카드", "2024-03-07"), Dm->DbClinictmp, Dm->DbClinic, Dm->DbGomast));
        QCOMPARE(disk("SELECT group_concat(ClinicName || ':' || OutPay || '/' || InPay || '/' || MiPay || '/' || BonusPoint, ',') "
                      "FROM (SELECT * FROM Clinic ORDER BY No)"),
                 QString("예방접종:10000.0/10000.0/0.0/200.0,구충:5000.0/5000.0/0.0/100.0"));
        // All these columns joined give one distinct value, so both rows carry the same customer,
        // pet, date and payment kind.
        QCOMPARE(disk("SELECT count(DISTINCT Gono || Name || PetName || GDate || PayGubun) FROM Clinic"), QString("1"));
        QCOMPARE(totals(), QString("15000.0|0.0|300.0|4.0|2024-03-07"));
        // The gathered lines go with the sale; left behind, they could be settled a second time.
        QCOMPARE(disk("SELECT count(*) FROM Clinictmp"), QString("0"));
        QCOMPARE(saleResult().SaleAmount, 15000.0);
        QCOMPARE(saleResult().SalePoint, 300.0);
        QCOMPARE(saleResult().SaleKind, QString(" 진료"));
    }

    void clinicOnCredit()
    {
        // The cash rate is set high on purpose: had credit earned points by it, the two zeros
        // below would show it.
        setRate("CashClinic", 5);
        customer("00001", 0, 1000, 0, "2024-01-01");
        clinicLine(20000, "수술");
        clinicLine(8000, "약");
        QVERIFY(settleLines(clinic("미수금", "2024-03-07"), Dm->DbClinictmp, Dm->DbClinic, Dm->DbGomast));
        QCOMPARE(disk("SELECT group_concat(InPay || '/' || MiPay || '/' || BonusPoint, ',') FROM (SELECT * FROM Clinic ORDER BY No)"),
                 QString("0.0/20000.0/0.0,0.0/8000.0/0.0"));
        // 1,000 + 20,000 + 8,000 = 29,000 owed, while Outpay takes the same 28,000 as for a paid
        // sale.
        QCOMPARE(totals(), QString("28000.0|29000.0|0.0|4.0|2024-03-07"));
        QCOMPARE(saleResult().SalePoint, 0.0);
    }

    void emptyClinicWritesNothing()
    {
        customer("00001");
        // A stale flag from an earlier sale: settleLines returns false for an empty list and must
        // also clear this, so a caller cannot read the old success.
        saleResult().SaleDone = true;
        QVERIFY(!settleLines(clinic("현금", "2024-03-07"), Dm->DbClinictmp, Dm->DbClinic, Dm->DbGomast));
        QVERIFY(!saleResult().SaleDone);
        QCOMPARE(disk("SELECT count(*) FROM Clinic"), QString("0"));
        QCOMPARE(totals(), QString("0.0|0.0|0.0|3.0|"));
    }

    // A goods sale paid by card counts today's visit, whatever its date.
    void visitDateMayDifferFromTheSaleDate()
    {
        setRate("CreditSale", 1);
        customer("00001", 0, 0, 0, "2024-03-01");
        Table* tmp = Dm->DbSangpumIntmp;
        tmp->append();
        tmp->fieldByName("SangpumName").setAsString("사료 2kg");
        tmp->fieldByName("SumPay").setAsFloat(5000);
        tmp->post();
        Lines l;
        l.service = Service::Product;
        l.payGubun = "신용카드";
        l.saleDate = "2024-03-06";
        // Given apart from the sale date: the row is dated the 6th, and the visit is counted on
        // the 7th.
        l.visitDate = Clock::todayText();
        // A goods line keeps its amount in SumPay, so the rule is told where to read it. 1 % of
        // 5,000 gives the 50 points.
        l.lineAmount = [](Table* line) { return line->fieldByName("SumPay").asFloat(); };
        l.fill = [](Table* line, Table* row) {
            row->fieldByName("SangpumName").setAsString(line->fieldByName("SangpumName").asString());
            row->fieldByName("Ggubun").setAsString("판매");
        };
        QVERIFY(settleLines(l, tmp, Dm->DbSangpumOut, Dm->DbGomast));
        QCOMPARE(disk("SELECT GDate || '|' || Ggubun || '|' || OutPay || '|' || BonusPoint FROM SangpumOut"),
                 QString("2024-03-06|판매|5000.0|50.0"));
        QCOMPARE(totals(), QString("5000.0|0.0|50.0|4.0|2024-03-07"));
        // The month and day in the result follow the sale date, not the visit date.
        QCOMPARE(saleResult().SaleMonthDay, QString("0306"));
    }

    // Refused before anything is written: a kind the service does not offer,
    // a sale date that is not a date, an amount that is not a number.
    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::newRow("kind not offered") << "미수금" << "2024-03-07" << "입금구분을 선택하세요";
        QTest::newRow("blank kind") << "" << "2024-03-07" << "입금구분을 선택하세요";
        // What an empty date box holds: the mask's dashes with blanks between them, so a test for
        // an empty string would not catch it.
        QTest::newRow("blank date mask") << "현금" << "    -  -" << "날짜를 바르게 입력하세요.";
        // Well formed, but 2024 has only 29 days in February, so the date must be checked against
        // the calendar and not just by its shape.
        QTest::newRow("no such day") << "현금" << "2024-02-30" << "날짜를 바르게 입력하세요.";
    }
    void refusalsWriteNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, date);
        QFETCH(QString, message);
        // Every total has its own nonzero value, so a change to any one of them would show.
        customer("00001", 100, 200, 300, "2024-03-01");
        Table* t = prepare(Dm->DbInout);
        Sale sale;
        sale.payGubun = kind;
        sale.saleDate = date;
        sale.outPay = sale.inPay = 10000;
        // Caught by hand because the wording matters too. Only the start of the message is
        // compared.
        try {
            settle(sale, t, Dm->DbGomast);
            QFAIL("settled");
        } catch (const Refused& e) {
            QVERIFY2(e.text().startsWith(message), qPrintable(e.text()));
        }
        QVERIFY(t->editing()); // the dialog stays with its row
        QCOMPARE(disk("SELECT count(*) FROM Inout"), QString("0"));
        QCOMPARE(totals(), QString("100.0|200.0|300.0|3.0|2024-03-01"));
        QVERIFY(!saleResult().SaleDone);
    }

    // Commas and surrounding blanks are ignored and an empty text counts as 0, while anything else
    // that is not a number is refused. The second argument names the field in the message.
    void amountsAreReadWithoutSeparators()
    {
        QCOMPARE(amount("1,234.567", "금액"), 1234.567);
        QCOMPARE(amount("  ", "금액"), 0.0);
        QCOMPARE(amount("-5,000", "금액"), -5000.0);
        QVERIFY_THROWS_EXCEPTION(Refused, amount("12a", "입금액"));
        try {
            amount("삼만원", "입금액");
        } catch (const Refused& e) {
            QVERIFY(e.text().contains("입금액"));
        }
    }

    // The customer's post fails after the rows went in: neither stays.
    void failureAfterTheRowsLeavesNeither()
    {
        // Inserting the customer must come before the trigger only in spirit, but the update that
        // settle makes must come after it. The trigger then fails the step that follows the
        // history row, which tests that both are undone together.
        setRate("CashClinic", 2);
        customer("00001", 0, 0, 0, "2024-03-01");
        Dm->db()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON Gomast BEGIN SELECT RAISE(ABORT, 'forced'); END");
        Table* t = prepare(Dm->DbInout);
        Sale sale;
        sale.payGubun = "현금";
        sale.saleDate = "2024-03-07";
        sale.outPay = sale.inPay = 10000;
        QVERIFY_THROWS_EXCEPTION(Error, settle(sale, t, Dm->DbGomast));
        // The grooming row is pending again with what was typed, so the dialog can apply again.
        QVERIFY(t->editing());
        QCOMPARE(t->fieldByName("Gono").asString(), QString("00001"));
        // Drops the grooming row that came back pending, so the clinic part starts with nothing
        // half entered.
        t->cancel();
        clinicLine(10000, "예방접종");
        QVERIFY_THROWS_EXCEPTION(Error, settleLines(clinic("현금", "2024-03-07"), Dm->DbClinictmp, Dm->DbClinic, Dm->DbGomast));
        QCOMPARE(disk("SELECT count(*) FROM Inout"), QString("0"));
        QCOMPARE(disk("SELECT count(*) FROM Clinic"), QString("0"));
        // The gathered line survives the failure and can be settled again without being typed
        // anew.
        QCOMPARE(disk("SELECT count(*) FROM Clinictmp"), QString("1"));
        QCOMPARE(totals(), QString("0.0|0.0|0.0|3.0|2024-03-01"));
        QVERIFY(!saleResult().SaleDone);
    }

    // A check-out's stay goes in the same transaction as its settlement.
    void hotelCheckOutRemovesTheStayWithItsSale()
    {
        customer("00001", 0, 0, 0, "2024-03-01");
        Table* hotel = Dm->DbHotel;
        hotel->append();
        hotel->fieldByName("Gono").setAsString("00001");
        hotel->fieldByName("InTime").setAsString("2024-03-05");
        hotel->post();
        // The failing pass has to come first: it needs the stay still in place, and the second
        // pass drops the trigger that the first one made.
        for (bool fail : {true, false}) {
            if (fail)
                Dm->db()->exec("CREATE TRIGGER refuse BEFORE DELETE ON Hotel BEGIN SELECT RAISE(ABORT, 'forced'); END");
            else
                Dm->db()->exec("DROP TRIGGER refuse");
            // A fresh row for each pass; the one from the failed pass is cancelled below.
            Table* t = prepare(Dm->DbInoutChk);
            Sale sale;
            sale.service = Service::HotelOut;
            sale.payGubun = "현금";
            sale.saleDate = "2024-03-07";
            sale.outPay = sale.inPay = 60000;
            // Run by settle inside its transaction. Were the stay deleted by the caller
            // afterwards, a failure there would leave the guest both checked out and still
            // staying.
            sale.within = [hotel] {
                hotel->first();
                hotel->deleteRecord();
            };
            if (fail) {
                QVERIFY_THROWS_EXCEPTION(Error, settle(sale, t, Dm->DbGomast));
                t->cancel();
                // The two counts are joined as text, not added: "01" means no check-out row and
                // one stay. After the pass that succeeds it is "10".
                QCOMPARE(disk("SELECT count(*) FROM InoutChk") + disk("SELECT count(*) FROM Hotel"), QString("01"));
                QCOMPARE(totals(), QString("0.0|0.0|0.0|3.0|2024-03-01"));
            } else {
                settle(sale, t, Dm->DbGomast);
                QCOMPARE(disk("SELECT count(*) FROM InoutChk") + disk("SELECT count(*) FROM Hotel"), QString("10"));
                QCOMPARE(totals(), QString("60000.0|0.0|6000.0|4.0|2024-03-07")); // CashHotel 10 by default
            }
        }
    }

    void hotelDaysAndMatingDates()
    {
        // Both end days count, so the 1st to the 3rd is 3 days and a single day is 1. Reversed, it
        // is -2 + 1 = -1, a real answer; -99 therefore stands for no answer at all.
        QCOMPARE(stayTerm("2024-05-01", "2024-05-03").value_or(-99), 3);
        QCOMPARE(stayTerm("2024-05-01", "2024-05-01").value_or(-99), 1);
        QCOMPARE(stayTerm("2024-05-03", "2024-05-01").value_or(-99), -1);
        QVERIFY(!stayTerm("    -  -", "2024-05-01"));
        // Both results lie 63 days after the mating. 2024 has a 29 February, so its date comes out
        // a day earlier in March than in 2023. A date that does not exist gives an empty text.
        QCOMPARE(expectedBirth("2024-01-01"), QString("2024-03-04"));
        QCOMPARE(expectedBirth("2023-01-01"), QString("2023-03-05"));
        QCOMPARE(expectedBirth("2023-02-30"), QString());
    }

    void breedingEditMovesOnlyTheChangeOfPoints()
    {
        // 1 % of the 100,000 paid gives 1,000 points at first. The rate then rises to 1.5 %, and
        // the edit reckons the row anew at 1,500.
        setRate("CashCross", 1);
        customer("00001", 0, 0, 0, "2024-01-01");
        Table* t = prepare(Dm->DbCross);
        Sale sale;
        sale.service = Service::Breeding;
        sale.payGubun = "현금";
        sale.saleDate = "2024-01-05";
        sale.outPay = 300000;
        sale.inPay = 100000;
        sale.miPay = 200000;
        settle(sale, t, Dm->DbGomast);
        QCOMPARE(totals(), QString("300000.0|200000.0|1000.0|4.0|2024-01-05"));
        setRate("CashCross", 1.5);
        // Cleared so that the last check can tell that an edit does not report itself as a new
        // sale.
        saleResult() = SaleResult();
        t->edit();
        // Read before the edit is settled, because the row's points are then overwritten. The
        // customer receives only the difference, 1,500 - 1,000 = 500; without it the balance would
        // reach 2,500.
        const double before = t->fieldByName("BonusPoint").asFloat();
        t->fieldByName("Female").setAsInteger(3);
        settleCrossEdit(t, Dm->DbGomast, "2024-01-05", before);
        QCOMPARE(disk("SELECT BonusPoint || '|' || Female FROM Cross"), QString("1500.0|3"));
        // Amounts and visits are as before the edit; only the points have moved.
        QCOMPARE(totals(), QString("300000.0|200000.0|1500.0|4.0|2024-01-05"));
        QVERIFY(!saleResult().SaleDone);
    }
};

// No widgets are used here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TstSettlement)
#include "tst_settlement.moc"
