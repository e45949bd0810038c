/*
 * Joins several PDFs into one by working directly on their bytes. parse reads a part's
 * cross-reference table into a Parsed, whose spans are offsets into that part, so the bytes must
 * not change while they are in use. joinPdfs parses all the parts first, gives the later parts'
 * objects new numbers, copies the first part's objects, passes the others through renumbered and
 * ends with a new table and trailer. A layout that parse does not expect is refused, and the
 * output is assigned only once everything has succeeded.
 */
#include "platform/report/PdfJoin.h"
#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace report {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Where a name or number ends.
bool isDelimiter(char c)
{
    return isSpace(c) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')' || c == '%';
}

// A non-negative number at i (after white space), i moved past it; -1 when
// there is none or it is out of range.
qint64 readNumber(const QByteArray& d, qsizetype& i, qsizetype end)
{
    while (i < end && isSpace(d.at(i)))
        ++i;
    if (i >= end || !isDigit(d.at(i)))
        return -1;
    qint64 n = 0;
    while (i < end && isDigit(d.at(i))) {
        n = n * 10 + (d.at(i) - '0');
        // Tested at each digit, so n stays far below the qint64 limit however long the run of
        // digits is.
        if (n > (qint64(1) << 40))
            return -1;
        ++i;
    }
    return n;
}

bool startsWithAt(const QByteArray& d, qsizetype i, const char* s, qsizetype end)
{
    const qsizetype n = qsizetype(qstrlen(s));
    return i >= 0 && i + n <= end && QByteArrayView(d.constData() + i, n) == QByteArrayView(s, n);
}

// Where s first occurs in [from, to), or -1: a search never runs past its object.
qsizetype find(const QByteArray& d, const char* s, qsizetype from, qsizetype to)
{
    if (from < 0 || to <= from)
        return -1;
    const qsizetype at = QByteArrayView(d.constData() + from, to - from).indexOf(QByteArrayView(s));
    return at < 0 ? -1 : from + at;
}

// "key n 0 R" inside [from, to): n, or -1.
qint64 refAfter(const QByteArray& d, const char* key, qsizetype from, qsizetype to)
{
    const qsizetype k = find(d, key, from, to);
    if (k < 0)
        return -1;
    qsizetype i = k + qsizetype(qstrlen(key));
    const qint64 n = readNumber(d, i, to);
    if (n < 0 || readNumber(d, i, to) != 0)
        return -1;
    while (i < to && isSpace(d.at(i)))
        ++i;
    return startsWithAt(d, i, "R", to) ? n : -1;
}

// A half-open byte range. The default is empty, which is what parse gets for an object number it
// does not know.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

struct Parsed {
    const QByteArray* data = nullptr;
    qsizetype headerEnd = 0;           // the header: up to the first object
    std::map<qint64, Span> objects;    // number → its bytes, "n 0 obj" to the next object
    qint64 info = -1;
    qint64 root = -1;
    qint64 pages = -1;
    std::vector<qint64> kids;
    qsizetype kidsBegin = 0, kidsEnd = 0;      // inside the page tree's "[ … ]"
    qsizetype countBegin = 0, countEnd = 0;    // the page tree's /Count number
};

bool parse(const QByteArray& d, Parsed& p)
{
    p.data = &d;
    const qsizetype sx = d.lastIndexOf("startxref");
    if (sx < 0)
        return false;
    qsizetype i = sx + 9;
    const qint64 xref = readNumber(d, i, d.size());
    // The offset must lead back to a classic table; a file with a cross-reference stream has an
    // object there and is refused.
    if (xref <= 0 || xref >= sx || !startsWithAt(d, xref, "xref", sx))
        return false;
    i = qsizetype(xref) + 4;
    std::vector<std::pair<qint64, qsizetype>> offsets;
    for (;;) {
        while (i < sx && isSpace(d.at(i)))
            ++i;
        if (startsWithAt(d, i, "trailer", sx))
            break;
        const qint64 first = readNumber(d, i, sx);
        const qint64 count = readNumber(d, i, sx);
        if (first < 0 || count < 0 || count > sx / 18)
            return false;
        for (qint64 k = 0; k < count; ++k) {
            const qint64 off = readNumber(d, i, sx);
            const qint64 gen = readNumber(d, i, sx);
            while (i < sx && isSpace(d.at(i)))
                ++i;
            if (off < 0 || gen < 0 || i >= sx)
                return false;
            const char kind = d.at(i++);
            if (kind == 'n') {
                // References are matched as "n 0 R" later on, so an object in use must have
                // generation 0. It must also lie before the table, where the last object is taken
                // to end.
                if (gen != 0 || off >= xref)
                    return false;
                offsets.push_back({first + k, qsizetype(off)});
            } else if (kind != 'f') {
                return false;
            }
        }
    }
    const qsizetype trailer = i;
    // Updates, encryption and cross-reference streams are not what QPdfWriter writes.
    for (const char* unknown : {"/Prev", "/Encrypt", "/XRefStm"})
        if (find(d, unknown, trailer, sx) >= 0)
            return false;
    p.root = refAfter(d, "/Root", trailer, sx);
    p.info = refAfter(d, "/Info", trailer, sx);
    if (p.root < 0 || offsets.empty())
        return false;
    // In file order each object ends where the next begins, and the last at the table: offsets 15
    // and 120 with the table at 300 give [15, 120) and [120, 300).
    std::sort(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    p.headerEnd = offsets.front().second;
    for (size_t k = 0; k < offsets.size(); ++k) {
        const qsizetype begin = offsets[k].second;
        const qsizetype end = k + 1 < offsets.size() ? offsets[k + 1].second : qsizetype(xref);
        qsizetype j = begin;
        // The bytes at an offset must carry the number the table claims. Two entries with one
        // offset leave an empty span and fail here too; a repeated number fails at emplace.
        if (readNumber(d, j, end) != offsets[k].first || readNumber(d, j, end) != 0)
            return false;
        while (j < end && isSpace(d.at(j)))
            ++j;
        if (!startsWithAt(d, j, "obj", end) || !p.objects.emplace(offsets[k].first, Span{begin, end}).second)
            return false;
    }
    // An unknown number gives an empty span, in which refAfter finds nothing and returns -1, so a
    // broken chain ends at the test on pages.
    auto object = [&](qint64 n) { return p.objects.count(n) ? p.objects.at(n) : Span{}; };
    const Span root = object(p.root);
    p.pages = refAfter(d, "/Pages", root.begin, root.end);
    const Span pages = object(p.pages);
    if (pages.end <= pages.begin)
        return false;
    const qsizetype kids = find(d, "/Kids", pages.begin, pages.end);
    const qsizetype open = kids < 0 ? -1 : find(d, "[", kids, pages.end);
    const qsizetype close = open < 0 ? -1 : find(d, "]", open, pages.end);
    if (kids < 0 || open < 0 || close < 0)
        return false;
    p.kidsBegin = open + 1;
    p.kidsEnd = close;
    for (qsizetype k = p.kidsBegin;;) {
        while (k < close && isSpace(d.at(k)))
            ++k;
        if (k == close)
            break;
        const qint64 n = readNumber(d, k, close);
        if (n < 0 || readNumber(d, k, close) != 0)
            return false;
        while (k < close && isSpace(d.at(k)))
            ++k;
        if (!startsWithAt(d, k, "R", close) || !p.objects.count(n))
            return false;
        ++k;
        p.kids.push_back(n);
    }
    while (p.kidsBegin < close && isSpace(d.at(p.kidsBegin)))
        ++p.kidsBegin;
    const qsizetype count = find(d, "/Count", pages.begin, pages.end);
    if (count < 0)
        return false;
    qsizetype c = count + 6;
    while (c < pages.end && isSpace(d.at(c)))
        ++c;
    p.countBegin = c;
    // The count must equal the number of direct kids. This refuses a nested tree whose kids hold
    // several pages, since the join treats the list as flat.
    if (readNumber(d, c, pages.end) != qint64(p.kids.size()))
        return false;
    p.countEnd = c;
    return true;
}

// A subset name's six capitals from an object number, as QPdfWriter makes
// them, so the parts' subsets keep names of their own.
QByteArray subsetTag(qint64 n)
{
    // Base 26 with the lowest digit first: 27 gives BBAAAA. Numbers that are 26 to the sixth apart
    // share a tag, so renumbered tests for clashes.
    QByteArray tag(6, 'A');
    for (int i = 0; i < 6; ++i) {
        tag[i] = char('A' + n % 26);
        n /= 26;
    }
    return tag;
}

// The object's bytes with its own number and its references mapped; the
// stream's bytes are copied as they are. False for a reference to an
// object the map does not have.
bool renumbered(const QByteArray& d, const Span& s, const std::map<qint64, qint64>& map, std::set<QByteArray>& tags,
                QByteArray& out)
{
    // Numbers are rewritten only ahead of the stream keyword, since stream bytes can look like
    // references by chance. An object without a stream is rewritten to its end.
    qsizetype headEnd = find(d, "stream", s.begin, s.end);
    if (headEnd < 0)
        headEnd = s.end;
    QByteArray head;
    head.reserve(headEnd - s.begin + 16);
    for (qsizetype i = s.begin; i < headEnd;) {
        const char c = d.at(i);
        // A digit starts a number only after a delimiter, so the 12 in /F12 and the fraction of
        // 1.5 are copied as they stand.
        if (!isDigit(c) || (i > s.begin && !isDelimiter(d.at(i - 1)))) {
            head += c;
            ++i;
            continue;
        }
        qsizetype j = i;
        const qint64 n = readNumber(d, j, headEnd);
        qsizetype k = j;
        const bool ref = n >= 0 && readNumber(d, k, headEnd) == 0 && k < headEnd && isSpace(d.at(k));
        while (ref && k < headEnd && isSpace(d.at(k)))
            ++k;
        // Both "12 0 R" and the object's own "12 0 obj" give 12 to map. In "[0 0 595 842]" neither
        // word follows, so the numbers are kept.
        const bool isRef = ref && ((startsWithAt(d, k, "R", headEnd) && (k + 1 >= headEnd || isDelimiter(d.at(k + 1))))
                                   || startsWithAt(d, k, "obj", headEnd));
        if (!isRef) {
            head += QByteArrayView(d.constData() + i, j - i);
            i = j;
            continue;
        }
        auto to = map.find(n);
        // A later part's catalogue and information objects are left out of its map, so a reference
        // to either fails the whole join.
        if (to == map.end())
            return false;
        head += QByteArray::number(to->second);
        i = j;
    }
    // The font's subset name follows its descriptor's new number.
    const qsizetype name = head.indexOf("/FontName /");
    // The tag starts eleven characters in, and the plus sign after its six letters marks a subset
    // name. head already begins with the new object number, which is read back as own.
    if (name >= 0 && name + 11 + 7 <= head.size() && head.at(name + 11 + 6) == '+') {
        qsizetype k = 0;
        const qint64 own = readNumber(head, k, head.size());
        QByteArray tag = subsetTag(own);
        // A taken tag is hashed into another until a free one turns up; the bit mask keeps the
        // number non-negative, as the capitals need.
        while (tags.count(tag))
            tag = subsetTag(qint64(qHash(tag)) & 0x7fffffff);
        tags.insert(tag);
        head.replace(name + 11, 6, tag);
    }
    out += head;
    out += QByteArrayView(d.constData() + headEnd, s.end - headEnd);
    return true;
}

} // namespace

bool joinPdfs(const QList<QByteArray>& parts, QByteArray* out)
{
    if (parts.isEmpty() || !out)
        return false;
    std::vector<Parsed> parsed(parts.size());
    for (qsizetype k = 0; k < parts.size(); ++k)
        if (!parse(parts[k], parsed[k]))
            return false;
    const Parsed& head = parsed.front();
    const QByteArray& first = parts.front();

    // New numbers: the first part keeps its own; each later part's objects
    // follow, its page tree becomes the first's, its catalogue and
    // information go.
    std::vector<std::map<qint64, qint64>> maps(parts.size());
    // The map is sorted, so its last key is the highest number. If that is 9 and the next part has
    // catalogue 1, information 2, page tree 3 and pages 4 and 5, then 3 maps to the first part's
    // page tree, 4 to 10 and 5 to 11.
    qint64 next = head.objects.rbegin()->first + 1;
    for (const auto& o : head.objects)
        maps[0][o.first] = o.first;
    std::vector<qint64> kids = head.kids;
    for (size_t k = 1; k < parsed.size(); ++k) {
        const Parsed& p = parsed[k];
        for (const auto& o : p.objects) {
            if (o.first == p.root || o.first == p.info)
                continue;
            maps[k][o.first] = o.first == p.pages ? head.pages : next++;
        }
        // Needs the part's finished map. Appending in part order sets the page order of the
        // result.
        for (qint64 kid : p.kids)
            kids.push_back(maps[k].at(kid));
    }

    // The first part's fonts keep their names, so their tags are reserved before any later font is
    // renamed.
    std::set<QByteArray> tags;
    for (const auto& o : head.objects) {
        const qsizetype name = find(first, "/FontName /", o.second.begin, o.second.end);
        if (name >= 0 && name + 17 < o.second.end)
            tags.insert(first.mid(name + 11, 6));
    }

    QByteArray joined;
    qsizetype total = 0;
    for (const QByteArray& part : parts)
        total += part.size();
    joined.reserve(total + qsizetype(kids.size()) * 12 + 4096);
    joined += QByteArrayView(first.constData(), head.headerEnd);
    std::map<qint64, qsizetype> offsets;
    for (const auto& o : head.objects) {
        offsets[o.first] = joined.size();
        if (o.first != head.pages) {
            joined += QByteArrayView(first.constData() + o.second.begin, o.second.end - o.second.begin);
            continue;
        }
        // The page tree with every part's pages.
        joined += QByteArrayView(first.constData() + o.second.begin, head.kidsBegin - o.second.begin);
        // Only the kids and the count are replaced: pages 4 and 10 give "4 0 R" and "10 0 R" with
        // a count of 2.
        for (qint64 kid : kids)
            joined += QByteArray::number(kid) + " 0 R\n";
        joined += QByteArrayView(first.constData() + head.kidsEnd, head.countBegin - head.kidsEnd);
        joined += QByteArray::number(qint64(kids.size()));
        joined += QByteArrayView(first.constData() + head.countEnd, o.second.end - head.countEnd);
    }
    for (size_t k = 1; k < parsed.size(); ++k) {
        const Parsed& p = parsed[k];
        for (const auto& o : p.objects) {
            if (o.first == p.root || o.first == p.info || o.first == p.pages)
                continue;
            offsets[maps[k].at(o.first)] = joined.size();
            if (!renumbered(parts[qsizetype(k)], o.second, maps[k], tags, joined))
                return false;
        }
    }
    const qint64 size = offsets.rbegin()->first + 1;
    const qsizetype xref = joined.size();
    joined += "xref\n0 " + QByteArray::number(size) + "\n";
    // A reader finds an entry by its position, so unused numbers need a line too and become free
    // entries. Lines are 20 bytes long: offset 1234 becomes "0000001234 00000 n " and a line feed.
    for (qint64 n = 0; n < size; ++n) {
        auto at = offsets.find(n);
        if (at == offsets.end())
            joined += "0000000000 65535 f \n";
        else
            joined += QByteArray::number(qint64(at->second)).rightJustified(10, '0') + " 00000 n \n";
    }
    joined += "trailer\n<<\n/Size " + QByteArray::number(size) + "\n";
    if (head.info >= 0)
        joined += "/Info " + QByteArray::number(head.info) + " 0 R\n";
    joined += "/Root " + QByteArray::number(head.root) + " 0 R\n>>\nstartxref\n" + QByteArray::number(qint64(xref))
              + "\n%%EOF\n";
    *out = std::move(joined);
    return true;
}

// The kids give the page count because parse accepts them only when they match /Count. A refused
// file gives -1, which stays distinct from 0 for an empty page tree.
int pdfPageCount(const QByteArray& pdf)
{
    Parsed p;
    return parse(pdf, p) ? int(p.kids.size()) : -1;
}

} // namespace report
