#pragma once
#include <QDialog>

namespace report {
struct Document;
}
class DateEdit;
class DbGrid;
class QPushButton;

// "예약": the reservations of a date range, with adding, changing, cancelling
// and the printed list. Each time it becomes active both dates go back to
// today and the list is read again. Each button is a public slot for tests.
class TFrmYeyak : public QDialog {
    Q_OBJECT
public:
    explicit TFrmYeyak(QWidget* parent = nullptr);
    ~TFrmYeyak() override;

    // The customer screen's "예약".
    static void execute(QWidget* parent);

    DateEdit* fromBox() const { return m_from; }
    DateEdit* toBox() const { return m_to; }
    DbGrid* grid() const { return m_grid; }
    // The printed list of the open list query, for the period from..to.
    static report::Document document(const QString& from, const QString& to);

public Q_SLOTS:
    void activate();        // dates to today, list read
    void findClicked();     // "찾기"
    void addClicked();      // "예약"
    void editClicked();     // "수정"
    void cancelClicked();   // "취소"
    void printClicked();    // "출력"
    void messageClicked();  // "메세지"

protected:
    bool event(QEvent* e) override;
    void done(int result) override;

private:
    DateEdit* m_from;
    DateEdit* m_to;
    DbGrid* m_grid;
};
