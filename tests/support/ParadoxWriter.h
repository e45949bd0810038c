/*
 * Builds a Paradox table in memory, then puts it on disk. Rows passed to Writer::add are encoded
 * at once into fixed-size records, and blobs too long for their record go into the growing .MB
 * image at the same moment. Writer::write then lays out the header, cuts the records into blocks
 * and returns both images, which Writer::save stores as files. Any change to the pack limit
 * therefore has to come before the rows it should affect.
 */
#pragma once
// A small writer of Paradox level-7 tables for tests and benchmarks: the
// .DB with its header, field descriptors and chained data blocks, and the
// .MB with whole 4 KB blocks (one blob per block, or small ones packed into
// shared blocks). Values are given as Qt values; a QByteArray in a text
// field is written as raw bytes, so a test can store what windows-949 is not.
#include "base/CodePage.h"
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>
#include <cmath>
#include <cstring>

namespace paradoxtest {

enum Code : quint8 {
    Alpha = 0x01, Date = 0x02, Short = 0x03, Long = 0x04, Money = 0x05, Number = 0x06, Logical = 0x09,
    Memo = 0x0C, Blob = 0x0D, FmtMemo = 0x0E, Ole = 0x0F, Graphic = 0x10, Time = 0x14, Timestamp = 0x15,
    AutoInc = 0x16, Bcd = 0x17, Bytes = 0x18,
};

// size is the number of bytes the field takes in each record, and it also goes into one header
// byte, so it stays within 255. It must match what the encoder writes: 4 for Long, 8 for Number,
// 17 for Bcd, and at least 10 for a blob field, whose last 10 bytes are the reference.
struct WField {
    QString name;
    quint8 code;
    int size;
};

struct Written {
    QByteArray db;
    QByteArray mb;   // empty when no field keeps a blob
};

// Overwrites bytes in place, so the buffer must already reach past at + 1.
inline void putLe16(QByteArray& b, int at, quint32 v) { b[at] = char(v & 0xFF); b[at + 1] = char((v >> 8) & 0xFF); }
inline void putLe32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline void putBe(char* p, quint64 v, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        p[i] = char(v & 0xFF);
        v >>= 8;
    }
}

inline bool isBlobCode(quint8 c) { return c == Memo || c == Blob || c == FmtMemo || c == Ole || c == Graphic; }

class Writer {
public:
    explicit Writer(QList<WField> fields, int blockKb = 4)
        : fields_(std::move(fields)), blockKb_(blockKb), mb_(4096, '\0')   // the blob file's header block (type 0)
    {
        for (const WField& f : fields_)
            recordSize_ += f.size;
    }

    // Blobs up to this many bytes share 4 KB blocks; 0 puts each in its own.
    void setPackLimit(int bytes) { packLimit_ = bytes; }

    // Rows are encoded as they come, so a large table costs its own bytes only.
    void add(const QVariantList& row)
    {
        // The offset is kept rather than a pointer because the append may move the buffer.
        const qsizetype at = records_.size();
        records_.append(QByteArray(recordSize_, '\0'));
        record(records_.data() + at, row);
        ++rows_;
    }

    Written write()
    {
        const int recordSize = recordSize_;
        const int n = int(fields_.size());
        QByteArray names;
        for (const WField& f : fields_)
            names += codepage::toCp949(f.name) + '\0';
        // Sums the parts laid down below, the last 9 being "ANSIINTL" and a zero, then rounds up
        // to a multiple of 2048. Two fields named id and name need 418 bytes, so the header takes
        // 2048. A part added below must be counted here too.
        int header = 0x78 + 2 * n + 4 + 4 * n + 261 + int(names.size()) + 2 * n + 9;
        header = (header + 0x7FF) / 0x800 * 0x800;
        const int blockSize = blockKb_ * 1024;
        // Each block gives 6 bytes to its own header, and no record is split over two blocks, so
        // one record has to fit in the rest. With 4 KB blocks and 100-byte records, 40 fit, and
        // 100 rows take 3 blocks.
        const int perBlock = (blockSize - 6) / recordSize;
        const int blocks = rows_ == 0 ? 0 : (rows_ + perBlock - 1) / perBlock;

        QByteArray db(header + blocks * blockSize, '\0');
        putLe16(db, 0x00, quint32(recordSize));
        putLe16(db, 0x02, quint32(header));
        db[0x04] = 2;
        db[0x05] = char(blockKb_);
        putLe32(db, 0x06, quint32(rows_));
        putLe16(db, 0x0A, quint32(blocks));
        putLe16(db, 0x0C, quint32(blocks));
        putLe16(db, 0x0E, blocks ? 1 : 0);
        putLe16(db, 0x10, quint32(blocks));
        putLe16(db, 0x21, quint32(n));
        putLe32(db, 0x25, 0xFF00FF00);   // no password, as level 7 writes it
        db[0x39] = 0x0C;
        putLe16(db, 0x6A, 949);
        int at = 0x78;
        for (const WField& f : fields_) {
            db[at++] = char(f.code);
            db[at++] = char(f.size);
        }
        // This stretch stays zero, but the names must start right after it.
        at += 4 + 4 * n + 261;
        std::memcpy(db.data() + at, names.constData(), size_t(names.size()));
        at += int(names.size());
        for (int i = 0; i < n; ++i, at += 2)
            putLe16(db, at, quint32(i + 1));
        std::memcpy(db.data() + at, "ANSIINTL", 8);

        bool blobs = false;
        for (const WField& f : fields_)
            blobs = blobs || isBlobCode(f.code);
        for (int b = 0; b < blocks; ++b) {
            const int base = header + b * blockSize;
            const int first = b * perBlock;
            const int count = std::min(perBlock, rows_ - first);
            // Blocks are numbered from 1, so block b has number b + 1: the next is b + 2, the
            // previous is b, and 0 ends the chain either way.
            putLe16(db, base, b + 1 < blocks ? quint32(b + 2) : 0);
            putLe16(db, base + 2, quint32(b));
            // Holds the offset of the last record, not the count: 20 rows of 100 bytes give 1900.
            putLe16(db, base + 4, quint32((count - 1) * recordSize));
            std::memcpy(db.data() + base + 6, records_.constData() + qsizetype(first) * recordSize,
                        size_t(count) * size_t(recordSize));
        }
        // One blob field is enough to return the .MB image, even if every value fitted in its
        // record and only the header block exists.
        return Written{db, blobs ? mb_ : QByteArray()};
    }

    // Writes NAME.DB (and NAME.MB) into dir.
    static void save(const QString& dir, const QString& name, const Written& w)
    {
        QFile db(QDir(dir).filePath(name + QStringLiteral(".DB")));
        db.open(QIODevice::WriteOnly);
        db.write(w.db);
        if (!w.mb.isEmpty()) {
            QFile mb(QDir(dir).filePath(name + QStringLiteral(".MB")));
            mb.open(QIODevice::WriteOnly);
            mb.write(w.mb);
        }
    }

private:
    static QByteArray bytesOf(const QVariant& v)
    {
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray();
        return codepage::toCp949(v.toString());
    }

    // Makes doubles sort correctly as big-endian bytes: a positive gets its top bit set, a
    // negative has all bits inverted. 1.0 becomes BF F0 00..., and -1.0 becomes 40 0F FF..., which
    // sorts below it.
    static quint64 number(double d)
    {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        return (bits & (quint64(1) << 63)) ? ~bits : (bits | (quint64(1) << 63));
    }

    void record(char* p, const QVariantList& row)
    {
        for (int i = 0; i < fields_.size(); ++i) {
            const WField& f = fields_[i];
            // A row shorter than the field list gives invalid values here, which are written as
            // nulls.
            const QVariant v = row.value(i);
            char* q = p;
            // Moves on before the null check, so a skipped field still keeps its place. Null is
            // all zero bytes, as the record was created.
            p += f.size;
            if (!v.isValid() || v.isNull())
                continue;
            switch (f.code) {
            case Alpha:
            case Bytes: {
                const QByteArray b = bytesOf(v);
                // Longer text is cut at the field's byte size, shorter text keeps its zero
                // padding, and empty text looks the same as null.
                std::memcpy(q, b.constData(), size_t(std::min<qsizetype>(b.size(), f.size)));
                break;
            }
            // Flipping the sign bit keeps byte order equal to number order and 0 apart from null:
            // 1 is 80 01, 0 is 80 00, -1 is 7F FF.
            case Short: putBe(q, quint16(qint16(v.toInt())) ^ 0x8000u, 2); break;
            case Long:
            case AutoInc: putBe(q, quint32(qint32(v.toLongLong())) ^ 0x80000000u, 4); break;
            case Date: {
                // Day 1 is 1 January of year 1, so 2000-01-01 gives 730120. A value that is not a
                // QDate is taken as such a day count already.
                const qint64 days = v.typeId() == QMetaType::QDate ? v.toDate().toJulianDay() - 1721425 : v.toLongLong();
                putBe(q, quint32(qint32(days)) ^ 0x80000000u, 4);
                break;
            }
            case Time: putBe(q, quint32(v.toTime().msecsSinceStartOfDay()) ^ 0x80000000u, 4); break;
            case Money:
            case Number: putBe(q, number(v.toDouble()), 8); break;
            case Timestamp: {
                const QDateTime t = v.toDateTime();
                const double ms = double(t.date().toJulianDay() - 1721425) * 86400000.0 + t.time().msecsSinceStartOfDay();
                putBe(q, number(ms), 8);
                break;
            }
            case Logical: q[0] = char(v.toBool() ? 0x81 : 0x80); break;
            case Bcd: {
                // Two decimals, the sign in the first byte's top bit.
                const double d = v.toDouble();
                qint64 units = qint64(std::llround(std::fabs(d) * 100));
                // Digits fill from the right, two per byte. 12.34 gives 82, zeros, then 12 34;
                // -12.34 gives 02 and every digit inverted, ending in ED CB.
                unsigned char nib[32] = {};
                for (int k = 31; k >= 0 && units; --k, units /= 10)
                    nib[k] = units % 10;
                q[0] = char((d < 0 ? 0 : 0x80) | 2);
                for (int k = 0; k < 32; k += 2) {
                    int hi = nib[k], lo = nib[k + 1];
                    if (d < 0) {
                        hi ^= 0xF;
                        lo ^= 0xF;
                    }
                    q[1 + k / 2] = char((hi << 4) | lo);
                }
                break;
            }
            default:
                if (isBlobCode(f.code))
                    blob(q, f.size, bytesOf(v));
            }
        }
    }

    // Leader, then offset | index, length and modification number.
    void blob(char* q, int size, const QByteArray& data)
    {
        const int leader = size - 10;
        std::memcpy(q, data.constData(), size_t(std::min<qsizetype>(data.size(), leader)));
        QByteArray tail(10, '\0');
        putLe32(tail, 4, quint32(data.size()));
        putLe16(tail, 8, 1);
        // Data that fits the leader lives in the record alone and its offset stays 0, which no .MB
        // blob can have because the header block sits there. Longer data goes to the .MB whole,
        // leader bytes included.
        if (data.size() > leader) {
            quint32 where;
            if (data.size() <= packLimit_)
                where = packed(data);
            else
                where = single(data);
            putLe32(tail, 0, where);
        }
        std::memcpy(q + leader, tail.constData(), 10);
    }

    quint32 single(const QByteArray& data)
    {
        const int at = int(mb_.size());
        // Nine header bytes precede the data, so 4087 bytes fill one block and 4088 need two.
        const int blocks = int((9 + data.size() + 4095) / 4096);
        mb_.append(QByteArray(blocks * 4096, '\0'));
        mb_[at] = 2;
        putLe16(mb_, at + 1, quint32(blocks));
        putLe32(mb_, at + 3, quint32(data.size()));
        putLe16(mb_, at + 7, 1);
        std::memcpy(mb_.data() + at + 9, data.constData(), size_t(data.size()));
        // Blocks start at multiples of 4096, which leaves the low byte free: FF marks a blob with
        // its own block, while packed ones carry their index, 0 to 63.
        return quint32(at) | 0xFF;
    }

    quint32 packed(const QByteArray& data)
    {
        const int units = int((data.size() + 15) / 16);
        // Space is counted in 16-byte units, 256 to a block. The block header and 64 entries of 5
        // bytes use the first 21, leaving 235 units, so the pack limit must not exceed 3760 bytes.
        if (packAt_ < 0 || packIndex_ >= 64 || packNext_ + units > 256) {
            packAt_ = int(mb_.size());
            mb_.append(QByteArray(4096, '\0'));
            mb_[packAt_] = 3;
            putLe16(mb_, packAt_ + 1, 1);
            packIndex_ = 0;
            packNext_ = (12 + 64 * 5 + 15) / 16;
        }
        const int e = packAt_ + 12 + 5 * packIndex_;
        mb_[e] = char(packNext_);
        mb_[e + 1] = char(units);
        putLe16(mb_, e + 2, 1);
        // Units and remainder together give the exact length: 100 bytes is 7 units and remainder
        // 4, or 6 * 16 + 4.
        mb_[e + 4] = char(data.size() % 16);
        std::memcpy(mb_.data() + packAt_ + packNext_ * 16, data.constData(), size_t(data.size()));
        packNext_ += units;
        return quint32(packAt_) | quint32(packIndex_++);
    }

    QList<WField> fields_;
    int blockKb_;
    int recordSize_ = 0;
    int packLimit_ = 1024;
    int rows_ = 0;
    QByteArray records_;
    QByteArray mb_;
    // Offset in mb_ of the shared block being filled, -1 before the first. It stays open while
    // larger blobs are appended behind it.
    int packAt_ = -1;
    int packIndex_ = 0;
    int packNext_ = 0;
};

} // namespace paradoxtest
