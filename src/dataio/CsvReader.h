#pragma once
#include "dataio/SourceTable.h"
#include <QByteArray>
#include <QString>

// Comma-separated text (RFC 4180: quoted fields may hold commas, doubled
// quotes and line breaks; CRLF, LF or CR ends a line) in UTF-8, with or
// without a byte-order mark, or in windows-949 when the bytes are not valid
// UTF-8. The first non-empty record is the header; empty lines are skipped.
//
// A value the program's export guarded against spreadsheets with a leading
// "'" (one that then starts with "=", "+", "-", "@", a tab or CR, after any
// further "'") comes back without that quote, so an export reads back exactly.
namespace csvimport {

// Throws store::Error when the bytes are no text (a NUL byte, control
// characters, or neither UTF-8 nor windows-949), hold no header, or go
// beyond dataimport::limits ("too large"); dataimport::Cancelled when the
// control calls the read off.
dataimport::SourceTable read(const QByteArray& bytes, const dataimport::ReadControl& control = {});
// The same for a file; a file that cannot be read throws with its name. No
// more than the limit is ever read from it.
dataimport::SourceTable readFile(const QString& path, const dataimport::ReadControl& control = {});

// The value as it was before the export guarded it (see above).
QString unguarded(const QString& value);

// The text the bytes hold, decoded as read() decodes them; null when they are
// no text.
QString decode(const QByteArray& bytes);

} // namespace csvimport
