/*
 * Turns band definitions and one pass over a data source into pages of placed items, measured in
 * millimetres. The builder calls on Band and Report only store elements, totals and settings;
 * nothing is evaluated until layout() hands the Report and a Source to a Layouter. That walks the
 * rows once, keeps the vertical position, breaks pages, opens and closes groups and adds up
 * totals, while a shared Context gives the bands' expressions the current row, totals and page.
 * Texts are cut or wrapped here in the same dots that Render paints in. Page numbers are filled in
 * last, since the page count is known only then.
 */
#include "platform/report/Report.h"
#include "base/Clock.h"
#include "platform/report/Format.h"
#include "platform/report/Render.h"
#include <QFontMetricsF>
#include <cstring>
#include <deque>

namespace report {

Source::~Source() = default;

// ---- ListSource ------------------------------------------------------------

bool ListSource::first()
{
    m_pos = 0;
    return !m_rows.isEmpty();
}

bool ListSource::next()
{
    // The position stops at the row count, so calling next() again after the end keeps giving
    // false instead of running on.
    if (m_pos < m_rows.size())
        ++m_pos;
    return m_pos < m_rows.size();
}

QVariant ListSource::value(const QString& field) const
{
    if (m_pos < 0 || m_pos >= m_rows.size())
        return {};
    return m_rows.at(m_pos).value(field);
}

QStringList ListSource::fields() const
{
    // The names are those of the current row, so they may differ from row to row; takeSnapshot()
    // compares them for each row for that reason.
    if (m_pos < 0 || m_pos >= m_rows.size())
        return {};
    return m_rows.at(m_pos).keys();
}

// ---- Context ---------------------------------------------------------------

// A long list puts the same prices, quantities and amounts through the same
// few masks on every page; formatting a number costs far more than finding
// it again. Kept per mask by the number's exact bits.
class FormatCache {
public:
    // The text of a number through a mask; null when the cache does not
    // keep it (a date mask, which reads numbers its own way).
    QString number(double v, const QString& mask)
    {
        Entry* e = nullptr;
        for (Entry& k : m_entries)
            if (k.mask == mask) {
                e = &k;
                break;
            }
        if (!e) {
            m_entries.push_back(Entry{mask, isDateMask(mask), {}});
            e = &m_entries.back();
        }
        // A null string, unlike an empty one, tells Context::text() to format the original value
        // itself.
        if (e->date)
            return QString();
        // Keyed by bits rather than by value: 0.0 and -0.0 get separate entries, and a NaN, which
        // never equals itself, is still found again.
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        auto it = e->texts.constFind(bits);
        if (it != e->texts.constEnd())
            return *it;
        // Bounds the memory a very long list can take; the texts are simply formatted again when
        // next needed.
        if (e->texts.size() > 100000)
            e->texts.clear();
        return *e->texts.insert(bits, formatValue(v, mask));
    }

private:
    struct Entry {
        QString mask;
        bool date = false;
        QHash<quint64, QString> texts;
    };
    std::deque<Entry> m_entries;
};

QVariant Context::value(const QString& field) const
{
    // A snapshot takes the place of the source while footers are placed, because the source has by
    // then moved on to the next group's first row or past the end.
    if (m_snapshot)
        return m_snapshot->value(field);
    return m_source ? m_source->value(field) : QVariant();
}

QString Context::text(const QString& field, const QString& mask) const
{
    const QVariant v = value(field);
    // Only numbers with a mask go through the cache. Other types, and numbers under a date mask,
    // fall through to formatValue() with the value unconverted.
    if (m_formats && !mask.isEmpty()) {
        switch (v.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong: {
            QString t = m_formats->number(v.toDouble(), mask);
            if (!t.isNull())
                return t;
            break;
        }
        default:
            break;
        }
    }
    return formatValue(v, mask);
}

double Context::count(const QString& name) const
{
    // Counts and sums live in one table by name, so count() and sum() read the same entry; an
    // unknown name gives 0.
    return m_totals ? m_totals->value(name) : 0.0;
}

double Context::sum(const QString& name) const
{
    return m_totals ? m_totals->value(name) : 0.0;
}

// ---- Band ------------------------------------------------------------------

Band& Band::height(qreal mm)
{
    m_height = mm;
    // Setting a height is enough to make a band take up room, even with no elements; place() skips
    // a band that was never defined.
    m_defined = true;
    return *this;
}

Band::Element Band::element(Item::Kind kind, Mm r, const QString& text)
{
    Element e;
    e.kind = kind;
    e.rect = QRectF(r.x, r.y, r.w, r.h);
    e.text = text;
    return e;
}

Band& Band::add(Element e)
{
    m_defined = true;
    m_elements.push_back(std::move(e));
    return *this;
}

Band& Band::text(Mm r, const QString& text, Align a, Font f)
{
    Element e = element(Item::Text, r, text);
    e.align = a;
    e.font = f;
    return add(std::move(e));
}

Band& Band::field(Mm r, const QString& field, const QString& mask, Align a, Font f)
{
    // The field name stays in the element's text although the expression supplies what is printed:
    // Layouter's constructor reads it, together with the mask, to learn which fields the bands
    // after the rows need.
    Element e = element(Item::Text, r, field);
    e.mask = mask;
    e.align = a;
    e.font = f;
    e.expr = [field, mask](const Context& c) { return c.text(field, mask); };
    return add(std::move(e));
}

Band& Band::expr(Mm r, Expr fn, Align a, Font f)
{
    Element e = element(Item::Text, r, QString());
    e.expr = std::move(fn);
    e.align = a;
    e.font = f;
    return add(std::move(e));
}

Band& Band::pageNumber(Mm r, const QString& fmt, Align a, Font f)
{
    Element e = element(Item::Text, r, fmt);
    e.pageNumber = true;
    e.align = a;
    e.font = f;
    return add(std::move(e));
}

Band& Band::box(Mm r, qreal penMm)
{
    Element e = element(Item::Box, r, QString());
    e.pen = penMm;
    return add(std::move(e));
}

Band& Band::line(Mm r, qreal penMm)
{
    Element e = element(Item::Line, r, QString());
    e.pen = penMm;
    return add(std::move(e));
}

Band& Band::picture(Mm r, const QString& field)
{
    return add(element(Item::Picture, r, field));
}

Band& Band::picture(Mm r, const QImage& img)
{
    Element e = element(Item::Picture, r, QString());
    e.image = img;
    return add(std::move(e));
}

Band& Band::barcode(Mm r, const QString& field)
{
    return add(element(Item::Barcode, r, field));
}

Band& Band::wrap(bool on)
{
    // Applies to the element added last, so it must directly follow the call that added it; on a
    // band without elements it does nothing. showIf() works the same way, while printIf() governs
    // the whole band.
    if (!m_elements.empty())
        m_elements.back().wrap = on;
    return *this;
}

Band& Band::showIf(Condition c)
{
    if (!m_elements.empty())
        m_elements.back().when = std::move(c);
    return *this;
}

Band& Band::printIf(Condition c)
{
    m_when = std::move(c);
    return *this;
}

// ---- Report ----------------------------------------------------------------

Report::Report() = default;
Report::~Report() = default;

Report& Report::page(QPageSize::PageSizeId size, QPageLayout::Orientation o, QMarginsF marginsMm)
{
    // The size comes upright and is turned for landscape: A4 is 210 x 297 mm and becomes 297 x
    // 210. pageSize() takes its measure as given, without turning it.
    QSizeF mm = QPageSize(size).size(QPageSize::Millimeter);
    if (o == QPageLayout::Landscape)
        mm.transpose();
    m_paper = mm;
    m_margins = marginsMm;
    return *this;
}

Report& Report::pageSize(QSizeF mm)
{
    m_paper = mm;
    return *this;
}

Report& Report::margins(QMarginsF mm)
{
    m_margins = mm;
    return *this;
}

Report& Report::title(const QString& documentTitle)
{
    m_docTitle = documentTitle;
    return *this;
}

Band& Report::title() { return m_title; }
Band& Report::pageHeader() { return m_pageHeader; }
Band& Report::pageFooter() { return m_pageFooter; }
Band& Report::columnHeader() { return m_columnHeader; }
Band& Report::detail() { return m_detail; }
Band& Report::summary() { return m_summary; }

Band& Report::groupHeader(const QString& keyField)
{
    // Each call opens a level inside the ones before, so groups must be declared from the outside
    // in. The groups are held by pointer so that band references already handed out stay valid
    // when the list grows. An empty key never changes, which makes one group of all the rows.
    m_groups.push_back(std::make_unique<Group>());
    m_groups.back()->key = keyField;
    return m_groups.back()->header;
}

Band& Report::groupFooter()
{
    if (m_groups.empty())
        return m_strayFooter;   // no group opened: a band that never prints
    return m_groups.back()->footer;
}

Report& Report::count(const QString& name, Reset r)
{
    Total t;
    t.name = name;
    t.isCount = true;
    t.reset = r;
    // Ties the total to the innermost group declared so far, so the order of count(), sum() and
    // groupHeader() calls matters. With no group yet this is -1, which resetGroupTotals() resolves
    // later.
    t.group = int(m_groups.size()) - 1;
    m_totals.push_back(std::move(t));
    return *this;
}

Report& Report::sum(const QString& name, const QString& field, Reset r)
{
    Total t;
    t.name = name;
    t.field = field;
    t.reset = r;
    t.group = int(m_groups.size()) - 1;
    m_totals.push_back(std::move(t));
    return *this;
}

Report& Report::sum(const QString& name, Number fn, Reset r)
{
    Total t;
    t.name = name;
    t.fn = std::move(fn);
    t.reset = r;
    t.group = int(m_groups.size()) - 1;
    m_totals.push_back(std::move(t));
    return *this;
}

Report& Report::pageHeaderOnFirstPage(bool on)
{
    m_headerOnFirst = on;
    return *this;
}

Report& Report::pageFooterOnLastPageOnly(bool on)
{
    m_footerLastOnly = on;
    return *this;
}

Report& Report::columns(int n, qreal gapMm)
{
    // At least one column, since detail() divides the width by this number.
    m_columns = qMax(1, n);
    m_columnGap = qMax<qreal>(0, gapMm);
    return *this;
}

QRectF Report::printableMm() const
{
    // An A4 page with 10 mm margins gives a rectangle at 10, 10 that is 190 mm wide and 277 mm
    // high.
    return QRectF(m_margins.left(), m_margins.top(), m_paper.width() - m_margins.left() - m_margins.right(),
                  m_paper.height() - m_margins.top() - m_margins.bottom());
}

// ---- Layout ----------------------------------------------------------------

namespace {

// Text is measured at one fixed resolution so a layout is the same on every
// screen and printer; Render paints fonts at the same size in these units.
// A long list measures the same names, dates and amounts over and over, and
// shaping a text costs far more than looking its width up.
class Measure {
public:
    explicit Measure(const QFontMetricsF& fm) : m_fm(fm) {}
    const QFontMetricsF& metrics() const { return m_fm; }
    qreal advance(const QString& text)
    {
        auto it = m_widths.constFind(text);
        if (it != m_widths.constEnd())
            return *it;
        if (m_widths.size() > 50000)
            m_widths.clear();
        const qreal w = m_fm.horizontalAdvance(text);
        m_widths.insert(text, w);
        return w;
    }

private:
    QFontMetricsF m_fm;
    QHash<QString, qreal> m_widths;
};

// Finds or makes the measurer for a font. The deque keeps its elements in place as it grows, so
// the returned reference and the remembered last entry stay valid. The statics have no lock, so
// two threads must not lay out reports at the same time.
Measure& measureFor(const Font& f)
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        // QImage takes its resolution in dots per metre: 1200 / 25.4 * 1000 rounds to 47244. Font
        // metrics made for this device therefore come out in the dots Render paints in.
        img.setDotsPerMeterX(qRound(kDotsPerMm * 1000));
        img.setDotsPerMeterY(qRound(kDotsPerMm * 1000));
        return img;
    }();
    struct Known {
        Font font;
        Measure measure;
    };
    // A report uses a handful of fonts, mostly the same one in a row.
    static std::deque<Known> known;
    static Known* last = nullptr;
    auto same = [&](const Font& a) { return a.size == f.size && a.bold == f.bold && a.family == f.family; };
    if (last && same(last->font))
        return last->measure;
    for (Known& k : known)
        if (same(k.font)) {
            last = &k;
            return k.measure;
        }
    known.push_back(Known{f, Measure(QFontMetricsF(qFont(f), &device))});
    last = &known.back();
    return last->measure;
}


bool validEan13(const QString& digits)
{
    if (digits.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        const QChar c = digits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (i < 12)
            sum += (c.unicode() - '0') * (i % 2 ? 3 : 1);
    }
    // Weights run 1, 3, 1, 3 from the left. For 123456789012 the sum is 26 + 3 * 22 = 92, so the
    // check digit is 8. The outer remainder turns 10 into 0 when the sum is already a multiple of
    // ten.
    return (10 - sum % 10) % 10 == digits.at(12).unicode() - '0';
}

} // namespace

// Gives 13 digits with a correct check digit or an empty string: 12 digits get theirs appended, 13
// must already agree, and anything else is refused. emitBand() leaves out a barcode whose result
// is empty.
QString ean13Digits(const QString& code)
{
    const QString t = code.trimmed();
    if (t.size() == 12) {
        for (QChar c : t)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (t.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
        return t + QChar(u'0' + (10 - sum % 10) % 10);
    }
    return validEan13(t) ? t : QString();
}

namespace {

// Breaks text into the lines that fit width (at spaces where it can, inside
// a word when one word is too long), keeping at most the lines that fit
// height; a single-line cell is cut with "…" instead.
QString fitText(const QString& text, const Font& f, qreal widthMm, qreal heightMm, bool wrap)
{
    Measure& measure = measureFor(f);
    const QFontMetricsF& fm = measure.metrics();
    const qreal width = widthMm * kDotsPerMm + 0.5;   // half a dot: rounding, not overflow
    if (!wrap) {
        QString one = text;
        one.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (measure.advance(one) <= width)
            return one;
        return fm.elidedText(one, Qt::ElideRight, width);
    }
    // At least one line is kept, however low the cell. For example 10 mm is about 472 dots, which
    // holds three lines at a spacing of 150.
    const int maxLines = qMax(1, int((heightMm * kDotsPerMm + 0.5) / fm.lineSpacing()));
    QStringList lines;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        QString cur;
        const QStringList words = para.split(QLatin1Char(' '));
        for (int w = 0; w < words.size(); ++w) {
            QString word = words.at(w);
            // Only the paragraph's first word goes without a space before it. Leading spaces split
            // into empty words, and joining those again with spaces keeps the indentation.
            const QString tryLine = cur.isEmpty() && w == 0 ? word : cur + QLatin1Char(' ') + word;
            if (measure.advance(tryLine) <= width) {
                cur = tryLine;
                continue;
            }
            if (!cur.isEmpty())
                lines << cur;
            cur.clear();
            // A word wider than the cell is broken by characters.
            while (fm.horizontalAdvance(word) > width && word.size() > 1) {
                // Starting at one character guarantees progress: even a cell narrower than a
                // single character gets one per line, and the loop ends.
                int k = 1;
                while (k < word.size() && fm.horizontalAdvance(word.left(k + 1)) <= width)
                    ++k;
                lines << word.left(k);
                word = word.mid(k);
            }
            // What is left of the word starts the next line, where following words may still join
            // it.
            cur = word;
        }
        // Also runs for an empty paragraph, so blank lines in the text survive.
        lines << cur;
    }
    if (lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        // The ellipsis is appended first because the last kept line may itself fit; eliding then
        // shortens it only if the addition made it too wide.
        lines.last() = fm.elidedText(lines.last() + QStringLiteral("…"), Qt::ElideRight, width);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The state of one layout, used for a single run(), which moves the finished document out. The
// context holds pointers to this object's totals and formats, so it must not be copied or moved
// once built.
class Layouter {
public:
    Layouter(const Report& r, Source& s) : m_r(r), m_src(s)
    {
        m_area = r.printableMm();
        m_doc.pageMm = r.m_paper;
        m_doc.title = r.m_docTitle;
        m_ctx.m_source = &s;
        m_ctx.m_totals = &m_totals;
        m_ctx.m_formats = &m_formats;
        m_ctx.m_printed = Clock::now();
        for (const auto& t : r.m_totals)
            m_totals.insert(t.name, 0.0);
        // Nothing is added to the totals after this, so their places stay.
        for (const auto& t : r.m_totals)
            m_slots.push_back(&m_totals[t.name]);
        for (const auto& g : r.m_groups)
            if (!g->key.isEmpty())
                m_afterRowFields.append(g->key);
        // Collects the fields read by the summary, the page footer and the group footers, so that
        // takeSnapshot() can also save those the source does not list in fields(). Text elements
        // are picked by a mask that is not null.
        for (const Band* b : bandsAfterRows())
            for (const auto& e : b->m_elements)
                if (!e.mask.isNull() || e.kind == Item::Picture || e.kind == Item::Barcode)
                    if (!e.text.isEmpty() && !m_afterRowFields.contains(e.text))
                        m_afterRowFields.append(e.text);
        m_footerEveryPage = r.m_pageFooter.defined() && !r.m_footerLastOnly;
    }

    Document run()
    {
        // The first page's headers and the title are placed before first() is called, so fields in
        // them are read before the source is put on a row.
        newPage();
        place(m_r.m_title);
        placeColumnHeader();
        bool more = m_src.first();
        const int levels = int(m_r.m_groups.size());
        std::vector<QVariant> keys(levels);
        auto keyOf = [this](int g) {
            const QString& k = m_r.m_groups[g]->key;
            return k.isEmpty() ? QVariant() : m_src.value(k);
        };
        bool anyRow = false;
        while (more) {
            // The first group level whose key changed, from the outside in.
            int changed = anyRow ? levels : 0;
            for (int g = 0; g < levels && anyRow; ++g) {
                if (keyOf(g) != keys[g]) {
                    changed = g;
                    break;
                }
            }
            // Levels from the changed one inwards close and reopen: with two levels, a new outer
            // key closes inner then outer, and opens outer then inner, even if the inner key is
            // the same. On the first row there is nothing to close.
            if (anyRow && changed < levels)
                closeGroups(changed);
            for (int g = changed; g < levels; ++g) {
                keys[g] = keyOf(g);
                // Comes after the old group's footers, which print the totals, and before the new
                // header, which should see them at zero.
                resetGroupTotals(g);
                place(m_r.m_groups[g]->header);
            }
            detail();
            anyRow = true;
            // Must happen before next(), after which the source no longer gives this row's values.
            if (needsSnapshot())
                takeSnapshot();
            more = m_src.next();
            m_ctx.m_snapshot = nullptr;
        }
        // After the walk bands see the last row.
        if (anyRow && needsSnapshot())
            m_ctx.m_snapshot = lastRow();
        if (anyRow)
            closeGroups(0);
        flushColumns();
        place(m_r.m_summary);
        finishLastPage();
        fillPageNumbers();
        return std::move(m_doc);
    }

private:
    bool needsSnapshot() const { return !m_r.m_groups.empty() || m_r.m_summary.defined(); }

    // Every row's values are kept in case it is the last of its group; they
    // are made into a row by name only when a footer asks for them.
    void takeSnapshot()
    {
        const QStringList names = m_src.fields();
        // The layout of the saved values is worked out again only when the names change, not on
        // each row.
        if (names != m_lastNames) {
            m_lastNames = names;
            m_lastExtra.clear();
            for (const QString& f : m_afterRowFields)
                if (!names.contains(f))
                    m_lastExtra.append(f);
            m_lastValues.resize(names.size() + m_lastExtra.size());
        }
        qsizetype i = 0;
        for (const QString& f : names)
            m_lastValues[i++] = m_src.value(f);
        for (const QString& f : m_lastExtra)
            m_lastValues[i++] = m_src.value(f);
    }

    // Pairs the saved values with their names again, in the order takeSnapshot() wrote them. The
    // result points to a member that the next call overwrites.
    const QVariantMap* lastRow()
    {
        m_last.clear();
        qsizetype i = 0;
        for (const QString& f : m_lastNames)
            m_last.insert(f, m_lastValues.at(i++));
        for (const QString& f : m_lastExtra)
            m_last.insert(f, m_lastValues.at(i++));
        return &m_last;
    }

    std::vector<const Band*> bandsAfterRows() const
    {
        std::vector<const Band*> out{&m_r.m_summary, &m_r.m_pageFooter};
        for (const auto& g : m_r.m_groups)
            out.push_back(&g->footer);
        return out;
    }

    // Footers from the innermost level out to `level`, seeing the group's last row.
    void closeGroups(int level)
    {
        // During the walk the snapshot is set here and dropped afterwards, so that the new group's
        // header reads the live row. After the walk run() has set it already, and it stays for the
        // summary and the last page footer.
        const bool hadSnapshot = m_ctx.m_snapshot != nullptr;
        if (!hadSnapshot && needsSnapshot())
            m_ctx.m_snapshot = lastRow();
        flushColumns();
        for (int g = int(m_r.m_groups.size()) - 1; g >= level; --g)
            place(m_r.m_groups[g]->footer);
        if (!hadSnapshot)
            m_ctx.m_snapshot = nullptr;
    }

    void resetGroupTotals(int level)
    {
        for (const auto& t : m_r.m_totals)
            // A group total named before any group was opened follows the innermost one.
            if (t.reset == Reset::Group && (t.group < 0 ? int(m_r.m_groups.size()) - 1 : t.group) >= level)
                m_totals[t.name] = 0.0;
    }

    // Places one row. A page break is considered only at the first column, since the other columns
    // share that line's height. Totals are added before the band is emitted, so a count printed in
    // the line includes the line itself.
    void detail()
    {
        const Band& b = m_r.m_detail;
        if (b.m_when && !b.m_when(m_ctx))
            return;   // a line left out is not counted either
        ++m_ctx.m_line;
        // The line needs room before it counts, so a page total stays on its page.
        if (m_column == 0 && m_y + b.m_height > bottom() + 1e-6 && !pageIsFresh())
            breakPage();
        for (size_t i = 0; i < m_r.m_totals.size(); ++i) {
            const auto& t = m_r.m_totals[i];
            // Totals are updated in definition order, so a function can read earlier totals with
            // this row already added. Two totals of the same name share a slot and both add to it.
            if (t.isCount)
                *m_slots[i] += 1;
            else if (t.fn)
                *m_slots[i] += t.fn(m_ctx);
            else
                *m_slots[i] += m_src.value(t.field).toDouble();
        }
        const int n = m_r.m_columns;
        // With 190 mm, two columns and a 10 mm gap, each column is (190 - 10) / 2 = 90 mm wide and
        // the second starts 100 mm from the left margin.
        const qreal colW = (m_area.width() - m_r.m_columnGap * (n - 1)) / n;
        emitBand(b, m_area.left() + m_column * (colW + m_r.m_columnGap), m_y);
        if (++m_column >= n)
            flushColumns();
    }

    // Ends a row of detail columns, so the next band starts below it.
    void flushColumns()
    {
        if (m_column > 0) {
            m_y += m_r.m_detail.m_height;
            m_column = 0;
        }
    }

    qreal bottom() const
    {
        // Where body content must end. On A4 with 10 mm margins and a 6 mm footer on every page
        // that is 287 - 6 = 281 mm; a footer for the last page only reserves nothing here and is
        // dealt with in finishLastPage().
        return m_area.bottom() - (m_footerEveryPage ? m_r.m_pageFooter.m_height : 0);
    }

    // True while nothing stands below the headers. Breaking then would gain no room and leave a
    // page with headers alone. The small tolerance, here and in the fit tests, absorbs rounding
    // from adding up heights.
    bool pageIsFresh() const { return m_y <= m_bodyTop + 1e-6; }

    // A band that does not fit the rest of the page goes to the next page (a
    // band taller than a whole page is placed anyway, and cut by the paper).
    void place(const Band& b)
    {
        if (!b.defined() || (b.m_when && !b.m_when(m_ctx)))
            return;
        flushColumns();
        if (m_y + b.m_height > bottom() + 1e-6 && !pageIsFresh())
            breakPage();
        emitBand(b, m_area.left(), m_y);
        m_y += b.m_height;
    }

    void breakPage()
    {
        // The footer goes out before newPage(), which clears the page totals and raises the page
        // number the footer may print.
        if (m_footerEveryPage)
            emitBand(m_r.m_pageFooter, m_area.left(), m_area.bottom() - m_r.m_pageFooter.m_height);
        newPage();
    }

    void newPage()
    {
        const qsizetype before = m_doc.pages.isEmpty() ? 0 : m_doc.pages.last().items.size();
        m_doc.pages.append(Page{});
        m_doc.pages.last().items.reserve(before);   // pages of a list hold about as many items each
        m_ctx.m_page = int(m_doc.pages.size());
        m_y = m_area.top();
        m_column = 0;
        // Cleared before the page header is evaluated, so the header already sees the new page's
        // totals at zero.
        for (const auto& t : m_r.m_totals)
            if (t.reset == Reset::Page)
                m_totals[t.name] = 0.0;
        const Band& h = m_r.m_pageHeader;
        if (h.defined() && (m_ctx.m_page > 1 || m_r.m_headerOnFirst) && (!h.m_when || h.m_when(m_ctx))) {
            emitBand(h, m_area.left(), m_y);
            m_y += h.m_height;
        }
        m_bodyTop = m_y;
        // On the first page run() puts the title between the two headers.
        if (m_ctx.m_page > 1)
            placeColumnHeader();
    }

    void placeColumnHeader()
    {
        const Band& c = m_r.m_columnHeader;
        if (c.defined() && (!c.m_when || c.m_when(m_ctx))) {
            emitBand(c, m_area.left(), m_y);
            m_y += c.m_height;
        }
        // On the first page this also puts the title above the body's start: 10 mm margin, 12 mm
        // title and 7 mm column header give 29 mm. A first row too tall for the rest is then
        // placed there instead of leaving a page without rows.
        m_bodyTop = m_y;
    }

    void finishLastPage()
    {
        const Band& f = m_r.m_pageFooter;
        if (!f.defined())
            return;
        // A footer kept for the last page had no room reserved, so when the body reaches into its
        // place it gets a page of its own. That page is added directly, not through newPage(), and
        // so carries no headers.
        if (!m_footerEveryPage && m_y + f.m_height > m_area.bottom() + 1e-6 && !pageIsFresh()) {
            m_doc.pages.append(Page{});
            m_ctx.m_page = int(m_doc.pages.size());
        }
        emitBand(f, m_area.left(), m_area.bottom() - f.m_height);
    }

    void fillPageNumbers()
    {
        const int count = int(m_doc.pages.size());
        for (const auto& p : m_numbered) {
            Item& it = m_doc.pages[p.page].items[p.item];
            // QString::arg() fills the lowest numbered marker first, so "%1 / %2" on the third of
            // 12 pages becomes "3 / 12". The text is fitted only now, because its width depends on
            // the numbers.
            it.text = fitText(it.text.arg(p.page + 1).arg(count), it.font, it.mm.width(), it.mm.height(), false);
        }
    }

    // Evaluates a band's elements in the current context and appends them to the last page,
    // shifted to x, y. It does not move the position or check for room; callers do both. A
    // "continue" inside the switch drops the element, so empty texts, pictures and barcodes leave
    // no item behind.
    void emitBand(const Band& b, qreal x, qreal y)
    {
        QList<Item>& items = m_doc.pages.last().items;
        for (const auto& e : b.m_elements) {
            if (e.when && !e.when(m_ctx))
                continue;
            Item it;
            it.kind = e.kind;
            it.mm = e.rect.translated(x, y);
            it.font = e.font;
            it.align = e.align;
            it.penMm = e.pen;
            switch (e.kind) {
            case Item::Text:
                if (e.pageNumber) {
                    it.text = e.text;   // filled in at the end
                    // The item's index is the list's size before the append below. Nothing may
                    // later be inserted ahead of it or removed, or fillPageNumbers() would write
                    // into another item.
                    m_numbered.push_back({int(m_doc.pages.size()) - 1, int(items.size())});
                } else {
                    it.text = fitText(e.expr ? e.expr(m_ctx) : e.text, e.font, e.rect.width(), e.rect.height(), e.wrap);
                    if (it.text.isEmpty())
                        continue;
                }
                break;
            case Item::Picture:
                if (!e.image.isNull()) {
                    it.image = e.image;
                } else {
                    const QVariant v = m_ctx.value(e.text);
                    // The picture's bytes are kept as they came; render() decodes them when the
                    // page is painted.
                    it.data = v.toByteArray();
                    if (it.data.isEmpty())
                        continue;
                }
                break;
            case Item::Barcode:
                it.text = ean13Digits(m_ctx.value(e.text).toString());
                if (it.text.isEmpty())
                    continue;
                break;
            default:
                break;
            }
            items.append(std::move(it));
        }
    }

    struct Numbered {
        int page;
        int item;
    };

    const Report& m_r;
    Source& m_src;
    Document m_doc;
    Context m_ctx;
    QHash<QString, double> m_totals;
    // These point into the hash, so after the constructor no name may be added and the hash must
    // not be copied: Qt's implicit sharing would detach on the next write and leave the pointers
    // on the old data.
    std::vector<double*> m_slots;   // each total's place in m_totals, in definition order
    FormatCache m_formats;
    QVariantMap m_last;
    QStringList m_lastNames;
    QStringList m_lastExtra;    // fields after-row bands read that the row does not list
    QVariantList m_lastValues;  // the last row's values: its names, then the extra ones
    QStringList m_afterRowFields;   // read by bands after the rows, beyond a row's own fields
    QRectF m_area;
    qreal m_y = 0;
    qreal m_bodyTop = 0;
    int m_column = 0;
    bool m_footerEveryPage = false;
    std::vector<Numbered> m_numbered;

    friend class Report;
};

Document Report::layout(Source& data) const
{
    // The Report is only read, so it can be laid out again with another source; the source is
    // moved through its rows.
    return Layouter(*this, data).run();
}

} // namespace report
