/*
 * Turns the raw bytes of the gateway's answers into result structs and codes. Every reader starts
 * at objectOf(), which yields an empty object for a body it cannot use, so the field helpers fall
 * back and no reader needs an error path of its own. DeliveryResults alone keeps state from one
 * call to the next: take() filters a poll's entries against the numbers already seen and advances
 * them in the same pass.
 */
#include "messaging/XroshotAnswers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace messaging {

namespace {

QJsonObject objectOf(const QByteArray& body)
{
    if (body.size() > kMaxAnswerBytes)
        return {};
    // A parse error gives a null document, and object() of that or of a top-level array is empty,
    // so callers see both as "{}".
    return QJsonDocument::fromJson(body).object();
}

int intOf(const QJsonObject& o, const char* key, int fallback)
{
    // A fraction or a number past int's range says nothing usable.
    return o.value(QLatin1String(key)).toInt(fallback);
}

QString textOf(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

// The token goes back in a header: printable ASCII only, so a lying
// service cannot make the next request carry headers of its choosing.
bool usableToken(const QByteArray& token)
{
    if (token.isEmpty() || token.size() > 512)
        return false;
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned they fail the second. Space, CR and LF fall below 0x21.
    for (char c : token)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

} // namespace

LoginAnswer readLoginAnswer(const QByteArray& body)
{
    LoginAnswer a;
    const QJsonObject o = objectOf(body);
    a.callResult = intOf(o, "callResult", 0);
    a.resultCode = intOf(o, "resultCode", -1);
    if (a.callResult == 1) {
        a.token = textOf(o, "token").toUtf8();
        // A login without a session cannot go on to anything.
        if (!usableToken(a.token)) {
            a.callResult = 0;
            a.resultCode = -1;
            a.token.clear();
        }
    }
    return a;
}

UserInfo readUserInfo(const QByteArray& body)
{
    UserInfo info;
    const QJsonObject o = objectOf(body);
    if (o.isEmpty())
        return info;
    info.callResult = intOf(o, "callResult", 0);
    info.error = intOf(o, "error", -1);
    info.xroshotNumber = textOf(o, "xroshotNumber");
    info.unused = textOf(o, "unused");
    info.senderName = textOf(o, "senderName");
    info.mobile = textOf(o, "mobile");
    return info;
}

MoneyStatus readMoneyStatus(const QByteArray& body)
{
    MoneyStatus money;
    const QJsonObject o = objectOf(body);
    if (o.isEmpty())
        return money;
    money.callResult = intOf(o, "callResult", 0);
    money.accountKind = intOf(o, "accountKind", 0);
    money.paymentMethod = intOf(o, "paymentMethod", 0);
    money.unused = intOf(o, "unused", 0);
    money.balance = intOf(o, "balance", 0);
    const QJsonArray others = o.value(QLatin1String("others")).toArray();
    for (int i = 0; i < 7 && i < others.size(); ++i)
        money.others[i] = others.at(i).toInt();
    money.error = intOf(o, "error", -1);
    return money;
}

int readSubmitResult(const QByteArray& body)
{
    return intOf(objectOf(body), "result", kSubmitBadData);
}

BatchStatus readBatchStatus(const QByteArray& body)
{
    const QJsonValue accepted = objectOf(body).value(QLatin1String("accepted"));
    // A string "true" or a number 1 stays Unknown, because NotReceived is a definite answer and
    // must come from a real false.
    if (!accepted.isBool())
        return BatchStatus::Unknown;
    return accepted.toBool() ? BatchStatus::Accepted : BatchStatus::NotReceived;
}

QList<DeliveryResult> DeliveryResults::take(const QByteArray& body)
{
    QList<DeliveryResult> out;
    const QJsonArray entries = objectOf(body).value(QLatin1String("results")).toArray();
    for (const QJsonValue& entry : entries) {
        const QJsonObject o = entry.toObject();
        // Only a whole number counts; 0 doubles as "not a number".
        const qint64 seq = o.value(QLatin1String("seq")).toInteger(0);
        // With m_through at 5, number 100005 is still taken and 100006 is not. Since the set is
        // updated inside this loop, seen() also catches a number repeated within one body.
        if (seq <= 0 || seq - m_through > kMaxAhead || seen(seq))
            continue;
        const QJsonArray values = o.value(QLatin1String("values")).toArray();
        DeliveryResult result;
        for (int i = 0; i < 8 && i < values.size(); ++i)
            result.values[i] = values.at(i).toInt();
        m_ahead.insert(seq);
        // With m_through at 3 and 5 and 6 waiting, the arrival of 4 removes 4, 5 and 6 in turn and
        // leaves m_through at 6.
        while (m_ahead.remove(m_through + 1))
            ++m_through;
        out << result;
    }
    return out;
}

void DeliveryResults::clear()
{
    // A new session numbers from 1 again; an old m_through would make seen() drop its first
    // results.
    m_through = 0;
    m_ahead.clear();
}

} // namespace messaging
