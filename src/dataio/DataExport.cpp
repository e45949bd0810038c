/*
 * Writes a whole database out as one workbook, a CSV file per table, a file per binary value and a
 * README. exportAll() copies the database into a temporary folder inside the target, and
 * Exporter::run() reads that copy and writes each row to the sheet and the CSV file in the same
 * pass. Finished files are listed by relative path, and publish() renames them into place only
 * after run() has succeeded, so a failed or cancelled run moves nothing to its final name.
 * runExport() wraps this for the command line, with exit codes and plain text output.
 */
#include "dataio/DataExport.h"
#include "base/Clock.h"
#include "store/CreateDB.h"
#include "store/DataLock.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/SqliteFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <xlsxwriter.h>

using store::Error;
using store::sqlitefile::Rows;

namespace dataexport {

// These names are relative: the same path is used in the work folder while writing, in the target
// folder at the end, and in the README's text.
const QString kWorkbookName = QStringLiteral("Vetly.xlsx");
const QString kReadmeName = QStringLiteral("README.txt");
const QString kFilesFolder = QStringLiteral("files");

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

[[noreturn]] void cannotWrite(const QString& path, const QString& why)
{
    throw Error(QStringLiteral("파일을 저장할 수 없습니다.\r%1\r%2").arg(shown(path), why));
}

[[noreturn]] void cannotRead(const QString& path, const QString& why)
{
    throw Error(QStringLiteral("자료 파일을 읽을 수 없습니다.\r%1\r%2").arg(shown(path), why));
}

// Thrown by tell() to unwind from deep inside the row loop, and caught in exportAll(), which turns
// it into a flag in the result. It is not an Error, so no message is made of it.
struct Cancelled {};

// The database copied into target as one moment of the shop.
void snapshot(const QString& source, const QString& target)
{
    if (!QFileInfo(source).isFile())
        cannotRead(source, QStringLiteral("파일이 없습니다."));
    try {
        store::sqlitefile::copyFile(source, target);
    } catch (const store::sqlitefile::CopyError& e) {
        // The copy can fail at either end, and the user needs to know which: the shop's own file
        // could not be read, or the target could not be written.
        if (e.side() == store::sqlitefile::CopyError::Side::Source)
            cannotRead(source, e.text());
        cannotWrite(target, e.text());
    }
}

// A table or key as part of a file name: only what every file system takes.
QString fileSafe(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const bool bad = c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c);
        out += bad ? QLatin1Char('_') : c;
    }
    // An empty name gets a character, and "." and ".." become "_." and "_..", which no longer mean
    // a folder.
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_") + out;
    return out;
}

// Sheet names: at most 31 characters, none of []:*?/\, unique without regard to case.
QString sheetName(const QString& table, int part, QSet<QString>& used)
{
    QString base;
    for (const QChar c : table)
        base += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char('_') : c;
    // A sheet name may not begin or end with an apostrophe either. The start is mended here and
    // the end in the loop, since cutting the name can bring a new character to its end.
    if (base.startsWith(QLatin1Char('\'')))
        base[0] = QLatin1Char('_');
    // The number starts at the part, and 1 shows no suffix. The suffix is taken out of the 31
    // characters: part 2 of a 40-character table keeps 27 characters and adds " (2)". If the name
    // is taken, the next number is tried.
    for (int n = part;; ++n) {
        const QString suffix = n > 1 ? QStringLiteral(" (%1)").arg(n) : QString();
        QString name = base.left(31 - int(suffix.size())) + suffix;
        if (name.endsWith(QLatin1Char('\'')))
            name[name.size() - 1 - int(suffix.size())] = QLatin1Char('_');
        if (!used.contains(name.toLower())) {
            used.insert(name.toLower());
            return name;
        }
    }
}

// Goes by the first bytes of the value, because the database holds no file name for it. The size
// is compared before the bytes, so a short or empty value is never read past its end and falls
// through to "bin".
const char* extensionOf(const void* data, int size)
{
    const auto* b = static_cast<const unsigned char*>(data);
    auto starts = [&](const char* sig, int n) { return size >= n && std::memcmp(b, sig, size_t(n)) == 0; };
    if (starts("\xFF\xD8\xFF", 3))
        return "jpg";
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return "png";
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return "gif";
    if (starts("BM", 2))
        return "bmp";
    return "bin";
}

// Shortest text that reads back as the same double.
// A key field as part of a file name, read without changing the value's type
// (SQLite may convert a value read as text, and later reads of it then lie).
QString keyText(const Rows& s, int c)
{
    switch (s.kind(c)) {
    case Rows::Kind::Integer:
        return QString::number(s.integer(c));
    case Rows::Kind::Text: {
        const Rows::Bytes t = s.bytes(c);
        return QString::fromUtf8(t.data, t.size);
    }
    case Rows::Kind::Null:
        return QString();
    default:
        // Real and binary keys have no text fit for a file name, so a fixed word stands in their
        // place.
        return QStringLiteral("key");
    }
}

// to_chars without a precision gives the shortest digits that read back as the same double, and
// ignores the locale: 0.1 becomes "0.1", never "0,1". An infinity comes out as "inf". The buffer
// is far longer than any double needs in this form.
QByteArray realText(double d)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QByteArray(buf, int(r.ptr - buf));
}

// Quotes are put around a value only where a comma, quote or line break would otherwise split it.
// Quotes inside are doubled, so a"b is written as "a""b". Working on bytes is sound in UTF-8,
// where these ASCII characters never occur inside a longer character.
void appendCsvField(QByteArray& out, const char* s, int n)
{
    bool quote = false;
    for (int i = 0; i < n && !quote; ++i)
        quote = s[i] == ',' || s[i] == '"' || s[i] == '\r' || s[i] == '\n';
    if (!quote) {
        out.append(s, n);
        return;
    }
    out += '"';
    for (int i = 0; i < n; ++i) {
        if (s[i] == '"')
            out += '"';
        out += s[i];
    }
    out += '"';
}

// A text a spreadsheet would take for a formula ("=", "+", "-", "@", a tab
// or CR first) goes into the CSV file behind a "'", which the spreadsheet
// shows as text; so does one that already starts with quotes before such a
// character, so that the import, taking one quote off exactly these, gets
// every value back as it was.
void appendCsvText(QByteArray& out, const char* s, int n)
{
    // Skips the quotes already there to find the character that decides: "=1" becomes "'=1", "'=1"
    // becomes "''=1", and "'abc" is left alone. csvimport::unguarded() makes the same test in
    // reverse, so the two sets of characters must stay the same.
    int i = 0;
    while (i < n && s[i] == '\'')
        ++i;
    // The test for 0 is needed because strchr also finds the terminator of its own list, so a NUL
    // byte would count as a match.
    if (i < n && s[i] != 0 && std::strchr("=+-@\t\r", s[i]) != nullptr) {
        QByteArray guarded;
        guarded.reserve(n + 1);
        guarded += '\'';
        guarded.append(s, n);
        // The guard goes on before the CSV quoting, so that it lands inside the quotes and is part
        // of the value when it is read back.
        appendCsvField(out, guarded.constData(), int(guarded.size()));
        return;
    }
    appendCsvField(out, s, n);
}

// A text as a cell takes it: the spreadsheet reads "_x0041_" as an escaped
// character, so a literal one gets its underscore escaped; cut at the cell's
// length (never inside a surrogate pair). Most texts pass untouched.
const char* cellText(const char* s, int n, QByteArray& scratch)
{
    // An escape takes seven characters ("_x0041_"), so shorter texts skip the search. n counts
    // bytes, which are never fewer than the UTF-16 units, so a text within the limit in bytes
    // needs no conversion to prove that it fits.
    const bool escapes = n >= 7 && std::strstr(s, "_x") != nullptr;
    if (n <= kCellChars && !escapes)
        return s;
    QString t = QString::fromUtf8(s, n);
    if (escapes) {
        static const QRegularExpression pattern(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
        t.replace(pattern, QStringLiteral("_x005F_\\1"));
    }
    // The escapes are put in before the cut, since they lengthen the text. If the last unit kept
    // would be the first half of a surrogate pair, one unit less is kept.
    if (t.size() > kCellChars)
        t.truncate(t.at(kCellChars - 1).isHighSurrogate() ? kCellChars - 1 : kCellChars);
    // The result points into scratch and holds only until the next call with the same buffer; on
    // the short path it is the caller's own pointer.
    scratch = t.toUtf8();
    return scratch.constData();
}

// One CSV file, written through a buffer. It is created in the work folder, but messages name the
// final path, the only one the user knows. close() must be called: nothing flushes the buffer on
// destruction, and errors that show up late are reported there.
class CsvFile {
public:
    CsvFile(const QString& work, const QString& finalPath) : m_file(work), m_final(finalPath)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            cannotWrite(m_final, m_file.errorString());
        // The byte-order mark makes spreadsheets read the file as UTF-8, and csvimport::decode()
        // strips it again.
        m_buf = QByteArray("\xEF\xBB\xBF");
    }
    QByteArray& buffer() { return m_buf; }
    void maybeFlush()
    {
        // Called after each row, so the buffer grows to 64 KB and at most one row beyond before it
        // is written.
        if (m_buf.size() >= (1 << 16))
            flush();
    }
    void flush()
    {
        if (m_file.write(m_buf) != m_buf.size())
            cannotWrite(m_final, m_file.errorString());
        m_buf.clear();
    }
    void close()
    {
        flush();
        if (!m_file.flush())
            cannotWrite(m_final, m_file.errorString());
        m_file.close();
        if (m_file.error() != QFileDevice::NoError)
            cannotWrite(m_final, m_file.errorString());
    }

private:
    QFile m_file;
    QString m_final;
    QByteArray m_buf;
};

// A workbook left unfinished (a failure, 중지) is dropped without packing
// what was written of it.
struct WorkbookDropper {
    void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};

QString tableNote(const QString& table)
{
    static const QHash<QString, QString> notes{
        {"Gomast", "고객: 고객번호, 성명, 연락처, 주소, 매출·미수·적립금 합계, 메모"},
        {"Pet", "애완동물: 고객별 동물, 분양 내역, 메모, 사진(Pic)"},
        {"Inout", "미용 내역"},
        {"Clinic", "진료 내역"},
        {"Cross", "교배 내역"},
        {"InoutChk", "호텔 이용 내역(퇴실한 손님)"},
        {"Hotel", "호텔에 머물고 있는 손님"},
        {"SangpumOut", "상품 판매 내역, 미수금 입금, 적립금 지급"},
        {"Sangpum", "상품: 코드, 바코드, 상품명, 판매가, 재고"},
        {"SangpumIn", "상품 입고·반품 내역과 거래처 결재"},
        {"SangpumInTmp", "입고 입력 중인 작업 자료"},
        {"Company", "거래처: 상호, 연락처, 입고·반품·결재 금액"},
        {"Account", "금전 출납부: 날짜, 계정, 내용, 수입, 지출, 잔액"},
        {"GAEJUNG", "금전 출납부의 계정 코드"},
        {"Yeyak", "예약"},
        {"Setup", "기초 설정(리더기, 적립률, 백업, 영수증 문구 등)"},
        {"User", "사용자 정보(상호, 사업자 등록번호, 주소, 전화)"},
        {"UserList", "로그인 계정과 사용 권한. 암호는 원래 암호가 아닌 다이제스트(해시)로만 저장되어 있습니다."},
        {"Damdang", "담당자(직원): 연락처, 입사·퇴사일, 사진(Photo)"},
        {"Style", "미용 품목과 금액"},
        {"ClinicStyle", "진료 품목과 금액"},
        {"CarePay", "관리비 품목과 금액"},
        {"Clinictmp", "진료 입력 중인 작업 자료"},
        {"Contract", "분양 계약서 문구"},
        {"Barcode", "바코드 라벨 인쇄용 작업 자료(그림 pic)"},
        {"Label", "우편 라벨 인쇄용 작업 자료"},
        {"Temp1", "일일 매출 집계 작업 자료"},
        {"Emoticon", "문자 메시지에 넣는 이모티콘"},
        {"Zipcode", "우편번호"},
        {"Audit", "변경 기록: 어느 사용자가 언제 어느 표의 자료를 등록·수정·삭제했는지"},
    };
    return notes.value(table, QStringLiteral("작업 자료(프로그램이 잠시 쓰는 표)"));
}

// Takes the limit on rows per sheet as an argument so that the text states the one this run really
// used.
QByteArray readme(const QList<TableCount>& tables, int sheetRows)
{
    QString s;
    s += QStringLiteral("Vetly 자료 내보내기\r\n");
    s += QStringLiteral("내보낸 날짜: %1\r\n\r\n").arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    s += QStringLiteral("파일\r\n");
    s += QStringLiteral("  %1  모든 표를 담은 엑셀 통합 문서. 표마다 시트 하나, 1행은 필드 이름.\r\n").arg(kWorkbookName);
    s += QStringLiteral("      시트 하나에 %1행까지 담고, 넘치면 \"표 이름 (2)\" 시트에 이어집니다.\r\n")
             .arg(QLocale(QLocale::Korean).toString(sheetRows));
    s += QStringLiteral("      한 칸에는 %1자까지만 들어가므로 그보다 긴 메모는 그 자리에서 잘립니다"
                        "(CSV 파일에는 전부 있습니다).\r\n")
             .arg(QLocale(QLocale::Korean).toString(kCellChars));
    s += QStringLiteral("  <표 이름>.csv  표마다 하나. UTF-8(BOM), 쉼표 구분, 1행은 필드 이름.\r\n");
    s += QStringLiteral("      =, +, -, @, 탭, CR 로 시작하는 글자 값은 스프레드시트가 수식으로 실행하지 않도록 "
                        "앞에 작은따옴표(')를 붙였습니다(그 앞에 이미 작은따옴표가 있는 값도 하나 더 붙습니다). "
                        "Vetly의 자료 가져오기는 이 따옴표를 떼고 읽습니다.\r\n");
    s += QStringLiteral("  %1/<표 이름>/<필드>_<키>.<확장자>  사진 등 이진 자료. 시트와 CSV의 그 칸에는 이 파일의 "
                        "경로가 적혀 있습니다.\r\n")
             .arg(kFilesFolder);
    s += QStringLiteral("  숫자는 숫자로, 글자는 저장된 그대로(날짜는 \"YYYY-MM-DD\" 글자, 앞의 0 유지) 내보냅니다. "
                        "비어 있는 값은 빈 칸입니다.\r\n\r\n");
    s += QStringLiteral("표\r\n");
    for (const TableCount& t : tables)
        s += QStringLiteral("  %1 (%2행): %3\r\n").arg(t.name).arg(t.rows).arg(tableNote(t.name));
    return QByteArray("\xEF\xBB\xBF") + s.toUtf8();
}

struct Column {
    QByteArray name;
    QString fileName;   // as a file name part
};

// Carries one export from the snapshot to the finished files. Used once: run() first, then
// publish() if run() returned. It keeps a reference to the events, which must outlive it.
class Exporter {
public:
    Exporter(const QString& folder, const QString& work, const Events& events, const Options& options)
        : m_folder(folder), m_work(work), m_events(events), m_options(options)
    {
    }

    void run(store::sqlitefile::Reader& db, Result& result)
    {
        const QStringList order = tableOrder(db.tables());
        // All tables are counted before the first row is written, so progress has a total from the
        // start. The snapshot doesn't change, so these counts also serve for the README.
        QList<qint64> counts;
        for (const QString& t : order) {
            counts << db.rowCount(t);
            m_total += counts.last();
        }

        const QByteArray workbookName = QFile::encodeName(QDir(m_work).filePath(kWorkbookName));
        const QByteArray tmpDir = QFile::encodeName(m_work);
        // In constant memory mode the library writes a row out when the next one begins, so rows
        // must go in ascending order and a finished row can't be changed. exportTable() keeps to
        // this by filling one sheet at a time from the top.
        lxw_workbook_options options{};
        // Rows go to a temporary file per sheet as they are written, so the
        // whole shop never sits in memory cell by cell.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmpDir.constData());
        m_book.reset(workbook_new_opt(workbookName.constData(), &options));
        if (!m_book)
            cannotWrite(finalPath(kWorkbookName), QStringLiteral("엑셀 파일을 만들지 못했습니다."));

        tell(true);
        for (int i = 0; i < order.size(); ++i) {
            exportTable(db, order[i]);
            result.tables << TableCount{order[i], counts[i]};
        }

        // workbook_close() frees the workbook even when it fails, so ownership is released first;
        // otherwise the smart pointer would free it a second time.
        const lxw_error closed = workbook_close(m_book.release());
        if (closed != LXW_NO_ERROR)
            cannotWrite(finalPath(kWorkbookName), QString::fromUtf8(lxw_strerror(closed)));
        // Listed only once it is closed without error, because publish() moves whatever is on this
        // list.
        m_outputs << kWorkbookName;

        QFile r(QDir(m_work).filePath(kReadmeName));
        const QByteArray text = readme(result.tables, m_options.sheetRows);
        if (!r.open(QIODevice::WriteOnly) || r.write(text) != text.size() || !r.flush())
            cannotWrite(finalPath(kReadmeName), r.errorString());
        r.close();
        m_outputs << kReadmeName;
        result.rows = m_done;
        result.files = m_blobs;
    }

    // Moves every finished file from the work folder to its final name.
    void publish()
    {
        // Paths may have folders in them, as the binary files do, so the folder is made for each
        // one. The rename replaces a file of the same name from an earlier export. The first
        // failure ends the loop, and files moved before it stay where they are.
        for (const QString& rel : std::as_const(m_outputs)) {
            const QString to = finalPath(rel);
            const QString dir = QFileInfo(to).path();
            if (!QDir().mkpath(dir))
                throw Error(QStringLiteral("폴더를 만들 수 없습니다.\r%1").arg(shown(dir)));
            std::error_code ec;
            std::filesystem::rename(std::filesystem::path(QDir(m_work).filePath(rel).toStdU16String()),
                                    std::filesystem::path(to.toStdU16String()), ec);
            if (ec)
                cannotWrite(to, QString::fromLocal8Bit(ec.message().c_str()));
        }
    }

private:
    QString finalPath(const QString& rel) const { return QDir(m_folder).filePath(rel); }

    // Reports progress and asks for cancellation, on every 512th row or whenever always is set, so
    // the callbacks don't slow down each row. A cancel leaves by exception from here.
    void tell(bool always)
    {
        if (!always && (m_done & 511) != 0)
            return;
        if (m_events.progress)
            m_events.progress(m_done, m_total);
        if (m_events.cancelled && m_events.cancelled())
            throw Cancelled{};
    }

    // Starts a sheet with the field names in row 0, and does so for continuation sheets too, so
    // each can be read by itself. The names used so far are shared across all tables, since they
    // must be unique in the workbook.
    lxw_worksheet* newSheet(const QString& table, int part, const QList<Column>& columns)
    {
        const QByteArray name = sheetName(table, part, m_sheetNames).toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(m_book.get(), name.constData());
        if (!ws)
            cannotWrite(finalPath(kWorkbookName), QStringLiteral("시트를 만들지 못했습니다. (%1)").arg(table));
        for (int c = 0; c < columns.size(); ++c)
            check(worksheet_write_string(ws, 0, lxw_col_t(c), columns[c].name.constData(), nullptr));
        return ws;
    }

    void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR)
            cannotWrite(finalPath(kWorkbookName), QString::fromUtf8(lxw_strerror(e)));
    }

    void exportTable(store::sqlitefile::Reader& db, const QString& table)
    {
        // Primary key order; the row id where there is no key (Setup, User).
        const QStringList keys = db.primaryKey(table);
        const bool byRowid = keys.isEmpty();
        Rows s = db.rows(table, keys);
        // Without a primary key the row set carries the row id as one extra last column. It is
        // left out of the exported columns and used only to name files.
        const int columnCount = s.columnCount() - (byRowid ? 1 : 0);
        QList<Column> columns;
        QList<int> keyColumns;
        for (int c = 0; c < columnCount; ++c) {
            const QByteArray n = s.columnName(c);
            columns << Column{n, fileSafe(QString::fromUtf8(n))};
            if (keys.contains(QString::fromUtf8(n), Qt::CaseInsensitive))
                keyColumns << c;
        }
        // The index just past the exported columns is that row id, so binary values of tables
        // without a key still get a distinct name per row.
        if (byRowid)
            keyColumns << columnCount;

        const QString csvName = fileSafe(table) + QStringLiteral(".csv");
        CsvFile csv(QDir(m_work).filePath(csvName), finalPath(csvName));
        for (int c = 0; c < columns.size(); ++c) {
            if (c)
                csv.buffer() += ',';
            appendCsvField(csv.buffer(), columns[c].name.constData(), int(columns[c].name.size()));
        }
        csv.buffer() += "\r\n";

        int part = 1;
        lxw_worksheet* ws = newSheet(table, part, columns);
        lxw_row_t row = 0;
        QByteArray scratch;
        const QString blobFolder = kFilesFolder + QLatin1Char('/') + fileSafe(table);
        bool blobFolderMade = false;
        while (s.next()) {
            // row is the last row written, and row 0 is the header, so the limit counts data rows
            // only. With a limit of 3, rows 1 to 3 fill the first sheet and the fourth record
            // opens "(2)" at row 1.
            if (row >= lxw_row_t(m_options.sheetRows)) {
                ws = newSheet(table, ++part, columns);
                row = 0;
            }
            ++row;
            QByteArray& out = csv.buffer();
            for (int c = 0; c < columnCount; ++c) {
                if (c)
                    out += ',';
                switch (s.kind(c)) {
                case Rows::Kind::Integer: {
                    const qint64 v = s.integer(c);
                    // Numbers go out without the guard for formulas, so a negative number stays a
                    // number in the CSV file; only a text such as "-5" gets the quote.
                    out += QByteArray::number(v);
                    check(worksheet_write_number(ws, row, lxw_col_t(c), double(v), nullptr));
                    break;
                }
                case Rows::Kind::Real: {
                    const double v = s.real(c);
                    const QByteArray t = realText(v);
                    out += t;
                    // A spreadsheet has no infinity; the text says what it was.
                    check(std::isfinite(v) ? worksheet_write_number(ws, row, lxw_col_t(c), v, nullptr)
                                           : worksheet_write_string(ws, row, lxw_col_t(c), t.constData(), nullptr));
                    break;
                }
                case Rows::Kind::Text: {
                    const auto [t, n] = s.bytes(c);
                    appendCsvText(out, t, n);
                    // An empty text leaves no cell and an empty CSV field, just as a null does, so
                    // the two look alike in the export.
                    if (n > 0)
                        check(worksheet_write_string(ws, row, lxw_col_t(c), cellText(t, n, scratch), nullptr));
                    break;
                }
                case Rows::Kind::Blob: {
                    // The folder is made at the first binary value, so tables without any leave no
                    // empty folder behind.
                    if (!blobFolderMade) {
                        if (!QDir().mkpath(QDir(m_work).filePath(blobFolder)))
                            throw Error(QStringLiteral("폴더를 만들 수 없습니다.\r%1").arg(shown(finalPath(blobFolder))));
                        blobFolderMade = true;
                    }
                    const auto [data, n] = s.bytes(c);
                    QStringList key;
                    for (int k : keyColumns)
                        key << keyText(s, k);
                    // Built from field, key and detected type: a JPEG in Pic of table Pet with the
                    // key values 12 and 1 becomes "files/Pet/Pic_12_1.jpg". Both the sheet and the
                    // CSV file get this path in place of the bytes.
                    const QString rel = QStringLiteral("%1/%2_%3.%4")
                                            .arg(blobFolder, columns[c].fileName, fileSafe(key.join(QLatin1Char('_'))),
                                                 QLatin1String(extensionOf(data, n)));
                    QFile f(QDir(m_work).filePath(rel));
                    if (!f.open(QIODevice::WriteOnly) || f.write(data, n) != n || !f.flush())
                        cannotWrite(finalPath(rel), f.errorString());
                    f.close();
                    m_outputs << rel;
                    ++m_blobs;
                    const QByteArray relBytes = rel.toUtf8();
                    appendCsvField(out, relBytes.constData(), int(relBytes.size()));
                    check(worksheet_write_string(ws, row, lxw_col_t(c), relBytes.constData(), nullptr));
                    break;
                }
                case Rows::Kind::Null:
                    break;   // an empty field
                }
            }
            out += "\r\n";
            csv.maybeFlush();
            ++m_done;
            tell(false);
        }
        // Closed before it is listed, so a write error at the very end still keeps the file from
        // being published.
        csv.close();
        m_outputs << csvName;
        // Tables of fewer than 512 rows may never report from the loop, so each table ends with a
        // report and a chance to cancel.
        tell(true);
    }

    QString m_folder, m_work;
    const Events& m_events;
    Options m_options;
    std::unique_ptr<lxw_workbook, WorkbookDropper> m_book;
    QSet<QString> m_sheetNames;
    QStringList m_outputs;   // relative to the work folder, in writing order
    qint64 m_total = 0, m_done = 0;
    int m_blobs = 0;
};

} // namespace

// Schema order first, then the change log, then the remaining tables by name. Names are matched
// without regard to case, but the database's own spelling is returned. Each match is taken out of
// the hash, so what is left at the end is exactly the unknown tables, and a schema table the
// database lacks is passed over.
QStringList tableOrder(const QStringList& present)
{
    QHash<QString, QString> byLower;
    for (const QString& p : present)
        byLower.insert(p.toLower(), p);
    QStringList out;
    auto take = [&](const QString& name) {
        const QString found = byLower.take(name.toLower());
        if (!found.isEmpty())
            out << found;
    };
    for (const store::TableDef& t : store::schema())
        take(t.name);
    take(store::auditTable().name);
    QStringList rest = byLower.values();
    // The hash gives its values in no fixed order; sorting keeps the sheets in the same order from
    // one run to the next.
    std::sort(rest.begin(), rest.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return out + rest;
}

Result exportAll(const QString& databaseFile, const QString& folder, const Events& events, const Options& options)
{
    Result result;
    result.folder = QFileInfo(folder).absoluteFilePath();
    if (folder.trimmed().isEmpty())
        throw Error(QStringLiteral("내보낼 폴더를 정하세요."));
    if (!QDir().mkpath(result.folder))
        throw Error(QStringLiteral("폴더를 만들 수 없습니다.\r%1").arg(shown(result.folder)));

    // Work files beside the final ones, so the last step is a rename on one
    // disk; the folder goes with everything in it however the run ends.
    QTemporaryDir work(QDir(result.folder).filePath(QStringLiteral(".vetly-export-XXXXXX")));
    if (!work.isValid())
        throw Error(QStringLiteral("폴더에 기록할 수 없습니다.\r%1\r%2").arg(shown(result.folder), work.errorString()));

    const QString copy = work.filePath(QStringLiteral("snapshot.sqlite"));
    snapshot(databaseFile, copy);
    // Declared after the temporary folder, and the exporter after this, so on every way out the
    // workbook and the reader are closed before the folder is deleted. An open file could not be
    // removed on Windows.
    auto db = std::make_unique<store::sqlitefile::Reader>(copy);
    if (!db->isOpen())
        cannotRead(databaseFile, db->error());

    Exporter exporter(result.folder, work.path(), events, options);
    try {
        exporter.run(*db, result);
    } catch (const Cancelled&) {
        // The tables finished before the cancel stay in the result, but nothing has been
        // published, and the work folder is removed on return.
        result.cancelled = true;
        return result;
    } catch (const store::sqlitefile::ReadError& e) {
        cannotRead(databaseFile, e.text());
    }
    // The reader is done with the snapshot, so it is closed before the files are moved. The
    // snapshot itself is not on the list of outputs and goes with the work folder.
    db.reset();
    exporter.publish();
    return result;
}

int runExport(const QString& folder, QTextStream& out, QTextStream& err)
{
    // Messages are written with CR line breaks for the dialogs; a terminal would print such lines
    // over each other.
    auto plain = [](QString s) { return s.replace(QLatin1Char('\r'), QLatin1Char('\n')); };
    // Declared at function level so that whatever lock prepareForCommand() puts here is held until
    // the export has ended.
    std::unique_ptr<store::DataLock> lock;
    const auto prepared = store::CreateDB::prepareForCommand(lock);
    if (!prepared.ok) {
        err << plain(prepared.message) << Qt::endl;
        return 1;
    }
    try {
        // Results go to out and messages to err, so a script can read the tab-separated table
        // counts alone. The return value is 0 on success and 1 on failure.
        const Result r = exportAll(QDir(prepared.dataDir).filePath(store::CreateDB::kDatabaseFile), folder);
        out << QDir::toNativeSeparators(r.folder) << Qt::endl;
        for (const TableCount& t : r.tables)
            out << t.name << '\t' << t.rows << Qt::endl;
        out << QStringLiteral("표 %1개, %2행, 파일 %3개").arg(r.tables.size()).arg(r.rows).arg(r.files) << Qt::endl;
    } catch (const Error& e) {
        err << plain(e.text()) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace dataexport
