#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// The messaging service's contract: log in, the account's data, its balance
// and billing, submitting one batch, logging out, and delivery results that
// come back on the service's own schedule. The window talks only to this.
//
// Every operation answers through its callback on the caller's thread, never
// from inside the call itself (so a window may update its state before the
// answer arrives), and never once `context` has been destroyed: an answer
// for a closed window is dropped.
namespace messaging {

// Values the service hands back, as integers the way the service reports them.
struct UserInfo {
    int callResult = 0;         // 1 = the call itself succeeded
    int error = -1;             // 0 = no error
    QString xroshotNumber;
    QString unused;
    QString senderName;
    QString mobile;
};

struct MoneyStatus {
    int callResult = 0;         // 1 = the call itself succeeded
    int accountKind = 0;        // must be 2
    int paymentMethod = 0;      // must be 23, 24 or 25
    int unused = 0;
    int balance = 0;
    int others[7] = {0, 0, 0, 0, 0, 0, 0};
    int error = -1;             // 0 = no error

    // The account is billed through the phone bill, so sending is allowed.
    bool billedByPhone() const
    {
        return accountKind == 2 && (paymentMethod == 23 || paymentMethod == 24 || paymentMethod == 25);
    }
};

enum class MessageKind { Text = 1, Voice = 2 };

struct SubmitRequest {
    MessageKind kind = MessageKind::Text;
    QString userId;
    QString domain;
    QString callerCode;
    QString clientAddress;
    int batchNumber = 1;        // 1-based
    // The same for every attempt at one batch and for no other batch, so the
    // service takes a repeated attempt as the batch it already has.
    QString batchKey;
    QString subject;
    QString sendTime;           // "YYYYMMDDhhmmss"
    QString callback;           // callback number
    int answerKeys = 0;         // voice with answers only
    int recipientCount = 0;
    QString recipients;         // "name:number;" entries run together
    QString textBody;           // empty for a voice message
    QString voiceText;          // empty for a text message
};

// What the service says of a batch key after a submit went unanswered.
enum class BatchStatus {
    Accepted,       // it has the batch: sending it again would change nothing
    NotReceived,    // it has no batch by that key
    Unknown,        // it could not be asked, or its answer did not say
};

// One delivery result: the service's eight values; the window uses the
// 4th (result code, 0 = delivered), 5th (sending number) and 7th (charge).
struct DeliveryResult {
    int values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int resultCode() const { return values[3]; }
    int sendNumber() const { return values[4]; }
    int charge() const { return values[6]; }
};

class XroshotService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~XroshotService() override = default;

    // callResult 1 = the call succeeded; resultCode reads with resultText().
    virtual void bind(const QString& userId, const QString& password, const QString& domain, QObject* context,
                      std::function<void(int callResult, int resultCode)> done) = 0;
    virtual void userInfo(const QString& userId, const QString& domain, const QString& callerCode,
                          const QString& clientAddress, QObject* context, std::function<void(UserInfo)> done) = 0;
    virtual void moneyStatus(const QString& userId, const QString& domain, const QString& xroshotNumber,
                             const QString& clientAddress, QObject* context,
                             std::function<void(MoneyStatus)> done) = 0;
    // The answer is the submit's function result, read with functionText().
    virtual void submit(const SubmitRequest& request, QObject* context, std::function<void(int result)> done) = 0;
    // Whether the batch sent under `batchKey` reached the service, for a
    // submit whose answer never came.
    virtual void batchStatus(const QString& userId, const QString& batchKey, QObject* context,
                             std::function<void(BatchStatus)> done) = 0;
    // Fire and forget; its result is not needed. Stops delivery results.
    virtual void unbind(const QString& userId, const QString& password) = 0;

signals:
    // After a bind, at any time, on the thread the service lives in; once for
    // each result, however often or in whatever order the service tells it.
    void deliveryResult(const messaging::DeliveryResult& result);
};

// The installation's side of the service, from Vetly.ini [Xroshot]; a value
// not given there takes its default.
struct XroshotSettings {
    QString serviceUrl;     // "ServiceUrl": the gateway the client talks to
    QString domain;         // "Domain": passed to every call
    QString callerCode;     // "CallerCode": 12 digits
    QString partnerCode;    // "PartnerCode": 8 digits, for the account pages
    QString pageServer;     // "PageServer": the account pages' web server
    QString joinPage;       // "JoinPage": the maker's page about joining
    static XroshotSettings load();
};

// "XROSHOT RESULT : ..." for a login or delivery result code.
QString resultText(int code);
// "FUNCTION CALL : ..." for a submit's return value.
QString functionText(int code);

// The installation's service: made on first use from the settings and kept
// for the life of the program (so a logout sent while a window closes still
// goes out). Tests put their own in place; nullptr goes back to the default.
XroshotService& xroshotService();
void setXroshotService(XroshotService* service);

} // namespace messaging
