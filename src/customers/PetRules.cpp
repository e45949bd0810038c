#include "customers/PetRules.h"
#include "sales/Settlement.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/uDm.h"
#include <QVector>

using store::Table;

namespace {

const QString kCash = QStringLiteral("현금");

Table* currentCustomer()
{
    Table* c = Dm->DbGomast;
    // Editing an empty customer table would append a blank customer instead.
    if (c->isEmpty())
        throw store::Error(QStringLiteral("선택된 고객이 없습니다."));
    return c;
}

void writeDates(const QString& birthDay, const QString& salesDay, const QString& payGubun)
{
    Table* pet = Dm->DbPet;
    pet->fieldByName(QStringLiteral("BirthDay")).setAsString(birthDay);
    pet->fieldByName(QStringLiteral("SalesDay")).setAsString(salesDay);
    pet->fieldByName(QStringLiteral("PayGubun")).setAsString(payGubun);
}

} // namespace

namespace petrules {

void saveSale(const QString& birthDay, const QString& salesDay, const QString& payGubun)
{
    Table* pet = Dm->DbPet;
    Table* c = currentCustomer();
    writeDates(birthDay, salesDay, payGubun);
    sales::settlePet(pet, c, pet->fieldByName(QStringLiteral("MiPay")).asFloat(), salesDay);
}

void saveEdit(const QString& birthDay, const QString& salesDay, double rememberedMiPay)
{
    Table* pet = Dm->DbPet;
    writeDates(birthDay, salesDay, kCash);
    const double owing = pet->fieldByName(QStringLiteral("MiPay")).asFloat();
    // An edit moves only what the customer owes, by the change.
    sales::settlePet(pet, owing != rememberedMiPay ? currentCustomer() : nullptr, owing - rememberedMiPay, QString());
}

int ageFromBirth(const QString& birthDay, int currentYear)
{
    const QString head = birthDay.left(4);
    if (head.size() != 4)
        return -1;
    for (QChar ch : head)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return -1;
    // A birth year still to come gives no age rather than a negative one.
    const int age = currentYear - head.toInt();
    return age < 0 ? -1 : age;
}

} // namespace petrules
