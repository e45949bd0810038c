/*
 * Picks a report kind and a period, runs them through the data module's shared QrAnalyze query,
 * and lets the user narrow, sort, rearrange, print, chart and export the rows. A choice in the
 * kind box leads to openClicked(), which takes either runDailySummary() or runWith(). Conditions,
 * sorts and deletions rebuild the query through runWith() instead of filtering rows on screen.
 * m_ranKind ties the rows to the kind that produced them, and the actions check it before they
 * touch the query. Columns have two numbers throughout: the logical index, which matches the
 * model, and the visual index, which changes when a header is dragged.
 */
#include "analysis/ui/uAnalyze.h"
#include "analysis/ui/uSalesChart.h"
#include "analysis/DailySummary.h"
#include "analysis/Export.h"
#include "analysis/ui/uIf.h"
#include "analysis/ui/uLabel.h"
#include "messaging/ui/uEmail.h"
#include "messaging/ui/uXroshot.h"
#include "analysis/ui/uTotal.h"
#include "base/Clock.h"
#include "base/IniFile.h"
#include "base/Login.h"
#include "base/ProgramDir.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "platform/report/PrintTable.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace analysis;
using store::Error;
using store::FieldType;
using store::Query;

namespace {

QString iniPath() { return ProgramDir::file(QStringLiteral("Vetly.ini")); }

} // namespace

// Dm must already exist, because buildGrid() creates a query on its database. No report is run
// here, so the grid stays without columns until a kind is chosen.
TFrmAnalyze::TFrmAnalyze(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("분석"));
    openDocument = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    // The widgets are created from top to bottom, and Qt takes the default tab order from the
    // order of creation.
    QLayout* bar = buildBar();
    buildGrid();
    QLayout* bottom = buildBottom();
    auto* main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(m_grid, 1);
    main->addLayout(bottom);
    // This is the size the window falls back to when it is not maximized; it opens maximized.
    resize(1200, 720);
    setWindowState(windowState() | Qt::WindowMaximized);
    m_kind->setFocus();
}

// Top bar: the row count, the buttons, the kind, the period, the orientation.
QLayout* TFrmAnalyze::buildBar()
{
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("자료수:"), this));
    m_count = new QLabel(QStringLiteral("0"), this);
    m_count->setMinimumWidth(60);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(m_count);
    bar->addSpacing(8);
    auto addButton = [&](const char* caption, void (TFrmAnalyze::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a date
        // field could press one of them. With TabFocus a mouse click also leaves the keyboard
        // focus where it was, for example in the grid.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        if (slot)
            connect(b, &QPushButton::clicked, this, guard(this, [this, slot] { (this->*slot)(); }));
        bar->addWidget(b);
        // button() searches this list by caption, so a button created outside this helper would
        // not be found.
        m_buttons << b;
        return b;
    };
    addButton("열기", &TFrmAnalyze::openClicked);
    addButton("필드고정", &TFrmAnalyze::fixClicked);
    addButton("출력", &TFrmAnalyze::printClicked);
    addButton("그래프", &TFrmAnalyze::chartClicked);
    // With a null slot the helper makes no connection. The button goes to reject() instead, which
    // ends in done(), where the query is closed.
    QPushButton* close = addButton("닫기", nullptr);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // They hand the customer list over to the e-mail and SMS windows: on
    // for the customer kind only.
    addButton("메일", &TFrmAnalyze::mailClicked)->setEnabled(false);
    addButton("메세지", &TFrmAnalyze::messageClicked)->setEnabled(false);
    bar->addSpacing(12);

    m_kind = new QComboBox(this);
    // Items are added in kind order because kind() returns the box's index directly as the kind
    // number.
    for (int k = 0; k < kKindCount; ++k)
        m_kind->addItem(analysis::kind(k).title);
    m_kind->setPlaceholderText(QStringLiteral("선택하세요"));
    // Adding the first item to an empty box selects it. Going back to -1 shows the placeholder and
    // makes kind() report that nothing is chosen.
    m_kind->setCurrentIndex(-1);
    m_kind->setMinimumWidth(200);
    m_kind->setMaxVisibleItems(kKindCount);
    // The activated signal comes only from the user's choice, so the setCurrentIndex() call in
    // kindChosen() does not start a second run. It also fires when the same kind is picked again,
    // which runs that kind afresh without its conditions.
    connect(m_kind, &QComboBox::activated, this, [this](int i) { guarded(this, [this, i] { kindChosen(i); }); });
    bar->addWidget(m_kind);

    m_date1 = new DateEdit(this);
    m_date2 = new DateEdit(this);
    for (DateEdit* d : {m_date1, m_date2}) {
        d->setFixedWidth(100);
        d->setDateText(Clock::todayText());
    }
    bar->addWidget(m_date1);
    bar->addWidget(new QLabel(QStringLiteral("~"), this));
    bar->addWidget(m_date2);
    bar->addSpacing(12);
    // Neither orientation is checked at the start, and printClicked() does nothing until one of
    // them is.
    m_portrait = new QRadioButton(QStringLiteral("세로인쇄"), this);
    m_landscape = new QRadioButton(QStringLiteral("가로인쇄"), this);
    bar->addWidget(m_portrait);
    bar->addWidget(m_landscape);
    bar->addStretch(1);
    return bar;
}

// The caption is also the key for menuAction(), so changing a caption means changing the matching
// lookup in updateMenu().
QAction* TFrmAnalyze::addMenuAction(QMenu* menu, const char* caption, void (TFrmAnalyze::*slot)())
{
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    connect(a, &QAction::triggered, this, guard(this, [this, slot] { (this->*slot)(); }));
    m_actions << a;
    return a;
}

// The grid and its pop-up menu.
void TFrmAnalyze::buildGrid()
{
    m_grid = new DbGrid(this);
    m_nothing = new Query(Dm->db(), QStringLiteral("Nothing"), this);
    m_nothingModel = new store::TableModel(m_nothing, this);
    m_grid->setDataSet(m_nothing, m_nothingModel);
    m_grid->setToolTip(QStringLiteral("마우스 오른쪽 버튼 메뉴 있음"));
    // Once headers can be dragged, the visual order differs from the model's. Code that walks the
    // columns as shown has to go through logicalIndex().
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);

    m_menu = new QMenu(this);
    addMenuAction(m_menu, "조건지정", &TFrmAnalyze::conditionClicked);
    QMenu* sortMenu = m_menu->addMenu(QStringLiteral("자료 정렬"));
    // The submenu's own action is registered too, so that updateMenu() can disable both sort
    // directions at once.
    m_actions << sortMenu->menuAction();
    addMenuAction(sortMenu, "오름차순", &TFrmAnalyze::sortAscending);
    addMenuAction(sortMenu, "내림차순", &TFrmAnalyze::sortDescending);
    m_menu->addSeparator();
    addMenuAction(m_menu, "엑셀 파일 만들기", &TFrmAnalyze::excelClicked);
    addMenuAction(m_menu, "텍스트 파일 만들기", &TFrmAnalyze::textClicked);
    addMenuAction(m_menu, "우편 라벨 인쇄", &TFrmAnalyze::labelClicked);
    m_menu->addSeparator();
    addMenuAction(m_menu, "평균 합계", &TFrmAnalyze::totalClicked);
    m_menu->addSeparator();
    addMenuAction(m_menu, "현재필드 숨기기", &TFrmAnalyze::hideColumn);
    addMenuAction(m_menu, "숨긴필드 보이기", &TFrmAnalyze::showColumns);
    connect(m_menu, &QMenu::aboutToShow, this, &TFrmAnalyze::updateMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The column has to be stored before popup(), because aboutToShow runs updateMenu(), which
        // may read it through currentField().
        m_menuColumn = m_grid->columnAt(at.x());
        m_menu->popup(m_grid->viewport()->mapToGlobal(at));
    });
}

// Bottom bar: the gauge, the conditions, the sort.
QLayout* TFrmAnalyze::buildBottom()
{
    m_gauge = new QProgressBar(this);
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_conditionList = new QListWidget(this);
    m_sortList = new QListWidget(this);
    // The height is four text lines plus 12 pixels: a font 16 pixels high gives 4 * 16 + 12 = 76.
    for (QListWidget* l : {m_conditionList, m_sortList})
        l->setFixedHeight(4 * fontMetrics().height() + 12);
    m_conditionList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_conditionMenu = new QMenu(this);
    addMenuAction(m_conditionMenu, "조건 삭제", &TFrmAnalyze::deleteCondition);
    connect(m_conditionList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // deleteCondition() works on the current row, so a right click first moves it to the line
        // under the mouse. A click on empty space leaves the current row as it was.
        if (QListWidgetItem* it = m_conditionList->itemAt(at))
            m_conditionList->setCurrentItem(it);
        m_conditionMenu->popup(m_conditionList->viewport()->mapToGlobal(at));
    });
    auto* bottom = new QHBoxLayout;
    auto* gaugeBox = new QVBoxLayout;
    gaugeBox->addStretch(1);
    gaugeBox->addWidget(m_gauge);
    bottom->addLayout(gaugeBox, 1);
    bottom->addWidget(m_conditionList, 2);
    bottom->addWidget(m_sortList, 1);
    return bottom;
}

// Covers a window that is destroyed without passing through done(). Dm is tested because the data
// module may already be gone by then.
TFrmAnalyze::~TFrmAnalyze()
{
    if (Dm && Dm->QrAnalyze->active())
        Dm->QrAnalyze->close();
}

void TFrmAnalyze::execute(QWidget* parent)
{
    // The dialog is built inside the guarded callable, so an exception from its constructor takes
    // the same way out as one from running it.
    guarded(parent, [parent] {
        TFrmAnalyze dlg(parent);
        Prompter::get().run(dlg);
    });
}

// Whenever the window becomes active again without being maximized, it is maximized once more.
bool TFrmAnalyze::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !isMaximized())
        showMaximized();
    return QDialog::event(e);
}

// Accept, reject and the window's close button all end here, so the shared query does not stay
// open for its next user.
void TFrmAnalyze::done(int result)
{
    if (Dm && Dm->QrAnalyze->active())
        Dm->QrAnalyze->close();
    QDialog::done(result);
}

QPushButton* TFrmAnalyze::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

QAction* TFrmAnalyze::menuAction(const QString& caption) const
{
    for (QAction* a : m_actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

int TFrmAnalyze::kind() const { return m_kind->currentIndex(); }

// Walks the visual positions, so the names come out in the dragged order. Printing, the text
// export and the saved layout depend on that order.
QStringList TFrmAnalyze::gridFields(bool withHidden) const
{
    QStringList out;
    const QHeaderView* h = m_grid->horizontalHeader();
    const Query* q = Dm->QrAnalyze;
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!withHidden && h->isSectionHidden(logical))
            continue;
        const int f = Dm->DsAnalyze->fieldAt(logical);
        if (f >= 0)
            out << q->fieldInfo(f).name;
    }
    return out;
}

void TFrmAnalyze::setCurrentColumn(const QString& field)
{
    // Goes from field name to query field index to model column; a name that leads to no column
    // changes nothing.
    const int col = Dm->DsAnalyze->columnOf(Dm->QrAnalyze->fieldIndex(field));
    if (col < 0)
        return;
    m_menuColumn = col;
    // With no current cell the row is -1 and becomes 0. On an empty list no cell can be made
    // current, so m_menuColumn alone carries the choice.
    const int row = std::max(0, m_grid->currentIndex().row());
    if (row < Dm->DsAnalyze->rowCount())
        m_grid->setCurrentIndex(Dm->DsAnalyze->index(row, col));
}

int TFrmAnalyze::currentField() const
{
    if (!Dm->QrAnalyze->active())
        return -1;
    const QModelIndex i = m_grid->currentIndex();
    // The current cell decides the column. The right-clicked column counts only when there is no
    // current cell, as on an empty list, where a condition may still need to be set or replaced.
    return Dm->DsAnalyze->fieldAt(i.isValid() ? i.column() : m_menuColumn);
}

QString TFrmAnalyze::currentFieldName() const
{
    const int f = currentField();
    return f < 0 ? QString() : Dm->QrAnalyze->fieldInfo(f).name;
}

bool TFrmAnalyze::sortable() const
{
    // The last test matters because runWith() takes its kind from the box, not from the list on
    // screen. If a newly chosen kind failed to run, the old list stays visible, but its fields
    // must not be used for the new kind.
    return Dm->QrAnalyze->active() && m_ranKind >= 0 && m_ranKind < kDailySummary && m_ranKind == kind();
}

void TFrmAnalyze::setGauge(int done, int total)
{
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty total becomes 1.
    // Events are handled at each multiple of 200 and at the end: for 450 rows, at 200, 400 and
    // 450. User input is held back so that a click cannot start another run halfway through.
    m_gauge->setRange(0, std::max(1, total));
    m_gauge->setValue(done);
    // The window keeps painting while a long walk goes on.
    if (done % 200 == 0 || done == total)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---- Running a kind ----------------------------------------------------------------

void TFrmAnalyze::kindChosen(int index)
{
    m_kind->setCurrentIndex(index);
    button(QStringLiteral("메세지"))->setEnabled(index == kCustomers);
    button(QStringLiteral("메일"))->setEnabled(index == kCustomers);
    // Conditions and sort name fields of the previous kind, so they are dropped before
    // openClicked() passes the conditions on.
    m_conditions.clear();
    m_sort.reset();
    m_conditionList->clear();
    m_sortList->clear();
    openClicked();
}

void TFrmAnalyze::openClicked()
{
    if (kind() < 0) {
        Prompter::get().info(QStringLiteral("분석 종류를 선택하세요."), this);
        return;
    }
    if (kind() == kDailySummary) {
        runDailySummary();
        return;
    }
    // Opening again keeps the conditions but drops the sort, and reads the period from the date
    // boxes anew.
    runWith(m_conditions, std::nullopt);
}

// The conditions argument may refer to m_conditions itself, as it does from openClicked() and
// sortBy(). The member must therefore not be cleared or changed before the query is built and the
// assignment below is reached.
void TFrmAnalyze::runWith(const QList<Condition>& conditions, const std::optional<Sort>& sort)
{
    const int k = kind();
    Request r;
    r.kind = k;
    r.from = m_date1->dateText();
    r.to = m_date2->dateText();
    r.conditions = conditions;
    r.sort = sort;
    Query* q = Dm->QrAnalyze;
    // The same kind again keeps the column the user is working on.
    const QString column = m_ranKind == k ? currentFieldName() : QString();
    // A refused period or value throws here and the list on screen stays.
    buildQuery(*q, r);
    // From here the old list is gone. If open() throws, -1 stays in place, so printing, exporting
    // and sorting refuse to work on a query that has no result.
    m_ranKind = -1;
    q->open();
    m_ranKind = k;
    m_conditions = conditions;
    m_sort = sort;
    applyTitles(*q, k);
    showResult();
    Dm->DsAnalyze->refreshColumns();
    // The natural order comes back first, because applySavedLayout() reads the present order and
    // would otherwise start from the previous list's dragging. The remembered column is selected
    // last, once the columns are settled.
    resetColumns();
    applySavedLayout(k);
    if (!column.isEmpty())
        setCurrentColumn(column);
    showConditions();
    m_sortList->clear();
    if (m_sort)
        m_sortList->addItem(sortLine(k, *m_sort));
    updateCount();
}

void TFrmAnalyze::runDailySummary()
{
    if (login::currentRestricted()) {
        Prompter::get().info(QStringLiteral("사용권한이 없습니다."), this);
        return;
    }
    const QString from = m_date1->dateText(), to = m_date2->dateText();
    // Both dates are checked before any summary step runs, so a refused date leaves the list on
    // screen and its period untouched.
    checkPeriodDate(from, QStringLiteral("시작"));
    checkPeriodDate(to, QStringLiteral("종료"));
    setGauge(0, DailySummary::kSteps);
    DailySummary(*Dm).run(from, to, [this](int step, int total) { setGauge(step, total); });
    // Kept apart from the date boxes, which can be edited after the run, so that the chart covers
    // the days that were really summed.
    m_summaryFrom = from;
    m_summaryTo = to;
    // As in runWith(), the kind is unset while the query is reopened, so a failure does not leave
    // an old kind attached to it.
    m_ranKind = -1;
    DailySummary::openResult(*Dm->QrAnalyze);
    m_ranKind = kDailySummary;
    // The summary takes no conditions, sort or saved layout.
    m_conditions.clear();
    m_sort.reset();
    showResult();
    Dm->DsAnalyze->refreshColumns();
    resetColumns();
    showConditions();
    m_sortList->clear();
    updateCount();
}

void TFrmAnalyze::chartClicked()
{
    const QString title = m_ranKind >= 0 ? analysis::kind(m_ranKind).title : QString();
    if (m_ranKind == kDailySummary) {
        const QDate from = QDate::fromString(m_summaryFrom, Qt::ISODate), to = QDate::fromString(m_summaryTo, Qt::ISODate);
        const QList<DayTotals> days = DailySummary::result(*Dm->db());
        const QString period = QStringLiteral("기간: %1 ~ %2").arg(m_summaryFrom, m_summaryTo);
        const ChartData services = analysis::servicesChart(days, from, to), payments = analysis::paymentsChart(days, from, to);
        // The chart data is captured by value, so each builder holds its own copy and needs
        // neither the query nor these local variables when it is called.
        TFrmSalesChart::execute(this, title, period,
                                {[services] { return salescharts::servicesChart(services); },
                                 [payments] { return salescharts::paymentsChart(payments); }});
        return;
    }
    if (m_ranKind == kGoodsSales) {
        // The ten products come from the rows of the open query, so the conditions in force shape
        // the chart, and their number is added to the period line.
        const auto top = analysis::topProducts(*Dm->QrAnalyze, 10);
        if (top.isEmpty()) {
            Prompter::get().info(QStringLiteral("그래프로 볼 판매 내역이 없습니다."), this);
            return;
        }
        QString period = QStringLiteral("기간: %1 ~ %2").arg(m_date1->dateText(), m_date2->dateText());
        if (!m_conditions.isEmpty())
            period += QStringLiteral("  (조건 %1개 적용)").arg(m_conditions.size());
        TFrmSalesChart::execute(this, title, period, {[top] { return salescharts::topProductsChart(top); }});
        return;
    }
    Prompter::get().info(QStringLiteral("그래프는 일별 매출 현황과 기간 상품 판매 현황에서 볼 수 있습니다."), this);
}

void TFrmAnalyze::showResult()
{
    if (m_grid->dataSet() != Dm->QrAnalyze)
        m_grid->setDataSet(Dm->QrAnalyze, Dm->DsAnalyze);
}

// Goes through the logical columns in ascending order and puts each at its own position. Columns 0
// to l - 1 are already in place and are not disturbed by moving column l.
void TFrmAnalyze::resetColumns()
{
    QHeaderView* h = m_grid->horizontalHeader();
    for (int l = 0; l < h->count(); ++l) {
        if (h->isSectionHidden(l)) {
            h->showSection(l);
            if (m_hiddenWidths.contains(l))
                h->resizeSection(l, m_hiddenWidths.value(l));
        }
        h->moveSection(h->visualIndex(l), l);
    }
    // The widths are keyed by column number, which stands for another field once another kind is
    // shown, so they must not outlive the list.
    m_hiddenWidths.clear();
}

void TFrmAnalyze::applySavedLayout(int k)
{
    if (!QFileInfo::exists(iniPath()))
        return;
    const IniFile ini(iniPath());
    // Hidden columns are included so that the layout is arranged over the whole set of fields.
    const QList<LayoutColumn> columns = arrange(gridFields(true), readLayout(ini, k));
    QHeaderView* h = m_grid->horizontalHeader();
    for (int i = 0; i < columns.size(); ++i) {
        const int logical = Dm->DsAnalyze->columnOf(Dm->QrAnalyze->fieldIndex(columns[i].field));
        if (logical < 0)
            continue;
        // Filling positions from the left keeps the finished ones in place. With A, B, C on screen
        // and C, A, B saved, moving C to 0 already gives C, A, B, and the next two moves change
        // nothing. A negative width means the column keeps the one it has.
        h->moveSection(h->visualIndex(logical), i);
        if (columns[i].width >= 0)
            h->resizeSection(logical, columns[i].width);
    }
}

// List rows and m_conditions share the same order, which lets deleteCondition() use the row number
// as the index. m_ranKind must be set beforehand, because it is passed along to word each line.
void TFrmAnalyze::showConditions()
{
    m_conditionList->clear();
    for (const Condition& c : std::as_const(m_conditions))
        m_conditionList->addItem(conditionLine(m_ranKind, c));
}

void TFrmAnalyze::updateCount()
{
    const Query* q = Dm->QrAnalyze;
    // The Korean locale groups thousands, so 12345 rows read 12,345; a closed query counts as 0.
    m_count->setText(QLocale(QLocale::Korean).toString(q->active() ? q->recordCount() : 0));
}

// ---- Buttons ----------------------------------------------------------------------

void TFrmAnalyze::fixClicked()
{
    if (!sortable())
        return;
    QList<LayoutColumn> columns;
    const QHeaderView* h = m_grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const int f = Dm->DsAnalyze->fieldAt(logical);
        if (f < 0)
            continue;
        // Qt reports size 0 for a hidden section, and applySavedLayout() would apply that 0. The
        // width from before hiding is stored instead, so a hidden column is saved as an ordinary
        // one and appears again on the next run.
        const int width = h->isSectionHidden(logical) ? m_hiddenWidths.value(logical, h->defaultSectionSize())
                                                      : h->sectionSize(logical);
        columns.append({Dm->QrAnalyze->fieldInfo(f).name, width});
    }
    IniFile ini(iniPath());
    writeLayout(ini, m_ranKind, columns);
    if (!ini.save())
        throw Error(QStringLiteral("설정 파일에 기록할 수 없습니다.\r%1").arg(ini.errorString()));
}

void TFrmAnalyze::printClicked()
{
    if (!Dm->QrAnalyze->active() || m_ranKind < 0)
        return;
    const std::optional<QString> title = Prompter::get().input(
        QStringLiteral("레포트 제목"), QStringLiteral("레포트 제목을 입력하세요"), analysis::kind(m_ranKind).title, this);
    // No value means the prompt was cancelled; an empty title is still a value and prints.
    if (!title)
        return;
    if (!m_portrait->isChecked() && !m_landscape->isChecked())
        return;
    TQRPrintTable table;
    table.dataSet = Dm->QrAnalyze;
    // Without the argument hidden columns are left out, so the paper shows the same columns in the
    // same order as the grid.
    table.fields = gridFields();
    table.title = *title;
    table.orientation = m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    table.paperSize = QPageSize::A4;
    table.margins = QMarginsF(10, 10, 12, 12);
    table.parent = this;
    table.print(true);
}

// ---- The grid's pop-up menu ---------------------------------------------------------

void TFrmAnalyze::updateMenu()
{
    // Three levels decide the items: open needs any list, column also needs a current field, and
    // rangeable needs a list that takes conditions. On the daily summary, exporting and hiding are
    // available while conditions and sorting stay disabled.
    const bool open = Dm->QrAnalyze->active() && m_ranKind >= 0;
    const int f = currentField();
    const bool column = open && f >= 0;
    const bool rangeable = sortable() && f >= 0;
    bool number = false;
    if (column) {
        const FieldType t = Dm->QrAnalyze->fieldInfo(f).type;
        number = t == FieldType::Integer || t == FieldType::Float;
    }
    // These lookups are dereferenced directly, so each caption must match one registered in
    // buildGrid() exactly.
    menuAction(QStringLiteral("조건지정"))->setEnabled(rangeable);
    menuAction(QStringLiteral("자료 정렬"))->setEnabled(rangeable);
    menuAction(QStringLiteral("엑셀 파일 만들기"))->setEnabled(open);
    menuAction(QStringLiteral("텍스트 파일 만들기"))->setEnabled(open);
    menuAction(QStringLiteral("우편 라벨 인쇄"))->setEnabled(open && m_ranKind == kCustomers);
    menuAction(QStringLiteral("평균 합계"))->setEnabled(number);
    menuAction(QStringLiteral("현재필드 숨기기"))->setEnabled(column);
    menuAction(QStringLiteral("숨긴필드 보이기"))->setEnabled(open);
}

void TFrmAnalyze::conditionClicked()
{
    if (!sortable())
        return;
    const QString field = currentFieldName();
    if (field.isEmpty())
        return;
    // Called before the dialog opens, so that an exception from it comes before the user has typed
    // a range.
    checkConditionRoom(m_conditions);
    const int k = m_ranKind;
    const QModelIndex cell = m_grid->currentIndex();
    const QString from = cell.isValid() ? cell.data().toString() : QString();
    TFrmIf dlg(columnTitle(k, field), from,
               [this, field](const QString& a, const QString& b) { applyCondition(field, a, b); }, this);
    Prompter::get().run(dlg);
}

void TFrmAnalyze::applyCondition(const QString& field, const QString& from, const QString& to)
{
    if (!sortable())
        return;
    // Works on a copy: if the condition or the run is refused, m_conditions still describes the
    // earlier list. A new condition also drops the sort, while sortBy() keeps the conditions.
    QList<Condition> list = m_conditions;
    addCondition(list, makeCondition(m_ranKind, field, from, to));
    runWith(list, std::nullopt);
}

void TFrmAnalyze::sortBy(const QString& field, bool descending)
{
    if (!sortable())
        return;
    runWith(m_conditions, Sort{schemaField(m_ranKind, field), descending});
}

void TFrmAnalyze::sortAscending()
{
    if (currentField() >= 0)
        sortBy(currentFieldName(), false);
}

void TFrmAnalyze::sortDescending()
{
    if (currentField() >= 0)
        sortBy(currentFieldName(), true);
}

void TFrmAnalyze::excelClicked()
{
    if (!Dm->QrAnalyze->active() || m_ranKind < 0)
        return;
    QString path = Prompter::get().saveFile(QStringLiteral("엑셀 파일 만들기"), ProgramDir::path(),
                                            QStringLiteral("엑셀 파일 (*.xlsx)"), this);
    if (path.isEmpty())
        return;
    // The test ignores case: "list" becomes "list.xlsx", and "LIST.XLSX" stays as it is.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QLatin1String(".xlsx");
    // The columns as the grid shows them, in its order and widths.
    QVector<ExportColumn> columns;
    const QHeaderView* h = m_grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const int f = Dm->DsAnalyze->fieldAt(logical);
        if (f >= 0 && !h->isSectionHidden(logical))
            columns.append({f, h->sectionSize(logical)});
    }
    writeXlsx(path, *Dm->QrAnalyze, columns, [this](int done, int total) { setGauge(done, total); });
    // The file is already written at this point, so a missing or failing opener only leads to a
    // message with its path.
    if (!openDocument || !openDocument(path))
        Prompter::get().info(QStringLiteral("파일을 만들었습니다. 여는 프로그램을 찾지 못했습니다.\r\r%1")
                                 .arg(QDir::toNativeSeparators(path)),
                             this);
}

void TFrmAnalyze::textClicked()
{
    if (!Dm->QrAnalyze->active() || m_ranKind < 0)
        return;
    QString path = Prompter::get().saveFile(QStringLiteral("텍스트 파일 만들기"), ProgramDir::path(),
                                            QStringLiteral("*.TXT"), this);
    if (path.isEmpty())
        path = ProgramDir::file(QStringLiteral("text"));
    // Every grid column in its order, hidden ones too.
    QVector<int> fields;
    // The names are turned back into query field indexes, because the writer takes indexes in
    // output order.
    for (const QString& f : gridFields(true))
        fields.append(Dm->QrAnalyze->fieldIndex(f));
    writeText(path, *Dm->QrAnalyze, fields, [this](int done, int total) { setGauge(done, total); });
    Prompter::get().info(QStringLiteral("완료되었습니다."), this);
}

void TFrmAnalyze::labelClicked()
{
    if (!Dm->QrAnalyze->active() || m_ranKind != kCustomers)
        return;
    TFrmlabel dlg(Dm->QrAnalyze, this);
    Prompter::get().run(dlg);
}

void TFrmAnalyze::messageClicked()
{
    // The button is enabled by the kind chosen in the box, which says nothing about whether its
    // run succeeded. The list itself is therefore checked here for kind and rows; mailClicked()
    // does the same.
    if (!Dm->QrAnalyze->active() || Dm->QrAnalyze->isEmpty() || m_ranKind != kCustomers)
        return;
    TFrmXroshot::execute(1, Dm->QrAnalyze, this);
}

void TFrmAnalyze::mailClicked()
{
    if (!Dm->QrAnalyze->active() || Dm->QrAnalyze->isEmpty() || m_ranKind != kCustomers)
        return;
    TFrmEmail::execute(analysis::mailRecipients(*Dm->QrAnalyze, [this](int done, int total) {
                           m_gauge->setMaximum(total);
                           m_gauge->setValue(done);
                       }),
                       this);
}

void TFrmAnalyze::totalClicked()
{
    // currentField() returns -1 for a closed query, so no separate check for an open one is
    // needed. The type test repeats the menu's rule because the slot can also be called directly.
    const int f = currentField();
    if (f < 0)
        return;
    const FieldType t = Dm->QrAnalyze->fieldInfo(f).type;
    if (t != FieldType::Integer && t != FieldType::Float)
        return;
    const Totals sum = totals(*Dm->QrAnalyze, f);
    TFrmTotal dlg(Dm->QrAnalyze->fieldInfo(f).caption, sum.sumText, sum.averageText, this);
    Prompter::get().run(dlg);
}

void TFrmAnalyze::hideColumn()
{
    const int f = currentField();
    if (f < 0)
        return;
    const int col = Dm->DsAnalyze->columnOf(f);
    QHeaderView* h = m_grid->horizontalHeader();
    if (h->isSectionHidden(col))
        return;
    // The width has to be read before hiding, since a hidden section reports 0.
    m_hiddenWidths.insert(col, h->sectionSize(col));
    h->hideSection(col);
    // The next shown column becomes current, so the menu works on what is seen.
    const QModelIndex cur = m_grid->currentIndex();
    // Starts at the right-hand neighbour and wraps round to the left. With five columns and the
    // last one hidden, v starts at 5 and 5 % 5 gives position 0. If no other column is shown, the
    // loop finds nothing and the current column stays.
    for (int v = h->visualIndex(col) + 1; v < h->count() * 2; ++v) {
        const int l = h->logicalIndex(v % h->count());
        if (!h->isSectionHidden(l)) {
            m_menuColumn = l;
            if (cur.isValid())
                m_grid->setCurrentIndex(Dm->DsAnalyze->index(cur.row(), l));
            break;
        }
    }
}

// Unlike resetColumns(), this leaves the dragged order alone and restores only visibility and
// widths.
void TFrmAnalyze::showColumns()
{
    QHeaderView* h = m_grid->horizontalHeader();
    for (int l = 0; l < h->count(); ++l)
        if (h->isSectionHidden(l)) {
            h->showSection(l);
            if (m_hiddenWidths.contains(l))
                h->resizeSection(l, m_hiddenWidths.value(l));
        }
    m_hiddenWidths.clear();
}

void TFrmAnalyze::deleteCondition()
{
    const int row = m_conditionList->currentRow();
    // With no line selected the row is -1. The list must also still accept conditions, because the
    // shortened set is run again at once, without a sort.
    if (row < 0 || row >= m_conditions.size() || !sortable())
        return;
    QList<Condition> list = m_conditions;
    list.removeAt(row);
    runWith(list, std::nullopt);
}
