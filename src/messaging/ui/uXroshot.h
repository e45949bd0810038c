#pragma once
#include "messaging/XroshotRules.h"
#include "messaging/ServicePages.h"
#include "messaging/XroshotService.h"

#include <QDialog>
#include <QList>
#include <QPointer>

namespace store {
class DataSet;
}
class DateEdit;
class DbGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class RecipientModel;

// "크로샷 메세지 전송": a text or voice message to the customers of a list
// (the analysis list, source 1, or the reservations, source 2) through the
// messaging service. The user logs in with an account of their own; sending
// is allowed only when the account is billed through the phone bill. Every
// service call answers later, so the window stays live while it waits,
// through the pauses between batches too. Each button is a public slot.
class TFrmXroshot : public QDialog {
    Q_OBJECT
public:
    TFrmXroshot(int source, store::DataSet* rows, QWidget* parent = nullptr);
    ~TFrmXroshot() override;

    // Shows the window modally; it is freed when it closes.
    static void execute(int source, store::DataSet* rows, QWidget* parent);

    enum Tab { ListTab, TextTab, VoiceTab, LogTab };

    QLineEdit* idBox() const { return m_id; }
    QLineEdit* passwordBox() const { return m_password; }
    QPushButton* loginButton() const { return m_login; }
    QTabWidget* tabs() const { return m_tabs; }
    QTableView* recipientGrid() const { return m_grid; }
    QLabel* countLabel() const { return m_count; }
    QProgressBar* loadProgress() const { return m_loadProgress; }

    QLineEdit* textSubject() const { return m_text.subject; }
    QPlainTextEdit* textBody() const { return m_text.body; }
    QLabel* textCounter() const { return m_text.counter; }
    QLineEdit* textCallback() const { return m_text.callback; }
    QCheckBox* textSchedule() const { return m_text.schedule; }
    DateEdit* textDate() const { return m_text.date; }
    QComboBox* textHour() const { return m_text.hour; }
    QComboBox* textMinute() const { return m_text.minute; }
    QPushButton* textSend() const { return m_text.send; }
    QProgressBar* textProgress() const { return m_text.progress; }
    const QList<QToolButton*>& emoticons() const { return m_emoticons; }
    const QList<QToolButton*>& symbols() const { return m_symbols; }
    QComboBox* theme() const { return m_theme; }
    DbGrid* savedTexts() const { return m_saved; }

    QLineEdit* voiceSubject() const { return m_voice.subject; }
    QPlainTextEdit* voiceBody() const { return m_voice.body; }
    QLabel* voiceCounter() const { return m_voice.counter; }
    QLineEdit* voiceCallback() const { return m_voice.callback; }
    QCheckBox* voiceSchedule() const { return m_voice.schedule; }
    DateEdit* voiceDate() const { return m_voice.date; }
    QComboBox* voiceHour() const { return m_voice.hour; }
    QComboBox* voiceMinute() const { return m_voice.minute; }
    QPushButton* voiceSend() const { return m_voice.send; }
    QProgressBar* voiceProgress() const { return m_voice.progress; }
    QRadioButton* preferHome() const { return m_preferHome; }
    QRadioButton* preferMobile() const { return m_preferMobile; }
    QCheckBox* answers() const { return m_answers; }
    QComboBox* answerCount() const { return m_answerCount; }

    QPlainTextEdit* log() const { return m_log; }

    const QVector<messaging::Recipient>& recipients() const { return m_list; }
    bool bound() const { return m_bound; }
    bool sending() const { return m_sending; }
    // The pause after each batch the service took (2 seconds).
    void setBatchPause(int ms) { m_pause = ms; }

public Q_SLOTS:
    void loginClicked();            // "크로샷 접속"
    void readListClicked();         // "발송 명단 읽기"
    void selectAllClicked();        // "전체 선택"
    void unselectAllClicked();      // "선택 해제"
    void memberPageClicked();       // "개인정보 변경"
    void resultPageClicked();       // "전송결과 확인"
    void chargePageClicked();       // "이용요금 조회"
    void joinClicked();             // "신규가입"
    void textSendClicked();
    void voiceSendClicked();
    void symbolClicked(const QString& text);    // an emoticon or symbol
    void themeChosen(int index);
    void saveTextClicked();         // "발송 내용 저장"
    void deleteTextClicked();       // "삭제"
    void savedTextClicked(const QModelIndex& index);
    void activate();                // the window became active

protected:
    bool event(QEvent* e) override;
    void done(int result) override;

private:
    struct MessageTab {
        QLineEdit* subject = nullptr;
        QPlainTextEdit* body = nullptr;
        QLabel* counter = nullptr;
        QLineEdit* callback = nullptr;
        QCheckBox* schedule = nullptr;
        DateEdit* date = nullptr;
        QComboBox* hour = nullptr;
        QComboBox* minute = nullptr;
        QPushButton* send = nullptr;
        QProgressBar* progress = nullptr;
        int limit = 0;
        bool done = false;      // sent once: a new window sends again
        bool editing = false;
    };

    QWidget* buildListTab();
    QWidget* buildTextTab();
    QWidget* buildVoiceTab();
    void buildMessageBoxes(MessageTab& tab, int limit, const QString& counterText);
    QWidget* scheduleRow(MessageTab& tab);
    void bodyChanged(MessageTab& tab);
    void scheduleToggled(MessageTab& tab, bool on);
    void openPage(messaging::ServicePage page);
    void addLog(const QString& line);
    void setCount(int n);
    void enableSending();

    void userInfoArrived(const messaging::UserInfo& info);
    void moneyStatusArrived(const messaging::MoneyStatus& status);
    void deliveryArrived(const messaging::DeliveryResult& result);

    void startSending(messaging::MessageKind kind);
    void submitBatch();
    void submitted(int result);
    void statusArrived(messaging::BatchStatus status);
    void batchTaken();
    void attemptFailed();
    void nextBatch();
    void finishSending();
    MessageTab& tabOf(messaging::MessageKind kind) { return kind == messaging::MessageKind::Text ? m_text : m_voice; }

    int m_source;
    QPointer<store::DataSet> m_rows;
    messaging::XroshotSettings m_settings;

    QLineEdit* m_id;
    QLineEdit* m_password;
    QPushButton* m_login;
    QTabWidget* m_tabs;
    QTableView* m_grid = nullptr;
    RecipientModel* m_model = nullptr;
    QLabel* m_count = nullptr;
    QProgressBar* m_loadProgress = nullptr;
    MessageTab m_text;
    MessageTab m_voice;
    QList<QToolButton*> m_emoticons;
    QList<QToolButton*> m_symbols;
    QComboBox* m_theme = nullptr;
    DbGrid* m_saved = nullptr;
    QRadioButton* m_preferHome = nullptr;
    QRadioButton* m_preferMobile = nullptr;
    QCheckBox* m_answers = nullptr;
    QComboBox* m_answerCount = nullptr;
    QPlainTextEdit* m_log = nullptr;

    QVector<messaging::Recipient> m_list;

    // The account as taken at login; the password lives only here.
    QString m_userId;
    QString m_secret;
    bool m_bound = false;
    bool m_loggingIn = false;
    bool m_billingOk = false;

    // The send under way.
    bool m_sending = false;
    messaging::SubmitRequest m_request;
    messaging::BatchPlan m_plan;
    QString m_sendKey;          // this send's part of every batch key
    int m_batch = 0;            // 0-based index into m_plan.batches
    int m_failures = 0;         // failed attempts of the current batch
    int m_pause = 2000;
};
