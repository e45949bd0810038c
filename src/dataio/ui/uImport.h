#pragma once
#include "dataio/Import.h"
#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
namespace xlsximport {
class Workbook;
}

// "자료 가져오기": a customer or pet list from another program (CSV or
// .xlsx). The user picks each column's field, sees the first rows as they
// will be stored and every problem by line; "가져오기" is enabled only for a
// clean file and writes it after a confirmation, all or nothing.
class TFrmImport : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImport(QWidget* parent = nullptr);
    ~TFrmImport() override;

    // The main menu's "자료 가져오기".
    static int execute(QWidget* parent);

    QComboBox* targetBox() const { return m_target; }
    QComboBox* sheetBox() const { return m_sheet; }
    QTableWidget* mappingGrid() const { return m_mapping; }
    QTableWidget* previewGrid() const { return m_preview; }
    QListWidget* problemList() const { return m_problems; }
    QPushButton* importButton() const { return m_import; }
    // The field combo of a source column.
    QComboBox* fieldBox(int column) const;

public Q_SLOTS:
    // "파일 찾기": the file choice, then openFile().
    void chooseFile();
    // Reads a CSV or workbook off the window's thread, with its progress and
    // "취소"; a file that cannot be read is said, and the screen keeps what
    // it showed then, as it does when the reading is called off.
    void openFile(const QString& path);
    // "가져오기": the question, the writing, the result.
    void importClicked();

private:
    // Runs read on a thread of its own while the progress shows; false when
    // it was called off. What read throws is thrown here.
    bool readAside(const std::function<void(const dataimport::ReadControl&)>& read);
    void readSheet(int index);
    void showSource();
    void recheck();
    dataimport::Target target() const;
    dataimport::Mapping mapping() const;

    QLineEdit* m_file;
    QComboBox* m_target;
    QComboBox* m_sheet;
    QTableWidget* m_mapping;
    QTableWidget* m_preview;
    QListWidget* m_problems;
    QLabel* m_summary;
    QPushButton* m_import;
    QPushButton* m_close;

    std::unique_ptr<xlsximport::Workbook> m_book;
    dataimport::SourceTable m_source;
    dataimport::Plan m_plan;
    bool m_loaded = false;
    bool m_done = false;   // this file went in: not a second time
    bool m_filling = false;
    int m_shownSheet = 0;  // the sheet m_source holds
};
