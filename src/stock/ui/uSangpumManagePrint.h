#pragma once
#include <QDialog>

class DateEdit;
class QRadioButton;
namespace report {
struct Document;
}

// "출력 선택": the stock and vendor reports of a period, shown in the preview.
class TFrmSelectPrnSangIpgo : public QDialog {
    Q_OBJECT
public:
    enum Kind {
        AllMovements,     // "기간 거래내역 출력"
        Purchases,        // "기간 매입 내역 출력"
        Returns,          // "기간 반품 내역 출력"
        VendorAmounts,    // "거래처별 거래금액 출력"
        VendorMovements   // "거래처 거래 내역 출력": every row, whatever the period
    };

    explicit TFrmSelectPrnSangIpgo(QWidget* parent = nullptr);

    DateEdit* fromBox() const { return m_from; }
    DateEdit* toBox() const { return m_to; }
    void choose(Kind k);

    // One report laid out; the shared query is run for it and closed again.
    // Throws store::Error (the vendor amounts' work table could not be made).
    static report::Document document(Kind k, const QString& from, const QString& to);

public Q_SLOTS:
    void printClicked();   // "출  력"

private:
    DateEdit* m_from;
    DateEdit* m_to;
    QList<QRadioButton*> m_kinds;
};
