/*
 * Runs a bulk send of text or voice messages: log in, load the recipients, split them into batches
 * and submit these one after another. Control passes through the service's callbacks: bind leads
 * to userInfo and then to moneyStatus, whose answer decides whether the send buttons open. Each
 * submit ends in submitted, which goes on to the next batch, asks for the batch's status or tries
 * again. The grid model ticks rows directly in m_list, the same list from which buildBatches makes
 * the plan. m_sending spans the whole run, holds the window open and bars a second run, since both
 * tabs share one request, plan and batch position.
 */
#include "messaging/ui/uXroshot.h"

#include "base/Clock.h"
#include "base/CodePage.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "base/uCommon.h"
#include "messaging/Emoticons.h"
#include "messaging/ServicePages.h"
#include "messaging/XroshotAnswers.h"
#include "messaging/ui/uWebPage.h"
#include "platform/DbControls.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/DataSet.h"
#include "store/Query.h"
#include "store/TableModel.h"
#include "store/uDm.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace messaging;

// The recipient grid: "순번", "선택" (a check box), "성명", "이동전화",
// "전화번호", over the window's list so a tick is the row's own flag.
class RecipientModel : public QAbstractTableModel {
public:
    // Keeps a reference to the window's vector, not a copy. The vector must outlive the model, and
    // whoever replaces its contents has to call reload() afterwards.
    RecipientModel(QVector<Recipient>& rows, QObject* parent) : QAbstractTableModel(parent), m_rows(rows) {}

    void reload()
    {
        // The caller has already put the new rows in place. The reset makes the view drop its old
        // indexes and ask for the row count again.
        beginResetModel();
        endResetModel();
    }
    void selectAll(bool on)
    {
        for (Recipient& r : m_rows)
            r.selected = on;
        // An empty list has no last row to name, so nothing is announced. Otherwise one signal
        // covers the tick column from first row to last instead of one signal per row.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 1), index(int(m_rows.size()) - 1, 1), {Qt::CheckStateRole});
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // Cells have no children in a table, so a valid parent gets zero rows.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Also turns away an index past the present end of the vector, which at() must not be
        // given.
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Recipient& r = m_rows.at(index.row());
        // The tick column answers this role and has no text; for DisplayRole it falls through to
        // the default case below.
        if (role == Qt::CheckStateRole && index.column() == 1)
            return r.selected ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole && index.column() == 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0: return index.row() + 1;
        case 2: return r.name;
        case 3: return r.mobile;
        case 4: return r.home;
        default: return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // The check state of the tick column is all that can be edited. It goes straight into the
        // window's list, so the next send sees it without copying anything back.
        if (!index.isValid() || index.column() != 1 || role != Qt::CheckStateRole)
            return false;
        m_rows[index.row()].selected = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The base flags leave a cell enabled and selectable; the added one lets a click on the
        // box reach setData with CheckStateRole.
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == 1)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, o, role);
        static const char* const titles[] = {"순번", "선택", "성명", "이동전화", "전화번호"};
        return section >= 0 && section < 5 ? QString::fromUtf8(titles[section]) : QVariant();
    }

private:
    QVector<Recipient>& m_rows;
};

namespace {

const QString kClientAddress = QStringLiteral("127.0.0.1");
const QString kFullMessage = QStringLiteral("더 이상 입력 할 수 없습니다.");

QString iniPath() { return ProgramDir::file(QStringLiteral("Vetly.ini")); }

// buildTextTab reads exactly 30 entries, five to a row, so adding or removing one means changing
// the loop bound there as well.
const char* const kEmoticons[] = {
    "*^^*",     "♡.♡",        "@_@",       "☞_☜",       "ㅠ.ㅠ",
    "↖(^-^)↗", "*♥o♥*",       "Θ_Θ",       "(( > < ))", "q.p",
    "(*^ㅡ^*)", "(⌒.^)^ε^)", "~o~",       "⊙.⊙",       "T.T",
    "^____^",   "^_~♥",       "(g_g)",     "(o).(o)",   "`_`",
    "(*^▽^*)", "(^*^)kiss",  "(-.-)Zz",   "★.★",       "(!_!)",
    "@[_]~~",   "＼(`0`ㆀ)",  "@_O",       "┏(` `)┛",   "@)-)-"};
// Read as 28 entries, seven to a row, by a fixed loop in buildTextTab; the two must be changed
// together.
const char* const kSymbols[] = {"『", "』", "※", "☆", "★", "→", "←", "↑", "↓", "↔", "◁", "◀", "▷", "▶",
                                "♡", "♥", "♧", "◈", "▣", "↗", "↙", "↖", "↘", "♨", "☏", "☎", "☜", "☞"};
// The position in this list is the theme number given to emoticons::openTheme and emoticons::add,
// so reordering would file new texts under other themes. Entry 0 stands for all themes and is
// refused when saving.
const char* const kThemes[] = {"전체",      "사랑&우정", "엽기&유머", "축하&안부",
                               "위로&격려", "날씨&계절", "안내&홍보", "기타"};

QLabel* label(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

QPushButton* button(const char* text, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    // Push buttons in a QDialog are auto-default, so Enter in a line edit could press one of them.
    // Switching that off leaves Enter to the boxes themselves.
    b->setAutoDefault(false);
    return b;
}

// Thousands are separated, so 1000 reads 1,000 as in the starting text of the voice counter.
QString grouped(int n) { return common::FormatFloat(QStringLiteral(",0"), n); }

} // namespace

// The data set is borrowed and may be null or closed; readListClicked checks for that before it
// reads.
TFrmXroshot::TFrmXroshot(int source, store::DataSet* rows, QWidget* parent)
    : QDialog(parent), m_source(source), m_rows(rows), m_settings(XroshotSettings::load())
{
    setWindowTitle(QStringLiteral("크로샷 메세지  전송 프로그램 "));
    setModal(true);

    auto* top = new QHBoxLayout;
    m_id = new QLineEdit(this);
    m_id->setMaxLength(30);
    m_id->setFixedWidth(130);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_password->setFixedWidth(130);
    // Enter here logs in instead of moving on.
    m_password->setProperty("enterActs", true);
    m_login = button("크로샷 접속", this);
    QPushButton* close = button("닫기", this);
    QPushButton* member = button("개인정보 변경", this);
    QPushButton* result = button("전송결과 확인", this);
    QPushButton* charge = button("이용요금 조회", this);
    QPushButton* join = button("신규가입", this);
    top->addWidget(label("아이디", this));
    top->addWidget(m_id);
    top->addWidget(label("비밀번호", this));
    top->addWidget(m_password);
    top->addWidget(m_login);
    top->addWidget(close);
    top->addStretch(1);
    for (QPushButton* b : {member, result, charge, join})
        top->addWidget(b);
    connect(m_login, &QPushButton::clicked, this, &TFrmXroshot::loginClicked);
    connect(close, &QPushButton::clicked, this, &TFrmXroshot::reject);
    connect(member, &QPushButton::clicked, this, &TFrmXroshot::memberPageClicked);
    connect(result, &QPushButton::clicked, this, &TFrmXroshot::resultPageClicked);
    connect(charge, &QPushButton::clicked, this, &TFrmXroshot::chargePageClicked);
    connect(join, &QPushButton::clicked, this, &TFrmXroshot::joinClicked);
    // After a login Enter does nothing here, and while one is under way loginClicked itself turns
    // the call away, so repeated Enter cannot bind twice.
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (!m_bound)
            loginClicked();
    });

    // The tabs have to be built before anything below touches m_text or m_voice, because the
    // builders create those boxes. The page order must also agree with LogTab, by which
    // finishSending brings the log to the front.
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildListTab(), QStringLiteral("전송 명단  "));
    m_tabs->addTab(buildTextTab(), QStringLiteral("문자  메세지   "));
    m_tabs->addTab(buildVoiceTab(), QStringLiteral("음성 메세지  "));
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    m_tabs->addTab(m_log, QStringLiteral("메세지 로그(Log)  "));

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_tabs, 1);

    // Enter moves on from the id and the subjects, Up/Down move between the
    // boxes; the message boxes keep their own keys.
    EnterNavigator::install(this, true);
    inputhint::hangul(m_text.subject);
    inputhint::hangul(m_text.body);
    inputhint::hangul(m_voice.subject);
    inputhint::hangul(m_voice.body);
    inputhint::applyDefaults(this);

    // Both stay off until moneyStatusArrived has found the account fit for sending.
    m_text.send->setEnabled(false);
    m_voice.send->setEnabled(false);

    // done() writes these same three values back under the same names, so a change here needs its
    // counterpart there. The password is not among them.
    const IniFile ini(iniPath());
    const QString key = QStringLiteral("0");
    m_id->setText(ini.readString(QStringLiteral("id"), key));
    m_text.callback->setText(ini.readString(QStringLiteral("stel"), key));
    m_voice.callback->setText(ini.readString(QStringLiteral("ttel"), key));

    // Delivery results come on the service's own schedule; once the window
    // is gone the connection goes with it.
    connect(&xroshotService(), &XroshotService::deliveryResult, this, &TFrmXroshot::deliveryArrived);

    resize(1100, 660);
}

TFrmXroshot::~TFrmXroshot()
{
    // QrSms lives in the shared Dm and not in this window, so a list opened by themeChosen would
    // otherwise stay open after the window is gone.
    if (Dm && Dm->QrSms->active())
        Dm->QrSms->close();
}

void TFrmXroshot::execute(int source, store::DataSet* rows, QWidget* parent)
{
    // Building and running both lie inside guarded, so an exception from either passes through it.
    // The dialog is on the stack and is destroyed, with its recipient list, as soon as the modal
    // run returns.
    guarded(parent, [&] {
        TFrmXroshot dlg(source, rows, parent);
        Prompter::get().run(dlg);
    });
}

QWidget* TFrmXroshot::buildListTab()
{
    auto* page = new QWidget(this);
    auto* bar = new QHBoxLayout;
    QPushButton* read = button("발송 명단 읽기", page);
    QPushButton* all = button("전체 선택", page);
    QPushButton* none = button("선택 해제", page);
    m_count = new QLabel(QStringLiteral("0"), page);
    m_count->setMinimumWidth(60);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_loadProgress = new QProgressBar(page);
    m_loadProgress->setVisible(false);
    bar->addWidget(read);
    bar->addWidget(all);
    bar->addWidget(none);
    bar->addSpacing(20);
    bar->addWidget(label("발송인원", page));
    bar->addWidget(m_count);
    bar->addWidget(m_loadProgress, 1);
    bar->addStretch(1);
    connect(read, &QPushButton::clicked, this, &TFrmXroshot::readListClicked);
    connect(all, &QPushButton::clicked, this, &TFrmXroshot::selectAllClicked);
    connect(none, &QPushButton::clicked, this, &TFrmXroshot::unselectAllClicked);

    m_grid = new QTableView(page);
    m_model = new RecipientModel(m_list, this);
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {60, 44, 160, 130, 130};
    for (int c = 0; c < 5; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto* v = new QVBoxLayout(page);
    v->addLayout(bar);
    v->addWidget(m_grid, 1);
    return page;
}

// Creates the boxes that the text and voice tabs have in common and stores them in tab. The
// handler below keeps a reference to tab, so it has to be a member of the window and not a local.
// Caption, click handler and placing of the boxes are left to the calling builder.
void TFrmXroshot::buildMessageBoxes(MessageTab& tab, int limit, const QString& counterText)
{
    tab.limit = limit;
    tab.subject = new QLineEdit(this);
    tab.subject->setMaxLength(50);
    tab.body = new QPlainTextEdit(this);
    tab.counter = new QLabel(counterText, this);
    tab.counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tab.callback = new QLineEdit(this);
    tab.callback->setMaxLength(20);
    // Digits alone can be typed or pasted, so a number with hyphens is refused. An empty box
    // passes here and is caught in startSending.
    tab.callback->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), tab.callback));
    tab.send = new QPushButton(this);
    tab.send->setAutoDefault(false);
    tab.progress = new QProgressBar(this);
    tab.progress->setValue(0);
    connect(tab.body, &QPlainTextEdit::textChanged, this, [this, &tab] { bodyChanged(tab); });
}

QWidget* TFrmXroshot::scheduleRow(MessageTab& tab)
{
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    tab.schedule = new QCheckBox(QStringLiteral("예약발송"), row);
    tab.date = new DateEdit(row);
    tab.date->setFixedWidth(100);
    tab.hour = new QComboBox(row);
    // Texts run from 00 to 23, so in this list the index equals the hour; scheduleToggled selects
    // by index, while startSending reads the text.
    for (int i = 0; i < 24; ++i)
        tab.hour->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    tab.hour->setCurrentText(QStringLiteral("09"));
    tab.minute = new QComboBox(row);
    // Minutes go in steps of ten, from 00 to 50.
    for (int i = 0; i < 60; i += 10)
        tab.minute->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    h->addWidget(tab.schedule);
    h->addWidget(tab.date);
    h->addWidget(tab.hour);
    h->addWidget(label("시", row));
    h->addWidget(tab.minute);
    h->addWidget(label("분", row));
    h->addStretch(1);
    // The check box starts unticked and toggled fires on a change alone, so the off state is
    // applied once by hand to grey out date, hour and minute.
    scheduleToggled(tab, false);
    connect(tab.schedule, &QCheckBox::toggled, this, [this, &tab](bool on) { scheduleToggled(tab, on); });
    return row;
}

QWidget* TFrmXroshot::buildTextTab()
{
    auto* page = new QWidget(this);
    buildMessageBoxes(m_text, kTextMessageBytes, QStringLiteral("0/80 Byte"));
    m_text.send->setText(QStringLiteral("문자 메세지 발송"));
    m_text.body->setFixedSize(200, 150);
    connect(m_text.send, &QPushButton::clicked, this, &TFrmXroshot::textSendClicked);

    auto* left = new QVBoxLayout;
    left->addWidget(label("문자제목", page));
    left->addWidget(m_text.subject);
    left->addWidget(m_text.body, 0, Qt::AlignHCenter);
    left->addWidget(m_text.counter);
    left->addWidget(label("회신번호", page));
    left->addWidget(m_text.callback);
    left->addWidget(scheduleRow(m_text));
    left->addWidget(m_text.send);
    left->addWidget(m_text.progress);
    left->addStretch(1);

    auto* faces = new QGroupBox(QStringLiteral("이모티콘"), page);
    auto* fg = new QGridLayout(faces);
    fg->setSpacing(2);
    for (int i = 0; i < 30; ++i) {
        auto* b = new QToolButton(faces);
        b->setText(QString::fromUtf8(kEmoticons[i]));
        b->setMinimumWidth(76);
        // Division gives the row and the remainder the column: entry 7 lands in row 1, column 2,
        // counted from 0.
        fg->addWidget(b, i / 5, i % 5);
        m_emoticons << b;
    }
    auto* marks = new QGroupBox(QStringLiteral("특수문자"), page);
    auto* sg = new QGridLayout(marks);
    sg->setSpacing(2);
    for (int i = 0; i < 28; ++i) {
        auto* b = new QToolButton(marks);
        b->setText(QString::fromUtf8(kSymbols[i]));
        b->setMinimumWidth(30);
        // Seven to a row: the last entry, 27, lands in row 3, column 6.
        sg->addWidget(b, i / 7, i % 7);
        m_symbols << b;
    }
    // One handler serves both groups and inserts the button's own caption, so a caption must be
    // exactly the characters meant for the message.
    for (QToolButton* b : m_emoticons + m_symbols)
        connect(b, &QToolButton::clicked, this, [this, b] { symbolClicked(b->text()); });
    auto* middle = new QVBoxLayout;
    middle->addWidget(faces);
    middle->addWidget(marks);
    middle->addStretch(1);

    auto* themes = new QGroupBox(QStringLiteral("테마별 이모티콘"), page);
    m_theme = new QComboBox(themes);
    m_theme->setPlaceholderText(QStringLiteral("테마 선택"));
    for (const char* t : kThemes)
        m_theme->addItem(QString::fromUtf8(t));
    // No theme is chosen at the start: the placeholder shows, and saveTextClicked asks for a theme
    // until one is picked.
    m_theme->setCurrentIndex(-1);
    QPushButton* save = button("발송 내용 저장", themes);
    QPushButton* del = button("삭제", themes);
    m_saved = new DbGrid(themes);
    // The grid is tied to the shared query, which themeChosen opens anew for each theme;
    // savedTextClicked and deleteTextClicked read from that query, not from the grid.
    m_saved->setDataSet(Dm->QrSms, Dm->DsSms);
    m_saved->horizontalHeader()->setStretchLastSection(true);
    themes->setMinimumWidth(320);
    auto* tv = new QVBoxLayout(themes);
    tv->addWidget(m_theme);
    auto* tb = new QHBoxLayout;
    tb->addWidget(save);
    tb->addWidget(del);
    tv->addLayout(tb);
    tv->addWidget(m_saved, 1);
    // activated comes from the user's pick and not from setCurrentIndex in code. It also comes
    // when the same theme is picked again, which reads the list anew.
    connect(m_theme, qOverload<int>(&QComboBox::activated), this, &TFrmXroshot::themeChosen);
    connect(save, &QPushButton::clicked, this, &TFrmXroshot::saveTextClicked);
    connect(del, &QPushButton::clicked, this, &TFrmXroshot::deleteTextClicked);
    connect(m_saved, &QTableView::clicked, this, &TFrmXroshot::savedTextClicked);

    auto* h = new QHBoxLayout(page);
    h->addLayout(left);
    h->addLayout(middle);
    h->addWidget(themes, 1);
    return page;
}

QWidget* TFrmXroshot::buildVoiceTab()
{
    auto* page = new QWidget(this);
    buildMessageBoxes(m_voice, kVoiceMessageBytes, QStringLiteral("0/1,000 Byte"));
    m_voice.send->setText(QStringLiteral("음성 메세지 발송"));
    m_voice.body->setMinimumSize(360, 220);
    connect(m_voice.send, &QPushButton::clicked, this, &TFrmXroshot::voiceSendClicked);

    auto* left = new QVBoxLayout;
    left->addWidget(label("메세지 제목", page));
    left->addWidget(m_voice.subject);
    left->addWidget(m_voice.body, 1);
    left->addWidget(m_voice.counter);
    left->addWidget(label("회신번호", page));
    left->addWidget(m_voice.callback);
    left->addWidget(scheduleRow(m_voice));
    left->addWidget(m_voice.send);
    left->addWidget(m_voice.progress);

    auto* prefer = new QGroupBox(QStringLiteral("기본 발송 정보"), page);
    m_preferHome = new QRadioButton(QStringLiteral("전화번호"), prefer);
    m_preferMobile = new QRadioButton(QStringLiteral("이동전화"), prefer);
    m_preferHome->setChecked(true);
    auto* pv = new QVBoxLayout(prefer);
    pv->addWidget(m_preferHome);
    pv->addWidget(m_preferMobile);

    auto* answer = new QGroupBox(QStringLiteral("답변"), page);
    m_answers = new QCheckBox(QStringLiteral("답변받기"), answer);
    m_answerCount = new QComboBox(answer);
    // startSending reads the entry's text and not its index, so the third entry gives 3 keys.
    for (int i = 1; i <= 5; ++i)
        m_answerCount->addItem(QString::number(i));
    // Starts disabled to match the unticked box; from then on the toggled signal keeps the two in
    // step.
    m_answerCount->setEnabled(false);
    connect(m_answers, &QCheckBox::toggled, m_answerCount, &QWidget::setEnabled);
    auto* ah = new QHBoxLayout(answer);
    ah->addWidget(m_answers);
    ah->addWidget(label("응답갯수", answer));
    ah->addWidget(m_answerCount);
    ah->addStretch(1);

    auto* help = new QLabel(QStringLiteral(
                                "음성 메세지는 입력한 내용을 읽어 전화로 들려 줍니다.\n\n"
                                "기본 발송 정보: 먼저 걸 번호를 고릅니다.\n"
                                "그 번호가 없는 고객에게는 다른 번호로 겁니다.\n\n"
                                "답변받기: 받는 분이 누를 수 있는 번호의 갯수(1~5)를\n"
                                "정합니다. 결과는 '전송결과 확인'에서 봅니다.\n\n"
                                "내용은 1,000 Byte(한글 500자)까지 입력할 수 있습니다."),
                            page);
    help->setWordWrap(true);
    auto* right = new QVBoxLayout;
    right->addWidget(prefer);
    right->addWidget(answer);
    right->addWidget(help);
    right->addStretch(1);

    auto* h = new QHBoxLayout(page);
    h->addLayout(left, 1);
    h->addLayout(right);
    return page;
}

bool TFrmXroshot::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        activate();
    // The base class still needs the event for its own handling, so activation is noted here and
    // not consumed.
    return QDialog::event(e);
}

void TFrmXroshot::activate()
{
    // Each activation, a return from a message box included, puts the first choice back to the
    // home number. The two radio buttons share a parent and exclude each other, so this clears the
    // mobile one.
    m_preferHome->setChecked(true);
}

void TFrmXroshot::done(int result)
{
    // The close button, Escape and the title bar reach this method through reject(), so one check
    // covers them all. Returning without calling the base class keeps the window open.
    if (m_sending) {
        // Closing would drop the batches not yet taken.
        Prompter::get().info(QStringLiteral("메세지를 보내는 중입니다.\r\r전송이 끝난 뒤에 닫으세요."), this);
        return;
    }
    // unbind takes the id and password that bind was given, not what the boxes hold now, so the
    // password may be cleared only after this call.
    if (m_bound) {
        xroshotService().unbind(m_userId, m_secret);
        m_bound = false;
    }
    m_secret.clear();
    IniFile ini(iniPath());
    const QString key = QStringLiteral("0");
    ini.writeString(QStringLiteral("id"), key, m_id->text());
    ini.writeString(QStringLiteral("stel"), key, m_text.callback->text());
    ini.writeString(QStringLiteral("ttel"), key, m_voice.callback->text());
    // Numbers that cannot be remembered are typed again next time.
    ini.save();
    // Comes last because it hides the window and ends the modal run.
    QDialog::done(result);
}

void TFrmXroshot::addLog(const QString& line)
{
    m_log->appendPlainText(line);
}

void TFrmXroshot::setCount(int n)
{
    m_count->setText(grouped(n));
}

// The one rule for both send buttons: the account may send, no run is going on, and the tab has
// not finished a run yet. Whoever changes one of these flags calls this afterwards, because
// startSending relies on the state of the button.
void TFrmXroshot::enableSending()
{
    m_text.send->setEnabled(m_billingOk && !m_sending && !m_text.done);
    m_voice.send->setEnabled(m_billingOk && !m_sending && !m_voice.done);
}

// ---- login --------------------------------------------------------------------

void TFrmXroshot::loginClicked()
{
    // A second call must not overwrite m_userId and m_secret: the id goes into every later
    // request, and both are needed again by unbind. They are taken from the boxes at login, so
    // later typing there does not touch the session.
    if (m_bound || m_loggingIn)
        return;
    m_log->clear();
    // Sending is locked again for the length of the login; a failed one leaves it locked.
    m_billingOk = false;
    enableSending();
    m_userId = m_id->text();
    m_secret = m_password->text();
    m_loggingIn = true;
    m_login->setEnabled(false);
    xroshotService().bind(m_userId, m_secret, m_settings.domain, this, [this](int callResult, int code) {
        m_loggingIn = false;
        // callResult 1 means the login went through; anything else opens the button for another
        // try. The second value, code, serves for the log line alone.
        if (callResult != 1) {
            m_login->setEnabled(true);
            addLog(QStringLiteral("로그인 실패 : 아이디와 비밀번호를 확인하세요."));
            Prompter::get().message(QStringLiteral("로그인 실패 \r아이디와 비밀번호를 확인하세요."),
                                    Prompter::Kind::Warning, this);
            return;
        }
        addLog(QStringLiteral("로그인   : ") + resultText(code));
        m_login->setText(QStringLiteral("접속 완료"));
        m_bound = true;
        // Being logged in does not open sending yet. The account's number is fetched first because
        // moneyStatus takes it as an argument, and it is that answer which sets m_billingOk.
        xroshotService().userInfo(m_userId, m_settings.domain, m_settings.callerCode, kClientAddress, this,
                                  [this](const UserInfo& info) { userInfoArrived(info); });
    });
}

void TFrmXroshot::userInfoArrived(const UserInfo& info)
{
    QString number;
    if (info.callResult == 1 && info.error == 0) {
        number = info.xroshotNumber;
        addLog(QStringLiteral("  크로샷번호   = ") + info.xroshotNumber);
        addLog(QStringLiteral("  발송용이름   = ") + info.senderName);
        addLog(QStringLiteral("  핸드폰번호   = ") + info.mobile);
    }
    // Asked even when the user information failed, with number left empty, so the right to send
    // hangs on the billing answer and not on the previous one.
    xroshotService().moneyStatus(m_userId, m_settings.domain, number, kClientAddress, this,
                                 [this, number](const MoneyStatus& status) {
                                     // A failed answer leaves m_billingOk false, as loginClicked
                                     // set it, so the send buttons stay off.
                                     if (status.callResult != 1 || status.error != 0)
                                         return;
                                     addLog(QStringLiteral("  크로샷번호   = ") + number);
                                     addLog(QStringLiteral("  결제방법      = ") + QString::number(status.paymentMethod));
                                     addLog(QStringLiteral("  현재잔액      = ") + QString::number(status.balance));
                                     moneyStatusArrived(status);
                                 });
}

void TFrmXroshot::moneyStatusArrived(const MoneyStatus& status)
{
    // The payment method and balance were merely logged; this test alone decides about sending.
    m_billingOk = status.billedByPhone();
    enableSending();
    if (!m_billingOk)
        Prompter::get().info(QStringLiteral("전화요금 합산 청구 등록 후 이용하세요"), this);
}

void TFrmXroshot::deliveryArrived(const DeliveryResult& result)
{
    // Results can arrive at any time while the window exists, also in the middle of a run, so this
    // method writes to the log and leaves the sending state alone.
    addLog(QStringLiteral("전송결과 : ") + resultText(result.resultCode()));
    // The send number and charge are logged for result code 0 only.
    if (result.resultCode() == 0) {
        addLog(QStringLiteral("  발송회차    = ") + QString::number(result.sendNumber()));
        addLog(QStringLiteral("  요금        = ") + QString::number(result.charge()));
    }
}

// ---- recipients ---------------------------------------------------------------

void TFrmXroshot::readListClicked()
{
    // With no data set, a closed one or an empty one, the recipients loaded earlier stay as they
    // are.
    if (!m_rows || !m_rows->active() || m_rows->isEmpty()) {
        Prompter::get().info(QStringLiteral("발송할 명단이 없습니다."), this);
        return;
    }
    guarded(this, [this] {
        m_loadProgress->setRange(0, m_rows->recordCount());
        m_loadProgress->setValue(0);
        m_loadProgress->setVisible(true);
        // Rows are first read into a local list, so an exception halfway leaves m_list and the
        // grid unchanged.
        RecipientList loaded;
        try {
            loaded = loadRecipients(m_source, *m_rows, [this](int done, int) {
                // Moving the bar for each row would slow a long list down; it moves at 256, 512
                // and so on.
                if (done % 256 == 0)
                    m_loadProgress->setValue(done);
            });
        } catch (...) {
            // The bar has to go away on failure too, before the exception travels on to guarded.
            m_loadProgress->setVisible(false);
            throw;
        }
        m_loadProgress->setVisible(false);
        // Assigning into m_list keeps the very object the model refers to. The model cannot notice
        // the change, so reload() must follow.
        m_list = loaded.rows;
        m_model->reload();
        setCount(int(m_list.size()));
    });
}

void TFrmXroshot::selectAllClicked()
{
    m_model->selectAll(true);
}

void TFrmXroshot::unselectAllClicked()
{
    m_model->selectAll(false);
}

// ---- service pages ------------------------------------------------------------

void TFrmXroshot::openPage(ServicePage page)
{
    // Takes the id from the box and not from the login, so the pages can be opened without being
    // connected.
    const QString id = m_id->text().trimmed();
    if (id.isEmpty()) {
        Prompter::get().info(QStringLiteral("아이디를 입력하세요"), this);
        m_id->setFocus();
        return;
    }
    openWebPage(servicePageRequest(page, id, m_settings), this);
}

void TFrmXroshot::memberPageClicked() { openPage(ServicePage::Member); }
void TFrmXroshot::resultPageClicked() { openPage(ServicePage::Result); }
void TFrmXroshot::chargePageClicked() { openPage(ServicePage::Charge); }
// Joining goes around openPage and its check for an id, since a new customer has none yet.
void TFrmXroshot::joinClicked() { openWebPage(joinPageRequest(m_settings), this); }

// ---- message boxes ------------------------------------------------------------

void TFrmXroshot::bodyChanged(MessageTab& tab)
{
    // setPlainText below raises textChanged again. The flag ends that inner call at once, so the
    // text is not checked and reported a second time.
    if (tab.editing)
        return;
    const QString text = tab.body->toPlainText();
    QString kept = text;
    QStringList unsendable;
    bool ok = false;
    codepage::toCp949(kept, &ok);
    // A character the service's code page has no place for cannot be sent.
    for (QString bad = ok ? QString() : codepage::firstUnencodable(kept); !bad.isEmpty();
         bad = codepage::firstUnencodable(kept)) {
        unsendable << bad;
        // Removes each occurrence of the character, so it is listed once and the loop ends when
        // none is left. A text with two different unsendable characters takes two rounds, however
        // often each occurs.
        kept.remove(bad);
    }
    // Measured after the removal, so characters that cannot be sent take no room from those that
    // can. The limit counts bytes, and a Korean letter takes two: 1,000 bytes hold 500 of them. A
    // text of exactly the limit is not cut.
    const bool full = messageBytes(kept) > tab.limit;
    if (full)
        kept = cutToBytes(kept, tab.limit);
    // The box is rewritten only when something was dropped, because setPlainText discards the undo
    // history and the cursor position.
    if (kept != text) {
        tab.editing = true;
        tab.body->setPlainText(kept);
        tab.body->moveCursor(QTextCursor::End);
        tab.editing = false;
    }
    tab.counter->setText(QStringLiteral("%1/%2 Byte").arg(messageBytes(kept)).arg(grouped(tab.limit)));
    // The message comes last, when text and counter are already right. If characters were dropped
    // and the text was also cut, the dropped ones are reported and the full notice is skipped.
    if (!unsendable.isEmpty())
        Prompter::get().info(QStringLiteral("메세지로 보낼 수 없는 문자입니다: ") + unsendable.join(QLatin1Char(' ')),
                             this);
    else if (full)
        Prompter::get().info(kFullMessage, this);
}

void TFrmXroshot::symbolClicked(const QString& text)
{
    // Appends at the end of the text, not at the cursor, and whole or not at all. With 78 of 80
    // bytes used, a two-byte mark still goes in, while the three-byte T.T is ignored instead of
    // being cut by bodyChanged.
    const QString joined = m_text.body->toPlainText() + text;
    if (messageBytes(joined) > kTextMessageBytes)
        return;
    m_text.body->setPlainText(joined);
    m_text.body->moveCursor(QTextCursor::End);
}

void TFrmXroshot::scheduleToggled(MessageTab& tab, bool on)
{
    // Each tick proposes today and the suggested hour afresh, over whatever was chosen before; the
    // minute keeps its value. Unticking just greys the boxes out.
    if (on) {
        tab.date->setDateText(Clock::todayText());
        tab.hour->setCurrentIndex(suggestedHour());
    }
    tab.date->setEnabled(on);
    tab.hour->setEnabled(on);
    tab.minute->setEnabled(on);
}

// ---- saved texts --------------------------------------------------------------

void TFrmXroshot::themeChosen(int index)
{
    // The index is -1 while no theme is picked, which deleteTextClicked may pass on; there is
    // nothing to open then.
    if (index < 0)
        return;
    guarded(this, [this, index] {
        store::Query* q = Dm->QrSms;
        emoticons::openTheme(q, index);
        // The captions belong to the fields of the query just opened, so they are set after each
        // opening, and refreshColumns then brings them to the grid.
        q->fieldByName(QStringLiteral("Num")).setDisplayLabel(QStringLiteral("번호"));
        q->fieldByName(QStringLiteral("aText")).setDisplayLabel(QStringLiteral("내용"));
        Dm->DsSms->refreshColumns();
    });
}

void TFrmXroshot::saveTextClicked()
{
    const QString text = m_text.body->toPlainText();
    if (text.isEmpty()) {
        Prompter::get().info(QStringLiteral("현재 입력된 내용이 없습니다."), this);
        return;
    }
    const int theme = m_theme->currentIndex();
    // -1 means no theme and 0 means all of them; a text can be filed only under one of the themes
    // 1 to 7.
    if (theme <= 0) {
        Prompter::get().info(QStringLiteral("저장할 테마를 선택하세요."), this);
        return;
    }
    guarded(this, [&] {
        emoticons::add(theme, text);
    });
    // Opens the theme again so that the grid shows the text just added.
    themeChosen(theme);
}

void TFrmXroshot::deleteTextClicked()
{
    store::Query* list = Dm->QrSms;
    if (!list->active() || list->isEmpty())
        return;
    guarded(this, [&] {
        // The query's current record decides which text goes; its Num is the key.
        emoticons::remove(list->fieldByName(QStringLiteral("Num")).asInteger());
    });
    themeChosen(m_theme->currentIndex());
}

void TFrmXroshot::savedTextClicked(const QModelIndex& index)
{
    store::Query* list = Dm->QrSms;
    // The clicked row is compared with the query as it is now, which may hold fewer rows than the
    // index assumes.
    if (!index.isValid() || !list->active() || index.row() >= list->recordCount())
        return;
    // The saved text of the row, whichever of its cells was clicked.
    const int col = list->fieldIndex(QStringLiteral("aText"));
    // Replaces what was typed. Setting the text runs bodyChanged, so a saved text over the limit
    // is cut like a typed one.
    m_text.body->setPlainText(list->valueAt(index.row(), col).toString());
    m_text.body->moveCursor(QTextCursor::End);
}

// ---- sending ------------------------------------------------------------------

void TFrmXroshot::textSendClicked() { startSending(MessageKind::Text); }
void TFrmXroshot::voiceSendClicked() { startSending(MessageKind::Voice); }

void TFrmXroshot::startSending(MessageKind kind)
{
    MessageTab& tab = tabOf(kind);
    // The button's state already carries the rules of enableSending, so testing it holds even for
    // a call that did not come from a click.
    if (m_sending || !tab.send->isEnabled())
        return;
    m_log->clear();
    Schedule schedule;
    schedule.on = tab.schedule->isChecked();
    schedule.date = tab.date->dateText();
    schedule.hour = tab.hour->currentText();
    schedule.minute = tab.minute->currentText();
    // An empty answer stands for a time that cannot be used. Until the plan further down is
    // accepted no sending state is changed, so each refusal can simply return.
    const QString at = sendTime(schedule);
    if (at.isEmpty()) {
        Prompter::get().info(QStringLiteral("발송시간을 다시 선택하세요"), this);
        return;
    }
    const QString body = tab.body->toPlainText();
    // Trimming serves the check alone, so that blanks do not pass as text; subject and body go out
    // as typed.
    if (tab.subject->text().trimmed().isEmpty() || tab.callback->text().isEmpty() || body.trimmed().isEmpty()) {
        Prompter::get().info(QStringLiteral("문자제목 ,문자내용,발신번호를 입력하세요 "), this);
        return;
    }
    const PreferredNumber prefer = m_preferMobile->isChecked() ? PreferredNumber::Mobile : PreferredNumber::Home;
    // Built from the list as it stands at this moment, so later changes to the ticks do not reach
    // a run already started.
    BatchPlan plan = buildBatches(m_list, kind, prefer);
    if (plan.tooMany) {
        Prompter::get().info(
            QStringLiteral("전송할 명단수가 허용범위를 초과하였습니다.\r\r분할하여 발송하시기 바랍니다."), this);
        return;
    }
    // The figure turns from the number of loaded rows into the number of recipients in the plan.
    setCount(plan.total);
    if (plan.total == 0) {
        Prompter::get().info(QStringLiteral("발송할 인원이 없습니다"), this);
        return;
    }

    // Starting from an empty request clears what a run of the other kind left behind, such as
    // voiceText or answerKeys. The batch fields are filled in by submitBatch.
    m_request = SubmitRequest();
    m_request.kind = kind;
    m_request.userId = m_userId;
    m_request.domain = m_settings.domain;
    m_request.callerCode = m_settings.callerCode;
    m_request.clientAddress = kClientAddress;
    m_request.subject = tab.subject->text();
    m_request.sendTime = at;
    m_request.callback = tab.callback->text();
    if (kind == MessageKind::Voice) {
        m_request.voiceText = body;
        // The chosen number counts only while the box is ticked; otherwise 0 keys are requested.
        m_request.answerKeys = m_answers->isChecked() ? m_answerCount->currentText().toInt() : 0;
    } else {
        m_request.textBody = body;
    }
    m_plan = std::move(plan);
    // One key for the whole run, to which submitBatch adds the batch number. A new run gets a new
    // key, so its first batch is not mistaken for a repeat of an earlier one.
    m_sendKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_batch = 0;
    m_failures = 0;
    m_sending = true;
    // Locks both tabs, not just this one, because the request, the plan and the batch position
    // serve a single run.
    enableSending();
    // One step of the bar is one batch, not one recipient.
    tab.progress->setRange(0, int(m_plan.batches.size()));
    tab.progress->setValue(0);
    submitBatch();
}

void TFrmXroshot::submitBatch()
{
    // m_batch must lie inside the plan, which nextBatch checks before calling. It counts from 0
    // and the service's batch number from 1. A retry comes back here with m_batch unchanged and so
    // builds the same request, key included.
    const Batch& b = m_plan.batches.at(m_batch);
    m_request.batchNumber = m_batch + 1;
    m_request.recipientCount = b.count;
    m_request.recipients = b.recipients;
    // Every attempt at this batch carries the same key, so the service takes
    // an attempt whose answer was lost and a later one as one batch.
    m_request.batchKey = m_sendKey + QLatin1Char('/') + QString::number(m_request.batchNumber);
    xroshotService().submit(m_request, this, [this](int result) { submitted(result); });
}

void TFrmXroshot::submitted(int result)
{
    // 1 means the batch was taken. Any other result is logged and then counts as a failed attempt,
    // except a missing answer, which is cleared up first.
    if (result == 1) {
        batchTaken();
        return;
    }
    addLog(QStringLiteral("발송 [%1] : ").arg(m_batch + 1) + functionText(result));
    if (result == kSubmitNoAnswer) {
        // The service may have taken the batch and only its answer was lost:
        // ask before sending it again, so nobody gets it twice.
        xroshotService().batchStatus(m_userId, m_request.batchKey, this,
                                     [this](BatchStatus status) { statusArrived(status); });
        return;
    }
    attemptFailed();
}

void TFrmXroshot::statusArrived(BatchStatus status)
{
    const QString head = QStringLiteral("발송 [%1] : 접수 확인 - ").arg(m_batch + 1);
    // Accepted goes the same way as a normal success. The other two use up one of the batch's
    // attempts, so a service that keeps giving no answer cannot hold the run forever.
    switch (status) {
    case BatchStatus::Accepted:
        addLog(head + QStringLiteral("접수되었습니다. 다시 보내지 않습니다."));
        batchTaken();
        return;
    case BatchStatus::NotReceived:
        addLog(head + QStringLiteral("접수되지 않았습니다."));
        break;
    case BatchStatus::Unknown:
        // Sent again under the same key, the service still takes it once.
        addLog(head + QStringLiteral("확인하지 못했습니다."));
        break;
    }
    attemptFailed();
}

void TFrmXroshot::batchTaken()
{
    // The value is the batch's position and not a tally, so a batch given up earlier does not hold
    // the bar back: taking the third batch shows 3.
    tabOf(m_request.kind).progress->setValue(m_batch + 1);
    // The service takes batches one at a time, a little apart.
    QTimer::singleShot(m_pause, this, &TFrmXroshot::nextBatch);
}

void TFrmXroshot::attemptFailed()
{
    // The first three failures send the same batch again and the fourth gives it up, so a batch is
    // submitted at most four times before the run moves on.
    if (++m_failures < 4)
        submitBatch();
    else
        nextBatch();
}

void TFrmXroshot::nextBatch()
{
    ++m_batch;
    // Failures are counted per batch, so the next one has its full number of attempts.
    m_failures = 0;
    // With three batches m_batch runs through 0, 1 and 2, and at 3 the run ends.
    if (m_batch < m_plan.batches.size())
        submitBatch();
    else
        finishSending();
}

void TFrmXroshot::finishSending()
{
    // Cleared before the message box, so the window can be closed again. The done flag keeps this
    // tab's button off for as long as the window lives, while the other tab can send if it has not
    // finished a run; m_request.kind still names the tab that was sending.
    m_sending = false;
    tabOf(m_request.kind).done = true;
    enableSending();
    Prompter::get().info(QStringLiteral("전송요청이 완료되었습니다......"), this);
    m_tabs->setCurrentIndex(LogTab);
}
