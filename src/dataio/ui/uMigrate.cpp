/*
 * Moves a directory of Paradox tables into the shop, either straight from the command line or
 * through a dialog. In the dialog, openDir fills m_source and m_mapping, and the two grids put
 * combos over that mapping, whose handlers write back into it. A change of mapping goes through
 * mappingChanged, which withdraws the last dry run, so dryRunClicked has to set m_checked again
 * before migrateClicked goes on. Both runs stay on the window's thread: progress lets events
 * through, and m_running keeps a second run or another directory out meanwhile.
 */
#include "dataio/ui/uMigrate.h"
#include "customers/PetPhoto.h"
#include "base/ProgramDir.h"
#include "dataio/AuditLog.h"
#include "platform/Guard.h"
#include "platform/Prompter.h"
#include "store/Error.h"
#include "store/Schema.h"
#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <cstring>

using namespace migration;

namespace {

// First entry of the source and field combos. Its data is an empty string, which the mapping takes
// as nothing connected, and it is index 0, where a failed findData lands.
const QString kNone = QStringLiteral("(가져오지 않음)");

} // namespace

QByteArray migrationPhoto(const QByteArray& bytes)
{
    // fromData gives a null image when no format fits, so the whole data is tried first and the
    // eight bytes are dropped only after that fails.
    QImage img = QImage::fromData(bytes);
    // A graphic blob may carry a small header of its own before the picture.
    if (img.isNull() && bytes.size() > 8)
        img = QImage::fromData(bytes.mid(8));
    return petPhotoForStore(img);
}

// Returns nullopt before an application object is made, so main can still create its own; Qt
// allows one at a time. Otherwise the value is the exit code: 2 for a missing directory, else what
// runCommand gives.
std::optional<int> runMigrateOption(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const int at = args.indexOf(QStringLiteral("--migrate"));
    if (at < 0)
        return std::nullopt;
    QTextStream in(stdin), out(stdout), err(stderr);
    // A following option counts as a missing directory: "--migrate --yes" ends here with 2 instead
    // of looking for a folder named "--yes".
    if (at + 1 >= args.size() || args[at + 1].startsWith(QLatin1String("--"))) {
        err << QStringLiteral("--migrate: 가져올 Paradox 표의 폴더를 정하세요.") << Qt::endl;
        return 2;
    }
    const QString dir = QDir::current().absoluteFilePath(args[at + 1]);
    QString home = qEnvironmentVariable("VETLY_HOME");
    const int h = args.indexOf(QStringLiteral("--home"));
    // --home wins over VETLY_HOME; as the last word with nothing after it, it is ignored and the
    // environment's value stays.
    if (h >= 0 && h + 1 < args.size())
        home = args[h + 1];
    const bool yes = args.contains(QStringLiteral("--yes"));
    // Has to exist before the next line, because applicationDirPath needs an application object.
    QCoreApplication app(argc, argv);
    ProgramDir::set(ProgramDir::resolve(home, QCoreApplication::applicationDirPath()));
    // A home that was named may not exist yet, so it is created; without one, no directory is made
    // here.
    if (!home.isEmpty())
        QDir().mkpath(ProgramDir::path());
    return runCommand(dir, in, out, err, migrationPhoto, yes);
}

// Builds the window with the three run buttons disabled: openDir leads to the dry run being
// enabled, and a dry run that finds rows enables the import.
TFrmMigrate::TFrmMigrate(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("다른 프로그램 자료 가져오기"));
    // execute keeps the dialog on the stack, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1000, 680);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Paradox 표 폴더")));
    m_dir = new QLineEdit;
    m_dir->setReadOnly(true);
    top->addWidget(m_dir, 1);
    auto* browse = new QPushButton(QStringLiteral("폴더 찾기"));
    top->addWidget(browse);

    m_tables = new QTableWidget(0, 3);
    m_tables->setHorizontalHeaderLabels({QStringLiteral("우리 표"), QStringLiteral("원본 표"), QStringLiteral("행")});
    m_tables->verticalHeader()->hide();
    m_tables->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_tables->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tables->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tables->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_fields = new QTableWidget(0, 3);
    m_fields->setHorizontalHeaderLabels({QStringLiteral("필드"), QStringLiteral("캡션"), QStringLiteral("원본 필드")});
    m_fields->verticalHeader()->hide();
    m_fields->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_fields->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* split = new QSplitter;
    split->addWidget(m_tables);
    split->addWidget(m_fields);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    m_report = new QPlainTextEdit;
    m_report->setReadOnly(true);
    m_report->setPlaceholderText(QStringLiteral("[미리 보기]를 누르면 표마다 찾은 행, 기록할 행과 문제를 보여 줍니다."));

    m_status = new QLabel;
    m_progress = new QProgressBar;
    // A range of 0 to 0 would make Qt show a busy bar, so the idle bar gets 0 to 1.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    auto* buttons = new QHBoxLayout;
    m_dryRun = new QPushButton(QStringLiteral("미리 보기"));
    m_migrate = new QPushButton(QStringLiteral("가져오기"));
    m_cancel = new QPushButton(QStringLiteral("취소"));
    m_close = new QPushButton(QStringLiteral("닫기"));
    m_dryRun->setEnabled(false);
    m_migrate->setEnabled(false);
    m_cancel->setEnabled(false);
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_dryRun);
    buttons->addWidget(m_migrate);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);

    auto* vsplit = new QSplitter(Qt::Vertical);
    vsplit->addWidget(split);
    vsplit->addWidget(m_report);
    vsplit->setStretchFactor(0, 3);
    vsplit->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(vsplit, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &TFrmMigrate::chooseDir);
    connect(m_dryRun, &QPushButton::clicked, this, &TFrmMigrate::dryRunClicked);
    connect(m_migrate, &QPushButton::clicked, this, &TFrmMigrate::migrateClicked);
    connect(m_cancel, &QPushButton::clicked, this, &TFrmMigrate::cancelClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The signal's first argument is the new row; it is -1 when no cell is current, which
    // showTable ignores.
    connect(m_tables, &QTableWidget::currentCellChanged, this, [this](int row) { showTable(row); });
}

TFrmMigrate::~TFrmMigrate() = default;

int TFrmMigrate::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        TFrmMigrate dlg(parent);
        result = Prompter::get().run(dlg);
    });
    return result;
}

// Null when the row is out of range or holds no combo yet; the same goes for fieldBox.
QComboBox* TFrmMigrate::sourceBox(int tableRow) const { return qobject_cast<QComboBox*>(m_tables->cellWidget(tableRow, 1)); }
QComboBox* TFrmMigrate::fieldBox(int fieldRow) const { return qobject_cast<QComboBox*>(m_fields->cellWidget(fieldRow, 2)); }

// The dialog picks a file, and its directory is what gets opened. An empty path means nothing was
// chosen and leaves the screen alone.
void TFrmMigrate::chooseDir()
{
    guarded(this, [this] {
        const QString path = Prompter::get().openFile(QStringLiteral("가져올 폴더의 표 하나"), m_dir->text(),
                                                      QStringLiteral("Paradox 표 (*.db *.DB);;모든 파일 (*)"), this);
        if (!path.isEmpty())
            openDir(QFileInfo(path).absolutePath());
    });
}

void TFrmMigrate::openDir(const QString& dir)
{
    guarded(this, [this, dir] {
        // progress processes events during a run, so this can be called in the middle of one;
        // replacing m_source then would pull it from under dryRun or migrate.
        if (m_running)
            return;
        // Scanned into a local first: if scan throws, the source, mapping and grids shown so far
        // are untouched.
        auto source = std::make_unique<Source>(scan(dir));
        m_source = std::move(source);
        m_mapping = remembered(*m_source);
        m_dir->setText(QDir::toNativeSeparators(dir));
        m_done = false;
        m_report->clear();
        QStringList unread;
        // An unreadable file stays in the list with a null table and its error text. The carriage
        // returns in those texts become spaces below, so that each error keeps to one line.
        for (const SourceTable& t : m_source->tables)
            if (!t.table)
                unread << t.error;
        if (!unread.isEmpty())
            m_report->setPlainText(QStringLiteral("읽을 수 없는 표:\n") + unread.join(QLatin1Char('\n')).replace(QLatin1Char('\r'), QLatin1Char(' ')));
        fillTables();
        mappingChanged();
    });
}

// Row r of the grid stands for m_mapping[r], and the combo handlers keep r. Reordering or resizing
// the mapping therefore needs a new fill.
void TFrmMigrate::fillTables()
{
    m_filling = true;
    m_tables->setRowCount(int(m_mapping.size()));
    for (int r = 0; r < m_mapping.size(); ++r) {
        const TableMap& m = m_mapping[r];
        m_tables->setItem(r, 0, new QTableWidgetItem(QStringLiteral("%1 (%2)").arg(auditlog::tableTitle(m.target), m.target)));
        auto* box = new QComboBox;
        box->addItem(kNone, QString());
        for (const SourceTable& s : m_source->tables)
            box->addItem(s.table ? s.file : s.file + QStringLiteral(" (읽을 수 없음)"), s.file);
        // findData gives -1 for a source that is not in the directory; max turns it into 0, the
        // entry for nothing.
        box->setCurrentIndex(std::max(0, box->findData(m.source)));
        m_tables->setCellWidget(r, 1, box);
        const SourceTable* s = m_source->find(m.source);
        m_tables->setItem(r, 2, new QTableWidgetItem(s && s->table ? QString::number(s->table->rowCount()) : QString()));
        connect(box, &QComboBox::currentIndexChanged, this, [this, r, box] {
            if (m_filling)
                return;
            guarded(this, [&] {
                TableMap& m = m_mapping[r];
                m.source = box->currentData().toString();
                // The field names belong to the table chosen before and must not carry over to the
                // new one.
                m.fields.clear();
                // A newly chosen table brings its fields by name and caption.
                if (!m.source.isEmpty()) {
                    // suggest works on a whole Source, so it is given one holding just a copy of
                    // the chosen table, renamed after our table. For a target T the copy is called
                    // T.DB, whatever the file's real name; m_source keeps that name.
                    Source one;
                    one.dir = m_source->dir;
                    one.tables << *m_source->find(m.source);
                    one.tables.first().file = m.target + QStringLiteral(".DB");
                    for (const TableMap& s : suggest(one))
                        if (s.target == m.target)
                            m.fields = s.fields;
                }
                const SourceTable* st = m_source->find(m.source);
                m_tables->item(r, 2)->setText(st && st->table ? QString::number(st->table->rowCount()) : QString());
                showTable(r);
                mappingChanged();
            });
        });
    }
    m_tables->resizeColumnToContents(0);
    m_filling = false;
    if (!m_mapping.isEmpty()) {
        // setCurrentCell emits nothing if that cell is already current, as it can be after a
        // second openDir, so showTable is also called directly.
        m_tables->setCurrentCell(0, 0);
        showTable(0);
    }
}

void TFrmMigrate::showTable(int row)
{
    if (!m_source || row < 0 || row >= m_mapping.size())
        return;
    m_shown = row;
    m_filling = true;
    const TableMap& m = m_mapping[row];
    const store::TableDef* d = store::findTable(m.target);
    const SourceTable* s = m_source->find(m.source);
    // A target the schema does not know gives an empty grid.
    m_fields->setRowCount(d ? int(d->fields.size()) : 0);
    for (int i = 0; d && i < d->fields.size(); ++i) {
        const store::FieldDef& f = d->fields[i];
        m_fields->setItem(i, 0, new QTableWidgetItem(f.name));
        m_fields->setItem(i, 1, new QTableWidgetItem(f.caption));
        auto* box = new QComboBox;
        box->addItem(kNone, QString());
        if (s && s->table)
            for (const paradox::Field& sf : s->table->fields())
                if (fits(sf.type, m.target, f.name))
                    box->addItem(QStringLiteral("%1 (%2)").arg(sf.name, paradox::typeName(sf.type)), sf.name);
        box->setCurrentIndex(std::max(0, box->findData(m.fields.value(f.name))));
        box->setEnabled(s && s->table);
        m_fields->setCellWidget(i, 2, box);
        const QString field = f.name;
        // Captures the row and a copy of the field name, since the handler outlives this call.
        connect(box, &QComboBox::currentIndexChanged, this, [this, row, field, box] {
            if (m_filling)
                return;
            const QString from = box->currentData().toString();
            // The entry is removed rather than stored empty, because mappingChanged uses
            // fields.isEmpty() to see whether a table has anything connected.
            if (from.isEmpty())
                m_mapping[row].fields.remove(field);
            else
                m_mapping[row].fields.insert(field, from);
            mappingChanged();
        });
    }
    m_fields->resizeColumnToContents(0);
    m_fields->resizeColumnToContents(1);
    m_filling = false;
}

void TFrmMigrate::mappingChanged()
{
    // A changed mapping needs its own dry run before it may be written.
    m_checked = false;
    m_migrate->setEnabled(false);
    // One table with both a source and at least one connected field is enough; a source with no
    // fields does not count.
    bool any = false;
    for (const TableMap& m : m_mapping)
        any = any || (!m.source.isEmpty() && !m.fields.isEmpty());
    m_dryRun->setEnabled(any && !m_running && !m_done);
    m_status->setText(any ? QStringLiteral("연결을 확인하고 [미리 보기]를 누르세요.") : QStringLiteral("가져올 표가 없습니다."));
}

// Callback of both runs, where false asks them to stop. processEvents is what lets a click on the
// cancel button reach cancelClicked while the run holds the window's thread.
bool TFrmMigrate::progress(const QString& table, int done, int total)
{
    m_status->setText(QStringLiteral("%1: %2 / %3").arg(table).arg(done).arg(total));
    // A table of 0 rows would give the range 0 to 0, which is the busy bar, so the maximum is at
    // least 1.
    m_progress->setRange(0, std::max(1, total));
    m_progress->setValue(done);
    QCoreApplication::processEvents();
    return !m_cancelled;
}

void TFrmMigrate::cancelClicked() { m_cancelled = true; }

void TFrmMigrate::dryRunClicked()
{
    // The slot is public and can be called without a click, so the button's state is checked here
    // too.
    if (!m_source || m_running || !m_dryRun->isEnabled())
        return;
    m_running = true;
    m_cancelled = false;
    m_dryRun->setEnabled(false);
    m_cancel->setEnabled(true);
    guarded(this, [this] {
        try {
            const Report r = dryRun(*m_source, m_mapping, [this](const QString& t, int d, int n) { return progress(t, d, n); });
            QStringList lines{QStringLiteral("미리 보기: 기록할 행 %1, 문제 %2").arg(r.rowsToWrite()).arg(r.problemCount())};
            lines << r.lines();
            m_report->setPlainText(lines.join(QLatin1Char('\n')));
            // Problems alone do not block the import: 120 rows to write with 3 problems enables
            // it, 0 rows with 3 problems does not.
            m_checked = r.rowsToWrite() > 0;
            m_status->setText(m_checked ? QStringLiteral("문제가 있는 행은 가져오지 않습니다. [가져오기]로 기록합니다.")
                                        : QStringLiteral("가져올 행이 없습니다."));
        } catch (const Cancelled&) {
            // A cancelled run leaves m_checked as it was.
            m_status->setText(QStringLiteral("미리 보기를 취소했습니다."));
        }
    });
    m_running = false;
    m_cancel->setEnabled(false);
    m_dryRun->setEnabled(!m_done);
    m_migrate->setEnabled(m_checked && !m_done);
}

void TFrmMigrate::migrateClicked()
{
    if (!m_source || m_running || !m_checked || m_done)
        return;
    guarded(this, [this] {
        // Comes before the question. It returns nothing that is used here, so it can stop the
        // import only by throwing.
        checkEmptyShop(m_mapping);
        if (!Prompter::get().ask(QStringLiteral("%1의 자료를 이 가게로 가져오시겠습니까?\r(문제가 있는 행은 빼고, 모두 한 번에 기록합니다.)")
                                     .arg(m_dir->text()),
                                 Prompter::Kind::Question, this))
            return;
        m_running = true;
        m_cancelled = false;
        m_dryRun->setEnabled(false);
        m_migrate->setEnabled(false);
        m_cancel->setEnabled(true);
        m_close->setEnabled(false);
        // Puts the buttons and m_running back when the scope ends, whether by success, cancel or
        // an exception. It reads m_done at that moment, so after a success both run buttons stay
        // disabled.
        struct Done {
            TFrmMigrate* self;
            ~Done()
            {
                self->m_running = false;
                self->m_cancel->setEnabled(false);
                self->m_close->setEnabled(true);
                self->m_dryRun->setEnabled(!self->m_done);
                self->m_migrate->setEnabled(self->m_checked && !self->m_done);
            }
        } done{this};
        try {
            const Report r = migrate(*m_source, m_mapping, [this](const QString& t, int d, int n) { return progress(t, d, n); },
                                     migrationPhoto);
            // Set as soon as migrate returns, so a failure in the reporting below cannot offer the
            // same import again.
            m_done = true;
            m_report->setPlainText(QStringLiteral("가져왔습니다: %1행\n").arg(r.rowsToWrite()) + r.lines().join(QLatin1Char('\n')));
            m_status->setText(QStringLiteral("가져왔습니다."));
            QString text = QStringLiteral("%1행을 가져왔습니다.").arg(r.rowsToWrite());
            if (!r.totals.isEmpty())
                text += QStringLiteral("\r\r저장된 합계가 내역과 다른 고객이 %1명 있습니다(고치지 않았습니다).\r%2")
                            .arg(r.totals.size())
                            .arg(QDir::toNativeSeparators(r.totalsFile));
            // The rows are already written at this point, so a store error while remembering the
            // mapping is added to the result message instead of making the import look failed.
            try {
                remember(*m_source, m_mapping);
            } catch (const store::Error& e) {
                text += QStringLiteral("\r\r") + e.text();
            }
            Prompter::get().message(text, Prompter::Kind::Information, this);
        } catch (const Cancelled&) {
            m_status->setText(QStringLiteral("취소했습니다. 아무것도 기록하지 않았습니다."));
            Prompter::get().message(QStringLiteral("취소했습니다. 아무것도 기록하지 않았습니다."), Prompter::Kind::Information, this);
        }
    });
}
