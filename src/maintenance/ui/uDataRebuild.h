#pragma once
#include <QDialog>

class QProgressBar;
class QPushButton;

// "자료 정리": packs the shared tables one after another, the bar moving
// over 24 steps.
class TFrmDataRebuild : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDataRebuild(QWidget* parent = nullptr);

    // The "자료 정리" menu action.
    static void execute(QWidget* parent);

    QProgressBar* bar() const { return m_bar; }
    QPushButton* rebuildButton() const { return m_rebuild; }
    QPushButton* closeButton() const { return m_close; }

public Q_SLOTS:
    // "자료 정리".
    void rebuild();

private:
    QProgressBar* m_bar;
    QPushButton* m_rebuild;
    QPushButton* m_close;
};
