// The sale contract dialog: the pet's details, the contract's own texts kept
// through the navigator, and the typed boxes empty at every opening.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "ScreenHelpers.h"
#include "customers/ui/uContract.h"
#include "platform/DbNavigator.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/uPreview.h"
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "store/uDm.h"
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace store;

// Drives the sale contract dialog against a fresh shop holding one customer and one pet under the
// same number. The dialog takes no arguments, so the pet, buyer, seller and contract texts it
// shows come from the current rows of Dm's tables. Typed text is followed to the database file.
// For printing, the dialog's state is gathered into a Texts value, and a static function lays that
// out as a document the tests can search without a printer. Answers and dialog handlers must be
// given to the prompter before the action that needs them.
class TstContract : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture, so it dangles after cleanup until init sets it again.
    ScriptedPrompter* prompts = nullptr;

    // Reads by the file's path and not through Dm's tables, so a row still being edited there does
    // not pass for a saved one.
    QVariantList disk(const QString& sql) const { return diskRows(fixture->dbFile, sql); }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
        // The customer goes in first and stays current after the post; the pet then carries the
        // same Gono, 1001.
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
        // One amount, two forms: the dialog shows 300000 as "300,000 원", the printed page as
        // "₩300,000" with "원" as a text of its own.
        p->fieldByName("SalesPay").setAsFloat(300000);
        p->post();
    }
    void cleanup() { fixture.reset(); }

    void showsThePetAndKeepsTheTexts()
    {
        {
            // The inner block destroys this dialog before the second one is built, so the later
            // checks see a real new opening.
            TFrmContract d;
            QCOMPARE(d.detail("PetKinds")->text(), QString("말티즈"));
            QCOMPARE(d.detail("SalesPay")->text(), QString("300,000 원"));
            // An empty Contract table: typing starts its first row.
            typeHangul(d.titleBox(), "분양 계약서");
            // No Insert was pressed, so an editing state here shows that typing alone began the
            // row.
            QVERIFY(Dm->DbContract->editing());
            d.navigator()->press(DbNavigator::Post);
            QCOMPARE(disk("SELECT Title FROM Contract"), QVariantList{"분양 계약서"});
            typeHangul(d.tailBox(), "해피펫");
            typeHangul(d.vaccinationBox(), "1차 완료");
            d.accept(); // closing keeps what was typed in the contract's texts
        }
        // A list of exactly one joined value also proves that typing the tail after the post
        // changed the same row and did not add a second one.
        QCOMPARE(disk("SELECT Title || '|' || Tail FROM Contract"), QVariantList{"분양 계약서|해피펫"});
        TFrmContract again;
        QCOMPARE(again.titleBox()->text(), QString("분양 계약서"));
        // This box held "1차 완료" when the first dialog was accepted; it belongs to one sale, while
        // the title and tail stay in the Contract table.
        QVERIFY(again.vaccinationBox()->text().isEmpty());
        QVERIFY(again.healthBox()->text().isEmpty());
        QVERIFY(again.remarksBox()->text().isEmpty());
    }

    void printedContract()
    {
        Dm->db()->exec("INSERT INTO Contract (Title, Memo1, Memo2, Tail) VALUES ('애완동물 분양 계약서', "
                       "'아래 동물을 분양합니다.', '분양 후 7일 이내 질병 발생 시 교환합니다.', '해피펫 동물병원')");
        // The row was inserted by SQL, behind the table object's back, so it must be reloaded
        // before the dialog is built.
        Dm->DbContract->refresh();
        Dm->db()->exec("INSERT INTO User (Sangho, SaNo, Juso1, Juso2, Tel) VALUES ('해피펫', '214-81-35790', "
                       "'서울특별시 강남구 테헤란로 123', '1층', '02-555-1234')");
        Dm->DbUser->refresh();
        TFrmContract d;
        d.vaccinationBox()->setText("1차 접종 완료");
        TFrmContract::Texts t = d.texts();
        QCOMPARE(t.buyerName, QString("김하나"));
        QCOMPARE(t.sellerName, QString("해피펫"));
        const report::Document doc = TFrmContract::document(t);
        QCOMPARE(doc.pageCount(), 1);
        // The search below matches whole list items, not parts of them. "서울특별시 강남구 테헤란로 123 1층"
        // thus proves that Juso1 and Juso2 are joined by one space into a single text.
        const QStringList x = texts(doc);
        for (const char* s : {"애완동물 분양 계약서", "아래 동물을 분양합니다.", "말티즈", "1차 접종 완료", "₩300,000", "원",
                              "해피펫 동물병원", "갑(분양자)", "을(입양자)", "주민(사업자)번호", "김하나",
                              "서울특별시 강남구 테헤란로 123 1층"})
            QVERIFY2(x.contains(QString::fromUtf8(s)), s);
        QCOMPARE(x.count("인"), 2);
        // Compares with the time kept in the Texts value, so a minute that turns during the test
        // does no harm.
        QVERIFY(x.contains("계약일 : " + t.printed.toString("yyyy-MM-dd hh:mm")));

        // "출력" shows it in the preview.
        prompts->onDialog<TFrmPreview>([](TFrmPreview& p) { QCOMPARE(p.pageText(), QString("1 / 1")); });
        d.printClicked();
        // Also proves that the preview opened; without this, a handler that never ran would leave
        // its page check unnoticed.
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmPreview"});

        // The won sign survives into the PDF whatever the font.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        // QSKIP leaves the function at once, so this part runs where pdftotext is found; the
        // checks above have already been made by then.
        QTemporaryDir dir;
        QVERIFY(report::writePdf(doc, dir.filePath("c.pdf")));
        QProcess p;
        // The final "-" sends the text to standard output, and UTF-8 is asked for so that "₩" can
        // be compared.
        p.start("pdftotext", {"-enc", "UTF-8", dir.filePath("c.pdf"), "-"});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains("₩300,000"));
    }

    // A home number never typed (stored as ")-") prints as nothing; one
    // with digits prints as stored.
    void buyerTelephonePrintsOnlyDigitsTyped()
    {
        for (const QString& stored : {QString(")-"), QString("02)123-4567")}) {
            Dm->DbGomast->edit();
            Dm->DbGomast->fieldByName("Tel1").setAsString(stored);
            Dm->DbGomast->post();
            // A new dialog in each round, built after the post, so it reads the number just
            // stored.
            TFrmContract d;
            const QString shown = stored == ")-" ? QString() : stored;
            QCOMPARE(d.texts().buyerTel, shown);
            QVERIFY(!texts(TFrmContract::document(d.texts())).contains(")-"));
        }
    }

    void emptyContractStillPrints()
    {
        // Lays out a Texts value nobody filled in: the labels must still appear, on one page.
        const report::Document doc = TFrmContract::document(TFrmContract::Texts{});
        QCOMPARE(doc.pageCount(), 1);
        const QStringList x = texts(doc);
        for (const char* s : {"가. 종  류 :", "바. 분양(입양) 금액 :", "₩0,000", "갑(분양자)", "전화번호"})
            QVERIFY2(x.contains(QString::fromUtf8(s)), s);
    }

    void navigatorCancelsAndDeletes()
    {
        Dm->db()->exec("INSERT INTO Contract (Title, Tail) VALUES ('첫 계약서', 'a'), ('둘째 계약서', 'b')");
        Dm->DbContract->refresh();
        TFrmContract d;
        DbNavigator* nav = d.navigator();
        // The cursor stands on the first of the two rows, so there is nothing to go back to.
        QVERIFY(!nav->button(DbNavigator::First)->isEnabled());
        nav->press(DbNavigator::Next);
        QCOMPARE(d.titleBox()->text(), QString("둘째 계약서"));
        typeHangul(d.titleBox(), "바꿈");
        // Typing put the row into editing, which is what enables Cancel.
        QVERIFY(nav->button(DbNavigator::Cancel)->isEnabled());
        nav->press(DbNavigator::Cancel);
        QCOMPARE(d.titleBox()->text(), QString("둘째 계약서"));
        // Queued before the press because Delete asks its question at once.
        prompts->answer(true);
        nav->press(DbNavigator::Delete);
        QCOMPARE(prompts->texts("ask"), QStringList{"자료를 삭제할까요?"});
        // The second row was current, so it goes and the first stays.
        QCOMPARE(disk("SELECT Title FROM Contract"), QVariantList{"첫 계약서"});
    }
};

QTEST_MAIN(TstContract)
#include "tst_contract.moc"
