#pragma once
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace store {
class DataSet;
}

// Postal address labels for the customers of the analysis list who want
// mail: the Label work table, the sheet's settings and its geometry.
namespace analysis {

// The five settings of the label dialog, in mm, as the boxes and the
// "label" section of Vetly.ini hold them.
struct LabelSettings {
    double top = 14;
    double bottom = 10;
    double left = 5;
    double right = 5;
    double height = 34;
};

// The ini keys and the dialog's box captions, in the order top, bottom,
// left, right, height.
const QStringList& labelKeys();
const QStringList& labelBoxNames();
// The settings in that order, as texts ("14", "10", ...).
QStringList labelTexts(const LabelSettings& s);

// The five box texts read as settings. A box that holds no number, a
// negative one or a label that would not fit the sheet gives false, the
// box's index in *bad and a message naming the box in *error.
bool parseLabelSettings(const QStringList& texts, LabelSettings* out, int* bad, QString* error);

// The sheet: A4 portrait, two labels across, each margin the box less 5 mm
// (a printer's own edge is about that), labels the height box plus 1 mm.
struct LabelSheet {
    QSizeF paper{210, 297};
    QMarginsF margins;          // left, top, right, bottom in mm
    int across = 2;
    qreal labelWidth = 100;
    qreal labelHeight = 35;
    bool numbers = false;       // the customer number printed ("번호출력함")
};
LabelSheet labelSheet(const LabelSettings& s, bool numbers);

// What one label shows: a Label field (or a fixed text) at its place.
struct LabelItem {
    QString field;      // Label field; empty for the fixed text
    QString text;       // the fixed text
    qreal x, y;         // mm from the label's top left corner
    qreal width;        // mm the text may take
    qreal fontSize;     // points
    bool numberOnly;    // only with the customer number ticked
};
const QVector<LabelItem>& labelItems();

struct LabelFill {
    int labels = 0;    // rows written
    int noPlace = 0;   // customers who want mail but name neither home nor work
};

// Empties Label and writes one row per customer of the list whose Dmyn is
// "발송함": the home address and Post1 for Dmto "자택", the work address and
// Post2 for "직장". A customer with neither has no address to print and is
// left out (counted in noPlace). A text longer than its Label field is cut to
// it. One transaction; the list keeps its row. Throws store::Error when the
// list lacks a customer field.
LabelFill fillLabels(store::DataSet& customers);

} // namespace analysis
