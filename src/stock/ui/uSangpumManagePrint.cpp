/*
 * Builds five stock and vendor reports and the dialog that picks one for a period. printClicked()
 * checks the choice and the dates, then document() calls one of three builders, and the laid-out
 * result goes to the preview. Each builder opens the shared query Dm->QrTotal, describes the bands
 * of the page and lays them out over the rows of that query. Since the query is shared, the
 * reports are built one at a time, and document() closes it after each. The values of Kind serve
 * as indexes into both the captions and the radio buttons, so the three must keep one order.
 */
#include "stock/ui/uSangpumManagePrint.h"
#include "base/Clock.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "platform/uSkin.h"
#include "platform/report/Format.h"
#include "platform/report/Report.h"
#include "platform/report/Sources.h"
#include "platform/report/uPreview.h"
#include "stock/StockManage.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using report::Band;
using report::Context;
using report::Font;
using report::Mm;
using report::Reset;

namespace {

// Used as the mask of the amount columns and as the default of money(), so the total of the period
// list is written like the rows above it.
const QString kMoney = QStringLiteral(",0;-,0");

// Indexed by Kind, and the radio buttons are made in this order: VendorAmounts is 3 and so takes
// the fourth caption. A new kind needs its caption at the same position.
const char* const kCaptions[] = {"기간 거래내역 출력", "기간 매입 내역 출력", "기간 반품 내역 출력",
                                 "거래처별 거래금액 출력", "거래처 거래 내역 출력"};

QString money(double v, const QString& mask = kMoney) { return report::formatValue(v, mask); }

// A4 portrait, 10 mm margins, the page number at the foot.
void frame(report::Report& r, const QString& title)
{
    // A4 is 210 mm wide, so two margins of 10 mm leave the 190 mm that the bands, rules and column
    // widths below are measured against. Changing a margin means changing those too.
    r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).title(title);
    r.pageFooter().height(7).pageNumber(Mm{0, 2, 190, 5}, QStringLiteral("%1 / %2"), report::Center, Font(8));
}

// The period line depends on isNull(), not isEmpty(): an empty but non-null start would still
// print the line, and only a null QString leaves it out.
void heading(Band& b, const QString& title, const QString& from, const QString& to)
{
    b.height(24).text(Mm{0, 2, 190, 12}, title, report::Center, Font(18, true));
    if (!from.isNull())
        b.text(Mm{0, 16, 190, 6}, QStringLiteral("기간: ") + from + QStringLiteral(" ~ ") + to, report::Left, Font(10));
}

// A row of column captions between two rules.
void captions(Band& b, const QList<QPair<QString, Mm>>& cells)
{
    // Of each cell only x and w are used; the height and the distance from the top are fixed here,
    // which is why the callers leave the other two values at 0.
    b.height(8).line(Mm{0, 0.5, 190, 0}, 0.3).line(Mm{0, 7.5, 190, 0}, 0.3);
    for (const auto& c : cells)
        b.text(Mm{c.second.x, 2, c.second.w, 5}, c.first, report::Center, Font(9, true));
}

// Serves the first three kinds, which differ in title and in the movement kind handed to the
// query. Any kind other than the first two is taken as returns, so document() must send no other
// report here.
report::Document periodList(TFrmSelectPrnSangIpgo::Kind k, const QString& from, const QString& to)
{
    const QString kind = k == TFrmSelectPrnSangIpgo::AllMovements ? QString()
                         : k == TFrmSelectPrnSangIpgo::Purchases  ? stock::kReceived
                                                                  : stock::kReturned;
    stock::openMovements(Dm->QrTotal, kind, from, to);

    const QString title = QString::fromUtf8(kCaptions[k]);
    report::Report r;
    frame(r, title);
    heading(r.title(), title, from, to);
    // The columns adjoin and fill the width: each x is the previous x plus its width, from 0 + 22
    // = 22 up to 162 + 28 = 190. Widening one means moving those after it, and the detail fields
    // with them.
    captions(r.columnHeader(), {{QStringLiteral("거래일"), Mm{0, 0, 22, 0}}, {QStringLiteral("구 분"), Mm{22, 0, 12, 0}},
                                {QStringLiteral("거래처"), Mm{34, 0, 32, 0}}, {QStringLiteral("상품코드"), Mm{66, 0, 16, 0}},
                                {QStringLiteral("상품명"), Mm{82, 0, 46, 0}}, {QStringLiteral("단   가"), Mm{128, 0, 20, 0}},
                                {QStringLiteral("수  량"), Mm{148, 0, 14, 0}}, {QStringLiteral("금  액"), Mm{162, 0, 28, 0}}});
    // The right-aligned fields are 1 mm narrower than their columns, so that figures do not touch
    // the next column: the unit price ends at 128 + 19 = 147, and the quantity starts at 148.
    r.detail()
        .height(6)
        .field(Mm{0, 0.5, 22, 5}, QStringLiteral("GDate"), {}, report::Left, Font(9))
        .field(Mm{22, 0.5, 12, 5}, QStringLiteral("Ggubun"), {}, report::Center, Font(9))
        .field(Mm{34, 0.5, 32, 5}, QStringLiteral("CompanyName"), {}, report::Left, Font(9))
        .field(Mm{66, 0.5, 15, 5}, QStringLiteral("SangpumCode"), {}, report::Right, Font(9))
        .field(Mm{83, 0.5, 45, 5}, QStringLiteral("SangpumName"), {}, report::Left, Font(9))
        .field(Mm{128, 0.5, 19, 5}, QStringLiteral("Danga"), kMoney, report::Right, Font(9))
        .field(Mm{148, 0.5, 13, 5}, QStringLiteral("Su"), kMoney, report::Right, Font(9))
        .field(Mm{162, 0.5, 27, 5}, QStringLiteral("SumPay"), kMoney, report::Right, Font(9));
    // The summary finds this total by the name "pay", so the two strings must agree. Its box ends
    // at 130 + 59 = 189, the same edge as the amount column at 162 + 27, which puts the total
    // under its figures.
    r.sum(QStringLiteral("pay"), QStringLiteral("SumPay"), Reset::Report);
    r.summary()
        .height(12)
        .line(Mm{0, 1, 190, 0}, 0.3)
        .text(Mm{0, 4, 40, 6}, QStringLiteral("합계"), report::Left, Font(10, true))
        .expr(Mm{130, 4, 59, 6}, [](const Context& c) { return money(c.sum(QStringLiteral("pay"))); }, report::Right,
              Font(10, true));
    // The rows are read from the query opened at the top, so nothing between there and layout()
    // may reopen or close Dm->QrTotal.
    report::QuerySource src(Dm->QrTotal);
    return r.layout(src);
}

// Prints the received and returned amounts side by side for the period, with a total under both.
// It keeps the frame and heading of the period lists but has its own query and columns.
report::Document vendorAmounts(const QString& from, const QString& to)
{
    stock::openVendorAmounts(Dm->QrTotal, from, to);
    const QString title = QString::fromUtf8(kCaptions[TFrmSelectPrnSangIpgo::VendorAmounts]);
    report::Report r;
    frame(r, title);
    heading(r.title(), title, from, to);
    captions(r.columnHeader(), {{QStringLiteral("거래처 코드"), Mm{0, 0, 30, 0}}, {QStringLiteral("거래처명"), Mm{30, 0, 80, 0}},
                                {QStringLiteral("입고금액"), Mm{110, 0, 40, 0}}, {QStringLiteral("반품금액"), Mm{150, 0, 40, 0}}});
    r.detail()
        .height(6)
        .field(Mm{0, 0.5, 30, 5}, QStringLiteral("Code"), {}, report::Center, Font(9))
        .field(Mm{30, 0.5, 80, 5}, QStringLiteral("Sangho"), {}, report::Left, Font(9))
        .field(Mm{110, 0.5, 39, 5}, QStringLiteral("Ip"), kMoney, report::Right, Font(9))
        .field(Mm{150, 0.5, 39, 5}, QStringLiteral("Bp"), kMoney, report::Right, Font(9));
    // Two separate totals, each looked up by name in the summary. Their boxes end at 149 and 189,
    // in line with the columns they add up.
    r.sum(QStringLiteral("ip"), QStringLiteral("Ip"), Reset::Report).sum(QStringLiteral("bp"), QStringLiteral("Bp"), Reset::Report);
    r.summary()
        .height(12)
        .line(Mm{0, 1, 190, 0}, 0.3)
        .text(Mm{0, 4, 40, 6}, QStringLiteral("합계"), report::Left, Font(10, true))
        .expr(Mm{110, 4, 39, 6}, [](const Context& c) { return money(c.sum(QStringLiteral("ip")), QStringLiteral(",0")); },
              report::Right, Font(10, true))
        .expr(Mm{150, 4, 39, 6}, [](const Context& c) { return money(c.sum(QStringLiteral("bp")), QStringLiteral(",0")); },
              report::Right, Font(10, true));
    report::QuerySource src(Dm->QrTotal);
    return r.layout(src);
}

// Takes no period and prints none. The rows are grouped by vendor code, and each group carries its
// own captions and closes with its number of rows.
report::Document vendorMovements()
{
    stock::openVendorMovements(Dm->QrTotal);
    const QString title = QStringLiteral("거래처별 거래 내역 출력");
    report::Report r;
    // Set up here and not through frame(), because this report shows the page number in its
    // header, beside the print date, and has no page footer.
    r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).title(title);
    r.pageHeader()
        .height(22)
        .text(Mm{0, 0, 190, 12}, title, report::Center, Font(18, true))
        .expr(Mm{0, 14, 80, 6}, [](const Context& c) {
            return QStringLiteral("출력일: ") + report::formatDateTime(c.printed(), QStringLiteral("yyyy-mm-dd"));
        }, report::Left, Font(9))
        .expr(Mm{130, 14, 60, 6}, [](const Context& c) { return QStringLiteral("Page %1").arg(c.page()); },
              report::Right, Font(9));
    // The column captions sit in the group header below the vendor's details, so they appear again
    // for each vendor; there is no separate column header. Their positions must match the detail
    // fields further down.
    r.groupHeader(QStringLiteral("Code"))
        .height(17)
        .text(Mm{0, 2, 16, 6}, QStringLiteral("거래처"), report::Left, Font(10, true))
        .field(Mm{16, 2, 14, 6}, QStringLiteral("Code"), {}, report::Left, Font(10, true))
        .field(Mm{30, 2, 70, 6}, QStringLiteral("Sangho"), {}, report::Left, Font(10, true))
        .text(Mm{100, 2, 10, 6}, QStringLiteral("TEL:"), report::Left, Font(9))
        .field(Mm{110, 2, 35, 6}, QStringLiteral("Tel"), {}, report::Left, Font(9))
        .text(Mm{145, 2, 10, 6}, QStringLiteral("FAX:"), report::Left, Font(9))
        .field(Mm{155, 2, 35, 6}, QStringLiteral("Fax"), {}, report::Left, Font(9))
        .line(Mm{0, 9.5, 190, 0}, 0.3)
        .text(Mm{0, 11, 25, 5}, QStringLiteral("거래일"), report::Center, Font(9, true))
        .text(Mm{25, 11, 15, 5}, QStringLiteral("구분"), report::Center, Font(9, true))
        .text(Mm{40, 11, 70, 5}, QStringLiteral("상품명"), report::Center, Font(9, true))
        .text(Mm{110, 11, 25, 5}, QStringLiteral("단가"), report::Center, Font(9, true))
        .text(Mm{135, 11, 20, 5}, QStringLiteral("수량"), report::Center, Font(9, true))
        .text(Mm{155, 11, 35, 5}, QStringLiteral("금액"), report::Center, Font(9, true))
        .line(Mm{0, 16.5, 190, 0}, 0.3);
    // Starts again with each group, so the footer gives the rows of one vendor: after three rows
    // it reads "총 3건 입니다."
    r.count(QStringLiteral("groupLines"), Reset::Group);
    r.detail()
        .height(6)
        .field(Mm{0, 0.5, 25, 5}, QStringLiteral("GDate"), {}, report::Center, Font(9))
        .field(Mm{25, 0.5, 15, 5}, QStringLiteral("Ggubun"), {}, report::Center, Font(9))
        .field(Mm{40, 0.5, 70, 5}, QStringLiteral("SangpumName"), {}, report::Left, Font(9))
        .field(Mm{110, 0.5, 24, 5}, QStringLiteral("Danga"), kMoney, report::Right, Font(9))
        .field(Mm{135, 0.5, 19, 5}, QStringLiteral("Su"), kMoney, report::Right, Font(9))
        .field(Mm{155, 0.5, 34, 5}, QStringLiteral("SumPay"), kMoney, report::Right, Font(9));
    r.groupFooter()
        .height(10)
        .line(Mm{0, 0.5, 190, 0}, 0.2)
        .expr(Mm{0, 2, 100, 6},
              [](const Context& c) { return QStringLiteral("총 %1건 입니다.").arg(c.count(QStringLiteral("groupLines"))); },
              report::Left, Font(10));
    report::QuerySource src(Dm->QrTotal);
    return r.layout(src);
}

} // namespace

TFrmSelectPrnSangIpgo::TFrmSelectPrnSangIpgo(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("출력 선택"));
    auto* period = new QGroupBox(QStringLiteral("기간 선택"), this);
    m_from = new DateEdit(period);
    m_to = new DateEdit(period);
    auto* p = new QGridLayout(period);
    p->addWidget(new QLabel(QStringLiteral("시 작"), period), 0, 0);
    p->addWidget(m_from, 0, 1);
    p->addWidget(new QLabel(QStringLiteral("종 료"), period), 1, 0);
    p->addWidget(m_to, 1, 1);
    auto* kinds = new QGroupBox(QStringLiteral("레포트 선택"), this);
    auto* k = new QVBoxLayout(kinds);
    // The group makes the buttons exclusive, and none is checked at the start, so printClicked()
    // must be ready for no choice at all.
    auto* group = new QButtonGroup(this);
    for (const char* caption : kCaptions) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), kinds);
        group->addButton(b);
        k->addWidget(b);
        // Appended in caption order, so that the position in the list is the Kind.
        m_kinds << b;
    }
    auto* print = new QPushButton(QStringLiteral("출  력"), this);
    auto* cancel = new QPushButton(QStringLiteral("취  소"), this);
    // Push buttons in a QDialog are auto-default, so without this Enter in a date box could press
    // one of them.
    print->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &TFrmSelectPrnSangIpgo::printClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(period);
    main->addWidget(kinds);
    main->addLayout(buttons);
    // The current month.
    const QDate today = Clock::today();
    // The last day is found by going one month on and one day back, which copes with months of any
    // length: 2024-02-01 becomes 2024-03-01 and then 2024-02-29.
    const QDate first(today.year(), today.month(), 1);
    m_from->setDateText(first.toString(QStringLiteral("yyyy-MM-dd")));
    m_to->setDateText(first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    EnterNavigator::install(this);
    skin::fitTitle(this);
}

// The kind is used directly as the position, so it must be one of the enumerators.
void TFrmSelectPrnSangIpgo::choose(Kind k) { m_kinds.at(k)->setChecked(true); }

report::Document TFrmSelectPrnSangIpgo::document(Kind k, const QString& from, const QString& to)
{
    // The destructor runs after the return value has been built and also when a builder throws, so
    // the shared query is closed on either path. The finished document must therefore not need the
    // query any more.
    struct Close {
        ~Close() { Dm->QrTotal->close(); }
    } close;
    switch (k) {
    case AllMovements:
    case Purchases:
    case Returns: return periodList(k, from, to);
    case VendorAmounts: return vendorAmounts(from, to);
    // Leaves the switch for the return below, which gives the function a result on every path. The
    // period is ignored for this report.
    case VendorMovements: break;
    }
    return vendorMovements();
}

void TFrmSelectPrnSangIpgo::printClicked()
{
    guarded(this, [this] {
        // Stays -1 when no button is checked, and the click then does nothing, without a message.
        int chosen = -1;
        for (int i = 0; i < m_kinds.size(); ++i)
            if (m_kinds[i]->isChecked())
                chosen = i;
        if (chosen < 0)
            return;
        const QString from = m_from->dateText();
        const QString to = m_to->dateText();
        // Length and calendar are both checked: "2024-02-30" has ten characters but is no valid
        // date.
        const bool dated = from.size() == 10 && QDate::fromString(from, QStringLiteral("yyyy-MM-dd")).isValid()
                           && to.size() == 10 && QDate::fromString(to, QStringLiteral("yyyy-MM-dd")).isValid();
        // The vendor movements use no period, so they are let through even with empty or
        // unfinished dates.
        if (!dated && chosen != VendorMovements) {
            Prompter::get().info(QStringLiteral("기간을 설정하세요..."), this);
            return;
        }
        // The report is laid out in full before the preview is called, so an error while building
        // it means no preview opens.
        TFrmPreview::show(document(Kind(chosen), from, to), this);
    });
}
