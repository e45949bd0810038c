#pragma once
#include <QDialog>
#include <QHash>

class QComboBox;
class QLineEdit;

// "예약 추가" / "예약 수정": one reservation, for a registered customer (found
// by name with "검색") or for anyone. "적용" writes it and closes.
class TFrmYeyakInput : public QDialog {
    Q_OBJECT
public:
    // num: the reservation changed; 0 adds one.
    explicit TFrmYeyakInput(qint64 num = 0, QWidget* parent = nullptr);

    // The boxes by their captions' field: gono, gName, Tel, HandPhone, GDate,
    // YDate, YTime, Bigo; the staff list is damdang().
    QLineEdit* box(const QString& field) const { return m_boxes.value(field); }
    QComboBox* damdang() const { return m_damdang; }
    // "  :  " when nothing is typed.
    QString timeText() const;

public Q_SLOTS:
    void applyClicked();    // "적용"
    void searchClicked();   // "검색"

private:
    qint64 m_num;
    QHash<QString, QLineEdit*> m_boxes;
    QComboBox* m_damdang;
};
