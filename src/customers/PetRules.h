#pragma once
#include <QString>

// Saving a pet sale and a pet edit, each in one transaction with the
// customer's totals.
namespace petrules {

// DbPet is in insert state with its fields filled; sets PayGubun, posts the
// pet, adds its MiPay to the customer's MiPay and counts a visit when the sale
// date is later than LastDate.
void saveSale(const QString& birthDay, const QString& salesDay, const QString& payGubun);

// DbPet is in edit state; PayGubun becomes "현금"; posts; moves the
// customer's MiPay by the pet's change of MiPay from rememberedMiPay.
void saveEdit(const QString& birthDay, const QString& salesDay, double rememberedMiPay);

// Age from a birth date entry: current year − its first four characters;
// -1 when they are not a year.
int ageFromBirth(const QString& birthDay, int currentYear);

} // namespace petrules
