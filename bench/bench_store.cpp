// The store on a shop of real size: opening the data module, moving from
// customer to customer with the six history grids following, and posting one
// history row. Each is set beside the same work done with bare sqlite3 calls,
// so the figures say what the cursor layer costs on top of SQLite itself.
#include "shopgen.h"
#include "store/CreateDB.h"
#include "store/Error.h"
#include "store/uDm.h"
#include "BareSqlite.h"
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <unistd.h>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Set once in main before the benchmarks run. plans() reads it on its first call and keeps what it
// built, so a later change would leave the bare benchmarks on the old shop's plans.
QString g_dataDir;   // the shop every benchmark runs on

std::string databaseFile() { return store::CreateDB::databasePath(g_dataDir).toUtf8().toStdString(); }

// ---- bare sqlite3 -------------------------------------------------------------

using bare::Bare;
using bare::Stmt;
using bare::fail;

// Touches every column of the current row, as the cursor's row buffer does.
double readRow(sqlite3_stmt* s)
{
    // The values are folded into a sum that is returned, so the reads have a result the callers
    // can keep alive and the optimizer can't drop them.
    double sum = 0;
    const int n = sqlite3_column_count(s);
    for (int i = 0; i < n; ++i) {
        // A text column adds its first byte and its length: "ab" gives 97 + 2 = 99. An empty
        // string is fine too, since its first byte is the terminating zero. NULL falls to the
        // default and adds nothing.
        switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
            sum += double(sqlite3_column_int64(s, i));
            break;
        case SQLITE_FLOAT:
            sum += sqlite3_column_double(s, i);
            break;
        case SQLITE_TEXT:
            sum += sqlite3_column_text(s, i)[0] + sqlite3_column_bytes(s, i);
            break;
        case SQLITE_BLOB:
            sum += sqlite3_column_bytes(s, i);
            break;
        default:
            break;
        }
    }
    return sum;
}

qint64 maxRowId(sqlite3* db, const char* table)
{
    // max() over an empty table is NULL; coalesce turns it into 0, so a later delete of rowid > 0
    // still removes whatever a benchmark added. The table name goes into the SQL as it is, so pass
    // a literal.
    Stmt q(db, std::string("SELECT coalesce(max(rowid), 0) FROM \"") + table + "\"");
    return q.row() ? sqlite3_column_int64(q, 0) : 0;
}

// Commit hook: SQLite calls it as a transaction is about to commit, and a nonzero return would
// turn the commit into a rollback. The counter must point to a long that lives as long as the hook
// is set.
int countCommit(void* counter)
{
    ++*static_cast<long*>(counter);
    return 0;   // let it commit
}

// ---- what the data module's cursors run, as plain SQL ---------------------------

// Master-detail links the data module sets up: master, its field, the detail's field.
struct Link {
    const char* master;
    const char* masterField;
    const char* detailField;
};
// Looked up by the master's table name and the first match wins, so a master can have just one
// entry here, shared by its details.
const Link kLinks[] = {{"Gomast", "Gono", "Gono"}, {"Company", "Code", "Companycode"}};

// Gives nullptr for a null master as well as for one not in kLinks; plansOf then writes a query
// without WHERE and without a parameter.
const Link* linkOf(const store::Table* master)
{
    for (const Link& l : kLinks)
        if (master && master->name() == QLatin1String(l.master))
            return &l;
    return nullptr;
}

// fetchSql takes the row id as its one parameter. idsSql takes one parameter, the link value, only
// when master is not -1. The master index counts in the same vector, which has the order of
// TDm::tables().
struct Plan {
    std::string table;
    std::string idsSql;     // the cursor's row id list in its order
    std::string fetchSql;   // one row by row id
    int master = -1;        // plan index of the master; -1 for none
    int linkColumn = -1;    // column of this row its details filter on
};

// Ordering by index name or by fields other than the primary compares
// without case, as the cursor does.
bool orderIgnoresCase(const store::Table* t)
{
    // An index name settles it at once; with neither index name nor field names the table is in
    // primary order and case counts.
    if (!t->indexName().isEmpty())
        return true;
    if (t->indexFieldNames().isEmpty())
        return false;
    // Empty parts are dropped, so "A;B;" counts as two fields. A different number of fields than
    // the primary key has means another order, hence no case.
    const QStringList wanted = t->indexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!t->def() || wanted.size() != t->def()->primary.size())
        return true;
    // Names are compared pairwise in order, themselves without case: with the primary key A;B, "a;
    // b" is still the primary order, while "B;A" is not.
    for (int i = 0; i < wanted.size(); ++i)
        if (wanted[i].trimmed().compare(t->def()->primary[i], Qt::CaseInsensitive) != 0)
            return true;
    return false;
}

// Works in two passes: the first writes one plan per table at that table's position in the list,
// the second tells each master which of its columns the details need.
std::vector<Plan> plansOf(const TDm& dm)
{
    std::vector<Plan> plans;
    const QList<store::Table*> tables = dm.tables();
    for (store::Table* t : tables) {
        Plan p;
        p.table = t->name().toStdString();
        // Columns are selected in field order, so a field's index is also its column number in the
        // result. linkColumn relies on this.
        QStringList cols;
        for (int i = 0; i < t->fieldCount(); ++i)
            cols << store::quoteId(t->fieldInfo(i).name);
        const QString name = store::quoteId(t->name());
        p.fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(QLatin1String(", ")), name).toStdString();

        QString where;
        // Only a table with a known link gets a WHERE and thus a parameter to bind; the others
        // list the whole table.
        if (const Link* l = linkOf(t->masterSource())) {
            p.master = int(tables.indexOf(t->masterSource()));
            // Only a text link is compared without case. A field that isn't found gives -1, which
            // must be tested before fieldInfo is asked for its type.
            const int col = t->fieldIndex(QLatin1String(l->detailField));
            const bool text = col >= 0 && t->fieldInfo(col).type == store::FieldType::Text;
            where = QStringLiteral(" WHERE ") + store::quoteId(QLatin1String(l->detailField))
                    + (text ? QStringLiteral(" = ? COLLATE NOCASE") : QStringLiteral(" = ?"));
        }
        QStringList order;
        const bool noCase = orderIgnoresCase(t);
        for (const QString& f : t->orderFields())
            order << store::quoteId(f) + (noCase ? QStringLiteral(" COLLATE NOCASE") : QString());
        // The row id comes last as a tie-breaker, so rows with equal order fields keep a fixed
        // sequence, and the ORDER BY is valid even when there are no order fields.
        order << QStringLiteral("rowid");
        // A detail linked on a text Gono and ordered by it without case gets: WHERE Gono = ?
        // COLLATE NOCASE ORDER BY Gono COLLATE NOCASE, rowid.
        p.idsSql = QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3").arg(name, where, order.join(QLatin1String(", "))).toStdString();
        plans.push_back(p);
    }
    // Needs a pass of its own because a master's plan may not exist yet while its detail is
    // handled. Several details of one master write the same column again, which does no harm as
    // kLinks holds one master field for it.
    for (store::Table* t : tables)
        if (const Link* l = linkOf(t->masterSource()))
            plans[tables.indexOf(t->masterSource())].linkColumn = t->masterSource()->fieldIndex(QLatin1String(l->masterField));
    return plans;
}

const std::vector<Plan>& plans()
{
    // Built on the first call only, from a data module that is closed again when the lambda
    // returns; the plans hold just strings and numbers and outlive it. If the opening throws,
    // nothing is kept and the next call tries again. Call this before a timed loop, or the opening
    // lands in the figure.
    static const std::vector<Plan> p = [] {
        TDm dm(g_dataDir);
        return plansOf(dm);
    }();
    return p;
}

void skip(benchmark::State& state, const char* what)
{
    // Marks the run as failed with this message; Summary leaves such runs out of its table.
    state.SkipWithError(what);
}

// ---- open ---------------------------------------------------------------------------

void BM_OpenDataModule(benchmark::State& state)
{
    try {
        // The module is built and destroyed inside the loop, so closing it is part of the figure.
        // BM_BareOpen likewise opens and closes its connection in every pass.
        for (auto _ : state) {
            TDm dm(g_dataDir);
            benchmark::DoNotOptimize(dm.DbGomast->recordCount());
        }
    } catch (const std::exception& e) {
        skip(state, e.what());
    }
}

// The same opening by hand: every table's columns, its row id list in the
// cursor's order (details for the master's first row) and its first row.
void BM_BareOpen(benchmark::State& state)
{
    try {
        // Fetched ahead of the loop, since the first call opens a whole data module.
        const std::vector<Plan>& ps = plans();
        const std::string file = databaseFile();
        std::vector<qint64> ids;
        for (auto _ : state) {
            Bare db(file);
            // Declared after db, so the statements are destroyed before the connection they belong
            // to.
            std::vector<std::unique_ptr<Stmt>> held;   // kept while open, as the cursors keep theirs
            // One slot per plan: a copy of the link value from the master's first row. It stays
            // null for a table without details or without rows.
            std::vector<sqlite3_value*> links(ps.size(), nullptr);
            double sum = 0;
            for (std::size_t i = 0; i < ps.size(); ++i) {
                const Plan& p = ps[i];
                // Columns 1, 2 and 5 of table_info are the column's name, its type and its place
                // in the primary key.
                Stmt info(db, "PRAGMA table_info(\"" + p.table + "\")");
                while (info.row())
                    sum += sqlite3_column_bytes(info, 1) + sqlite3_column_bytes(info, 2) + sqlite3_column_int(info, 5);
                held.push_back(std::make_unique<Stmt>(db, p.fetchSql));
                // The reference survives the next push_back: the vector may move its pointers, but
                // not the statements they point to.
                Stmt& fetch = *held.back();
                held.push_back(std::make_unique<Stmt>(db, p.idsSql));
                Stmt& list = *held.back();
                ids.clear();
                // Finds a value only if the master was handled earlier in this loop, so masters
                // have to precede their details in the plans.
                sqlite3_value* link = p.master >= 0 ? links[p.master] : nullptr;
                // A detail whose master has no row, or NULL in the link column, keeps an empty
                // list, and its query isn't run at all.
                if (p.master < 0 || (link && sqlite3_value_type(link) != SQLITE_NULL)) {
                    if (link)
                        sqlite3_bind_value(list, 1, link);
                    while (list.row())
                        ids.push_back(sqlite3_column_int64(list, 0));
                    list.done();
                }
                if (!ids.empty()) {
                    sqlite3_bind_int64(fetch, 1, ids.front());
                    if (fetch.row()) {
                        sum += readRow(fetch);
                        // The column value belongs to the statement and ends with the row, so a
                        // copy is taken for the details that come later. The loop at the end of
                        // the pass frees it.
                        if (p.linkColumn >= 0)
                            links[i] = sqlite3_value_dup(sqlite3_column_value(fetch, p.linkColumn));
                    }
                    fetch.done();
                }
                sum += double(ids.size());
            }
            // Slots that were never filled are null, which sqlite3_value_free accepts.
            for (sqlite3_value* v : links)
                sqlite3_value_free(v);
            benchmark::DoNotOptimize(sum);
        }
    } catch (const std::exception& e) {
        skip(state, e.what());
    }
}

// ---- move -------------------------------------------------------------------------

void BM_MoveCustomer(benchmark::State& state)
{
    try {
        TDm dm(g_dataDir);
        // Runs parallel to shown below: entry i of one belongs to entry i of the other, so change
        // both together.
        const QList<store::Table*> details{dm.DbPet, dm.DbInout, dm.DbSangpumOut, dm.DbInoutChk, dm.DbClinic,
                                           dm.DbCross};
        // One field per grid, as a screen shows the latest line of each.
        const char* shown[] = {"PetName", "SiSulName", "SangpumName", "InTime", "ClinicName", "BDate"};
        // The fields are looked up once, outside the timed loop; each pass then reads only their
        // value in the current row.
        std::vector<store::Field> fields;
        for (int i = 0; i < details.size(); ++i)
            fields.push_back(details[i]->fieldByName(QString::fromLatin1(shown[i])));
        store::Table* gomast = dm.DbGomast;
        gomast->first();
        qint64 rows = 0;
        for (auto _ : state) {
            // At the end it wraps to the first customer, so the number of iterations needn't fit
            // the size of the shop. The first timed move goes to the second customer, as in
            // BM_BareMove.
            gomast->next();
            if (gomast->eof())
                gomast->first();
            for (int i = 0; i < details.size(); ++i) {
                // Asking for both the count and a value makes each detail deliver its rows for the
                // new customer within the timed pass.
                rows += details[i]->recordCount();
                benchmark::DoNotOptimize(fields[i].value());
            }
        }
        // kAvgIterations divides by the number of iterations: 25,000 rows over 1,000 moves show as
        // 25 per move.
        state.counters["detail_rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
    } catch (const std::exception& e) {
        skip(state, e.what());
    }
}

// The same move by hand: the next customer's row, then for each of the six
// history tables its row ids for that customer and its first row.
void BM_BareMove(benchmark::State& state)
{
    try {
        const std::vector<Plan>& ps = plans();
        int gomastPlan = -1;
        for (std::size_t i = 0; i < ps.size(); ++i)
            if (ps[i].table == "Gomast")
                gomastPlan = int(i);
        if (gomastPlan < 0)
            throw std::runtime_error("no Gomast in the data module");
        Bare db(databaseFile());
        Stmt master(db, ps[gomastPlan].fetchSql);
        // The customer list is read once before timing. The inner block ends its statement there,
        // so no read stays open during the loop.
        std::vector<qint64> customers;
        {
            Stmt all(db, ps[gomastPlan].idsSql);
            while (all.row())
                customers.push_back(sqlite3_column_int64(all, 0));
        }
        if (customers.empty())
            throw std::runtime_error("no customers");
        struct Detail {
            std::unique_ptr<Stmt> list, fetch;
        };
        std::vector<Detail> details;
        // The history tables come from the plans, by their link to Gomast, and not from a list of
        // names, so a detail newly linked to it joins this benchmark by itself, but
        // BM_MoveCustomer needs it added by hand.
        for (const Plan& p : ps)
            if (p.master == gomastPlan)
                details.push_back({std::make_unique<Stmt>(db, p.idsSql), std::make_unique<Stmt>(db, p.fetchSql)});
        const int gonoColumn = ps[gomastPlan].linkColumn;
        std::vector<qint64> ids;
        std::string gono;
        std::size_t pos = 0;
        qint64 rows = 0;
        double sum = 0;
        for (auto _ : state) {
            // The increment comes first: with three customers the positions run 1, 2, 0, 1.
            if (++pos >= customers.size())
                pos = 0;
            sqlite3_bind_int64(master, 1, customers[pos]);
            if (master.row()) {
                sum += readRow(master);
                // The text pointer is good only until the statement moves on or is reset, so it is
                // copied into gono before done(). NULL becomes an empty string.
                const unsigned char* g = sqlite3_column_text(master, gonoColumn);
                gono.assign(g ? reinterpret_cast<const char*>(g) : "");
            }
            master.done();
            for (Detail& d : details) {
                // SQLITE_STATIC means SQLite keeps the pointer and makes no copy; gono must stay
                // unchanged until the lists of this pass are read.
                sqlite3_bind_text(*d.list, 1, gono.c_str(), int(gono.size()), SQLITE_STATIC);
                ids.clear();
                while (d.list->row())
                    ids.push_back(sqlite3_column_int64(*d.list, 0));
                // The statement is used again for the next customer, and SQLite refuses to bind to
                // one that is still in the middle of a run.
                d.list->done();
                rows += qint64(ids.size());
                // A customer without rows in this table costs the list query only.
                if (!ids.empty()) {
                    sqlite3_bind_int64(*d.fetch, 1, ids.front());
                    if (d.fetch->row())
                        sum += readRow(*d.fetch);
                    d.fetch->done();
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        state.counters["detail_rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
    } catch (const std::exception& e) {
        skip(state, e.what());
    }
}

// ---- post -------------------------------------------------------------------------

// One grooming visit, as the counter enters it.
struct Visit {
    // Both post benchmarks write these same values, so their figures differ by the way taken and
    // not by the data.
    QString date = QStringLiteral("2025-12-31");
    QString time = QStringLiteral("14:30");
    // Nothing here derives the weekday and the month from the date, so all three must be changed
    // together: 2025-12-31 is a Wednesday, 수, in month 2025-12.
    QString week = QString::fromUtf8("수");
    QString month = QStringLiteral("2025-12");
    int code = 4;
    QString service = QString::fromUtf8("전체미용");
    QString payKind = QString::fromUtf8("신용카드");
    double pay = 45000;
    QString clerk = QString::fromUtf8("박호수");
};

void BM_PostHistoryRow(benchmark::State& state)
{
    try {
        TDm dm(g_dataDir);
        store::Table* gomast = dm.DbGomast;
        store::Table* inout = dm.DbInout;
        gomast->setRecNo(gomast->recordCount() / 2);   // a customer with an everyday history
        // The commit hook belongs to a connection, so it has to be set on the very one the data
        // module posts through.
        sqlite3* h = dm.db()->handle();
        if (!h)
            throw std::runtime_error("no sqlite3 handle on the data module's connection");
        // Taken before the first post: the rows above this id are the ones deleted at the end.
        const qint64 lastBefore = maxRowId(h, "Inout");
        const Visit v;
        const QString name = gomast->fieldByName(QStringLiteral("Name")).asString();
        // A customer without pets is posted with an empty pet name.
        const QString pet = dm.DbPet->isEmpty() ? QString() : dm.DbPet->fieldByName(QStringLiteral("PetName")).asString();
        auto f = [&](const char* n) { return inout->fieldByName(QString::fromLatin1(n)); };
        store::Field fName = f("Name"), fPet = f("PetName"), fDate = f("GDate"), fTime = f("GTime"), fWeek = f("GWeek"),
                     fMonth = f("GMonth"), fCode = f("Code"), fService = f("SiSulName"), fPayKind = f("PayGubun"),
                     fOut = f("OutPay"), fIn = f("InPay"), fClerk = f("Damdang");
        long commits = 0;
        // Set just before the loop, so that nothing done while opening and positioning is counted.
        sqlite3_commit_hook(h, countCommit, &commits);
        for (auto _ : state) {
            inout->append();
            fName.setAsString(name);
            fPet.setAsString(pet);
            fDate.setAsString(v.date);
            fTime.setAsString(v.time);
            fWeek.setAsString(v.week);
            fMonth.setAsString(v.month);
            fCode.setAsInteger(v.code);
            fService.setAsString(v.service);
            fPayKind.setAsString(v.payKind);
            fOut.setAsFloat(v.pay);
            fIn.setAsFloat(v.pay);
            fClerk.setAsString(v.clerk);
            inout->post();
        }
        // Removed before the clean-up, whose own commit would otherwise be counted, and before the
        // counter goes out of scope.
        sqlite3_commit_hook(h, nullptr, nullptr);
        state.counters["commits_per_op"] = benchmark::Counter(double(commits), benchmark::Counter::kAvgIterations);
        // Leave the shop as it was for the next repetition and the next run.
        dm.db()->exec(QStringLiteral("DELETE FROM \"Inout\" WHERE rowid > ?"), {lastBefore});
    } catch (const std::exception& e) {
        skip(state, e.what());
    }
}

// The same row with one prepared INSERT in autocommit: the floor a post can reach.
void BM_BareInsertCommit(benchmark::State& state)
{
    try {
        Bare db(databaseFile());
        const qint64 lastBefore = maxRowId(db, "Inout");
        std::string gono, name, pet;
        {
            // Takes the customer in the middle, like setRecNo in BM_PostHistoryRow; the -1 is
            // there because OFFSET counts from zero. With 5,000 customers it skips 2,499 and reads
            // the 2,500th.
            Stmt c(db, "SELECT Gono, Name FROM Gomast ORDER BY rowid LIMIT 1 OFFSET (SELECT count(*) FROM Gomast) / 2 - 1");
            if (c.row()) {
                gono = reinterpret_cast<const char*>(sqlite3_column_text(c, 0));
                name = reinterpret_cast<const char*>(sqlite3_column_text(c, 1));
            }
        }
        {
            // The customer's first pet, with the caseless comparison and the row id as tie-breaker
            // that plansOf writes for text links.
            Stmt p(db, "SELECT PetName FROM Pet WHERE Gono = ? COLLATE NOCASE ORDER BY Gono COLLATE NOCASE, rowid LIMIT 1");
            sqlite3_bind_text(p, 1, gono.c_str(), int(gono.size()), SQLITE_STATIC);
            if (p.row() && sqlite3_column_text(p, 0))
                pet = reinterpret_cast<const char*>(sqlite3_column_text(p, 0));
        }
        // Sixteen columns and sixteen parameters; the numbers bound in the loop are positions in
        // this list, so a column added in the middle shifts those after it.
        Stmt ins(db, "INSERT INTO \"Inout\" (\"Gono\", \"Name\", \"PetName\", \"GDate\", \"GTime\", \"GWeek\", \"GMonth\", "
                     "\"Code\", \"SiSulName\", \"PayGubun\", \"OutPay\", \"InPay\", \"MiPay\", \"BonusPoint\", \"Damdang\", "
                     "\"Bigo\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const Visit v;
        // Named strings rather than temporaries, because the binding below keeps only pointers
        // into them; they have to outlive the loop.
        const std::string date = v.date.toStdString(), time = v.time.toStdString(), week = v.week.toStdString(),
                          month = v.month.toStdString(), service = v.service.toStdString(),
                          payKind = v.payKind.toStdString(), clerk = v.clerk.toStdString();
        auto text = [&](int i, const std::string& s) {
            sqlite3_bind_text(ins, i, s.c_str(), int(s.size()), SQLITE_STATIC);
        };
        long commits = 0;
        sqlite3_commit_hook(db, countCommit, &commits);
        // The values are bound anew in every pass though they don't change, to match the store's
        // benchmark, which sets its fields for every row.
        for (auto _ : state) {
            text(1, gono);
            text(2, name);
            text(3, pet);
            text(4, date);
            text(5, time);
            text(6, week);
            text(7, month);
            sqlite3_bind_int(ins, 8, v.code);
            text(9, service);
            text(10, payKind);
            sqlite3_bind_double(ins, 11, v.pay);
            sqlite3_bind_double(ins, 12, v.pay);
            // MiPay, BonusPoint and Bigo, which BM_PostHistoryRow doesn't set, go in as NULL.
            sqlite3_bind_null(ins, 13);
            sqlite3_bind_null(ins, 14);
            text(15, clerk);
            sqlite3_bind_null(ins, 16);
            // No transaction is open, so this step also commits, and the wait for the disk falls
            // inside the timed pass.
            ins.row();
            ins.done();
        }
        sqlite3_commit_hook(db, nullptr, nullptr);
        state.counters["commits_per_op"] = benchmark::Counter(double(commits), benchmark::Counter::kAvgIterations);
        Stmt undo(db, "DELETE FROM \"Inout\" WHERE rowid > ?");
        // With 100,000 as the highest id before, the 40 new rows lie above it and go, and the shop
        // is the same size for the next repetition.
        sqlite3_bind_int64(undo, 1, lastBefore);
        undo.row();
    } catch (const std::exception& e) {
        skip(state, e.what());
    }
}

// Each repetition is one measurement; the median of them is the figure.
// Real time, since a post waits on the disk rather than the processor.
BENCHMARK(BM_OpenDataModule)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);
// A thousand moves make one repetition, whose time per move is their mean; the median is then
// taken over nine such means. The function runs anew for each repetition, with its set-up outside
// the timing.
BENCHMARK(BM_MoveCustomer)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareMove)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(1000)->Repetitions(9)->ReportAggregatesOnly(true);
// Few iterations, as each one waits for a commit: nine repetitions of 40 posts write 360 rows,
// deleted again 40 at a time.
BENCHMARK(BM_PostHistoryRow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareInsertCommit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(9)->ReportAggregatesOnly(true);

// The console table as usual, then each store figure beside its bare
// reference with the ratio and the target.
class Summary : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    // Prints the runs as usual and notes their figures in m_figures, which Finalize turns into the
    // comparison after the last benchmark.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration;
            // The bare function name is the key, without the suffixes for iterations and real time
            // that the full run name carries, so the names written in Finalize match.
            Figure& f = m_figures[r.run_name.function_name];
            // The median is what counts. A plain run fills in only while no median has come, as
            // when there is just one repetition; mean, deviation and the other aggregates are
            // passed over.
            if (!median && !(single && !f.median))
                continue;
            // The multiplier is the number of units in a second, so the quotient is in seconds:
            // 850 µs / 1e6 * 1e3 = 0.85 ms. Benchmarks in different units become comparable this
            // way.
            f.ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            f.median = median;
            f.valid = true;
            for (const auto& c : r.counters)
                f.counters[c.first] = c.second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        struct Pair {
            const char* what;
            const char* store;
            const char* bare;
            double targetMs;   // 0: none
        };
        // The names must equal those of the benchmark functions; a misspelt one just finds no
        // figure, and its row or its bare column stays out.
        const Pair pairs[] = {{"open the data module", "BM_OpenDataModule", "BM_BareOpen", 300},
                              {"move one customer", "BM_MoveCustomer", "BM_BareMove", 2},
                              {"post one history row", "BM_PostHistoryRow", "BM_BareInsertCommit", 0}};
        bool header = false;
        char line[200];
        for (const Pair& p : pairs) {
            // A benchmark left out by a filter gets an empty entry here, with valid false. Map
            // entries don't move, so s stays good when the next lookup inserts one.
            const Figure& s = m_figures[p.store];
            const Figure& b = m_figures[p.bare];
            if (!s.valid)
                continue;
            // Printed with the first row only, so a run without any store figure shows no empty
            // table.
            if (!header) {
                out << "\nstore against bare sqlite3 (medians, real time)\n";
                std::snprintf(line, sizeof line, "  %-22s %12s %12s %8s   %s\n", "", "store", "bare", "ratio", "target");
                out << line;
                header = true;
            }
            // These defaults stand when the bare benchmark didn't run or the row has no target.
            char bare[32] = "-", ratio[32] = "-", target[48] = "";
            if (b.valid) {
                std::snprintf(bare, sizeof bare, "%.3f ms", b.ms);
                // 0.85 ms against 0.25 ms gives 3.40x; a bare time of zero shows 0.00x instead of
                // dividing by it.
                std::snprintf(ratio, sizeof ratio, "%.2fx", b.ms > 0 ? s.ms / b.ms : 0.0);
            }
            // The figure must lie below the target: exactly 300 ms for opening counts as MISSED.
            // The result is only printed and doesn't change the exit code.
            if (p.targetMs > 0)
                std::snprintf(target, sizeof target, "< %g ms: %s", p.targetMs, s.ms < p.targetMs ? "met" : "MISSED");
            std::snprintf(line, sizeof line, "  %-22s %9.3f ms %12s %8s   %s\n", p.what, s.ms, bare, ratio, target);
            out << line;
        }
        const Figure& post = m_figures["BM_PostHistoryRow"];
        // The count() test keeps at() from throwing when the counter is absent.
        if (post.valid && post.counters.count("commits_per_op")) {
            std::snprintf(line, sizeof line, "  commits per post: %.2f", post.counters.at("commits_per_op"));
            out << line;
            const Figure& bare = m_figures["BM_BareInsertCommit"];
            if (bare.valid && bare.counters.count("commits_per_op")) {
                std::snprintf(line, sizeof line, " (bare insert: %.2f)", bare.counters.at("commits_per_op"));
                out << line;
            }
            out << "\n";
        }
        const Figure& move = m_figures["BM_MoveCustomer"];
        if (move.valid && move.counters.count("detail_rows")) {
            std::snprintf(line, sizeof line, "  history rows per customer moved to: %.1f\n", move.counters.at("detail_rows"));
            out << line;
        }
        out.flush();
    }

private:
    struct Figure {
        // Stays false until a run without error has been recorded; the other members mean nothing
        // before that.
        bool valid = false;
        bool median = false;
        double ms = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Figure> m_figures;
};

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own options out of argv first, so whatever is left is unknown to it and
    // ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);   // the SQL driver plugin wants one

    // Declared outside the try block so that a temporary directory handed back by benchShop lasts
    // until the benchmarks are done; QTemporaryDir removes its directory when destroyed.
    std::unique_ptr<QTemporaryDir> tmp;
    try {
        g_dataDir = shopgen::benchShop(tmp);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_store: no shop to run on: %s\n", e.what());
        return 1;
    }

    // Colour codes are written only to a terminal, so output sent to a file or a pipe stays plain
    // text.
    Summary reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                           : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
