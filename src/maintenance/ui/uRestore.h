#pragma once
#include <QDialog>

class ArchivePanel;
class QPushButton;

// "자료 복구": a backup archive brought back over the data directory, after
// the current data has been saved into an "Auto_" safety archive. The
// archive is unpacked and checked beside the data first; the current files
// are replaced only when all of it is good.
class TFrmRestore : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRestore(QWidget* parent = nullptr);

    // The "자료 복구" menu action.
    static void execute(QWidget* parent);

    ArchivePanel* panel() const { return m_panel; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* closeButton() const { return m_close; }
    // The safety archive of the last run; empty when none was made.
    const QString& safetyArchive() const { return m_safety; }

public Q_SLOTS:
    // "복구".
    void restore();
    void reject() override;

private:
    ArchivePanel* m_panel;
    QPushButton* m_restore;
    QPushButton* m_close;
    QString m_safety;
    bool m_busy = false;
};
