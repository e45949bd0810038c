#pragma once
#include "messaging/MailSender.h"

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <memory>

class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QTimer;

// "이메일 발송": one message to every address of a list (the analysis
// screen's customers), each address getting a message of its own, through
// the shop's SMTP server on up to five connections at once. The window hands
// the addresses out one by one as connections become free and keeps the sent
// and failed ones apart. Each button is a public slot.
class TFrmEmail : public QDialog {
    Q_OBJECT
public:
    TFrmEmail(const QStringList& addresses, QWidget* parent = nullptr);
    ~TFrmEmail() override;

    // Shows the window modally; it is freed when it closes.
    static void execute(const QStringList& addresses, QWidget* parent);

    // The columns of the connection table, one row per connection.
    enum Column { AddressColumn, StateColumn, AttemptColumn, TickColumn };

    QPushButton* sendButton() const { return m_send; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* closeButton() const { return m_close; }
    QLineEdit* serverBox() const { return m_server; }
    QLineEdit* userBox() const { return m_user; }
    QLineEdit* passwordBox() const { return m_password; }
    QLabel* countLabel() const { return m_count; }
    QLineEdit* senderNameBox() const { return m_senderName; }
    QLineEdit* senderAddressBox() const { return m_senderAddress; }
    QLineEdit* subjectBox() const { return m_subject; }
    QPlainTextEdit* attachmentBox() const { return m_attachments; }
    QPushButton* attachButton() const { return m_attach; }
    QRadioButton* htmlButton() const { return m_html; }
    QRadioButton* textButton() const { return m_text; }
    QPlainTextEdit* bodyBox() const { return m_body; }
    QPlainTextEdit* pendingBox() const { return m_pending; }
    QListWidget* sentList() const { return m_sent; }
    QListWidget* failedList() const { return m_failed; }
    QTableWidget* connectionTable() const { return m_table; }
    QPlainTextEdit* logBox() const { return m_log; }
    QTimer* refreshTimer() const { return m_timer; }
    bool sending() const { return m_sending; }

    // "SMTP 계정" as host and port: "host" (port 25) or "host:port". False,
    // with why, for a port that is not a number from 1 to 65535.
    static bool parseServer(const QString& text, QString* host, int* port, QString* why);
    // Lines of the log kept; older ones are dropped.
    static constexpr int kLogLines = 200;

public Q_SLOTS:
    void sendClicked();     // "발송"
    void stopClicked();     // "중지"
    void attachClicked();   // "파일첨부"
    void activate();        // the window became active
    void refresh();         // the one-second refresh

protected:
    bool event(QEvent* e) override;
    void done(int result) override;

private:
    void build(const QStringList& addresses);
    void buildAccount();
    QWidget* buildMessage();
    QWidget* buildLists(const QStringList& addresses);
    void buildProgress();
    QLayout* buildButtons(const QStringList& addresses);
    void connectSender();
    // The pending list's next usable address, taken off the list; an empty
    // string when the list holds no more. Lines that are no address go to the
    // failed list on the way.
    QString takeNext();
    void handNext(int connection);
    void endRun();
    void setCell(int row, Column column, const QString& text);
    QString cell(int row, Column column) const;
    bool hasRow(int connection) const;
    // Puts the addresses of rows not yet answered back at the top of the
    // pending list, so none is lost when a run ends early.
    void returnUnfinished();

    void onProcessed(int connection, int attempt, int exchanger, int error, const QString& recipient);
    void onRetrying(int connection, const QString& kind);
    void onMessageSent(int connection);

    std::unique_ptr<messaging::MailSender> m_sender;
    QPushButton* m_send;
    QPushButton* m_stop;
    QPushButton* m_close;
    QTabWidget* m_tabs;
    QLineEdit* m_server;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLabel* m_count;
    QLineEdit* m_senderName;
    QLineEdit* m_senderAddress;
    QLineEdit* m_subject;
    QPlainTextEdit* m_attachments;
    QPushButton* m_attach;
    QRadioButton* m_html;
    QRadioButton* m_text;
    QPlainTextEdit* m_body;
    QPlainTextEdit* m_pending;
    QListWidget* m_sent;
    QListWidget* m_failed;
    QTableWidget* m_table;
    QPlainTextEdit* m_log;
    QTimer* m_timer;
    bool m_sending = false;
    bool m_loaded = false;
    // "중지" was pressed: until the sender has finished, no address is handed
    // out and no failure is recorded.
    bool m_stopping = false;
    // Per row: the message on it was reported sent.
    QVector<bool> m_rowSent;
};
