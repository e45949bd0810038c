#pragma once
#include <QDialog>
#include <QString>
#include <optional>

class DbGrid;

// What an address lookup hands to customer entry.
struct PostalAddress {
    QString line1;   // Sido, Gugun, Dong, Ri and iland joined with single blanks
    QString line2;   // abulk
    QString code;    // Zipcode
};

// The choice of one postal row among those the lookup found (over the data
// module's QrAnalyze). Enter or a double click chooses, Esc closes.
class TFrmPostFind : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPostFind(QWidget* parent = nullptr);

    // Customer entry's lookup: every postal row whose town name contains
    // text. None: "자료가 없습니다." and nothing. The query is closed again
    // before this returns.
    static std::optional<PostalAddress> lookup(const QString& text, QWidget* parent);

    DbGrid* grid() const { return m_grid; }

public Q_SLOTS:
    void selectClicked(); // "선택"

private:
    DbGrid* m_grid;
};
