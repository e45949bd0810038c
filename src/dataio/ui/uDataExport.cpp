/*
 * Runs a full export of the data into a folder and shows how far it is. The export is called
 * directly from the start button's handler, and its progress callback lets Qt process events, so
 * the window stays alive during the run. Two flags tie the handlers together: m_running marks a
 * run in progress, and m_cancel is set by the stop button or by an attempt to close and is read
 * back by the export through its cancelled callback. The chosen folder is written to the ini file
 * before the export begins, so it is remembered even when the run fails.
 */
#include "dataio/ui/uDataExport.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "dataio/DataExport.h"
#include "maintenance/ui/ArchivePanel.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace {
// A function and not a constant, so the program folder is asked for at each use and not during
// static initialisation.
QString iniPath() { return ProgramDir::file(QStringLiteral("Vetly.ini")); }
const QString kSection = QStringLiteral("DataExport");
const QString kKey = QStringLiteral("Folder");
} // namespace

TFrmDataExport::TFrmDataExport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDataExport"));
    setWindowTitle(QStringLiteral("자료 내보내기"));
    auto* text = new QLabel(QStringLiteral("모든 자료를 엑셀 파일(%1)과 표마다 하나씩의 CSV 파일로 내보냅니다.\n"
                                           "사진은 files 폴더에, 설명은 %2에 들어갑니다.")
                                .arg(dataexport::kWorkbookName, dataexport::kReadmeName),
                            this);
    text->setWordWrap(true);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("EdFolder"));
    m_browse = new QPushButton(QStringLiteral("찾기"), this);
    m_bar = new QProgressBar(this);
    // The bar counts in thousandths; start() scales the rows to this range.
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_status = new QLabel(this);
    m_start = new QPushButton(QStringLiteral("시작"), this);
    m_stop = new QPushButton(QStringLiteral("중지"), this);
    m_close = new QPushButton(QStringLiteral("닫기"), this);
    // Enabled only while a run goes on; start() switches it on and off.
    m_stop->setEnabled(false);
    for (QPushButton* b : {m_browse, m_start, m_stop, m_close})
        b->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &TFrmDataExport::browse);
    connect(m_start, &QPushButton::clicked, this, &TFrmDataExport::start);
    connect(m_stop, &QPushButton::clicked, this, &TFrmDataExport::stop);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // Without a stored folder the box starts with "Export" in the program's folder.
    const IniFile ini(iniPath());
    m_folder->setText(QDir::toNativeSeparators(ini.readString(kSection, kKey, ProgramDir::file(QStringLiteral("Export")))));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("내보낼 폴더"), this), 0, 0);
    grid->addWidget(m_folder, 0, 1);
    grid->addWidget(m_browse, 0, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_close);
    auto* v = new QVBoxLayout(this);
    v->addWidget(text);
    v->addLayout(grid);
    v->addWidget(m_bar);
    v->addLayout(buttons);
    resize(520, 190);
}

void TFrmDataExport::browse()
{
    guarded(this, [this] {
        // A save dialog stands in for a folder choice: it is offered the workbook's name, and only
        // the directory of the answer is kept. Choosing "D:/Out/any.xlsx" puts "D:\Out" in the box
        // on Windows. An empty answer means the user cancelled, and the box stays as it was.
        const QString start = QDir(QDir::fromNativeSeparators(m_folder->text().trimmed())).filePath(dataexport::kWorkbookName);
        const QString chosen = Prompter::get().saveFile(QStringLiteral("내보낼 폴더"), start,
                                                        QStringLiteral("엑셀 파일 (*.xlsx)"), this);
        if (!chosen.isEmpty())
            m_folder->setText(QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()));
    });
}

void TFrmDataExport::start()
{
    // The progress callback processes events, so this slot can be entered again while the first
    // call is still inside the export.
    if (m_running)
        return;
    const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    if (folder.isEmpty()) {
        Prompter::get().error(QStringLiteral("내보낼 폴더를 정하세요."), this);
        m_folder->setFocus();
        return;
    }
    {
        // A folder that cannot be remembered is reported, but does not stop the export.
        IniFile ini(iniPath());
        ini.writeString(kSection, kKey, QDir::toNativeSeparators(folder));
        if (!ini.save())
            Prompter::get().error(QStringLiteral("설정을 저장할 수 없습니다.\r%1").arg(ini.errorString()), this);
    }

    QString failure;
    dataexport::Result result;
    // Both flags are set before the export starts: m_cancel could still be true from an earlier
    // run, which would end this one at its first question.
    m_running = true;
    m_cancel = false;
    m_bar->setValue(0);
    m_stop->setEnabled(true);
    {
        // m_stop is missing from this list on purpose, as it has to stay usable. The block ends
        // the busy state before the result is reported below.
        BusyRun busy({m_folder, m_browse, m_start, m_close});
        dataexport::Events events;
        const QLocale korean(QLocale::Korean);
        events.progress = [this, &korean](qint64 done, qint64 total) {
            // With 250 of 2000 rows done the bar stands at 250 * 1000 / 2000 = 125. The product is
            // formed in 64 bits and only the quotient is narrowed to int. A total of zero would
            // divide by zero, so it counts as finished.
            m_bar->setValue(total > 0 ? int(done * 1000 / total) : 1000);
            m_status->setText(QStringLiteral("%1 / %2 행").arg(korean.toString(done), korean.toString(total)));
            // The window keeps painting and "중지" can be pressed.
            QApplication::processEvents();
        };
        // The flag changes only when events are processed, which the progress callback does, so a
        // press of the stop button is seen at the next question after that.
        events.cancelled = [this] { return m_cancel; };
        try {
            result = dataexport::exportAll(Dm->db()->file(), folder, events);
        } catch (const store::Error& e) {
            failure = e.text();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            // Nothing may leave a button's handler into Qt's event loop.
            failure = QStringLiteral("알 수 없는 오류가 났습니다.");
        }
    }
    // Cleared before any message is shown, so that done() closes the window normally again.
    m_running = false;
    m_stop->setEnabled(false);
    // A failure is looked at first, because result then still holds its initial values and says
    // nothing about the run.
    if (!failure.isEmpty()) {
        m_bar->setValue(0);
        m_status->clear();
        Prompter::get().error(failure, this);
    } else if (result.cancelled) {
        m_bar->setValue(0);
        m_status->setText(QStringLiteral("중지되었습니다."));
        Prompter::get().info(QStringLiteral("중지되었습니다. 내보낸 파일은 없습니다."), this);
    } else {
        m_bar->setValue(1000);
        m_status->setText(QStringLiteral("표 %1개, %2행").arg(result.tables.size()).arg(QLocale(QLocale::Korean).toString(result.rows)));
        Prompter::get().info(QStringLiteral("완료되었습니다."), this);
    }
}

// Only raises the flag; the export ends when it next asks, and start() then does the reporting.
void TFrmDataExport::stop() { m_cancel = true; }

// The close button, Esc and the title bar all end up here. During a run the request only raises
// m_cancel and the window stays open, because start() is still on the call stack and uses the
// widgets. The user closes again once the run has ended.
void TFrmDataExport::done(int result)
{
    if (m_running) {
        m_cancel = true;
        return;
    }
    QDialog::done(result);
}

void TFrmDataExport::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmDataExport dlg(parent);
        Prompter::get().run(dlg);
    });
}
