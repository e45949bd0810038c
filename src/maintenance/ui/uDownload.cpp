/*
 * Fetches the files of one setup in turn and gives them to the derived dialog only when all have
 * arrived. download() starts a run, next() opens a work file and starts one transfer, and the
 * finished handler either calls next() again or passes the bodies to take(). The number of entries
 * in m_bodies is the index of the path being fetched, so they are added and cleared with care. A
 * run ends with done(), sent by finish() or, when take() kept nothing, by the handler itself.
 */
#include "maintenance/ui/uDownload.h"
#include "base/ProgramDir.h"
#include "maintenance/Download.h"
#include "maintenance/UpdateCheck.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "settings/PostalDirectory.h"
#include "settings/ZipImport.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

const QString kStatusTitle = QStringLiteral("Status Message");
const QString kFailure = QStringLiteral("서버에 파일이 없거나, 서버에 연결할 수 없습니다.");
const QString kDone = QStringLiteral("받기가  완료 되었습니다.");
// Serves both the server path and the failure message, so the two name the same file.
const QString kPostalFile = QStringLiteral("Zipcode.txt");

// Sets the title on the box before it runs, because the texts here need titles of their own.
void titledMessage(QWidget* parent, const QString& title, const QString& text, Prompter::Kind kind)
{
    const auto box = DialogPrompter::messageBox(text, kind, parent);
    box->setWindowTitle(title);
    Prompter::get().run(*box);
}

// The dialog is built inside the guarded call, so an exception from its constructor is covered as
// well as one from running it.
template <class D>
void runModal(QWidget* parent)
{
    guarded(parent, [parent] {
        D dlg(parent);
        Prompter::get().run(dlg);
    });
}

} // namespace

// ---- the family --------------------------------------------------------------

TFrmDownloadBase::TFrmDownloadBase(const DownloadSetup& setup, QWidget* parent)
    : QDialog(parent), m_setup(setup), m_server(download::serverAddress()), m_fetch(new download::Fetch(this)),
      m_ceiling(download::ceiling(setup.kind))
{
    setWindowTitle(setup.caption);
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_button = new QPushButton(setup.button, this);
    m_button->setAutoDefault(false);
    m_bar = new QProgressBar(this);
    // A range of 0 to 1 at value 0 draws an empty, still bar; a range of 0 to 0 would be drawn as
    // busy before anything was started.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_log = new QListWidget(this);
    m_log->setUniformItemSizes(true);
    // The chosen line white on a dark ground, whatever colour the line has.
    QPalette pal = m_log->palette();
    pal.setColor(QPalette::Highlight, QColor(0x20, 0x20, 0x40));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    m_log->setPalette(pal);

    m_panel1 = new QLabel(QStringLiteral("상태"), this);
    m_panel1->setMinimumWidth(60);
    m_panel2 = new QLabel(this);
    m_panel2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(m_panel1);
    status->addWidget(m_panel2, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(picture);
    side->addWidget(m_button);
    side->addStretch(1);
    auto* main = new QVBoxLayout;
    main->addWidget(m_bar);
    main->addWidget(m_log, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(side);
    top->addLayout(main, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addWidget(status);
    v->setContentsMargins(8, 8, 8, 0);
    resize(560, 340);

    connect(m_button, &QPushButton::clicked, this, &TFrmDownloadBase::download);
    // Reports of the client go to both places: the list keeps them all, panel 2 shows the latest.
    connect(m_fetch, &download::Fetch::status, this, [this](const QString& text) {
        addLines(QString(), text);
        setStatus(text);
    });
    connect(m_fetch, &download::Fetch::sent, this, [this](const QString& l) { addLines(QStringLiteral("->> "), l); });
    connect(m_fetch, &download::Fetch::received, this,
            [this](const QString& l) { addLines(QStringLiteral("<<- "), l); });
    connect(m_fetch, &download::Fetch::started, this, [this](qint64 length) {
        // No announced length: the bar's maximum stays 0 and it only shows that work goes on.
        m_max = std::max<qint64>(length, 0);
        // The bar counts in int, so a longer body is capped: 3,000,000,000 bytes give a maximum of
        // 2,147,483,647. m_max keeps the full length for the progress text.
        m_bar->setRange(0, int(std::min<qint64>(m_max, INT_MAX)));
        m_bar->setValue(0);
    });
    connect(m_fetch, &download::Fetch::progress, this, [this](qint64 received, qint64, qint64 elapsedMs) {
        setStatus(download::progressText(received, m_max, elapsedMs));
        // With no announced length the maximum is 0 and there is no scale to place a value on.
        // Otherwise the value is held to the maximum, so a capped bar stays full while the rest
        // arrives.
        if (m_max > 0)
            m_bar->setValue(int(std::min<qint64>(received, m_bar->maximum())));
    });
    connect(m_fetch, &download::Fetch::finished, this, [this](bool ok, const QString& error) {
        // Back to 0; a bar left at maximum 0 would keep moving as if busy.
        m_bar->setRange(0, int(std::clamp<qint64>(m_max, 1, INT_MAX)));
        m_bar->setValue(0);
        if (!ok) {
            finish(false, error);
            return;
        }
        setStatus(QStringLiteral("Transfer Complete."));
        DownloadBody body;
        // Copied now, because the same Fetch goes on to serve the next path.
        body.size = m_fetch->reply().received();
        body.provedWhole = m_fetch->reply().provedWhole();
        // The body takes over the work file, which leaves m_work null until next() opens another.
        body.file = std::move(m_work);
        // Buffered bytes must be in the file before take() maps or reads it, and reading must
        // begin at the start. The body is not in m_bodies yet, so on failure finish() still finds
        // the right path by the count.
        if (!body.file->flush() || !body.file->seek(0)) {
            finish(false, body.file->errorString());
            return;
        }
        m_bodies.push_back(std::move(body));
        // With three paths, counts 1 and 2 fetch the next one and count 3 goes on to take().
        if (int(m_bodies.size()) < m_setup.paths.size()) {
            next();
            return;
        }
        QString why;
        // Only a true result from take() counts as kept. If it leaves by an exception, this stays
        // false and the run ends as a failure.
        bool kept = false;
        guarded(this, [&] { kept = take(m_bodies, &why); });
        // Lets go of the work files, which take() needed until now.
        m_bodies.clear();
        if (!kept) {
            // finish() is passed by here: its message is the setup's general one, while why holds
            // the exact reason from take().
            m_button->setEnabled(true);
            if (!why.isEmpty())
                titledMessage(this, kStatusTitle, why, Prompter::Kind::Warning);
            emit done(false);
            return;
        }
        finish(true, QString());
    });
}

// The transfer writes into m_work, which is destroyed with the members, before QObject deletes the
// child m_fetch. Stopping it first keeps it from using a file that is gone.
TFrmDownloadBase::~TFrmDownloadBase() { m_fetch->abort(); }

QString TFrmDownloadBase::statusText() const { return m_panel2->text(); }

bool TFrmDownloadBase::running() const { return m_fetch->running(); }

void TFrmDownloadBase::download()
{
    // The slot is public, so the disabled button alone does not keep a second call out. Going on
    // would clear the bodies of the run under way.
    if (m_fetch->running())
        return;
    m_bodies.clear();
    m_button->setEnabled(false);
    next();
}

void TFrmDownloadBase::next()
{
    // Bodies arrive in path order, so the count of those received is the index of the next.
    const int index = int(m_bodies.size());
    QString why;
    // The file itself waits beside where it is kept; what proves it, and a
    // file that is only read, in the temporary folder.
    m_work = index == 0 && !m_setup.target.isEmpty() ? download::workFileFor(m_setup.target, &why)
                                                     : download::scratchFile(&why);
    if (!m_work) {
        finish(false, why);
        return;
    }
    // The transfer borrows the work file; m_work must keep it alive until finished arrives. Only
    // the first path uses m_ceiling, which setCeiling may have changed; the others get the ceiling
    // for proofs.
    m_fetch->get(download::urlFor(m_server, m_setup.paths.value(index)), m_work.get(),
                 index == 0 ? m_ceiling : download::ceiling(download::Kind::Proof));
}

void TFrmDownloadBase::finish(bool ok, const QString& error)
{
    // Must be read before m_bodies is cleared, since the count tells which path failed. The last
    // section of "/zipcode/Zipcode.txt" is "Zipcode.txt".
    const QString file = m_setup.paths.value(int(m_bodies.size())).section(QLatin1Char('/'), -1);
    m_bodies.clear();
    m_work.reset();
    // Enabled before a message box opens, so the user can try again as soon as the box is closed.
    m_button->setEnabled(true);
    if (!ok) {
        addLines(QString(), error);
        // Panel 2 has room for one line, so "A\rB" shows as "A"; the list has just received both.
        setStatus(error.section(QLatin1Char('\r'), 0, 0));
        // A redirect is shown as the server gave it; anything else in our words.
        if (error.contains(QLatin1String("302 Found")))
            titledMessage(this, QStringLiteral("Exception!"), error, Prompter::Kind::Error);
        else if (m_fetch->reply().tooLarge())
            titledMessage(this, kStatusTitle,
                          QStringLiteral("서버의 파일[%1]이 받을 수 있는 크기(%2)보다 커서 받기를 멈추었습니다.\r"
                                         "아무것도 바꾸지 않았습니다.")
                              .arg(file, download::sizeText(m_fetch->reply().ceilingBytes())),
                          Prompter::Kind::Warning);
        else
            titledMessage(this, kStatusTitle, m_setup.failure, Prompter::Kind::Warning);
        emit done(false);
        return;
    }
    titledMessage(this, kStatusTitle, m_setup.success, Prompter::Kind::Information);
    if (m_setup.closeAfter)
        accept();
    // accept() ends the dialog's loop without destroying the object, so the signal can still be
    // sent after it.
    emit done(true);
}

void TFrmDownloadBase::addLines(const QString& prefix, const QString& lines)
{
    // All three kinds of line end become "\n" and empty lines are dropped: "a\r\n\r\nb" adds two
    // rows, each with the prefix.
    QString text = lines;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(prefix + l, m_log);
        // What we sent ("->> ") in red, what came back and the client's reports in blue.
        item->setForeground(item->text().indexOf(QLatin1String(">>"), 1) >= 1 ? QColor(Qt::red) : QColor(Qt::blue));
    }
    // Keeps the newest line in view as the exchange grows.
    m_log->scrollToBottom();
}

// Later changes of panel 2 go through here, so that listeners of statusChanged miss none.
void TFrmDownloadBase::setStatus(const QString& text)
{
    m_panel2->setText(text);
    emit statusChanged(text);
}

// ---- the members -------------------------------------------------------------

TFrmHelpDown::TFrmHelpDown(QWidget* parent)
    : TFrmDownloadBase({QStringLiteral("도움말 다운로드"), QStringLiteral("다운로드"), {QStringLiteral("/help/vetly.chm")},
                        download::Kind::Help, target(), kFailure, kDone, true},
                       parent)
{
    setObjectName(QStringLiteral("FrmHelpDown"));
}

void TFrmHelpDown::execute(QWidget* parent) { runModal<TFrmHelpDown>(parent); }

QString TFrmHelpDown::target() { return ProgramDir::file(QStringLiteral("vetly.chm")); }

bool TFrmHelpDown::take(std::vector<DownloadBody>& bodies, QString* why)
{
    QString reason;
    // One path means one body. On failure the box shows the general text first and then the reason
    // install() gave.
    if (download::install(*bodies.at(0).file, target(), &reason))
        return true;
    *why = kFailure + QStringLiteral("\r\r") + reason;
    return false;
}

TFrmDownload::TFrmDownload(QWidget* parent)
    : TFrmDownloadBase({QStringLiteral("유틸리티 다운로드"), QStringLiteral("전송 받기"),
                        {QStringLiteral("/upfile/") + download::utilityFileName(),
                         QStringLiteral("/upfile/") + download::utilityFileName() + QStringLiteral(".sha256"),
                         QStringLiteral("/upfile/") + download::utilityFileName() + QStringLiteral(".sig")},
                        download::Kind::Utility, target(), kFailure, kDone, false},
                       parent),
      m_key(updatecheck::builtInPublicKey())
{
    // The paths passed above are in the order take() relies on: the utility is body 0, its
    // checksum body 1, its signature body 2. The last argument, false, leaves the dialog open
    // after success.
    setObjectName(QStringLiteral("FrmDownload"));
}

void TFrmDownload::execute(QWidget* parent) { runModal<TFrmDownload>(parent); }

QString TFrmDownload::target() { return ProgramDir::file(download::utilityFileName()); }

// Verifies first and installs second, so a file that fails the check never reaches the program
// directory.
bool TFrmDownload::take(std::vector<DownloadBody>& bodies, QString* why)
{
    QTemporaryFile& utility = *bodies.at(0).file;
    // The signature covers the whole file at once; mapped, it is read from
    // the work file instead of being copied into memory.
    QByteArray bytes;
    // An empty file cannot be mapped, so it goes to the check as empty bytes. When mapping a file
    // with content fails, it is read into memory instead.
    uchar* mapped = bodies[0].size > 0 ? utility.map(0, bodies[0].size) : nullptr;
    if (mapped)
        bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(bodies[0].size));
    else if (bodies[0].size > 0)
        bytes = utility.readAll();
    // These two are read whole, which the proof ceiling on their transfers keeps small.
    const QByteArray sha256 = bodies.at(1).file->readAll();
    const QByteArray signature = bodies.at(2).file->readAll();
    QString reason;
    const bool signedByMaker = updatecheck::verify(bytes, sha256, signature, m_key, &reason);
    // fromRawData() makes no copy, so bytes points into the mapping. It is emptied before unmap(),
    // or it would point at memory no longer there.
    bytes = QByteArray();
    if (mapped)
        utility.unmap(mapped);
    if (!signedByMaker) {
        *why = QStringLiteral("받은 유틸리티가 제작사의 것인지 확인할 수 없어 저장하지 않았습니다.\r\r") + reason;
        return false;
    }
    // The mapping has been released by now, so it does not hold the work file while install()
    // deals with it.
    if (!download::install(utility, target(), &reason)) {
        *why = kFailure + QStringLiteral("\r\r") + reason;
        return false;
    }
    // A program of ours elsewhere than Windows needs leave to run.
    QFile::setPermissions(target(), QFile::permissions(target()) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return true;
}

TFrmZipcodeDownload::TFrmZipcodeDownload(QWidget* parent)
    : TFrmDownloadBase({QStringLiteral("우편번호 다운로드"), QStringLiteral("다운로드"),
                        {QStringLiteral("/zipcode/") + kPostalFile}, download::Kind::Postal, QString(),
                        QStringLiteral("서버에 파일[%1]이 없거나, 서버에 연결할 수 없습니다.").arg(kPostalFile),
                        QStringLiteral("받기가 완료 되었습니다.프로그램을 다시 실행하세요"), true},
                       parent)
{
    // The empty target passed above makes next() put the body in a scratch file: the rows go into
    // the database and the text itself is not kept.
    setObjectName(QStringLiteral("FrmZipcodeDownload"));
}

void TFrmZipcodeDownload::execute(QWidget* parent) { runModal<TFrmZipcodeDownload>(parent); }

// Every test comes before replaceAll(), so a refused file leaves the table as it was.
bool TFrmZipcodeDownload::take(std::vector<DownloadBody>& bodies, QString* why)
{
    // Within the postal ceiling, so it may be read whole.
    const zipimport::Parsed file = zipimport::parse(bodies.at(0).file->readAll());
    // One bad line is enough to refuse the whole file, however many good rows stand beside it.
    if (!file.bad.isEmpty()) {
        *why = QStringLiteral("받은 우편번호 파일에 잘못된 줄이 %1개 있어 우편번호를 바꾸지 않았습니다.\r%2")
                   .arg(file.bad.size())
                   .arg(zipimport::describe(file.bad));
        return false;
    }
    // A file with no lines has no bad ones either and would pass the test above; replacing with it
    // would leave no postal codes.
    if (file.rows.isEmpty()) {
        *why = QStringLiteral("받은 우편번호 파일에 우편번호가 없습니다. 우편번호는 그대로입니다.");
        return false;
    }
    try {
        if (!bodies[0].provedWhole) {
            // Nothing says where the file ends: a connection cut halfway looks
            // like its end. A file far smaller than the table it replaces is
            // put in only when the user says so.
            const qint64 have = postal::count(Dm->db());
            // The question comes when the new rows are fewer than half of the present ones. With
            // 50,000 in the table, 24,999 rows ask and 25,000 do not; an empty table never asks. A
            // refusal returns false with why empty, so no further box follows.
            if (qint64(file.rows.size()) * 2 < have
                && !Prompter::get().ask(
                    QStringLiteral("받은 우편번호 파일이 끝까지 받아졌는지 확인할 수 없습니다.\r"
                                   "받은 우편번호는 %1개로, 지금 있는 %2개보다 훨씬 적습니다.\r\r"
                                   "그래도 우편번호를 모두 바꿀까요?")
                        .arg(file.rows.size())
                        .arg(have),
                    Prompter::Kind::Question, this))
                return false;
        }
        zipimport::replaceAll(*Dm->db(), file.rows);
    } catch (const store::Error& e) {
        *why = e.text() + QStringLiteral("\r우편번호는 그대로입니다.");
        return false;
    }
    return true;
}
