#pragma once
#include "messaging/XroshotService.h"

#include <QString>
#include <QVector>
#include <functional>

namespace store {
class DataSet;
}

// The message window's rules, without widgets: who can be reached from a
// customer list, how the recipients are cut into the service's batches, how
// long a message may be, and when it goes out.
namespace messaging {

// Where the recipients come from: the analysis list (Gomast rows) or the
// reservation list.
enum RecipientSource { FromAnalysis = 1, FromReservations = 2 };

struct Recipient {
    QString name;
    QString mobile;     // digits only, empty when none is usable
    QString home;       // digits only, empty when none is usable
    bool selected = true;
};

struct RecipientList {
    QVector<Recipient> rows;
    int skipped = 0;    // rows without any usable number
};

// The name as the service takes it: no " ", ":" or ";" (they would break the
// "name:number;" list), "성명없음" when nothing is left.
QString recipientName(const QString& name);
// Digits only; empty when fewer than 9 remain or the first is not "0".
QString homeNumber(const QString& text);
// Digits only; empty when fewer than 10 remain or they do not start "01".
QString mobileNumber(const QString& text);

// Every row of rows in its order (the data set's cursor is not moved).
// Source 1 reads Name, Tel11+Tel12+Tel13 and Handphone; source 2 gName, Tel
// and HandPhone. progress(done, total) follows the rows. A missing field
// throws store::Error.
RecipientList loadRecipients(int source, store::DataSet& rows,
                             const std::function<void(int done, int total)>& progress = {});

enum class PreferredNumber { Home, Mobile };

struct Batch {
    QString recipients;     // "name:number;" entries run together
    int count = 0;
};

struct BatchPlan {
    static constexpr int kMaxEntries = 100;
    static constexpr int kMaxBytes = 3300;      // windows-949 bytes of list text
    static constexpr int kMaxBatches = 100;

    QVector<Batch> batches;
    int total = 0;          // entries placed
    bool tooMany = false;   // more than kMaxBatches needed: nothing built
};

// The selected rows in order: a text message goes to the mobile number only;
// a voice message to the preferred number, else the other one. Rows without
// such a number are left out.
BatchPlan buildBatches(const QVector<Recipient>& rows, MessageKind kind, PreferredNumber prefer);

constexpr int kTextMessageBytes = 80;
constexpr int kVoiceMessageBytes = 1000;

// Bytes the text takes in windows-949 (a character outside ASCII counts 2).
int messageBytes(const QString& text);
// The longest start of text within limit bytes. A Hangul syllable whose two
// bytes would straddle the limit is dropped whole rather than cut in half,
// so the message never ends in a broken character.
QString cutToBytes(const QString& text, int limit);

struct Schedule {
    bool on = false;
    QString date;       // "YYYY-MM-DD"
    QString hour;       // "00".."23"
    QString minute;     // "00", "10", ... "50"
};

// "YYYYMMDDhhmmss": the schedule's date, hour, minute and "00", or, not
// scheduled, a little over four minutes from now (0.003 day), giving the
// service time to take every batch. Empty when that time is before now or
// the schedule is not a time at all.
QString sendTime(const Schedule& schedule);
// The hour the schedule suggests when it is switched on: that of now + 0.05
// day (1 hour 12 minutes).
int suggestedHour();

} // namespace messaging
