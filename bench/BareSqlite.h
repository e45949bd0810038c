#pragma once
// Bare sqlite3 connections for the reference figures: the same SQL work as
// the store, without it.
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace bare {

[[noreturn]] inline void fail(sqlite3* db, const std::string& what)
{
    // sqlite3_open_v2 leaves the handle null only when it cannot allocate one, hence the fixed
    // text.
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &m_s, nullptr) != SQLITE_OK)
            fail(db, sql);
    }
    ~Stmt() { sqlite3_finalize(m_s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    operator sqlite3_stmt*() const { return m_s; }
    bool row()
    {
        const int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(m_db, "step");
        return false;
    }
    // Resetting keeps the bound values, so a loop must rebind whatever changes between runs.
    void done() { sqlite3_reset(m_s); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_s = nullptr;
};

// A connection set up as the store sets up its own.
class Bare {
public:
    explicit Bare(const std::string& file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail(m_db, file);
        // SQLite opens files lazily; reading the schema makes a file that is not a database fail
        // here.
        Stmt probe(m_db, "SELECT count(*) FROM sqlite_master");
        probe.row();
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA foreign_keys=ON");
    }
    ~Bare() { sqlite3_close_v2(m_db); }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    operator sqlite3*() const { return m_db; }
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(m_db, sql);
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace bare
