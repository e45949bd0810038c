/*
 * Edits the label measurements and starts the printing of postal labels. The box names, ini keys,
 * default texts and parser input are matched to m_boxes by position alone, so their orders must
 * stay the same. The first show lays saved texts over the defaults. Printing then parses, saves,
 * fills the label table and previews, in that order, and a failed step ends the run before the
 * next one.
 */
#include "analysis/ui/uLabel.h"
#include "analysis/PostLabels.h"
#include "analysis/ui/uPrnLabel.h"
#include "base/IniFile.h"
#include "base/ProgramDir.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/DataSet.h"
#include "store/Error.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("label");

QString iniPath() { return ProgramDir::file(QStringLiteral("Vetly.ini")); }

} // namespace

// The customer list is only pointed to and must outlive the dialog. Null is taken here and refused
// in printClicked.
TFrmlabel::TFrmlabel(store::DataSet* customers, QWidget* parent) : QDialog(parent), m_customers(customers)
{
    setWindowTitle(QStringLiteral("라벨 인쇄"));
    auto* group = new QGroupBox(QStringLiteral("라벨폼 설정"), this);
    auto* grid = new QGridLayout(group);
    const QStringList names = analysis::labelBoxNames();
    // A default-constructed LabelSettings supplies the defaults, so the boxes are filled even when
    // there is no ini file.
    const QStringList defaults = analysis::labelTexts(analysis::LabelSettings());
    for (int i = 0; i < names.size(); ++i) {
        auto* edit = new QLineEdit(defaults[i], group);
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(70);
        inputhint::latin(edit);
        m_boxes << edit;
        grid->addWidget(new QLabel(names[i], group), i, 0);
        grid->addWidget(edit, i, 1);
        grid->addWidget(new QLabel(QStringLiteral("mm"), group), i, 2);
    }
    m_numbers = new QCheckBox(QStringLiteral("번호출력함"), group);
    // The check box takes the row after the last box, across the three columns: five boxes fill
    // rows 0 to 4, so it goes in row 5.
    grid->addWidget(m_numbers, int(names.size()), 0, 1, 3);

    defaultsButton = new QPushButton(QStringLiteral("기본값"), this);
    printButton = new QPushButton(QStringLiteral("인쇄"), this);
    closeButton = new QPushButton(QStringLiteral("닫기"), this);
    for (QPushButton* b : {defaultsButton, printButton, closeButton})
        b->setAutoDefault(false);
    connect(defaultsButton, &QPushButton::clicked, this, &TFrmlabel::defaultsClicked);
    connect(printButton, &QPushButton::clicked, this, &TFrmlabel::printClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(defaultsButton);
    buttons->addWidget(printButton);
    buttons->addWidget(closeButton);
    buttons->addStretch(1);
    auto* main = new QHBoxLayout(this);
    main->addWidget(group, 1);
    main->addLayout(buttons);
    EnterNavigator::install(this);
}

void TFrmlabel::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Showing a hidden dialog again sends another show event; the flag keeps that from overwriting
    // what was typed. It is set before loading, so a failed load is not repeated either.
    if (!m_loaded) {
        m_loaded = true;
        guarded(this, [this] { loadSettings(); });
    }
}

void TFrmlabel::loadSettings()
{
    const IniFile ini(iniPath());
    if (!ini.exists())
        return;
    // A setting never saved keeps the default the box shows: an empty box
    // could only be refused at "인쇄".
    const QStringList keys = analysis::labelKeys();
    for (int i = 0; i < keys.size(); ++i)
        if (ini.hasKey(kSection, keys[i]))
            m_boxes[i]->setText(ini.readString(kSection, keys[i]));
}

// Changes only the boxes; the ini file keeps its values until the next print saves them.
void TFrmlabel::defaultsClicked()
{
    const QStringList defaults = analysis::labelTexts(analysis::LabelSettings());
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setText(defaults[i]);
}

void TFrmlabel::printClicked()
{
    guarded(this, [this] {
        QStringList texts;
        for (QLineEdit* b : m_boxes)
            texts << b->text().trimmed();
        analysis::LabelSettings settings;
        int bad = -1;
        QString why;
        // On a refusal bad holds the index of the offending box, counted as in texts, so the focus
        // can go straight to it.
        if (!analysis::parseLabelSettings(texts, &settings, &bad, &why)) {
            Prompter::get().error(why, this);
            m_boxes[bad]->setFocus();
            m_boxes[bad]->selectAll();
            return;
        }
        if (!m_customers)
            throw store::Error(QStringLiteral("라벨을 만들 고객 목록이 없습니다."));

        // Saved before the labels are made, so the measurements are kept even when no customer
        // wants mail. The trimmed texts are written rather than the parsed numbers.
        IniFile ini(iniPath());
        const QStringList keys = analysis::labelKeys();
        for (int i = 0; i < keys.size(); ++i)
            ini.writeString(kSection, keys[i], texts[i]);
        if (!ini.save())
            throw store::Error(QStringLiteral("라벨 설정을 저장할 수 없습니다.\r%1").arg(ini.errorString()));

        const analysis::LabelFill filled = analysis::fillLabels(*m_customers);
        // Customers without a usable address are only reported, and the others are still printed.
        // With no label at all the dialog stays open.
        if (filled.noPlace > 0)
            Prompter::get().info(
                QStringLiteral("발송처가 자택도 직장도 아닌 고객 %1명은 주소를 알 수 없어 빼었습니다.").arg(filled.noPlace),
                this);
        if (filled.labels == 0) {
            Prompter::get().info(QStringLiteral("우편물을 받을 고객이 없습니다."), this);
            return;
        }
        TFrmprnLabel::preview(analysis::labelSheet(settings, m_numbers->isChecked()), this);
        accept();
    });
}
