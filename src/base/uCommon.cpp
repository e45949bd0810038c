/*
 * Cuts and searches text, checks dates and resident numbers, converts windows-949 bytes to Johab
 * and formats numbers by a picture string. Date texts go through parseDate(), so WeekName() and
 * IsDateText() accept the same shape. FormatFloat() splits its format into sections, asks
 * isZeroAt() whether the value rounds to zero, and passes one section with the absolute value to
 * formatSection(); both helpers read the digit places with shapeOf() and round with
 * decimalDigits(). The functions share no changing state and report bad input through their
 * results.
 */
#include "base/uCommon.h"
#include "base/CodePage.h"
#include <QStringDecoder>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace common {

namespace {

// Strict "YYYY-MM-DD": masked edits hand us "2026-1-5" or "    -  -", which
// QDate::fromString would partly accept.
QDate parseDate(const QString& text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return QDate();
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QDate();
            parts[p] = parts[p] * 10 + (c.unicode() - '0');
        }
    // QDate turns an impossible day such as 2025-02-29 into an invalid date, which the callers
    // test for.
    return QDate(parts[0], parts[1], parts[2]);
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

QString WeekName(const QDate& date)
{
    static const char16_t* const names[] = {u"일", u"월", u"화", u"수", u"목", u"금", u"토"};
    if (!date.isValid())
        return QString();
    // dayOfWeek() runs Monday=1..Sunday=7; Sunday comes first here.
    return QString::fromUtf16(names[date.dayOfWeek() % 7]);
}

QString WeekName(const QString& dateText) { return WeekName(parseDate(dateText)); }

QString RemoveAll(const QString& text, const QString& part)
{
    // An empty part would be found at every position without moving the search on, so the loop
    // below would not end.
    if (part.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // The search resumes behind each match in the original text, so pieces that join up are not
    // matched again: removing "ab" from "aabb" leaves "ab".
    for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, from)) {
        out += QStringView(text).mid(from, at - from);
        from = at + part.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

int PosN(const QString& text, const QString& part, int n)
{
    if (n < 1 || part.isEmpty())
        return 0;
    // Starts one part length before the text, so the first search begins at 0. For the second "-"
    // in "a-b-c" the matches are at 1 and 3, and the result is 4.
    qsizetype at = -part.size();
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(part, at + part.size());
        if (at < 0)
            return 0;
    }
    return int(at) + 1;
}

QString LeftStr(const QString& text, int n)
{
    if (n < 1 || text.size() < n)
        return QString();
    return text.left(n);
}

QString RightStr(const QString& text, int n)
{
    if (n < 1 || text.size() < n)
        return QString();
    return text.right(n);
}

QString MidStr(const QString& text, int from, int count)
{
    if (count < 1 || text.isEmpty())
        return QString();
    const int len = int(text.size());
    // A start past the end moves to the last character: MidStr("abcde", 9, 1) gives "e", while a
    // count of 2 from there gives an empty string.
    from = qBound(1, from, len);
    if (len - from + 1 < count)
        return QString();
    return text.mid(from - 1, count);
}

bool IsInteger(const QString& text)
{
    // Only leading blanks are skipped; " 12" is an integer, but "12 " fails at the digit test.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return false;
    // INT_MIN has one more step than INT_MAX.
    const qint64 limit = negative ? qint64(2147483648LL) : qint64(2147483647LL);
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (!isAsciiDigit(text.at(i)))
            return false;
        value = value * 10 + (text.at(i).unicode() - '0');
        // Tested after each digit, so value stays far below the qint64 range however long the text
        // is.
        if (value > limit)
            return false;
    }
    return true;
}

bool IsDateText(const QString& text)
{
    // A half-filled mask such as "2026-01-  " has 8 characters without its blanks and stops here.
    if (RemoveAll(text, QStringLiteral(" ")).size() <= 9)
        return false;
    return parseDate(text).isValid();
}

JuminResult CheckJumin(const QString& text)
{
    JuminResult r;
    QString s;
    for (QChar c : text)
        if (!c.isSpace())
            s += c;
    // Six digits, a separator and seven digits. Blanks are already gone, so a number with a blank
    // as separator has 13 characters left and stays Invalid, the initial status.
    if (s.size() != 14)
        return r;
    int d[13];
    // k falls one behind i after the separator, so d[6] is the seventh digit and d[12] the check
    // digit.
    for (int i = 0, k = 0; i < 14; ++i) {
        if (i == 6)
            continue; // the separator, whatever the clerk typed there
        if (!isAsciiDigit(s.at(i))) {
            r.status = JuminResult::Broken;
            r.error = QStringLiteral("주민등록번호에 숫자가 아닌 글자가 있습니다.");
            return r;
        }
        d[k++] = s.at(i).unicode() - '0';
    }
    static const int weights[12] = {2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += weights[i] * d[i];
    // The outer % 10 folds the two-digit results: a remainder of 0 gives 11 and so 1, a remainder
    // of 1 gives 10 and so 0, and a remainder of 4 gives 7.
    if ((11 - sum % 11) % 10 != d[12])
        return r;

    QString century;
    switch (d[6]) {
    case 1: r.sex = QStringLiteral("남"); century = QStringLiteral("19"); break;
    case 2: r.sex = QStringLiteral("여"); century = QStringLiteral("19"); break;
    case 3: r.sex = QStringLiteral("남"); century = QStringLiteral("20"); break;
    case 4: r.sex = QStringLiteral("여"); century = QStringLiteral("20"); break;
    default:
        // Foreigners' and pre-1900 codes pass the checksum but are not ours to read.
        r.status = JuminResult::Broken;
        r.error = QStringLiteral("주민등록번호의 성별 자리가 올바르지 않습니다.");
        return r;
    }
    r.status = JuminResult::Valid;
    r.birthDate = century + s.mid(0, 2) + QLatin1Char('-') + s.mid(2, 2) + QLatin1Char('-') + s.mid(4, 2);
    return r;
}

// The display and printer firmware take Johab. Hangul syllables are converted
// by formula; anything else in a two-byte slot follows the firmware's own
// rule: symbol rows pass through, Hanja and later rows (and stray pairs)
// become two blanks so the column width stays the same.
QByteArray HangulToJohab(const QByteArray& wansung)
{
    // Indexed by the vowel number 0 to 20. The codes skip 8, 9, 16, 17, 24 and 25, so they need a
    // table instead of an offset.
    static const unsigned char jungCode[21] = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                               18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
    QStringDecoder decoder("windows-949", QStringDecoder::Flag::Stateless);
    QByteArray out;
    out.reserve(wansung.size());
    const qsizetype size = wansung.size();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char first = uchar(wansung.at(i));
        // The firmware starts a pair at 0x88; windows-949 leads from 0x81,
        // and starting later would split extended syllables in two.
        if (first < 0x81 || first > 0xFE || i + 1 >= size) {
            // Single bytes, and a lead byte at the very end with no partner, are copied unchanged.
            out += char(first);
            continue;
        }
        const unsigned char second = uchar(wansung.at(i + 1));
        // i now stands on the second byte, so the pair starts at i - 1 and the loop's own step
        // reaches the next character.
        ++i;
        const QString ch = decoder.decode(QByteArrayView(wansung.constData() + i - 1, 2));
        if (ch.size() == 1 && ch.at(0).unicode() >= 0xAC00 && ch.at(0).unicode() <= 0xD7A3) {
            // Unicode orders syllables as initial * 588 + vowel * 28 + final. U+D55C is number
            // 10588, which gives initial 18, vowel 0 and final 4.
            const int syllable = ch.at(0).unicode() - 0xAC00;
            const int cho = syllable / 588;
            const int jung = (syllable % 588) / 28;
            const int jong = syllable % 28;
            // No final has code 1, and code 18 is left out: final 16 becomes 17 and final 17
            // becomes 19.
            const int jongCode = jong == 0 ? 1 : (jong <= 16 ? jong + 1 : jong + 2);
            // The high bit is followed by three five-bit fields. For U+D55C these are 20, 3 and 5,
            // making 0xD065, written high byte first.
            const int code = 0x8000 | (cho + 2) << 10 | jungCode[jung] << 5 | jongCode;
            out += char(code >> 8);
            out += char(code & 0xFF);
            continue;
        }
        if (first < 0xA1 && second < 0xA1) {
            out += "  ";
            continue;
        }
        // Counts cells from row 0xB0. Symbol pair 0xA1A1 gives -1410 and passes through; Hanja
        // pair 0xCAA1 gives 2444 and becomes blanks.
        const int n = (first - 0xB0) * 94 + (second - 0xA1);
        if (n >= 2350) {
            out += "  ";
        } else {
            out += char(first);
            out += char(second);
        }
    }
    return out;
}

QByteArray HangulToJohab(const QString& text) { return HangulToJohab(codepage::toCp949(text)); }

namespace {

// |value| as a plain decimal: integer digits (no leading zeros) and exactly
// `decimals` fraction digits, rounded half away from zero. Rounding works on
// the 15 significant digits a double holds reliably, so 1.005 with two
// decimals gives 1.01 as the clerk expects, not 1.00.
void decimalDigits(double value, int decimals, QByteArray* intPart, QByteArray* fracPart)
{
    char buf[40];
    // One digit before the point and 14 after it make the 15 significant digits. The loop below
    // collects digits only, so the locale's decimal sign does not matter.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    QByteArray digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    // 1234.5 prints with exponent 3, so point is 4. For 0.05 the exponent is -2 and point is -1;
    // one zero is put in front and point becomes 0.
    int point = (*p == 'e' ? std::atoi(p + 1) : 0) + 1; // digits before the decimal point
    if (point < 0) {
        digits.prepend(QByteArray(-point, '0'));
        point = 0;
    }
    const int keep = point + decimals;
    if (digits.size() < keep)
        digits.append(QByteArray(keep - digits.size(), '0'));
    if (digits.size() > keep) {
        // For 1.005 with two decimals, point is 1 and keep is 3; the digit at index 3 is '5', so
        // "100" becomes "101".
        const bool up = digits.at(keep) >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits.at(i) == '9'; --i)
                digits[i] = '0';
            if (i >= 0) {
                digits[i] = char(digits.at(i) + 1);
            } else {
                // The carry ran past the first digit, so the integer part grows by one: 9.99 with
                // one decimal goes from "99" to "100" and reads as 10.0. With no digits kept, 0.6
                // becomes "1" the same way.
                digits.prepend('1');
                ++point;
            }
        }
    }
    // Leading zeros go, so a value below 1 has an empty integer part; formatSection() puts back
    // the zeros its section asks for.
    QByteArray ip = digits.left(point);
    qsizetype lead = 0;
    while (lead < ip.size() && ip.at(lead) == '0')
        ++lead;
    *intPart = ip.mid(lead);
    *fracPart = digits.mid(point, decimals);
}

// Digit places of one format section. ",0.0#" gives intPlaces 1, minInt 1, maxDec 2, minDec 1 and
// thousands true.
struct SectionShape {
    int intPlaces = 0;  // '0'/'#' before the point
    int minInt = 0;     // integer digits always shown
    int maxDec = 0;     // '0'/'#' after the point
    int minDec = 0;     // decimals always shown
    bool thousands = false;
};

SectionShape shapeOf(const QString& section)
{
    SectionShape s;
    bool afterPoint = false;
    int firstZero = -1;
    for (QChar c : section) {
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            s.thousands = true;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++s.maxDec;
                if (c == QLatin1Char('0'))
                    s.minDec = s.maxDec;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = s.intPlaces;
                ++s.intPlaces;
            }
        }
    }
    // Each place from the first '0' to the point is shown, even a '#': "#0#" needs two integer
    // digits.
    if (firstZero >= 0)
        s.minInt = s.intPlaces - firstZero;
    return s;
}

bool isZeroAt(double absValue, const QString& section)
{
    QByteArray ip, fp;
    decimalDigits(absValue, shapeOf(section).maxDec, &ip, &fp);
    // An empty fraction counts as zero too, since both sides of the comparison are then 0.
    return ip.isEmpty() && fp.count('0') == fp.size();
}

QString formatSection(const QString& section, double absValue)
{
    const SectionShape shape = shapeOf(section);
    QByteArray ip, fp;
    decimalDigits(absValue, shape.maxDec, &ip, &fp);
    if (ip.size() < shape.minInt)
        ip.prepend(QByteArray(shape.minInt - ip.size(), '0'));
    // Only decimals beyond the last '0' place may go: with "0.0#", 2.5 shows as "2.5" and 2 as
    // "2.0".
    while (fp.size() > shape.minDec && fp.endsWith('0'))
        fp.chop(1);

    // Integer digits fill the placeholders from the right; the first one
    // takes any surplus, so literals between placeholders ("00-00") stay put.
    const int surplus = int(ip.size()) - shape.intPlaces;
    QString out;
    int place = 0;   // integer placeholders passed
    int next = 0;    // next integer digit to write
    int dec = 0;     // fraction placeholders passed
    bool afterPoint = false;
    // The separator follows a digit that has a multiple of three digits to its right, so 1234567
    // gets one after 1 and one after 4. Where the ',' stands in the section makes no difference.
    auto putDigit = [&]() {
        const int fromRight = int(ip.size()) - next; // 1 for the units digit
        out += QLatin1Char(ip.at(next++));
        if (shape.thousands && fromRight > 1 && (fromRight - 1) % 3 == 0)
            out += QLatin1Char(',');
    };
    for (QChar c : section) {
        if (c == QLatin1Char(',')) {
            continue;
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            while (shape.intPlaces == 0 && next < ip.size()) // ".00" still shows 3.5 as 3.50
                putDigit();
            // With "0.##" a whole number has no decimals left, so 3 shows as "3" without a point.
            if (!fp.isEmpty())
                out += QLatin1Char('.');
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (dec < fp.size())
                    out += QLatin1Char(fp.at(dec));
                ++dec;
            } else {
                // With "00-00" and 12345 surplus is 1, so the first place takes two digits and the
                // result is "123-45". With too few digits surplus is negative and the leading
                // places stay empty.
                const int take = place == 0 ? qMax(0, surplus + 1) : (place + surplus >= 0 ? 1 : 0);
                for (int k = 0; k < take && next < ip.size(); ++k)
                    putDigit();
                ++place;
            }
        } else {
            // Other characters are copied as they stand, including the minus sign of a negative
            // section and a second point.
            out += c;
        }
    }
    return out;
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    // NaN and infinity are answered first because decimalDigits() would find no digits in their
    // printed form.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (format.isEmpty())
        return QString::number(value, 'g', 15);

    const QStringList sections = format.split(QLatin1Char(';'));
    const QString& positive = sections.at(0);
    const QString negative = sections.size() > 1 ? sections.at(1) : QString();
    const QString zero = sections.size() > 2 ? sections.at(2) : QString();
    const double absValue = std::fabs(value);

    // Judged after rounding, so -0.4 with no decimals shows as zero, not "-0".
    if (isZeroAt(absValue, positive))
        return formatSection(zero.isEmpty() ? positive : zero, 0.0);
    if (value < 0) {
        // Without a negative section the positive one serves, with the sign put in front of all
        // its literals.
        if (negative.isEmpty())
            return QLatin1Char('-') + formatSection(positive, absValue);
        // The section gets the absolute value and must bring its own sign: "0;(0)" shows -5 as
        // "(5)".
        return formatSection(negative, absValue);
    }
    return formatSection(positive, absValue);
}

} // namespace common
