/*
 * Opens Paradox level 7 tables and turns their stored bytes into Qt values. Table::open() maps the
 * data file and the blob file beside it, while fromBytes() holds both in memory; either way
 * parse() must succeed before the caller gets a table. It checks the header, fields, block chain
 * and blob pointers, throwing Error at the first mismatch, and leaves fields_ and records_, the
 * byte offset of each row. value() and row() rely on those checks and read straight from the
 * offsets. A bad value met there does not throw: it is added to the caller's problem list.
 */
#include "dataio/ParadoxTable.h"
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTime>
#include <cmath>
#include <cstring>

namespace paradox {

namespace {

// Layout of a level-7 data file's header.
constexpr int kRecordSize = 0x00;
constexpr int kHeaderSize = 0x02;
constexpr int kFileType = 0x04;
constexpr int kMaxTableSize = 0x05;
constexpr int kNumRecords = 0x06;
constexpr int kFileBlocks = 0x0C;
constexpr int kFirstBlock = 0x0E;
constexpr int kNumFields = 0x21;
constexpr int kEncryption = 0x25;
constexpr int kEncryption2 = 0x5C;
constexpr quint32 kNoEncryption = 0xFF00FF00;   // what level 4 and later keep in the old field
constexpr int kVersion = 0x39;
constexpr int kFieldInfo = 0x78;      // after the data header of level 4 and later
constexpr int kTableNameLength = 261; // level 7
constexpr int kBlockHeader = 6;
constexpr int kMbBlock = 4096;
constexpr quint8 kLevel7 = 0x0C;
constexpr qint64 kFileCeiling = qint64(4) << 30;      // Paradox's own limit is 2 GB per table
constexpr qint64 kBlobCeiling = qint64(64) << 20;     // one memo or picture
constexpr qint64 kDateBase = 1721425;                 // Julian day before 0001-01-01

// These four build numbers byte by byte, because fields start at any offset and a cast pointer
// could be misaligned. The header, block and blob bookkeeping is little-endian; the row values are
// big-endian.
quint16 le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const uchar* p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }
quint16 be16(const uchar* p) { return quint16((p[0] << 8) | p[1]); }
quint32 be32(const uchar* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]); }

bool allZero(const uchar* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

// Numbers are stored big-endian with the sign bit flipped (and every bit
// of a negative double inverted), so they sort as bytes; all zero is NULL.
double decodeDouble(const uchar* p)
{
    // 1.0 is 3FF0 0000... and is stored as BFF0 0000..., so clearing the top bit restores it. -1.0
    // is BFF0 0000... and is stored as 400F FFFF..., so a clear top bit means every bit must be
    // inverted.
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    if (v & (quint64(1) << 63))
        v &= ~(quint64(1) << 63);
    else
        v = ~v;
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

struct TypeInfo {
    quint8 code;
    Type type;
    int minSize;
    int maxSize;
};

// The sizes are what a field's size byte may hold. The minimum of 10 or more for blob types
// matters: blobBytes() subtracts 10 from the size to find the pointer.
const TypeInfo kTypes[] = {
    {0x01, Type::Alpha, 1, 255},   {0x02, Type::Date, 4, 4},       {0x03, Type::Short, 2, 2},
    {0x04, Type::Long, 4, 4},      {0x05, Type::Money, 8, 8},      {0x06, Type::Number, 8, 8},
    {0x09, Type::Logical, 1, 1},   {0x0C, Type::Memo, 11, 250},    {0x0D, Type::Blob, 10, 250},
    {0x0E, Type::FmtMemo, 11, 250}, {0x0F, Type::Ole, 10, 250},    {0x10, Type::Graphic, 10, 250},
    {0x14, Type::Time, 4, 4},      {0x15, Type::Timestamp, 8, 8},  {0x16, Type::AutoInc, 4, 4},
    {0x17, Type::Bcd, 17, 17},     {0x18, Type::Bytes, 1, 255},
};

const TypeInfo* typeInfo(quint8 code)
{
    for (const TypeInfo& t : kTypes)
        if (t.code == code)
            return &t;
    return nullptr;
}

// The types whose values may continue in the .MB file. This differs from isBinary(): memos belong
// here, and Bytes does not because it lies wholly in the row.
bool isBlobType(Type t)
{
    return t == Type::Memo || t == Type::Blob || t == Type::FmtMemo || t == Type::Ole || t == Type::Graphic;
}

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

} // namespace

QString typeName(Type t)
{
    switch (t) {
    case Type::Alpha: return QStringLiteral("문자");
    case Type::Date: return QStringLiteral("날짜");
    case Type::Short: return QStringLiteral("짧은 정수");
    case Type::Long: return QStringLiteral("정수");
    case Type::Money: return QStringLiteral("금액");
    case Type::Number: return QStringLiteral("숫자");
    case Type::Logical: return QStringLiteral("논리");
    case Type::Memo: return QStringLiteral("메모");
    case Type::Blob: return QStringLiteral("이진");
    case Type::FmtMemo: return QStringLiteral("서식 메모");
    case Type::Ole: return QStringLiteral("OLE");
    case Type::Graphic: return QStringLiteral("그림");
    case Type::Time: return QStringLiteral("시각");
    case Type::Timestamp: return QStringLiteral("일시");
    case Type::AutoInc: return QStringLiteral("자동 번호");
    case Type::Bcd: return QStringLiteral("BCD");
    case Type::Bytes: return QStringLiteral("바이트");
    }
    return {};
}

bool isText(Type t) { return t == Type::Alpha || t == Type::Memo || t == Type::FmtMemo; }
// Dates, times and timestamps do not count as numbers, although they are stored as such; Logical
// is neither text, number nor binary.
bool isNumber(Type t)
{
    return t == Type::Short || t == Type::Long || t == Type::Money || t == Type::Number || t == Type::AutoInc
           || t == Type::Bcd;
}
bool isBinary(Type t) { return t == Type::Blob || t == Type::Ole || t == Type::Graphic || t == Type::Bytes; }

Table::~Table()
{
    // The maps go with their files.
}

// Throws Error when either file cannot be opened or is refused by parse(). The QFile objects stay
// in the table because their maps, and so db_ and mb_, last only as long as they do.
std::unique_ptr<Table> Table::open(const QString& dbPath)
{
    std::unique_ptr<Table> t(new Table);
    t->name_ = fileName(dbPath);
    t->dbFile_ = std::make_unique<QFile>(dbPath);
    if (!t->dbFile_->open(QIODevice::ReadOnly))
        throw Error{QStringLiteral("%1: 파일을 열 수 없습니다. (%2)").arg(t->name_, t->dbFile_->errorString())};
    t->dbSize_ = t->dbFile_->size();
    if (t->dbSize_ > kFileCeiling)
        throw Error{QStringLiteral("%1: 파일이 너무 큽니다(%2바이트).").arg(t->name_).arg(t->dbSize_)};
    // Zero bytes cannot be mapped, so an empty file skips this and is refused by the size check in
    // parse().
    if (t->dbSize_ > 0) {
        t->db_ = t->dbFile_->map(0, t->dbSize_);
        if (!t->db_)
            throw Error{QStringLiteral("%1: 파일을 읽을 수 없습니다. (%2)").arg(t->name_, t->dbFile_->errorString())};
    }
    // The blob file beside it, in whatever case it was written.
    const QFileInfo info(dbPath);
    const QString base = info.completeBaseName();
    const QStringList mbs = info.dir().entryList(QStringList{base + QStringLiteral(".mb")}, QDir::Files);
    for (const QString& m : mbs) {
        // The filter above is a wildcard pattern, so a base name with a character such as ? in it
        // could match another file; only the exact name, in any case, is taken.
        if (m.compare(base + QStringLiteral(".mb"), Qt::CaseInsensitive) != 0)
            continue;
        t->mbFile_ = std::make_unique<QFile>(info.dir().filePath(m));
        if (!t->mbFile_->open(QIODevice::ReadOnly))
            throw Error{QStringLiteral("%1: 자료 파일 %2을(를) 열 수 없습니다.").arg(t->name_, m)};
        t->mbSize_ = t->mbFile_->size();
        if (t->mbSize_ > kFileCeiling)
            throw Error{QStringLiteral("%1: 자료 파일 %2이(가) 너무 큽니다.").arg(t->name_, m)};
        // An empty file or a failed map leaves mb_ unset, which parse() reports if the table has a
        // blob field.
        if (t->mbSize_ > 0)
            t->mb_ = t->mbFile_->map(0, t->mbSize_);
        break;
    }
    t->parse();
    return t;
}

// The pointers are taken from the table's own byte arrays, not the arguments, so the caller may
// drop its copies. Those members must not be modified afterwards, or db_ and mb_ could dangle.
std::unique_ptr<Table> Table::fromBytes(const QString& name, const QByteArray& db, const QByteArray& mb)
{
    std::unique_ptr<Table> t(new Table);
    t->name_ = name;
    t->dbBytes_ = db;
    t->mbBytes_ = mb;
    t->db_ = reinterpret_cast<const uchar*>(t->dbBytes_.constData());
    t->dbSize_ = t->dbBytes_.size();
    if (!mb.isEmpty()) {
        t->mb_ = reinterpret_cast<const uchar*>(t->mbBytes_.constData());
        t->mbSize_ = t->mbBytes_.size();
    }
    t->parse();
    return t;
}

void Table::parse()
{
    // This always throws, so each step below may rely on all the checks before it.
    auto fail = [this](const QString& why) { throw Error{QStringLiteral("%1: %2").arg(name_, why)}; };
    // Every fixed header position read below lies under 0x78, so this one check covers them, and
    // also the null db_ of an empty file.
    if (dbSize_ < kFieldInfo)
        fail(QStringLiteral("Paradox 표가 아니거나 잘린 파일입니다(%1바이트).").arg(dbSize_));
    const uchar* h = db_;
    const quint8 fileType = h[kFileType];
    if (fileType != 0 && fileType != 2)
        fail(QStringLiteral("Paradox 자료 표가 아닙니다(파일 종류 %1).").arg(fileType));
    if (h[kVersion] != kLevel7)
        fail(QStringLiteral("Paradox 7 표가 아닙니다(판 번호 0x%1). 원래 프로그램에서 수준 7로 저장해 주세요.")
                 .arg(h[kVersion], 2, 16, QLatin1Char('0')));
    const quint32 crypt = le32(h + kEncryption);
    if ((crypt != 0 && crypt != kNoEncryption) || le32(h + kEncryption2) != 0)
        fail(QStringLiteral("암호가 걸린 표는 읽을 수 없습니다. 원래 프로그램에서 암호를 풀어 주세요."));

    recordSize_ = le16(h + kRecordSize);
    const qint64 headerSize = le16(h + kHeaderSize);
    const int maxTable = h[kMaxTableSize];
    // Read as signed, so a count with its top bit set comes out negative and is refused below.
    const qint64 numRecords = qint32(le32(h + kNumRecords));
    const qint64 fileBlocks = le16(h + kFileBlocks);
    const int firstBlock = le16(h + kFirstBlock);
    const int numFields = le16(h + kNumFields);

    // The 32 KB limit also keeps the offset of a block's last record within the signed 16 bits it
    // is read from.
    if (maxTable < 1 || maxTable > 32)
        fail(QStringLiteral("머리말의 블록 크기(%1KB)가 잘못되었습니다.").arg(maxTable));
    const qint64 blockSize = qint64(maxTable) * 1024;
    if (headerSize < kFieldInfo || headerSize > dbSize_)
        fail(QStringLiteral("머리말 크기(%1바이트)가 파일 크기(%2바이트)와 맞지 않습니다.").arg(headerSize).arg(dbSize_));
    if (numFields < 1 || numFields > 255 || kFieldInfo + 2 * numFields > headerSize)
        fail(QStringLiteral("머리말의 필드 수(%1)가 잘못되었습니다.").arg(numFields));
    // At least one record must fit behind the block header, and the size must not be zero since it
    // is a divisor below. A 2 KB block allows up to 2048 - 6 = 2042 bytes.
    if (recordSize_ < 1 || recordSize_ > blockSize - kBlockHeader)
        fail(QStringLiteral("머리말의 행 크기(%1바이트)가 잘못되었습니다.").arg(recordSize_));
    if (numRecords < 0)
        fail(QStringLiteral("머리말의 행 수(%1)가 잘못되었습니다.").arg(numRecords));
    // The size must match exactly: a 2048-byte header and three 2 KB blocks make 8192 bytes. Any
    // block numbered 1 to fileBlocks then lies wholly inside the file.
    const qint64 expected = headerSize + fileBlocks * blockSize;
    if (dbSize_ < expected)
        fail(QStringLiteral("파일이 잘렸습니다(%1바이트여야 하는데 %2바이트입니다).").arg(expected).arg(dbSize_));
    if (dbSize_ > expected)
        fail(QStringLiteral("머리말의 블록 수(%1)가 파일 크기(%2바이트)와 맞지 않습니다.").arg(fileBlocks).arg(dbSize_));

    // Field types and sizes.
    int offset = 0;
    // Each field has two bytes here, its type code and its size; its place in the row is the sum
    // of the sizes before it. Alpha 10, Long 4 and Date 4 start at 0, 10 and 14, for a row of 18
    // bytes.
    for (int i = 0; i < numFields; ++i) {
        const quint8 code = h[kFieldInfo + 2 * i];
        const int size = h[kFieldInfo + 2 * i + 1];
        const TypeInfo* ti = typeInfo(code);
        if (!ti)
            fail(QStringLiteral("%1번째 필드의 형식(0x%2)을 알 수 없습니다.").arg(i + 1).arg(code, 2, 16, QLatin1Char('0')));
        if (size < ti->minSize || size > ti->maxSize)
            fail(QStringLiteral("%1번째 필드(%2)의 크기 %3바이트가 잘못되었습니다.").arg(i + 1).arg(typeName(ti->type)).arg(size));
        Field f;
        f.type = ti->type;
        f.code = code;
        f.size = size;
        f.offset = offset;
        offset += size;
        needsBlobs_ = needsBlobs_ || isBlobType(f.type);
        fields_ << f;
    }
    // Equal sums mean that no field reaches past its row, which value() depends on.
    if (offset != recordSize_)
        fail(QStringLiteral("머리말의 행 크기(%1바이트)가 필드 크기의 합(%2바이트)과 다릅니다.").arg(recordSize_).arg(offset));

    // Names: after the table name pointer, one pointer per field and the
    // table's own name, each NUL-terminated.
    qint64 pos = kFieldInfo + 2 * numFields + 4 + 4 * qint64(numFields) + kTableNameLength;
    QSet<QString> seen;
    // With three fields the first name starts at 120 + 6 + 4 + 12 + 261 = 403. The start may
    // already lie beyond a short header, so the bound is tested before each byte is read.
    for (int i = 0; i < numFields; ++i) {
        const qint64 start = pos;
        while (pos < headerSize && h[pos])
            ++pos;
        if (pos >= headerSize)
            fail(QStringLiteral("필드 이름이 머리말 밖으로 넘어갑니다."));
        decoder_.resetState();
        QString n = QString(decoder_.decode(QByteArrayView(reinterpret_cast<const char*>(h + start), pos - start))).trimmed();
        if (n.isEmpty())
            fail(QStringLiteral("%1번째 필드에 이름이 없습니다.").arg(i + 1));
        // Names are compared without case because fieldIndex() looks them up that way, and a
        // second match could never be reached.
        if (seen.contains(n.toCaseFolded()))
            fail(QStringLiteral("필드 이름 '%1'이(가) 두 번 있습니다.").arg(n));
        seen.insert(n.toCaseFolded());
        fields_[i].name = n;
        ++pos;
    }

    // The data blocks, along their chain; every record counted before any is read.
    records_.reserve(size_t(std::min<qint64>(numRecords, dbSize_ / recordSize_)));
    // Block numbers start at 1, hence the extra element.
    std::vector<bool> visited(size_t(fileBlocks) + 1, false);
    // Whole records only: 18-byte rows in a 2 KB block give 2042 / 18 = 113.
    const qint64 perBlock = (blockSize - kBlockHeader) / recordSize_;
    int block = firstBlock;
    // With no blocks the first block number is ignored, and the header must then count zero rows.
    if (fileBlocks == 0)
        block = 0;
    while (block != 0) {
        if (block > fileBlocks)
            fail(QStringLiteral("블록 번호 %1이(가) 파일의 블록 수(%2)를 넘습니다.").arg(block).arg(fileBlocks));
        // A chain that returns to an earlier block would otherwise repeat its rows or never end.
        if (visited[size_t(block)])
            fail(QStringLiteral("블록 %1이(가) 두 번 이어집니다.").arg(block));
        visited[size_t(block)] = true;
        // Block 1 follows the header directly, so with a 2048-byte header and 2 KB blocks, block 3
        // starts at 2048 + 2 * 2048 = 6144.
        const qint64 at = headerSize + (block - 1) * blockSize;
        const int next = le16(db_ + at);
        // This is the offset of the last record from the first, not a count. With 18-byte rows, 36
        // means 36 / 18 + 1 = 3 records and 0 means one; a negative value means the block is
        // empty.
        const qint16 add = qint16(le16(db_ + at + 4));
        qint64 count = 0;
        if (add >= 0) {
            if (add % recordSize_ != 0 || add / recordSize_ + 1 > perBlock)
                fail(QStringLiteral("블록 %1의 행 수가 행 크기(%2바이트)와 맞지 않습니다.").arg(block).arg(recordSize_));
            count = add / recordSize_ + 1;
        }
        if (qint64(records_.size()) + count > numRecords)
            fail(QStringLiteral("머리말의 행 수(%1)보다 행이 많습니다.").arg(numRecords));
        // Offsets count from the start of the file, and rows are numbered in chain order, which
        // need not be the order of the blocks in the file.
        for (qint64 r = 0; r < count; ++r)
            records_.push_back(at + kBlockHeader + r * recordSize_);
        block = next;
    }
    if (qint64(records_.size()) != numRecords)
        fail(QStringLiteral("머리말의 행 수(%1)와 블록에 있는 행 수(%2)가 다릅니다.").arg(numRecords).arg(records_.size()));

    // The blob file: whole 4 KB blocks, its header block first, and every
    // value's pointer inside it, so a cut file is refused before a row is taken.
    if (!needsBlobs_)
        return;
    const QString mbName = QFileInfo(name_).completeBaseName() + QStringLiteral(".MB");
    if (!mb_) {
        // The pointer starts 10 bytes before the field's end. It is zero when the value is empty
        // or fits in the row, and such a value needs no blob file.
        bool any = false;
        for (const qint64 rec : records_)
            for (const Field& f : fields_)
                if (isBlobType(f.type) && le32(db_ + rec + f.offset + f.size - 10) != 0)
                    any = true;
        // Paradox writes the blob file with the table; only a table read
        // from memory may come without one, when nothing lives in it.
        if (any || dbFile_)
            fail(QStringLiteral("메모·그림이 든 자료 파일 %1이(가) 없거나 비어 있습니다.").arg(mbName));
        return;
    }
    if (mbSize_ % kMbBlock != 0)
        fail(QStringLiteral("자료 파일 %1이(가) 잘렸습니다(%2바이트, 4096바이트 단위가 아닙니다).").arg(mbName).arg(mbSize_));
    // mb_ is set only for a file with bytes in it, so the first one can be read.
    if (mb_[0] != 0)
        fail(QStringLiteral("%1은(는) Paradox 자료 파일이 아닙니다.").arg(mbName));
    // This calls blobBytes() and not value(), so only a broken pointer or length refuses the whole
    // table. Memo text that does not decode stays a problem of its own row.
    for (int r = 0; r < rowCount(); ++r) {
        const uchar* rec = db_ + records_[size_t(r)];
        for (const Field& f : fields_) {
            if (!isBlobType(f.type))
                continue;
            QList<RowProblem> problems;
            blobBytes(r, f, rec + f.offset, &problems);
            if (!problems.isEmpty())
                fail(QStringLiteral("%1번째 행 %2: %3").arg(r + 1).arg(f.name, problems.first().text));
        }
    }
}

// Returns -1 when there is no such field; value() does not accept that, so callers must test for
// it.
int Table::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Unlike other bad values, text that fails to decode is still returned, with replacement
// characters, beside its problem. The decoder is shared and changed even by this const method, so
// one table must not be read from two threads at once.
QString Table::text(int row, const Field& f, const uchar* p, int size, QList<RowProblem>* problems) const
{
    int n = 0;
    bool ascii = true;
    // Text ends at the first NUL or at the full size, since a value that fills its field has no
    // terminator.
    while (n < size && p[n]) {
        ascii = ascii && p[n] < 0x80;
        ++n;
    }
    // ASCII bytes mean the same in windows-949, so plain text skips the decoder.
    if (ascii)
        return QString::fromLatin1(reinterpret_cast<const char*>(p), n);
    decoder_.resetState();
    const QString s = decoder_.decode(QByteArrayView(reinterpret_cast<const char*>(p), n));
    if (decoder_.hasError() || s.contains(QChar(QChar::ReplacementCharacter))) {
        // The decoder keeps its error through a reset: a new one for the next text.
        decoder_ = QStringDecoder("windows-949", QStringDecoder::Flag::Stateless);
        if (problems)
            problems->append(RowProblem{row + 1, f.name, QStringLiteral("windows-949 글자가 아닌 바이트가 있습니다.")});
    }
    return s;
}

// Memos become text, cut at the first NUL; the other blob types keep their raw bytes, NULs
// included.
QVariant Table::blob(int row, const Field& f, const uchar* p, QList<RowProblem>* problems) const
{
    QVariant v = blobBytes(row, f, p, problems);
    if (v.isNull() || (f.type != Type::Memo && f.type != Type::FmtMemo))
        return v;
    QByteArray bytes = v.toByteArray();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return text(row, f, reinterpret_cast<const uchar*>(bytes.constData()), int(bytes.size()), problems);
}

// A field of size 20 holds 10 leading bytes of the value, the pointer at 10, the length at 14 and
// two more bytes at 18. Returns a copy of the bytes, or null with a problem when pointer, length
// and blob file disagree.
QVariant Table::blobBytes(int row, const Field& f, const uchar* p, QList<RowProblem>* problems) const
{
    const int leader = f.size - 10;
    const quint32 ptr = le32(p + leader);
    const qint64 length = le32(p + leader + 4);
    auto problem = [&](const QString& why) {
        if (problems)
            problems->append(RowProblem{row + 1, f.name, why});
        return QVariant();
    };
    // An entirely zero field is NULL; a zero length with anything else set is an empty value.
    if (length == 0)
        return allZero(p, f.size) ? QVariant() : QVariant(QByteArray());
    // The ceiling also keeps the int casts of the length below in range.
    if (length > kBlobCeiling)
        return problem(QStringLiteral("값이 너무 깁니다(%1바이트).").arg(length));
    QByteArray bytes;
    // Without a pointer the value must fit in the leading bytes. A field of size 10 has none, so
    // any length is refused there.
    if (ptr == 0) {
        if (length > leader)
            return problem(QStringLiteral("값의 길이(%1바이트)가 행에 든 부분보다 긴데 자료 파일의 위치가 없습니다.").arg(length));
        bytes = QByteArray(reinterpret_cast<const char*>(p), int(length));
    } else {
        // The low byte of the pointer is an index and the rest the block's position: 0x3005 is
        // entry 5 of the block at 0x3000, or 12288.
        const qint64 blockAt = ptr & 0xFFFFFF00u;
        const int index = int(ptr & 0xFF);
        // Position 0 is the file's header block and holds no values. With no blob file mbSize_ is
        // 0, so this returns before mb_ is used.
        if (blockAt == 0 || blockAt % kMbBlock != 0 || blockAt + kMbBlock > mbSize_)
            return problem(QStringLiteral("자료 파일의 위치(%1)가 파일 밖입니다.").arg(blockAt));
        const uchar* b = mb_ + blockAt;
        qint64 dataAt = 0;
        // Index 0xFF marks a value with blocks of its own: type 2, the block count at 1, the
        // length at 3 and the data from 9. A value of 10000 bytes needs 10009, so three blocks.
        if (index == 0xFF) {
            const qint64 blocks = le16(b + 1);
            if (b[0] != 2 || blocks < 1 || blockAt + blocks * kMbBlock > mbSize_)
                return problem(QStringLiteral("자료 파일의 블록(%1)이 잘렸거나 잘못되었습니다.").arg(blockAt));
            if (le32(b + 3) != quint32(length) || 9 + length > blocks * kMbBlock)
                return problem(QStringLiteral("자료 파일의 길이가 행의 길이(%1바이트)와 다릅니다.").arg(length));
            dataAt = blockAt + 9;
        } else {
            // A type 3 block is shared by small values. Its 64 entries of five bytes start at 12,
            // and each gives a piece's offset and size in units of 16 bytes.
            if (b[0] != 3 || index >= 64)
                return problem(QStringLiteral("자료 파일의 블록(%1)이 잘못되었습니다.").arg(blockAt));
            const uchar* e = b + 12 + 5 * index;
            const qint64 off = qint64(e[0]) * 16;
            const qint64 room = qint64(e[1]) * 16;
            // The piece must start after the entries, at 332 or later, and be the length rounded
            // up to 16. For 100 bytes only 112 passes: 96 is too small and 128 is a whole unit too
            // many.
            if (off < 12 + 64 * 5 || room < length || room - 16 >= length || off + length > kMbBlock)
                return problem(QStringLiteral("자료 파일의 조각(%1/%2)이 행의 길이와 맞지 않습니다.").arg(blockAt).arg(index));
            dataAt = blockAt + off;
        }
        bytes = QByteArray(reinterpret_cast<const char*>(mb_ + dataAt), int(length));
    }
    return bytes;
}

// The row counts from 0 and must be below rowCount(), and the field must be a valid index; neither
// is checked here. NULL gives a null QVariant, and so does a bad value, so only the problem list
// tells them apart.
QVariant Table::value(int index, int field, QList<RowProblem>* problems) const
{
    const Field& f = fields_[field];
    const uchar* p = db_ + records_[size_t(index)] + f.offset;
    // Problems count rows from 1, as the user sees them. The list may be null, and the problem is
    // then dropped.
    auto problem = [&](const QString& why) {
        if (problems)
            problems->append(RowProblem{index + 1, f.name, why});
        return QVariant();
    };
    switch (f.type) {
    case Type::Alpha:
        if (!p[0])
            return {};
        return text(index, f, p, f.size, problems);
    case Type::Bytes:
        return allZero(p, f.size) ? QVariant() : QVariant(QByteArray(reinterpret_cast<const char*>(p), f.size));
    case Type::Short: {
        // 5 is stored as 0x8005 and -1 as 0x7FFF, so flipping the top bit restores both. A real
        // zero is stored as 0x8000, which leaves raw 0 free to mean NULL.
        const quint16 v = be16(p);
        return v ? QVariant(qint64(qint16(v ^ 0x8000))) : QVariant();
    }
    case Type::Long:
    case Type::AutoInc: {
        const quint32 v = be32(p);
        return v ? QVariant(qint64(qint32(v ^ 0x80000000u))) : QVariant();
    }
    case Type::Date: {
        const quint32 v = be32(p);
        if (!v)
            return {};
        // Day 1 is 0001-01-01, Julian day 1721426; zero and negative counts are refused.
        const qint64 days = qint32(v ^ 0x80000000u);
        const QDate d = days > 0 ? QDate::fromJulianDay(days + kDateBase) : QDate();
        if (!d.isValid() || d.year() > 9999)
            return problem(QStringLiteral("날짜 값(%1)이 날짜가 아닙니다.").arg(days));
        return d;
    }
    case Type::Time: {
        const quint32 v = be32(p);
        if (!v)
            return {};
        // Milliseconds since midnight: 43200000 is noon, and 86400000 is already too large.
        const qint64 ms = qint32(v ^ 0x80000000u);
        if (ms < 0 || ms >= 86400000)
            return problem(QStringLiteral("시각 값(%1)이 시각이 아닙니다.").arg(ms));
        return QTime::fromMSecsSinceStartOfDay(int(ms));
    }
    case Type::Money:
    case Type::Number:
    case Type::Timestamp: {
        // A real 0.0 has its top bit set when stored, so it is not taken for NULL.
        if (allZero(p, 8))
            return {};
        const double d = decodeDouble(p);
        if (!std::isfinite(d))
            return problem(QStringLiteral("숫자가 아닌 값이 있습니다."));
        if (f.type != Type::Timestamp)
            return d;
        // Milliseconds with whole days counted as in Date: 129600000 is 1.5 days, so 0001-01-01 at
        // 12:00. The 4e6 limit lies beyond year 9999 and keeps the cast to an integer in range.
        const double days = std::floor(d / 86400000.0);
        const QDate date = days > 0 && days < 4e6 ? QDate::fromJulianDay(qint64(days) + kDateBase) : QDate();
        if (!date.isValid() || date.year() > 9999)
            return problem(QStringLiteral("일시 값이 일시가 아닙니다."));
        // Clamped so that rounding in the double cannot push the time out of its day.
        const qint64 ms = qint64(d - days * 86400000.0);
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(std::clamp<qint64>(ms, 0, 86399999))));
    }
    case Type::Logical:
        if (!p[0])
            return {};
        if (p[0] == 0x80 || p[0] == 0x81)
            return p[0] == 0x81;
        return problem(QStringLiteral("논리 값(0x%1)이 참도 거짓도 아닙니다.").arg(p[0], 2, 16, QLatin1Char('0')));
    case Type::Bcd: {
        if (allZero(p, 17))
            return {};
        // The first byte holds the sign in its top bit and the number of decimals in its low six;
        // the other 16 bytes hold 32 digits.
        const bool positive = p[0] & 0x80;
        const int decimals = p[0] & 0x3F;
        if (decimals > 32)
            return problem(QStringLiteral("BCD 값의 소수 자리가 잘못되었습니다."));
        long double v = 0;
        for (int i = 0; i < 32; ++i) {
            // The high half of a byte comes first. Negative values store each digit inverted, so
            // 0xA stands for 5.
            int nib = (i % 2 == 0) ? (p[1 + i / 2] >> 4) : (p[1 + i / 2] & 0x0F);
            if (!positive)
                nib ^= 0x0F;
            if (nib > 9)
                return problem(QStringLiteral("BCD 값에 숫자가 아닌 자리가 있습니다."));
            v = v * 10 + nib;
        }
        // Digits ending in 12345 with two decimals give 123.45. The result is a double, so a value
        // with more digits than it can hold is rounded.
        v /= std::pow(10.0L, decimals);
        return double(positive ? v : -v);
    }
    case Type::Memo:
    case Type::Blob:
    case Type::FmtMemo:
    case Type::Ole:
    case Type::Graphic:
        return blob(index, f, p, problems);
    }
    return {};
}

// A bad value does not stop the row: the list has one entry per field, in field order.
QVariantList Table::row(int index, QList<RowProblem>* problems) const
{
    QVariantList out;
    out.reserve(fields_.size());
    for (int i = 0; i < fields_.size(); ++i)
        out << value(index, i, problems);
    return out;
}

// Gives full paths, sorted by name without regard to case. A directory that is missing or cannot
// be read gives an empty list, not an error.
QStringList tableFiles(const QString& dir)
{
    QStringList out;
    const QStringList all = QDir(dir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : all)
        if (f.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
            out << QDir(dir).filePath(f);
    return out;
}

} // namespace paradox
