// The messaging gateway's answers: whatever bytes come back to a login, an
// account question, a submit, a batch question or a poll for delivery
// results. A login is usable only with a token fit for a header, and each
// delivery result is handed on once however the polls repeat or reorder it.
//
// The input is a run of answers separated by NUL bytes (never part of JSON
// text); each is read as every kind of answer.
#include "messaging/XroshotAnswers.h"
#include <cstdint>
#include <cstdlib>

using namespace messaging;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    DeliveryResults results;
    qint64 handedOn = 0;
    for (const QByteArray& body : all.split('\0')) {
        const LoginAnswer bind = readLoginAnswer(body);
        if (bind.callResult == 1) {
            check(!bind.token.isEmpty() && bind.token.size() <= 512);
            for (char c : bind.token)
                check(c > 0x20 && c < 0x7f);
        } else {
            check(bind.token.isEmpty());
        }
        // Keys may come spelled with escapes, so the raw text proves nothing
        // here: these only have to read without harm.
        (void)readUserInfo(body);
        const MoneyStatus money = readMoneyStatus(body);
        check(!money.billedByPhone() || money.accountKind == 2);
        (void)readSubmitResult(body);
        (void)readBatchStatus(body);

        // The same answer again brings nothing new, except numbers that were
        // too far ahead to believe before the gap below them filled.
        for (int again = 0; again < 8; ++again) {
            const qint64 through = results.seenThrough();
            const qsizetype fresh = results.take(body).size();
            handedOn += fresh;
            check(results.seenThrough() >= through);
            check(results.seenAhead() <= DeliveryResults::kMaxAhead);
            // Every number handed on is remembered once, and nothing else is.
            check(handedOn == results.seenThrough() + results.seenAhead());
            if (fresh == 0)
                break;
        }
    }
    return 0;
}
