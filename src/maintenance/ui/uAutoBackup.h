#pragma once
#include <QDialog>

class ArchivePanel;
class QPushButton;

// The automatic backup the exit reminder opens: it backs up as soon as it
// is shown and then waits for "종료". It has no close box, and cannot be
// closed while the archive is being written.
class TFrmAutoBackup : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAutoBackup(QWidget* parent = nullptr);

    // Shown modally by the exit reminder.
    static void execute(QWidget* parent);

    ArchivePanel* panel() const { return m_panel; }
    QPushButton* endButton() const { return m_end; }
    bool succeeded() const { return m_done; }

public Q_SLOTS:
    // The backup itself; runs once, on the first show.
    void runBackup();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    ArchivePanel* m_panel;
    QPushButton* m_end;
    bool m_started = false;
    bool m_busy = false;
    bool m_done = false;
};
