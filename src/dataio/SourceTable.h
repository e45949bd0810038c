#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// What a reader makes of a file brought in from another program: the header
// row, the data rows with the line each starts on (the header's line is 1 in
// a file that begins with it), and what was wrong with single lines.
namespace dataimport {

struct Problem {
    int line = 0;      // line of the file; 0 for the file as a whole
    QString text;      // Korean, without the line number
};

struct SourceRow {
    int line = 0;
    QStringList cells; // as many as the header has columns
};

struct SourceTable {
    QStringList header;
    int headerLine = 0;
    QList<SourceRow> rows;
    QList<Problem> problems;
};

// "12번째 줄: " + text, or the text alone for the whole file.
QString problemText(const Problem& p);

// What a file brought in may cost. A customer list of a shop is far below
// each; a file beyond one is refused as too large, never read on until the
// memory runs out.
namespace limits {
inline constexpr qint64 kTextBytes = 64LL * 1024 * 1024;   // a CSV file
inline constexpr int kRecordChars = 1024 * 1024;          // one CSV record
inline constexpr qint64 kWorkbookBytes = 64LL * 1024 * 1024; // parts read, unpacked
inline constexpr int kRows = 100000;                      // lines holding values
inline constexpr int kColumns = 16384;                    // A … XFD, as a spreadsheet
inline constexpr int kSheetRows = 1048576;                // a spreadsheet's last row
inline constexpr qint64 kCells = 2000000;                 // values kept in all
inline constexpr int kMergedRows = 100000;                // rows under merges, summed
} // namespace limits

// The error for a file beyond one of the limits: "too large", with what.
[[noreturn]] void tooLarge(const QString& what);

// Thrown by a read that was called off; nothing it read is kept.
struct Cancelled {};

// How a long read reports and is called off. Both may be left empty; the
// flag may be set from another thread.
struct ReadControl {
    std::function<void(int permille)> progress;
    const std::atomic<bool>* cancel = nullptr;

    // Reports done of total (any unit) in thousandths, and throws Cancelled
    // once the flag is set. Readers call it every so many steps.
    void step(qint64 done, qint64 total) const;
};

} // namespace dataimport
