// The Paradox reader: values of every field type against pxlib's writer and
// reader, blobs in both kinds of blob block, texts that are not windows-949,
// and the files it must refuse whole.
#include "ParadoxWriter.h"
#include "base/CodePage.h"
#include "dataio/ParadoxTable.h"
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
// pxlib's header declares its functions without C linkage for C++.
extern "C" {
#include <paradox.h>
}

using namespace paradoxtest;

namespace {

// Checks the Paradox reader from two sides and then with damaged files. pxlib writes a table that
// our reader must read back value for value, and pxlib reads a table of our Writer, which backs
// the use of that Writer in the blob, bad-text and refusal tests. The refusals start from
// petTable() and change its bytes at fixed offsets, so its field widths and row pattern are part
// of those tests. What pxlib reports gathers in pxErrors, which init() empties before each test.
QByteArray cp949(const QString& s) { return codepage::toCp949(s); }

// pxlib reports through this instead of stderr; a test fails on any report.
QStringList pxErrors;
void pxError(pxdoc_t*, int, const char* msg, void*) { pxErrors << QString::fromLocal8Bit(msg); }

pxdoc_t* pxNew()
{
    // The null pointers leave pxlib its own allocation functions, which is why the field array for
    // it comes from malloc.
    return PX_new2(pxError, nullptr, nullptr, nullptr);
}

// A table written by pxlib (no blob fields: its blob reader aborts on any
// .MB, so pxlib is kept to .DB files).
struct PxValue {
    QByteArray alpha;      // empty: NULL
    std::optional<double> number;
    std::optional<double> money;
    std::optional<int> longv;
    std::optional<int> shortv;
    std::optional<QDate> date;
    std::optional<bool> logical;
    std::optional<QTime> time;
    std::optional<QDateTime> stamp;
};

// The position in defs, the index into v and the index the test reads back are one number: 5 is
// Day in all three. A new field has to be added to them together.
void writeWithPxlib(const QString& path, const QList<PxValue>& rows)
{
    pxdoc_t* px = pxNew();
    const int n = 9;
    auto* f = static_cast<pxfield_t*>(malloc(sizeof(pxfield_t) * n));   // pxlib frees it
    const struct {
        const char* name;
        char type;
        int len;
    } defs[n] = {{"Name", pxfAlpha, 20},     {"Amount", pxfNumber, 8}, {"Price", pxfCurrency, 8},
                 {"Count", pxfLong, 4},      {"Small", pxfShort, 2},   {"Day", pxfDate, 4},
                 {"Done", pxfLogical, 1},    {"At", pxfTime, 4},       {"Stamp", pxfTimestamp, 8}};
    for (int i = 0; i < n; ++i)
        f[i] = pxfield_t{strdup(defs[i].name), defs[i].type, defs[i].len, 0};
    QVERIFY(PX_create_file(px, f, n, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) == 0);
    for (const PxValue& r : rows) {
        pxval_t v[n] = {};
        pxval_t* ptrs[n];
        for (int i = 0; i < n; ++i) {
            // NULL until a value is put in, so a field missing from the row is written as NULL and
            // not as 0.
            v[i].isnull = 1;
            ptrs[i] = &v[i];
        }
        // A copy, because pxlib wants a non-const char pointer; it has to live until
        // PX_insert_record has read it.
        QByteArray alpha = r.alpha;
        if (!alpha.isEmpty()) {
            v[0].isnull = 0;
            v[0].value.str.val = alpha.data();
            v[0].value.str.len = int(alpha.size());
        }
        auto dbl = [&](int i, std::optional<double> d) {
            if (d) {
                v[i].isnull = 0;
                v[i].value.dval = *d;
            }
        };
        auto lng = [&](int i, std::optional<long> l) {
            if (l) {
                v[i].isnull = 0;
                v[i].value.lval = *l;
            }
        };
        dbl(1, r.number);
        dbl(2, r.money);
        lng(3, r.longv ? std::optional<long>(*r.longv) : std::nullopt);
        lng(4, r.shortv ? std::optional<long>(*r.shortv) : std::nullopt);
        // Paradox counts 1 January of year 1 as day 1. Its Julian day is 1721426, so subtracting
        // 1721425 gives 1 for it, and 719163 for 1 January 1970.
        lng(5, r.date ? std::optional<long>(r.date->toJulianDay() - 1721425) : std::nullopt);
        lng(6, r.logical ? std::optional<long>(*r.logical) : std::nullopt);
        lng(7, r.time ? std::optional<long>(r.time->msecsSinceStartOfDay()) : std::nullopt);
        // Milliseconds on the same day count: 2 January 2020 03:04:05 is day 737426 times
        // 86400000, plus 11045000. That is far beyond 32 bits, and the field is stored as a
        // double.
        if (r.stamp)
            dbl(8, double(r.stamp->date().toJulianDay() - 1721425) * 86400000.0 + r.stamp->time().msecsSinceStartOfDay());
        QVERIFY(PX_insert_record(px, ptrs) >= 0);
    }
    PX_close(px);
    PX_delete(px);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A table that must read: a refusal is printed before the test fails on it.
std::unique_ptr<paradox::Table> openGood(const QString& path)
{
    try {
        return paradox::Table::open(path);
    } catch (const paradox::Error& e) {
        qWarning("%s", qPrintable(e.text));
        throw;
    }
}

QByteArray png(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 120, 40));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// A customer-like table with a memo and a photo, the base of the refusals.
QList<WField> petFields()
{
    // A row takes 4 + 20 + 8 + 20 + 20 = 72 bytes. refusals() counts on this order and these
    // widths to reach a field inside a row, so a change here moves its offsets.
    return {{QStringLiteral("No"), AutoInc, 4},   {QStringLiteral("PetName"), Alpha, 20},
            {QStringLiteral("SalesPay"), Money, 8}, {QStringLiteral("Memo"), Memo, 20},
            {QStringLiteral("Pic"), Graphic, 20}};
}

Written petTable(int rows)
{
    Writer w(petFields(), 1);
    w.setPackLimit(0);
    const QByteArray photo = png(40, 30);
    // Odd rows get a memo of 1 to 7 sentences, rows divisible by 3 a photo: row 1 has 1 % 7 + 1 =
    // 2 sentences and no photo, row 3 has 4 and the first photo, row 6 a photo without a memo.
    for (int i = 1; i <= rows; ++i)
        w.add({i, QStringLiteral("초코%1").arg(i), 350000.5 + i,
               i % 2 ? QVariant(QStringLiteral("예방접종 완료. ").repeated(i % 7 + 1)) : QVariant(),
               i % 3 == 0 ? QVariant(photo) : QVariant()});
    return w.write();
}

} // namespace

class TestParadox : public QObject {
    Q_OBJECT

private slots:
    void init() { pxErrors.clear(); }

    // Every plain field type as pxlib writes it, NULLs included, read by us;
    // and our writer's file read back by pxlib, so the fixtures of the other
    // tests are the real format.
    void agreesWithPxlib()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sales.DB"));
        QList<PxValue> rows;
        rows << PxValue{cp949(QStringLiteral("김철수 뽀삐")), 12345.75, -0.5, -7, 300, QDate(2019, 2, 28), true,
                        QTime(13, 45, 10), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5))};
        // The edges: the largest long, the first day of the calendar, and -32767, because a short
        // stored as two zero bytes means NULL and -32768 would have that pattern.
        rows << PxValue{QByteArray("Kim"), -1e9, 1000000.25, 2147483647, -32767, QDate(1, 1, 1), false, QTime(0, 0, 1),
                        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))};
        rows << PxValue{};   // all NULL
        // Many rows, so the reader follows more than one block.
        for (int i = 0; i < 300; ++i)
            rows << PxValue{QByteArray::number(i), double(i) / 4, std::nullopt, i, std::nullopt,
                            QDate(2000, 1, 1).addDays(i), std::nullopt, std::nullopt, std::nullopt};
        writeWithPxlib(path, rows);
        QVERIFY2(pxErrors.isEmpty(), qPrintable(pxErrors.join('\n')));

        const auto t = openGood(path);
        QCOMPARE(t->rowCount(), rows.size());
        QStringList names;
        for (const paradox::Field& f : t->fields())
            names << f.name;
        QCOMPARE(names.join(','), QStringLiteral("Name,Amount,Price,Count,Small,Day,Done,At,Stamp"));
        for (int r = 0; r < rows.size(); ++r) {
            QList<paradox::RowProblem> problems;
            const QVariantList v = t->row(r, &problems);
            QVERIFY(problems.isEmpty());
            const PxValue& e = rows[r];
            QCOMPARE(v[0].isNull(), e.alpha.isEmpty());
            if (!e.alpha.isEmpty())
                QCOMPARE(v[0].toString(), codepage::fromCp949(e.alpha));
            // Checks presence first, so a NULL read as 0 and a value read as NULL both fail. The
            // converter gives the value the type of its optional, which QCOMPARE needs on both
            // sides.
            auto same = [&](int i, auto opt, auto conv) {
                QCOMPARE(v[i].isValid(), bool(opt));
                if (opt)
                    QCOMPARE(conv(v[i]), *opt);
            };
            same(1, e.number, [](const QVariant& x) { return x.toDouble(); });
            same(2, e.money, [](const QVariant& x) { return x.toDouble(); });
            same(3, e.longv, [](const QVariant& x) { return x.toInt(); });
            same(4, e.shortv, [](const QVariant& x) { return x.toInt(); });
            same(5, e.date, [](const QVariant& x) { return x.toDate(); });
            same(6, e.logical, [](const QVariant& x) { return x.toBool(); });
            same(7, e.time, [](const QVariant& x) { return x.toTime(); });
            same(8, e.stamp, [](const QVariant& x) { return x.toDateTime(); });
        }

        // Our writer, read by pxlib.
        Writer w({{QStringLiteral("Name"), Alpha, 20},
                  {QStringLiteral("Amount"), Number, 8},
                  {QStringLiteral("Count"), Long, 4},
                  {QStringLiteral("Day"), Date, 4}},
                 2);
        // Amount and Count start below zero to cover the sign and pass through it (Amount at row
        // 2, Count at row 100), as a zero must stay apart from NULL. Day is NULL in rows 0, 5, 10
        // and so on.
        for (int i = 0; i < 200; ++i)
            w.add({QStringLiteral("행%1").arg(i), i * 1.5 - 3, i - 100, i % 5 ? QVariant(QDate(2024, 1, 1).addDays(i)) : QVariant()});
        const QString ours = dir.filePath(QStringLiteral("Ours.DB"));
        writeFile(ours, w.write().db);
        pxdoc_t* px = pxNew();
        QCOMPARE(PX_open_file(px, QFile::encodeName(ours).constData()), 0);
        QCOMPARE(PX_get_num_records(px), 200);
        for (int i = 0; i < 200; ++i) {
            pxval_t** v = PX_retrieve_record(px, i);
            QVERIFY(v);
            QCOMPARE(codepage::fromCp949(QByteArray(v[0]->value.str.val, v[0]->value.str.len)), QStringLiteral("행%1").arg(i));
            QCOMPARE(v[1]->value.dval, i * 1.5 - 3);
            QCOMPARE(v[2]->value.lval, long(i - 100));
            // pxlib takes a NULL date for the day 2^31 before day one.
            QCOMPARE(bool(v[3]->isnull) || v[3]->value.lval == -2147483648L, i % 5 == 0);
            if (i % 5)
                QCOMPARE(QDate::fromJulianDay(v[3]->value.lval + 1721425), QDate(2024, 1, 1).addDays(i));
            // pxlib hands the record over to the caller: the text of an alpha field, the value
            // itself, and last the array that holds the values. They go back through px->free, so
            // this must come before px is deleted.
            for (int k = 0; k < 4; ++k) {
                if (v[k]->type == pxfAlpha && !v[k]->isnull)
                    px->free(px, v[k]->value.str.val);
                px->free(px, v[k]);
            }
            px->free(px, v);
        }
        PX_close(px);
        PX_delete(px);
        QVERIFY2(pxErrors.isEmpty(), qPrintable(pxErrors.join('\n')));
    }

    // Memos in the row's leader, in a shared blob block and in blocks of
    // their own; a photo; NULLs; the types pxlib does not write.
    void blobsAndTheRestOfTheTypes()
    {
        // The last ten bytes of a blob field are its reference, so the widths 15, 11, 10 and 10
        // leave 5, 1, 0 and 0 bytes for content in the row itself.
        Writer w({{QStringLiteral("Memo"), Memo, 15},
                  {QStringLiteral("Notes"), FmtMemo, 11},
                  {QStringLiteral("Pic"), Graphic, 10},
                  {QStringLiteral("Raw"), Blob, 10},
                  {QStringLiteral("No"), AutoInc, 4},
                  {QStringLiteral("Exact"), Bcd, 17},
                  {QStringLiteral("Tag"), Bytes, 4}},
                 1);
        const QByteArray photo = png(300, 200);
        const QString longMemo = QStringLiteral("털이 길어 매달 미용. ").repeated(400);   // > 4 KB: several blocks
        // The lengths are spelled out because these bytes hold zeros: without the 3, a literal
        // that begins with \x00 would give an empty array.
        w.add({QStringLiteral("짧은 메모"), QStringLiteral("서식"), photo, QByteArray("\x00\x01\x02", 3), 1, 1234.56,
               QByteArray("AB\x00\x01", 4)});
        // In windows-949 the texts are 120 and 180 bytes, too long for the row but far below a
        // blob block of 4096, while the 5000 raw bytes exceed one. -0.05 covers the sign and a
        // zero right after the decimal point.
        w.add({QStringLiteral("중간 길이의 메모입니다. ").repeated(5), QStringLiteral("가나다").repeated(30), QVariant(),
               QByteArray(5000, 'x'), 2, -0.05, QVariant()});
        w.add({longMemo, QVariant(), QVariant(), QVariant(), 3, QVariant(), QVariant()});
        QTemporaryDir dir;
        Writer::save(dir.path(), QStringLiteral("Pet"), w.write());

        const auto t = openGood(dir.filePath(QStringLiteral("Pet.DB")));
        QVERIFY(t->hasBlobs());
        QList<paradox::RowProblem> problems;
        const QVariantList a = t->row(0, &problems);
        const QVariantList b = t->row(1, &problems);
        const QVariantList c = t->row(2, &problems);
        QVERIFY(problems.isEmpty());
        QCOMPARE(a[0].toString(), QStringLiteral("짧은 메모"));
        QCOMPARE(a[1].toString(), QStringLiteral("서식"));
        QCOMPARE(a[2].toByteArray(), photo);
        QVERIFY(!QImage::fromData(a[2].toByteArray()).isNull());
        QCOMPARE(a[3].toByteArray(), QByteArray("\x00\x01\x02", 3));
        QCOMPARE(a[4].toLongLong(), 1);
        QCOMPARE(a[5].toDouble(), 1234.56);
        QCOMPARE(a[6].toByteArray(), QByteArray("AB\x00\x01", 4));
        QCOMPARE(b[0].toString(), QStringLiteral("중간 길이의 메모입니다. ").repeated(5));
        QCOMPARE(b[1].toString(), QStringLiteral("가나다").repeated(30));
        QVERIFY(b[2].isNull());
        QCOMPARE(b[3].toByteArray(), QByteArray(5000, 'x'));
        QCOMPARE(b[5].toDouble(), -0.05);
        QVERIFY(b[6].isNull());
        QCOMPARE(c[0].toString(), longMemo);
        QVERIFY(c[1].isNull());
        QVERIFY(c[5].isNull());
    }

    // Bytes that are not windows-949 are a problem of their row only.
    void badTextIsTheRowsProblem()
    {
        Writer w({{QStringLiteral("Name"), Alpha, 10}, {QStringLiteral("Memo"), Memo, 12}});
        w.add({QStringLiteral("홍길동"), QStringLiteral("좋음")});
        // 0xFF cannot begin a character in windows-949, and in the next row it follows the lead
        // byte 0xC8, where it cannot end one. The memo here is good, so the problem must name the
        // one bad field.
        w.add({QByteArray("\xFF\xFE\x41"), QByteArray("ok")});
        w.add({QStringLiteral("이순신"), QByteArray("\xC8\xFF\xFE")});
        const Written out = w.write();
        const auto t = paradox::Table::fromBytes(QStringLiteral("Gomast.DB"), out.db, out.mb);
        // row() adds to the list, so one list gathers the problems of the whole table. It takes
        // rows from 0 while RowProblem counts from 1: index 1 is reported as row 2.
        QList<paradox::RowProblem> problems;
        for (int r = 0; r < t->rowCount(); ++r)
            t->row(r, &problems);
        QStringList where;
        for (const paradox::RowProblem& p : problems)
            where << QStringLiteral("%1:%2:%3").arg(p.row).arg(p.field, p.text);
        QVERIFY2(problems.size() == 2, qPrintable(where.join('\n')));
        QCOMPARE(problems[0].row, 2);
        QCOMPARE(problems[0].field, QStringLiteral("Name"));
        QCOMPARE(problems[1].row, 3);
        QCOMPARE(problems[1].field, QStringLiteral("Memo"));
        QVERIFY(problems[0].text.contains(QStringLiteral("windows-949")));
        QCOMPARE(t->row(0).value(0).toString(), QStringLiteral("홍길동"));
    }

    // Files that do not add up are refused whole, naming the table; a
    // header that lies is caught before a row is taken.
    void refusals_data()
    {
        // The damage column is a key for the branches of refusals(), the expected one a piece of
        // the message that must come. A key without a branch leaves the table whole, and the case
        // then fails because it was read.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("truncated") << "cut-db" << "잘렸습니다";
        QTest::newRow("trailing bytes") << "grow-db" << "블록 수";
        QTest::newRow("more records than blocks hold") << "records+" << "행 수";
        QTest::newRow("fewer records") << "records-" << "행 수";
        QTest::newRow("record size") << "recsize" << "행 크기";
        QTest::newRow("block size") << "blocksize" << "잘렸습니다";
        QTest::newRow("block size zero") << "blocksize0" << "블록 크기";
        QTest::newRow("header size past the file") << "headersize" << "머리말 크기";
        QTest::newRow("header size too small") << "headersize-small" << "필드";
        QTest::newRow("another level") << "level" << "Paradox 7";
        QTest::newRow("an index file") << "filetype" << "자료 표가 아닙니다";
        QTest::newRow("unknown field type") << "fieldtype" << "형식(0x07)";
        QTest::newRow("block chain loops") << "loop" << "두 번";
        QTest::newRow("block past the end") << "chain-out" << "블록 번호";
        QTest::newRow("blob file missing") << "no-mb" << "Pet.MB";
        QTest::newRow("blob file cut mid-block") << "cut-mb" << "잘렸습니다";
        QTest::newRow("blob file cut at a block") << "cut-mb-block" << "파일 밖";
        QTest::newRow("blob block of the wrong kind") << "mb-kind" << "블록";
        QTest::newRow("blob length lies") << "blob-length" << "길이";
        QTest::newRow("not a Paradox file") << "text" << "Paradox";
        QTest::newRow("empty file") << "empty" << "Paradox";
        QTest::newRow("encrypted") << "crypt" << "암호";
    }

    void refusals()
    {
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        Written out = petTable(60);
        QByteArray& db = out.db;
        QByteArray& mb = out.mb;
        // Taken before the damage, since some branches place their bytes by these two. The cast
        // matters where char is signed: a low byte of 0x80 or more would otherwise spread its sign
        // over the high byte.
        const int header = quint8(db[2]) | (quint8(db[3]) << 8);
        const int blockSize = quint8(db[5]) * 1024;
        bool withMb = true;
        // A branch changes one fact and leaves the rest to contradict it: 61 or 59 records against
        // 60 stored, a row size of 58 against 72. Field types stand from 0x78 in pairs of type and
        // width, so 0x78 + 2 is the type of PetName, and a header of 0x7A has room for one of the
        // five pairs. A block begins with the number of the next, hence header for block 1 and
        // header + blockSize for block 2. Cutting 4096 bytes from the .MB keeps whole blocks, so
        // it takes a row's reference to show the loss.
        if (damage == "cut-db")
            db.chop(100);
        else if (damage == "grow-db")
            db.append(QByteArray(blockSize, '\0'));
        else if (damage == "records+")
            putLe32(db, 0x06, 61);
        else if (damage == "records-")
            putLe32(db, 0x06, 59);
        else if (damage == "recsize")
            putLe16(db, 0x00, 58);
        else if (damage == "blocksize")
            db[5] = 4;
        else if (damage == "blocksize0")
            db[5] = 0;
        else if (damage == "headersize")
            putLe16(db, 0x02, 0xF800);
        else if (damage == "headersize-small")
            putLe16(db, 0x02, 0x7A);
        else if (damage == "level")
            db[0x39] = 0x09;
        else if (damage == "filetype")
            db[0x04] = 1;
        else if (damage == "fieldtype")
            db[0x78 + 2] = 0x07;
        else if (damage == "loop")
            putLe16(db, header + blockSize, 1);   // block 2 leads back to 1
        else if (damage == "chain-out")
            putLe16(db, header, 200);
        else if (damage == "no-mb")
            withMb = false;
        else if (damage == "cut-mb")
            mb.chop(10);
        else if (damage == "cut-mb-block")
            mb.chop(4096);
        else if (damage == "mb-kind")
            mb[4096] = 7;
        else if (damage == "blob-length") {
            // The first photo's row says one byte more than its block holds.
            const int rec = header + 6 + 2 * (4 + 20 + 8 + 20 + 20);
            // rec is past the 6-byte block header and two rows of 72 bytes, at row 3, the first
            // with a photo. From there 52 bytes of other fields, 10 of Pic's leader and 4 of its
            // blob location lead to byte 66, the length.
            const int at = rec + 4 + 20 + 8 + 20 + 10 + 4;
            // Reading the two low bytes is enough, since a one-colour PNG of 40 by 30 is far below
            // 65536 bytes and the upper half is zero. The sum is written as four bytes, so a carry
            // such as 0x00FF to 0x0100 is kept.
            putLe32(db, at, (quint8(db[at]) | (quint8(db[at + 1]) << 8)) + 1);
        } else if (damage == "text")
            db = QByteArray("Name,Tel\n홍길동,010\n").repeated(20);
        else if (damage == "empty")
            db.clear();
        else if (damage == "crypt")
            putLe32(db, 0x25, 0x12345678);

        QTemporaryDir dir;
        // Both files share the base name Pet, by which the blob file belongs to its table; when it
        // is left out, the refusal must name Pet.MB.
        writeFile(dir.filePath(QStringLiteral("Pet.DB")), db);
        if (withMb)
            writeFile(dir.filePath(QStringLiteral("Pet.MB")), mb);
        try {
            paradox::Table::open(dir.filePath(QStringLiteral("Pet.DB")));
            QFAIL("the damaged table was read");
        } catch (const paradox::Error& e) {
            QVERIFY2(e.text.startsWith(QStringLiteral("Pet.DB: ")), qPrintable(e.text));
            QVERIFY2(e.text.contains(expected), qPrintable(e.text));
        }
    }

    // The undamaged fixture of the refusals reads whole, so each refusal is
    // its damage's.
    void refusalFixtureReads()
    {
        const Written out = petTable(60);
        QTemporaryDir dir;
        Writer::save(dir.path(), QStringLiteral("Pet"), out);
        const auto t = openGood(dir.filePath(QStringLiteral("Pet.DB")));
        QCOMPARE(t->rowCount(), 60);
        QList<paradox::RowProblem> problems;
        // r counts from 0 and petTable() from 1, so the photos are at r = 2, 5, 8 and so on.
        for (int r = 0; r < 60; ++r) {
            const QVariantList v = t->row(r, &problems);
            QCOMPARE(v[1].toString(), QStringLiteral("초코%1").arg(r + 1));
            QCOMPARE(v[4].isNull(), (r + 1) % 3 != 0);
        }
        QVERIFY(problems.isEmpty());
    }

    void tablesOfADirectory()
    {
        QTemporaryDir dir;
        // The content "x" is no Paradox table, so the list has to go by names: the suffix counts
        // in either case, and b.db is made first so that creation order does not pass for sorting.
        for (const char* n : {"b.db", "A.DB", "a.MB", "c.px", "notes.txt"})
            writeFile(dir.filePath(QString::fromLatin1(n)), "x");
        QStringList names;
        for (const QString& p : paradox::tableFiles(dir.path()))
            names << QFileInfo(p).fileName();
        QCOMPARE(names, (QStringList{QStringLiteral("A.DB"), QStringLiteral("b.db")}));
    }
};

QTEST_GUILESS_MAIN(TestParadox)
#include "tst_paradox.moc"
