/*
 * Finds one customer by number, name, pet name or either phone number, and leaves the shared
 * Dm->DbGomast on that customer's record. The dialog returns only accepted or rejected, so the
 * table's position is the real answer. A number is looked up directly and accepts at once; the
 * other searches fill the shared Dm->QrTotal and turn to a result page, where the chosen row's
 * Gono is looked up in DbGomast. Both ways of closing pass through done(), which remembers the
 * search kind and closes the query.
 */
#include "customers/ui/uGoFind.h"
#include "customers/CustomerRules.h"
#include "customers/CustomerSearch.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("FindGo");
const QString kKey = QStringLiteral("0");
// Used when the ini file has no stored choice and when setItem() is given one out of range.
constexpr int kDefaultItem = TFrmGoFind::ByTel;

QString iniPath() { return ProgramDir::file(QStringLiteral("Vetly.ini")); }

// What one kind of list search needs: the query to open, the column captions and the message for
// an empty result. Captions are matched to the query's fields by position, so their order must
// follow the field order of that search.
struct Search {
    customer::SearchBy by;
    QStringList captions;
    const char* none;
};

// ByNumber never gets here, because findClicked() handles it first; the default branch therefore
// serves ByName.
const Search& search(int item)
{
    static const Search name{customer::SearchBy::Name,
                             {QStringLiteral("고객번호"), QStringLiteral("고객성명"), QStringLiteral("자택번호")},
                             "찾은 고객이 없습니다."};
    static const Search pet{customer::SearchBy::Pet,
                            {QStringLiteral("동물종류"), QStringLiteral("동물이름"), QStringLiteral("고객번호"),
                             QStringLiteral("고객성명"), QStringLiteral("자택번호")},
                            "찾은 동물이 없습니다."};
    static const Search tel{customer::SearchBy::Tel,
                            {QStringLiteral("고객번호"), QStringLiteral("고객성명"), QStringLiteral("자택번호")},
                            "찾은 고객이 없습니다."};
    static const Search mobile{customer::SearchBy::Mobile,
                               {QStringLiteral("고객번호"), QStringLiteral("고객성명"), QStringLiteral("이동전화")},
                               "찾은 고객이 없습니다."};
    switch (item) {
    case TFrmGoFind::ByPet:
        return pet;
    case TFrmGoFind::ByTel:
        return tel;
    case TFrmGoFind::ByMobile:
        return mobile;
    default:
        return name;
    }
}

void say(const QString& text, QWidget* parent) { Prompter::get().message(text, Prompter::Kind::Information, parent); }

} // namespace

TFrmGoFind::TFrmGoFind(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("고객찾기"));
    m_pages = new QStackedWidget(this);

    // Search page.
    auto* searchPage = new QWidget;
    auto* group = new QGroupBox(QStringLiteral("검색 조건"), searchPage);
    auto* radios = new QVBoxLayout(group);
    m_items = new QButtonGroup(this);
    const char* const names[] = {"고객번호", "고객성명", "동물이름", "전화번호", "이동전화"};
    // The loop index becomes the button id, which item() returns and the By... constants are
    // compared with. The captions must stay in the order of those constants.
    for (int i = 0; i < int(std::size(names)); ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(names[i]), group);
        m_items->addButton(r, i);
        radios->addWidget(r);
    }
    m_text = new QLineEdit(searchPage);
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->setMaxLength(40);
    auto* find = new QPushButton(QStringLiteral("찾아라"), searchPage);
    auto* cancel = new QPushButton(QStringLiteral("취 소"), searchPage);
    // In a QDialog, Enter in the text field would also press an auto-default button, running the
    // search a second time after returnPressed.
    find->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, &TFrmGoFind::findClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_text, &QLineEdit::returnPressed, this, &TFrmGoFind::findClicked);
    // idClicked comes only from a user's click, not from setChecked(), which is why setItem()
    // updates the hint itself.
    connect(m_items, &QButtonGroup::idClicked, this, [this] {
        updateInputHint();
        m_text->setFocus();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(find);
    buttons->addWidget(cancel);
    auto* sp = new QVBoxLayout(searchPage);
    sp->addWidget(group);
    sp->addWidget(m_text);
    sp->addLayout(buttons);
    m_pages->addWidget(searchPage);

    // Result page.
    m_grid = new DbGrid;
    m_grid->setDataSet(Dm->QrTotal, Dm->DsTotal);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TFrmGoFind::chooseResult);
    m_pages->addWidget(m_grid);

    auto* main = new QVBoxLayout(this);
    main->addWidget(m_pages);
    resize(460, 320);

    IniFile ini(iniPath());
    setItem(ini.readInteger(kSection, kKey, kDefaultItem));
    m_pages->setCurrentIndex(0);
    m_text->setFocus();
}

int TFrmGoFind::item() const { return m_items->checkedId(); }

void TFrmGoFind::setItem(int item)
{
    // A hand-edited or outdated ini value can be anything. Without this check button(item) would
    // return null for an unknown id and the next line would crash.
    if (item < ByNumber || item > ByMobile)
        item = kDefaultItem;
    m_items->button(item)->setChecked(true);
    updateInputHint();
}

bool TFrmGoFind::showingResults() const { return m_pages->currentIndex() == 1; }

void TFrmGoFind::updateInputHint()
{
    if (item() == ByName || item() == ByPet) {
        inputhint::hangul(m_text);
    } else {
        m_text->setProperty("hangulInput", false);
        inputhint::latin(m_text);
    }
}

// The returns inside the lambda leave only the lambda. The dialog stays open unless accept() or
// reject() was called, so a failed search can be corrected and repeated.
void TFrmGoFind::findClicked()
{
    guarded(this, [this] {
        const QString text = m_text->text().trimmed();
        const int it = item();
        if (text.isEmpty()) {
            // Only the pet search closes on an empty text; the others wait for one.
            if (it == ByPet)
                reject();
            return;
        }
        if (it == ByNumber) {
            const std::optional<QString> gono = customer::formatNumber(text, customer::numberWidth());
            if (!gono) {
                Prompter::get().message(QStringLiteral("고객번호는 숫자로만 입력하세요."), Prompter::Kind::Warning,
                                        this);
                m_text->setFocus();
                m_text->selectAll();
                return;
            }
            store::Table* g = Dm->DbGomast;
            // The key is matched against the current index, so this must come before findKey().
            // The shared table stays on this index afterwards.
            g->setIndexName(QStringLiteral("IGONO"));
            if (g->findKey({*gono}))
                accept();
            else
                say(QStringLiteral("해당고객이 없습니다."), this);
            return;
        }
        const Search& s = search(it);
        store::Query* q = Dm->QrTotal;
        customer::openSearch(q, s.by, text);
        // An empty result never reaches the grid page; the query is closed and the user stays at
        // the text field.
        if (q->isEmpty()) {
            q->close();
            say(QString::fromUtf8(s.none), this);
            m_text->setFocus();
            return;
        }
        showResults(s.captions);
    });
}

void TFrmGoFind::showResults(const QStringList& captions)
{
    store::Query* q = Dm->QrTotal;
    // Stops at the shorter of the two: with three captions and five fields, fields 0 to 2 are
    // renamed and 3 and 4 keep their captions.
    for (int i = 0; i < q->fieldCount() && i < captions.size(); ++i)
        q->fieldInfo(i).caption = captions[i];
    Dm->DsTotal->refreshColumns(); // the grid fits its columns to the new captions
    q->first();
    m_pages->setCurrentIndex(1);
    m_grid->setFocus();
}

void TFrmGoFind::chooseResult()
{
    guarded(this, [this] {
        store::Query* q = Dm->QrTotal;
        // Row numbers start at 1, so a lower one means there is no current row to choose.
        if (!q->active() || q->recNo() < 1)
            return;
        // Taken before q->close(), after which the row can no longer be read.
        const QString gono = q->fieldByName(QStringLiteral("Gono")).asString();
        store::Table* g = Dm->DbGomast;
        g->setIndexName(QStringLiteral("IGONO"));
        if (!g->findKey({gono})) {
            // Removed since the list was read.
            say(QStringLiteral("해당고객이 없습니다."), this);
            return;
        }
        q->close();
        accept();
    });
}

bool TFrmGoFind::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_grid && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return is the main key, Enter the one on the keypad. Returning true keeps the key from
        // the grid and the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseResult();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// accept() and reject() both end here, so the search kind is remembered even after a cancel.
void TFrmGoFind::done(int r)
{
    IniFile ini(iniPath());
    ini.writeInteger(kSection, kKey, item());
    // A choice that cannot be remembered is not worth a message.
    ini.save();
    if (Dm && Dm->QrTotal->active())
        Dm->QrTotal->close();
    QDialog::done(r);
}

int TFrmGoFind::execute(QWidget* parent)
{
    // Stays Rejected if the guarded body fails before run() delivers a result, so the caller then
    // sees a cancel.
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        TFrmGoFind dlg(parent);
        result = Prompter::get().run(dlg);
    });
    return result;
}
