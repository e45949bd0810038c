// The workbook and CSV readers on anything. An input starting "PK" is a whole
// workbook file; otherwise its first byte chooses CSV text or, much more
// often useful, the bodies of a workbook's parts (shared strings, styles, a
// sheet, sometimes the workbook part itself) put into an archive here behind
// valid heads. Any input ends in a table or a store::Error, within limits.
#include "FuzzInput.h"
#include "dataio/CsvReader.h"
#include "dataio/XlsxReader.h"
#include "maintenance/ZipArchive.h"
#include "store/Error.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

QTemporaryDir& work()
{
    static QTemporaryDir dir;
    return dir;
}

QString put(const QString& name, const QByteArray& bytes)
{
    const QString path = work().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// A piece of up to 255 bytes, or several for a longer part.
QByteArray part(FuzzInput& in)
{
    QByteArray out;
    const int pieces = 1 + in.byte() % 8;
    for (int i = 0; i < pieces && !in.empty(); ++i)
        out += in.piece();
    return out;
}

void check(const dataimport::SourceTable& t)
{
    using namespace dataimport;
    if (t.headerLine <= 0 || t.header.size() > limits::kColumns || t.rows.size() > limits::kRows)
        std::abort();
    for (const SourceRow& r : t.rows)
        if (r.cells.size() != t.header.size() || r.line <= t.headerLine)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QByteArray whole(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool raw = whole.startsWith("PK");
    const uint8_t mode = raw ? 0 : in.byte();
    try {
        if (!raw && mode % 4 == 0) {
            check(csvimport::read(whole.mid(1)));
            return 0;
        }
        QString path;
        if (raw) {
            path = put(QStringLiteral("raw.xlsx"), whole);
        } else {
            const QByteArray ns = " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
            QByteArray book = "<?xml version=\"1.0\"?><workbook" + ns
                              + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
            if (mode % 4 == 3)
                book = "<?xml version=\"1.0\"?><workbook" + ns + ">" + part(in);
            const QByteArray rels = "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" "
                                    "Target=\"worksheets/sheet1.xml\"/></Relationships>";
            const QByteArray shared = "<?xml version=\"1.0\"?><sst" + ns + ">" + part(in);
            const QByteArray styles = "<?xml version=\"1.0\"?><styleSheet" + ns + ">" + part(in);
            const QByteArray sheet = "<?xml version=\"1.0\"?><worksheet" + ns + "><sheetData>" + part(in);
            const QList<QPair<QString, QByteArray>> parts{{QStringLiteral("xl/workbook.xml"), book},
                                                          {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                                                          {QStringLiteral("xl/sharedStrings.xml"), shared},
                                                          {QStringLiteral("xl/styles.xml"), styles},
                                                          {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}};
            QList<ziparchive::InputFile> files;
            int n = 0;
            for (const auto& p : parts)
                files << ziparchive::InputFile{put(QString::number(n++), p.second), p.first, {}};
            path = work().filePath(QStringLiteral("built.xlsx"));
            ziparchive::write(path, files);
        }
        xlsximport::Workbook book(path);
        for (int i = 0; i < book.sheetNames().size() && i < 4; ++i) {
            try {
                check(book.sheet(i));
            } catch (const store::Error&) {
            }
        }
    } catch (const store::Error&) {
    }
    return 0;
}
