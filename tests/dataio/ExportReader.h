/*
 * Turns a database file, CSV bytes and an xlsx workbook into plain lists of values, so that a test
 * can set what was exported beside what is stored. The database side keeps SQLite's own type for
 * each value, while the workbook side knows only numbers, strings and gaps. The readers share no
 * state and can be called in any order. Each reports failure its own way: the CSV parser in its
 * result, the workbook reader through the caller's string together with an empty list.
 */
#pragma once
// Reads an export back on its own terms (plain sqlite3, the ZIP reader and
// an XML parser, a CSV parser of its own) and compares it with the database.
#include "maintenance/ZipArchive.h"
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QXmlStreamReader>
#include <sqlite3.h>

namespace exportcheck {

// One stored value as SQLite holds it.
struct Value {
    // One of the SQLITE_ type codes; it tells which field below is filled. For NULL the others
    // keep their defaults.
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    QString text;
    QByteArray blob;
};
using Row = QList<Value>;

// Columns follow SELECT * order, and each row has one value per column, NULLs included.
struct Table {
    QString name;
    QStringList columns;
    QList<Row> rows;
};

// Every table but SQLite's own, rows in key order (the row id without a key).
inline QList<Table> databaseTables(const QString& file)
{
    QList<Table> out;
    sqlite3* db = nullptr;
    // Read-only, so a check can neither change the data nor create a file that is not there.
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Runs a query and returns one column of its rows as text, for the table names and key names
    // below.
    auto strings = [&](const QString& sql, int col) {
        QStringList r;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
        sqlite3_finalize(st);
        return r;
    };
    for (const QString& name :
         strings("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'", 0)) {
        const QString q = "\"" + name + "\"";
        // pk is 0 for ordinary columns and otherwise the column's place in the key, counted from
        // 1. Sorting by it keeps a key over several columns in its declared order.
        QStringList keys = strings(QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk > 0 ORDER BY pk").arg(name), 0);
        for (QString& k : keys)
            k = "\"" + k + "\"";
        Table t;
        t.name = name;
        sqlite3_stmt* st = nullptr;
        // A fixed order lets rows be compared by position. SQLite allows a table without a row id
        // only if it has a primary key, so rowid exists whenever this falls back to it.
        const QString order = keys.isEmpty() ? QStringLiteral("rowid") : keys.join(',');
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(q, order).toUtf8().constData(), -1,
                           &st, nullptr);
        // Names come from the prepared statement before any step, so an empty table still reports
        // its columns.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            t.columns << QString::fromUtf8(sqlite3_column_name(st, c));
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < t.columns.size(); ++c) {
                Value v;
                // Read before the value, because fetching a column as another type may convert it
                // and leave its type undefined.
                v.type = sqlite3_column_type(st, c);
                if (v.type == SQLITE_INTEGER)
                    v.i = sqlite3_column_int64(st, c);
                else if (v.type == SQLITE_FLOAT)
                    v.d = sqlite3_column_double(st, c);
                else if (v.type == SQLITE_TEXT)
                    v.text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                               sqlite3_column_bytes(st, c));
                else if (v.type == SQLITE_BLOB)
                    v.blob = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
                row << v;
            }
            t.rows << row;
        }
        // Statements have to be finalized before the close below, as sqlite3_close refuses while
        // one is still open.
        sqlite3_finalize(st);
        out << t;
    }
    sqlite3_close(db);
    return out;
}

// RFC 4180: quoted fields may hold commas, doubled quotes and line breaks;
// records end with CRLF. A bare LF or CR outside quotes is a fault here.
struct Csv {
    // When false, problem says why and records holds only what was complete before the fault.
    bool ok = true;
    QString problem;
    QList<QStringList> records;
};
// Goes through the text one character at a time. For a,"b""c" and CRLF it stores a at the comma,
// turns the doubled quote into one, and at the line end stores b"c and closes the record.
inline Csv parseCsv(const QByteArray& bytes)
{
    Csv out;
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        out.ok = false;
        out.problem = "no byte-order mark";
        return out;
    }
    // The three mark bytes are dropped, or they would become part of the first field.
    const QString s = QString::fromUtf8(bytes.mid(3));
    QStringList record;
    QString field;
    // wasQuoted stays set after the closing quote until the next comma or CRLF, so nothing may
    // follow that quote. In "ab"c the c is reported as stray at 4, counted after the byte-order
    // mark.
    bool quoted = false, wasQuoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            // Has to be tested before the single quote, which would end the field at the first of
            // the pair.
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.isEmpty() && !wasQuoted) {
            // A quote opens a field only at its very start; in a"b it falls through and is kept as
            // an ordinary character.
            quoted = wasQuoted = true;
        } else if (c == ',') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            // An empty line therefore gives a record with one empty field, not an empty record.
            record << field;
            out.records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else if (c == '\r' || c == '\n' || wasQuoted) {
            out.ok = false;
            out.problem = QStringLiteral("stray character at %1").arg(i);
            return out;
        } else {
            field += c;
        }
    }
    // A final CRLF leaves field and record empty. Text ending in a,b without it still has a in the
    // record and b in the field. Input with nothing after the mark passes with no records.
    if (quoted || !field.isEmpty() || !record.isEmpty()) {
        out.ok = false;
        out.problem = "last record not ended by CRLF";
    }
    return out;
}

// A sheet cell as the workbook holds it.
struct Cell {
    // None marks a cell the sheet left out, added only to keep later cells in their column.
    enum Kind { None, Number, String } kind = None;
    double number = 0;
    QString text;
};
struct Sheet {
    QString name;
    // A row reaches only to its last stored cell, so lengths can differ.
    QList<QList<Cell>> rows;   // every row 1..last, cells by column
};

// "_x000D_" and friends back to their characters.
inline QString unescapeOoxml(const QString& s)
{
    static const QRegularExpression esc("_x([0-9A-Fa-f]{4})_");
    QString out;
    int at = 0;
    // Decoded text is not scanned again, so an escaped underscore works: _x005F_x000D_ becomes the
    // literal text _x000D_, not a carriage return.
    for (auto it = esc.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(at, m.capturedStart() - at) + QChar(m.captured(1).toUShort(nullptr, 16));
        at = m.capturedEnd();
    }
    return out + s.mid(at);
}

// Turns a cell reference into a column counted from 0. For AB12, A gives 1, B gives 1 * 26 + 2 =
// 28, the digit ends the loop and the result is 27. Letters must be capitals; a reference without
// letters gives -1.
inline int columnOf(const QString& ref)
{
    int c = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter())
            break;
        c = c * 26 + (ch.unicode() - 'A' + 1);
    }
    return c - 1;
}

// Unpacks the parts into memory, then reads the shared strings, the sheet names and each sheet's
// cells in turn. problem is written only on failure, so the caller should pass an empty string and
// check it afterwards.
inline QList<Sheet> readWorkbook(const QString& path, QString* problem)
{
    QTemporaryDir dir;
    QHash<QString, QByteArray> parts;
    try {
        ziparchive::Reader zip(path);
        for (const auto& e : zip.entries()) {
            // Named by index, so entry names with slashes need no folders. The directory and its
            // files go when dir leaves scope.
            const QString f = dir.filePath(QString::number(e.index));
            zip.extract(e, f);
            QFile in(f);
            in.open(QIODevice::ReadOnly);
            parts.insert(e.name, in.readAll());
        }
    } catch (const std::exception& e) {
        *problem = QString::fromUtf8(e.what());
        return {};
    }
    QStringList shared;
    {
        // Cells refer to these by position, so each si adds exactly one entry, even an empty one.
        // Including child elements joins formatted runs into one text.
        QXmlStreamReader x(parts.value("xl/sharedStrings.xml"));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si")
                shared << unescapeOoxml(x.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    QList<Sheet> out;
    QXmlStreamReader wb(parts.value("xl/workbook.xml"));
    while (!wb.atEnd())
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == u"sheet")
            out << Sheet{wb.attributes().value("name").toString(), {}};
    // Takes the nth sheet listed in the workbook to be stored as sheetN.xml, counted from 1; the
    // workbook's relationship part is not consulted.
    for (int n = 0; n < out.size(); ++n) {
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(n + 1);
        if (!parts.contains(part)) {
            *problem = "missing " + part;
            return {};
        }
        QXmlStreamReader x(parts.value(part));
        Cell* cell = nullptr;
        QString cellType;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"row") {
                const int r = x.attributes().value("r").toInt();
                // Row numbers start at 1 and unused rows may be left out. If row 4 follows row 1,
                // empty rows 2 and 3 are added too. Rows must come in ascending order, because
                // cells go into the last one.
                while (out[n].rows.size() < r)
                    out[n].rows.append(QList<Cell>());
            } else if (x.isStartElement() && x.name() == u"c") {
                const int col = columnOf(x.attributes().value("r").toString());
                cellType = x.attributes().value("t").toString();
                auto& row = out[n].rows.last();
                // A row whose first stored cell is C1 gets col 2, so two None cells are added
                // ahead of it.
                while (row.size() <= col)
                    row.append(Cell());
                // Good only until the next cell is added, since growing the list may move its
                // cells. The v or is element inside this cell is read before that.
                cell = &row[col];
            } else if (x.isStartElement() && x.name() == u"v" && cell) {
                const QString v = x.readElementText();
                // For type s the v element holds an index into the shared strings; an index
                // outside the list gives an empty text.
                if (cellType == "s") {
                    cell->kind = Cell::String;
                    cell->text = shared.value(v.toInt());
                } else if (cellType.isEmpty() || cellType == "n") {
                    // A cell without a type is a number by default.
                    cell->kind = Cell::Number;
                    cell->number = v.toDouble();
                } else {
                    // Other types, such as b for a boolean, keep the raw text of v.
                    cell->kind = Cell::String;
                    cell->text = v;
                }
            } else if (x.isStartElement() && x.name() == u"is" && cell) {
                // Inline strings carry their text in an is element instead of v.
                cell->kind = Cell::String;
                cell->text = unescapeOoxml(x.readElementText(QXmlStreamReader::IncludeChildElements));
            }
        }
        // Broken XML discards the sheets already read as well, so a partial workbook is never
        // returned.
        if (x.hasError()) {
            *problem = part + ": " + x.errorString();
            return {};
        }
    }
    return out;
}

// A file that cannot be opened gives a marker instead of nothing, so it does not compare equal to
// an empty file.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace exportcheck
