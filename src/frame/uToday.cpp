/*
 * Shows the day's report as a two-column tree and passes an opened line on to its owner. refresh
 * reads the report, then rebuilds the tree from nothing through section and line, which store the
 * plain caption, the target and the customer number in item data. activate reads the last two back
 * and calls open; lines finds a section by its stored caption. Items live until the next refresh,
 * so pointers to them must not be kept.
 */
#include "frame/uToday.h"
#include "analysis/SalesChart.h"
#include "base/Clock.h"
#include "platform/Guard.h"
#include "store/uDm.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item roles start after Qt::UserRole itself, which section headings use for their plain
// caption.
constexpr int kTargetRole = Qt::UserRole + 1;
constexpr int kGonoRole = Qt::UserRole + 2;

QString won(double v) { return analysis::amountText(v) + QStringLiteral("원"); }

// Qt counts Monday as 1 and Sunday as 7, hence the minus one: a Wednesday gives 3 and so names[2],
// 수.
QString weekday(const QDate& d)
{
    static const char* const names[] = {"월", "화", "수", "목", "금", "토", "일"};
    return QString::fromUtf8(names[d.dayOfWeek() - 1]);
}

// Enter and Return open the line, as a click does.
class TodayTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Returning after the signal keeps the base class from handling the key too, which on some
    // platforms would activate the line twice. The slot may also rebuild the tree, so the item is
    // not touched again.
    void keyPressEvent(QKeyEvent* e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentItem()) {
            Q_EMIT itemActivated(currentItem(), 0);
            return;
        }
        QTreeWidget::keyPressEvent(e);
    }
};

} // namespace

TFrmToday::TFrmToday(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmToday"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    m_title = new QLabel(this);
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    m_title->setFont(f);
    v->addWidget(m_title);
    m_tree = new TodayTree(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIndentation(10);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    v->addWidget(m_tree, 1);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { guarded(this, [this, it] { activate(it); }); });
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* it) { guarded(this, [this, it] { activate(it); }); });
    setMinimumWidth(300);
}

// A negative count means no count in the heading: 3 gives "오늘 예약 (3)", -1 just the caption. The
// plain caption is stored too, so that lines() finds the section whatever the count.
QTreeWidgetItem* TFrmToday::section(const QString& caption, int count)
{
    auto* s = new QTreeWidgetItem(m_tree);
    s->setText(0, count >= 0 ? QStringLiteral("%1 (%2)").arg(caption).arg(count) : caption);
    s->setData(0, Qt::UserRole, caption);
    QFont f = m_tree->font();
    f.setBold(true);
    s->setFont(0, f);
    // Spanning takes effect only for an item already in a tree, which the constructor argument
    // above provides.
    s->setFirstColumnSpanned(true);
    s->setBackground(0, QColor(0xe8, 0xee, 0xf6));
    s->setFlags(Qt::ItemIsEnabled);
    return s;
}

QTreeWidgetItem* TFrmToday::line(QTreeWidgetItem* sec, const QString& left, const QString& right, Target target,
                                 const QString& gono)
{
    auto* it = new QTreeWidgetItem(sec);
    it->setText(0, left);
    it->setText(1, right);
    it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    it->setData(0, kTargetRole, int(target));
    it->setData(0, kGonoRole, gono);
    it->setToolTip(0, right.isEmpty() ? left : left + QStringLiteral("  ") + right);
    return it;
}

void TFrmToday::refresh(bool withMoney)
{
    const QDate today = Clock::today();
    m_withMoney = withMoney;
    m_report = analysis::todayReport(*Dm->db(), today);
    const analysis::TodayReport& r = m_report;
    m_title->setText(QStringLiteral("오늘  %1 (%2)").arg(today.toString(Qt::ISODate), weekday(today)));
    // clear() deletes the items, so the current line is remembered by its text and looked up again
    // at the end. If that text has changed, no line is restored; of two equal lines the first is
    // taken.
    const QString current = m_tree->currentItem() ? m_tree->currentItem()->text(0) : QString();
    m_tree->clear();

    if (withMoney) {
        QTreeWidgetItem* s = section(QStringLiteral("오늘 매출"), -1);
        const QList<QPair<QString, double>> kinds{
            {QStringLiteral("동물분양"), r.sales.pet},  {QStringLiteral("상품판매"), r.sales.goods},
            {QStringLiteral("시술"), r.sales.grooming}, {QStringLiteral("진료"), r.sales.clinic},
            {QStringLiteral("교배"), r.sales.breeding}, {QStringLiteral("호텔"), r.sales.hotel},
            {QStringLiteral("매출합계"), r.sales.total}, {QStringLiteral("현금"), r.sales.cash},
            {QStringLiteral("카드"), r.sales.card},     {QStringLiteral("미수"), r.sales.owing},
            {QStringLiteral("적립금 사용·지급"), r.sales.points},
        };
        for (const auto& k : kinds) {
            QTreeWidgetItem* it = line(s, k.first, won(k.second), Sales);
            if (k.first == QLatin1String("매출합계")) {
                QFont f = m_tree->font();
                f.setBold(true);
                it->setFont(0, f);
                it->setFont(1, f);
            }
        }
    }

    QTreeWidgetItem* s = section(QStringLiteral("오늘 예약"), int(r.reservations.size()));
    for (const auto& y : r.reservations)
        line(s, QStringLiteral("%1  %2").arg(y.time, y.name), y.what, Reservation, y.gono);

    s = section(QStringLiteral("생일·기념일 (7일 안)"), int(r.greetings.size()));
    for (const auto& g : r.greetings) {
        const QDate d = QDate::fromString(g.date, Qt::ISODate);
        line(s, QStringLiteral("%1(%2)  %3").arg(d.toString(QStringLiteral("MM-dd")), weekday(d), g.name), g.kind, Customer,
             g.gono);
    }

    s = section(QStringLiteral("호텔 퇴실 예정"), int(r.dueOut.size()));
    // Comparing text works because ISO dates run from year to day with fixed width. A guest due
    // yesterday gets the date with 지남, otherwise the line says 오늘.
    for (const auto& h : r.dueOut)
        line(s, QStringLiteral("%1  %2").arg(h.name, h.petName),
             h.outTime < today.toString(Qt::ISODate) ? h.outTime + QStringLiteral(" 지남") : QStringLiteral("오늘"), Customer,
             h.gono);

    s = section(QStringLiteral("적정재고 미달"), int(r.lowStock.size()));
    for (const auto& p : r.lowStock)
        line(s, p.name, QStringLiteral("%1 / %2").arg(analysis::amountText(p.stock), analysis::amountText(p.proper)), Products);

    if (withMoney) {
        s = section(QStringLiteral("미수금"), -1);
        line(s, QStringLiteral("고객 %1명").arg(r.owingCustomers), won(r.owing), Customer);
    }

    // Root decoration is off, so sections have no arrow to open them and are expanded here.
    m_tree->expandAll();
    if (!current.isEmpty()) {
        const auto found = m_tree->findItems(current, Qt::MatchExactly | Qt::MatchRecursive, 0);
        if (!found.isEmpty())
            m_tree->setCurrentItem(found.first());
    }
}

// Gives an empty list for a section that is absent, as the money sections are when amounts are
// hidden. Left and right text are joined by a tab, which is left out when the right side is empty.
QStringList TFrmToday::lines(const QString& caption) const
{
    QStringList out;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* s = m_tree->topLevelItem(i);
        if (s->data(0, Qt::UserRole).toString() != caption)
            continue;
        for (int c = 0; c < s->childCount(); ++c) {
            const QTreeWidgetItem* it = s->child(c);
            out << (it->text(1).isEmpty() ? it->text(0) : it->text(0) + QLatin1Char('\t') + it->text(1));
        }
    }
    return out;
}

// Headings have no parent item and are ignored, as is a click before open is set. Both values are
// read from the item before open runs, since the main window refreshes the panel afterwards and so
// deletes the item.
void TFrmToday::activate(QTreeWidgetItem* item)
{
    if (!item || !item->parent() || !open)
        return;
    const auto target = Target(item->data(0, kTargetRole).toInt());
    if (target != None)
        open(target, item->data(0, kGonoRole).toString());
}
