#include "platform/report/Render.h"
#include "platform/report/PdfJoin.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QThread>
#include <zint.h>
#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace report {

QString reportFontFamily()
{
    static const QString family = [] {
        const QString wanted = QStringLiteral("NanumBarunGothic");
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/nanum/NanumBarunGothic.ttf"));
        if (id >= 0) {
            const QStringList loaded = QFontDatabase::applicationFontFamilies(id);
            if (!loaded.isEmpty())
                return loaded.first();
        }
        const QStringList known = QFontDatabase::families();
        for (const char* other : {"NanumGothic", "Noto Sans CJK KR", "Malgun Gothic"})
            if (known.contains(QLatin1String(other)))
                return QString::fromLatin1(other);
        return QString();
    }();
    return family;
}

QFont qFont(const Font& f)
{
    QFont font(f.family.isEmpty() ? reportFontFamily() : f.family);
    font.setPixelSize(qMax(1, qRound(f.size * 1200.0 / 72.0)));
    font.setBold(f.bold);
    // Hinting would make widths depend on the device's resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

QRectF dots(const QRectF& mm)
{
    return QRectF(mm.x() * kDotsPerMm, mm.y() * kDotsPerMm, mm.width() * kDotsPerMm, mm.height() * kDotsPerMm);
}

QPen penOf(qreal mm)
{
    QPen pen(Qt::black, qMax<qreal>(0.05, mm) * kDotsPerMm);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// EAN-13 from libzint's vector output, stretched into r (in dots), its
// digits drawn with our own font so they scale with the bars.
void drawBarcode(QPainter& p, const QString& digits, const QRectF& r)
{
    zint_symbol* sym = ZBarcode_Create();
    if (!sym)
        return;
    sym->symbology = BARCODE_EANX;
    sym->show_hrt = 1;
    const QByteArray data = digits.left(12).toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym, reinterpret_cast<const unsigned char*>(data.constData()),
                                                     int(data.size()), 0);
    if (rc < ZINT_ERROR && sym->vector && sym->vector->width > 0 && sym->vector->height > 0) {
        const qreal sx = r.width() / sym->vector->width;
        const qreal sy = r.height() / sym->vector->height;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (zint_vector_rect* b = sym->vector->rectangles; b; b = b->next)
            p.drawRect(QRectF(r.x() + b->x * sx, r.y() + b->y * sy, b->width * sx, b->height * sy));
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        for (zint_vector_string* s = sym->vector->strings; s; s = s->next) {
            QFont f = qFont(Font{});
            f.setPixelSize(qMax(1, qRound(s->fsize * qMin(sx, sy * 1.0))));
            p.setFont(f);
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
            const qreal w = qMax<qreal>(s->width * sx, QFontMetricsF(f).horizontalAdvance(text));
            const qreal x = r.x() + s->x * sx;
            const qreal left = s->halign == 1 ? x : s->halign == 2 ? x - w : x - w / 2;
            const int align = s->halign == 1 ? Qt::AlignLeft : s->halign == 2 ? Qt::AlignRight : Qt::AlignHCenter;
            // The string's y is its baseline.
            const QFontMetricsF fm(f);
            p.drawText(QRectF(left, r.y() + s->y * sy - fm.ascent(), w, fm.height()),
                       align | Qt::AlignTop | Qt::TextDontClip, text);
        }
    }
    ZBarcode_Delete(sym);
}

} // namespace

// A report sets the same few fonts thousands of times and prints the same
// names, dates and amounts over and over: building a font and shaping a text
// cost more than drawing it, so both are kept.
class FontCache {
public:
    // One font's glyphs of a shaped text, taken out of its QGlyphRun once:
    // asking a glyph run for its parts copies them every time.
    struct Run {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;   // from the line's top left
    };
    struct Shaped {
        std::vector<Run> runs;
        qreal advance = 0;
    };

    const QFont& font(const Font& f)
    {
        auto same = [&](const Font& a) { return a.size == f.size && a.bold == f.bold && a.family == f.family; };
        if (!m_last || !same(m_last->key)) {
            m_last = nullptr;
            for (Entry& e : m_entries)
                if (same(e.key)) {
                    m_last = &e;
                    break;
                }
            if (!m_last) {
                m_entries.push_back(Entry{f, qFont(f), QFontMetricsF(qFont(f)), {}});
                m_last = &m_entries.back();
            }
        }
        return m_last->font;
    }
    const QFontMetricsF& metrics() const { return m_last->metrics; }

    // The text shaped in the font last asked for.
    const Shaped& shaped(const QString& text)
    {
        auto it = m_last->shapes.constFind(text);
        if (it != m_last->shapes.constEnd())
            return *it;
        if (m_last->shapes.size() > 20000)
            m_last->shapes.clear();
        QTextLayout layout(text, m_last->font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        Shaped out;
        if (line.isValid()) {
            for (const QGlyphRun& run : layout.glyphRuns())
                out.runs.push_back(Run{run.rawFont(), run.glyphIndexes(), run.positions()});
            out.advance = line.naturalTextWidth();
        }
        return *m_last->shapes.insert(text, out);
    }

private:
    struct Entry {
        Font key;
        QFont font;
        QFontMetricsF metrics;
        QHash<QString, Shaped> shapes;
    };
    std::deque<Entry> m_entries;
    Entry* m_last = nullptr;
};

FontCache& fontCache()
{
    thread_local FontCache cache;
    return cache;
}

// The single-line texts of a page, gathered into one glyph run per font:
// the PDF writer's cost is per run drawn, and a list page has hundreds of
// cells in two or three fonts. Drawn before anything that could cover them.
class TextBatch {
public:
    void add(const FontCache::Run& run, const QPointF& at)
    {
        Pending* p = nullptr;
        for (Pending& q : m_pending)
            if (q.font == run.font) {
                p = &q;
                break;
            }
        if (!p) {
            m_pending.push_back(Pending{run.font, {}, {}});
            p = &m_pending.back();
        }
        p->indexes += run.indexes;
        for (const QPointF& pos : run.positions)
            p->positions.push_back(pos + at);
    }
    void flush(QPainter& p)
    {
        for (const Pending& q : m_pending) {
            QGlyphRun run;
            run.setRawFont(q.font);
            run.setGlyphIndexes(q.indexes);
            run.setPositions(q.positions);
            p.drawGlyphRun(QPointF(0, 0), run);
        }
        m_pending.clear();
    }

private:
    struct Pending {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    std::vector<Pending> m_pending;
};

// One line of text in r, vertically centred, as the rectangle layout places
// a single line, from its shaped glyphs.
void drawLine(TextBatch& batch, FontCache& fonts, const QRectF& r, Align align, const QString& text)
{
    const FontCache::Shaped& s = fonts.shaped(text);
    qreal x = r.left();
    if (align == Right)
        x = r.right() - s.advance;
    else if (align == Center)
        x = r.left() + (r.width() - s.advance) / 2;
    const QPointF at(x, r.top() + (r.height() - fonts.metrics().height()) / 2);
    for (const FontCache::Run& run : s.runs)
        batch.add(run, at);
}

void render(const Document& doc, int page, QPainter& p, const QRectF& target)
{
    FontCache& fonts = fontCache();
    TextBatch batch;
    const QFont* current = nullptr;
    bool textPen = false;
    if (page < 0 || page >= doc.pages.size() || doc.pageMm.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(target.topLeft());
    p.scale(target.width() / (doc.pageMm.width() * kDotsPerMm), target.height() / (doc.pageMm.height() * kDotsPerMm));
    for (const Item& it : doc.pages.at(page).items) {
        const QRectF r = dots(it.mm);
        switch (it.kind) {
        case Item::Text: {
            if (it.text.isEmpty())
                break;
            if (!textPen) {
                p.setPen(Qt::black);
                textPen = true;
            }
            const QFont& font = fonts.font(it.font);
            if (current != &font) {
                p.setFont(font);
                current = &font;
            }
            if (it.text.contains(QLatin1Char('\n'))) {
                batch.flush(p);
                const int h = it.align == Right ? Qt::AlignRight : it.align == Center ? Qt::AlignHCenter : Qt::AlignLeft;
                p.drawText(r, h | Qt::AlignTop | Qt::TextDontClip, it.text);
            } else {
                drawLine(batch, fonts, r, it.align, it.text);
            }
            break;
        }
        case Item::Box:
            textPen = false;
            p.setPen(penOf(it.penMm));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            break;
        case Item::Line:
            textPen = false;
            p.setPen(penOf(it.penMm));
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case Item::Picture: {
            batch.flush(p);
            const QImage img = it.image.isNull() ? QImage::fromData(it.data) : it.image;
            if (!img.isNull())
                p.drawImage(r, img);
            break;
        }
        case Item::Barcode:
            batch.flush(p);
            drawBarcode(p, it.text, r);
            current = nullptr;
            textPen = false;
            break;
        case Item::Drawing:
            batch.flush(p);
            if (it.paint) {
                p.save();
                (*it.paint)(p, r);
                p.restore();
            }
            current = nullptr;
            textPen = false;
            break;
        }
    }
    batch.flush(p);
    p.restore();
}

QImage renderImage(const Document& doc, int page, int dpi)
{
    const QSize size(qMax(1, qRound(doc.pageMm.width() / 25.4 * dpi)), qMax(1, qRound(doc.pageMm.height() / 25.4 * dpi)));
    QImage img(size, QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    render(doc, page, p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

namespace {

QPageLayout layoutOf(const Document& doc)
{
    QSizeF mm = doc.pageMm;
    const bool landscape = mm.width() > mm.height();
    if (landscape)
        mm.transpose();
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

void paintAll(const Document& doc, QPainter& p, QPagedPaintDevice& device, int from, int to, const QRectF& paper)
{
    for (int i = from; i <= to; ++i) {
        if (i > from)
            device.newPage();
        render(doc, i, p, paper);
    }
}

} // namespace

namespace {

// Below this many pages a second writer costs more than it saves.
constexpr int kPagesPerPart = 60;

// Pages from..to painted into the writer; false when it could not be
// written (*begun tells whether it could be started at all).
bool paintPdf(const Document& doc, QPdfWriter& writer, int from, int to, bool* begun = nullptr)
{
    writer.setResolution(1200);
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Vetly"));
    writer.setPageLayout(layoutOf(doc));
    QPainter p;
    const bool started = p.begin(&writer);
    if (begun)
        *begun = started;
    if (!started)
        return false;
    paintAll(doc, p, writer, from, to, QRectF(0, 0, doc.pageMm.width() * kDotsPerMm, doc.pageMm.height() * kDotsPerMm));
    return p.end();
}

// How many writers share a long document's pages: one per core, each part
// long enough to pay for its own font subsets. Drawings paint through code
// that may not be safe off the main thread, so they keep to one.
int pdfParts(const Document& doc)
{
    const int pages = int(doc.pages.size());
    const int parts = qMin(qMin(QThread::idealThreadCount(), 4), pages / kPagesPerPart);
    if (parts < 2)
        return 1;
    for (const Page& page : doc.pages)
        for (const Item& it : page.items)
            if (it.kind == Item::Drawing)
                return 1;
    return parts;
}

// The document in parts, each written by its own writer on its own thread
// into memory, joined into one file. Empty when a part or the join failed.
QByteArray pdfInParts(const Document& doc, int parts)
{
    QList<QByteArray> pdfs(parts);
    std::vector<char> written(size_t(parts), 0);
    const int pages = int(doc.pages.size());
    auto write = [&](int k) {
        QBuffer buffer(&pdfs[k]);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        written[size_t(k)] = paintPdf(doc, writer, pages * k / parts, pages * (k + 1) / parts - 1);
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int k = 1; k < parts; ++k) {
        threads.emplace_back(QThread::create(write, k));
        threads.back()->start();
    }
    write(0);
    for (auto& t : threads)
        t->wait();
    QByteArray joined;
    if (std::count(written.begin(), written.end(), 1) != parts || !joinPdfs(pdfs, &joined)
        || pdfPageCount(joined) != pages)
        return {};
    return joined;
}

} // namespace

bool writePdf(const Document& doc, const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (doc.pages.isEmpty())
        return fail(QStringLiteral("인쇄할 쪽이 없습니다."));
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("PDF 파일을 만들 수 없습니다.\r%1").arg(probe.errorString()));
    }
    reportFontFamily();   // looked up once, here, before any other thread asks
    const int parts = pdfParts(doc);
    if (parts > 1) {
        const QByteArray joined = pdfInParts(doc, parts);
        if (!joined.isEmpty()) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return fail(QStringLiteral("PDF 파일을 만들 수 없습니다.\r%1").arg(file.errorString()));
            if (file.write(joined) != joined.size() || !file.flush())
                return fail(QStringLiteral("PDF 파일을 다 쓰지 못했습니다."));
            return true;
        }
        // A part that could not be written or joined: the whole in one go.
    }
    QPdfWriter writer(path);
    bool begun = false;
    const bool painted = paintPdf(doc, writer, 0, int(doc.pages.size()) - 1, &begun);
    if (!begun)
        return fail(QStringLiteral("PDF 파일을 만들 수 없습니다."));
    if (!painted || QFileInfo(path).size() == 0)
        return fail(QStringLiteral("PDF 파일을 다 쓰지 못했습니다."));
    return true;
}

bool print(const Document& doc, QPrinter& printer, QString* error)
{
    if (doc.pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("인쇄할 쪽이 없습니다.");
        return false;
    }
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(doc));
    if (printer.docName().isEmpty())
        printer.setDocName(doc.title);
    int from = 0, to = int(doc.pages.size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(0, printer.fromPage() - 1, to);
        to = qBound(from, printer.toPage() > 0 ? printer.toPage() - 1 : to, to);
    }
    QPainter p;
    if (!p.begin(&printer)) {
        if (error)
            *error = QStringLiteral("프린터를 열 수 없습니다.");
        return false;
    }
    paintAll(doc, p, printer, from, to, printer.paperRect(QPrinter::DevicePixel).translated(0, 0));
    p.end();
    return true;
}

} // namespace report
