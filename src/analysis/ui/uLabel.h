#pragma once
#include <QDialog>
#include <QVector>

class QCheckBox;
class QLineEdit;
class QPushButton;
namespace store {
class DataSet;
}

// "라벨 인쇄": postal labels for the customers of a customer list who want
// mail. The five boxes (mm) come from the "label" section of Vetly.ini when
// the dialog shows; "인쇄" checks them, keeps them there, fills the Label
// work table and shows the sheet, then closes. Nothing is written or
// printed while a box holds no usable number.
class TFrmlabel : public QDialog {
    Q_OBJECT
public:
    explicit TFrmlabel(store::DataSet* customers, QWidget* parent = nullptr);

    // Top, bottom, left, right margin and label height, in that order.
    QLineEdit* box(int i) const { return m_boxes.at(i); }
    QCheckBox* numberBox() const { return m_numbers; }

    QPushButton* defaultsButton;
    QPushButton* printButton;
    QPushButton* closeButton;

public Q_SLOTS:
    void loadSettings();    // from Vetly.ini, when it exists
    void defaultsClicked(); // "기본값"
    void printClicked();    // "인쇄"

protected:
    void showEvent(QShowEvent* e) override;

private:
    store::DataSet* m_customers;
    QVector<QLineEdit*> m_boxes;
    QCheckBox* m_numbers;
    bool m_loaded = false;
};
