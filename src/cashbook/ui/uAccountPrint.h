#pragma once
#include <QDialog>

class DateEdit;
class QRadioButton;
namespace report {
struct Document;
}

// "인쇄": one of the three cash book reports of a period, shown in the
// preview: "현금 출납부" (by day), "계정별 합계" (totals by account) and
// "계정별 원장" (ledger by account).
class TFrmAccountPrint : public QDialog {
    Q_OBJECT
public:
    enum Kind { ByDay, TotalsByAccount, LedgerByAccount };

    // from/to: the cash book screen's period, put into the dates each time
    // the dialog becomes active.
    TFrmAccountPrint(const QString& from, const QString& to, QWidget* parent = nullptr);

    DateEdit* fromBox() const { return m_from; }
    DateEdit* toBox() const { return m_to; }
    void choose(Kind k);

    // The report of a period, laid out (the query is run just before).
    static report::Document document(Kind k, const QString& from, const QString& to);

public Q_SLOTS:
    void printClicked();   // "인쇄"

protected:
    bool event(QEvent* e) override;

private:
    QString m_periodFrom, m_periodTo;
    DateEdit* m_from;
    DateEdit* m_to;
    QList<QRadioButton*> m_kinds;
};
