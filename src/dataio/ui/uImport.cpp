/*
 * Brings customers or animals from a CSV file or a workbook into the shop's data. A file is read
 * on a worker thread into a SourceTable, and showSource() then builds one field box per column of
 * it. Each change of a box leads to recheck(), which prepares a new plan and draws the preview,
 * the problems and the state of the import button from it. Only that plan is ever written, after a
 * last recheck and a question. m_filling silences the boxes' signals while code fills them, and
 * m_done blocks a second import until another file, sheet or target is chosen.
 */
#include "dataio/ui/uImport.h"
#include "dataio/CsvReader.h"
#include "dataio/XlsxReader.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include <QComboBox>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QProgressDialog>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace dataimport;

namespace {

constexpr int kPreviewRows = 20;

// Compares the first four bytes with the signature of a zip entry, which is how an .xlsx begins. A
// file that cannot be opened or is shorter gives false.
bool looksLikeZip(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("PK\x03\x04", 4);
}

// The text of a planned value for the preview. Null gives an empty text, which recheck() takes as
// no value. Whole doubles lose their fraction, so 3.0 shows as "3" and 2.5 as "2.5"; 15 digits
// hide binary rounding, so 0.1 + 0.2 shows as "0.3".
QString shown(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    return v.toString();
}

} // namespace

TFrmImport::TFrmImport(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("자료 가져오기"));

    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    m_file->setPlaceholderText(QStringLiteral("CSV 파일(.csv)이나 엑셀 파일(.xlsx)을 고르세요"));
    auto* browse = new QPushButton(QStringLiteral("파일 찾기..."), this);
    m_target = new QComboBox(this);
    // target() goes by position, so this order must match it: 0 for customers, 1 for animals.
    m_target->addItems({QStringLiteral("고객"), QStringLiteral("동물")});
    m_sheet = new QComboBox(this);
    m_sheet->setEnabled(false);
    m_sheet->setMinimumContentsLength(12);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("파    일"), this), 0, 0);
    top->addWidget(m_file, 0, 1, 1, 4);
    top->addWidget(browse, 0, 5);
    top->addWidget(new QLabel(QStringLiteral("대    상"), this), 1, 0);
    top->addWidget(m_target, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("시    트"), this), 1, 2);
    top->addWidget(m_sheet, 1, 3);
    top->setColumnStretch(4, 1);

    m_mapping = new QTableWidget(0, 3, this);
    m_mapping->setHorizontalHeaderLabels({QStringLiteral("파일의 열"), QStringLiteral("첫 줄의 값"), QStringLiteral("필드")});
    m_mapping->verticalHeader()->setVisible(false);
    m_mapping->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_mapping->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_mapping->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_mapping->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* mapBox = new QGroupBox(QStringLiteral("열과 필드"), this);
    (new QVBoxLayout(mapBox))->addWidget(m_mapping);

    m_preview = new QTableWidget(0, 0, this);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->verticalHeader()->setDefaultSectionSize(22);
    auto* previewBox = new QGroupBox(QStringLiteral("저장될 모습 (처음 %1줄)").arg(kPreviewRows), this);
    (new QVBoxLayout(previewBox))->addWidget(m_preview);

    m_problems = new QListWidget(this);
    // A message is read whole, not scrolled sideways.
    m_problems->setWordWrap(true);
    m_problems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* problemBox = new QGroupBox(QStringLiteral("고칠 곳"), this);
    (new QVBoxLayout(problemBox))->addWidget(m_problems);

    auto* upper = new QSplitter(Qt::Horizontal, this);
    upper->addWidget(mapBox);
    upper->addWidget(problemBox);
    upper->setStretchFactor(0, 3);
    upper->setStretchFactor(1, 2);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    split->addWidget(previewBox);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    m_summary = new QLabel(this);
    m_import = new QPushButton(QStringLiteral("가져오기"), this);
    m_import->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("닫    기"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_summary, 1);
    buttons->addWidget(m_import);
    buttons->addWidget(m_close);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(split, 1);
    main->addLayout(buttons);
    resize(940, 640);

    connect(browse, &QPushButton::clicked, this, &TFrmImport::chooseFile);
    connect(m_import, &QPushButton::clicked, this, &TFrmImport::importClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The table in memory is kept and only mapped anew. Clearing m_done allows the same file to be
    // imported for the other target.
    connect(m_target, &QComboBox::currentIndexChanged, this, guard(this, [this] {
                if (m_loaded) {
                    m_done = false;
                    showSource();
                }
            }));
    connect(m_sheet, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Filling the box also changes its index: clear() reports -1 and the first added item
        // reports 0. Without these checks opening a workbook would read its first sheet a second
        // time.
        if (!m_filling && m_book && i >= 0)
            guarded(this, [this, i] { readSheet(i); });
    });
}

TFrmImport::~TFrmImport() = default;

int TFrmImport::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        TFrmImport dlg(parent);
        result = Prompter::get().run(dlg);
    });
    return result;
}

// Null when the row has no box or does not exist; mapping() counts on that.
QComboBox* TFrmImport::fieldBox(int column) const
{
    return qobject_cast<QComboBox*>(m_mapping->cellWidget(column, 2));
}

Target TFrmImport::target() const { return m_target->currentIndex() == 1 ? Target::Pets : Target::Customers; }

// One entry per column of the file, in the file's order, holding the field's name. An empty entry
// means the column is not imported.
Mapping TFrmImport::mapping() const
{
    Mapping m;
    for (int r = 0; r < m_mapping->rowCount(); ++r)
        m << (fieldBox(r) ? fieldBox(r)->currentData().toString() : QString());
    return m;
}

void TFrmImport::chooseFile()
{
    guarded(this, [this] {
        const QString path = Prompter::get().openFile(QStringLiteral("가져올 파일"), QFileInfo(m_file->text()).path(),
                                                      QStringLiteral("목록 파일 (*.csv *.txt *.xlsx);;모든 파일 (*)"), this);
        if (!path.isEmpty())
            openFile(path);
    });
}

// Runs read on a worker thread while a local event loop keeps the window painting. Returns false
// when the reader stopped with Cancelled, and throws the reader's own exception again on the
// calling thread. The callback must not touch widgets, and what it writes may be used only after
// this returns. A cancel that comes too late for the reader to notice still counts as a finished
// read.
bool TFrmImport::readAside(const std::function<void(const ReadControl&)>& read)
{
    std::atomic<bool> cancel{false};
    std::atomic<int> permille{0};
    std::exception_ptr error;
    bool cancelled = false;
    ReadControl control;
    control.cancel = &cancel;
    // Called on the worker thread, so it only stores the number; the timer below carries it to the
    // progress dialog.
    control.progress = [&permille](int p) { permille.store(p, std::memory_order_relaxed); };

    QProgressDialog progress(QStringLiteral("파일을 읽고 있습니다..."), QStringLiteral("취    소"), 0, 1000, this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    // Without these two the dialog would close or reset itself at 1000, though the worker may
    // still have something to finish.
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] { cancel = true; });

    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // An exception must not leave the thread's function, as that would end the program. It is
        // kept here and thrown again after wait().
        try {
            read(control);
        } catch (const Cancelled&) {
            cancelled = true;
        } catch (...) {
            error = std::current_exception();
        }
    }));
    // The loop lives in this thread and the signal comes from the worker, so the quit is queued. A
    // worker that finishes before exec() starts therefore still ends the loop.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    // Esc and closing the window leave the dialog cancelled without a signal.
    connect(&tick, &QTimer::timeout, &progress, [&] {
        if (progress.wasCanceled())
            cancel = true;
        else
            progress.setValue(permille.load(std::memory_order_relaxed));
    });
    // Ten times a second the timer shows the progress or passes on a cancel, so the worker never
    // waits for the window.
    tick.start(100);
    worker->start();
    loop.exec();
    // After this the worker has ended, which makes the plain variables error and cancelled, and
    // whatever read filled, fit to be read here.
    worker->wait();
    if (error)
        std::rethrow_exception(error);
    return !cancelled;
}

void TFrmImport::openFile(const QString& path)
{
    guarded(this, [this, path] {
        // Read everything first: a file that cannot be read leaves the screen as it was.
        std::unique_ptr<xlsximport::Workbook> book;
        SourceTable source;
        // The content decides first, so a workbook under another name is still read as one. A file
        // named .xlsx without the signature also goes to the workbook reader and gets its error
        // message, not a table of garbled text.
        const bool workbook = looksLikeZip(path) || path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
        const bool done = readAside([&](const ReadControl& control) {
            if (workbook) {
                book = std::make_unique<xlsximport::Workbook>(path, control);
                source = book->sheet(0, control);
            } else {
                source = csvimport::readFile(path, control);
            }
        });
        if (!done)
            return;
        // From here on nothing reads the file any more; the new book, table and flags replace the
        // old ones together. For a CSV file book is null, which drops the previous workbook and
        // leaves the sheet box empty.
        m_book = std::move(book);
        m_source = source;
        m_loaded = true;
        m_done = false;
        m_file->setText(path);
        m_filling = true;
        m_sheet->clear();
        if (m_book)
            m_sheet->addItems(m_book->sheetNames());
        m_sheet->setEnabled(m_book && m_book->sheetNames().size() > 1);
        // Matches the sheet(0) read above; readSheet() returns to this index when a later read
        // fails.
        m_shownSheet = 0;
        m_filling = false;
        showSource();
    });
}

// Reads another sheet of the open workbook. The box has already moved to the new index when this
// runs, so a cancelled or failed read has to move it back; m_source and the plan are still those
// of the old sheet.
void TFrmImport::readSheet(int index)
{
    SourceTable source;
    xlsximport::Workbook* book = m_book.get();
    // A sheet not read leaves the choice on the sheet the screen shows.
    auto back = [this] {
        // Moving the box back changes its index again; without m_filling that would start another
        // read.
        m_filling = true;
        m_sheet->setCurrentIndex(m_shownSheet);
        m_filling = false;
    };
    bool done = false;
    try {
        done = readAside([&](const ReadControl& control) { source = book->sheet(index, control); });
    } catch (...) {
        // The box is put right before the exception goes on to the caller's guarded(), so the
        // screen is consistent when the error is handled.
        back();
        throw;
    }
    if (!done) {
        back();
        return;
    }
    m_shownSheet = index;
    m_source = source;
    m_done = false;
    showSource();
}

// Builds the mapping table for the current target and header, starting from the choices remembered
// for them, and ends with one recheck(). It leaves m_done alone, so callers clear it first.
void TFrmImport::showSource()
{
    const Target t = target();
    const Mapping kept = rememberedMapping(t, m_source.header);
    const QStringList fields = importableFields(t);
    // Choosing a start value in each box sends a signal. Unsuppressed, every column would prepare
    // the whole plan again over a half-built table.
    m_filling = true;
    m_mapping->setRowCount(int(m_source.header.size()));
    for (int c = 0; c < m_source.header.size(); ++c) {
        m_mapping->setItem(c, 0, new QTableWidgetItem(m_source.header[c]));
        // A file with a header and no rows gives an empty sample, and so does a first row shorter
        // than the header.
        const QString first = m_source.rows.isEmpty() ? QString() : m_source.rows.first().cells.value(c);
        m_mapping->setItem(c, 1, new QTableWidgetItem(first.simplified()));
        auto* box = new QComboBox(m_mapping);
        box->addItem(QStringLiteral("(가져오지 않음)"), QString());
        for (const QString& f : fields)
            box->addItem(fieldLabel(t, f), f);
        // A remembered field that is not on offer gives -1 from findData(), which qMax() turns
        // into 0, the entry that skips the column.
        box->setCurrentIndex(qMax(0, box->findData(kept.value(c))));
        connect(box, &QComboBox::currentIndexChanged, this, guard(this, [this] {
                    if (!m_filling)
                        recheck();
                }));
        m_mapping->setCellWidget(c, 2, box);
    }
    m_filling = false;
    recheck();
}

// Prepares the plan from the table and the boxes as they stand, then redraws all that depends on
// it. It writes nothing to the shop's data, so it can run at every change.
void TFrmImport::recheck()
{
    m_plan = prepare(target(), m_source, mapping());

    // The preview shows the fields that get a value in its rows.
    const int shownRows = int(qMin<qsizetype>(kPreviewRows, m_plan.rows.size()));
    // Positions in m_plan.fields, not the fields themselves. If only fields 0 and 3 have a value
    // in the first rows, cols is {0, 3} and preview column 1 reads m_plan.rows[r][3]. The break
    // keeps a field from being listed once per row.
    QList<int> cols;
    for (int i = 0; i < m_plan.fields.size(); ++i)
        for (int r = 0; r < shownRows; ++r)
            if (!shown(m_plan.rows[r][i]).isEmpty()) {
                cols << i;
                break;
            }
    m_preview->clear();
    m_preview->setColumnCount(int(cols.size()));
    m_preview->setRowCount(shownRows);
    QStringList titles;
    for (int i : cols)
        titles << fieldLabel(target(), m_plan.fields[i]);
    m_preview->setHorizontalHeaderLabels(titles);
    QStringList lines;
    for (int r = 0; r < shownRows; ++r) {
        // The row headers carry the plan's own line numbers, not 1, 2, 3, so a row can be found
        // again in the file.
        lines << QString::number(m_plan.lines[r]);
        for (int c = 0; c < cols.size(); ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(shown(m_plan.rows[r][cols[c]])));
    }
    m_preview->setVerticalHeaderLabels(lines);
    m_preview->resizeColumnsToContents();

    m_problems->clear();
    for (const Problem& p : m_plan.problems)
        m_problems->addItem(problemText(p));

    // Counts all planned rows, not just those in the preview.
    const int n = int(m_plan.rows.size());
    if (m_done)
        m_summary->setText(QStringLiteral("이 파일은 가져왔습니다."));
    else if (m_plan.clean())
        m_summary->setText(QStringLiteral("%1건, 고칠 곳이 없습니다.").arg(n));
    else
        m_summary->setText(QStringLiteral("%1건, 고칠 곳 %2개: 파일을 고친 뒤 다시 여세요.").arg(n).arg(m_plan.problems.size()));
    // importClicked() trusts this state alone: not yet imported, no problems, and at least one
    // row.
    m_import->setEnabled(!m_done && m_plan.clean() && n > 0);
}

void TFrmImport::importClicked()
{
    guarded(this, [this] {
        // The slot can be called without the button, so the button's state is asked here too.
        if (!m_import->isEnabled())
            return;
        recheck();   // the shop may have changed since the file was opened
        // The recheck may have found new problems and disabled the button; its list is then
        // already on screen and nothing is written.
        if (!m_import->isEnabled())
            return;
        const int n = int(m_plan.rows.size());
        if (!Prompter::get().ask(QStringLiteral("%1건을 가져오시겠습니까?").arg(n), Prompter::Kind::Question, this))
            return;
        const int written = write(m_plan);
        // Set right after write() returns. If write() throws, m_done stays false and the import
        // can be tried again; once it is set, a later recheck() keeps the button disabled.
        m_done = true;
        m_import->setEnabled(false);
        m_summary->setText(QStringLiteral("이 파일은 가져왔습니다."));
        QString text = QStringLiteral("%1건을 가져왔습니다.").arg(written);
        if (m_plan.newNumbers > 0)
            text += QStringLiteral("\r\r고객번호가 없던 %1명에게 새 번호를 주었습니다.").arg(m_plan.newNumbers);
        // The rows are in; a settings file that cannot be written only loses
        // the choice of columns for next time.
        try {
            // Remembered only after a successful import, under the target and header that
            // showSource() uses to look it up. The failure is caught here and added to the
            // message, so the user still learns that the rows were imported.
            rememberMapping(target(), m_source.header, mapping());
        } catch (const store::Error& e) {
            text += QStringLiteral("\r\r") + e.text();
        }
        Prompter::get().message(text, Prompter::Kind::Information, this);
    });
}
