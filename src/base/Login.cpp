/*
 * Turns passwords into self-describing text records, checks typed passwords against them, and
 * holds the login state that the whole process shares. storedForm() draws a fresh salt, derives a
 * key and joins scheme, round count, salt and key with '$'. matches() splits such a record,
 * derives again with the salt and rounds it finds there, and compares the two keys.
 */
#include "base/Login.h"
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#ifndef VETLY_INITIAL_PASSWORD
// A build that defines its own value must give a quoted string literal, because initialPassword()
// hands it to QStringLiteral.
#define VETLY_INITIAL_PASSWORD "0000"
#endif

namespace login {

const QString kMaster = QStringLiteral("마스터");
const QString kUnrestricted = QStringLiteral("제한없음");
const QString kRestricted = QStringLiteral("기능제한");

namespace {
constexpr int kIterations = 60000;
int g_iterations = kIterations;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

State& current()
{
    // Built on the first call and returned by reference, so what one caller changes the others
    // see.
    static State s;
    return s;
}

bool isRestricted(const QString& level) { return level == kRestricted; }

QString initialPassword() { return QStringLiteral(VETLY_INITIAL_PASSWORD); }

QString storedForm(const QString& password)
{
    if (password.isEmpty())
        return QString();
    // Left uninitialized because the next line overwrites all 16 bytes.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const int iterations = g_iterations;
    const QByteArray key = derive(password, salt, iterations);
    // Base64 text contains no '$', so splitting a record at '$' gives exactly four parts.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

void setHashRoundsForTests(int rounds) { g_iterations = rounds > 0 ? rounds : kIterations; }

int hashRounds() { return g_iterations; }

bool matches(const QString& password, const QString& stored)
{
    if (stored.isEmpty())
        return password.isEmpty();
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The work grows with the round count, so the upper bound keeps a garbled record from stalling
    // the login.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[3].toLatin1());
    // derive() returns 32 bytes; a stored key of another length fails the size test.
    return sameBytes(derive(password, salt, iterations), key);
}

} // namespace login
