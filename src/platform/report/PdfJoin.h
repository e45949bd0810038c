#pragma once
#include <QByteArray>
#include <QList>

namespace report {

// Joins PDF files that QPdfWriter wrote for consecutive page ranges of one
// document into one file: the first file's information, catalogue and page
// tree, then the later files' objects renumbered after the first's, their
// pages added to its page tree in order. Each part keeps its own font
// subsets (renamed so no two share a subset name). Only the plain layout
// QPdfWriter writes is understood (one cross-reference table, no object
// streams, no updates); anything else gives false and *out is untouched.
bool joinPdfs(const QList<QByteArray>& parts, QByteArray* out);

// The pages a file written by QPdfWriter (or joinPdfs) says it has, or -1
// when it cannot be read that way.
int pdfPageCount(const QByteArray& pdf);

} // namespace report
