#pragma once
// What the backup, restore and cleanup tests share: a shop with its data
// module open, a few rows, a reader of every table straight from the file,
// and a ZIP maker of our own that can write the archives our writer never
// would (folders, "..", links, lying sizes).
#include "DiskReader.h"
#include "ShopFixture.h"
#include "store/Database.h"
#include "store/Schema.h"
#include <QDir>
#include <QFile>
#include <QMap>
#include <QtEndian>

// A fresh shop (see ShopFixture) with the rows the archive tests start from.
struct Shop : ShopFixture {
    using ShopFixture::ShopFixture;

    void setBackupPath(const QString& path)
    {
        dm->DbSetup->first();
        dm->DbSetup->edit();
        dm->DbSetup->fieldByName(QStringLiteral("BackupPath")).setAsString(path);
        dm->DbSetup->post();
    }
    void addCustomer(const QString& gono, const QString& name, int pets = 0)
    {
        dm->DbGomast->append();
        dm->DbGomast->fieldByName(QStringLiteral("Gono")).setAsString(gono);
        dm->DbGomast->fieldByName(QStringLiteral("Name")).setAsString(name);
        dm->DbGomast->fieldByName(QStringLiteral("Juso11")).setAsString(QStringLiteral("서울시 강남구 테헤란로 %1").arg(gono));
        dm->DbGomast->post();
        for (int i = 0; i < pets; ++i) {
            dm->DbPet->append();
            dm->DbPet->fieldByName(QStringLiteral("Gono")).setAsString(gono);
            dm->DbPet->fieldByName(QStringLiteral("Name")).setAsString(name);
            dm->DbPet->fieldByName(QStringLiteral("PetName")).setAsString(QStringLiteral("초코%1").arg(i));
            dm->DbPet->fieldByName(QStringLiteral("SalesPay")).setAsFloat(150000.5 + i);
            dm->DbPet->post();
        }
    }
    // Customers "00001".."count", customer i with i % 3 pets, in one commit.
    void addCustomers(int count)
    {
        store::Transaction tx(*dm->db());
        for (int i = 1; i <= count; ++i)
            addCustomer(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("고객%1").arg(i), i % 3);
        tx.commit();
    }
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every table of the schema, every row in stored order, read with plain sqlite3.
inline QMap<QString, QVariantList> allRows(const QString& dbFile)
{
    QMap<QString, QVariantList> out;
    for (const store::TableDef& t : store::schema())
        out.insert(t.name, diskRows(dbFile, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(store::quoteId(t.name))));
    return out;
}

// Damages a database the way a failing disk does: one page in the middle of a
// table of its own is overwritten, so the file still opens and every shop
// table reads, but SQLite's quick check fails. Close the store first.
inline void damageDatabase(const QString& dbFile)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(dbFile.toUtf8().constData(), &db) != SQLITE_OK
        || sqlite3_exec(db,
                        "CREATE TABLE Scratch (b BLOB);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                        " INSERT INTO Scratch SELECT randomblob(600) FROM n",
                        nullptr, nullptr, nullptr)
               != SQLITE_OK)
        qFatal("cannot fill %s", qPrintable(dbFile));
    sqlite3_close(db);
    const QVariantList pages =
        diskRows(dbFile, "SELECT pageno FROM dbstat WHERE name = 'Scratch' AND pagetype = 'leaf' ORDER BY pageno");
    const int pageSize = diskValue(dbFile, "PRAGMA page_size").toInt();
    const qint64 page = pages.value(pages.size() / 2).toLongLong();
    QFile f(dbFile);
    if (pages.size() < 10 || pageSize <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * pageSize)
        || f.write(QByteArray(pageSize, char(0x5A))) != pageSize)
        qFatal("cannot damage %s", qPrintable(dbFile));
}

// Damages one of the shop's own tables the same way: a leaf page in the
// middle of it (Setup's only one). Reading the table fails then, and for
// Setup so does opening the shop.
inline void damageTable(const QString& dbFile, const char* table)
{
    const QVariantList pages = diskRows(dbFile, QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' "
                                                               "ORDER BY pageno").arg(QLatin1String(table)));
    const int pageSize = diskValue(dbFile, "PRAGMA page_size").toInt();
    const qint64 page = pages.value(pages.size() / 2).toLongLong();
    QFile f(dbFile);
    if (pages.isEmpty() || pageSize <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * pageSize)
        || f.write(QByteArray(pageSize, char(0x5A))) != pageSize)
        qFatal("cannot damage %s in %s", table, qPrintable(dbFile));
}

// ---- a ZIP maker that writes whatever it is told ------------------------------

inline quint32 crc32Of(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

struct RawEntry {
    QByteArray name;
    QByteArray data;                 // as stored (method 0) or as deflated (method 8)
    quint16 method = 0;
    quint32 unixMode = 0100644;      // upper half of the external attributes
    qint64 declaredSize = -1;        // the uncompressed size claimed; -1: data's own
    quint32 crc = 0;                 // used when declaredSize is given
};

// A well-formed archive (local headers, central directory, end record);
// a declared size past 4 GB gets ZIP64 fields in both headers.
inline QByteArray makeZip(const QList<RawEntry>& entries)
{
    auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, quint16(v & 0xFFFF));
        u16(b, quint16(v >> 16));
    };
    auto u64 = [&](QByteArray& b, quint64 v) {
        u32(b, quint32(v & 0xFFFFFFFFu));
        u32(b, quint32(v >> 32));
    };
    QByteArray out, central;
    for (const RawEntry& e : entries) {
        const quint64 size = e.declaredSize >= 0 ? quint64(e.declaredSize) : quint64(e.data.size());
        const quint32 crc = e.declaredSize >= 0 ? e.crc : crc32Of(e.data);
        const bool zip64 = size >= 0xFFFFFFFFull;
        QByteArray extra;
        if (zip64) {
            u16(extra, 0x0001);
            u16(extra, 16);
            u64(extra, size);
            u64(extra, quint64(e.data.size()));
        }
        const quint32 offset = quint32(out.size());
        const quint16 version = zip64 ? 45 : 20;
        u32(out, 0x04034b50);
        u16(out, version);
        u16(out, 0);                 // flags
        u16(out, e.method);
        u16(out, 0);                 // time
        u16(out, 0x5B8F);            // date: 2025-12-15
        u32(out, crc);
        u32(out, zip64 ? 0xFFFFFFFFu : quint32(e.data.size()));
        u32(out, zip64 ? 0xFFFFFFFFu : quint32(size));
        u16(out, quint16(e.name.size()));
        u16(out, quint16(extra.size()));
        out += e.name + extra + e.data;

        u32(central, 0x02014b50);
        u16(central, quint16((3 << 8) | version));  // made by Unix
        u16(central, version);
        u16(central, 0);
        u16(central, e.method);
        u16(central, 0);
        u16(central, 0x5B8F);
        u32(central, crc);
        u32(central, zip64 ? 0xFFFFFFFFu : quint32(e.data.size()));
        u32(central, zip64 ? 0xFFFFFFFFu : quint32(size));
        u16(central, quint16(e.name.size()));
        u16(central, quint16(extra.size()));
        u16(central, 0);             // comment
        u16(central, 0);             // disk
        u16(central, 0);             // internal attributes
        u32(central, e.unixMode << 16);
        u32(central, offset);
        central += e.name + extra;
    }
    const quint32 cdOffset = quint32(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, quint16(entries.size()));
    u16(out, quint16(entries.size()));
    u32(out, quint32(central.size()));
    u32(out, cdOffset);
    u16(out, 0);
    return out;
}
