// What hostile lists cost the import's readers: each file is made once, then
// read in a child process of its own, so its wall time and peak memory
// (the child's maximum resident set) are its own. Also a large ordinary list
// for comparison and an ini file of 35,000 sections. Not a test: nothing is
// asserted; the figures go beside the limits in the README.
//   bench_hostile [CASE...]
#include "base/IniFile.h"
#include "dataio/CsvReader.h"
#include "dataio/XlsxReader.h"
#include "maintenance/ZipArchive.h"
#include "store/Error.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Points at the QTemporaryDir on main's stack. main sets it before any case is made, and file()
// uses it without a null check, so nothing may call file() earlier.
QTemporaryDir* g_dir = nullptr;

QString file(const QString& name) { return g_dir->filePath(name); }

// Ends the whole program if the file cannot be opened, so no case is timed on a missing file. The
// QFile closes on return, which flushes its buffer before anyone reads or packs the path.
void writeFile(const QString& path, const std::function<void(QFile&)>& fill)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    fill(f);
}

// Gathers copies of piece into chunks of about 1 MB, so that tiny pieces do not cost one write
// each. piece must not be empty: its size is a divisor.
void writeRepeated(QFile& f, const QByteArray& piece, qint64 times)
{
    QByteArray chunk;
    // A piece of 150,011 bytes gives 6 per chunk; one larger than 1 MB still gives 1, or the loop
    // below would never advance.
    const qint64 perChunk = qMax<qint64>(1, (1 << 20) / piece.size());
    for (qint64 i = 0; i < perChunk; ++i)
        chunk += piece;
    // The last write is cut to what remains: with 6 per chunk and 250 wanted, 41 full chunks make
    // 246 and the 42nd write takes 4.
    for (qint64 done = 0; done < times; done += perChunk)
        f.write(chunk.constData(), piece.size() * qMin(perChunk, times - done));
}

// Starts with a space because it is appended straight after an element name.
const QByteArray kNs = " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// A workbook of one sheet "S" whose sheet part is written by sheet(); more
// parts (name → writer) are added as they are.
QString workbook(const QString& name, const std::function<void(QFile&)>& sheet,
                 const QList<QPair<QString, std::function<void(QFile&)>>>& more = {})
{
    QList<ziparchive::InputFile> files;
    auto add = [&](const QString& part, const std::function<void(QFile&)>& fill) {
        // The list's size numbers the loose files, so each part gets its own: the three fixed
        // parts take .0 to .2 and those in more start at .3.
        const QString path = file(name + QStringLiteral(".%1").arg(files.size()));
        writeFile(path, fill);
        files << ziparchive::InputFile{path, part, {}};
    };
    add(QStringLiteral("xl/workbook.xml"), [](QFile& f) {
        f.write("<?xml version=\"1.0\"?><workbook" + kNs
                + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                  "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    });
    // rId1 must match the r:id in the workbook part; it is what leads from sheet "S" to
    // worksheets/sheet1.xml.
    add(QStringLiteral("xl/_rels/workbook.xml.rels"), [](QFile& f) {
        f.write("<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                "</Relationships>");
    });
    // Opens worksheet and sheetData but closes neither. sheet() must write both end tags, which
    // lets a case put elements such as mergeCells after the rows.
    add(QStringLiteral("xl/worksheets/sheet1.xml"), [&](QFile& f) {
        f.write("<?xml version=\"1.0\"?><worksheet" + kNs + "><sheetData>");
        sheet(f);
    });
    for (const auto& m : more)
        add(m.first, m.second);
    const QString path = file(name + QStringLiteral(".xlsx"));
    ziparchive::write(path, files);
    // The loose parts are needed until the archive is written; after that they would only fill the
    // disk.
    for (const ziparchive::InputFile& in : files)
        QFile::remove(in.path);
    return path;
}

// A header row of one cell. Its text is inline, so the workbook needs no shared strings part.
const QByteArray kTitle = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>성명</t></is></c></row>";

// The name is also what the command line selects by, compared whole, so changing one changes how
// the case is called.
struct Case {
    const char* name;
    // Runs before the clock starts and before the fork, so the cost of making the file is not in
    // the figures.
    std::function<QString()> make;   // the file, made in the parent
    std::function<QString(const QString&)> read;   // in the child: what came of it
};

// Opening the workbook and fetching its first sheet both fall within the measured time. A
// store::Error passes through to the child's handler in main.
QString readWorkbook(const QString& path)
{
    xlsximport::Workbook book(path);
    return QStringLiteral("%1 rows").arg(book.sheet(0).rows.size());
}

QString readCsv(const QString& path) { return QStringLiteral("%1 rows").arg(csvimport::readFile(path).rows.size()); }

// Only builds the list; no file is written until main calls a case's make.
QList<Case> cases()
{
    return {
        {"ordinary list, 100,000 x 10 (workbook)",
         [] {
             return workbook(QStringLiteral("ordinary"), [](QFile& f) {
                 // This header row plus the 99,999 repeated below make 100,000. Cells carry no r
                 // attribute, so their columns follow from their order alone.
                 f.write("<row>");
                 for (int c = 0; c < 10; ++c)
                     f.write("<c t=\"inlineStr\"><is><t>열" + QByteArray::number(c) + "</t></is></c>");
                 f.write("</row>");
                 writeRepeated(f, "<row>" + QByteArray("<c t=\"inlineStr\"><is><t>김철수</t></is></c><c><v>1234</v></c>").repeated(5) + "</row>",
                               99999);
                 f.write("</sheetData></worksheet>");
             });
         },
         readWorkbook},
        {"ordinary list, 100,000 x 10 (CSV)",
         [] {
             const QString path = file(QStringLiteral("ordinary.csv"));
             writeFile(path, [](QFile& f) {
                 f.write("a,b,c,d,e,f,g,h,i,j\r\n");
                 // The quoted field holds a comma, so the line has ten fields, matching the
                 // header, only if quotes are honoured.
                 writeRepeated(f, "김철수,1234,김철수,1234,김철수,1234,김철수,1234,\"서울, 종로\",1234\r\n", 99999);
             });
             return path;
         },
         readCsv},
        {"millions of tiny cells",
         [] {
             return workbook(QStringLiteral("tiny"), [](QFile& f) {
                 f.write(kTitle);
                 // 250 rows of 10,000 cells, 2.5 million in all, at 15 bytes a cell.
                 writeRepeated(f, "<row>" + QByteArray("<c><v>1</v></c>").repeated(10000) + "</row>", 250);
                 f.write("</sheetData></worksheet>");
             });
         },
         readWorkbook},
        {"many large unused parts (8 x 64 MB)",
         [] {
             // No relationship names these parts. resize() sets their length without writing data;
             // together they unpack to 512 MB.
             QList<QPair<QString, std::function<void(QFile&)>>> more;
             for (int i = 0; i < 8; ++i)
                 more << qMakePair(QStringLiteral("xl/media/unused%1.xml").arg(i),
                                   std::function<void(QFile&)>([](QFile& f) { f.resize(64LL << 20); }));
             return workbook(
                 QStringLiteral("unused"),
                 [](QFile& f) { f.write(kTitle + "<row><c t=\"inlineStr\"><is><t>김</t></is></c></row></sheetData></worksheet>"); },
                 more);
         },
         readWorkbook},
        {"shared strings of 256 MB",
         [] {
             return workbook(
                 QStringLiteral("shared"),
                 [](QFile& f) { f.write("<row><c t=\"s\"><v>0</v></c></row></sheetData></worksheet>"); },
                 {qMakePair(QStringLiteral("xl/sharedStrings.xml"), std::function<void(QFile&)>([](QFile& f) {
                                f.write("<sst" + kNs + ">");
                                // 16,777,216 entries of 17 bytes, 272 MB unpacked, of which the
                                // sheet's single cell uses only index 0.
                                writeRepeated(f, "<si><t>a</t></si>", (256LL << 20) / 16);
                                f.write("</sst>");
                            }))});
         },
         readWorkbook},
        {"reference of 12 letters",
         [] {
             return workbook(QStringLiteral("letters"), [](QFile& f) {
                 // Read as a column number, twelve Zs come to about 9.9 × 10^16, far beyond 32
                 // bits.
                 f.write(kTitle + "<row r=\"2\"><c r=\"ZZZZZZZZZZZZ2\"><v>1</v></c></row></sheetData></worksheet>");
             });
         },
         readWorkbook},
        {"header out to ZZZZZZ",
         [] {
             return workbook(QStringLiteral("wide"), [](QFile& f) {
                 // ZZZZZZ is column 321,272,406, which still fits in 32 bits, so two header cells
                 // span a row of that width.
                 f.write("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"ZZZZZZ1\" t=\"inlineStr\">"
                         "<is><t>b</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c></row></sheetData></worksheet>");
             });
         },
         readWorkbook},
        {"merge of two billion rows",
         [] {
             return workbook(QStringLiteral("merge"), [](QFile& f) {
                 // The end row lies just below the 32-bit signed limit of 2,147,483,647, while the
                 // sheet itself has one row.
                 f.write(kTitle + "</sheetData><mergeCells><mergeCell ref=\"A1:A2000000000\"/></mergeCells></worksheet>");
             });
         },
         readWorkbook},
        {"CSV of 500 MB, one line",
         [] {
             const QString path = file(QStringLiteral("long.csv"));
             writeFile(path, [](QFile& f) {
                 f.write("성명\n");
                 // After the header come 524,288,000 bytes with no comma, quote or line break: a
                 // single field.
                 writeRepeated(f, QByteArray(1 << 20, 'a'), 500);
             });
             return path;
         },
         readCsv},
        {"CSV of 60 MB, one line",
         [] {
             const QString path = file(QStringLiteral("long60.csv"));
             writeFile(path, [](QFile& f) {
                 f.write("성명\n");
                 writeRepeated(f, QByteArray(1 << 20, 'a'), 60);
             });
             return path;
         },
         readCsv},
        {"CSV of 60 MB, line breaks only",
         [] {
             const QString path = file(QStringLiteral("breaks.csv"));
             writeFile(path, [](QFile& f) {
                 f.write("성명\n");
                 // 62,914,560 line breaks, so as many empty lines after the header.
                 writeRepeated(f, QByteArray(1 << 20, '\n'), 60);
             });
             return path;
         },
         readCsv},
        {"Vetly.ini of 35,000 sections",
         [] {
             const QString path = file(QStringLiteral("Vetly.ini"));
             writeFile(path, [](QFile& f) {
                 for (int i = 0; i < 35000; ++i)
                     f.write(QStringLiteral("[ImportMap%1]\nKey=%1\nOther=값\n\n").arg(i).toUtf8());
             });
             return path;
         },
         [](const QString& path) {
             // The file has ImportMap34999 and Key; asking in lower case prints 34999 only if
             // names match regardless of case.
             IniFile ini(path);
             return QStringLiteral("%1 sections, last key %2")
                 .arg(ini.sections().size())
                 .arg(ini.readString(QStringLiteral("importmap34999"), QStringLiteral("key")));
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    g_dir = &dir;
    QStringList wanted;
    for (int i = 1; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    // Wall time and the child's processor time: on a busy machine the two part.
    std::printf("%-40s %8s %8s %8s %8s  %s\n", "case", "file MB", "wall s", "cpu s", "peak MB", "result");
    for (const Case& c : cases()) {
        // Without arguments every case runs; otherwise only those whose full name was given.
        if (!wanted.isEmpty() && !wanted.contains(QString::fromLatin1(c.name)))
            continue;
        const QString path = c.make();
        const double fileMb = double(QFileInfo(path).size()) / (1 << 20);
        // Puts finished rows out before a long case, and leaves no buffered text for fork to copy
        // into the child.
        std::fflush(stdout);
        int pipeFd[2];
        if (pipe(pipeFd) != 0)
            return 1;
        QElapsedTimer t;
        t.start();
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFd[0]);
            QString result;
            // Only store::Error counts as a refusal. Any other exception, or a kill for lack of
            // memory, ends the child abnormally; the parent marks the row "(child failed)" and
            // goes on.
            try {
                result = c.read(path);
            } catch (const store::Error& e) {
                // Keeps the first three parts between carriage returns and folds white space, so
                // the message fits on one table row.
                result = QStringLiteral("refused: ") + e.text().section(QLatin1Char('\r'), 0, 2).simplified();
            }
            const QByteArray out = result.toUtf8();
            if (write(pipeFd[1], out.constData(), size_t(out.size())) < 0)
                _exit(2);
            // _exit skips destructors. Returning from main here would destroy the child's copy of
            // dir and delete the directory the parent still uses.
            _exit(0);
        }
        // The parent must drop its own write end, or the read loop below would never see the end
        // of the pipe.
        close(pipeFd[1]);
        QByteArray result;
        char buf[4096];
        // Drained before waiting, so a child with a long result cannot block on a full pipe while
        // the parent waits for it.
        for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;)
            result.append(buf, n);
        close(pipeFd[0]);
        int status = 0;
        rusage usage{};
        // wait4 gives the usage of this one child; RUSAGE_CHILDREN would give the largest peak
        // among all children so far.
        wait4(pid, &status, 0, &usage);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        // ru_maxrss is in kilobytes on Linux, hence the division by 1024 for MB.
        std::printf("%-40s %8.1f %8.2f %8.2f %8.0f  %s%s\n", c.name, fileMb, seconds, cpu, double(usage.ru_maxrss) / 1024,
                    result.constData(), WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (child failed)");
        // Removed at once, so the files of several large cases never lie on the disk together.
        QFile::remove(path);
    }
    return 0;
}
