#pragma once
#include "analysis/Analyze.h"
#include <QDialog>
#include <QHash>
#include <functional>
#include <optional>

class DateEdit;
class DbGrid;
class QAction;
class QComboBox;
class QLabel;
class QLayout;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
namespace store {
class Query;
class TableModel;
}

// "분석": one of the twelve report kinds in a read-only grid over the data
// module's analysis query, narrowed by range conditions, sorted by any
// column, columns hidden, moved (dragging a header) and kept per kind,
// totals of a number column, printing and the exports. Every button and
// menu item is a public slot for tests.
class TFrmAnalyze : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAnalyze(QWidget* parent = nullptr);
    ~TFrmAnalyze() override;

    // The "분     석" menu action: both period dates today.
    static void execute(QWidget* parent);

    QComboBox* kindBox() const { return m_kind; }
    DateEdit* date1() const { return m_date1; }
    DateEdit* date2() const { return m_date2; }
    DbGrid* grid() const { return m_grid; }
    QListWidget* conditionList() const { return m_conditionList; }
    QListWidget* sortList() const { return m_sortList; }
    QLabel* countLabel() const { return m_count; }
    QProgressBar* gauge() const { return m_gauge; }
    QRadioButton* portrait() const { return m_portrait; }
    QRadioButton* landscape() const { return m_landscape; }
    QPushButton* button(const QString& caption) const;
    QMenu* gridMenu() const { return m_menu; }
    QAction* menuAction(const QString& caption) const;

    int kind() const;   // -1 until one is chosen
    // Fields of the grid's columns in the order shown; hidden ones too when asked.
    QStringList gridFields(bool withHidden = false) const;
    // Makes the column of field the current one (the pop-up menu works on it).
    void setCurrentColumn(const QString& field);

    // What "적용" of the condition dialog and the sort items do, for the
    // current kind's list: a range on field, and a sort by field.
    void applyCondition(const QString& field, const QString& from, const QString& to);
    void sortBy(const QString& field, bool descending);

    // Opens a written file with the desktop's program for it; tests replace it.
    std::function<bool(const QString& path)> openDocument;

public Q_SLOTS:
    void kindChosen(int index);  // the kind list
    void openClicked();          // "열기"
    void fixClicked();           // "필드고정"
    void printClicked();         // "출력"
    void chartClicked();         // "그래프": daily summary or goods sales as charts
    void conditionClicked();     // "조건지정"
    void sortAscending();        // "오름차순"
    void sortDescending();       // "내림차순"
    void excelClicked();         // "엑셀 파일 만들기"
    void textClicked();          // "텍스트 파일 만들기"
    void labelClicked();         // "우편 라벨 인쇄"
    void totalClicked();         // "평균 합계"
    void messageClicked();       // "메세지"
    void mailClicked();          // "메일"
    void hideColumn();           // "현재필드 숨기기"
    void showColumns();          // "숨긴필드 보이기"
    void deleteCondition();      // "조건 삭제" on the selected condition
    void updateMenu();           // the pop-up menu's items for the current column

protected:
    bool event(QEvent* e) override;
    void done(int result) override;

private:
    QLayout* buildBar();
    void buildGrid();
    QLayout* buildBottom();
    // A menu item that runs slot, kept in the list menuAction() searches.
    QAction* addMenuAction(QMenu* menu, const char* caption, void (TFrmAnalyze::*slot)());
    // Runs the current kind with these conditions and sort; the screen's
    // state changes only when the run worked.
    void runWith(const QList<analysis::Condition>& conditions, const std::optional<analysis::Sort>& sort);
    void runDailySummary();
    void resetColumns();
    void applySavedLayout(int k);
    void showConditions();
    void updateCount();
    int currentField() const;        // field index in the query, -1 for none
    QString currentFieldName() const;
    bool sortable() const;           // an open list of kinds 0..10
    void setGauge(int done, int total);
    // The grid shows the analysis query from the first list made on.
    void showResult();

    QComboBox* m_kind;
    DateEdit* m_date1;
    DateEdit* m_date2;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QLabel* m_count;
    DbGrid* m_grid;
    // What the grid shows until a list is made: no columns. The analysis
    // query is shared (the cash book uses it too) and keeps the columns of
    // whatever ran last.
    store::Query* m_nothing;
    store::TableModel* m_nothingModel;
    QProgressBar* m_gauge;
    QListWidget* m_conditionList;
    QListWidget* m_sortList;
    QMenu* m_menu;
    QMenu* m_conditionMenu;
    QList<QPushButton*> m_buttons;
    QList<QAction*> m_actions;

    int m_ranKind = -1;   // the kind of the list on screen
    QString m_summaryFrom, m_summaryTo;   // the period of the last daily summary run
    QList<analysis::Condition> m_conditions;
    std::optional<analysis::Sort> m_sort;
    int m_menuColumn = -1;          // the column under the mouse at the last right click
    QHash<int, int> m_hiddenWidths; // grid column -> width it had before hidden
};
