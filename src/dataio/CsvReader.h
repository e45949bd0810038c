#pragma once
#include "dataio/SourceTable.h"
#include <QByteArray>
#include <QString>

// Comma-separated text (RFC 4180: quoted fields may hold commas, doubled
// quotes and line breaks; CRLF, LF or CR ends a line) in UTF-8, with or
// without a byte-order mark, or in windows-949 when the bytes are not valid
// UTF-8. The first non-empty record is the header; empty lines are skipped.
namespace csvimport {

// Throws store::Error when the bytes are no text (a NUL byte, control
// characters, or neither UTF-8 nor windows-949) or hold no header.
dataimport::SourceTable read(const QByteArray& bytes);
// The same for a file; a file that cannot be read throws with its name.
dataimport::SourceTable readFile(const QString& path);

// The text the bytes hold, decoded as read() decodes them; null when they are
// no text.
QString decode(const QByteArray& bytes);

} // namespace csvimport
