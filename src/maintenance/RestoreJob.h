#pragma once
#include "maintenance/ZipArchive.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTemporaryDir;
class TDm;

// Bringing a backup archive back over the data directory, in three steps
// that each may refuse:
//   inspect: the archive's directory is read and unsafe entries refused;
//   extract: every entry goes into a temporary folder inside the data
//            directory and the database among them must open and hold
//            every table;
//   install: the tables close, the files move into place, the tables open
//            again; if they do not, the previous files are put back.
// Until install, nothing of the current data is touched.
namespace restore {

// What the user is told when the restored tables do not open: the session ends.
extern const QString kDataProblem;
// What the user is told when the archive's database fails its check before
// anything was replaced: the current data stays and the program goes on.
extern const QString kArchiveDataProblem;

// Empty when file is a database this program can open: it reads as a
// database, passes SQLite's quick check and has every table with every
// field. Otherwise the reason.
QString checkDatabase(const QString& file);

class Job {
public:
    Job(TDm& dm, const QString& archive);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    bool inspect();
    bool extract(const ziparchive::Progress& progress = {});
    // progress hears each file as it reaches the data directory.
    bool install(const ziparchive::Progress& progress = {});

    // Why the last step failed.
    const QString& message() const { return m_message; }
    // The failure was the archive's data itself: its database failed the
    // check (message() starts with kArchiveDataProblem), or the tables did
    // not open on it (message() is kDataProblem).
    bool dataProblem() const { return m_dataProblem; }
    // The restored files were in place and the tables did not open on them,
    // or the previous files could not be brought back: the session must end.
    bool endsSession() const { return m_endsSession; }
    // install failed and the previous files could not be brought back
    // either: the tables are closed.
    bool left() const { return m_left; }
    // Where the previous files wait then.
    QString previousFolder() const;
    // The files restored, in the archive's order.
    const QStringList& names() const { return m_names; }

private:
    bool refuse(const QString& why, const QString& name = QString());
    void undo(const QStringList& moved, const QStringList& placed);

    TDm& m_dm;
    QString m_archive;
    QString m_message;
    bool m_dataProblem = false;
    bool m_endsSession = false;
    bool m_left = false;
    std::unique_ptr<ziparchive::Reader> m_reader;
    QList<ziparchive::Entry> m_take;   // entries to restore
    QStringList m_names;               // their names in the data directory
    std::unique_ptr<QTemporaryDir> m_work;
};

} // namespace restore
