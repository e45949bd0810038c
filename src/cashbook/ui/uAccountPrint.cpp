/*
 * Builds the three printed reports of a period and runs the dialog that chooses between them. A
 * report function opens its list on the shared query Dm->QrTotal, describes the bands, counters
 * and sums on a report::Report, and lets layout() run the rows through them into a Document.
 * document() picks the function and closes the query once the Document is made, so two reports
 * cannot be built at the same time. printClicked checks the dates, turns the chosen radio button
 * into a Kind and hands the finished Document to the preview.
 */
#include "cashbook/ui/uAccountPrint.h"
#include "cashbook/CashBook.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "platform/report/Format.h"
#include "platform/report/Report.h"
#include "platform/report/Sources.h"
#include "platform/report/uPreview.h"
#include "store/uDm.h"
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using report::Align;
using report::Band;
using report::Context;
using report::Font;
using report::Mm;
using report::Reset;

namespace {

// The part after the semicolon is for negative amounts; both parts group thousands, so 1234567
// prints as 1,234,567.
const QString kMoney = QStringLiteral(",0;-,0");

QString money(double v, const QString& mask = kMoney) { return report::formatValue(v, mask); }

// A4 portrait, 10 mm margins; the print time top left and the page number at the foot of every page.
void frame(report::Report& r, const QString& title)
{
    // A4 is 210 mm wide, so the margins leave 190 mm. The x positions and widths of the bands in
    // these reports are laid out to fill exactly that.
    r.page(QPageSize::A4, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)).title(title);
    // In this mask nn stands for minutes, since mm is already the month.
    r.pageHeader().height(7).expr(Mm{0, 0, 80, 5}, [](const Context& c) {
        return report::formatDateTime(c.printed(), QStringLiteral("yyyy-mm-dd hh:nn"));
    }, report::Left, Font(8));
    r.pageFooter().height(7).pageNumber(Mm{0, 2, 190, 5}, QStringLiteral("%1 / %2"), report::Center, Font(8));
}

// A row of column captions between two rules.
void captions(Band& b, const QList<QPair<QString, Mm>>& cells)
{
    b.height(8).line(Mm{0, 0.5, 190, 0}, 0.3).line(Mm{0, 7.5, 190, 0}, 0.3);
    // Just x and width are taken from a cell; its y and height are ignored, which is why callers
    // pass 0 for them. The text sits between the rules at 0.5 and 7.5 mm.
    for (const auto& c : cells)
        b.text(Mm{c.second.x, 2, c.second.w, 5}, c.first, report::Center, Font(9, true));
}

report::Document byDay(const QString& from, const QString& to)
{
    // Opened before the bands are described and left open, because layout() reads the rows at the
    // end.
    cashbook::openDayBook(Dm->QrTotal, from, to);
    report::Report r;
    frame(r, QStringLiteral("현금 출납부"));
    // The heading keeps to the left 110 mm, and the sign-off boxes take the remaining 80.
    Band& t = r.title().height(30).text(Mm{0, 8, 110, 12}, QStringLiteral("현 금   출 납 부"), report::Center,
                                        Font(20, true));
    // Sign-off boxes: a caption row and room for a seal below.
    const char* const signers[] = {"담당", "과장", "부장", "사장"};
    for (int i = 0; i < 4; ++i) {
        // Four boxes of 20 mm start at 110, 130, 150 and 170, so the last ends at the right edge,
        // 190. A fifth would leave the page area.
        const qreal x = 110 + i * 20;
        t.box(Mm{x, 2, 20, 6}).text(Mm{x, 2.5, 20, 5}, QString::fromUtf8(signers[i]), report::Center, Font(9));
        // Reaches from 8 to 26 mm, inside the band's height of 30.
        t.box(Mm{x, 8, 20, 18});
    }
    // The widths 22, 16, 28, 46 and three times 26 add up to 190. Widening a column means moving
    // those after it, here and in the detail band.
    captions(r.columnHeader(), {{QStringLiteral("년월일"), Mm{0, 0, 22, 0}}, {QStringLiteral("계정코드"), Mm{22, 0, 16, 0}},
                                {QStringLiteral("계정명"), Mm{38, 0, 28, 0}}, {QStringLiteral("내용"), Mm{66, 0, 46, 0}},
                                {QStringLiteral("수입"), Mm{112, 0, 26, 0}}, {QStringLiteral("지출"), Mm{138, 0, 26, 0}},
                                {QStringLiteral("잔금"), Mm{164, 0, 26, 0}}});
    // Fields start at the same x as their captions. The right-aligned amounts are 1 mm narrower
    // than their columns, which keeps the figures off the next column.
    r.detail()
        .height(6)
        .field(Mm{0, 0.5, 22, 5}, QStringLiteral("GDate"), {}, report::Left, Font(9))
        .field(Mm{22, 0.5, 16, 5}, QStringLiteral("GaejungCode"), {}, report::Center, Font(9))
        .field(Mm{38, 0.5, 28, 5}, QStringLiteral("GaejungName"), {}, report::Left, Font(9))
        .field(Mm{66, 0.5, 46, 5}, QStringLiteral("InOutText"), {}, report::Left, Font(9))
        .field(Mm{112, 0.5, 25, 5}, QStringLiteral("Inpay"), kMoney, report::Right, Font(9))
        .field(Mm{138, 0.5, 25, 5}, QStringLiteral("Outpay"), kMoney, report::Right, Font(9))
        .field(Mm{164, 0.5, 25, 5}, QStringLiteral("Janpay"), kMoney, report::Right, Font(9));
    // The summary band finds the counter and the sums by these names, so a name changed here must
    // change there too.
    r.count(QStringLiteral("lines"), Reset::Report)
        .sum(QStringLiteral("in"), QStringLiteral("Inpay"), Reset::Report)
        .sum(QStringLiteral("out"), QStringLiteral("Outpay"), Reset::Report);
    r.summary()
        .height(12)
        .line(Mm{0, 1, 190, 0}, 0.3)
        .expr(Mm{0, 4, 40, 6}, [](const Context& c) { return QStringLiteral("총 %1 건").arg(c.count(QStringLiteral("lines"))); },
              report::Left, Font(10, true))
        .expr(Mm{40, 4, 50, 6}, [](const Context& c) { return QStringLiteral("수입합계: ") + money(c.sum(QStringLiteral("in"))); },
              report::Right, Font(10, true))
        .expr(Mm{90, 4, 50, 6}, [](const Context& c) { return QStringLiteral("지출합계: ") + money(c.sum(QStringLiteral("out"))); },
              report::Right, Font(10, true))
        .expr(Mm{140, 4, 50, 6},
              [](const Context& c) {
                  // Covers the period's movement alone. With 10000 brought in, 5000 received and
                  // 2000 paid, this prints 3000 while the last row's stored Janpay is 13000.
                  return QStringLiteral("잔금합계: ") + money(c.sum(QStringLiteral("in")) - c.sum(QStringLiteral("out")));
              },
              report::Right, Font(10, true));
    report::QuerySource src(Dm->QrTotal);
    return r.layout(src);
}

report::Document totalsByAccount(const QString& from, const QString& to)
{
    // The query has already added up the rows, so a detail line here is one code and name, not one
    // book row.
    cashbook::openTotalsByAccount(Dm->QrTotal, from, to);
    report::Report r;
    frame(r, QStringLiteral("계정별 합계"));
    r.title().height(20).text(Mm{0, 5, 190, 12}, QStringLiteral("계정별 합계"), report::Center, Font(20, true));
    // The columns are 25, 60 and three times 35 mm wide, 190 together.
    captions(r.columnHeader(), {{QStringLiteral("계정코드"), Mm{0, 0, 25, 0}}, {QStringLiteral("계정명"), Mm{25, 0, 60, 0}},
                                {QStringLiteral("수입금액"), Mm{85, 0, 35, 0}}, {QStringLiteral("지출금액"), Mm{120, 0, 35, 0}},
                                {QStringLiteral("잔여금액"), Mm{155, 0, 35, 0}}});
    r.detail()
        .height(6)
        .field(Mm{0, 0.5, 25, 5}, QStringLiteral("GaejungCode"), {}, report::Center, Font(9))
        .field(Mm{25, 0.5, 60, 5}, QStringLiteral("GaejungName"), {}, report::Left, Font(9))
        .field(Mm{85, 0.5, 34, 5}, QStringLiteral("InPay"), kMoney, report::Right, Font(9))
        .field(Mm{120, 0.5, 34, 5}, QStringLiteral("OutPay"), kMoney, report::Right, Font(9))
        .expr(Mm{155, 0.5, 34, 5},
              [](const Context& c) {
                  // An account's receipts less its payments: one with 2000 paid and nothing
                  // received prints -2000. A null sum converts to 0, so accounts with amounts on
                  // one side need no special case.
                  return money(c.value(QStringLiteral("InPay")).toDouble() - c.value(QStringLiteral("OutPay")).toDouble());
              },
              report::Right, Font(9));
    // lines counts the printed account lines, and the two sums add up the totals that the query
    // gave for them.
    r.count(QStringLiteral("lines"), Reset::Report)
        .sum(QStringLiteral("in"), QStringLiteral("InPay"), Reset::Report)
        .sum(QStringLiteral("out"), QStringLiteral("OutPay"), Reset::Report);
    // The three totals repeat the x and width of the detail amounts, so they stand under their
    // columns.
    r.summary()
        .height(12)
        .line(Mm{0, 1, 190, 0}, 0.3)
        .expr(Mm{0, 4, 80, 6}, [](const Context& c) { return QStringLiteral("총 %1 건입니다.").arg(c.count(QStringLiteral("lines"))); },
              report::Left, Font(10, true))
        .expr(Mm{85, 4, 34, 6}, [](const Context& c) { return money(c.sum(QStringLiteral("in"))); }, report::Right,
              Font(10, true))
        .expr(Mm{120, 4, 34, 6}, [](const Context& c) { return money(c.sum(QStringLiteral("out"))); }, report::Right,
              Font(10, true))
        .expr(Mm{155, 4, 34, 6},
              [](const Context& c) { return money(c.sum(QStringLiteral("in")) - c.sum(QStringLiteral("out"))); },
              report::Right, Font(10, true));
    report::QuerySource src(Dm->QrTotal);
    return r.layout(src);
}

report::Document ledgerByAccount(const QString& from, const QString& to)
{
    // The query sorts by GaejungCode first, which the grouping needs: rows of one account must
    // follow each other, or the account would be split into several groups.
    cashbook::openLedgerByAccount(Dm->QrTotal, from, to);
    // This mask is for the account subtotals; the rows and the grand totals keep kMoney.
    const QString subtotal = QStringLiteral("##,###,##0");
    report::Report r;
    frame(r, QStringLiteral("계정별 원장"));
    // Raises the page header from the 7 mm given by frame() to make room for the heading. It
    // stands here and not in the title band, so it is repeated with the page header.
    r.pageHeader().height(20).text(Mm{0, 6, 190, 12}, QStringLiteral("계정별 원장"), report::Center, Font(20, true));
    // The column captions belong to the group header, between the rules at 8.5 and 15.5 mm, so
    // each account starts with its own. That is why this report has no column header band. The
    // columns of 15, 25, 80, 35 and 35 mm fill the 190.
    r.groupHeader(QStringLiteral("GaejungCode"))
        .height(16)
        .text(Mm{0, 2, 20, 6}, QStringLiteral("계정코드:"), report::Left, Font(10, true))
        .field(Mm{20, 2, 25, 6}, QStringLiteral("GaejungCode"), {}, report::Left, Font(10, true))
        .text(Mm{50, 2, 18, 6}, QStringLiteral("계정명:"), report::Left, Font(10, true))
        .field(Mm{68, 2, 100, 6}, QStringLiteral("GaejungName"), {}, report::Left, Font(10, true))
        .line(Mm{0, 8.5, 190, 0}, 0.3)
        .text(Mm{0, 10, 15, 5}, QStringLiteral("번호"), report::Center, Font(9, true))
        .text(Mm{15, 10, 25, 5}, QStringLiteral("일자"), report::Center, Font(9, true))
        .text(Mm{40, 10, 80, 5}, QStringLiteral("내용"), report::Center, Font(9, true))
        .text(Mm{120, 10, 35, 5}, QStringLiteral("수입"), report::Center, Font(9, true))
        .text(Mm{155, 10, 35, 5}, QStringLiteral("지출"), report::Center, Font(9, true))
        .line(Mm{0, 15.5, 190, 0}, 0.3);
    // Declared after the group, so the group's own counter and sums restart with each header.
    r.count(QStringLiteral("lines"), Reset::Report)
        .count(QStringLiteral("groupLines"), Reset::Group)
        .sum(QStringLiteral("in"), QStringLiteral("Inpay"), Reset::Report)
        .sum(QStringLiteral("out"), QStringLiteral("Outpay"), Reset::Report)
        .sum(QStringLiteral("groupIn"), QStringLiteral("Inpay"), Reset::Group)
        .sum(QStringLiteral("groupOut"), QStringLiteral("Outpay"), Reset::Group);
    // The number printed first is the account's own counter, so numbering starts again with each
    // account.
    r.detail()
        .height(6)
        .expr(Mm{0, 0.5, 15, 5}, [](const Context& c) { return QString::number(c.count(QStringLiteral("groupLines"))); },
              report::Center, Font(9))
        .field(Mm{15, 0.5, 25, 5}, QStringLiteral("GDate"), {}, report::Center, Font(9))
        .field(Mm{40, 0.5, 80, 5}, QStringLiteral("InOutText"), {}, report::Left, Font(9))
        .field(Mm{120, 0.5, 34, 5}, QStringLiteral("Inpay"), kMoney, report::Right, Font(9))
        .field(Mm{155, 0.5, 34, 5}, QStringLiteral("Outpay"), kMoney, report::Right, Font(9));
    // Reads the group counter and sums, which cover one account. Accounts with 3 and 2 rows print
    // 3 and 2 here, and the summary prints 5.
    r.groupFooter()
        .height(12)
        .line(Mm{0, 0.5, 190, 0}, 0.2)
        .text(Mm{0, 2, 15, 6}, QStringLiteral("소계"), report::Center, Font(10, true))
        .expr(Mm{15, 2, 45, 6},
              [](const Context& c) { return QStringLiteral(" 총 %1 건 입니다.").arg(c.count(QStringLiteral("groupLines"))); },
              report::Left, Font(10))
        .text(Mm{60, 2, 20, 6}, QStringLiteral("수입소계"), report::Right, Font(10))
        .expr(Mm{80, 2, 40, 6}, [subtotal](const Context& c) { return money(c.sum(QStringLiteral("groupIn")), subtotal); },
              report::Right, Font(10))
        .text(Mm{125, 2, 25, 6}, QStringLiteral("지출소계"), report::Right, Font(10))
        .expr(Mm{150, 2, 39, 6}, [subtotal](const Context& c) { return money(c.sum(QStringLiteral("groupOut")), subtotal); },
              report::Right, Font(10));
    // These totals cover the rows the query's join let through. Carry rows of deleted periods are
    // not among them, so they can differ from the day book's totals for the same period.
    r.summary()
        .height(14)
        .line(Mm{0, 1, 190, 0}, 0.4)
        .text(Mm{0, 4, 15, 6}, QStringLiteral("총계"), report::Center, Font(10, true))
        .expr(Mm{15, 4, 45, 6}, [](const Context& c) { return QStringLiteral("총 %1 건 입니다.").arg(c.count(QStringLiteral("lines"))); },
              report::Left, Font(10, true))
        .text(Mm{60, 4, 20, 6}, QStringLiteral("수입합계"), report::Right, Font(10, true))
        .expr(Mm{80, 4, 40, 6}, [](const Context& c) { return money(c.sum(QStringLiteral("in"))); }, report::Right,
              Font(10, true))
        .text(Mm{125, 4, 25, 6}, QStringLiteral("지출합계"), report::Right, Font(10, true))
        .expr(Mm{150, 4, 39, 6}, [](const Context& c) { return money(c.sum(QStringLiteral("out"))); }, report::Right,
              Font(10, true));
    report::QuerySource src(Dm->QrTotal);
    return r.layout(src);
}

} // namespace

// The period is kept beside the two date boxes, because event() needs the values the dialog was
// opened with.
TFrmAccountPrint::TFrmAccountPrint(const QString& from, const QString& to, QWidget* parent)
    : QDialog(parent), m_periodFrom(from), m_periodTo(to)
{
    setWindowTitle(QStringLiteral("인쇄"));
    auto* kinds = new QGroupBox(QStringLiteral("[출력물 선택]"), this);
    auto* k = new QVBoxLayout(kinds);
    // The order must follow Kind: choose() uses a Kind as index into this list, and printClicked
    // turns an index back into a Kind.
    for (const char* caption : {"현금 출납부", "계정별 합계", "계정별 원장"}) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), kinds);
        k->addWidget(b);
        m_kinds << b;
    }
    // One button is checked from the start, so there is always a report to print.
    m_kinds.first()->setChecked(true);
    auto* period = new QGroupBox(QStringLiteral("[기간 설정]"), this);
    m_from = new DateEdit(period);
    m_to = new DateEdit(period);
    m_from->setFixedWidth(110);
    m_to->setFixedWidth(110);
    auto* p = new QGridLayout(period);
    p->addWidget(m_from, 0, 0);
    p->addWidget(new QLabel(QStringLiteral("에서"), period), 0, 1);
    p->addWidget(m_to, 1, 0);
    p->addWidget(new QLabel(QStringLiteral("까지"), period), 1, 1);
    auto* print = new QPushButton(QStringLiteral("인쇄"), this);
    auto* close = new QPushButton(QStringLiteral("닫기"), this);
    print->setAutoDefault(false);
    close->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &TFrmAccountPrint::printClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* groups = new QHBoxLayout;
    groups->addWidget(kinds);
    groups->addWidget(period);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addLayout(groups);
    main->addLayout(buttons);
    m_from->setDateText(from);
    m_to->setDateText(to);
    EnterNavigator::install(this);
}

bool TFrmAccountPrint::event(QEvent* e)
{
    // Each activation puts back the period given at opening. Dates typed here therefore last until
    // the window is next activated, for instance after another window has been in front.
    if (e->type() == QEvent::WindowActivate) {
        m_from->setDateText(m_periodFrom);
        m_to->setDateText(m_periodTo);
    }
    return QDialog::event(e);
}

void TFrmAccountPrint::choose(Kind k) { m_kinds.at(k)->setChecked(true); }

report::Document TFrmAccountPrint::document(Kind k, const QString& from, const QString& to)
{
    // The destructor runs after the returned Document has been built, so the query stays open
    // throughout layout(). It also closes the query when building the report throws.
    struct Close {
        ~Close() { Dm->QrTotal->close(); }
    } close;
    switch (k) {
    case ByDay: return byDay(from, to);
    case TotalsByAccount: return totalsByAccount(from, to);
    // Leaves the switch for the return below, so the function gives a Document on each path, even
    // for a value outside the three kinds.
    case LedgerByAccount: break;
    }
    return ledgerByAccount(from, to);
}

void TFrmAccountPrint::printClicked()
{
    guarded(this, [this] {
        const QString from = m_from->dateText();
        const QString to = m_to->dateText();
        // Both texts must be full, real days, because the queries compare them with GDate as text
        // and a half-typed date would select the wrong rows.
        if (!cashbook::isDate(from) || !cashbook::isDate(to)) {
            Prompter::get().info(QStringLiteral("기간을 설정하세요..."), this);
            return;
        }
        // ByDay stands if no button turns out to be checked.
        Kind k = ByDay;
        for (int i = 0; i < m_kinds.size(); ++i)
            if (m_kinds[i]->isChecked())
                k = Kind(i);
        // The Document is complete and Dm->QrTotal closed before the preview opens, so the preview
        // does not hold the shared query.
        TFrmPreview::show(document(k, from, to), this);
    });
}
