/*
 * Shows the reservations of a period from the shared query Dm->QrYeyak, which findClicked opens
 * and the closing dialog closes. The query belongs to the data module, so the slots that work on
 * its rows first test that it is active. Adding and editing run the input dialog and then call
 * activate, which puts both dates back to today and reads again. The printed list and the message
 * window take their rows from the same open query.
 */
#include "customers/ui/uYeyak.h"
#include "messaging/ui/uXroshot.h"
#include "base/Clock.h"
#include "customers/ui/uYeyakInput.h"
#include "customers/Reservations.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "platform/report/Format.h"
#include "platform/report/Report.h"
#include "platform/report/Sources.h"
#include "platform/report/uPreview.h"
#include <QDate>
#include "store/uDm.h"
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using store::Query;

TFrmYeyak::TFrmYeyak(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("예약"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* bar = new QHBoxLayout;
    // Makes a button, connects it and puts it in the bar, so the order of the calls is the order
    // on screen. The connection takes a member of this class; reject is inherited from QDialog and
    // its pointer converts.
    auto button = [&](const char* caption, void (TFrmYeyak::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    QPushButton* add = button("예약", &TFrmYeyak::addClicked);
    QPushButton* edit = button("수정", &TFrmYeyak::editClicked);
    QPushButton* del = button("취소", &TFrmYeyak::cancelClicked);
    QPushButton* find = button("찾기", &TFrmYeyak::findClicked);
    button("출력", &TFrmYeyak::printClicked);
    QPushButton* close = button("닫기", &TFrmYeyak::reject);
    button("메세지", &TFrmYeyak::messageClicked);
    bar->addSpacing(16);
    m_from = new DateEdit(this);
    m_to = new DateEdit(this);
    m_from->setFixedWidth(110);
    m_to->setFixedWidth(110);
    bar->addWidget(m_from);
    bar->addWidget(new QLabel(QStringLiteral("~"), this));
    bar->addWidget(m_to);
    bar->addStretch(1);
    // Enter in either date box acts as a click on the find button.
    for (DateEdit* d : {m_from, m_to})
        connect(d, &QLineEdit::returnPressed, find, &QPushButton::click);

    m_grid = new DbGrid(this);
    m_grid->setDataSet(Dm->QrYeyak, Dm->DsYeyak);
    // A null entry stands for a place that has no button in this dialog.
    ListKeys::install(m_grid, {add, edit, del, close, nullptr});
    auto* main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(m_grid, 1);
    resize(1100, 640);
    // The list is read here as well as on activation, so the grid is filled even before the window
    // is first shown.
    activate();
}

TFrmYeyak::~TFrmYeyak()
{
    // done has normally closed the query already; this covers a dialog destroyed without having
    // been ended.
    if (Dm && Dm->QrYeyak->active())
        Dm->QrYeyak->close();
}

void TFrmYeyak::execute(QWidget* parent)
{
    guarded(parent, [parent] {
        TFrmYeyak dlg(parent);
        dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
        Prompter::get().run(dlg);
    });
}

bool TFrmYeyak::event(QEvent* e)
{
    // Activation also comes back after a message box or another window closes, not only on first
    // showing. The event still goes to QDialog afterwards.
    if (e->type() == QEvent::WindowActivate)
        activate();
    return QDialog::event(e);
}

void TFrmYeyak::done(int result)
{
    if (Dm->QrYeyak->active())
        Dm->QrYeyak->close();
    QDialog::done(result);
}

void TFrmYeyak::activate()
{
    const QString today = Clock::todayText();
    m_from->setDateText(today);
    m_to->setDateText(today);
    findClicked();
}

void TFrmYeyak::findClicked()
{
    guarded(this, [this] {
        Query* q = Dm->QrYeyak;
        reservation::openPeriod(q, m_from->dateText(), m_to->dateText());
        static const QList<QPair<const char*, const char*>> captions = {
            {"gono", "고객번호"}, {"gName", "성명"},     {"Tel", "전화번호"},   {"HandPhone", "이동전화"},
            {"GDate", "접수일"},  {"YDate", "예약일"},   {"YTime", "예약시간"}, {"YWeek", "요일"},
            {"Damdang", "담당자"}, {"Bigo", "내용"}};
        // Runs after openPeriod because it goes over the fields of the opened result. Names are
        // compared without regard to case, and a field missing from the table keeps the caption it
        // has. Num stays in the result but is hidden: editing needs it to name the reservation.
        for (int i = 0; i < q->fieldCount(); ++i) {
            store::FieldInfo& f = q->fieldInfo(i);
            f.visible = f.name.compare(QLatin1String("Num"), Qt::CaseInsensitive) != 0;
            for (const auto& c : captions)
                if (f.name.compare(QLatin1String(c.first), Qt::CaseInsensitive) == 0)
                    f.caption = QString::fromUtf8(c.second);
        }
        // Comes last, once every caption and visibility is set, so that the grid shows them.
        Dm->DsYeyak->refreshColumns();
    });
}

void TFrmYeyak::addClicked()
{
    guarded(this, [this] {
        // Number 0 makes the input dialog add a reservation instead of changing one.
        TFrmYeyakInput dlg(0, this);
        Prompter::get().run(dlg);
    });
    // The window is active again: the list of today.
    activate();
}

void TFrmYeyak::editClicked()
{
    Query* q = Dm->QrYeyak;
    if (!q->active() || q->isEmpty())
        return;
    qint64 num = 0;
    guarded(this, [&] {
        // Kept in a local before the dialog runs, because activate reads the list again and the
        // current row is then another one.
        num = q->fieldByName(QStringLiteral("Num")).asInteger();
        TFrmYeyakInput dlg(num, this);
        // The boxes carry the names of the query's fields, so one list serves both sides. The
        // values replace today's date, which the dialog's constructor put into YDate and GDate.
        for (const char* f : {"gono", "gName", "Tel", "HandPhone", "GDate", "YDate", "YTime", "Bigo"})
            dlg.box(QString::fromLatin1(f))->setText(q->fieldByName(QString::fromLatin1(f)).asString());
        dlg.damdang()->setCurrentText(q->fieldByName(QStringLiteral("Damdang")).asString());
        Prompter::get().run(dlg);
    });
    activate();
    // Back on the row changed, when today's list has it.
    const int col = q->fieldIndex(QStringLiteral("Num"));
    // Rows count from 0 in valueAt but from 1 in setRecNo, so a match at r = 4 becomes record 5.
    // The active test is needed because reading the list again may have failed. Without a match
    // the current row stays where the new read left it.
    for (int r = 0; q->active() && r < q->recordCount(); ++r)
        if (q->valueAt(r, col).toLongLong() == num) {
            q->setRecNo(r + 1);
            break;
        }
}

void TFrmYeyak::cancelClicked()
{
    Query* q = Dm->QrYeyak;
    if (!q->active() || q->isEmpty())
        return;
    guarded(this, [&] {
        if (!Prompter::get().ask(QStringLiteral("예약을 취소 합니다.\r\r취소  할까요?"), Prompter::Kind::Question, this))
            return;
        Dm->QrTotal->close();
        reservation::cancel(q->fieldByName(QStringLiteral("Num")).asInteger());
        findClicked();
    });
}

report::Document TFrmYeyak::document(const QString& from, const QString& to)
{
    using report::Font;
    using report::Mm;
    // "2024-03-05" becomes "0305" for the title; text that is no valid date is printed as it
    // stands, trimmed.
    auto mmdd = [](const QString& date) {
        const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("MMdd")) : date.trimmed();
    };
    report::Report r;
    // A4 landscape is 297 mm wide; less 10 mm on both sides, 277 mm remain, the width used by the
    // title, the rules and the columns together.
    r.page(QPageSize::A4, QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)).title(QStringLiteral("예약자 명단"));
    r.title().height(16).text(Mm{0, 2, 277, 10},
                              QStringLiteral("(%1~%2) 일  예약자 명단").arg(mmdd(from), mmdd(to)), report::Center,
                              Font(16, true));
    r.pageHeader().height(6).expr(Mm{0, 0, 80, 5}, [](const report::Context& c) {
        return report::formatDateTime(c.printed(), QStringLiteral("yyyy-mm-dd hh:nn"));
    }, report::Left, Font(8));
    // Only x and width count here; the bands below set their own height. Each column starts where
    // the one before ends, and the last, 160 + 117, reaches 277.
    const QList<QPair<const char*, Mm>> columns = {
        {"고객성명", Mm{0, 0, 30, 0}},  {"전화번호", Mm{30, 0, 32, 0}}, {"이동전화", Mm{62, 0, 32, 0}},
        {"예약일", Mm{94, 0, 24, 0}},   {"시간", Mm{118, 0, 14, 0}},    {"담당자", Mm{132, 0, 28, 0}},
        {"예약 내용", Mm{160, 0, 117, 0}}};
    report::Band& h = r.columnHeader().height(8).line(Mm{0, 0.5, 277, 0}, 0.3).line(Mm{0, 7.5, 277, 0}, 0.3);
    for (const auto& c : columns)
        h.text(Mm{c.second.x, 2, c.second.w, 5}, QString::fromUtf8(c.first), report::Center, Font(10, true));
    // Matched to the columns by position, so a column added or moved there needs the same change
    // here.
    const char* const fields[] = {"gName", "Tel", "HandPhone", "YDate", "YTime", "Damdang", "Bigo"};
    report::Band& d = r.detail().height(6.5);
    // Text is inset 1 mm on both sides: the first column, 0 to 30, prints from 1 with a width of
    // 28. Entries 3 and 4, the date and the time, are centred.
    for (int i = 0; i < columns.size(); ++i)
        d.field(Mm{columns[i].second.x + 1, 0.7, columns[i].second.w - 2, 5}, QString::fromLatin1(fields[i]), {},
                i == 3 || i == 4 ? report::Center : report::Left, Font(10));
    // The summary band reads this counter by its name; it runs over the whole report, not per
    // page.
    r.count(QStringLiteral("lines"), report::Reset::Report);
    r.summary().height(12).line(Mm{0, 1, 277, 0}, 0.3).expr(Mm{0, 4, 120, 6}, [](const report::Context& c) {
        return QStringLiteral("총 예약자 수 : %1").arg(c.count(QStringLiteral("lines")));
    }, report::Left, Font(11, true));
    r.pageFooter().height(7).pageNumber(Mm{0, 2, 277, 5}, QStringLiteral("%1 / %2"), report::Center, Font(8));
    report::QuerySource src(Dm->QrYeyak);
    return r.layout(src);
}

void TFrmYeyak::printClicked()
{
    // An open query is enough for printing, even one with no rows; sending messages below insists
    // on at least one.
    if (!Dm->QrYeyak->active())
        return;
    guarded(this, [this] { TFrmPreview::show(document(m_from->dateText(), m_to->dateText()), this); });
}

void TFrmYeyak::messageClicked()
{
    Query* q = Dm->QrYeyak;
    if (!q->active() || q->isEmpty()) {
        Prompter::get().info(QStringLiteral("발송할 명단이 없습니다."), this);
        return;
    }
    TFrmXroshot::execute(2, q, this);
}
