/*
 * Runs a bulk mailing from a modal dialog over up to five connections. An address waits as a line
 * in m_pending, moves into the table row of the connection that works on it, and ends in m_sent or
 * m_failed. sendClicked fills the rows and starts the sender; after that the sender's signals
 * drive the run, with handNext giving a free connection its next address. Once no row holds an
 * address, the timer's refresh stops the sender, and the finished signal closes the run. A row's
 * index is its connection number, m_sending marks a run, and m_stopping keeps new addresses from
 * being handed out.
 */
#include "messaging/ui/uEmail.h"

#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString iniPath() { return ProgramDir::file(QStringLiteral("Vetly.ini")); }

// Each of the four sections below holds a single value, stored under this one key.
const QString kKey = QStringLiteral("0");
const QString kServerSection = QStringLiteral("SMTP");
const QString kUserSection = QStringLiteral("USERID");
const QString kNameSection = QStringLiteral("HEADER");
const QString kFromSection = QStringLiteral("FROM");

// The upper bound on table rows in a run; with fewer addresses the table has fewer rows, and the
// table's height is worked out from it too.
constexpr int kConnections = 5;

// The analysis screen hands over only addresses with "@" after their first
// character; a typed line is held to the same rule.
bool usableAddress(const QString& a) { return a.indexOf(QLatin1Char('@')) > 0; }

// Splitting an empty text would give one empty line, so an empty box is answered with an empty
// list. Blank lines between others are kept, and the callers skip them.
QStringList lines(const QPlainTextEdit* box)
{
    const QString text = box->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

TFrmEmail::TFrmEmail(const QStringList& addresses, QWidget* parent)
    : QDialog(parent), m_sender(messaging::makeMailSender())
{
    setWindowTitle(QStringLiteral("이메일 발송"));
    // No close box: the window is left through "닫기", which keeps the settings.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // The widgets must exist before the connects below, which take their pointers. The saved
    // settings are not read here but when the window is first activated.
    build(addresses);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, guard(this, [this] { refresh(); }));
    connect(m_send, &QPushButton::clicked, this, &TFrmEmail::sendClicked);
    connect(m_stop, &QPushButton::clicked, this, &TFrmEmail::stopClicked);
    connect(m_attach, &QPushButton::clicked, this, &TFrmEmail::attachClicked);
    // reject() ends in done(), overridden here, so this button and the Escape key both stop a run
    // and save the settings.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connectSender();
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
}

void TFrmEmail::build(const QStringList& addresses)
{
    buildAccount();
    QWidget* message = buildMessage();
    QWidget* lists = buildLists(addresses);
    buildProgress();
    // Must come after buildMessage(): it also sets up m_attach, which is created there.
    QLayout* buttons = buildButtons(addresses);

    auto* left = new QVBoxLayout;
    left->addWidget(m_tabs);
    left->addWidget(message, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addWidget(lists, 2);
    top->addLayout(buttons);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(m_table);
    main->addWidget(m_log);
    m_log->setMaximumHeight(90);
    resize(1000, 720);
}

// The SMTP account, on a tab of its own.
void TFrmEmail::buildAccount()
{
    m_tabs = new QTabWidget(this);
    auto* account = new QWidget(m_tabs);
    auto* accountGrid = new QGridLayout(account);
    m_server = new QLineEdit(account);
    // The two forms shown are the ones parseServer() splits, with and without a port.
    m_server->setPlaceholderText(QStringLiteral("smtp.example.co.kr 또는 smtp.example.co.kr:587"));
    m_user = new QLineEdit(account);
    m_password = new QLineEdit(account);
    m_password->setEchoMode(QLineEdit::Password);
    accountGrid->addWidget(new QLabel(QStringLiteral("SMTP 계정"), account), 0, 0);
    accountGrid->addWidget(m_server, 0, 1);
    accountGrid->addWidget(new QLabel(QStringLiteral("아이디"), account), 1, 0);
    accountGrid->addWidget(m_user, 1, 1);
    accountGrid->addWidget(new QLabel(QStringLiteral("패스워드"), account), 2, 0);
    accountGrid->addWidget(m_password, 2, 1);
    m_tabs->addTab(account, QStringLiteral("SMTP 계정 설정"));
}

// The message: sender, subject, attachments, body and its kind.
QWidget* TFrmEmail::buildMessage()
{
    auto* message = new QGroupBox(QStringLiteral("메일 내용"), this);
    auto* messageGrid = new QGridLayout(message);
    m_senderName = new QLineEdit(message);
    inputhint::hangul(m_senderName);
    m_senderAddress = new QLineEdit(message);
    m_subject = new QLineEdit(message);
    inputhint::hangul(m_subject);
    m_attachments = new QPlainTextEdit(message);
    // Without wrapping, one line on screen is one path, which is how sendClicked() reads the box
    // back.
    m_attachments->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_attachments->setMaximumHeight(50);
    m_attach = new QPushButton(QStringLiteral("파일첨부"), message);
    m_html = new QRadioButton(QStringLiteral("HTML"), message);
    m_text = new QRadioButton(QStringLiteral("Text"), message);
    m_html->setChecked(true);
    auto* bodyKind = new QButtonGroup(message);
    bodyKind->addButton(m_html);
    bodyKind->addButton(m_text);
    m_body = new QPlainTextEdit(message);
    inputhint::hangul(m_body);

    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(m_html);
    kindRow->addWidget(m_text);
    kindRow->addStretch(1);
    auto* attachColumn = new QVBoxLayout;
    attachColumn->addWidget(new QLabel(QStringLiteral("파일 첨부"), message));
    attachColumn->addWidget(m_attach);
    attachColumn->addStretch(1);
    messageGrid->addWidget(new QLabel(QStringLiteral("보낸 사람"), message), 0, 0);
    messageGrid->addWidget(m_senderName, 0, 1);
    messageGrid->addWidget(new QLabel(QStringLiteral("보낸 메일"), message), 0, 2);
    messageGrid->addWidget(m_senderAddress, 0, 3);
    messageGrid->addWidget(new QLabel(QStringLiteral("메일 제목"), message), 1, 0);
    messageGrid->addWidget(m_subject, 1, 1, 1, 3);
    messageGrid->addLayout(attachColumn, 2, 0);
    messageGrid->addWidget(m_attachments, 2, 1, 1, 3);
    messageGrid->addWidget(new QLabel(QStringLiteral("본문 방식"), message), 3, 0);
    messageGrid->addLayout(kindRow, 3, 1, 1, 3);
    messageGrid->addWidget(new QLabel(QStringLiteral("본문 내용 작성"), message), 4, 0, 1, 4);
    messageGrid->addWidget(m_body, 5, 0, 1, 4);
    messageGrid->setRowStretch(5, 1);
    messageGrid->setColumnStretch(1, 1);
    messageGrid->setColumnStretch(3, 1);
    return message;
}

// The addresses still to go, those sent and those that failed.
QWidget* TFrmEmail::buildLists(const QStringList& addresses)
{
    auto* lists = new QWidget(this);
    auto* listColumn = new QVBoxLayout(lists);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_count = new QLabel(QStringLiteral("전체발송예정: %1").arg(addresses.size()), lists);
    m_pending = new QPlainTextEdit(lists);
    m_pending->setLineWrapMode(QPlainTextEdit::NoWrap);
    // This box is the queue itself, not a view of one: takeNext() reads it afresh each time, so
    // lines added or removed during a run count. The total in m_count is set only here and does
    // not follow.
    m_pending->setPlainText(addresses.join(QLatin1Char('\n')));
    m_sent = new QListWidget(lists);
    m_failed = new QListWidget(lists);
    listColumn->addWidget(m_count);
    listColumn->addWidget(new QLabel(QStringLiteral("발송예정 명단"), lists));
    listColumn->addWidget(m_pending, 2);
    listColumn->addWidget(new QLabel(QStringLiteral("발송 성공"), lists));
    listColumn->addWidget(m_sent, 1);
    listColumn->addWidget(new QLabel(QStringLiteral("발송실패"), lists));
    listColumn->addWidget(m_failed, 1);
    return lists;
}

// The connections and what they say.
void TFrmEmail::buildProgress()
{
    m_table = new QTableWidget(0, 4, this);
    // The labels go by position, so their order must match the Column values that setCell() and
    // cell() use.
    m_table->setHorizontalHeaderLabels({QStringLiteral("Email Address"), QStringLiteral("Error Notes"),
                                        QStringLiteral("no"), QStringLiteral("Tick")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(AddressColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(StateColumn, QHeaderView::Stretch);
    m_table->setColumnWidth(AttemptColumn, 50);
    m_table->setColumnWidth(TickColumn, 70);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // Room for the five connections and no more: the rest goes to the body.
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height()
                              + kConnections * m_table->verticalHeader()->defaultSectionSize() + 4);
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The oldest lines drop out at this limit, so a long run cannot grow the log without end.
    m_log->setMaximumBlockCount(kLogLines);
}

QLayout* TFrmEmail::buildButtons(const QStringList& addresses)
{
    m_send = new QPushButton(QStringLiteral("발송"), this);
    m_stop = new QPushButton(QStringLiteral("중지"), this);
    m_close = new QPushButton(QStringLiteral("닫기"), this);
    // Push buttons in a dialog are auto-default, so Enter in an input field would press one of
    // them, possibly the send button.
    for (QPushButton* b : {m_send, m_stop, m_close, m_attach})
        b->setAutoDefault(false);
    m_send->setEnabled(!addresses.isEmpty());
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_send);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    return buttons;
}

TFrmEmail::~TFrmEmail()
{
    // The sender goes with the window; nothing it says on the way may reach
    // a half-destroyed window.
    if (m_sender)
        m_sender->disconnect(this);
}

void TFrmEmail::execute(const QStringList& addresses, QWidget* parent)
{
    guarded(parent, [&] {
        // The dialog lives on the stack, so it and its sender are gone once run() returns; each
        // call starts with a new window.
        TFrmEmail dlg(addresses, parent);
        Prompter::get().run(dlg);
    });
}

void TFrmEmail::connectSender()
{
    using messaging::MailSender;
    MailSender* s = m_sender.get();
    // Makes a slot that writes one fixed text into the state column. The text is captured by value
    // because the parameter is gone by the time a signal arrives, and a connection without a row
    // is ignored.
    auto state = [this](const QString& text) {
        return [this, text](int n) {
            if (hasRow(n))
                setCell(n, StateColumn, text);
        };
    };
    connect(s, &MailSender::connected, this, state(QStringLiteral("Connected!!")));
    connect(s, &MailSender::senderAccepted, this, state(QStringLiteral("MailFrom OK!!")));
    connect(s, &MailSender::recipientAccepted, this, state(QStringLiteral("Email Valid!!")));
    // A row is marked as sent at messageSent but gets its next address only at closedAfterMessage,
    // because handNext() clears the mark again.
    connect(s, &MailSender::messageSent, this, [this](int n) { guarded(this, [=] { onMessageSent(n); }); });
    connect(s, &MailSender::closedAfterMessage, this, [this](int n) { guarded(this, [=] { handNext(n); }); });
    connect(s, &MailSender::processed, this, [this](int n, int r, int m, int e, const QString& to) {
        guarded(this, [=] { onProcessed(n, r, m, e, to); });
    });
    connect(s, &MailSender::retrying, this, &TFrmEmail::onRetrying);
    connect(s, &MailSender::protocolMessage, this,
            [this](int, const QString& line) { m_log->appendPlainText(line); });
    connect(s, &MailSender::finished, this, [this] {
        // The signal counts only during a run. After a failed start, or if it came twice, it would
        // otherwise announce a finished mailing that did not just end.
        if (!m_sending)
            return;
        // A run stopped early leaves messages that were never answered: they
        // stay to be sent.
        returnUnfinished();
        // Cleared only after returnUnfinished() has read the cells; an address left here would be
        // put back a second time by a later call.
        for (int row = 0; row < m_table->rowCount(); ++row)
            setCell(row, AddressColumn, QString());
        // The run is closed before the message appears, so the timer is already stopped and
        // sending is possible again while it is shown.
        endRun();
        Prompter::get().info(QStringLiteral("메일을 모두 발송 하였습니다.!"), this);
    });
}

// Splits "host" or "host:port", with 25 as the port when none is given. "smtp.example.co.kr:587"
// gives that host and 587, "::1" stays whole with port 25, and "host:" is refused because nothing
// after the colon reads as a number. On refusal host and port are left untouched; each of the
// three pointers may be null.
bool TFrmEmail::parseServer(const QString& text, QString* host, int* port, QString* why)
{
    QString h = text.trimmed();
    int p = 25;
    const int colon = int(h.lastIndexOf(QLatin1Char(':')));
    // One colon separates a port; more are an IPv6 address without one.
    if (colon >= 0 && h.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const QString digits = h.mid(colon + 1).trimmed();
        p = digits.toInt(&ok);
        if (!ok || p < 1 || p > 65535) {
            if (why)
                *why = QStringLiteral("SMTP 계정의 포트 번호가 올바르지 않습니다.\r\r"
                                      "서버 이름 뒤에 \":\"와 1부터 65535까지의 번호를 쓰세요. (예: smtp.example.co.kr:587)");
            return false;
        }
        h = h.left(colon).trimmed();
    }
    if (host)
        *host = h;
    if (port)
        *port = p;
    return true;
}

bool TFrmEmail::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        guarded(this, [this] { activate(); });
    return QDialog::event(e);
}

void TFrmEmail::activate()
{
    // Only the first time: the window becomes active again after every file
    // choice, and the boxes must keep what was typed meanwhile.
    if (m_loaded)
        return;
    // Set before the file is looked at, so a missing file is not tried again on a later
    // activation, when it could overwrite typed text.
    m_loaded = true;
    const IniFile ini(iniPath());
    if (!ini.exists())
        return;
    // done() writes these same four pairs, so a box added here must be added there as well.
    const QList<QPair<QString, QLineEdit*>> boxes{{kServerSection, m_server},
                                                  {kUserSection, m_user},
                                                  {kNameSection, m_senderName},
                                                  {kFromSection, m_senderAddress}};
    // A value never saved leaves its box as it is.
    for (const auto& b : boxes)
        if (ini.hasKey(b.first, kKey))
            b.second->setText(ini.readString(b.first, kKey));
}

// Every way of closing the dialog ends here. The sender is not connected again after a run is cut
// off, so the window cannot be used for another run; execute() makes a new one each time.
void TFrmEmail::done(int result)
{
    if (m_sending) {
        // Leaving stops every connection; the window says nothing more then.
        m_sender->disconnect(this);
        // The signals are cut off first, so a finished raised by this call cannot open the closing
        // message or refill the queue of a window that is leaving.
        m_sender->stopAll();
        m_timer->stop();
        m_sending = false;
    }
    IniFile ini(iniPath());
    ini.writeString(kServerSection, kKey, m_server->text());
    ini.writeString(kUserSection, kKey, m_user->text());
    ini.writeString(kNameSection, kKey, m_senderName->text());
    ini.writeString(kFromSection, kKey, m_senderAddress->text());
    // The password is typed for every use and never kept.
    if (!ini.save())
        Prompter::get().error(QStringLiteral("메일 설정을 저장할 수 없습니다.\r%1").arg(ini.errorString()), this);
    // Reached even when saving failed: the error is shown, but the window still closes.
    QDialog::done(result);
}

void TFrmEmail::attachClicked()
{
    guarded(this, [this] {
        const QString file = Prompter::get().openFile(QStringLiteral("첨부할 파일"), QString(),
                                                      QStringLiteral("모든 파일 (*)"), this);
        if (file.isEmpty())
            return;
        // One absolute path to a line, so a file is still found if the working directory changes
        // before sending.
        m_attachments->appendPlainText(QFileInfo(file).absoluteFilePath());
    });
}

void TFrmEmail::sendClicked()
{
    guarded(this, [this] {
        if (m_sending)
            return;
        // Only the server is trimmed for this check; spaces in the user name or password count as
        // typed and are passed on unchanged.
        if (m_server->text().trimmed().isEmpty() || m_user->text().isEmpty() || m_password->text().isEmpty()) {
            Prompter::get().info(QStringLiteral("SMTP 계정을 입력하세요."), this);
            m_tabs->setCurrentIndex(0);
            return;
        }
        if (m_senderName->text().trimmed().isEmpty() || m_senderAddress->text().trimmed().isEmpty()) {
            Prompter::get().info(QStringLiteral("보내는 사람 메일 정보를 입력하세요."), this);
            return;
        }
        // The boxes are read once for each run, so changes to the subject or body during it reach
        // only the next run. A refused server text returns before any state has changed.
        messaging::MailSettings s;
        QString why;
        if (!parseServer(m_server->text(), &s.host, &s.port, &why)) {
            Prompter::get().info(why, this);
            m_server->setFocus();
            return;
        }
        s.user = m_user->text();
        s.password = m_password->text();
        s.senderName = m_senderName->text();
        s.senderAddress = m_senderAddress->text().trimmed();
        s.subject = m_subject->text();
        s.body = m_body->toPlainText();
        s.html = m_html->isChecked();
        for (const QString& line : lines(m_attachments))
            if (!line.trimmed().isEmpty())
                s.attachments << line.trimmed();
        m_sender->setSettings(s);

        m_send->setEnabled(false);
        // Set before the sender starts, because while it is false handNext() takes no address and
        // the finished signal is ignored.
        m_sending = true;
        m_stopping = false;
        m_timer->start();

        m_table->setRowCount(0);
        // m_rowSent runs parallel to the table rows and has to be cleared and extended together
        // with them.
        m_rowSent.clear();
        // takeNext() returns empty only when the queue has run out, so rows are added without gaps
        // and row equals n. With three usable addresses, rows 0 to 2 are filled, and for 3 and 4
        // only a recipient left from an earlier run is cleared.
        for (int n = 0; n < kConnections; ++n) {
            m_sender->setRecipient(n, QString());
            const QString address = takeNext();
            if (address.isEmpty())
                continue;
            const int row = m_table->rowCount();
            m_table->insertRow(row);
            m_rowSent << false;
            setCell(row, AddressColumn, address);
            setCell(row, StateColumn, QStringLiteral("Connecting..."));
            setCell(row, AttemptColumn, QStringLiteral("nil"));
            setCell(row, TickColumn, QStringLiteral("0"));
            m_sender->setRecipient(row, address);
        }

        QString error;
        if (!m_sender->start(&error)) {
            // Nothing went out: the addresses go back where they were.
            returnUnfinished();
            // The rows can go only now, since returnUnfinished() reads the addresses out of them.
            m_table->setRowCount(0);
            m_rowSent.clear();
            endRun();
            Prompter::get().error(error.isEmpty() ? QStringLiteral("메일 발송을 시작할 수 없습니다.") : error, this);
        }
    });
}

void TFrmEmail::stopClicked()
{
    guarded(this, [this] {
        for (int row = 0; row < m_table->rowCount(); ++row)
            setCell(row, StateColumn, QString());
        if (!m_sending)
            return;
        // Set before stopAll(), so errors and closings reported by the stopping connections
        // neither list an address as failed nor fetch a new one. The run stays open until finished
        // arrives and puts the unsent addresses back.
        m_stopping = true;
        m_sender->stopAll();
    });
}

void TFrmEmail::refresh()
{
    for (int row = 0; row < m_table->rowCount(); ++row)
        setCell(row, TickColumn, QString::number(m_sender->counter(row)));
    if (!m_sending)
        return;
    // A filled address cell means that connection still has work. handNext() empties the cell when
    // the queue has run out, so a run is over when all of them are empty.
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (!cell(row, AddressColumn).isEmpty())
            return;
    // Only asks the sender to stop; the finished handler ends the run, and until then the next
    // tick may ask again.
    m_sender->stopAll();
}

// Takes the first usable line off the queue and returns it, or empty when none is left. From "",
// "@x", "a@b" and "c@d" it returns "a@b", lists "@x" as failed with the reason, and leaves "c@d"
// in the box.
QString TFrmEmail::takeNext()
{
    QStringList rest = lines(m_pending);
    QString found;
    int used = 0;
    while (used < rest.size() && found.isEmpty()) {
        const QString line = rest[used++].trimmed();
        if (line.isEmpty())
            continue;
        if (!usableAddress(line)) {
            m_failed->addItem(line + QStringLiteral("[메일 주소가 아닙니다: \"@\" 앞에 아이디가 없습니다]"));
            continue;
        }
        found = line;
    }
    if (used > 0)
        m_pending->setPlainText(rest.mid(used).join(QLatin1Char('\n')));
    return found;
}

// Moves a connection on after its address was sent or finally failed. While stopping it leaves the
// row alone, because returnUnfinished() still needs the address and its sent mark.
void TFrmEmail::handNext(int n)
{
    if (!hasRow(n) || m_stopping)
        return;
    m_sender->stop(n);
    m_sender->reset(n);
    // Without this the next address would inherit the mark of the last one, and a stop before it
    // was sent would drop it instead of returning it to the queue.
    m_rowSent[n] = false;
    setCell(n, AttemptColumn, QStringLiteral(">"));
    const QString address = m_sending ? takeNext() : QString();
    if (address.isEmpty()) {
        // An empty cell marks the connection as idle for refresh(), and the emptied recipient
        // leaves it nothing to send.
        m_sender->setRecipient(n, QString());
        setCell(n, AddressColumn, QString());
        setCell(n, StateColumn, QString());
        return;
    }
    m_sender->setRecipient(n, address);
    // Written before send(), because the handlers for its signals read the address from this cell.
    setCell(n, AddressColumn, address);
    m_sender->send(n);
}

void TFrmEmail::onMessageSent(int n)
{
    if (!hasRow(n))
        return;
    setCell(n, StateColumn, QStringLiteral("Email Send......."));
    // Keeps returnUnfinished() from queueing this address again, which would send the same mail
    // twice.
    m_rowSent[n] = true;
    const QString address = cell(n, AddressColumn);
    m_sent->addItem(address.isEmpty() ? m_sender->recipient(n) : address);
}

// Decides what follows an error; a success (error 0 or less) is left to closedAfterMessage. At
// attempt 1, error 10060 sends the message again, and error 550 with exchanger 0 goes to the next
// exchanger. Error 550 with exchanger -1, or any error from attempt 2 on, lists the address as
// failed and frees the connection.
void TFrmEmail::onProcessed(int n, int attempt, int exchanger, int error, const QString& recipient)
{
    if (!hasRow(n) || error <= 0 || m_stopping)
        return;
    if (attempt < 2) {
        setCell(n, AttemptColumn, QString::number(attempt));
        if (error > 10000) {
            // A network failure: the same message once more on this connection.
            m_sender->send(n);
            return;
        }
        if (exchanger != -1) {
            m_sender->retryNextExchanger(n);
            return;
        }
    }
    // Must be read before handNext(), which overwrites the cell with the following address.
    const QString address = recipient.isEmpty() ? cell(n, AddressColumn) : recipient;
    m_failed->addItem(QStringLiteral("%1[%2-%3]").arg(address).arg(error).arg(m_sender->errorText(error)));
    handNext(n);
}

void TFrmEmail::onRetrying(int n, const QString& kind)
{
    // A row without an address is idle, so a late notice must not put a state text back into it.
    if (!hasRow(n) || cell(n, AddressColumn).isEmpty())
        return;
    setCell(n, StateColumn,
            kind == QLatin1String("MX") ? QStringLiteral("Retrying next MX") : QStringLiteral("Normal Resending"));
}

// Puts addresses not marked as sent back at the front of the queue, in row order. With row 0 sent,
// "b" and "c" in rows 1 and 2 and "d" still waiting, the box then reads b, c, d. The cells are not
// cleared here, so the caller has to do that, or a second call would add them twice.
void TFrmEmail::returnUnfinished()
{
    QStringList back;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QString address = cell(row, AddressColumn);
        if (!address.isEmpty() && !m_rowSent.value(row))
            back << address;
    }
    if (back.isEmpty())
        return;
    const QStringList rest = lines(m_pending);
    m_pending->setPlainText((back + rest).join(QLatin1Char('\n')));
}

// Resets only the run's flags, timer and button; rows and queue are the caller's to settle
// beforehand.
void TFrmEmail::endRun()
{
    m_sending = false;
    m_stopping = false;
    m_timer->stop();
    m_send->setEnabled(true);
}

// Guards the handlers against signals for connections that got no row. It also keeps m_rowSent[n]
// in range, since that list grows with the rows.
bool TFrmEmail::hasRow(int connection) const { return connection >= 0 && connection < m_table->rowCount(); }

void TFrmEmail::setCell(int row, Column column, const QString& text)
{
    QTableWidgetItem* item = m_table->item(row, column);
    // A cell has no item until it is first written; the table then owns the item.
    if (!item) {
        item = new QTableWidgetItem;
        if (column == AttemptColumn || column == TickColumn)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(row, column, item);
    }
    item->setText(text);
}

QString TFrmEmail::cell(int row, Column column) const
{
    const QTableWidgetItem* item = m_table->item(row, column);
    // A cell never written reads the same as a cleared one, so both count as idle.
    return item ? item->text() : QString();
}
