#pragma once
#include "analysis/SalesChart.h"
#include "platform/report/Report.h"
#include <QDialog>
#include <QList>
#include <functional>

class QChart;
class QChartView;
class QPushButton;

// Building the sales charts with Qt Charts, for the screen and for paper.
namespace salescharts {

// Six kinds of business stacked per bucket, the total as a line.
QChart* servicesChart(const analysis::ChartData& data);
// Cash, card and owing per bucket.
QChart* paymentsChart(const analysis::ChartData& data);
// Products by sale amount, the largest on top.
QChart* topProductsChart(const QList<QPair<QString, double>>& products);

// The tooltip of a bar or point: bucket, series, exact amount.
QString tipText(const QString& bucket, const QString& series, double value);

// Makes a new chart each time it is called (the caller owns it): a screen
// shows one, paper gets one of its own.
using ChartMaker = std::function<QChart*()>;

// Paints a new chart of make into target of painter p, laid out at about
// 3.8 pixels per mm of the page (so its text keeps its size on paper) and
// scaled to fill it: lines and text, never a bitmap.
void paint(const ChartMaker& make, QPainter& p, const QRectF& target);

// One landscape A4 page: the title, the period line and the charts one
// under the other.
report::Document document(const QString& title, const QString& subtitle, const QList<ChartMaker>& charts);

} // namespace salescharts

// "그래프": the charts of the analysis screen's current list (the daily
// summary by kind of business and by way of payment, or the goods sales'
// best sellers), with "출력", "PDF 저장", "PNG 저장" and "닫기".
class TFrmSalesChart : public QDialog {
    Q_OBJECT
public:
    TFrmSalesChart(const QString& title, const QString& subtitle, const QList<salescharts::ChartMaker>& charts,
                   QWidget* parent = nullptr);
    ~TFrmSalesChart() override;

    static void execute(QWidget* parent, const QString& title, const QString& subtitle,
                        const QList<salescharts::ChartMaker>& charts);

    const QList<QChart*>& charts() const { return m_charts; }
    report::Document document() const;
    QPushButton* button(const QString& caption) const;

public Q_SLOTS:
    void printClicked();   // "출력": the preview of the report
    void pdfClicked();     // "PDF 저장"
    void pngClicked();     // "PNG 저장"

private:
    QString m_title;
    QString m_subtitle;
    QList<salescharts::ChartMaker> m_makers;
    QList<QChart*> m_charts;   // shown, owned by their views
    QList<QChartView*> m_views;
    QList<QPushButton*> m_buttons;
};
