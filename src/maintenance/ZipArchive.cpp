/*
 * Writes, checks and unpacks ZIP archives through libzip. write() only registers a FileSource for
 * each input; zip_close then pulls the data by calling fileSource, which reads a file raw or hands
 * out blocks that a Deflater has compressed on worker threads. Progress is reported from those
 * callbacks on the thread that called write(), not from the workers. Reader opens an archive,
 * lists its entries once in the constructor, and readThrough() and extract() then inflate single
 * entries by index. Failures inside libzip's callbacks travel as error codes and become
 * store::Error only outside them.
 */
#include "maintenance/ZipArchive.h"
#include "base/CodePage.h"
#include "store/Error.h"
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <zip.h>
#include <zlib.h>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

using store::Error;

namespace ziparchive {

namespace {

// The same level as "zip -6", the usual trade of size against time.
constexpr zip_uint32_t kDeflateLevel = 6;
// Buffer size for inflating, 256 KiB, used by both readThrough() and extract().
constexpr qint64 kChunk = 1 << 18;
#ifdef Q_OS_LINUX
// Bytes extract() lets pile up, 8 MiB, before it asks the kernel to start writing them out.
constexpr qint64 kWriteBehind = 8 << 20;
#endif

// Unix file types in the upper half of the external attributes.
constexpr zip_uint32_t kTypeMask = 0170000;
constexpr zip_uint32_t kRegular = 0100000;
constexpr zip_uint32_t kFolder = 0040000;
constexpr zip_uint32_t kLink = 0120000;
constexpr zip_uint32_t kDosFolder = 0x10;
constexpr zip_uint32_t kDosReparsePoint = 0x400;

QString zipText(zip_error_t* e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }

// A failed zip_open leaves only a code and no archive to ask for its message, so a temporary error
// object is built from it. The text is copied into the QString before zip_error_fini releases the
// object.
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
    // Borrowed from the caller of write(), so it must stay valid until zip_close returns.
    const Progress* progress;
    qint64 allDone = 0;
    // Sum of all input sizes, complete before zip_close reads the first byte, so the overall
    // percentage has its final base from the start.
    qint64 allSize = 0;
};

// Deflate on several threads, the way pigz does it for gzip: the file is cut
// into blocks, each block is deflated on its own with the 32 KiB before it
// as its dictionary and ends on a sync flush (a byte boundary), so the
// pieces laid end to end make one ordinary deflate stream. An empty final
// block closes the stream.
constexpr size_t kBlock = size_t(1) << 20;
constexpr size_t kWindow = 32768;
const unsigned char kFinalBlock[] = {0x03, 0x00};

// One piece of a file on its way through the Deflater. After submit() the block belongs to a
// worker until done is set; the reader may touch out, crc and failed only after wait() has
// returned.
struct Block {
    std::vector<unsigned char> in;    // freed once deflated
    std::vector<unsigned char> dict;  // the data just before it
    // Kept apart from in, which is emptied after deflating, because combining the checksums and
    // reporting progress still need the input length.
    size_t length = 0;                // of the input
    std::vector<unsigned char> out;
    uLong crc = 0;
    // With threads running it is written and read under the Deflater's m_lock, which also makes
    // the worker's other results visible to the waiting thread.
    bool done = false;
    bool failed = false;
};

// A small pool that deflates blocks in any order of completion. It keeps no file order itself: the
// caller holds the blocks in a queue and waits for the first one. The threads capture this, hence
// no copying.
class Deflater {
public:
    // Without threads each block is deflated at once, by the caller.
    // Runs on as many as could be started.
    explicit Deflater(int threads)
    {
        // When the system refuses another thread, the ones already started carry on alone; with
        // none at all, submit() does the work itself.
        try {
            for (int i = 0; i < threads; ++i)
                m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
    }
    // Stops and joins the workers. A block being deflated is completed, but blocks still queued
    // are dropped with done left false, so nobody may wait for them afterwards.
    ~Deflater()
    {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_stopping = true;
        }
        m_work.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    size_t threads() const { return m_threads.size(); }

    void submit(const std::shared_ptr<Block>& b)
    {
        // No worker exists that could look at the block, so done is set without the lock, and a
        // later wait() returns at once.
        if (m_threads.empty()) {
            deflateSafely(m_stream, *b);
            b->done = true;
            return;
        }
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_queue.push_back(b);
        }
        m_work.notify_one();
    }
    // Returns when the block is done, whether it succeeded or not; the caller has to look at
    // failed. The block must have been submitted or marked done beforehand, or this would block
    // forever.
    void wait(const Block& b)
    {
        std::unique_lock<std::mutex> l(m_lock);
        m_ready.wait(l, [&] { return b.done; });
    }

private:
    // One deflate state per thread, reset for each block.
    struct Stream {
        z_stream z{};
        bool ready = false;
        ~Stream()
        {
            if (ready)
                deflateEnd(&z);
        }
    };

    // Nothing may be thrown through libzip or out of a thread.
    static void deflateSafely(Stream& s, Block& b) noexcept
    {
        // Only memory failures are turned into the failed flag here; zlib's own errors set it
        // inside deflateBlock().
        try {
            deflateBlock(s, b);
        } catch (const std::bad_alloc&) {
            b.failed = true;
        }
    }

    // Deflates one block to a byte boundary without ending the stream. The order matters: checksum
    // first, since the input is freed at the end, then a fresh or reset state, then the
    // dictionary, which zlib takes only before the block's data.
    static void deflateBlock(Stream& s, Block& b)
    {
        b.crc = crc32_z(0, b.in.data(), b.in.size());
        if (!s.ready) {
            // The negative window size asks for raw deflate with a 32 KiB window and no zlib
            // header or trailer, which is the form a ZIP entry holds.
            if (deflateInit2(&s.z, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                b.failed = true;
                return;
            }
            s.ready = true;
        } else if (deflateReset(&s.z) != Z_OK) {
            b.failed = true;
            return;
        }
        if (!b.dict.empty() && deflateSetDictionary(&s.z, b.dict.data(), uInt(b.dict.size())) != Z_OK) {
            b.failed = true;
            return;
        }
        // Room for the whole block as zlib bounds it, and the flush marker.
        b.out.resize(deflateBound(&s.z, uLong(b.in.size())) + 16);
        s.z.next_in = b.in.data();
        s.z.avail_in = uInt(b.in.size());
        size_t used = 0;
        // A flush is complete only when deflate leaves output space unused. If it fills the buffer
        // exactly, the loop goes round again, doubling the buffer first, and used marks where the
        // next output goes.
        do {
            if (used == b.out.size())
                b.out.resize(b.out.size() * 2);
            s.z.next_out = b.out.data() + used;
            s.z.avail_out = uInt(b.out.size() - used);
            if (deflate(&s.z, Z_SYNC_FLUSH) == Z_STREAM_ERROR) {
                b.failed = true;
                return;
            }
            used = b.out.size() - s.z.avail_out;
        } while (s.z.avail_out == 0);
        b.out.resize(used);
        // Assigning empty vectors gives back the block's input, up to 1 MiB, while the output
        // waits for its turn.
        b.in = {};
        b.dict = {};
    }

    void work()
    {
        Stream stream;
        for (;;) {
            std::shared_ptr<Block> b;
            {
                std::unique_lock<std::mutex> l(m_lock);
                // The stop flag is tested before the queue, so closing early after an error does
                // not wait for every queued block to be deflated.
                m_work.wait(l, [&] { return m_stopping || !m_queue.empty(); });
                if (m_stopping)
                    return;
                b = m_queue.front();
                m_queue.pop_front();
            }
            // Runs outside the lock; otherwise the workers would deflate one after another. The
            // shared_ptr keeps the block alive meanwhile.
            deflateSafely(stream, *b);
            {
                std::lock_guard<std::mutex> l(m_lock);
                b->done = true;
            }
            m_ready.notify_all();
        }
    }

    Stream m_stream;   // the caller's, when there are no threads
    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_work, m_ready;
    std::deque<std::shared_ptr<Block>> m_queue;
    bool m_stopping = false;
};

// One input file as libzip reads it while the archive is closed: the dialog
// hears of each file as libzip reaches it, and of every chunk read. A file
// that is deflated reaches libzip deflated already, from the threads.
struct FileSource {
    QString path;
    QString name;
    qint64 size = 0;
    time_t mtime = 0;
    Run* run = nullptr;
    bool deflated = false;
    QFile file;
    qint64 done = 0;
    zip_error_t error;

    std::unique_ptr<Deflater> deflater;
    std::deque<std::shared_ptr<Block>> inFlight;   // in file order
    // How far the first block's output has been handed over. A 700-byte block read through a
    // 500-byte buffer goes out as 500, then 200, and only then leaves the queue.
    size_t sent = 0;                               // of the first block's output
    std::vector<unsigned char> tail;               // the last bytes read, up to kWindow
    bool atEnd = false;
    bool closed = false;                           // the final block is queued
    bool finished = false;                         // every byte handed over: crc is whole
    uLong crc = 0;

    // Counts input bytes, not compressed ones, so both bars measure against the file sizes. A
    // deflated file is counted block by block as its output is used up.
    void moved(qint64 n)
    {
        done += n;
        run->allDone += n;
        if (run->progress->moved)
            run->progress->moved(done, size, run->allDone, run->allSize);
    }

    // Reads whole blocks ahead while there is room; false on a read error.
    bool readAhead()
    {
        // Bounds the memory held: four threads allow nine data blocks in flight, enough to keep
        // each worker busy while finished blocks wait for their turn. Without threads one block at
        // a time suffices. The closing block may come on top.
        const size_t most = deflater && deflater->threads() ? 2 * deflater->threads() + 1 : 1;
        while (!atEnd && inFlight.size() < most) {
            auto b = std::make_shared<Block>();
            b->in.resize(kBlock);
            size_t got = 0;
            // A read may return less than asked for, so the block is filled until it is full or
            // the file ends. Only the last block of a file can therefore be short.
            while (got < kBlock) {
                const qint64 n = file.read(reinterpret_cast<char*>(b->in.data() + got), qint64(kBlock - got));
                if (n < 0)
                    return false;
                if (n == 0) {
                    atEnd = true;
                    break;
                }
                got += size_t(n);
            }
            if (got == 0)
                break;
            b->in.resize(got);
            b->length = got;
            // Taken before tail is updated below, so that the dictionary holds the bytes in front
            // of this block and not its own. The first block has none.
            b->dict = tail;
            if (got >= kWindow) {
                tail.assign(b->in.end() - kWindow, b->in.end());
            } else {
                tail.insert(tail.end(), b->in.begin(), b->in.end());
                if (tail.size() > kWindow)
                    tail.erase(tail.begin(), tail.end() - kWindow);
            }
            inFlight.push_back(b);
            deflater->submit(b);
        }
        // Added exactly once, after the last data block. An empty file gets only this block, which
        // still makes a valid deflate stream. It is born done and never goes to the Deflater.
        if (atEnd && !closed) {
            auto b = std::make_shared<Block>();
            b->out.assign(std::begin(kFinalBlock), std::end(kFinalBlock));
            b->done = true;
            inFlight.push_back(b);
            closed = true;
        }
        return true;
    }

    // Fills the buffer with compressed bytes in file order, topping up the read-ahead before each
    // piece. Returns fewer bytes than asked for only at the end of the stream, 0 once nothing is
    // left, and -1 with error set on failure.
    zip_int64_t readDeflated(unsigned char* to, zip_uint64_t len)
    {
        zip_uint64_t put = 0;
        while (put < len) {
            if (!readAhead()) {
                zip_error_set(&error, ZIP_ER_READ, errno);
                return -1;
            }
            // readAhead() leaves the queue empty only after the closing block has been handed
            // over, so crc and done now cover the whole file and STAT may report them.
            if (inFlight.empty()) {
                finished = true;
                break;
            }
            Block& b = *inFlight.front();
            deflater->wait(b);
            if (b.failed) {
                zip_error_set(&error, ZIP_ER_ZLIB, 0);
                return -1;
            }
            const size_t n = size_t(std::min<zip_uint64_t>(len - put, b.out.size() - sent));
            std::copy_n(b.out.data() + sent, n, to + put);
            put += n;
            sent += n;
            if (sent == b.out.size()) {
                sent = 0;
                // Copied out because pop_front() may destroy the block that b refers to, while
                // moved() still needs the length.
                const qint64 length = qint64(b.length);
                if (length > 0)
                    crc = crc32_combine(crc, b.crc, z_off_t(length));
                inFlight.pop_front();
                if (length > 0)
                    moved(length);
            }
        }
        return zip_int64_t(put);
    }
};

// The callback through which libzip drives one FileSource: OPEN, repeated READs, CLOSE, with STAT
// and ERROR in between, and FREE last. Failures are stored in s->error, which libzip fetches with
// ZIP_SOURCE_ERROR. No exception may leave it, since C code is calling.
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
        if (s->deflated) {
            // A source can be opened more than once, so everything a former pass left behind is
            // reset before reading starts over.
            s->inFlight.clear();
            s->sent = 0;
            s->tail.clear();
            s->atEnd = s->closed = s->finished = false;
            s->crc = crc32_z(0, nullptr, 0);
            // A file of one block gains nothing from threads.
            const int threads = s->size > qint64(kBlock) ? int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) : 0;
            // hardware_concurrency() may answer 0 when it does not know; the clamp makes that one
            // thread and stops at four. A file of exactly 1 MiB still gets none and is deflated by
            // the reading thread.
            try {
                s->deflater = std::make_unique<Deflater>(threads);
            } catch (const std::bad_alloc&) {
                s->file.close();
                zip_error_set(&s->error, ZIP_ER_MEMORY, 0);
                return -1;
            }
        }
        if (s->run->progress->fileStarted)
            s->run->progress->fileStarted(s->name);
        return 0;
    case ZIP_SOURCE_READ: {
        if (s->deflated) {
            try {
                return s->readDeflated(static_cast<unsigned char*>(data), len);
            } catch (const std::bad_alloc&) {
                zip_error_set(&s->error, ZIP_ER_MEMORY, 0);
                return -1;
            }
        }
        const qint64 n = s->file.read(static_cast<char*>(data), qint64(len));
        if (n < 0) {
            zip_error_set(&s->error, ZIP_ER_READ, errno);
            return -1;
        }
        s->moved(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        // Blocks still being deflated when libzip gives up are waited for here.
        s->deflater.reset();
        s->inFlight.clear();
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
        if (s->deflated) {
            // Asked again once the data is written: then with what was read.
            st->valid |= ZIP_STAT_COMP_METHOD;
            // Tells libzip that the data arrives deflated, so it copies the bytes rather than
            // compressing them again. Size still means the uncompressed size, and the CRC must
            // come from here because libzip sees no plain data.
            st->comp_method = ZIP_CM_DEFLATE;
            if (s->finished) {
                st->valid |= ZIP_STAT_CRC;
                st->crc = zip_uint32_t(s->crc);
                // The count actually read replaces the size taken in write(), in case the file
                // changed in between.
                st->size = zip_uint64_t(s->done);
            }
        }
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        // libzip owns the FileSource once zip_source_function has succeeded, and this is its last
        // call. It must not touch s->run: when write() throws, run is destroyed before the archive
        // that frees the sources.
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1. Seeking is not offered, so the data is read only from front to
        // back.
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
    // UTF-8 is tried first because windows-949 text with Korean letters is rarely valid UTF-8,
    // while plain ASCII names read the same either way.
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return codepage::fromCp949(bytes);
}

// Discards rather than closes, so leaving write() by an exception drops the pending archive
// instead of writing it.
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

// Looks only at the part after the last dot, in any case: "a.tar.gz" and "A.ZIP" are stored,
// "zip.txt" is deflated.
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
    // Builds the error while the archive still exists, since the message comes from z.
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
        s->deflated = !storedAsIs(f.name);
        zip_error_init(&s->error);
        run.allSize += s->size;
        // From here on libzip frees s through ZIP_SOURCE_FREE; only when this call fails is s
        // still ours to delete.
        zip_source_t* src = zip_source_function(z.get(), fileSource, s);
        if (!src) {
            zip_error_fini(&s->error);
            delete s;
            throw failed(QStringLiteral("압축 파일에 파일을 더할 수 없습니다."));
        }
        const zip_int64_t idx =
            zip_file_add(z.get(), f.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // The archive takes over the source only when adding succeeds, so a failure leaves it to
        // be freed here, and s goes with it.
        if (idx < 0) {
            zip_source_free(src);
            throw failed(QStringLiteral("압축 파일에 파일을 더할 수 없습니다."));
        }
        const bool stored = !s->deflated;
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
    // A successful zip_close has already freed the archive, so the pointer is let go without a
    // discard. After a failed one it is still valid and ZipPtr discards it.
    z.release();
    return int(files.size());
}

void verify(const QString& path, const QStringList& names)
{
    Reader r(path);
    QStringList found;
    for (const Entry& e : r.entries())
        found << e.name;
    // Compares order and count as well as names: "b, a" does not match "a, b". This cheap test
    // runs before all the data is inflated.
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
    // ZIP_CHECKCONS makes libzip compare the archive's directory with the entries' own headers and
    // refuse the file when they disagree.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip)
        throw Error(QStringLiteral("압축 파일이 손상되었거나 ZIP 파일이 아닙니다.\r%1\r%2").arg(path, openErrorText(code)));
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // The raw flag returns the name's bytes unconverted, so that decodeName() and not libzip
        // chooses the encoding.
        if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) < 0) {
            const QString why = QString::fromLocal8Bit(zip_strerror(m_zip));
            zip_discard(m_zip);
            // The destructor does not run for a constructor that throws, so the archive is
            // discarded by hand.
            m_zip = nullptr;
            throw Error(QStringLiteral("압축 파일이 손상되었습니다.\r%1\r%2").arg(path, why));
        }
        Entry e;
        e.index = int(i);
        e.name = decodeName(st.name);
        // A missing size counts as 0, so reading such an entry fails as soon as it yields any
        // data.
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
            // What the attributes mean depends on the system that wrote them. For Unix, 0xA1FF0000
            // shifted down is 0120777, whose type 0120000 marks a link; type 0 means none was
            // recorded and sets nothing. For DOS, 0x410 sets both link and folder.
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
        // Data past the declared size settles the matter, so an entry that inflates far beyond it
        // is not read to the end.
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
    // Closes and removes the partial file before the error is thrown. The reason is passed as a
    // finished text, so closing cannot change it. Used only after out was opened.
    auto fail = [&](const QString& why) {
        out.close();
        QFile::remove(file);
        return Error(why);
    };
    // Opened before the target is, so an entry that cannot be read leaves an existing file at that
    // path untouched.
    ZipFilePtr f(zip_fopen_index(m_zip, zip_uint64_t(e.index), 0));
    if (!f)
        throw Error(QStringLiteral("압축 파일을 읽을 수 없습니다.\r%1 (%2)\r%3")
                        .arg(m_path, e.name, QString::fromLocal8Bit(zip_strerror(m_zip))));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw Error(QStringLiteral("파일을 만들 수 없습니다.\r%1\r%2").arg(file, out.errorString()));
    std::vector<char> buf(kChunk);
    qint64 total = 0;
#ifdef Q_OS_LINUX
    qint64 flushedTo = 0;
#endif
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
#ifdef Q_OS_LINUX
        // The disk starts on what is written while the rest is inflated, so
        // the caller's flush at the end waits for little more than the tail.
        if (total - flushedTo >= kWriteBehind) {
            ::sync_file_range(out.handle(), flushedTo, total - flushedTo, SYNC_FILE_RANGE_WRITE);
            flushedTo = total;
        }
#endif
        if (moved)
            moved(total);
    }
    if (total != e.size)
        throw fail(QStringLiteral("압축 파일이 손상되었습니다.\r%1 (%2)").arg(m_path, e.name));
    out.close();
    // Catches an error that shows only on closing, while the file can still be removed.
    if (out.error() != QFileDevice::NoError)
        throw fail(QStringLiteral("파일을 쓰지 못했습니다.\r%1\r%2").arg(file, out.errorString()));
    // The time is set after all writing, which would change it again. ReadWrite is used because
    // Qt's WriteOnly alone would truncate the file. A failure here is ignored: the contents are
    // complete.
    if (e.modified.isValid() && out.open(QIODevice::ReadWrite)) {
        out.setFileTime(e.modified, QFileDevice::FileModificationTime);
        out.close();
    }
}

} // namespace ziparchive
