// libFuzzer target for the Paradox reader: any .DB and .MB bytes are either
// refused whole with a message naming the table or read row by row, every
// value within its files, with no crash, no read past either file and no
// row invented or lost.
//
// Input: two bytes giving the .DB's length, the .DB, then the .MB. Seeds in
// fuzz/corpus/fuzz_paradox are whole tables with memos and a picture.
// Built and run by scripts/fuzz with the other targets.
#include "dataio/ParadoxTable.h"
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t dbSize = std::min<size_t>(size - 2, size_t(data[0]) | (size_t(data[1]) << 8));
    const QByteArray db(reinterpret_cast<const char*>(data + 2), qsizetype(dbSize));
    const QByteArray mb(reinterpret_cast<const char*>(data + 2 + dbSize), qsizetype(size - 2 - dbSize));
    try {
        const auto t = paradox::Table::fromBytes(QStringLiteral("Fuzz.DB"), db, mb);
        check(!t->fields().isEmpty());
        // Every record lies in the file: no more rows than bytes allow.
        int recordSize = 0;
        for (const paradox::Field& f : t->fields())
            recordSize += f.size;
        check(qint64(t->rowCount()) * recordSize <= db.size());
        for (int r = 0; r < t->rowCount() && r < 4096; ++r) {
            QList<paradox::RowProblem> problems;
            const QVariantList v = t->row(r, &problems);
            check(v.size() == t->fields().size());
            for (const paradox::RowProblem& p : problems)
                check(p.row == r + 1 && !p.text.isEmpty());
        }
    } catch (const paradox::Error& e) {
        check(e.text.startsWith(QStringLiteral("Fuzz.DB: ")));
    }
    return 0;
}
