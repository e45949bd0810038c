// The sale contract dialog: the pet's details, the contract's own texts kept
// through the navigator, and the typed boxes empty at every opening.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "customers/uContract.h"
#include "platform/DbNavigator.h"
#include "store/uDm.h"
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace store;

namespace {

void typeHangul(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QInputMethodEvent e;
        e.setCommitString(QString(c));
        QApplication::sendEvent(w, &e);
    }
}

} // namespace

class TstContract : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    ScriptedPrompter* prompts = nullptr;

    QVariantList disk(const QString& sql) const { return diskRows(fixture->dbFile, sql); }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
        Table* g = Dm->DbGomast;
        g->append();
        g->fieldByName("Gono").setAsString("1001");
        g->fieldByName("Name").setAsString("김하나");
        g->post();
        Table* p = Dm->DbPet;
        p->append();
        p->fieldByName("Gono").setAsString("1001");
        p->fieldByName("PetKinds").setAsString("말티즈");
        p->fieldByName("Sex").setAsString("암");
        p->fieldByName("BirthDay").setAsString("2026-09-01");
        p->fieldByName("SalesPay").setAsFloat(300000);
        p->post();
    }
    void cleanup() { fixture.reset(); }

    void showsThePetAndKeepsTheTexts()
    {
        {
            TFrmContract d;
            QCOMPARE(d.detail("PetKinds")->text(), QString("말티즈"));
            QCOMPARE(d.detail("SalesPay")->text(), QString("300,000 원"));
            // An empty Contract table: typing starts its first row.
            typeHangul(d.titleBox(), "분양 계약서");
            QVERIFY(Dm->DbContract->editing());
            d.navigator()->press(DbNavigator::Post);
            QCOMPARE(disk("SELECT Title FROM Contract"), QVariantList{"분양 계약서"});
            typeHangul(d.tailBox(), "해피펫");
            typeHangul(d.vaccinationBox(), "1차 완료");
            d.accept(); // closing keeps what was typed in the contract's texts
        }
        QCOMPARE(disk("SELECT Title || '|' || Tail FROM Contract"), QVariantList{"분양 계약서|해피펫"});
        TFrmContract again;
        QCOMPARE(again.titleBox()->text(), QString("분양 계약서"));
        QVERIFY(again.vaccinationBox()->text().isEmpty());
        QVERIFY(again.healthBox()->text().isEmpty());
        QVERIFY(again.remarksBox()->text().isEmpty());
    }

    void navigatorCancelsAndDeletes()
    {
        Dm->db()->exec("INSERT INTO Contract (Title, Tail) VALUES ('첫 계약서', 'a'), ('둘째 계약서', 'b')");
        Dm->DbContract->refresh();
        TFrmContract d;
        DbNavigator* nav = d.navigator();
        QVERIFY(!nav->button(DbNavigator::First)->isEnabled());
        nav->press(DbNavigator::Next);
        QCOMPARE(d.titleBox()->text(), QString("둘째 계약서"));
        typeHangul(d.titleBox(), "바꿈");
        QVERIFY(nav->button(DbNavigator::Cancel)->isEnabled());
        nav->press(DbNavigator::Cancel);
        QCOMPARE(d.titleBox()->text(), QString("둘째 계약서"));
        prompts->answer(true);
        nav->press(DbNavigator::Delete);
        QCOMPARE(prompts->texts("ask"), QStringList{"자료를 삭제할까요?"});
        QCOMPARE(disk("SELECT Title FROM Contract"), QVariantList{"첫 계약서"});
    }
};

QTEST_MAIN(TstContract)
#include "tst_contract.moc"
