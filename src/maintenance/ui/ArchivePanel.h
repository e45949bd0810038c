#pragma once
#include "maintenance/BackupJob.h"
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

// What the backup and restore dialogs share: the archive's path, the two
// bars ("전체", "파일"), the list of files and the status line, fed by the
// archive's events while the screen keeps repainting.
class ArchivePanel : public QWidget {
    Q_OBJECT
public:
    ArchivePanel(const QString& listCaption, bool showPath, QWidget* parent = nullptr);

    QLineEdit* pathBox() const { return m_path; }
    QProgressBar* totalBar() const { return m_total; }
    QProgressBar* fileBar() const { return m_file; }
    QListWidget* list() const { return m_list; }
    QLabel* status() const { return m_status; }
    QStringList listed() const;

    void clear();
    void setStatus(const QString& text);
    void addFile(const QString& name, const QString& doing);

    // Writing an archive: " name 파일 압축중...", then the saving notice.
    backup::Events packing();
    // Reading one: " name 파일 압축해제 중...".
    ziparchive::Progress unpacking();

private:
    void move(qint64 fileDone, qint64 fileSize, qint64 allDone, qint64 allSize);
    void repaintNow();

    QLineEdit* m_path = nullptr;
    QProgressBar* m_total;
    QProgressBar* m_file;
    QListWidget* m_list;
    QLabel* m_status;
};

// The busy cursor and disabled buttons for the length of one run, undone
// however the run ends.
class BusyRun {
public:
    explicit BusyRun(QList<QWidget*> disabled);
    ~BusyRun();
    BusyRun(const BusyRun&) = delete;
    BusyRun& operator=(const BusyRun&) = delete;

private:
    QList<QWidget*> m_disabled;
};
