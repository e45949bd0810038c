#pragma once
#include "platform/report/Report.h"
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
namespace store {
class DataSet;
}

// Any open data set printed as a plain list: the title on the first page,
// one column per field headed by its caption, numbers right-aligned through
// their display format, the columns shared out over the page's width, page
// numbers at the foot. Fill in the settings, then print().
class TQRPrintTable {
public:
    store::DataSet* dataSet = nullptr;
    QStringList fields;                  // field names in order; empty: every visible field
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPageSize::PageSizeId paperSize = QPageSize::A4;
    QMarginsF margins{10, 10, 10, 10};   // left, top, right, bottom in mm
    qreal detailHeight = 15;             // in report pixels (1/96 inch), as a list line is
    bool freezeControls = true;          // the data set's grids and boxes stay still meanwhile
    std::function<void()> beforePrint;
    std::function<void()> afterPrint;
    QWidget* parent = nullptr;           // for the preview and messages

    // The list laid out (pages of placed texts). Throws store::Error without
    // a data set or for a field it does not have. The data set is back on
    // its row afterwards.
    report::Document document() const;

    // Through the preview, or straight to the default printer. Without a data
    // set: an error box, nothing printed. Other failures throw store::Error.
    void print(bool preview) const;
};
