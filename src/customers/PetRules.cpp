#include "customers/PetRules.h"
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

// A rolled-back save puts the pet back in browse state and the typed values
// would be lost with it; they are put back so the dialog can save again.
class KeepEntries {
public:
    explicit KeepEntries(Table* t) : m_table(t), m_inserting(t->state() == Table::State::Insert)
    {
        for (int i = 0; i < t->fieldCount(); ++i)
            m_values << t->value(i);
    }
    void restore()
    {
        if (m_table->editing())
            return;
        if (m_inserting)
            m_table->append();
        else
            m_table->edit();
        for (int i = 0; i < m_values.size(); ++i)
            if (!m_table->fieldInfo(i).readOnly && m_table->value(i) != m_values[i])
                m_table->setValue(i, m_values[i]);
    }

private:
    Table* m_table;
    bool m_inserting;
    QVector<QVariant> m_values;
};

template <typename Fn>
void savePet(Fn&& steps)
{
    KeepEntries keep(Dm->DbPet);
    try {
        store::Transaction tx(*Dm->db());
        steps();
        tx.commit();
    } catch (...) {
        try {
            keep.restore();
        } catch (...) {
            // The first failure is the one worth showing.
        }
        throw;
    }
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
    savePet([&] {
        Table* pet = Dm->DbPet;
        Table* c = currentCustomer();
        writeDates(birthDay, salesDay, payGubun);
        pet->post();
        const double owing = pet->fieldByName(QStringLiteral("MiPay")).asFloat();
        c->edit();
        auto mi = c->fieldByName(QStringLiteral("MiPay"));
        mi.setAsFloat(mi.asFloat() + owing);
        // Dates are "YYYY-MM-DD", so text order is date order.
        auto last = c->fieldByName(QStringLiteral("LastDate"));
        if (last.asString() < salesDay) {
            auto visits = c->fieldByName(QStringLiteral("Incount"));
            visits.setAsFloat(visits.asFloat() + 1);
            last.setAsString(salesDay);
        }
        c->post();
    });
}

void saveEdit(const QString& birthDay, const QString& salesDay, double rememberedMiPay)
{
    savePet([&] {
        Table* pet = Dm->DbPet;
        writeDates(birthDay, salesDay, kCash);
        pet->post();
        const double owing = pet->fieldByName(QStringLiteral("MiPay")).asFloat();
        if (owing != rememberedMiPay) {
            Table* c = currentCustomer();
            c->edit();
            auto mi = c->fieldByName(QStringLiteral("MiPay"));
            mi.setAsFloat(mi.asFloat() + owing - rememberedMiPay);
            c->post();
        }
    });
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
