#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <sqlite3.h>

// Another program's SQLite file, as one might lie where our database should
// be: tables and rows of its own, none of ours; in WAL mode when asked (its
// header then says so, and opening it as ours would rewrite that).
// Returns the file's bytes.
inline QByteArray writeForeignDatabase(const QString& file, bool wal = false)
{
    QDir().mkpath(QFileInfo(file).path());
    sqlite3* db = nullptr;
    const QByteArray sql = QByteArray(wal ? "PRAGMA journal_mode=WAL;" : "")
                           + "PRAGMA user_version = 7;"
                             "CREATE TABLE patients (id INTEGER PRIMARY KEY, name TEXT);"
                             "CREATE TABLE invoices (id INTEGER PRIMARY KEY, total REAL);"
                             "INSERT INTO patients (name) VALUES ('Rex'), ('Nabi');";
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK
        || sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("cannot write %s", qPrintable(file));
    sqlite3_close(db);
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of a folder with its bytes, to show nothing in it changed.
inline QMap<QString, QByteArray> folderBytes(const QString& dir)
{
    QMap<QString, QByteArray> out;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(f.filePath());
        out.insert(f.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return out;
}
