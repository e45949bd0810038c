#pragma once
#include "stock/GoodsLines.h"
#include <QObject>
#include <QString>

class DbGrid;
class MoneyEdit;
class QDialog;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The goods-finding half of the product sale and the stock-in: the search
// mode ("검색 조건"), the search box, the product list that also takes a
// scanner's digits and Enter, the lines list and the keypad. The dialog
// lays the pieces out and shows the total when linesChanged() comes.
//
// Named children: "Find", "Sangpum" (products), "SangpumInTmp" (lines),
// "Amount" (the keypad's amount).
class GoodsPicker : public QObject {
    Q_OBJECT
public:
    GoodsPicker(QDialog* dialog, goods::LineKind kind, const QString& iniKey);

    QGroupBox* modeBox;
    QRadioButton* byBarcode;
    QRadioButton* byName;
    QLineEdit* find;
    DbGrid* products;
    DbGrid* lines;
    MoneyEdit* amountBox;
    goods::Keypad keypad;

    goods::FindMode mode() const;
    void setMode(goods::FindMode mode);
    void saveMode() const;

    // The keypad: digits, "-" when asked, "Clear" and the amount box.
    QGridLayout* keypadLayout(bool withMinus);
    // A button that acts on the lines list without taking its focus.
    QPushButton* toolButton(const QString& caption);
    // Where the next scanned or typed characters go, as the counter sees it.
    bool linesFocused() const;
    // Before the dialog closes by Esc or its close button: with lines
    // gathered, asks whether to drop them. True when they are to be kept
    // (the dialog stays open). what: "판매", "입고".
    bool keepLinesOnClose(const QString& what) const;

public Q_SLOTS:
    void addCurrent();            // "추  가": a line for the current product
    void deleteLine();            // "삭  제" and Delete on the lines
    void applyQuantity();         // "수량 입력"
    void applyPrice();            // "단가"
    void press(const QString& key); // a keypad key: "0".."9", "-", "Clear"

Q_SIGNALS:
    void linesChanged();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void lookUp(const QString& barcode);
    void searchChanged(const QString& text);
    void searchEntered();
    void showAmount();
    void takeTypedAmount();
    template <typename Fn>
    void applyToLine(Fn&& fn);

    QDialog* m_dialog;
    goods::LineKind m_kind;
    QString m_iniKey;
    QString m_scanned;   // characters typed on the product list
};
