#pragma once
#include "customers/ui/uPetInput.h"

// "애완동물 정보 수정": the current pet. Saving records it as a cash sale and
// moves the customer's owing balance by the change of the pet's owing amount
// since the dialog opened.
class TFrmPetEdit : public TPetForm {
    Q_OBJECT
public:
    // DbPet is in edit state.
    explicit TFrmPetEdit(QWidget* parent = nullptr);

    // Puts the current pet in edit state and shows the dialog;
    // QDialog::Accepted when saved. Nothing happens without a pet.
    static int execute(QWidget* parent);

    double rememberedMiPay() const { return m_rememberedMiPay; }

public Q_SLOTS:
    void applyClicked();  // "적  용"

private:
    double m_rememberedMiPay;
};
