/*
 * Asks for the number of blank labels, has labels::fill() write the label rows and shows the
 * resulting sheet in the preview. The Barcode table is the link between the two halves:
 * printClicked() fills it from the dialog's lines, and document() lays out whatever it holds
 * without looking at those lines. fill() therefore has to run before document(). The two progress
 * bars follow fill() through its callback, one for the lines and one for the copies of the current
 * line.
 */
#include "stock/ui/uBarPrint.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "platform/report/Report.h"
#include "platform/report/Sources.h"
#include "platform/report/uPreview.h"
#include "store/uDm.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using report::Context;
using report::Font;
using report::Mm;

namespace {

// The sheet's label is drawn in report pixels (96 to the inch).
constexpr qreal kPx = 25.4 / 96.0;

// Turns a box in report pixels into millimetres: 96 pixels are 25.4 mm, so the 95-pixel symbol is
// about 25.1 mm wide.
Mm px(qreal x, qreal y, qreal w, qreal h) { return Mm{x * kPx, y * kPx, w * kPx, h * kPx}; }

// Recognises the rows fill() writes for blank labels. They still take their place on the sheet,
// but every element is hidden.
bool blank(const Context& c) { return c.value(QStringLiteral("Barcode")).toString() == QLatin1String("0"); }

} // namespace

TFrmBarPrint::TFrmBarPrint(QList<labels::LabelLine> lines, QWidget* parent) : QDialog(parent), m_lines(std::move(lines))
{
    setWindowTitle(QStringLiteral("바코드 인쇄"));
    m_blanks = new QLineEdit(QStringLiteral("0"), this);
    m_blanks->setAlignment(Qt::AlignRight);
    m_blanks->setFixedWidth(80);
    inputhint::latin(m_blanks);
    m_lineBar = new QProgressBar(this);
    m_copyBar = new QProgressBar(this);
    for (QProgressBar* b : {m_lineBar, m_copyBar}) {
        // The range is 0 to 1 because Qt shows a bar with range 0 to 0 as busy, not as empty.
        b->setRange(0, 1);
        b->setValue(0);
    }
    auto* print = new QPushButton(QStringLiteral("출력"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    // Buttons in a QDialog are auto-default, so without this Enter in the number box could press
    // one of them.
    print->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &TFrmBarPrint::printClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("라벨 공란수"), this), 0, 0);
    grid->addWidget(m_blanks, 0, 1, Qt::AlignLeft);
    grid->addWidget(m_lineBar, 1, 0, 1, 2);
    grid->addWidget(m_copyBar, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    resize(360, sizeHint().height());
    EnterNavigator::install(this);
}

void TFrmBarPrint::printLines(const QList<labels::LabelLine>& lines, QWidget* parent)
{
    guarded(parent, [&] {
        TFrmBarPrint dlg(lines, parent);
        Prompter::get().run(dlg);
    });
}

report::Document TFrmBarPrint::document()
{
    report::Report r;
    r.pageSize(QSizeF(210, 297)).margins(QMarginsF(5, 12, 2, 8)).title(QStringLiteral("바코드 인쇄"));
    r.columns(5, 0);   // 5 × 40.6 mm across the 203 mm between the margins
    // Fonts are given in points: 11 pixels × 72 / 96 = 8.25 points.
    const Font small(11 * 72.0 / 96.0);   // 11 pixels
    // A label is 80.126 pixels or 21.2 mm high, so the 277 mm between the top and bottom margins
    // hold 13 rows, 65 labels on a sheet.
    r.detail()
        .height(80.126 * kPx)
        // The symbol's digits are drawn inside its box: it ends where the name
        // begins (37.01 of 40.12 pixels high), so the two never overlap.
        .barcode(px(12.34, 2.90, 95, 37.01), QStringLiteral("Barcode"))
        .showIf([](const Context& c) { return !blank(c); })
        .field(px(5.34, 39.91, 134.50, 12.90), QStringLiteral("SangpumName"), {}, report::Left, small)
        .showIf([](const Context& c) { return !blank(c); })
        .text(px(5.78, 52.91, 32.49, 12.90), QStringLiteral("가격 : "), report::Left, small)
        .showIf([](const Context& c) { return !blank(c); })
        // The table keeps a backslash, which old Korean fonts drew as the won
        // sign; ours draw a backslash, so the label gets a real won sign.
        .expr(px(41.34, 53.25, 76.81, 12.90),
              [](const Context& c) {
                  QString price = c.value(QStringLiteral("Danga")).toString();
                  // Only a leading backslash is exchanged, so "\1,500" is printed as "₩1,500" and
                  // a price without one stays as it is.
                  if (price.startsWith(QLatin1Char('\\')))
                      price.replace(0, 1, QStringLiteral("₩"));
                  return price;
              },
              report::Left, small)
        .showIf([](const Context& c) { return !blank(c); });
    store::Table* t = Dm->DbBarcode;
    // The position on the sheet depends on the row order, so the order is set before the table is
    // read.
    t->setIndexFieldNames(QStringLiteral("No"));
    report::TableSource src(t);
    return r.layout(src);
}

void TFrmBarPrint::printClicked()
{
    guarded(this, [this] {
        const int blanks = labels::blankCount(m_blanks->text());
        // The dialog stays open with the text selected, so that the number can be typed over.
        // Nothing has been written to the table yet.
        if (blanks < 0) {
            Prompter::get().info(QStringLiteral("라벨 공란수는 0 이상의 정수로 입력하세요."), this);
            m_blanks->setFocus();
            m_blanks->selectAll();
            return;
        }
        // At least 1, again to avoid the busy display, here for an empty list and below for a line
        // with no copies.
        m_lineBar->setRange(0, qMax(1, int(m_lines.size())));
        const int rows = labels::fill(m_lines, blanks, [this](int line, int copy, int copies) {
            m_lineBar->setValue(line);
            m_copyBar->setRange(0, qMax(1, copies));
            m_copyBar->setValue(copy);
        });
        // With an empty list the callback never runs, so the bar is filled here.
        m_lineBar->setValue(m_lineBar->maximum());
        // rows includes the blanks: three blanks and no printable line give 3, and the sheet is
        // still shown. Only a count of 0 brings this message.
        if (rows == 0) {
            Prompter::get().info(QStringLiteral("인쇄할 상품이 없습니다."), this);
            accept();
            return;
        }
        TFrmPreview::show(document(), this);
        // Labels whose barcode is no EAN-13 carry their texts without a symbol.
        QStringList unprinted;
        // The first three conditions repeat the test in fill(), so only lines that got labels are
        // named. A name is listed once, however many lines carry it.
        for (const labels::LabelLine& l : m_lines)
            if (l.print && l.su > 0 && !l.barcode.trimmed().isEmpty()
                && report::ean13Digits(l.barcode.trimmed()).isEmpty() && !unprinted.contains(l.name))
                unprinted << l.name;
        if (!unprinted.isEmpty())
            Prompter::get().info(QStringLiteral("바코드가 EAN-13 형식이 아니어서 막대 없이 인쇄한 상품:\r\r")
                                     + unprinted.join(QStringLiteral("\r")),
                                 this);
        accept();
    });
}
