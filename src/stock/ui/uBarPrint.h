#pragma once
#include "stock/Labels.h"
#include <QDialog>

class QLineEdit;
class QProgressBar;
namespace report {
struct Document;
}

// "바코드 인쇄": price labels for stock-in lines, five across on A4, after a
// number of blank labels ("라벨 공란수") so a partly used sheet can go in
// again. "출력" refills the Barcode work table and shows the sheet in the
// preview, then closes.
class TFrmBarPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBarPrint(QList<labels::LabelLine> lines, QWidget* parent = nullptr);

    // Opens the dialog on these lines (the stock-in's " 바코드 인쇄").
    static void printLines(const QList<labels::LabelLine>& lines, QWidget* parent = nullptr);

    // The label sheet over the Barcode work table, in its order.
    static report::Document document();

    QLineEdit* blankBox() const { return m_blanks; }
    QProgressBar* lineBar() const { return m_lineBar; }
    QProgressBar* copyBar() const { return m_copyBar; }

public Q_SLOTS:
    void printClicked();   // "출력"

private:
    QList<labels::LabelLine> m_lines;
    QLineEdit* m_blanks;
    QProgressBar* m_lineBar;
    QProgressBar* m_copyBar;
};
