#pragma once
#include "customers/KbReader.h"
#include <QDialog>
#include <QHash>

class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class DbGrid;

namespace store {
class Table;
}
namespace devices {
class CounterDevice;
}

// The customer screen: every customer, the current one's details, pets,
// hotel guests and histories, and every counter operation on that customer.
class TFrmCustomer : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCustomer(QWidget* parent = nullptr);
    ~TFrmCustomer() override;

    // Opens the screen modally (the main menu's "고객 관리").
    static int execute(QWidget* parent);

    // The lists, in the order the keys are described: customers, pets,
    // hotel guests, then the five histories.
    DbGrid* customerList() const { return m_customers; }
    DbGrid* petList() const { return m_pets; }
    DbGrid* hotelList() const { return m_hotel; }
    DbGrid* historyList(const QString& table) const { return m_histories.value(table); }
    QPushButton* button(const QString& caption) const { return m_buttons.value(caption); }
    QLabel* countLabel() const { return m_count; }
    QListWidget* deviceLog() const { return m_log; }
    const KbReader& reader() const { return m_reader; }
    // The serial device the settings name (card readers), opened on activation.
    devices::CounterDevice* device() const { return m_device; }

    // The list that has (or last had) the focus.
    DbGrid* focusedList() const;
    void setFocusedList(DbGrid* list);

public Q_SLOTS:
    void registerClicked();
    void editClicked();
    void deleteClicked();
    void findClicked();
    void serviceKey(int fkey); // 1..9
    void reservationClicked();
    void photoClicked();
    void photoDeleteClicked();
    // One tick of the reservation alert.
    void checkReservations();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void build();
    QLayout* buildButtons();
    void buildLists();
    QWidget* buildDetail();
    QWidget* buildPetsAndHotel();
    void buildHistories();
    void activate();
    void readerNumber(const QString& number);
    bool hasCustomer() const;
    bool hasPet() const;
    void updateCount();
    void showPetPicture();
    void greetingNeeded(int fkey);
    // After a sale dialog closed: what the card devices do with its result.
    void afterSale();
    QPushButton* addButton(const QString& caption, const QString& hint, bool compact = false);

    DbGrid* m_customers;
    DbGrid* m_pets;
    DbGrid* m_hotel;
    QHash<QString, DbGrid*> m_histories;
    QHash<QString, QPushButton*> m_buttons;
    QList<DbGrid*> m_lists;
    DbGrid* m_lastFocused = nullptr;
    QLabel* m_count;
    QLabel* m_petPicture;
    QListWidget* m_log;
    QTabWidget* m_tabs;
    QTimer* m_alarm;
    KbReader m_reader;
    devices::CounterDevice* m_device;
};
