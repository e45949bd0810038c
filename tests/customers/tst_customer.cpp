// The customer screen: keys and guards, registering, the keyboard card
// reader, the reservation alert, pet photos and the lists it shows.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "customers/PetPhoto.h"
#include "customers/ui/uCustomer.h"
#include "customers/ui/uGoFind.h"
#include "customers/ui/uGoInput.h"
#include "customers/ui/uMessage.h"
#include "customers/ui/uPetEdit.h"
#include "customers/ui/uPetInput.h"
#include "base/Clock.h"
#include "platform/DbControls.h"
#include "platform/Prompter.h"
#include "store/TableModel.h"
#include "store/uDm.h"
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace store;

namespace {
// Compared as a whole, so the wording and both carriage returns must match what the screen shows.
const QString kNoPet = "등록된 애완동물이 없습니다.\r\r애완동물을 먼저 등록하세요";
}

// Drives the customer screen by keys and buttons and checks which dialogs it opens, what it asks
// and what ends up in the tables. Screen and tests share Dm's tables, so moving a table's cursor
// changes what the screen shows. The scripted prompter stands in for the user: answers are queued
// in the order the screen will ask, before the key or click, and handlers registered in init play
// the dialogs and note their names in opened. The prompter's entries and opened both gather up, so
// longer cases clear them between steps.
class TstCustomer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture, as prompts does; both are set anew by init and must not be used
    // after cleanup.
    TDm* dm = nullptr;  // the fixture's, by the names the cases use
    ScriptedPrompter* prompts = nullptr;
    QStringList opened; // dialogs the screen opened, by name

    // The new row stays current after the post, so a pet added next belongs to this customer.
    void addCustomer(const QString& gono, const QString& name)
    {
        Table* g = dm->DbGomast;
        g->append();
        g->fieldByName("Gono").setAsString(gono);
        g->fieldByName("Name").setAsString(name);
        g->fieldByName("LastDate").setAsString("2026-01-01");
        g->post();
    }
    // Sets no Gono: the pet goes to the customer current in DbGomast. Call it with the right
    // customer current.
    void addPet(const QString& name)
    {
        dm->DbPet->append();
        dm->DbPet->fieldByName("PetName").setAsString(name);
        dm->DbPet->post();
    }
    // Edits the first Setup row. Cases call it before building the screen.
    void setSetup(const char* field, const QVariant& v)
    {
        dm->DbSetup->first();
        dm->DbSetup->edit();
        dm->DbSetup->fieldByName(field).setValue(v);
        dm->DbSetup->post();
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        dm = fixture->dm.get();
        prompts = &fixture->prompts;
        // One test object serves all cases, so the list would otherwise carry over from the case
        // before.
        opened.clear();
        // Notes the number and whether the row is new before posting, because the post ends the
        // Insert state. It posts as the real dialog's OK would, so a registered customer is really
        // in the table afterwards.
        prompts->onDialog<TFrmGoInput>([this](TFrmGoInput&) {
            opened << QString("GoInput:%1:%2").arg(Dm->DbGomast->fieldByName("Gono").asString(),
                                                  Dm->DbGomast->state() == Table::State::Insert ? "new" : "edit");
            Dm->DbGomast->post();
            return int(QDialog::Accepted);
        });
        // Records the row the screen prepared, then cancels it, so opening this dialog leaves no
        // pet behind.
        prompts->onDialog<TFrmPetInput>([this](TFrmPetInput&) {
            opened << "PetInput:" + Dm->DbPet->fieldByName("Gono").asString() + ":" + Dm->DbPet->fieldByName("SalesDay").asString();
            Dm->DbPet->cancel();
            return int(QDialog::Rejected);
        });
        // The screen has put the pet into editing by now; the cancel brings the table back to
        // rest.
        prompts->onDialog<TFrmPetEdit>([this](TFrmPetEdit&) {
            opened << "PetEdit";
            Dm->DbPet->cancel();
            return int(QDialog::Rejected);
        });
        prompts->onDialog<TFrmGoFind>([this](TFrmGoFind&) {
            opened << "GoFind";
            return int(QDialog::Rejected);
        });
        // Joins the greeting's two lines with "|" so that one string in opened holds both.
        prompts->onDialog<TFrmMessage>(
            [this](TFrmMessage& d) { opened << "Greeting:" + QStringList{d.firstLine(), d.secondLine()}.join('|'); });
    }
    void cleanup()
    {
        fixture.reset();
    }

    void noCustomersKeysDoNothingButPetMessages()
    {
        TFrmCustomer screen;
        DbGrid* list = screen.customerList();
        // With no customer at all, these keys must stay silent: no message and no dialog.
        for (auto key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F6, Qt::Key_F8, Qt::Key_F9, Qt::Key_Return})
            QTest::keyClick(list, key);
        QVERIFY(prompts->entries.isEmpty());
        QVERIFY(opened.isEmpty());
        for (auto key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5})
            QTest::keyClick(list, key);
        QCOMPARE(prompts->texts("message"), QStringList({kNoPet, kNoPet, kNoPet}));
        QTest::keyClick(list, Qt::Key_F7);
        // F7 looks for a hotel guest and not for a pet, hence a message of its own.
        QCOMPARE(prompts->last(), QString("입실한 애완동물이 없습니다."));
        // A refused key must not leave a half-begun pet row behind.
        QCOMPARE(dm->DbPet->state(), Table::State::Browse);
    }

    void customerWithoutPets()
    {
        addCustomer("00001", "김철수");
        TFrmCustomer screen;
        // F6 is in this list now: in the empty shop it was silent, but with a customer it gets as
        // far as the missing pet.
        for (auto key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6})
            QTest::keyClick(screen.customerList(), key);
        QCOMPARE(prompts->texts("message"), QStringList({kNoPet, kNoPet, kNoPet, kNoPet}));
        // F1 registers a pet: the row is prepared for the customer, dated today.
        QTest::keyClick(screen.customerList(), Qt::Key_F1);
        // The day is a literal, so this holds only while the program's clock stands on 2026-12-15.
        QCOMPARE(opened, QStringList({"PetInput:00001:2026-12-15"}));
        QCOMPARE(dm->DbPet->recordCount(), 0); // the dialog cancelled it

        // With a pet the guards pass and each key opens its sale dialog
        // (unanswered here, so each closes without a sale and writes nothing).
        addPet("초코");
        // Gives F7 a guest to check out; without this row it would stop at its message.
        dm->DbHotel->append();
        dm->DbHotel->fieldByName("Gono").setAsString("00001");
        dm->DbHotel->fieldByName("InTime").setAsString("2026-12-14");
        dm->DbHotel->post();
        // Drops the four messages from before, so what follows holds the seven keys' dialogs
        // alone.
        prompts->clear();
        for (auto key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9})
            QTest::keyClick(screen.customerList(), key);
        QCOMPARE(prompts->texts("dialog"), QStringList({"TFrmSisul", "TFrmClinic", "TFrmCross", "TFrmCheckIn",
                                                        "TFrmCheckOut", "TFrmInPay", "TFrmServicePoint"}));
        // Counts in the file, not in the tables, so a row written by any of the closed dialogs
        // would be seen.
        for (const char* t : {"Inout", "Clinic", "Cross", "InoutChk", "SangpumOut"})
            QCOMPARE(diskValue(fixture->dbFile, QString("SELECT count(*) FROM \"%1\"").arg(t)), QString("0"));
        // The one row is the guest added above: check-in added none and check-out removed none.
        QCOMPARE(diskValue(fixture->dbFile, "SELECT count(*) FROM Hotel"), QString("1"));
        // An append or edit left open by a cancelled sale would spill into the next action on that
        // table.
        for (store::Table* t : dm->tables())
            QVERIFY2(!t->editing(), qPrintable(t->name()));
    }

    void greetingBeforeAPetSale()
    {
        addCustomer("00001", "김철수");
        dm->DbGomast->edit();
        // The birthday is one day after the 2026-12-15 the cases run on, near enough for the
        // greeting.
        dm->DbGomast->fieldByName("ybirthDay").setAsString("2026-12-16");
        dm->DbGomast->post();
        TFrmCustomer screen;
        QTest::keyClick(screen.customerList(), Qt::Key_F1);
        // The order matters: the greeting comes first, then the pet dialog. In the case above, a
        // customer without this date got no greeting.
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened[0].startsWith("Greeting:김철수님의 2026-12-16일"));
        QVERIFY(opened[1].startsWith("PetInput:"));
    }

    void registeringANewCustomer()
    {
        addCustomer("00007", "김철수");
        TFrmCustomer screen;
        prompts->answer("홍길동");
        screen.button("등록")->click();
        // The new number follows the highest one, 00007, and keeps its five places.
        QCOMPARE(opened, QStringList({"GoInput:00008:new"}));
        QCOMPARE(dm->DbGomast->fieldByName("Name").asString(), QString("홍길동"));
        QCOMPARE(screen.countLabel()->text(), QString("2"));

        // A name that exists: declining keeps that customer current, the list in name order.
        opened.clear();
        // Two answers, used in order: the name typed, then "no" to registering it twice.
        prompts->answer("김철수");
        prompts->answer(false);
        screen.button("등록")->click();
        QVERIFY(opened.isEmpty());
        QCOMPARE(prompts->texts("ask"), QStringList({"같은 이름이 이미 있습니다.\r\r 등록하시겠습니까?"}));
        QCOMPARE(dm->DbGomast->fieldByName("Name").asString(), QString("김철수"));
        // The search for the name leaves the list sorted by name, and declining does not put the
        // former order back.
        QCOMPARE(dm->DbGomast->indexName(), QString("INAME"));

        // Cancelling the name prompt does nothing.
        prompts->answer(QVariant());
        // An invalid QVariant stands for a cancelled prompt, which differs from an empty name.
        screen.button("등록")->click();
        QVERIFY(opened.isEmpty());
        QCOMPARE(dm->DbGomast->recordCount(), 2);
    }

    void keyboardCardReader()
    {
        // These settings make the whole of a five-digit card the customer number.
        setSetup("ReadStart", 1);
        setSetup("ReadEnd", 5);
        addCustomer("00001", "김철수");
        addCustomer("00002", "이영희");
        // Starts on the other customer, so finding 이영희 below proves that the card moved the
        // cursor.
        dm->DbGomast->first();
        TFrmCustomer screen;
        DbGrid* list = screen.customerList();
        QTest::keyClicks(list, "00002");
        // The digits wait in the reader's buffer until Enter; nothing is looked up while they
        // arrive.
        QVERIFY(screen.reader().hasDigits());
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(dm->DbGomast->fieldByName("Name").asString(), QString("이영희"));
        QVERIFY(opened.isEmpty()); // the reader's Enter is not the edit key
        // Emptied by the lookup. Digits left over would turn the next plain Enter into another
        // card.
        QVERIFY(!screen.reader().hasDigits());

        // A card nobody has: asked, and on yes registered with that number and no name.
        prompts->answer(true);
        QTest::keyClicks(list, "12345");
        // The keypad's Enter this time; it must end a card just as Return does.
        QTest::keyClick(list, Qt::Key_Enter);
        QCOMPARE(prompts->texts("ask"), QStringList({"등록되어 있지  않은 고객입니다.\r\r신규로 등록할 까요?.."}));
        QCOMPARE(opened, QStringList({"GoInput:12345:new"}));
        QCOMPARE(dm->DbGomast->fieldByName("Name").asString(), QString());

        // A plain Enter edits the current customer.
        opened.clear();
        // The same key now means edit, because no digits are waiting. The customer registered from
        // the card is still current.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened, QStringList({"GoInput:12345:edit"}));
    }

    void otherReadersLeaveDigitsAlone()
    {
        setSetup("Reader", "NONE");
        addCustomer("00001", "김철수");
        TFrmCustomer screen;
        QTest::keyClicks(screen.customerList(), "00001");
        // With the reader set to NONE, typed digits are not gathered, so a following Enter would
        // not look up a card.
        QVERIFY(!screen.reader().hasDigits());
    }

    void editAndDeleteFollowTheFocusedList()
    {
        addCustomer("00001", "김철수");
        addPet("초코");
        TFrmCustomer screen;
        // The edit and delete buttons act on the list named here, so a pet and not the customer is
        // edited and deleted below.
        screen.setFocusedList(screen.petList());
        screen.button("수정")->click();
        QCOMPARE(opened, QStringList({"PetEdit"}));

        prompts->answer(false);
        screen.button("삭제")->click();
        QCOMPARE(prompts->texts("ask"), QStringList({" 선택된 동물정보가 삭제됩니다.\r\r삭제할 까요?"}));
        // Answered "no", so the pet must still be there.
        QCOMPARE(dm->DbPet->recordCount(), 1);
        prompts->answer(true);
        // The Delete key runs into the same question as the button, and this time the queued
        // answer is yes.
        QTest::keyClick(screen.petList(), Qt::Key_Delete);
        QCOMPARE(dm->DbPet->recordCount(), 0);
        prompts->clear();
        QTest::keyClick(screen.petList(), Qt::Key_Delete); // an empty list asks nothing
        QVERIFY(prompts->entries.isEmpty());

        QTest::keyClick(screen.customerList(), Qt::Key_Space);
        QCOMPARE(opened.last(), QString("GoFind"));
    }

    void reservationAlert()
    {
        setSetup("Alim", 0);
        TFrmCustomer screen;
        // Fixes the screen's idea of now; the expected results below are counted from 10:00.
        Clock::pin(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        dm->db()->exec("INSERT INTO Yeyak (gono, YDate, YTime) VALUES ('1', '2026-12-15', '10:40')");
        // An Alim of 0 means 30 minutes, so the window ends at 10:30 and the 10:40 reservation is
        // not yet due.
        screen.checkReservations();
        QVERIFY(!screen.button("예약")->property("due").toBool());
        dm->db()->exec("INSERT INTO Yeyak (gono, YDate, YTime) VALUES ('1', '2026-12-15', '10:20')");
        // The check is called directly, so the test need not wait for it. The 10:20 row now lies
        // inside the window.
        screen.checkReservations();
        QVERIFY(screen.button("예약")->property("due").toBool());
        QCOMPARE(screen.button("예약")->palette().color(QPalette::Button), QColor(Qt::red));
    }

    void petPhotos()
    {
        addCustomer("00001", "김철수");
        addPet("초코");
        TFrmCustomer screen;
        QTemporaryDir dir;
        // Smaller than the 200 x 130 limit, so these pictures must keep their size.
        QImage img(20, 13, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The third file has a picture's name but plain text inside, so its content has to decide.
        const QString bmp = dir.filePath("a.bmp"), jpg = dir.filePath("b.jpg"), txt = dir.filePath("c.jpg");
        QVERIFY(img.save(bmp, "BMP"));
        QVERIFY(img.save(jpg, "JPEG"));
        QFile t(txt);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("not a picture");
        t.close();

        prompts->answer(txt);
        screen.photoClicked();
        QVERIFY(dm->DbPet->fieldByName("Pic").isNull()); // nothing stored

        prompts->answer(bmp);
        screen.photoClicked();
        QFile b(bmp);
        QVERIFY(b.open(QIODevice::ReadOnly));
        // Byte for byte the same file: a small bitmap must not be decoded and written again.
        QCOMPARE(dm->DbPet->fieldByName("Pic").asBytes(), b.readAll()); // a bitmap goes in unchanged

        prompts->answer(jpg);
        screen.photoClicked();
        const QByteArray stored = dm->DbPet->fieldByName("Pic").asBytes();
        // "BM" are the first two bytes of a BMP file.
        QVERIFY(stored.startsWith("BM")); // a JPEG is kept as a bitmap
        QCOMPARE(QImage::fromData(stored).size(), QSize(20, 13));

        screen.photoDeleteClicked();
        QVERIFY(dm->DbPet->fieldByName("Pic").isNull());
        // Neither storing nor removing a photo asks for confirmation.
        QVERIFY(prompts->texts("ask").isEmpty());
    }

    // A home number never typed is stored as the composition gives it (")-")
    // and shown as nothing: in the details, the customer list and the hotel
    // guests alike. A number with digits shows as stored.
    void emptyHomeNumberShowsEmpty()
    {
        dm->db()->exec("INSERT INTO Gomast (Gono, Name, Tel1) VALUES ('00001', '김철수', ')-'), "
                       "('00002', '이영희', '02)123-4567')");
        dm->db()->exec("INSERT INTO Hotel (Gono, Name, PetName, Tel, InTime) VALUES ('00001', '김철수', '뽀삐', ')-', "
                       "'2026-12-14'), ('00002', '이영희', '초코', '02)123-4567', '2026-12-14')");
        // The rows came in by SQL, so the tables must be reloaded before the screen reads them.
        for (Table* t : dm->tables())
            t->refresh();
        TFrmCustomer screen;
        auto* tel = screen.findChild<QLineEdit*>("ShowTel1");
        auto cell = [](DbGrid* g, Table* t, const char* field, int row) {
            // A field the grid does not show gives a negative column. Returning "<hidden>" makes
            // the test fail then; an empty string would pass for the expected empty number.
            const int c = static_cast<store::TableModel*>(g->model())->columnOf(t->fieldIndex(field));
            return c < 0 ? QString("<hidden>") : g->cellText(g->model()->index(row, c));
        };
        const struct {
            const char* gono;
            QString shown;
        } cases[] = {{"00001", ""}, {"00002", "02)123-4567"}};
        for (const auto& c : cases) {
            // Moving the cursor is enough to change the details, which follow the current row.
            QVERIFY(dm->DbGomast->locate("Gono", c.gono, false));
            QCOMPARE(tel->text(), c.shown);
            // recNo counts from 1, model rows from 0.
            QCOMPARE(cell(screen.customerList(), dm->DbGomast, "Tel1", dm->DbGomast->recNo() - 1), c.shown);
            QVERIFY(dm->DbHotel->locate("Gono", c.gono, false));
            QCOMPARE(cell(screen.hotelList(), dm->DbHotel, "Tel", dm->DbHotel->recNo() - 1), c.shown);
        }
    }

    // A phone photo went in as a bitmap of its full size (tens of MB per
    // pet); it is stored scaled to the screen's 200 x 130 with its shape.
    void largePhotosAreStoredSmall_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("stored");
        // The smaller of 200/width and 130/height is the scale for both sides. 4000 x 4000 is held
        // by its height, 130/4000, and gives 130 x 130; 1000 x 200 by its width, 200/1000, and
        // gives 200 x 40; 300 x 1300 shrinks to a tenth, 30 x 130.
        QTest::newRow("4000x4000 jpeg") << "JPEG" << QSize(4000, 4000) << QSize(130, 130);
        QTest::newRow("wide bitmap") << "BMP" << QSize(1000, 200) << QSize(200, 40);
        QTest::newRow("tall jpeg") << "JPEG" << QSize(300, 1300) << QSize(30, 130);
    }
    void largePhotosAreStoredSmall()
    {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QFETCH(QSize, stored);
        addCustomer("00001", "김철수");
        addPet("초코");
        TFrmCustomer screen;
        QTemporaryDir dir;
        QImage img(size, QImage::Format_RGB32);
        // One flat colour, so the centre pixel can be checked after scaling whatever the filter
        // does.
        img.fill(Qt::blue);
        const QString file = dir.filePath("big." + format.toLower());
        QVERIFY(img.save(file, format.toLatin1()));

        prompts->answer(file);
        screen.photoClicked();
        const QByteArray bytes = dm->DbPet->fieldByName("Pic").asBytes();
        QVERIFY(bytes.startsWith("BM")); // still the kind older pictures are
        const QImage back = QImage::fromData(bytes);
        QCOMPARE(back.size(), stored);
        const QColor mid = back.pixelColor(stored.width() / 2, stored.height() / 2);
        QVERIFY2(mid.blue() > 240 && mid.red() < 16 && mid.green() < 16, qPrintable(mid.name())); // JPEG is near
        // At most 79,024 bytes: three per pixel for a full 200 x 130 picture, plus room for
        // headers. Unscaled, 4000 x 4000 would take 48 million.
        QVERIFY2(bytes.size() <= 200 * 130 * 3 + 1024, qPrintable(QString::number(bytes.size())));
    }

    // A see-through picture given to the store (as another import may) is
    // flattened on white, not on black.
    void photoTransparencyBecomesWhite()
    {
        // Exactly twice the limit on both sides, so it halves to 200 x 130 with no rounding.
        QImage img(400, 260, QImage::Format_ARGB32);
        // Qt::transparent is black with zero alpha, so merely dropping the alpha would give a
        // black picture.
        img.fill(Qt::transparent);
        const QImage back = QImage::fromData(petPhotoForStore(img));
        QCOMPARE(back.size(), QSize(200, 130));
        QCOMPARE(back.pixelColor(10, 10), QColor(Qt::white));
        // A null image gives no bytes at all, not an empty bitmap.
        QVERIFY(petPhotoForStore(QImage()).isEmpty());
    }

    void showsTheCurrentCustomer()
    {
        addCustomer("00001", "김철수");
        addCustomer("00002", "이영희");
        // Goes to 이영희, who was added last and is therefore current.
        addPet("뽀삐");
        TFrmCustomer screen;
        QCOMPARE(screen.countLabel()->text(), QString("2"));
        auto* name = screen.findChild<QLineEdit*>("ShowName");
        QCOMPARE(name->text(), QString("이영희"));
        QCOMPARE(screen.petList()->model()->rowCount(), 1);
        // Only the table moves, yet the name and the pet list must both follow; 김철수 has no pets.
        dm->DbGomast->first();
        QCOMPARE(name->text(), QString("김철수"));
        QCOMPARE(screen.petList()->model()->rowCount(), 0);

        // The device log shows with "번    호" and hides with "성    명".
        screen.show();
        // The screen had to be shown first: isVisible is false for a child of a hidden window,
        // whatever its own setting.
        QTest::mouseClick(screen.findChild<QLabel*>("LabelGono"), Qt::LeftButton);
        QVERIFY(screen.deviceLog()->isVisible());
        QTest::mouseClick(screen.findChild<QLabel*>("LabelName"), Qt::LeftButton);
        QVERIFY(!screen.deviceLog()->isVisible());
    }
};

// The screens are widgets and need a QApplication, which this macro creates when Qt Widgets is in
// use.
QTEST_MAIN(TstCustomer)
#include "tst_customer.moc"
