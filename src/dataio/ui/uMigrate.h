#pragma once
#include "dataio/Migration.h"
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QComboBox;

// A pet photo from another program as the program stores one: any picture
// Qt reads, shrunk to fit 200×130 keeping its aspect, kept as a bitmap.
// Empty when the bytes are no picture. (Paradox graphic fields may put eight
// bytes of their own before the picture; they are skipped when so.)
QByteArray migrationPhoto(const QByteArray& bytes);

// `vetly --migrate DIR [--yes]`, run from main before the ordinary start;
// nullopt when the command line does not ask for it.
std::optional<int> runMigrateOption(int argc, char* argv[]);

// "다른 프로그램 자료 가져오기": a directory of Paradox tables into an empty
// shop. The user picks a table file of the directory; each of our tables
// gets its source table and each field its source field (suggested, or as
// chosen last time for the same layout); "미리 보기" runs the dry run and
// lists rows found, rows to write and every problem; "가져오기" asks, then
// writes everything in one transaction with a progress bar per table and a
// cancel that writes nothing.
class TFrmMigrate : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMigrate(QWidget* parent = nullptr);
    ~TFrmMigrate() override;

    static int execute(QWidget* parent);

    QTableWidget* tableGrid() const { return m_tables; }
    QTableWidget* fieldGrid() const { return m_fields; }
    QPlainTextEdit* reportView() const { return m_report; }
    QPushButton* dryRunButton() const { return m_dryRun; }
    QPushButton* migrateButton() const { return m_migrate; }
    QProgressBar* progressBar() const { return m_progress; }
    QComboBox* sourceBox(int tableRow) const;
    QComboBox* fieldBox(int fieldRow) const;
    const migration::Mapping& mapping() const { return m_mapping; }

public Q_SLOTS:
    // "폴더 찾기": choose any table file of the directory, then openDir().
    void chooseDir();
    // Reads every table of dir; a directory without tables is said and the
    // screen keeps what it had.
    void openDir(const QString& dir);
    void dryRunClicked();
    void migrateClicked();
    // Stops a running dry run or migration at the next rows.
    void cancelClicked();
    // Shows the fields of our table at row.
    void showTable(int row);

private:
    void fillTables();
    bool progress(const QString& table, int done, int total);
    void mappingChanged();

    QLineEdit* m_dir;
    QTableWidget* m_tables;
    QTableWidget* m_fields;
    QPlainTextEdit* m_report;
    QLabel* m_status;
    QProgressBar* m_progress;
    QPushButton* m_dryRun;
    QPushButton* m_migrate;
    QPushButton* m_cancel;
    QPushButton* m_close;

    std::unique_ptr<migration::Source> m_source;
    migration::Mapping m_mapping;
    int m_shown = -1;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_checked = false;   // the dry run of this mapping found rows to write
    bool m_done = false;
    bool m_filling = false;
};
