/*
 * Turns a value into the text of a report cell. formatValue picks the route: plain text without a
 * mask; for a date mask, readStamp parses the value and formatStamp writes it out; otherwise the
 * value goes as a number to common::FormatFloat. A value that cannot be read the way its mask asks
 * falls back to its own text, so the caller is not told of a failure. formatDateTime needs no
 * parsing and goes straight to formatStamp. No state is kept between calls.
 */
#include "platform/report/Format.h"
#include "base/uCommon.h"

namespace report {

bool isDateMask(const QString& mask)
{
    // A letter inside quotes is text and does not count, so "0 'days'" is still a number mask. A
    // quote that is never closed covers the rest of the mask.
    bool quoted = false;
    QChar quote;
    for (QChar c : mask) {
        if (quoted) {
            if (c == quote)
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoted = true;
            quote = c;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 'y': case 'm': case 'd': case 'h': case 'n': case 's':
            return true;
        default:
            break;
        }
    }
    return false;
}

namespace {

// The shapes dates and times are kept in by the store. Read as a plain date
// and time: a QDateTime in local time would ask the time zone on every cell.
struct Stamp {
    // Kept when the value holds only a time; it is day zero of Delphi's date type. A date without
    // a time keeps midnight.
    QDate date{1899, 12, 30};
    QTime time{0, 0};
    bool ok = false;
};

Stamp readStamp(const QVariant& v)
{
    Stamp s;
    switch (v.metaType().id()) {
    case QMetaType::QDateTime:
        s.date = v.toDateTime().date();
        s.time = v.toDateTime().time();
        s.ok = s.date.isValid();
        return s;
    case QMetaType::QDate:
        s.date = v.toDate();
        s.ok = s.date.isValid();
        return s;
    case QMetaType::QTime:
        s.time = v.toTime();
        s.ok = s.time.isValid();
        return s;
    default:
        break;
    }
    // Text is told apart by its length and dashes: "2024-03-05 09:30" leaves "09:30", five
    // characters, read as hh:mm, while a longer rest is read with seconds. Text that fits no shape
    // leaves ok false, and formatValue then shows it unchanged.
    const QString t = v.toString().trimmed();
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        s.date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!s.date.isValid())
            return s;
        if (t.size() == 10) {
            s.ok = true;
            return s;
        }
        const QString rest = t.mid(11);
        if (t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T'))
            return s;
        s.time = QTime::fromString(rest, rest.size() > 5 ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
        s.ok = s.time.isValid();
        return s;
    }
    if (t.size() == 5 || t.size() == 8) {
        s.time = QTime::fromString(t, t.size() > 5 ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
        s.ok = s.time.isValid();
    }
    return s;
}

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString formatStamp(const QDate& d, const QTime& t, const QString& mask)
{
    QString out;
    bool afterHour = false;   // "mm" right after an hour means minutes
    int i = 0;
    const int n = int(mask.size());
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && mask.at(k).toLower() == c)
            ++k;
        return k - i;
    };
    while (i < n) {
        const QChar c = mask.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = int(mask.indexOf(c, i + 1));
            out += mask.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // A run of one letter, in either case, is taken at once and its length picks the form:
        // March is 03 for "mm" and 3 for "m".
        const int len = run(lc);
        switch (lc.unicode()) {
        case 'y':
            out += len <= 2 ? two(d.year() % 100) : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'm':
            if (afterHour)
                out += len >= 2 ? two(t.minute()) : QString::number(t.minute());
            else
                out += len >= 2 ? two(d.month()) : QString::number(d.month());
            afterHour = false;
            break;
        case 'd':
            out += len >= 2 ? two(d.day()) : QString::number(d.day());
            break;
        case 'h':
            out += len >= 2 ? two(t.hour()) : QString::number(t.hour());
            afterHour = true;
            i += len;
            continue;
        case 'n':
            out += len >= 2 ? two(t.minute()) : QString::number(t.minute());
            break;
        case 's':
            out += len >= 2 ? two(t.second()) : QString::number(t.second());
            break;
        default:
            out += mask.mid(i, len);
            i += len;
            continue;   // a separator keeps "hh:mm" reading as minutes
        }
        // A year, day, minute or second ends the hour's claim on the next "m": the last part of
        // "hh:nn mm" is the month, while in "hh:mm" the colon leaves the flag set.
        if (lc != QLatin1Char('h') && lc != QLatin1Char('m'))
            afterHour = false;
        i += len;
    }
    return out;
}

} // namespace

QString formatDateTime(const QDateTime& at, const QString& mask)
{
    return formatStamp(at.date(), at.time(), mask);
}

QString formatValue(const QVariant& value, const QString& mask)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (mask.isEmpty()) {
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
        if (value.metaType().id() == QMetaType::Double)
            return QString::number(value.toDouble(), 'g', 15);
        return value.toString();
    }
    if (isDateMask(mask)) {
        const Stamp at = readStamp(value);
        return at.ok ? formatStamp(at.date, at.time, mask) : value.toString();
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) {
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return QString();
        const double again = t.toDouble(&ok);
        return ok ? common::FormatFloat(mask, again) : value.toString();
    }
    return common::FormatFloat(mask, number);
}

} // namespace report
