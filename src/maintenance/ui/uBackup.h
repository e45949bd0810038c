#pragma once
#include <QDialog>

class ArchivePanel;
class QPushButton;

// "자료 백업": the whole data directory into one archive in the backup
// folder, named after the minute it was made.
class TFrmBackup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBackup(QWidget* parent = nullptr);

    // The "자료 백업" menu action.
    static void execute(QWidget* parent);

    ArchivePanel* panel() const { return m_panel; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }

public Q_SLOTS:
    // "저장": makes the archive and tells how many files went in, or why not.
    void save();

private:
    ArchivePanel* m_panel;
    QPushButton* m_save;
    QPushButton* m_close;
};
