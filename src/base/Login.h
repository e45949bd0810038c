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

} // namespace login
