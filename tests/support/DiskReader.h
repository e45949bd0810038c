#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <limits>
#include <sqlite3.h>

// A second, independent reader of the database file (plain sqlite3, not our
// store), to see what is really on disk.
inline QVariantList diskRows(const QString& file, const QString& sql)
{
    QVariantList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<open failed>")};
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                cols << (t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QStringLiteral("<null>"));
            }
            out << cols.join(QLatin1Char('|'));
        }
    } else {
        out << QStringLiteral("<bad sql: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

inline QString diskValue(const QString& file, const QString& sql)
{
    const QVariantList rows = diskRows(file, sql);
    return rows.isEmpty() ? QString() : rows.first().toString();
}

// One number as the file holds it (the stored double, not a text of it);
// NaN when there is no row or the value is not a number.
inline double diskDouble(const QString& file, const QString& sql)
{
    double out = std::numeric_limits<double>::quiet_NaN();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL
            && sqlite3_column_type(st, 0) != SQLITE_TEXT)
            out = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}
