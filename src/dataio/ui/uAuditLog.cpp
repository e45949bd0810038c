/*
 * Shows the stored change records in a window, exports them and removes a period of them. The
 * filter boxes are copied into an auditlog::Filter and handed to the LogSet, whose rows reach the
 * grid through a TableModel and whose current row fills the text pane below. Both exports read the
 * same open LogSet, but take the order and visibility of the columns from the grid's header.
 * Removing a period changes what the boxes can offer, so they are refilled before the list is
 * queried again. Construction ends by filling the boxes and running the first query, so every
 * widget those two steps touch has to exist by then.
 */
#include "dataio/ui/uAuditLog.h"
#include "analysis/Export.h"
#include "base/Clock.h"
#include "base/Login.h"
#include "base/ProgramDir.h"
#include "dataio/AuditLog.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Audit.h"
#include "store/Error.h"
#include "store/TableModel.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

using auditlog::LogSet;

namespace {

// Only a caption: the entry carries an empty string as its data, and that is what reaches the
// filter.
const QString kAll = QStringLiteral("(전체)");

} // namespace

TFrmAuditLog::TFrmAuditLog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("변경 기록"));
    // A replaceable function, so a caller can put its own in place before excelClicked() runs. It
    // returns whether a program took the file.
    openDocument = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    m_log = new LogSet(Dm->db(), this);
    m_model = new store::TableModel(m_log, this);

    // Top bar: the filters, then the buttons.
    auto* bar = new QHBoxLayout;
    m_date1 = new DateEdit(this);
    m_date2 = new DateEdit(this);
    for (DateEdit* d : {m_date1, m_date2})
        d->setFixedWidth(100);
    // Seven days counting today: on the 10th the period starts as the 4th to the 10th. The text
    // format is the one purgeClicked() parses.
    m_date1->setDateText(Clock::today().addDays(-6).toString(QStringLiteral("yyyy-MM-dd")));
    m_date2->setDateText(Clock::todayText());
    bar->addWidget(new QLabel(QStringLiteral("기간"), this));
    bar->addWidget(m_date1);
    bar->addWidget(new QLabel(QStringLiteral("~"), this));
    bar->addWidget(m_date2);
    bar->addSpacing(12);
    m_account = new QComboBox(this);
    m_account->setMinimumWidth(120);
    bar->addWidget(new QLabel(QStringLiteral("사용자"), this));
    bar->addWidget(m_account);
    m_table = new QComboBox(this);
    m_table->setMinimumWidth(120);
    m_table->setMaxVisibleItems(20);
    bar->addWidget(new QLabel(QStringLiteral("테이블"), this));
    bar->addWidget(m_table);
    m_gono = new QLineEdit(this);
    m_gono->setFixedWidth(130);
    m_gono->setMaxLength(16);
    bar->addWidget(new QLabel(QStringLiteral("고객번호"), this));
    bar->addWidget(m_gono);
    bar->addSpacing(12);

    // Makes a button, adds it to the bar and records it in m_buttons for button(). With a null
    // slot nothing is connected here: the export button gets a menu and the close button its own
    // connection. Auto-default is off so that Enter in the customer number runs the query without
    // also pressing a button.
    auto addButton = [&](const char* caption, void (TFrmAuditLog::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        if (slot)
            connect(b, &QPushButton::clicked, this, guard(this, [this, slot] { (this->*slot)(); }));
        bar->addWidget(b);
        m_buttons << b;
        return b;
    };
    addButton("조회", &TFrmAuditLog::queryClicked);
    // The same two kinds of file as the analysis lists' pop-up menu.
    QPushButton* out = addButton("내보내기", nullptr);
    m_exportMenu = new QMenu(out);
    connect(m_exportMenu->addAction(QStringLiteral("엑셀 파일 만들기")), &QAction::triggered, this,
            guard(this, [this] { excelClicked(); }));
    connect(m_exportMenu->addAction(QStringLiteral("텍스트 파일 만들기")), &QAction::triggered, this,
            guard(this, [this] { textClicked(); }));
    out->setMenu(m_exportMenu);
    addButton("기간 삭제", &TFrmAuditLog::purgeClicked);
    QPushButton* close = addButton("닫기", nullptr);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("자료수:"), this));
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setMinimumWidth(60);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(m_count);
    // Enter in the customer number asks at once.
    connect(m_gono, &QLineEdit::returnPressed, this, guard(this, [this] { queryClicked(); }));

    // The list above, the selected row's changes below.
    m_grid = new DbGrid(this);
    m_grid->setDataSet(m_log, m_model);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The time has no letters: sized by its digits, not by the field's bytes.
    m_grid->setColumnWidth(0, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"))
                                  + m_grid->cellMargin() + 4);
    m_detail = new QPlainTextEdit(this);
    m_detail->setReadOnly(true);
    m_detail->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The row can change from the keyboard, the mouse or a new query, so the pane follows the data
    // set and not the grid. The body is wrapped in guarded() because it runs straight from a
    // signal.
    connect(m_log, &store::DataSet::currentChanged, this, [this] { guarded(this, [this] { showDetail(); }); });
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_grid);
    split->addWidget(m_detail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto* main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(split, 1);
    resize(1200, 700);

    // The order matters: queryClicked() reads the boxes' current data, so they need their entries
    // first. On this first call both boxes are still empty, which reads as an empty choice and
    // ends on the first entry.
    fillChoices();
    queryClicked();
    m_grid->setFocus();
}

TFrmAuditLog::~TFrmAuditLog() = default;

// The level is checked before the dialog is built, because the constructor already queries the
// records. Past that check the result is whatever guarded() returns, not the dialog's own result
// code.
bool TFrmAuditLog::execute(QWidget* parent)
{
    if (login::currentRestricted()) {
        Prompter::get().info(QStringLiteral("사용권한이 없습니다."), parent);
        return false;
    }
    return guarded(parent, [parent] {
        TFrmAuditLog dlg(parent);
        Prompter::get().run(dlg);
    });
}

// Matches the whole caption exactly; null when no button of the bar has it.
QPushButton* TFrmAuditLog::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

bool TFrmAuditLog::chooseAccount(const QString& account)
{
    // An empty name means the first entry, without a search. For any other name findData()
    // compares the stored data and gives -1 when it is missing; the box then keeps its present
    // choice and the caller gets false.
    const int i = account.isEmpty() ? 0 : m_account->findData(account);
    if (i < 0)
        return false;
    m_account->setCurrentIndex(i);
    return true;
}

bool TFrmAuditLog::chooseTable(const QString& table)
{
    // Searches by the table's name held as data, not by the title the user sees, since
    // fillChoices() stores the two separately.
    const int i = table.isEmpty() ? 0 : m_table->findData(table);
    if (i < 0)
        return false;
    m_table->setCurrentIndex(i);
    return true;
}

void TFrmAuditLog::fillChoices()
{
    // The choices again after a removal; what was chosen stays when it is still there.
    const QString account = m_account->currentData().toString();
    // Both choices are taken before the boxes are cleared, as clear() drops the current data with
    // the entries.
    const QString table = m_table->currentData().toString();
    m_account->clear();
    m_account->addItem(kAll, QString());
    for (const QString& a : auditlog::accounts(*Dm->db()))
        m_account->addItem(a, a);
    m_table->clear();
    m_table->addItem(kAll, QString());
    for (const QString& t : auditlog::tables(*Dm->db()))
        m_table->addItem(auditlog::tableTitle(t), t);
    // The old account may have had records only in the removed period. It is then no longer on
    // offer and the box falls back to the entry for all.
    if (!chooseAccount(account))
        m_account->setCurrentIndex(0);
    if (!chooseTable(table))
        m_table->setCurrentIndex(0);
}

void TFrmAuditLog::queryClicked()
{
    // The filter takes the boxes' data, so the entry for all arrives as an empty string and a
    // table as its name, not its title.
    auditlog::Filter f;
    f.from = m_date1->dateText();
    f.to = m_date2->dateText();
    f.account = m_account->currentData().toString();
    f.table = m_table->currentData().toString();
    f.gono = m_gono->text();
    // A refused period throws here and the list on screen stays.
    m_log->open(f);
    m_count->setText(QLocale(QLocale::Korean).toString(m_log->recordCount()));
    // Called outright so the pane matches the new list without relying on open() to report a
    // change of row.
    showDetail();
}

// Puts one line per entry of currentLines() into the pane. With no open list the pane is emptied,
// so it never keeps the text of an earlier row.
void TFrmAuditLog::showDetail()
{
    m_detail->setPlainText(m_log->active() ? m_log->currentLines().join(QLatin1Char('\n')) : QString());
}

void TFrmAuditLog::excelClicked()
{
    if (!m_log->active())
        return;
    QString path = Prompter::get().saveFile(QStringLiteral("엑셀 파일 만들기"), ProgramDir::path(),
                                            QStringLiteral("엑셀 파일 (*.xlsx)"), this);
    if (path.isEmpty())
        return;
    // The ending is compared without regard to case: "log" becomes "log.xlsx", while "log.XLSX"
    // stays as typed.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QLatin1String(".xlsx");
    // The columns as the grid shows them, in its order and widths.
    QVector<analysis::ExportColumn> columns;
    const QHeaderView* h = m_grid->horizontalHeader();
    // v is the position on screen, and the model knows only logical columns. If logical column 3
    // stands first, v = 0 gives logical = 3, and fieldAt(3) names the field to write. Columns
    // without a field (negative) and hidden ones are left out.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const int f = m_model->fieldAt(logical);
        if (f >= 0 && !h->isSectionHidden(logical))
            columns.append({f, h->sectionSize(logical)});
    }
    analysis::writeXlsx(path, *m_log, columns);
    // The file is already written at this point, so failing to open it is only a notice, with the
    // path for the user to find it.
    if (!openDocument || !openDocument(path))
        Prompter::get().info(QStringLiteral("파일을 만들었습니다. 여는 프로그램을 찾지 못했습니다.\r\r%1")
                                 .arg(QDir::toNativeSeparators(path)),
                             this);
}

void TFrmAuditLog::textClicked()
{
    if (!m_log->active())
        return;
    QString path = Prompter::get().saveFile(QStringLiteral("텍스트 파일 만들기"), ProgramDir::path(),
                                            QStringLiteral("*.TXT"), this);
    if (path.isEmpty())
        return;
    // The same walk over the header as in excelClicked(), but only the field numbers are kept,
    // since a text file has no use for widths.
    QVector<int> fields;
    const QHeaderView* h = m_grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const int f = m_model->fieldAt(logical);
        if (f >= 0 && !h->isSectionHidden(logical))
            fields.append(f);
    }
    analysis::writeText(path, *m_log, fields);
    Prompter::get().info(QStringLiteral("완료되었습니다."), this);
}

// Counts first, asks with that number, then removes. Only the period counts here: the account,
// table and customer boxes narrow neither the count nor the removal, so the number asked about can
// be larger than the one shown above the list.
void TFrmAuditLog::purgeClicked()
{
    const QString from = m_date1->dateText().trimmed(), to = m_date2->dateText().trimmed();
    const int n = auditlog::countPeriod(*Dm->db(), from, to);
    if (n == 0) {
        Prompter::get().info(QStringLiteral("%1 ~ %2 기간의 변경 기록이 없습니다.").arg(from, to), this);
        return;
    }
    if (!Prompter::get().ask(QStringLiteral("%1 ~ %2 기간의 변경 기록 %3건을 삭제하시겠습니까?")
                                 .arg(from, to, QLocale(QLocale::Korean).toString(n)),
                             Prompter::Kind::Question, this))
        return;
    // countPeriod() takes the period as text while purge() takes dates, so the same two strings
    // are parsed here. They were read once at the top, which keeps the question and the removal on
    // one period.
    store::audit::purge(*Dm->db(), QDate::fromString(from, QStringLiteral("yyyy-MM-dd")),
                        QDate::fromString(to, QStringLiteral("yyyy-MM-dd")));
    // The boxes go first: a choice that vanished with the rows falls back to all, and the query
    // then runs with what the boxes really show.
    fillChoices();
    queryClicked();
}
