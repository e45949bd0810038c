// What the point-card screen tests share: customers with a card history, the
// grooming sale that the card line follows, the issue count on disk.
#pragma once
#include "ScreenFixture.h"
#include "customers/ui/uCustomer.h"
#include "sales/ui/uSisul.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/uDm.h"
#include <QLineEdit>
#include <QTest>

namespace cardscreen {

// A customer with one pet, so the grooming dialog can open.
inline void addCustomer(const QString& gono, const QString& name, int issueCnt, double balance)
{
    store::Table* g = Dm->DbGomast;
    g->append();
    g->fieldByName("Gono").setAsString(gono);
    g->fieldByName("Name").setAsString(name);
    g->fieldByName("IssueCnt").setValue(issueCnt);
    g->fieldByName("BonusJanPay").setValue(balance);
    g->post();
    store::Table* p = Dm->DbPet;
    p->append();
    p->fieldByName("Gono").setAsString(gono);
    p->fieldByName("Name").setAsString(name);
    p->fieldByName("PetName").setAsString("초코");
    p->post();
}

inline int issueCnt(const QString& gono)
{
    store::Query q(Dm->db());
    q.setSql("SELECT IssueCnt FROM Gomast WHERE Gono = :g");
    q.setParam("g", gono);
    q.open();
    return q.fieldByName("IssueCnt").asInteger();
}

// Grooming for 12,000 paid in cash: 5 % points, so 600.
inline void groom(ScreenFixture& fixture, TFrmCustomer& screen)
{
    fixture.prompts.onDialog<TFrmSisul>([](TFrmSisul& d) {
        d.findChild<QLineEdit*>("SiSulName")->setText("부분미용");
        for (const char* name : {"OutPay", "InPay"}) {
            auto* e = d.findChild<QLineEdit*>(name);
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, "12000");
            QTest::keyClick(e, Qt::Key_Return);
        }
        d.applyClicked();
    });
    screen.serviceKey(3);
}

} // namespace cardscreen
