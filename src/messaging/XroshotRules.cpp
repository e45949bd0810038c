/*
 * Turns customer rows into reachable recipients, cuts those into batches the service takes, and
 * works out message lengths and send times. Names and numbers are normalised in loadRecipients;
 * buildBatches takes them as they are and only joins, counts and measures them. One byte measure
 * serves both the batch limit and the message limit. Nothing is kept between calls, and the two
 * time functions also depend on the clock.
 */
#include "messaging/XroshotRules.h"

#include "base/Clock.h"
#include "base/CodePage.h"
#include "store/DataSet.h"

namespace messaging {

namespace {

QString digitsOf(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

// Works on UTF-16 units, so a character made of a surrogate pair counts 4.
int charBytes(QChar c) { return c.unicode() < 0x80 ? 1 : 2; }

const QString kTimeFormat = QStringLiteral("yyyyMMddHHmmss");

} // namespace

QString recipientName(const QString& name)
{
    QString out = name;
    out.remove(QLatin1Char(' ')).remove(QLatin1Char(':')).remove(QLatin1Char(';'));
    return out.isEmpty() ? QStringLiteral("성명없음") : out;
}

QString homeNumber(const QString& text)
{
    const QString d = digitsOf(text);
    return d.size() >= 9 && d.startsWith(QLatin1Char('0')) ? d : QString();
}

QString mobileNumber(const QString& text)
{
    const QString d = digitsOf(text);
    return d.size() >= 10 && d.startsWith(QLatin1String("01")) ? d : QString();
}

RecipientList loadRecipients(int source, store::DataSet& rows, const std::function<void(int, int)>& progress)
{
    const bool analysis = source == FromAnalysis;
    // Columns are looked up before the loop, so a missing field throws before any row is read or
    // progress reported.
    auto col = [&rows](const char* name) { return rows.fieldByName(QString::fromLatin1(name)).index(); };
    const int name = col(analysis ? "Name" : "gName");
    const int mobile = col(analysis ? "Handphone" : "HandPhone");
    QVector<int> home;
    if (analysis)
        home = {col("Tel11"), col("Tel12"), col("Tel13")};
    else
        home = {col("Tel")};

    RecipientList out;
    const int total = rows.recordCount();
    out.rows.reserve(total);
    for (int r = 0; r < total; ++r) {
        // The parts are joined before the check, since "02", "123" and "4567" pass only together,
        // as "021234567".
        QString tel;
        for (int c : home)
            tel += rows.valueAt(r, c).toString();
        Recipient p;
        p.home = homeNumber(tel);
        p.mobile = mobileNumber(rows.valueAt(r, mobile).toString());
        if (p.home.isEmpty() && p.mobile.isEmpty()) {
            ++out.skipped;
        } else {
            p.name = recipientName(rows.valueAt(r, name).toString());
            out.rows.append(p);
        }
        // Skipped rows are reported too, so a list with rows in it ends on (total, total).
        if (progress)
            progress(r + 1, total);
    }
    return out;
}

BatchPlan buildBatches(const QVector<Recipient>& rows, MessageKind kind, PreferredNumber prefer)
{
    BatchPlan plan;
    int lastBytes = 0;
    for (const Recipient& p : rows) {
        if (!p.selected)
            continue;
        QString number;
        if (kind == MessageKind::Text)
            number = p.mobile;
        else if (prefer == PreferredNumber::Mobile)
            number = p.mobile.isEmpty() ? p.home : p.mobile;
        else
            number = p.home.isEmpty() ? p.mobile : p.home;
        if (number.isEmpty())
            continue;
        const QString entry = p.name + QLatin1Char(':') + number + QLatin1Char(';');
        // A three-syllable name with an 11-digit number takes 6 + 1 + 11 + 1 = 19 bytes, so 100 of
        // them make 1900 and the entry limit closes the batch before the 3300 bytes do.
        const int bytes = messageBytes(entry);
        Batch* last = plan.batches.isEmpty() ? nullptr : &plan.batches.last();
        if (!last || last->count >= BatchPlan::kMaxEntries
            || (last->count > 0 && lastBytes + bytes > BatchPlan::kMaxBytes)) {
            if (plan.batches.size() == BatchPlan::kMaxBatches) {
                // A fresh plan is returned, so batches already built cannot be sent as if they
                // were the whole list.
                BatchPlan refused;
                refused.tooMany = true;
                return refused;
            }
            plan.batches.append(Batch());
            last = &plan.batches.last();
            lastBytes = 0;
        }
        last->recipients += entry;
        lastBytes += bytes;
        ++last->count;
        ++plan.total;
    }
    return plan;
}

int messageBytes(const QString& text)
{
    int n = 0;
    for (QChar c : text)
        n += charBytes(c);
    return n;
}

QString cutToBytes(const QString& text, int limit)
{
    int n = 0;
    int i = 0;
    // With limit 80, 79 ASCII characters and then a Hangul syllable stop here at 79 + 2 > 80,
    // leaving 79 bytes.
    for (; i < text.size(); ++i) {
        const int w = charBytes(text.at(i));
        if (n + w > limit)
            break;
        n += w;
    }
    return text.left(i);
}

QString sendTime(const Schedule& schedule)
{
    const QDateTime now = Clock::now();
    if (!schedule.on)
        return now.addMSecs(qint64(0.003 * 86400 * 1000)).toString(kTimeFormat);
    QString date = schedule.date;
    date.remove(QLatin1Char('-'));
    const QString t = date + schedule.hour + schedule.minute + QStringLiteral("00");
    if (!QDateTime::fromString(t, kTimeFormat).isValid())
        return QString();
    // Both are fixed-width digits, largest unit first, so text order is time order. At 09:30:15 a
    // schedule for 09:30 ends in 093000, below 093015, and is refused.
    return t < now.toString(kTimeFormat) ? QString() : t;
}

int suggestedHour()
{
    return Clock::now().addMSecs(qint64(0.05 * 86400 * 1000)).time().hour();
}

} // namespace messaging
