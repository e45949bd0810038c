/*
 * Edits the current row of the shared customer table in a dialog of four tabs, ending in a post or
 * a cancel of that row. The constructor builds the pages first, then binds each box to the field
 * its object name gives, then connects the rules and the keys; later steps use members and lists
 * the page builders fill. Typed values reach the row when the binder is flushed, while the two
 * dates bypass the binder and are written by the save. Rules that compute a value write row and
 * box together through setField.
 */
#include "customers/ui/uGoInput.h"
#include "customers/Birthdays.h"
#include "customers/CustomerRules.h"
#include "customers/ui/uGonoEdit.h"
#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/uCommon.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "settings/ui/uPostFind.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using store::Table;

namespace {

// Dereferences Dm without a test, so it may be called only while the data module exists; execute
// tests Dm itself before its last cancel.
Table* gomast() { return Dm->DbGomast; }

// The object name is more than a label: bindBoxes, setField and findPost use it as the field name,
// so it must match the column. A width of 0 leaves the size to the layout.
QLineEdit* box(QWidget* parent, const char* field, int width = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(field));
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

// The item texts count beyond display: junoLeft looks the sex up by its text, and the calendar
// rules pass the current text to the date calculation. Changing a caption changes what they work
// with.
QComboBox* choice(QWidget* parent, const char* field, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(field));
    c->addItems(items);
    c->setMinimumContentsLength(4);
    return c;
}

// The captions are Hangul and need fromUtf8; the field names elsewhere are plain ASCII, for which
// fromLatin1 is enough.
QLabel* label(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// Several boxes in one grid cell.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> ws, bool stretch = true)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : ws) {
        // The boxes were made as children of the page and now sit one level deeper. bindBoxes
        // still reaches them, because findChildren searches all levels.
        x->setParent(w);
        h->addWidget(x);
    }
    // The stretch takes the spare width, so boxes of fixed width stay together at the left.
    if (stretch)
        h->addStretch(1);
    return w;
}

// The address lines of the postal directory can be longer than the
// customer's fields; the stored part is what fits.
QString fitField(const QString& text, const QString& field)
{
    // A size of 0 or less skips the loop below and returns the text uncut.
    const int size = gomast()->fieldInfo(gomast()->fieldIndex(field)).size;
    QString s = text;
    // Measured in CP949, where a Hangul syllable takes two bytes, not in QString characters. With
    // a size of 5, three syllables (6 bytes) lose one and two (4 bytes) remain. Cutting whole
    // characters keeps a syllable from being split.
    while (size > 0 && codepage::cp949Length(s) > size)
        s.chop(1);
    return s;
}

// A null field gives an empty box instead of a zero, so "no value" and 0 stay distinguishable.
QString figure(const char* field, const char* format)
{
    const store::Field f = gomast()->fieldByName(QString::fromLatin1(field));
    return f.isNull() ? QString() : common::FormatFloat(QString::fromLatin1(format), f.asFloat());
}

} // namespace

TFrmGoInput::TFrmGoInput(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("회원 정보"));
    m_binder = new DbBinder(gomast(), this);
    m_pages = new QTabWidget(this);
    // All four builders must run before bindBoxes, which compares boxes with m_birth and m_marry
    // and would otherwise read unset pointers. The list order is also the tab order, and
    // dateAcceptable relies on the personal page being index 0.
    const QList<Page> pages{personalPage(), workPage(), tradePage(), memoPage()};
    for (const Page& page : pages)
        m_pages->addTab(page.widget, page.title);

    auto* save = new QPushButton(QStringLiteral("저 장"), this);
    auto* cancel = new QPushButton(QStringLiteral("취  소"), this);
    // QDialog makes its push buttons auto-default, so Enter in a box could press one of them. With
    // that off, Enter is free for moving from box to box.
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &TFrmGoInput::saveClicked);
    connect(cancel, &QPushButton::clicked, this, &TFrmGoInput::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pages);
    main->addLayout(buttons);
    resize(680, 440);

    bindBoxes(pages);
    connectRules();
    setKeys(pages);
    // Taken after binding, so text already in the box counts as typed. If the box holds "123456-"
    // and the first key is Backspace, the length kept is 7 and no dash is added; starting from 0
    // would put it straight back.
    m_junoLength = int(m_juno->text().size());
    pages.first().order.first()->setFocus();
}

// ---- 신상정보: name, telephones, resident number, dates, home address ----
TFrmGoInput::Page TFrmGoInput::personalPage()
{
    // Made without a parent; addTab in the constructor hands the page to the tab widget, which
    // then owns it.
    auto* p1 = new QWidget;
    m_gono = box(p1, "Gono", 120);
    // The number changes only through renumberClicked. Click focus still lets it be selected and
    // copied, while Tab passes it by.
    m_gono->setReadOnly(true);
    m_gono->setFocusPolicy(Qt::ClickFocus);
    auto* renumber = new QPushButton(QStringLiteral("변경"), p1);
    auto* name = box(p1, "Name");
    auto* nameEng = box(p1, "NameEng");
    m_tel11 = box(p1, "Tel11", 48);
    m_tel12 = box(p1, "Tel12", 48);
    m_tel13 = box(p1, "Tel13", 48);
    auto* handphone = box(p1, "Handphone");
    m_juno = box(p1, "Juno", 130);
    m_sex = choice(p1, "Sex", {QStringLiteral("남"), QStringLiteral("여")});
    m_birth = new DateEdit(p1);
    m_birth->setObjectName(QStringLiteral("BirthDay"));
    m_birth->setFixedWidth(100);
    m_bEm = choice(p1, "bEm", {QStringLiteral("양"), QStringLiteral("음")});
    m_ybirth = box(p1, "ybirthDay", 100);
    m_nai = box(p1, "Nai", 48);
    m_marry = new DateEdit(p1);
    m_marry->setObjectName(QStringLiteral("MarryDay"));
    m_marry->setFixedWidth(100);
    m_mEm = choice(p1, "mEm", {QStringLiteral("양"), QStringLiteral("음")});
    m_ymarry = box(p1, "yMarryday", 100);
    // This year's dates and the age follow from the dates and calendars
    // chosen; nobody types them, and Enter, Tab and the arrows pass them by.
    for (QLineEdit* e : {m_ybirth, m_nai, m_ymarry}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    m_post1 = box(p1, "Post1", 80);
    auto* find1 = new QPushButton(QStringLiteral("찾기"), p1);
    m_juso11 = box(p1, "Juso11");
    m_juso12 = box(p1, "Juso12");
    auto* email = box(p1, "Email");

    auto* g1 = new QGridLayout(p1);
    g1->addWidget(label(p1, "고객번호"), 0, 0);
    g1->addWidget(row(p1, {m_gono, renumber}), 0, 1);
    g1->addWidget(label(p1, "성    명"), 1, 0);
    g1->addWidget(name, 1, 1);
    g1->addWidget(label(p1, "영문이름"), 1, 2);
    g1->addWidget(nameEng, 1, 3);
    g1->addWidget(label(p1, "자택전화"), 2, 0);
    // The three parts are fields of their own; saveClicked also joins them into Tel1.
    g1->addWidget(row(p1, {m_tel11, label(p1, ")"), m_tel12, label(p1, "-"), m_tel13}), 2, 1);
    g1->addWidget(label(p1, "이동전화"), 2, 2);
    g1->addWidget(handphone, 2, 3);
    g1->addWidget(label(p1, "주민번호"), 3, 0);
    g1->addWidget(m_juno, 3, 1, Qt::AlignLeft);
    g1->addWidget(label(p1, "성    별"), 3, 2);
    g1->addWidget(m_sex, 3, 3, Qt::AlignLeft);
    g1->addWidget(label(p1, "생    일"), 4, 0);
    g1->addWidget(row(p1, {m_birth, m_bEm}), 4, 1);
    g1->addWidget(label(p1, "금년생일"), 4, 2);
    g1->addWidget(row(p1, {m_ybirth, label(p1, "나이"), m_nai}), 4, 3);
    g1->addWidget(label(p1, "기 념 일"), 5, 0);
    g1->addWidget(row(p1, {m_marry, m_mEm}), 5, 1);
    g1->addWidget(label(p1, "금년기념"), 5, 2);
    g1->addWidget(m_ymarry, 5, 3, Qt::AlignLeft);
    g1->addWidget(label(p1, "우편번호"), 6, 0);
    g1->addWidget(row(p1, {m_post1, find1}), 6, 1);
    g1->addWidget(label(p1, "주    소"), 7, 0);
    g1->addWidget(m_juso11, 7, 1, 1, 3);
    g1->addWidget(m_juso12, 8, 1, 1, 3);
    g1->addWidget(label(p1, "E-mail"), 9, 0);
    g1->addWidget(email, 9, 1, 1, 3);
    g1->setColumnStretch(1, 1);
    g1->setColumnStretch(3, 1);
    g1->setRowStretch(10, 1);

    connect(renumber, &QPushButton::clicked, this, &TFrmGoInput::renumberClicked);
    connect(find1, &QPushButton::clicked, this, &TFrmGoInput::findPost1);
    // The lists are, in turn, reading order, Hangul boxes and buttons. The search button is also
    // in the reading order, so the walk stops at it between postal code and address; the number
    // box and the computed boxes are left out.
    return {p1, QStringLiteral("신상정보"),
            {name, nameEng, m_tel11, m_tel12, m_tel13, handphone, m_juno, m_sex, m_birth, m_bEm, m_marry, m_mEm, m_post1,
             find1, m_juso11, m_juso12, email},
            {name, m_juso11, m_juso12},
            {renumber, find1}};
}

// ---- 직장정보: work and its address ----
TFrmGoInput::Page TFrmGoInput::workPage()
{
    auto* p2 = new QWidget;
    auto* jikup = box(p2, "Jikup");
    auto* company = box(p2, "Company");
    auto* jikwi = box(p2, "Jikwi");
    auto* buseo = box(p2, "Buseo");
    auto* tel2 = box(p2, "Tel2");
    auto* fax = box(p2, "Fax");
    m_post2 = box(p2, "Post2", 80);
    auto* find2 = new QPushButton(QStringLiteral("찾기"), p2);
    m_juso21 = box(p2, "Juso21");
    m_juso22 = box(p2, "Juso22");
    auto* g2 = new QGridLayout(p2);
    g2->addWidget(label(p2, "직    업"), 0, 0);
    g2->addWidget(jikup, 0, 1);
    g2->addWidget(label(p2, "직 장 명"), 0, 2);
    g2->addWidget(company, 0, 3);
    g2->addWidget(label(p2, "직    위"), 1, 0);
    g2->addWidget(jikwi, 1, 1);
    g2->addWidget(label(p2, "부    서"), 1, 2);
    g2->addWidget(buseo, 1, 3);
    g2->addWidget(label(p2, "직장전화"), 2, 0);
    g2->addWidget(tel2, 2, 1);
    g2->addWidget(label(p2, "팩스번호"), 2, 2);
    g2->addWidget(fax, 2, 3);
    g2->addWidget(label(p2, "우편번호"), 3, 0);
    g2->addWidget(row(p2, {m_post2, find2}), 3, 1);
    g2->addWidget(label(p2, "주    소"), 4, 0);
    g2->addWidget(m_juso21, 4, 1, 1, 3);
    g2->addWidget(m_juso22, 5, 1, 1, 3);
    g2->setColumnStretch(1, 1);
    g2->setColumnStretch(3, 1);
    g2->setRowStretch(6, 1);

    connect(find2, &QPushButton::clicked, this, &TFrmGoInput::findPost2);
    // Telephone, fax and postal code are missing from the Hangul list, since they do not hold
    // words.
    return {p2, QStringLiteral("직장정보"),
            {jikup, company, jikwi, buseo, tel2, fax, m_post2, find2, m_juso21, m_juso22},
            {jikup, company, jikwi, buseo, m_juso21, m_juso22},
            {find2}};
}

// ---- 거래정보: totals, registration, mailing, staff ----
TFrmGoInput::Page TFrmGoInput::tradePage()
{
    auto* p3 = new QWidget;
    // MoneyEdit is created directly, as box makes only plain line edits, so its object name has to
    // be set by hand.
    auto* outpay = new MoneyEdit(p3);
    outpay->setObjectName(QStringLiteral("Outpay"));
    auto* bonus = new MoneyEdit(p3);
    bonus->setObjectName(QStringLiteral("BonusJanPay"));
    auto* firstDate = box(p3, "FirstDate", 100);
    auto* motive = box(p3, "VisitMotive");
    auto* issueCnt = box(p3, "IssueCnt", 60);
    auto* dmto = choice(p3, "Dmto", {QStringLiteral("자택"), QStringLiteral("직장")});
    auto* dmyn = choice(p3, "Dmyn", {QStringLiteral("발송함"), QStringLiteral("발송안함")});
    // Staff in table order; a blank to clear it, and a stored name of someone
    // no longer listed, so saving does not lose it.
    QStringList staff{QString()};
    {
        Table* d = Dm->DbDamdang;
        // Looked up once for the whole loop. Without such a column the loop does not run, and the
        // list holds just the blank and, if there is one, the stored name.
        const int col = d->fieldIndex(QStringLiteral("Name"));
        for (int r = 0; col >= 0 && r < d->recordCount(); ++r)
            staff << d->valueAt(r, col).toString();
        const QString stored = gomast()->fieldByName(QStringLiteral("Damdang")).asString();
        if (!stored.isEmpty() && !staff.contains(stored))
            staff << stored;
    }
    auto* damdang = choice(p3, "Damdang", staff);
    // The "Info" prefix keeps these three out of the binder: they show Incount, MiPay and LastDate
    // but never write them back. They are filled once here, so a later reload of the binder does
    // not refresh them.
    auto* incount = box(p3, "InfoIncount", 80);
    auto* mipay = box(p3, "InfoMiPay", 100);
    auto* lastDate = box(p3, "InfoLastDate", 100);
    incount->setText(figure("Incount", ",0"));
    mipay->setText(figure("MiPay", ",0;-,0"));
    lastDate->setText(gomast()->fieldByName(QStringLiteral("LastDate")).asString());
    for (QLineEdit* e : {incount, mipay, lastDate}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
    }
    incount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mipay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* g3 = new QGridLayout(p3);
    g3->addWidget(label(p3, "매출금액"), 0, 0);
    g3->addWidget(outpay, 0, 1);
    g3->addWidget(label(p3, "방문횟수"), 0, 2);
    g3->addWidget(incount, 0, 3, Qt::AlignLeft);
    g3->addWidget(label(p3, "적립금액"), 1, 0);
    g3->addWidget(bonus, 1, 1);
    g3->addWidget(label(p3, "미수금액"), 1, 2);
    g3->addWidget(mipay, 1, 3, Qt::AlignLeft);
    g3->addWidget(label(p3, "등 록 일"), 2, 0);
    g3->addWidget(firstDate, 2, 1, Qt::AlignLeft);
    g3->addWidget(label(p3, "최종방문"), 2, 2);
    g3->addWidget(lastDate, 2, 3, Qt::AlignLeft);
    g3->addWidget(label(p3, "방문동기"), 3, 0);
    g3->addWidget(motive, 3, 1);
    g3->addWidget(label(p3, "발급횟수"), 4, 0);
    g3->addWidget(issueCnt, 4, 1, Qt::AlignLeft);
    g3->addWidget(label(p3, "발 송 처"), 5, 0);
    g3->addWidget(dmto, 5, 1, Qt::AlignLeft);
    g3->addWidget(label(p3, "우편발송"), 6, 0);
    g3->addWidget(dmyn, 6, 1, Qt::AlignLeft);
    g3->addWidget(label(p3, "담 당 자"), 7, 0);
    g3->addWidget(damdang, 7, 1, Qt::AlignLeft);
    g3->setColumnStretch(1, 1);
    g3->setColumnStretch(3, 1);
    g3->setRowStretch(8, 1);

    // The read-only figures are not in the reading order, and the page has no buttons to list.
    return {p3, QStringLiteral("거래정보"), {outpay, bonus, firstDate, motive, issueCnt, dmto, dmyn, damdang}, {motive}, {}};
}

// ---- 메모 ----
TFrmGoInput::Page TFrmGoInput::memoPage()
{
    // The memo is a QPlainTextEdit, not a QLineEdit, so bindBoxes needs a loop of its own for it.
    auto* p4 = new QWidget;
    auto* chuimi = box(p4, "Chuimi");
    auto* memo = new QPlainTextEdit(p4);
    memo->setObjectName(QStringLiteral("Memo"));
    auto* g4 = new QGridLayout(p4);
    g4->addWidget(label(p4, "취    미"), 0, 0);
    g4->addWidget(chuimi, 0, 1);
    g4->addWidget(label(p4, "메    모"), 1, 0, Qt::AlignTop);
    g4->addWidget(memo, 1, 1);

    return {p4, QStringLiteral("메모"), {chuimi, memo}, {chuimi, memo}, {}};
}

// Every box to its field, except the read-only "Info" figures and the two
// dates, which saving writes (a blank one as its mask).
void TFrmGoInput::bindBoxes(const QList<Page>& pages)
{
    for (const Page& page : pages) {
        // Finds boxes by type, not from the page lists, so a line edit added to a page is bound
        // even if no list names it. It therefore needs a field's name or the "Info" prefix.
        for (QLineEdit* e : page.widget->findChildren<QLineEdit*>())
            if (!e->objectName().startsWith(QLatin1String("Info")) && e != m_birth && e != m_marry)
                m_binder->bind(e, e->objectName());
        for (QComboBox* c : page.widget->findChildren<QComboBox*>())
            m_binder->bind(c, c->objectName());
        for (QPlainTextEdit* memo : page.widget->findChildren<QPlainTextEdit*>())
            m_binder->bind(memo, memo->objectName());
    }
    // The dates are loaded here by hand, the counterpart of the two setAsString calls in
    // saveClicked. Binding them as well would give each field two writers.
    m_birth->setDateText(gomast()->fieldByName(QStringLiteral("BirthDay")).asString());
    m_marry->setDateText(gomast()->fieldByName(QStringLiteral("MarryDay")).asString());
}

// The resident number fills sex and birthday; the calendars recompute this year's dates.
void TFrmGoInput::connectRules()
{
    // textEdited comes from the user's typing only, not from setText, so the corrections
    // junoEdited makes do not call it again.
    connect(m_juno, &QLineEdit::textEdited, this, &TFrmGoInput::junoEdited);
    connect(m_juno, &QLineEdit::editingFinished, this, [this] { guarded(this, [this] { junoLeft(); }); });
    // activated fires only when the user picks an item. Loading a row therefore recomputes
    // nothing, and a birthday filled in by junoLeft leaves this year's date and the age alone
    // until a calendar is picked.
    connect(m_bEm, &QComboBox::activated, this, &TFrmGoInput::birthCalendarChosen);
    connect(m_mEm, &QComboBox::activated, this, &TFrmGoInput::marryCalendarChosen);
}

// Enter, Tab and the arrows walk each page in reading order; Hangul boxes say so.
void TFrmGoInput::setKeys(const QList<Page>& pages)
{
    for (const Page& page : pages) {
        // Links each box to the one before it within its page; starting at 1 makes an empty or
        // one-box list harmless. No link is made from one page to the next.
        for (int i = 1; i < page.order.size(); ++i)
            setTabOrder(page.order[i - 1], page.order[i]);
        for (QWidget* w : page.hangul)
            inputhint::hangul(w);
        for (QPushButton* b : page.buttons)
            b->setAutoDefault(false);
    }
    inputhint::applyDefaults(this);
    EnterNavigator::install(this);
}

// Typing the sixth digit of "123456" finds a previous length of 5, so the text becomes "123456-"
// with the cursor at 7 and the length kept is 7. Backspace then gives "123456" again, but 7 is not
// below 6 and the dash stays away. Typing a dash after the added one gives "123456--", which is
// cut back to seven characters.
void TFrmGoInput::junoEdited(const QString& text)
{
    QString t = text;
    // Only typing forward to six digits adds the dash: deleting back over it
    // must not bring it straight back.
    if (t.size() == 6 && m_junoLength < 6 && !t.contains(QLatin1Char('-'))) {
        m_juno->setText(t + QLatin1Char('-'));
        m_juno->setCursorPosition(7);
    } else if (t.size() == 8 && t.mid(6, 2) == QLatin1String("--")) {
        // The clerk typed the dash that was already there.
        m_juno->setText(t.left(7));
        m_juno->setCursorPosition(7);
    }
    // Read from the box and not from the argument, because the branches above may have changed the
    // text.
    m_junoLength = int(m_juno->text().size());
}

void TFrmGoInput::junoLeft()
{
    const QString text = m_juno->text().trimmed();
    if (text.isEmpty())
        return;
    // A number that does not check out leaves sex and birthday as they were.
    const common::JuminResult r = common::CheckJumin(text);
    if (!r.ok())
        return;
    // The lookup is by text; a text not in the list gives index -1 and leaves the choice empty.
    m_sex->setCurrentIndex(m_sex->findText(r.sex));
    m_birth->setDateText(r.birthDate);
    // Picking the calendar is what recomputes this year's birthday and the age, so the focus goes
    // there next.
    m_bEm->setFocus();
}

// The row is written first: if it refuses the value with an exception, the box keeps its old text
// and the two still agree. The calendar rules count on this when they catch store::Error.
void TFrmGoInput::setField(QLineEdit* box, const QString& value)
{
    gomast()->fieldByName(box->objectName()).setAsString(value);
    box->setText(value);
}

void TFrmGoInput::birthCalendarChosen()
{
    // Taken from the box, because the BirthDay field does not get the typed date before saving. A
    // blank or half-typed date ends the rule without touching anything.
    const QString birth = m_birth->dateText();
    if (!common::IsDateText(birth))
        return;
    const int year = Clock::today().year();
    // A lunar day that does not exist, or a value the row refuses: the
    // fields stay as they were.
    try {
        if (const auto y = birthdays::thisYearDate(birth, m_bEm->currentText(), year))
            setField(m_ybirth, *y);
        // Tested separately from the date, so the age can still be set when the chosen calendar
        // yields no date this year.
        if (const auto age = birthdays::koreanAge(birth, year))
            setField(m_nai, QString::number(*age));
    } catch (const store::Error&) {
    }
}

// Same rule as for the birthday, but with no age to set. The empty catch means a refused value
// shows no message.
void TFrmGoInput::marryCalendarChosen()
{
    const QString marry = m_marry->dateText();
    if (!common::IsDateText(marry))
        return;
    try {
        if (const auto y = birthdays::thisYearDate(marry, m_mEm->currentText(), Clock::today().year()))
            setField(m_ymarry, *y);
    } catch (const store::Error&) {
    }
}

// A blank date passes, as both dates are optional; anything else must be a complete valid date.
bool TFrmGoInput::dateAcceptable(DateEdit* box, const QString& what)
{
    if (box->isBlank() || common::IsDateText(box->dateText()))
        return true;
    Prompter::get().message(QStringLiteral("%1이 올바른 날짜가 아닙니다.\r\r예: 1985-03-07").arg(what),
                            Prompter::Kind::Warning, this);
    // Both date boxes are on the first page, which must be in front before one of them can take
    // the focus.
    m_pages->setCurrentIndex(0);
    box->setFocus();
    return false;
}

void TFrmGoInput::saveClicked()
{
    guarded(this, [this] {
        // The flush comes first because the telephone parts are read from the row below. If it
        // fails, the dialog stays open with the row still unsaved.
        if (!m_binder->flush())
            return;
        // A half-typed date would reach the birthday refresh as a date.
        if (!dateAcceptable(m_birth, QStringLiteral("생일")) || !dateAcceptable(m_marry, QStringLiteral("기념일")))
            return;
        Table* g = gomast();
        g->fieldByName(QStringLiteral("BirthDay")).setAsString(m_birth->dateText());
        g->fieldByName(QStringLiteral("MarryDay")).setAsString(m_marry->dateText());
        // Composed from the fields, not the boxes, so Tel1 matches the parts posted with it.
        g->fieldByName(QStringLiteral("Tel1"))
            .setAsString(customer::composeTel1(g->fieldByName(QStringLiteral("Tel11")).asString(),
                                               g->fieldByName(QStringLiteral("Tel12")).asString(),
                                               g->fieldByName(QStringLiteral("Tel13")).asString()));
        // accept follows the post, so the dialog reports Accepted only once the row has been
        // posted.
        g->post();
        accept();
    });
}

// Esc and the window's close button also arrive here, since QDialog calls this virtual method for
// both. The editing test skips the cancel when the row is no longer being edited.
void TFrmGoInput::reject()
{
    guarded(this, [] {
        if (gomast()->editing())
            gomast()->cancel();
    });
    QDialog::reject();
}

void TFrmGoInput::renumberClicked()
{
    guarded(this, [this] {
        // What the boxes hold goes into the row first: renumbering sets the
        // row's unsaved values aside and puts them back.
        if (!m_binder->flush())
            return;
        TFrmGonoEdit::execute(this);
        // Runs whether or not the number was changed, so the bound boxes show the row again.
        // Without the flush above it would overwrite typed text with older values. The two dates
        // are not bound and keep what was typed.
        m_binder->load();
    });
}

// Shared by both address blocks. What is in the postal code box goes to the lookup as its starting
// text, and when no address comes back all three boxes stay as they were.
void TFrmGoInput::findPost(QLineEdit* post, QLineEdit* line1, QLineEdit* line2)
{
    guarded(this, [&] {
        const std::optional<PostalAddress> a = TFrmPostFind::lookup(post->text(), this);
        if (!a)
            return;
        // Each part is cut to the size of its own field before it is stored.
        setField(line1, fitField(a->line1, line1->objectName()));
        setField(line2, fitField(a->line2, line2->objectName()));
        setField(post, fitField(a->code, post->objectName()));
        // The cursor goes behind the second address line, so that further typing adds to it.
        line2->setFocus();
        line2->setCursorPosition(int(line2->text().size()));
    });
}

void TFrmGoInput::findPost1() { findPost(m_post1, m_juso11, m_juso12); }

void TFrmGoInput::findPost2() { findPost(m_post2, m_juso21, m_juso22); }

int TFrmGoInput::execute(QWidget* parent)
{
    // Stays Rejected if building or running the dialog fails before a result arrives.
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        // Lives only inside this block, so dialog and binder are gone before the leftover edit is
        // cancelled below.
        TFrmGoInput dlg(parent);
        result = Prompter::get().run(dlg);
    });
    // Whatever happened, the shared row is not left half edited.
    if (Dm && Dm->DbGomast->editing())
        guarded(parent, [] { Dm->DbGomast->cancel(); });
    return result;
}
