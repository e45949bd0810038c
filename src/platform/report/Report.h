#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// A small banded report engine. A report is defined in code with the
// builders below, laid out over a Source into a Document (pages of placed
// items, positions in mm, texts already resolved: pure data), and the
// Document is painted page by page by Render.h onto a screen, a printer, a
// PDF or an image.
class QPainter;

namespace report {

// The rows a report walks. Tables and queries adapt to it (Sources.h);
// tests and computed lists use ListSource.
class Source {
public:
    virtual ~Source();
    virtual bool first() = 0;   // false when there is no row
    virtual bool next() = 0;    // false past the last row
    virtual QVariant value(const QString& field) const = 0;
    // The field names a row has, when known: group footers and the summary
    // see the last row of their group through a copy of these.
    virtual QStringList fields() const { return {}; }
};

class ListSource : public Source {
public:
    ListSource() = default;
    explicit ListSource(QList<QVariantMap> rows) : m_rows(std::move(rows)) {}
    void append(const QVariantMap& row) { m_rows.append(row); }
    bool first() override;
    bool next() override;
    QVariant value(const QString& field) const override;
    QStringList fields() const override;

private:
    QList<QVariantMap> m_rows;
    int m_pos = -1;
};

enum class Reset { Report, Page, Group };  // when a counter or sum starts again
enum Align { Left, Center, Right };

struct Mm {   // a rectangle in mm inside its band
    qreal x, y, w, h;
};

struct Font {
    Font(qreal pointSize = 10, bool isBold = false, QString familyName = {})
        : size(pointSize), bold(isBold), family(std::move(familyName)) {}
    qreal size = 10;       // points
    bool bold = false;
    QString family;        // empty: the report font (NanumBarunGothic)
};

class Context;
class FormatCache;
using Expr = std::function<QString(const Context&)>;
using Number = std::function<double(const Context&)>;
using Condition = std::function<bool(const Context&)>;

// One placed thing on a page. Pictures keep their bytes (shared, not copied)
// and are decoded only when the page is painted; barcodes keep their digits.
struct Item {
    enum Kind { Text, Box, Line, Picture, Barcode, Drawing };
    Kind kind = Text;
    QRectF mm;            // on the page, from the paper's top left corner
    QString text;         // Text: lines already broken ('\n'); Barcode: the 13 digits
    Font font;
    Align align = Left;
    qreal penMm = 0.2;    // Box, Line
    QImage image;         // Picture given as an image
    QByteArray data;      // Picture given as file bytes (a blob field)
    // Drawing: paints itself into its rectangle (in the painter's units) at
    // paint time, so it prints and saves as lines and text, not pixels.
    std::shared_ptr<const std::function<void(QPainter&, const QRectF&)>> paint;
};

struct Page {
    QList<Item> items;
};

struct Document {
    QSizeF pageMm;        // the paper, oriented
    QList<Page> pages;
    QString title;
    int pageCount() const { return int(pages.size()); }
};

// What expressions see while a band is laid out.
class Context {
public:
    QVariant value(const QString& field) const;
    // A field's value through a mask (see Format.h).
    QString text(const QString& field, const QString& mask = {}) const;
    double count(const QString& name) const;
    double sum(const QString& name) const;
    int page() const { return m_page; }
    int line() const { return m_line; }   // detail lines so far in the report
    QDateTime printed() const { return m_printed; }

private:
    friend class Layouter;
    const Source* m_source = nullptr;
    const QVariantMap* m_snapshot = nullptr;   // the last row, once the source moved on
    const QHash<QString, double>* m_totals = nullptr;
    FormatCache* m_formats = nullptr;   // numbers already put through a mask
    int m_page = 0;
    int m_line = 0;
    QDateTime m_printed;
};

class Band {
public:
    Band& height(qreal mm);
    Band& text(Mm r, const QString& text, Align a = Left, Font f = {});
    Band& field(Mm r, const QString& field, const QString& mask = {}, Align a = Left, Font f = {});
    Band& expr(Mm r, Expr fn, Align a = Left, Font f = {});
    // "page / pages" (or fmt with %1 the page, %2 the page count), filled
    // in once the page count is known.
    Band& pageNumber(Mm r, const QString& fmt = QStringLiteral("%1 / %2"), Align a = Center, Font f = {});
    Band& box(Mm r, qreal penMm = 0.2);          // rectangle outline
    Band& line(Mm r, qreal penMm = 0.2);         // from (x,y) to (x+w,y+h)
    Band& picture(Mm r, const QString& field);   // image bytes of a field, stretched
    Band& picture(Mm r, const QImage& img);
    Band& barcode(Mm r, const QString& field);   // EAN-13 with its digits below

    // Modifiers of the element added last.
    Band& wrap(bool on = true);                  // break into lines at words; else cut with "…"
    Band& showIf(Condition c);                   // leave the element out when false

    // The whole band is left out when false (it takes no room then).
    Band& printIf(Condition c);

    qreal heightMm() const { return m_height; }
    bool defined() const { return m_defined; }

private:
    friend class Layouter;
    friend class Report;
    struct Element {
        Item::Kind kind = Item::Text;
        QRectF rect;
        QString text;     // fixed text, field name, page number format
        QString mask;
        Expr expr;
        Align align = Left;
        Font font;
        qreal pen = 0.2;
        QImage image;
        bool wrap = false;
        bool pageNumber = false;
        Condition when;
    };
    static Element element(Item::Kind kind, Mm r, const QString& text);
    Band& add(Element e);
    qreal m_height = 0;
    bool m_defined = false;
    std::vector<Element> m_elements;
    Condition m_when;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    Report& page(QPageSize::PageSizeId size, QPageLayout::Orientation o, QMarginsF marginsMm);
    Report& pageSize(QSizeF mm);                 // custom sheets, as given (no orientation swap)
    Report& margins(QMarginsF mm);
    Report& title(const QString& documentTitle); // the PDF's and preview's title
    Band& title();
    Band& pageHeader();
    Band& pageFooter();
    Band& columnHeader();
    Band& detail();
    Band& summary();
    // Each call opens one more group level, inside the ones before.
    // groupFooter() is the footer of the level opened last. A Reset::Group
    // total restarts when the header of the level opened last before it
    // (or of an outer one) prints. An empty key makes one group around all
    // rows (its header before the first, its footer after the last).
    Band& groupHeader(const QString& keyField);
    Band& groupFooter();
    Report& count(const QString& name, Reset r);                   // one per detail line
    Report& sum(const QString& name, const QString& field, Reset r);
    Report& sum(const QString& name, Number fn, Reset r);
    Report& pageHeaderOnFirstPage(bool on);      // default true
    Report& pageFooterOnLastPageOnly(bool on);   // default false
    Report& columns(int n, qreal gapMm);         // detail bands across n columns

    QSizeF paperMm() const { return m_paper; }
    QMarginsF marginsMm() const { return m_margins; }
    // The printable area on the paper, in mm.
    QRectF printableMm() const;

    // Walks the source once; the source is left past its end.
    Document layout(Source& data) const;

private:
    friend class Layouter;
    struct Total {
        QString name;
        QString field;
        Number fn;
        bool isCount = false;
        Reset reset = Reset::Report;
        int group = -1;   // the innermost group level when Reset::Group
    };
    struct Group {
        QString key;
        Band header;
        Band footer;
    };
    QSizeF m_paper{210, 297};
    QMarginsF m_margins{10, 10, 10, 10};
    QString m_docTitle;
    Band m_title, m_pageHeader, m_pageFooter, m_columnHeader, m_detail, m_summary;
    std::vector<std::unique_ptr<Group>> m_groups;
    Band m_strayFooter;
    std::vector<Total> m_totals;
    bool m_headerOnFirst = true;
    bool m_footerLastOnly = false;
    int m_columns = 1;
    qreal m_columnGap = 0;
};

// The 13 digits of an EAN-13 symbol: 12 digits get their check digit, 13
// must carry the right one; anything else gives an empty text (and the
// barcode cell draws nothing).
QString ean13Digits(const QString& code);

} // namespace report
