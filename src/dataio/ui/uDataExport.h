#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "자료 내보내기": every table of the shop into a folder as a spreadsheet
// workbook and CSV files. The folder is kept in Vetly.ini.
class TFrmDataExport : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDataExport(QWidget* parent = nullptr);

    // The "자료 내보내기" menu action.
    static void execute(QWidget* parent);

    QLineEdit* folderBox() const { return m_folder; }
    QProgressBar* bar() const { return m_bar; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* closeButton() const { return m_close; }
    bool running() const { return m_running; }

public Q_SLOTS:
    // "찾기": the folder through a file choice of the workbook's place.
    void browse();
    // "시작": exports, then says it is done or why not.
    void start();
    // "중지": ends a run at the next few rows; nothing is left of it.
    void stop();

protected:
    // Closing while a run goes on stops the run first.
    void done(int result) override;

private:
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QProgressBar* m_bar;
    QLabel* m_status;
    QPushButton* m_start;
    QPushButton* m_stop;
    QPushButton* m_close;
    bool m_running = false;
    bool m_cancel = false;
};
