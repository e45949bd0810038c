/*
 * Edits the current pet: execute puts the row in edit state before building the dialog on it, and
 * applyClicked flushes the boxes into the row and saves, staying open when either step fails.
 */
#include "customers/ui/uPetEdit.h"
#include "customers/PetRules.h"
#include "platform/Guard.h"
#include "platform/Inputs.h"
#include "platform/Prompter.h"
#include "store/uDm.h"
#include <QPushButton>

TFrmPetEdit::TFrmPetEdit(QWidget* parent)
    : TPetForm(parent), m_rememberedMiPay(Dm->DbPet->fieldByName(QStringLiteral("MiPay")).asFloat())
{
    setWindowTitle(QStringLiteral("애완동물 정보 수정"));
    connect(addButton(QStringLiteral("적  용")), &QPushButton::clicked, this, &TFrmPetEdit::applyClicked);
    connect(addButton(QStringLiteral("취  소")), &QPushButton::clicked, this, &QDialog::reject);
    finish();
}

void TFrmPetEdit::applyClicked()
{
    if (!flush())
        return;
    const bool saved = guarded(this, [&] {
        petrules::saveEdit(m_birthDay->dateText(), m_salesDay->dateText(), m_rememberedMiPay);
    });
    if (saved)
        accept();
    else
        reload();
}

int TFrmPetEdit::execute(QWidget* parent)
{
    int result = QDialog::Rejected;
    guarded(parent, [&] {
        store::Table* pet = Dm->DbPet;
        if (pet->isEmpty())
            return;
        pet->edit();
        TFrmPetEdit dlg(parent);
        result = Prompter::get().run(dlg);
    });
    // The dialog cancels the row itself when it closes unsaved; this catches a row left in edit
    // state because building the dialog failed.
    if (Dm->DbPet->editing())
        guarded(parent, [] { Dm->DbPet->cancel(); });
    return result;
}
