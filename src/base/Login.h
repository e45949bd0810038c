#pragma once
#include <QString>

// Who is logged in, with which rights, and how passwords are kept.
namespace login {

extern const QString kMaster;        // "마스터": the first account and its level
extern const QString kUnrestricted;  // "제한없음"
extern const QString kRestricted;    // "기능제한"

struct State {
    bool loggedIn = false;
    QString userName;
    QString level;
};
State& current();

// An account is restricted exactly when its level is "기능제한".
bool isRestricted(const QString& level);
inline bool currentRestricted() { return isRestricted(current().level); }

// The first account's password, a build setting (four digits).
QString initialPassword();

// Stored form of a password: a salted PBKDF2-HMAC-SHA256 digest. The empty
// password has the empty stored form.
QString storedForm(const QString& password);
// Whether password is the one stored.
bool matches(const QString& password, const QString& stored);

// Rounds of PBKDF2 for new stored forms: 60,000 in the program. Tests make
// many accounts and lower it; a stored form carries its own round count, so
// every form made before or after still verifies. 0 or less: the default.
void setHashRoundsForTests(int rounds);
int hashRounds();

} // namespace login
