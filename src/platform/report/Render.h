#pragma once
#include "platform/report/Report.h"
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;
class QPrinter;

namespace report {

// Pages are painted in dots of 1/1200 inch, the unit text is measured in
// when a report is laid out; a painter's transform maps them to its device.
constexpr qreal kDotsPerMm = 1200.0 / 25.4;

// The report font: NanumBarunGothic (loaded from the system's Nanum folder
// when the font database does not know it yet), else the first Korean font
// found.
QString reportFontFamily();
// A cell font as painted, sized in dots.
QFont qFont(const Font& f);

// Paints one page (0-based) of the document so that the paper fills target
// (in the painter's coordinates). Pictures are decoded and barcodes encoded
// only now.
void render(const Document& doc, int page, QPainter& painter, const QRectF& target);

// One page on white at dpi dots per inch.
QImage renderImage(const Document& doc, int page, int dpi);

// The whole document into a PDF with the report font embedded. On failure
// the reason goes to *error (Korean) and false is returned.
bool writePdf(const Document& doc, const QString& path, QString* error = nullptr);

// The pages the printer's settings ask for (all when no range was chosen).
bool print(const Document& doc, QPrinter& printer, QString* error = nullptr);

} // namespace report
