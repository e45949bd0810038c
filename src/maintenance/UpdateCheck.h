#pragma once
#include <QByteArray>
#include <QString>

// The update utility is program code: it is kept only when it is the file the
// maker signed. The server publishes beside the file its SHA-256 ("<name>.sha256",
// hexadecimal, as sha256sum writes it) and a detached Ed25519 signature over
// the file ("<name>.sig", 64 bytes, raw or in base64).
namespace updatecheck {

// The maker's public key built into the program (32 bytes; the build setting
// VETLY_UPDATE_PUBLIC_KEY in base64). Empty when the build was given none:
// such a program accepts no utility.
QByteArray builtInPublicKey();

// A signature as published: 64 raw bytes, or their base64 text (line breaks
// allowed). Empty when
// it is neither.
QByteArray signatureBytes(const QByteArray& published);

// True when file's SHA-256 is the published one and signature verifies over
// file with publicKey. Otherwise false with the reason, in Korean.
bool verify(const QByteArray& file, const QByteArray& publishedSha256, const QByteArray& signature,
            const QByteArray& publicKey, QString* why = nullptr);

} // namespace updatecheck
