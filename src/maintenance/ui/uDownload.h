#pragma once
#include <QByteArray>
#include "maintenance/DownloadReply.h"
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <vector>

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
    download::Kind kind;  // of the file, for its ceiling; what proves it has a small one
    QString target;       // where the file is kept; empty when it is read, not kept
    QString failure;      // any error but a redirect
    QString success;
    bool closeAfter = true;
};

// One body as it arrived, in its work file (read from the start).
struct DownloadBody {
    std::unique_ptr<QTemporaryFile> file;
    qint64 size = 0;
    bool provedWhole = false;   // it ended at the length the server announced
};

// The download family: a picture, the button, a progress bar, the list of the
// HTTP exchange (sent lines red, the rest blue) and a two-panel status bar.
// One click fetches every path of the setup from the maker's server
// (download::serverAddress()) in turn, each body into a work file of its own
// as it arrives, and hands the bodies to the member once every one arrived
// whole; nothing is replaced before. A body past its ceiling stops the
// download with a message of its own. A redirect shows the server's answer
// titled "Exception!"; every other failure the member's message titled
// "Status Message".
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
    // The work file of the body on its way; null between downloads.
    const QFileDevice* workFile() const { return m_work.get(); }
    // The file's ceiling, instead of its kind's.
    void setCeiling(qint64 bytes) { m_ceiling = bytes; }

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
    // reason shown titled "Status Message" when it kept nothing (no box when
    // the reason is empty: the user chose).
    virtual bool take(std::vector<DownloadBody>& bodies, QString* why) = 0;

private:
    void next();
    void finish(bool ok, const QString& error);
    void addLines(const QString& prefix, const QString& lines);
    void setStatus(const QString& text);

    DownloadSetup m_setup;
    QString m_server;
    download::Fetch* m_fetch;
    std::vector<DownloadBody> m_bodies;
    std::unique_ptr<QTemporaryFile> m_work;   // of the body on its way
    qint64 m_ceiling = 0;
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
    bool take(std::vector<DownloadBody>& bodies, QString* why) override;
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
    bool take(std::vector<DownloadBody>& bodies, QString* why) override;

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
    bool take(std::vector<DownloadBody>& bodies, QString* why) override;
};
