#pragma once
#include "messaging/XroshotService.h"

#include <QByteArray>
#include <QList>
#include <QSet>

// How the gateway's JSON answers read (docs/messaging.md, "The messaging service
// binding"). Each reader takes whatever bytes came: a body that is not a
// JSON object, or a field that is missing, of the wrong type or out of
// range, reads as the failure value of that field.
namespace messaging {

// The most bytes one answer may hold; a longer one is not read at all.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

// Function results of a submit that the client makes itself (see functionText()).
constexpr int kSubmitAuthFailed = 2;
constexpr int kSubmitBadData = 3;
constexpr int kSubmitUnreachable = 5;
constexpr int kSubmitNoAnswer = 6;
constexpr int kSubmitHttpError = 7;

struct LoginAnswer {
    int callResult = 0;     // 1 = logged in, and then token is usable
    int resultCode = -1;
    QByteArray token;
};

LoginAnswer readLoginAnswer(const QByteArray& body);
UserInfo readUserInfo(const QByteArray& body);
MoneyStatus readMoneyStatus(const QByteArray& body);
// The submit's function result; kSubmitBadData when the body does not say.
int readSubmitResult(const QByteArray& body);
BatchStatus readBatchStatus(const QByteArray& body);

// A session's delivery results as the polls bring them. The service numbers
// them 1, 2, 3... ("seq"), but may tell them newest first, more than once,
// or one batch's amid another's: each number is handed on the first time it
// comes and never again. Numbers up to seenThrough() have all been seen;
// those seen above it are kept one by one until the gap below them fills.
class DeliveryResults {
public:
    // A number this far past seenThrough() is not believed: a session holds
    // at most a few sends of 10,000 recipients, and the set stays bounded.
    static constexpr qint64 kMaxAhead = 100000;

    // The results in one poll's answer not seen before, in the answer's order.
    QList<DeliveryResult> take(const QByteArray& body);
    // The poll asks for the results after this one.
    qint64 seenThrough() const { return m_through; }
    // Seen numbers above seenThrough().
    int seenAhead() const { return int(m_ahead.size()); }
    bool seen(qint64 seq) const { return seq <= m_through || m_ahead.contains(seq); }
    void clear();

private:
    qint64 m_through = 0;
    QSet<qint64> m_ahead;
};

} // namespace messaging
