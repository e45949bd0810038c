#include "maintenance/ZipArchive.h"
#include "base/CodePage.h"
#include "store/Error.h"
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <zip.h>
#include <cerrno>
#include <memory>
#include <vector>

using store::Error;

namespace ziparchive {

namespace {

// The same level as "zip -6", the usual trade of size against time.
constexpr zip_uint32_t kDeflateLevel = 6;
constexpr qint64 kChunk = 1 << 18;

// Unix file types in the upper half of the external attributes.
constexpr zip_uint32_t kTypeMask = 0170000;
constexpr zip_uint32_t kRegular = 0100000;
constexpr zip_uint32_t kFolder = 0040000;
constexpr zip_uint32_t kLink = 0120000;
constexpr zip_uint32_t kDosFolder = 0x10;
constexpr zip_uint32_t kDosReparsePoint = 0x400;

QString zipText(zip_error_t* e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }

QString openErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString t = zipText(&e);
    zip_error_fini(&e);
    return t;
}

// Everything one archive run shares: the callbacks and the running total.
struct Run {
    const Progress* progress;
    qint64 allDone = 0;
    qint64 allSize = 0;
};

// One input file as libzip reads it while the archive is closed: the dialog
// hears of each file as libzip reaches it, and of every chunk read.
struct FileSource {
    QString path;
    QString name;
    qint64 size = 0;
    time_t mtime = 0;
    Run* run = nullptr;
    QFile file;
    qint64 done = 0;
    zip_error_t error;
};

zip_int64_t fileSource(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* s = static_cast<FileSource*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        s->file.setFileName(s->path);
        if (!s->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            zip_error_set(&s->error, ZIP_ER_OPEN, errno);
            return -1;
        }
        s->done = 0;
        if (s->run->progress->fileStarted)
            s->run->progress->fileStarted(s->name);
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 n = s->file.read(static_cast<char*>(data), qint64(len));
        if (n < 0) {
            zip_error_set(&s->error, ZIP_ER_READ, errno);
            return -1;
        }
        s->done += n;
        s->run->allDone += n;
        if (s->run->progress->moved)
            s->run->progress->moved(s->done, s->size, s->run->allDone, s->run->allSize);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        s->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(s->size);
        st->mtime = s->mtime;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Names written by the old Windows program are windows-949 bytes without
// the UTF-8 flag; ours are UTF-8.
QString decodeName(const char* raw)
{
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return codepage::fromCp949(bytes);
}

struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
    void operator()(zip_file_t* f) const
    {
        if (f)
            zip_fclose(f);
    }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, FileCloser>;

} // namespace

bool storedAsIs(const QString& name)
{
    static const QStringList kPacked{"zip", "rar", "cab", "7z", "gz", "tgz", "bz2", "xz", "zst", "lzh", "lha", "arj", "jar"};
    return kPacked.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive);
}

int write(const QString& path, const QList<InputFile>& files, const Progress& progress)
{
    int code = 0;
    ZipPtr z(zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!z)
        throw Error(QStringLiteral("압축 파일을 만들 수 없습니다.\r%1\r%2").arg(path, openErrorText(code)));
    auto failed = [&](const QString& what) {
        return Error(QStringLiteral("%1\r%2\r%3").arg(what, path, QString::fromLocal8Bit(zip_strerror(z.get()))));
    };

    Run run{&progress};
    for (const InputFile& f : files) {
        const QFileInfo info(f.path);
        if (!info.isFile())
            throw Error(QStringLiteral("압축할 파일이 없습니다.\r%1").arg(f.path));
        auto* s = new FileSource;
        s->path = f.path;
        s->name = f.name;
        s->size = info.size();
        s->mtime = time_t((f.modified.isValid() ? f.modified : info.lastModified()).toSecsSinceEpoch());
        s->run = &run;
        zip_error_init(&s->error);
        run.allSize += s->size;
        zip_source_t* src = zip_source_function(z.get(), fileSource, s);
        if (!src) {
            zip_error_fini(&s->error);
            delete s;
            throw failed(QStringLiteral("압축 파일에 파일을 더할 수 없습니다."));
        }
        const zip_int64_t idx =
            zip_file_add(z.get(), f.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(src);
            throw failed(QStringLiteral("압축 파일에 파일을 더할 수 없습니다."));
        }
        const bool stored = storedAsIs(f.name);
        if (zip_set_file_compression(z.get(), zip_uint64_t(idx), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     stored ? 0 : kDeflateLevel) < 0
            || zip_file_set_external_attributes(z.get(), zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, (kRegular | 0644) << 16)
                   < 0
            || zip_file_set_mtime(z.get(), zip_uint64_t(idx), s->mtime, 0) < 0)
            throw failed(QStringLiteral("압축 파일에 파일을 더할 수 없습니다."));
    }
    // libzip reads the files and writes the archive here, into a temporary
    // file of its own that it renames only when everything was written.
    if (zip_close(z.get()) < 0)
        throw failed(QStringLiteral("압축 파일을 쓰지 못했습니다."));
    z.release();
    return int(files.size());
}

void verify(const QString& path, const QStringList& names)
{
    Reader r(path);
    QStringList found;
    for (const Entry& e : r.entries())
        found << e.name;
    if (found != names)
        throw Error(QStringLiteral("압축 파일의 내용이 맞지 않습니다.\r%1").arg(path));
    for (const Entry& e : r.entries())
        r.readThrough(e);
}

Reader::Reader(const QString& path) : m_path(path)
{
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("압축 파일이 없습니다.\r%1").arg(path));
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip)
        throw Error(QStringLiteral("압축 파일이 손상되었거나 ZIP 파일이 아닙니다.\r%1\r%2").arg(path, openErrorText(code)));
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) < 0) {
            const QString why = QString::fromLocal8Bit(zip_strerror(m_zip));
            zip_discard(m_zip);
            m_zip = nullptr;
            throw Error(QStringLiteral("압축 파일이 손상되었습니다.\r%1\r%2").arg(path, why));
        }
        Entry e;
        e.index = int(i);
        e.name = decodeName(st.name);
        e.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        if (st.valid & ZIP_STAT_MTIME)
            e.modified = QDateTime::fromSecsSinceEpoch(qint64(st.mtime));
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        e.methodSupported = (st.valid & ZIP_STAT_COMP_METHOD) && zip_compression_method_supported(st.comp_method, 0);
        e.folder = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'));
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &opsys, &attr) == 0) {
            if (opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_OS_X) {
                const zip_uint32_t type = (attr >> 16) & kTypeMask;
                if (type == kFolder)
                    e.folder = true;
                // Anything but a plain file (links, devices, pipes) is treated as a link.
                else if (type != 0 && type != kRegular)
                    e.link = true;
            } else if (opsys == ZIP_OPSYS_DOS || opsys == ZIP_OPSYS_WINDOWS_NTFS || opsys == ZIP_OPSYS_VFAT) {
                if (attr & kDosReparsePoint)
                    e.link = true;
                if (attr & kDosFolder)
                    e.folder = true;
            }
        }
        m_entries << e;
    }
}

void Reader::readThrough(const Entry& e) const
{
    ZipFilePtr f(zip_fopen_index(m_zip, zip_uint64_t(e.index), 0));
    if (!f)
        throw Error(QStringLiteral("압축 파일을 읽을 수 없습니다.\r%1 (%2)\r%3")
                        .arg(m_path, e.name, QString::fromLocal8Bit(zip_strerror(m_zip))));
    std::vector<char> buf(kChunk);
    qint64 total = 0;
    for (;;) {
        // libzip checks the entry's CRC when it reaches the end.
        const zip_int64_t n = zip_fread(f.get(), buf.data(), zip_uint64_t(buf.size()));
        if (n < 0)
            throw Error(QStringLiteral("압축 파일이 손상되었습니다.\r%1 (%2)\r%3")
                            .arg(m_path, e.name, QString::fromLocal8Bit(zip_file_strerror(f.get()))));
        if (n == 0)
            break;
        total += n;
        if (total > e.size)
            break;
    }
    if (total != e.size)
        throw Error(QStringLiteral("압축 파일이 손상되었습니다.\r%1 (%2)").arg(m_path, e.name));
}

Reader::~Reader()
{
    if (m_zip)
        zip_discard(m_zip);
}

void Reader::extract(const Entry& e, const QString& file, const std::function<void(qint64 done)>& moved)
{
    QFile out(file);
    auto fail = [&](const QString& why) {
        out.close();
        QFile::remove(file);
        return Error(why);
    };
    ZipFilePtr f(zip_fopen_index(m_zip, zip_uint64_t(e.index), 0));
    if (!f)
        throw Error(QStringLiteral("압축 파일을 읽을 수 없습니다.\r%1 (%2)\r%3")
                        .arg(m_path, e.name, QString::fromLocal8Bit(zip_strerror(m_zip))));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Error(QStringLiteral("파일을 만들 수 없습니다.\r%1\r%2").arg(file, out.errorString()));
    std::vector<char> buf(kChunk);
    qint64 total = 0;
    for (;;) {
        // One byte past the declared size is enough to know the entry lies.
        const qint64 want = qMin<qint64>(kChunk, e.size - total + 1);
        const zip_int64_t n = zip_fread(f.get(), buf.data(), zip_uint64_t(want));
        if (n < 0)
            throw fail(QStringLiteral("압축 파일이 손상되었습니다.\r%1 (%2)\r%3")
                           .arg(m_path, e.name, QString::fromLocal8Bit(zip_file_strerror(f.get()))));
        if (n == 0)
            break;
        total += n;
        if (total > e.size)
            throw fail(QStringLiteral("압축 파일이 손상되었습니다.\r%1 (%2)\r풀린 크기가 적힌 크기보다 큽니다.")
                           .arg(m_path, e.name));
        if (out.write(buf.data(), n) != n)
            throw fail(QStringLiteral("파일을 쓰지 못했습니다.\r%1\r%2").arg(file, out.errorString()));
        if (moved)
            moved(total);
    }
    if (total != e.size)
        throw fail(QStringLiteral("압축 파일이 손상되었습니다.\r%1 (%2)").arg(m_path, e.name));
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw fail(QStringLiteral("파일을 쓰지 못했습니다.\r%1\r%2").arg(file, out.errorString()));
    if (e.modified.isValid() && out.open(QIODevice::ReadWrite)) {
        out.setFileTime(e.modified, QFileDevice::FileModificationTime);
        out.close();
    }
}

} // namespace ziparchive
