/*
 * Draws sales figures as Qt charts and puts them on screen, paper, PDF or PNG. Everything is built
 * from ChartMaker functions: the dialog calls each once for its views, and the report calls it
 * again at every painting, so screen and paper never share a chart object. Print, PDF and PNG go
 * through the same document and so give the same page. The chart builders track the lowest and
 * highest value while filling their bars and hand both to amountAxis.
 */
#include "analysis/ui/uSalesChart.h"
#include "base/ProgramDir.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "platform/report/Render.h"
#include "platform/report/uPreview.h"
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsLayout>
#include <QDir>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QBarSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace salescharts {

namespace {

// The last colour is also that of the total line in servicesChart; bars reach it only with a
// seventh kind.
const QList<QColor>& palette()
{
    static const QList<QColor> colours{QColor(0x4e, 0x79, 0xa7), QColor(0xf2, 0x8e, 0x2b), QColor(0x59, 0xa1, 0x4f),
                                       QColor(0xe1, 0x57, 0x59), QColor(0x76, 0xb7, 0xb2), QColor(0xb0, 0x7a, 0xa1),
                                       QColor(0x33, 0x33, 0x33)};
    return colours;
}

// Sized in pixels, not points: a chart drawn for paper is scaled as a
// whole, and a point size would be taken again at the printer's resolution.
QFont chartFont(qreal points, bool bold = false)
{
    QFont f(report::reportFontFamily());
    // Points become pixels at 96 to the inch: 8 points give 10.67, rounded to 11. The lower limit
    // of 1 is needed because Qt does not accept a pixel size of 0.
    f.setPixelSize(qMax(1, qRound(points * 96 / 72)));
    f.setBold(bold);
    return f;
}

// A round step giving about five gridlines up to top.
double niceStep(double top)
{
    // Zero and negative values have no usable logarithm, so they get a fixed step.
    if (top <= 0)
        return 1;
    // For a top of 730000, raw is 146000 and mag 100000. The factor 1.0 is too small, so 2.0 is
    // taken and the step is 200000.
    const double raw = top / 5;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * mag)
            return m * mag;
    // By the arithmetic raw lies below 10 * mag; this covers rounding in log10 and pow.
    return 10 * mag;
}

// An amount axis whose labels carry thousands separators (a value axis
// formats with printf, which has none).
QCategoryAxis* amountAxis(double low, double high)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setLabelsFont(chartFont(8));
    // A chart without values, or with zeros only, arrives with both ends at 0; widening it gives
    // the axis a length.
    if (high <= low)
        high = low + 1;
    // The start is never above zero, so bars keep their base line. With low -50000 and high 400000
    // the span is 450000 and the step 100000, and the axis runs from -100000 to 400000.
    const double step = niceStep(high - qMin(0.0, low));
    const double from = std::floor(qMin(0.0, low) / step) * step;
    const double to = std::ceil(high / step) * step;
    axis->setStartValue(from);
    // Half a step of slack keeps the last label when repeated addition carries v slightly past to.
    for (double v = from; v <= to + step / 2; v += step)
        axis->append(analysis::amountText(v), v);
    axis->setRange(from, to);
    return axis;
}

void title(QChart* c, const QString& text)
{
    c->setTitle(text);
    c->setTitleFont(chartFont(11, true));
    c->legend()->setFont(chartFont(8));
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setAnimationOptions(QChart::NoAnimation);
    c->setBackgroundRoundness(0);
}

QBarCategoryAxis* bucketAxis(const QStringList& labels)
{
    auto* axis = new QBarCategoryAxis;
    axis->append(labels);
    // From 17 labels on, the text gets smaller and stands upright so that neighbours do not run
    // into each other.
    axis->setLabelsFont(chartFont(labels.size() > 16 ? 6.5 : 8));
    if (labels.size() > 16)
        axis->setLabelsAngle(-90);
    return axis;
}

void tipOnHover(QBarSet* set, const QStringList& labels)
{
    // The set is sender and context in one, so the connection ends with it. The labels are copied
    // because the caller's list may be gone by the time the mouse arrives.
    QObject::connect(set, &QBarSet::hovered, set, [set, labels](bool on, int index) {
        if (on && index >= 0 && index < labels.size())
            QToolTip::showText(QCursor::pos(), tipText(labels.at(index), set->label(), set->at(index)));
        else
            QToolTip::hideText();
    });
}

} // namespace

QString tipText(const QString& bucket, const QString& series, double value)
{
    // The three texts go into one arg call, so a %1 or %2 inside a product name is not taken for a
    // placeholder.
    return QStringLiteral("%1  %2\n%3원").arg(bucket, series, analysis::amountText(value));
}

QChart* servicesChart(const analysis::ChartData& data)
{
    auto* chart = new QChart;
    title(chart, QStringLiteral("업무별 매출"));
    auto* bars = new QStackedBarSeries;
    double high = 0, low = 0;
    // Qt stacks positive values upwards and negative ones downwards from zero, so each bucket
    // needs two sums: 300, 200 and -100 reach up to 500 and down to -100. A series must not have
    // more values than there are labels, as these lists are indexed by value position.
    QList<double> stackTop(data.labels.size(), 0.0), stackLow(data.labels.size(), 0.0);
    // Seven series give six kinds of bars and one total. An empty list gives -1, which skips both
    // the loop and the call of last() below.
    const int kinds = int(data.series.size()) - 1;   // the last one is the total
    for (int k = 0; k < kinds; ++k) {
        const analysis::Series& s = data.series.at(k);
        auto* set = new QBarSet(s.name);
        set->setColor(palette().at(k % palette().size()));
        set->setBorderColor(set->color());
        for (int i = 0; i < s.values.size(); ++i) {
            set->append(s.values.at(i));
            (s.values.at(i) >= 0 ? stackTop[i] : stackLow[i]) += s.values.at(i);
        }
        tipOnHover(set, data.labels);
        bars->append(set);
    }
    for (int i = 0; i < stackTop.size(); ++i) {
        high = qMax(high, stackTop.at(i));
        low = qMin(low, stackLow.at(i));
    }
    chart->addSeries(bars);
    auto* line = new QLineSeries;
    if (kinds >= 0) {
        const analysis::Series& total = data.series.last();
        line->setName(total.name);
        for (int i = 0; i < total.values.size(); ++i) {
            line->append(i, total.values.at(i));
            high = qMax(high, total.values.at(i));
            low = qMin(low, total.values.at(i));
        }
    }
    line->setPen(QPen(palette().last(), 2));
    line->setPointsVisible(data.labels.size() <= 62);
    const QStringList labels = data.labels;
    QObject::connect(line, &QLineSeries::hovered, line, [line, labels](const QPointF& p, bool on) {
        // Hovering reports a position anywhere along the line. Bucket i lies at x = i, so 3.4
        // rounds to bucket 3, and the tip shows that point's own amount rather than one between
        // two points.
        const int i = qRound(p.x());
        if (on && i >= 0 && i < labels.size())
            QToolTip::showText(QCursor::pos(), tipText(labels.at(i), line->name(), line->at(i).y()));
        else
            QToolTip::hideText();
    });
    chart->addSeries(line);

    QBarCategoryAxis* x = bucketAxis(data.labels);
    chart->addAxis(x, Qt::AlignBottom);
    // A series can be attached only to an axis that the chart already has, so addSeries and
    // addAxis come first.
    bars->attachAxis(x);
    // The line's points sit at the bars' centres: 0 … n-1 on a hidden value axis.
    auto* lineX = new QValueAxis;
    // Each bar category is one unit wide around its centre: 12 buckets need -0.5 to 11.5. Without
    // buckets the upper end becomes 0.5, so the range does not shrink to nothing.
    lineX->setRange(-0.5, qMax(0.5, data.labels.size() - 0.5));
    lineX->setVisible(false);
    chart->addAxis(lineX, Qt::AlignBottom);
    line->attachAxis(lineX);
    // Bars and line share this axis, so its range covers the stacked sums as well as the totals.
    QCategoryAxis* y = amountAxis(low, high);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    line->attachAxis(y);
    return chart;
}

QChart* paymentsChart(const analysis::ChartData& data)
{
    auto* chart = new QChart;
    title(chart, QStringLiteral("결제 방법별"));
    auto* bars = new QBarSeries;
    double high = 0, low = 0;
    const QList<QColor> colours{QColor(0x59, 0xa1, 0x4f), QColor(0x4e, 0x79, 0xa7), QColor(0xe1, 0x57, 0x59)};
    for (int k = 0; k < data.series.size(); ++k) {
        const analysis::Series& s = data.series.at(k);
        auto* set = new QBarSet(s.name);
        set->setColor(colours.at(k % colours.size()));
        set->setBorderColor(set->color());
        // These bars stand side by side, so single values set the range and no sums per bucket are
        // needed.
        for (double v : s.values) {
            set->append(v);
            high = qMax(high, v);
            low = qMin(low, v);
        }
        tipOnHover(set, data.labels);
        bars->append(set);
    }
    chart->addSeries(bars);
    QBarCategoryAxis* x = bucketAxis(data.labels);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    QCategoryAxis* y = amountAxis(low, high);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    return chart;
}

QChart* topProductsChart(const QList<QPair<QString, double>>& products)
{
    auto* chart = new QChart;
    title(chart, QStringLiteral("판매 금액 상위 %1개 상품").arg(products.size()));
    chart->legend()->hide();
    auto* bars = new QHorizontalBarSeries;
    auto* set = new QBarSet(QStringLiteral("판매금액"));
    set->setColor(palette().first());
    set->setBorderColor(set->color());
    QStringList names;
    double high = 0, low = 0;
    // Bottom up, so the best seller stands on top.
    for (int i = int(products.size()) - 1; i >= 0; --i) {
        // The amount in the name, so paper shows it as exactly as a tip does.
        QString name = QStringLiteral("%1 (%2)").arg(products.at(i).first, analysis::amountText(products.at(i).second));
        // Two products of one name must stay two categories.
        while (names.contains(name))
            name += QLatin1Char(' ');
        names << name;
        // Name and amount are added in the same pass, so the index of a bar also finds its name in
        // the tooltip.
        set->append(products.at(i).second);
        high = qMax(high, products.at(i).second);
        low = qMin(low, products.at(i).second);
    }
    tipOnHover(set, names);
    bars->append(set);
    chart->addSeries(bars);
    auto* y = new QBarCategoryAxis;
    // The axis leaves out a category it already holds, which would shift the later names against
    // their bars; this is why the names were made unique above.
    y->append(names);
    y->setLabelsFont(chartFont(8));
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    QCategoryAxis* x = amountAxis(low, high);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    return chart;
}

void paint(const ChartMaker& make, QPainter& p, const QRectF& target)
{
    // Calling an empty std::function would throw, and an empty target gives no size to lay out
    // for.
    if (!make || target.isEmpty())
        return;
    std::unique_ptr<QChart> chart(make());
    // The target's dots become mm, then 3.8 pixels per mm, close to the 96 to the inch that
    // chartFont uses (96 / 25.4 is 3.78). A chart 277 mm wide is laid out about 1053 pixels wide.
    const QSizeF px(target.width() / report::kDotsPerMm * 3.8, target.height() / report::kDotsPerMm * 3.8);
    QGraphicsScene scene;
    scene.addItem(chart.get());
    chart->setGeometry(QRectF(QPointF(0, 0), px));
    scene.setSceneRect(QRectF(QPointF(0, 0), px));
    // Lay the chart out at this size now, not at the next turn of the event loop.
    if (chart->layout())
        chart->layout()->activate();
    // Delivers events that the new geometry has posted, so that the rendering below sees the
    // finished layout.
    QCoreApplication::sendPostedEvents();
    p.setRenderHint(QPainter::Antialiasing);
    // The source has the same proportions as the target, so keeping the ratio leaves no empty
    // strip.
    scene.render(&p, target, QRectF(QPointF(0, 0), px), Qt::KeepAspectRatio);
    // A scene deletes the items it still holds, and this one is destroyed before the unique_ptr.
    // Without the removal the chart would be deleted twice.
    scene.removeItem(chart.get());
}

report::Document document(const QString& title, const QString& subtitle, const QList<ChartMaker>& charts)
{
    report::Document doc;
    doc.pageMm = QSizeF(297, 210);
    doc.title = title;
    report::Page page;
    auto text = [&](const QRectF& mm, const QString& s, qreal size, bool bold, report::Align a) {
        report::Item it;
        it.kind = report::Item::Text;
        it.mm = mm;
        it.text = s;
        it.font = report::Font(size, bold);
        it.align = a;
        page.items << it;
    };
    text(QRectF(10, 8, 277, 9), title, 15, true, report::Center);
    text(QRectF(10, 18, 277, 6), subtitle, 9, false, report::Center);
    const qreal top = 27, bottom = 200;
    const int n = qMax(1, int(charts.size()));
    // The charts share the height between 27 and 200 mm evenly. Two of them get 86.5 mm each and
    // are drawn 84.5 mm high, leaving a gap of 2 mm. With no charts n is still 1, which avoids
    // dividing by zero.
    const qreal h = (bottom - top) / n;
    for (int i = 0; i < charts.size(); ++i) {
        report::Item it;
        it.kind = report::Item::Drawing;
        it.mm = QRectF(10, top + i * h, 277, h - 2);
        const ChartMaker make = charts.at(i);
        // The drawing runs only when the page is painted, so it holds its own copy of the maker.
        // Data that a maker refers to must live as long as the document.
        it.paint = std::make_shared<const std::function<void(QPainter&, const QRectF&)>>(
            [make](QPainter& p, const QRectF& r) { paint(make, p, r); });
        page.items << it;
    }
    doc.pages << page;
    return doc;
}

} // namespace salescharts

TFrmSalesChart::TFrmSalesChart(const QString& title, const QString& subtitle, const QList<salescharts::ChartMaker>& charts,
                               QWidget* parent)
    : QDialog(parent), m_title(title), m_subtitle(subtitle), m_makers(charts)
{
    setObjectName(QStringLiteral("FrmSalesChart"));
    setWindowTitle(QStringLiteral("그래프 - ") + title);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    for (const QString& caption : {QStringLiteral("출력"), QStringLiteral("PDF 저장"), QStringLiteral("PNG 저장"),
                                   QStringLiteral("닫기")}) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        top->addWidget(b);
        m_buttons << b;
    }
    top->addStretch(1);
    v->addLayout(top);
    for (const salescharts::ChartMaker& make : m_makers) {
        QChart* c = make();
        m_charts << c;
        auto* view = new QChartView(c, this);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(220);
        v->addWidget(view, 1);
        m_views << view;
    }
    // The indexes follow the order of the captions above, so a change there has to be made here
    // too.
    connect(m_buttons[0], &QPushButton::clicked, this, guard(this, [this] { printClicked(); }));
    connect(m_buttons[1], &QPushButton::clicked, this, guard(this, [this] { pdfClicked(); }));
    connect(m_buttons[2], &QPushButton::clicked, this, guard(this, [this] { pngClicked(); }));
    connect(m_buttons[3], &QPushButton::clicked, this, &QDialog::reject);
    resize(1100, 700);
}

TFrmSalesChart::~TFrmSalesChart() = default;

void TFrmSalesChart::execute(QWidget* parent, const QString& title, const QString& subtitle,
                             const QList<salescharts::ChartMaker>& charts)
{
    TFrmSalesChart dlg(title, subtitle, charts, parent);
    Prompter::get().run(dlg);
}

// Compares the visible caption exactly and returns null when no button has it.
QPushButton* TFrmSalesChart::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Built afresh on each call from the makers, not from the charts on screen.
report::Document TFrmSalesChart::document() const { return salescharts::document(m_title, m_subtitle, m_makers); }

void TFrmSalesChart::printClicked() { TFrmPreview::show(document(), this); }

void TFrmSalesChart::pdfClicked()
{
    const QString file = Prompter::get().saveFile(QStringLiteral("PDF 저장"), ProgramDir::path(),
                                                  QStringLiteral("PDF 파일 (*.pdf)"), this);
    // An empty name means that no file was chosen, so nothing is written or reported.
    if (file.isEmpty())
        return;
    QString error;
    if (!report::writePdf(document(), file, &error))
        Prompter::get().error(error, this);
}

// The document has a single page, so rendering page 0 gives the complete report.
void TFrmSalesChart::pngClicked()
{
    const QString file = Prompter::get().saveFile(QStringLiteral("PNG 저장"), ProgramDir::path(),
                                                  QStringLiteral("PNG 파일 (*.png)"), this);
    if (file.isEmpty())
        return;
    // The printed page at 150 dpi: the same layout as on paper.
    const QImage img = report::renderImage(document(), 0, 150);
    if (!img.save(file, "PNG"))
        Prompter::get().error(QStringLiteral("그림 파일을 만들 수 없습니다.\r%1").arg(QDir::toNativeSeparators(file)), this);
}
