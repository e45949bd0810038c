/*
 * Decides whether a downloaded file carries the maker's Ed25519 signature. verify() goes through
 * the key's size, the published SHA-256 and the signature in that order and stops at the first
 * that fails, leaving the reason in why. The key and signature helpers return an empty array for
 * input of the wrong size, which verify() turns into a refusal.
 */
#include "maintenance/UpdateCheck.h"
#include <QCryptographicHash>
#include <QList>
#include <openssl/evp.h>
#include <memory>

namespace updatecheck {

namespace {
constexpr int kKeyBytes = 32;
constexpr int kSignatureBytes = 64;

bool fail(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}
} // namespace

QByteArray builtInPublicKey()
{
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(VETLY_UPDATE_PUBLIC_KEY));
    return key.size() == kKeyBytes ? key : QByteArray();
}

QByteArray signatureBytes(const QByteArray& published)
{
    // Raw bytes are taken as they are; base64 of 64 bytes is 88 characters, so length alone tells
    // the two forms apart.
    if (published.size() == kSignatureBytes)
        return published;
    // The base64 tool breaks its output into lines of 76 characters.
    QByteArray text = published;
    text.replace('\r', "").replace('\n', "").replace(' ', "").replace('\t', "");
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == kSignatureBytes ? decoded.decoded : QByteArray();
}

bool verify(const QByteArray& file, const QByteArray& publishedSha256, const QByteArray& signature,
            const QByteArray& publicKey, QString* why)
{
    if (publicKey.size() != kKeyBytes)
        return fail(why, QStringLiteral("이 프로그램에는 유틸리티를 확인할 제작사의 공개 키가 없습니다."));

    // sha256sum writes "<hex>  <name>"; the first word is the digest.
    const QList<QByteArray> words = publishedSha256.simplified().split(' ');
    const QByteArray published = words.value(0).toLower();
    const QByteArray actual = QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex();
    // A digest is 64 hex digits; another length, such as that of an empty reply, is reported as
    // unreadable rather than as a mismatch.
    if (published.size() != actual.size())
        return fail(why, QStringLiteral("서버의 체크섬(SHA-256)을 읽을 수 없습니다."));
    if (published != actual)
        return fail(why, QStringLiteral("받은 유틸리티의 체크섬(SHA-256)이 서버에 게시된 값과 다릅니다."));

    const QByteArray sig = signatureBytes(signature);
    if (sig.isEmpty())
        return fail(why, QStringLiteral("서버의 서명을 읽을 수 없습니다."));

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), kKeyBytes),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; the signature covers the file's
    // bytes, not the checksum text.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return fail(why, QStringLiteral("서명을 확인할 수 없습니다. (공개 키가 올바르지 않습니다.)"));
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.constData()), sig.size(),
                                    reinterpret_cast<const unsigned char*>(file.constData()), size_t(file.size()));
    // Only 1 means a match: OpenSSL gives 0 for a wrong signature and may give a negative value
    // for other errors.
    if (ok != 1)
        return fail(why, QStringLiteral("받은 유틸리티의 서명이 제작사의 서명이 아닙니다."));
    return true;
}

} // namespace updatecheck
