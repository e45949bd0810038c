#pragma once
#include "analysis/Today.h"
#include <QWidget>
#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// "오늘": the main window's read-only panel of the day — sales by kind of
// business and by way of payment, reservations, birthdays and
// anniversaries of the week, hotel guests due out, products below their
// proper stock and what customers owe. A click or Enter on a line opens
// its screen.
class TFrmToday : public QWidget {
    Q_OBJECT
public:
    // What a line opens.
    enum Target { None, Sales, Reservation, Customer, Products };

    explicit TFrmToday(QWidget* parent = nullptr);

    // Reads the day again. withMoney false leaves every amount out.
    void refresh(bool withMoney);
    const analysis::TodayReport& report() const { return m_report; }
    bool showsMoney() const { return m_withMoney; }
    QTreeWidget* tree() const { return m_tree; }
    // The lines of a section (its caption without the count), as shown.
    QStringList lines(const QString& section) const;

    // Set by the main window: opens the screen for a line (and, for a
    // customer, the customer number).
    std::function<void(Target, const QString& gono)> open;

public Q_SLOTS:
    void activate(QTreeWidgetItem* item);

private:
    QTreeWidgetItem* section(const QString& caption, int count);
    QTreeWidgetItem* line(QTreeWidgetItem* section, const QString& left, const QString& right, Target target,
                          const QString& gono = {});

    QLabel* m_title;
    QTreeWidget* m_tree;
    analysis::TodayReport m_report;
    bool m_withMoney = true;
};
