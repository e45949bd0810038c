// The e-mail window against a scripted sender: how addresses are handed to
// the five connections and taken back, the failure rule, the state texts,
// stopping, the checks before a send, and what closing keeps in Vetly.ini.
#include "ScreenFixture.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "messaging/MailSender.h"
#include "messaging/ui/uEmail.h"
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace messaging;

namespace {

// Records what the window asks for; the test raises the events.
class FakeSender : public MailSender {
public:
    // The settings as last handed over by the window, kept so that tests can see trimming and
    // defaults applied.
    MailSettings settings;
    // One address per connection, 0 to 4. Reading outside that range gives an empty string, but
    // setRecipient indexes directly and needs a valid number.
    QVector<QString> held = QVector<QString>(5);
    // Tests set these by hand; the window reads them through counter() at a refresh and shows them
    // in the tick column.
    QVector<qint64> counters = QVector<qint64>(5, 0);
    // Commands in the order they arrive. setSettings and setRecipient leave no entry, so an exact
    // comparison of this list says nothing about them.
    QStringList calls;
    // Set it before sendClicked() to make start() fail with an attachment error.
    bool refuse = false;

    void setSettings(const MailSettings& s) override { settings = s; }
    void setRecipient(int n, const QString& a) override { held[n] = a; }
    QString recipient(int n) const override { return held.value(n); }
    bool start(QString* error) override
    {
        calls << QStringLiteral("start");
        if (refuse) {
            *error = QStringLiteral("첨부 파일을 읽을 수 없습니다: /없는/파일.pdf");
            return false;
        }
        return true;
    }
    // The entry carries the address held at this moment, so a matching line also proves that the
    // recipient was set before the send was asked for.
    void send(int n) override { calls << QStringLiteral("send %1 %2").arg(n).arg(held[n]); }
    void retryNextExchanger(int n) override { calls << QStringLiteral("retry %1").arg(n); }
    void stop(int n) override { calls << QStringLiteral("stop %1").arg(n); }
    void reset(int n) override { calls << QStringLiteral("reset %1").arg(n); }
    qint64 counter(int n) const override { return counters.value(n); }
    // The zero timer fires at the next turn of the event loop, so sending() stays true right after
    // this call and tests wait with QTRY_VERIFY. With this object as context, the timer is dropped
    // if the sender is destroyed first.
    void stopAll() override
    {
        calls << QStringLiteral("stopAll");
        // As the real one: finished follows, not from inside the call.
        QTimer::singleShot(0, this, [this] { emit finished(); });
    }
    QString errorText(int e) const override
    {
        return e == 550 ? QStringLiteral("Mailbox unavailable") : QStringLiteral("error %1").arg(e);
    }

    // One message on connection n, from connect to the connection freed.
    void deliver(int n)
    {
        // The order matters: messageSent puts the address in the sent list, and only
        // closedAfterMessage frees the row and brings the next address into held[n]. By then
        // processed has already reported the old one, with attempt 1, no other exchanger (-1) and
        // error 0.
        emit connected(n);
        emit senderAccepted(n);
        emit recipientAccepted(n);
        emit messageSent(n);
        emit processed(n, 1, -1, 0, held[n]);
        emit closedAfterMessage(n);
    }
};

QStringList addresses(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("guest%1@petmail.kr").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList pending(const TFrmEmail& w)
{
    const QString text = w.pendingBox()->toPlainText();
    // Splitting an empty string would give a list with one empty entry, so an empty box is
    // answered with an empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QString cell(const TFrmEmail& w, int row, int column)
{
    const QTableWidgetItem* item = w.connectionTable()->item(row, column);
    // A cell without an item reads as empty, so a cleared cell, a missing cell and a missing row
    // all look the same to the tests.
    return item ? item->text() : QString();
}

} // namespace

// Each test builds a window, presses its buttons and then plays the network by emitting the
// sender's signals. The signals are handled within the emit, so calls and cells can be checked on
// the next line. Only the end of a run needs the event loop, because finished comes from a timer.
class TestEmailScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    // A plain pointer for looking in; the unique_ptr returned by the factory owns the sender, so
    // this one must not be used after that owner is gone.
    FakeSender* fake = nullptr;

    std::unique_ptr<TFrmEmail> window(const QStringList& list)
    {
        auto w = std::make_unique<TFrmEmail>(list);
        // The blanks around the host are deliberate: the settings handed to the sender must come
        // out trimmed.
        w->serverBox()->setText(QStringLiteral(" smtp.petmail.kr "));
        w->userBox()->setText(QStringLiteral("shop"));
        w->passwordBox()->setText(QStringLiteral("s3cret!pw"));
        w->senderNameBox()->setText(QStringLiteral("행복펫샵"));
        w->senderAddressBox()->setText(QStringLiteral("shop@petmail.kr"));
        w->subjectBox()->setText(QStringLiteral("12월 미용 할인 안내"));
        w->bodyBox()->setPlainText(QStringLiteral("<b>미용 20% 할인</b>"));
        return w;
    }

private slots:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        fake = nullptr;
        // The factory has to be in place before a window is created, or the window would get the
        // real sender. The pointer is taken before ownership passes on.
        setMailSenderFactory([this] {
            auto s = std::make_unique<FakeSender>();
            fake = s.get();
            return s;
        });
    }
    void cleanup()
    {
        // The factory captures this object, so it is removed after each test and no later window
        // can call it.
        setMailSenderFactory(nullptr);
        f.reset();
    }

    // Twelve addresses: five connections start at once, each one finished
    // takes the next, and once all rows are empty the refresh stops the
    // sender and the run ends with its message.
    void twelveAddressesThroughFiveConnections()
    {
        auto w = window(addresses(12));
        QCOMPARE(w->countLabel()->text(), QStringLiteral("전체발송예정: 12"));
        QString attachment = f->home->path() + QStringLiteral("/할인쿠폰.pdf");
        // The answer must be ready before the click, because the window asks for the file during
        // attachClicked().
        f->prompts.answer(attachment);
        w->attachClicked();
        f->prompts.answer(QVariant());   // a cancelled choice adds nothing
        w->attachClicked();

        w->sendClicked();
        QVERIFY(w->sending());
        QVERIFY(!w->sendButton()->isEnabled());
        QVERIFY(w->refreshTimer()->isActive());
        QCOMPARE(fake->settings.host, QStringLiteral("smtp.petmail.kr"));
        // No port was typed, so the default applies.
        QCOMPARE(fake->settings.port, 25);
        QCOMPARE(fake->settings.user, QStringLiteral("shop"));
        QCOMPARE(fake->settings.password, QStringLiteral("s3cret!pw"));
        QCOMPARE(fake->settings.senderName, QStringLiteral("행복펫샵"));
        QCOMPARE(fake->settings.senderAddress, QStringLiteral("shop@petmail.kr"));
        QCOMPARE(fake->settings.subject, QStringLiteral("12월 미용 할인 안내"));
        QCOMPARE(fake->settings.body, QStringLiteral("<b>미용 20% 할인</b>"));
        QVERIFY(fake->settings.html);
        QCOMPARE(fake->settings.attachments, QStringList{attachment});

        // There is no "send" entry: the first five addresses go in through setRecipient, and
        // start() alone sets them all off. Later addresses each need a send of their own.
        QCOMPARE(fake->calls, QStringList{"start"});
        QCOMPARE(w->connectionTable()->rowCount(), 5);
        for (int n = 0; n < 5; ++n) {
            QCOMPARE(fake->held[n], addresses(12)[n]);
            QCOMPARE(cell(*w, n, TFrmEmail::AddressColumn), addresses(12)[n]);
            QCOMPARE(cell(*w, n, TFrmEmail::StateColumn), QStringLiteral("Connecting..."));
            QCOMPARE(cell(*w, n, TFrmEmail::AttemptColumn), QStringLiteral("nil"));
            QCOMPARE(cell(*w, n, TFrmEmail::TickColumn), QStringLiteral("0"));
        }
        // Five of twelve are handed out, so guest06 to guest12 remain.
        QCOMPARE(pending(*w), addresses(12).mid(5));

        // Connection 2 finishes first and takes the sixth address.
        fake->calls.clear();
        fake->deliver(2);
        // The connection is stopped and reset before it is used again, and the send must carry the
        // new address, not guest03. The attempt cell turns from "nil" to ">" to mark a row that
        // has been refilled.
        QCOMPARE(fake->calls, (QStringList{"stop 2", "reset 2", "send 2 guest06@petmail.kr"}));
        QCOMPARE(cell(*w, 2, TFrmEmail::AddressColumn), QStringLiteral("guest06@petmail.kr"));
        QCOMPARE(cell(*w, 2, TFrmEmail::AttemptColumn), QStringLiteral(">"));
        QCOMPARE(items(w->sentList()), QStringList{"guest03@petmail.kr"});

        // Five different values show that each row reads its own connection's counter. Rows are
        // still busy, so this refresh must not end the run.
        fake->counters = {7, 3, 1, 9, 12};
        w->refresh();
        QCOMPARE(cell(*w, 4, TFrmEmail::TickColumn), QStringLiteral("12"));
        QCOMPARE(cell(*w, 2, TFrmEmail::TickColumn), QStringLiteral("1"));
        QVERIFY(!fake->calls.contains("stopAll"));

        // The rest, round after round, until nothing is left to hand out.
        for (int round = 0; round < 4; ++round)
            for (int n = 0; n < 5; ++n)
                if (!cell(*w, n, TFrmEmail::AddressColumn).isEmpty())
                    fake->deliver(n);
        // One message went out above, five rows are busy and six addresses wait. The first round
        // brings the sent count to 6 and leaves one waiting; the second sends five, and row 0
        // takes guest12; the third sends that one, making 12. The fourth round finds no row with
        // an address.
        QCOMPARE(w->sentList()->count(), 12);
        QVERIFY(pending(*w).isEmpty());
        for (int n = 0; n < 5; ++n)
            QCOMPARE(cell(*w, n, TFrmEmail::AddressColumn), QString());
        // The last delivery alone does not end the run; the end is noticed at the next refresh.
        QVERIFY(!f->prompts.texts().contains(QStringLiteral("메일을 모두 발송 하였습니다.!")));

        w->refresh();
        // Exactly one stopAll, although every row is empty. The run is over only once finished has
        // arrived, hence the wait below.
        QCOMPARE(fake->calls.count("stopAll"), 1);
        QTRY_VERIFY(!w->sending());
        QVERIFY(w->sendButton()->isEnabled());
        QVERIFY(!w->refreshTimer()->isActive());
        QCOMPARE(f->prompts.last(), QStringLiteral("메일을 모두 발송 하였습니다.!"));
        QCOMPARE(w->failedList()->count(), 0);
    }

    // What one message-processed event does, by attempt, exchanger and error.
    void failureRule_data()
    {
        // The rows spell out the rule. An error on a second attempt is final. On a first attempt
        // another known exchanger is tried, whatever the error; without one, a network error gets
        // the same address sent again, while a server's refusal fails at once.
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("exchanger");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QString>("attemptCell");

        // What giving up an address looks like: the row is freed and takes guest06, the one left
        // over when six addresses meet five connections.
        const QStringList handed{"stop 0", "reset 0", "send 0 guest06@petmail.kr"};
        QTest::newRow("refused, no other exchanger")
            << 1 << -1 << 550 << handed << "guest01@petmail.kr[550-Mailbox unavailable]" << ">";
        // The connection is neither stopped nor reset: the same address is simply sent again, and
        // the cell shows the one attempt made.
        QTest::newRow("network error, first attempt: again")
            << 1 << -1 << 10061 << QStringList{"send 0 guest01@petmail.kr"} << "" << "1";
        QTest::newRow("network error, second attempt: failed")
            << 2 << -1 << 10061 << handed << "guest01@petmail.kr[10061-error 10061]" << ">";
        // An exchanger number of 0 or more means another one is known. The window then asks for a
        // retry there and does not send again itself.
        QTest::newRow("another exchanger known")
            << 1 << 0 << 451 << QStringList{"retry 0"} << "" << "1";
        // Exchanger 1 is still open to try, but the second attempt has failed, so the address is
        // given up.
        QTest::newRow("another exchanger, second attempt: failed")
            << 2 << 1 << 451 << handed << "guest01@petmail.kr[451-error 451]" << ">";
        // A success report must change nothing here; the sent list is filled by messageSent.
        QTest::newRow("no error") << 1 << -1 << 0 << QStringList() << "" << "nil";
    }
    void failureRule()
    {
        QFETCH(int, attempt);
        QFETCH(int, exchanger);
        QFETCH(int, error);
        QFETCH(QStringList, calls);
        QFETCH(QString, failed);
        QFETCH(QString, attemptCell);

        auto w = window(addresses(6));
        w->sendClicked();
        // Dropping the "start" entry leaves only what the event itself causes.
        fake->calls.clear();

        // The event is raised directly for connection 0, which holds guest01 since the start,
        // without the steps that would come before it in a real run.
        emit fake->processed(0, attempt, exchanger, error, QStringLiteral("guest01@petmail.kr"));
        QCOMPARE(fake->calls, calls);
        QCOMPARE(items(w->failedList()), failed.isEmpty() ? QStringList() : QStringList{failed});
        QCOMPARE(cell(*w, 0, TFrmEmail::AttemptColumn), attemptCell);
        // A failed address frees its row for the next one; otherwise it stays.
        QCOMPARE(cell(*w, 0, TFrmEmail::AddressColumn),
                 failed.isEmpty() ? QStringLiteral("guest01@petmail.kr") : QStringLiteral("guest06@petmail.kr"));
        QCOMPARE(w->sentList()->count(), 0);
    }

    // The state cell follows the sender's events; a retry on a row with no
    // address says nothing.
    void stateTexts()
    {
        // One address makes one row, so connection 3 has none and can serve for the last check.
        auto w = window({"a@petmail.kr"});
        w->sendClicked();
        // Each step pairs an event with the text it must leave in row 0. The order need not be
        // that of a real delivery: the cell follows the latest event, whatever came before.
        const QList<QPair<std::function<void()>, QString>> steps{
            {[&] { emit fake->connected(0); }, "Connected!!"},
            {[&] { emit fake->senderAccepted(0); }, "MailFrom OK!!"},
            {[&] { emit fake->recipientAccepted(0); }, "Email Valid!!"},
            {[&] { emit fake->retrying(0, "MX"); }, "Retrying next MX"},
            {[&] { emit fake->retrying(0, "SMTP"); }, "Normal Resending"},
            {[&] { emit fake->messageSent(0); }, "Email Send......."},
        };
        for (const auto& s : steps) {
            s.first();
            QCOMPARE(cell(*w, 0, TFrmEmail::StateColumn), s.second);
        }
        emit fake->closedAfterMessage(0);
        // No address is waiting, so the freed row stays empty instead of being refilled.
        QCOMPARE(cell(*w, 0, TFrmEmail::AddressColumn), QString());
        emit fake->retrying(0, "MX");
        QCOMPARE(cell(*w, 0, TFrmEmail::StateColumn), QString());
        // Events of a connection that has no row change nothing.
        emit fake->messageSent(3);
        // Exactly one entry: closing the connection does not add the address again, and connection
        // 3 adds nothing.
        QCOMPARE(items(w->sentList()), QStringList{"a@petmail.kr"});
    }

    // "중지": the states go, the sender stops, the run ends; addresses still
    // pending stay, and those under way but never answered go back on top.
    void stopKeepsWhatWasNotSent()
    {
        // Eight addresses put guest01 to guest05 on the rows and leave guest06 to guest08 waiting.
        auto w = window(addresses(8));
        w->sendClicked();
        fake->deliver(0);           // guest01 sent, guest06 on row 0
        emit fake->messageSent(1);  // guest02 sent, its connection not yet free
        fake->calls.clear();

        w->stopClicked();
        // Stopping is one request for all connections, with no stop per row.
        QCOMPARE(fake->calls, QStringList{"stopAll"});
        for (int n = 0; n < 5; ++n)
            QCOMPARE(cell(*w, n, TFrmEmail::StateColumn), QString());
        // A connection giving up as it stops is no failure and takes nothing.
        emit fake->processed(3, 1, -1, 10054, QStringLiteral("guest04@petmail.kr"));
        // Before the stop, this event would have refilled row 1; now it must not take guest07.
        emit fake->closedAfterMessage(1);
        QCOMPARE(fake->calls, QStringList{"stopAll"});
        QCOMPARE(w->failedList()->count(), 0);

        QTRY_VERIFY(!w->sending());
        QVERIFY(w->sendButton()->isEnabled());
        QVERIFY(!w->refreshTimer()->isActive());
        QCOMPARE(items(w->sentList()), (QStringList{"guest01@petmail.kr", "guest02@petmail.kr"}));
        // Unsent addresses return in row order, not by number: row 0 holds guest06, row 1 is left
        // out because guest02 was sent, and rows 2 to 4 give guest03 to guest05. Then come guest07
        // and guest08, which had not left the box.
        QCOMPARE(pending(*w), (QStringList{"guest06@petmail.kr", "guest03@petmail.kr", "guest04@petmail.kr",
                                           "guest05@petmail.kr", "guest07@petmail.kr", "guest08@petmail.kr"}));
        for (int n = 0; n < 5; ++n)
            QCOMPARE(cell(*w, n, TFrmEmail::AddressColumn), QString());
    }

    // Nothing is sent without the account or the sender, nor with a port
    // that is no number.
    void checksBeforeSending_data()
    {
        // The first column names the box to spoil; the others keep the valid values from window(),
        // so each row tests one check alone.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("message");
        const QString account = QStringLiteral("SMTP 계정을 입력하세요.");
        const QString sender = QStringLiteral("보내는 사람 메일 정보를 입력하세요.");
        QTest::newRow("server") << "server" << account;
        QTest::newRow("login") << "user" << account;
        QTest::newRow("password") << "password" << account;
        QTest::newRow("sender name") << "name" << sender;
        QTest::newRow("sender address") << "from" << sender;
        QTest::newRow("port") << "port" << QStringLiteral("SMTP 계정의 포트 번호가 올바르지 않습니다.");
    }
    void checksBeforeSending()
    {
        QFETCH(QString, box);
        QFETCH(QString, message);
        auto w = window(addresses(3));
        // "port" has no entry, since the port is typed into the server box; the first branch below
        // deals with it.
        const QHash<QString, QLineEdit*> boxes{{"server", w->serverBox()},     {"user", w->userBox()},
                                               {"password", w->passwordBox()}, {"name", w->senderNameBox()},
                                               {"from", w->senderAddressBox()}};
        // Blanks count as nothing in the server and sender boxes.
        if (box == "port")
            w->serverBox()->setText(QStringLiteral("smtp.petmail.kr:smtp"));
        else if (box == "user" || box == "password")
            boxes[box]->clear();
        else
            boxes[box]->setText(QStringLiteral("  "));
        w->sendClicked();
        // Only the start is compared, so the message may go on with details.
        QVERIFY(f->prompts.last().startsWith(message));
        // Not even start() may be reached, and the addresses must still be waiting, so the checks
        // have to come before anything is handed out.
        QVERIFY(fake->calls.isEmpty());
        QVERIFY(!w->sending());
        QVERIFY(w->sendButton()->isEnabled());
        QCOMPARE(pending(*w), addresses(3));
    }

    void serverAndPort_data()
    {
        // Port 0 in the last column marks text that must be rejected.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("name only") << " smtp.petmail.kr " << "smtp.petmail.kr" << 25;
        QTest::newRow("with port") << "smtp.petmail.kr:587" << "smtp.petmail.kr" << 587;
        // Blanks around the colon are dropped from both parts.
        QTest::newRow("address with port") << "127.0.0.1 : 2525" << "127.0.0.1" << 2525;
        // More than one colon is taken as a bare IPv6 address, not as a host with port 1, so the
        // default port applies.
        QTest::newRow("IPv6 without port") << "::1" << "::1" << 25;
        QTest::newRow("port 0") << "smtp.petmail.kr:0" << "" << 0;
        // The highest port is 65535.
        QTest::newRow("port too high") << "smtp.petmail.kr:70000" << "" << 0;
        // A colon with nothing after it is an error and does not fall back to 25.
        QTest::newRow("empty port") << "smtp.petmail.kr:" << "" << 0;
    }
    void serverAndPort()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString h, why;
        // -1 is no valid result, so the row without a port passes only if the default is really
        // written.
        int p = -1;
        // The expected result follows from the port column: true for 25, 587 or 2525, false for 0.
        QCOMPARE(TFrmEmail::parseServer(text, &h, &p, &why), port != 0);
        if (port != 0) {
            QCOMPARE(h, host);
            QCOMPARE(p, port);
        } else {
            QVERIFY(!why.isEmpty());
        }
    }

    // The sender refusing to start: its text, "발송" back, and the addresses
    // where they were.
    void refusedStart()
    {
        auto w = window(addresses(7));
        // Choosing plain text must reach the sender as html switched off, which is checked here
        // because the settings are handed over even when the start fails.
        w->textButton()->setChecked(true);
        fake->refuse = true;
        w->sendClicked();
        QCOMPARE(fake->calls, QStringList{"start"});
        QVERIFY(!fake->settings.html);
        QCOMPARE(f->prompts.last(), QStringLiteral("첨부 파일을 읽을 수 없습니다: /없는/파일.pdf"));
        QVERIFY(!w->sending());
        QVERIFY(w->sendButton()->isEnabled());
        QVERIFY(!w->refreshTimer()->isActive());
        // Five addresses may already have been taken out for the connections; after the refusal
        // all seven must be back, in their old order.
        QCOMPARE(pending(*w), addresses(7));
        QCOMPARE(w->connectionTable()->rowCount(), 0);
    }

    // Lines that are no address go to the failed list with the reason; the
    // connection takes the next real one, blank lines are passed over.
    void badAddressesFail()
    {
        // Seven lines: two real addresses, two blanks and three without a name, an @ sign or both.
        // All are gone through in one click, because a connection with a bad line keeps looking
        // until it finds a real one or the list ends.
        auto w = window({"kim@petmail.kr", "  ", "@petmail.kr", "lee.petmail.kr", "", "park@petmail.kr",
                         "choi-petmail"});
        w->sendClicked();
        QCOMPARE(w->connectionTable()->rowCount(), 2);
        QCOMPARE(fake->held[0], QStringLiteral("kim@petmail.kr"));
        QCOMPARE(fake->held[1], QStringLiteral("park@petmail.kr"));
        const QStringList failed = items(w->failedList());
        // Blank lines are not counted as failures.
        QCOMPARE(failed.size(), 3);
        QVERIFY(failed[0].startsWith("@petmail.kr[메일 주소가 아닙니다"));
        QVERIFY(failed[1].startsWith("lee.petmail.kr[메일 주소가 아닙니다"));
        QVERIFY(failed[2].startsWith("choi-petmail[메일 주소가 아닙니다"));
        QVERIFY(pending(*w).isEmpty());
    }

    // Only addresses: a list without any ends the run at the first refresh.
    void onlyBadAddresses()
    {
        // One line has no @ sign and the other has nothing before it.
        auto w = window({"없음", "@x"});
        w->sendClicked();
        QCOMPARE(w->connectionTable()->rowCount(), 0);
        QCOMPARE(w->failedList()->count(), 2);
        // With no row to free, no sender event would ever end this run, so the refresh has to.
        w->refresh();
        QTRY_VERIFY(!w->sending());
        QCOMPARE(f->prompts.last(), QStringLiteral("메일을 모두 발송 하였습니다.!"));
    }

    // The settings come from Vetly.ini at the first activation and go back at
    // closing, the password never.
    void settingsKeptWithoutPassword()
    {
        const QString path = ProgramDir::file(QStringLiteral("Vetly.ini"));
        {
            // The scope closes this IniFile before the window reads the same path; save() has to
            // succeed, or the window would find nothing to load.
            IniFile ini(path);
            ini.writeString("SMTP", "0", "mail.old.kr");
            ini.writeString("USERID", "0", "olduser");
            ini.writeString("HEADER", "0", "옛 상호");
            ini.writeString("FROM", "0", "old@old.kr");
            QVERIFY(ini.save());
        }
        // Built directly, since window() would type its own values into the boxes.
        TFrmEmail w(addresses(1));
        w.activate();
        QCOMPARE(w.serverBox()->text(), QStringLiteral("mail.old.kr"));
        QCOMPARE(w.userBox()->text(), QStringLiteral("olduser"));
        QCOMPARE(w.senderNameBox()->text(), QStringLiteral("옛 상호"));
        QCOMPARE(w.senderAddressBox()->text(), QStringLiteral("old@old.kr"));
        QCOMPARE(w.passwordBox()->echoMode(), QLineEdit::Password);

        w.serverBox()->setText(QStringLiteral("smtp.petmail.kr:587"));
        w.userBox()->setText(QStringLiteral("shop"));
        w.passwordBox()->setText(QStringLiteral("s3cret!pw"));
        w.senderNameBox()->setText(QStringLiteral("행복펫샵"));
        w.senderAddressBox()->setText(QStringLiteral("shop@petmail.kr"));
        // Only the first activation loads the file; a second load would put mail.old.kr back and
        // lose what was typed.
        w.activate();   // back from a file choice: what was typed stays
        QCOMPARE(w.serverBox()->text(), QStringLiteral("smtp.petmail.kr:587"));
        // Closing is what writes the settings, so the file is read again only after this click.
        w.closeButton()->click();

        const IniFile ini(path);
        QCOMPARE(ini.readString("SMTP", "0"), QStringLiteral("smtp.petmail.kr:587"));
        QCOMPARE(ini.readString("USERID", "0"), QStringLiteral("shop"));
        QCOMPARE(ini.readString("HEADER", "0"), QStringLiteral("행복펫샵"));
        QCOMPARE(ini.readString("FROM", "0"), QStringLiteral("shop@petmail.kr"));
        QFile raw(path);
        // The raw text is searched, so the password would be found under any section or key.
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains("s3cret!pw"));
    }

    // The log keeps the newest lines only.
    void logCapped()
    {
        auto w = window(addresses(1));
        w->sendClicked();
        const int total = TFrmEmail::kLogLines + 50;
        for (int i = 1; i <= total; ++i)
            emit fake->protocolMessage(0, QStringLiteral("250 OK line %1").arg(i));
        const QStringList lines = w->logBox()->toPlainText().split('\n');
        QCOMPARE(lines.size(), TFrmEmail::kLogLines);
        QCOMPARE(lines.first(), QStringLiteral("250 OK line 51"));
        QCOMPARE(lines.last(), QStringLiteral("250 OK line %1").arg(total));
    }

    // An empty list leaves nothing to send.
    void emptyListCannotSend()
    {
        auto w = window({});
        QCOMPARE(w->countLabel()->text(), QStringLiteral("전체발송예정: 0"));
        // The button is off before anything is clicked, so an empty list cannot start a run.
        QVERIFY(!w->sendButton()->isEnabled());
    }
};

QTEST_MAIN(TestEmailScreen)
#include "tst_email_screen.moc"
