#pragma once
#include <QDialog>
#include <functional>

class DateEdit;
class DbGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace auditlog {
class LogSet;
}
namespace store {
class TableModel;
}

// "변경 기록": who changed what in the shop's tables, by period, account,
// table and customer; the selected row's changes one field a line; the list
// written out as the analysis lists are; a period of old rows removed.
// Every button is a public slot for tests.
class TFrmAuditLog : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAuditLog(QWidget* parent = nullptr);
    ~TFrmAuditLog() override;

    // The menu item: the restricted level is refused with a message and no
    // window opens (false).
    static bool execute(QWidget* parent);

    DateEdit* date1() const { return m_date1; }
    DateEdit* date2() const { return m_date2; }
    QComboBox* accountBox() const { return m_account; }
    QComboBox* tableBox() const { return m_table; }
    QLineEdit* gonoBox() const { return m_gono; }
    DbGrid* grid() const { return m_grid; }
    QPlainTextEdit* detail() const { return m_detail; }
    QLabel* countLabel() const { return m_count; }
    QMenu* exportMenu() const { return m_exportMenu; }
    auditlog::LogSet* log() const { return m_log; }
    QPushButton* button(const QString& caption) const;

    // Chooses an entry of the account or table box by what it holds
    // (login name, table name; empty for "(전체)"); false when it has none.
    bool chooseAccount(const QString& account);
    bool chooseTable(const QString& table);

    // Opens a written spreadsheet with the desktop's program; tests replace it.
    std::function<bool(const QString& path)> openDocument;

public Q_SLOTS:
    void queryClicked();   // "조회"
    void excelClicked();   // "내보내기" → "엑셀 파일 만들기"
    void textClicked();    // "내보내기" → "텍스트 파일 만들기"
    void purgeClicked();   // "기간 삭제"

private:
    void fillChoices();
    void showDetail();

    DateEdit* m_date1;
    DateEdit* m_date2;
    QComboBox* m_account;
    QComboBox* m_table;
    QLineEdit* m_gono;
    QLabel* m_count;
    DbGrid* m_grid;
    QPlainTextEdit* m_detail;
    QMenu* m_exportMenu;
    QList<QPushButton*> m_buttons;
    auditlog::LogSet* m_log;
    store::TableModel* m_model;
};
