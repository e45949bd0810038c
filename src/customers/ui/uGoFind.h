#pragma once
#include <QDialog>

class DbGrid;
class QButtonGroup;
class QLineEdit;
class QStackedWidget;

// "고객찾기": moves the current customer (Gomast) to one found by number,
// name, pet name, home or mobile telephone. The chosen kind of search is
// kept in Vetly.ini [FindGo] 0.
class TFrmGoFind : public QDialog {
    Q_OBJECT
public:
    enum Item { ByNumber, ByName, ByPet, ByTel, ByMobile };

    explicit TFrmGoFind(QWidget* parent = nullptr);

    // Accepted when Gomast was moved to a customer.
    static int execute(QWidget* parent);

    int item() const;
    void setItem(int item);
    QLineEdit* text() const { return m_text; }
    DbGrid* grid() const { return m_grid; }
    bool showingResults() const;

    void done(int r) override;

public Q_SLOTS:
    void findClicked();    // "찾아라", Enter in the text box
    void chooseResult();   // Enter in the result grid

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showResults(const QStringList& captions);
    void updateInputHint();

    QButtonGroup* m_items;
    QLineEdit* m_text;
    QStackedWidget* m_pages;
    DbGrid* m_grid;
};
