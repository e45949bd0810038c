#pragma once
#include <QHash>
#include <QMainWindow>
#include <memory>

class QLabel;
class QAction;
class TMyMenu;
class TFrmToday;
class QDockWidget;

// The main window: background picture, menu and seven-panel status bar. Every screen opens from its menu as a modal
// dialog on top of it.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    QAction* action(const QString& caption) const { return m_actions.value(caption); }
    QList<QAction*> menuActions() const { return m_actions.values(); }
    QLabel* panel(int i) const;
    TMyMenu* menuActionsObject() const { return m_menu; }
    TFrmToday* todayPanel() const { return m_today; }
    // Whether the "오늘" panel shows amounts to the current login: always,
    // but to the restricted level only when Vetly.ini [Today] ShowMoneyToRestricted=1.
    static bool todayShowsMoney();

    // Enables the two items the restricted level may not use, by the current level.
    void applyRights();

public Q_SLOTS:
    // What runs each time the window becomes active.
    void formActivate();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void buildMenu();
    QAction* item(QMenu* menu, const QString& caption, void (TMyMenu::*fn)());

    void openFromToday(int target, const QString& gono);

    TMyMenu* m_menu;
    TFrmToday* m_today = nullptr;
    QDockWidget* m_todayDock = nullptr;
    QHash<QString, QAction*> m_actions;
    QList<QLabel*> m_panels;
    QList<QLabel*> m_banners;
    QPixmap m_background;
    bool m_closing = false;
};

// The menu's actions, one per item, each on the main window.
class TMyMenu : public QObject {
    Q_OBJECT
public:
    explicit TMyMenu(TFrmMain* main) : QObject(main), m_main(main) {}

    void customer();
    void cashBook();
    void analyze();
    void birthdays();
    void backup();
    void rebuild();
    void restore();
    void dataImport();
    void dataMigrate();
    void auditLog();
    void dataExport();
    void products();
    void stockManage();
    void grooming();
    void clinic();
    void carePay();
    void staff();
    void postalCodes();
    void logOff();
    void close();
    void userInfo();
    void setup();
    void userList();
    void about();
    // "도움말": the help file with the desktop's handler, or the offer to download it.
    void help();
    // "프로그램 업데이트": starts the update utility and ends the program, or offers to download it.
    void update();
    void utilityDownload();
    void postalDownload();

    // The backup reminder when the main window closes; true when it was due
    // (BackupDate then moves to today).
    bool exitReminder();

    // Returns false (message shown) when Setup has no row.
    bool customerGuard();

private:
    TFrmMain* m_main;
};
