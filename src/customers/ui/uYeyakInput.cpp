/*
 * Takes in one reservation and saves it. The constructor builds the boxes and keeps them by field
 * name in m_boxes, through which the list dialog fills them when editing. applyClicked checks date
 * and time, saves under m_num and closes only after the save has gone through. searchClicked opens
 * the shared query Dm->QrTotal, lets the user pick a customer in a second dialog and copies the
 * chosen row into the boxes.
 */
#include "customers/ui/uYeyakInput.h"
#include "base/Clock.h"
#include "base/uCommon.h"
#include "customers/CustomerSearch.h"
#include "customers/Reservations.h"
#include "customers/ui/uYeyakSelect.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/Schema.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

using store::Query;

namespace {

// The schema's size for a Yeyak field, or 0 when the table or field is not found; the line helper
// below takes 0 as no limit.
int fieldSize(const char* field)
{
    const store::TableDef* t = store::findTable(QStringLiteral("Yeyak"));
    const int i = t ? t->fieldIndex(QString::fromLatin1(field)) : -1;
    return i >= 0 ? t->fields[i].size : 0;
}

} // namespace

TFrmYeyakInput::TFrmYeyakInput(qint64 num, QWidget* parent) : QDialog(parent), m_num(num)
{
    setWindowTitle(num ? QStringLiteral("예약 수정") : QStringLiteral("예약 추가"));
    auto* g = new QGridLayout;
    int row = 0;
    // row is captured by reference and moves on after each call, so it always names the next free
    // row.
    auto add = [&](const char* caption, QWidget* w) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        g->addWidget(w, row, 1);
        ++row;
    };
    auto line = [&](const char* field, const char* caption, bool hangul = false) {
        // The QByteArray makes this a comparison of text; two plain char pointers would compare
        // addresses. Only the reservation day gets a DateEdit. The date of receipt is an ordinary
        // line with a byte limit.
        QLineEdit* e = field == QByteArray("YDate") ? new DateEdit(this) : new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(field));
        if (const int size = fieldSize(field); size > 0 && !qobject_cast<DateEdit*>(e))
            e->setValidator(new ByteLimitValidator(size, e));
        if (hangul)
            inputhint::hangul(e);
        m_boxes.insert(QString::fromLatin1(field), e);
        add(caption, e);
        return e;
    };
    line("YDate", "예약일")->setFixedWidth(110);
    QLineEdit* time = line("YTime", "예약시간");
    // Empty places show as underscores, so an untouched box displays "__:__"; timeText turns them
    // into blanks.
    time->setInputMask(QStringLiteral("99:99;_"));
    time->setFixedWidth(70);
    line("gono", " 고객번호")->setFixedWidth(150);
    QLineEdit* name = line("gName", "예약자 성명", true);
    auto* search = new QPushButton(QStringLiteral("검색"), this);
    search->setAutoDefault(false);
    search->setToolTip(QStringLiteral("성명을 입력한 후 검색을 누르면\r\n등록된 고객에서 선택할 수 있습니다."));
    connect(search, &QPushButton::clicked, this, &TFrmYeyakInput::searchClicked);
    // row has already moved past the name: with the name in row 3 it is 4 here, and row - 1 puts
    // the button beside the box.
    g->addWidget(search, row - 1, 2);
    line("Tel", " 전화번호")->setFixedWidth(150);
    line("HandPhone", " 이동전화")->setFixedWidth(150);
    line("GDate", "접수일")->setFixedWidth(110);
    m_damdang = new QComboBox(this);
    // Editable, so a name that is not in the staff table can be entered or shown too.
    m_damdang->setEditable(true);
    m_damdang->setObjectName(QStringLiteral("Damdang"));
    m_damdang->lineEdit()->setValidator(new ByteLimitValidator(fieldSize("Damdang"), m_damdang));
    inputhint::hangul(m_damdang);
    add("담당자", m_damdang);
    line("Bigo", "예약내용", true);
    g->setColumnStretch(1, 1);

    // Every staff member's name, in the table's order.
    store::Table* staff = Dm->DbDamdang;
    // The staff table is shared, and the loop moves its current row; the bookmark puts it back
    // where others left it.
    const store::Table::Bookmark shown = staff->bookmark();
    for (staff->first(); !staff->eof(); staff->next())
        m_damdang->addItem(staff->fieldByName(QStringLiteral("Name")).asString());
    if (staff->bookmarkValid(shown))
        staff->gotoBookmark(shown);
    // Adding the first item to an empty combo box selects it. Without this, a new reservation
    // would start with the first staff member chosen.
    m_damdang->setCurrentIndex(-1);

    auto* apply = new QPushButton(QStringLiteral("적용"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    apply->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TFrmYeyakInput::applyClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addLayout(buttons);
    setMinimumWidth(460);

    const QString today = Clock::todayText();
    box("YDate")->setText(today);
    box("GDate")->setText(today);
    setTabOrder(box("Bigo"), apply);
    setTabOrder(apply, cancel);
    EnterNavigator::install(this);
    inputhint::applyDefaults(this);
    box("YDate")->setFocus();
    Q_UNUSED(name);
}

QString TFrmYeyakInput::timeText() const
{
    // With an input mask text() leaves out the empty places, while displayText keeps all five
    // characters. "1_:30" becomes "1 :30", and an empty box gives "  :  ".
    QString t = box("YTime")->displayText();
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    return t;
}

void TFrmYeyakInput::applyClicked()
{
    // The checks leave the block with a plain return, which is no failure to guarded. This flag
    // turns true only once the save has returned, so it alone decides about closing.
    bool done = false;
    guarded(this, [&] {
        const QString date = static_cast<DateEdit*>(box("YDate"))->dateText();
        // A reservation without a real day would never be listed again.
        if (date.size() != 10 || !QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid()) {
            const bool blank = static_cast<DateEdit*>(box("YDate"))->isBlank();
            Prompter::get().error(QStringLiteral("예약일을 바르게 입력하세요.") + (blank ? QString() : QLatin1Char('\r') + date),
                                  this);
            box("YDate")->setFocus();
            return;
        }
        const QString time = timeText();
        // A reservation without a time is allowed and stored with the blanks. Anything else must
        // be a real time: "25:00" is refused.
        if (time != QLatin1String("  :  ") && !QTime::fromString(time, QStringLiteral("HH:mm")).isValid()) {
            Prompter::get().error(QStringLiteral("예약시간을 바르게 입력하세요.\r%1").arg(time), this);
            box("YTime")->setFocus();
            return;
        }
        Dm->QrTotal->close();
        // The values go by position. The weekday is worked out from the checked date, so the two
        // agree whenever the day is changed.
        reservation::save(m_num, {box("gono")->text(), box("gName")->text(), box("Tel")->text(),
                                  box("HandPhone")->text(), box("GDate")->text(), date, time, common::WeekName(date),
                                  m_damdang->currentText(), box("Bigo")->text()});
        done = true;
    });
    if (done)
        accept();
}

void TFrmYeyakInput::searchClicked()
{
    guarded(this, [this] {
        Query* q = Dm->QrTotal;
        customer::openByName(q, box("gName")->text());
        const QStringList captions = {QStringLiteral("고객번호"), QStringLiteral("성명"), QStringLiteral("전화번호"),
                                      QStringLiteral("이동전화")};
        // Captions also go by position: number, name, phone, mobile. The second bound stops at
        // four, so further columns keep their own caption.
        for (int i = 0; i < q->fieldCount() && i < captions.size(); ++i)
            q->fieldInfo(i).caption = captions[i];
        Dm->DsTotal->refreshColumns();
        q->first();
        {
            // The inner block destroys the selection dialog, whose grid shows this query, before
            // the query is closed below.
            TFrmYeyakSelect dlg(this);
            if (Prompter::get().run(dlg) == QDialog::Accepted && q->active() && !q->isEmpty()) {
                // The customer query has its own field names: Name and TEL1 go into the boxes
                // gName and Tel.
                box("gono")->setText(q->fieldByName(QStringLiteral("gono")).asString());
                box("gName")->setText(q->fieldByName(QStringLiteral("Name")).asString());
                box("Tel")->setText(q->fieldByName(QStringLiteral("TEL1")).asString());
                box("HandPhone")->setText(q->fieldByName(QStringLiteral("HandPhone")).asString());
            }
        }
        q->close();
        // Typing goes on at the phone number, whether or not a customer was chosen.
        box("Tel")->setFocus();
    });
}
