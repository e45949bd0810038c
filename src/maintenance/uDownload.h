#pragma once
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
namespace download {
class Fetch;
}

// What one member of the download family fetches and says.
struct DownloadSetup {
    QString caption;      // window title
    QString button;       // the download button's text
    QStringList paths;    // on the server: the file first, then what proves it (checksum, signature)
    QString failure;      // any error but a redirect
    QString success;
    bool closeAfter = true;
};

// The download family: a picture, the button, a progress bar, the list of the
// HTTP exchange (sent lines red, the rest blue) and a two-panel status bar.
// One click fetches every path of the setup from the maker's server
// (download::serverAddress()) in turn and hands the bodies to the member;
// nothing is written before every body arrived whole. A redirect shows the
// server's answer titled "Exception!"; every other failure the member's
// message titled "Status Message".
class TFrmDownloadBase : public QDialog {
    Q_OBJECT
public:
    ~TFrmDownloadBase() override;

    QProgressBar* bar() const { return m_bar; }
    QListWidget* log() const { return m_log; }
    QPushButton* downloadButton() const { return m_button; }
    QString statusText() const;     // panel 2
    QString server() const { return m_server; }
    void setServer(const QString& address) { m_server = address; }
    bool running() const;

public Q_SLOTS:
    void download();

Q_SIGNALS:
    // Panel 2 changed.
    void statusChanged(const QString& text);
    // One click's work is over; ok when the member kept what it received.
    void done(bool ok);

protected:
    TFrmDownloadBase(const DownloadSetup& setup, QWidget* parent);
    // The member keeps the bodies (one per path, in order). False with the
    // reason shown titled "Status Message" when it kept nothing.
    virtual bool take(const QList<QByteArray>& bodies, QString* why) = 0;

private:
    void next();
    void finish(bool ok, const QString& error);
    void addLines(const QString& prefix, const QString& lines);
    void setStatus(const QString& text);

    DownloadSetup m_setup;
    QString m_server;
    download::Fetch* m_fetch;
    QList<QByteArray> m_bodies;
    QProgressBar* m_bar;
    QListWidget* m_log;
    QPushButton* m_button;
    QLabel* m_panel1;
    QLabel* m_panel2;
    qint64 m_max = 0;
};

// "도움말 다운로드": the help file into the program directory.
class TFrmHelpDown : public TFrmDownloadBase {
    Q_OBJECT
public:
    explicit TFrmHelpDown(QWidget* parent = nullptr);
    static void execute(QWidget* parent);
    static QString target();   // vetly.chm in the program directory

protected:
    bool take(const QList<QByteArray>& bodies, QString* why) override;
};

// "유틸리티 다운로드": the update utility, kept only when its SHA-256 and
// its Ed25519 signature are the maker's.
class TFrmDownload : public TFrmDownloadBase {
    Q_OBJECT
public:
    explicit TFrmDownload(QWidget* parent = nullptr);
    static void execute(QWidget* parent);
    static QString target();   // the utility in the program directory

    // The key the signature must verify with; the built-in one unless set.
    void setPublicKey(const QByteArray& raw) { m_key = raw; }

protected:
    bool take(const QList<QByteArray>& bodies, QString* why) override;

private:
    QByteArray m_key;
};

// "우편번호 다운로드": the postal directory as the text file of the import
// (one row a line, "|" or tab between the fields), checked whole and put in
// place of every Zipcode row in one transaction.
class TFrmZipcodeDownload : public TFrmDownloadBase {
    Q_OBJECT
public:
    explicit TFrmZipcodeDownload(QWidget* parent = nullptr);
    static void execute(QWidget* parent);

protected:
    bool take(const QList<QByteArray>& bodies, QString* why) override;
};
