#pragma once
#include <QList>
#include <QString>
#include <QStringList>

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

} // namespace dataimport
