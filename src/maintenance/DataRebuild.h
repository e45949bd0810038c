#pragma once
#include <QList>
#include <functional>

class TDm;
namespace store {
class Table;
}

// Packing the data module's tables: each one's indexes rebuilt in turn, then
// the file rewritten without the space deleted rows left behind. Rows, their
// order and every table's current row are as before.
namespace datarebuild {

constexpr int kSteps = 24;

struct Step {
    store::Table* table;
    QList<int> bar;   // positions of the progress bar once this table is done
};

// The tables in the order they are packed. DbTemp1, DbContract and
// DbUserList are work or account tables the cleanup leaves alone.
QList<Step> steps(TDm& dm);

// Runs every step; progress hears 0 first and then each position up to
// kSteps, the last one once the file has been rewritten. On any failure
// (the progress callback's own included) the tables are open again before
// a store::Error with the reason is thrown; when they cannot be opened
// again either, the error says both.
void run(TDm& dm, const std::function<void(int position)>& progress = {});

} // namespace datarebuild
