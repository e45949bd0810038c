// The analysis screen: choosing a kind, conditions through the condition
// dialog, sorting, hiding and keeping columns, the totals box, printing's
// questions and the rights of the restricted level.
#include "ScreenFixture.h"
#include "analysis/ui/uAnalyze.h"
#include "analysis/ui/uIf.h"
#include "analysis/ui/uLabel.h"
#include "analysis/ui/uTotal.h"
#include "base/IniFile.h"
#include "messaging/ui/uEmail.h"
#include "messaging/ui/uXroshot.h"
#include "base/Login.h"
#include "frame/uMain.h"
#include "platform/DbControls.h"
#include "platform/Inputs.h"
#include "platform/report/uPreview.h"
#include "store/uDm.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

using store::Query;

// Drives the real TFrmAnalyze through its public methods, buttons and menu actions. Dialogs and
// questions go to a ScriptedPrompter, so a test has to queue its answers before the action that
// asks, and afterwards reads what was asked from prompts->texts().
class TstAnalyzeScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScreenFixture> fixture;
    // Points into the fixture and is not owned here; it is valid from init() to cleanup().
    ScriptedPrompter* prompts = nullptr;

    // Runs on QrTotal, so rows can be inserted or updated without disturbing the list a window has
    // open on QrAnalyze.
    static void exec(const QString& sql, const QVariantList& values)
    {
        Query* q = Dm->QrTotal;
        q->setSql(sql);
        for (int i = 0; i < values.size(); ++i)
            q->setParam(QStringLiteral("p%1").arg(i), values[i]);
        q->execSql();
    }
    // The e-mail is stored as an empty text; tests that need an address set it afterwards with an
    // UPDATE.
    static void customer(const QString& gono, const QString& name, const QVariant& outpay = {})
    {
        exec("INSERT INTO Gomast (Gono, Name, Outpay, Email) VALUES (:p0, :p1, :p2, '')", {gono, name, outpay});
    }
    // Reads the shared query behind the grid, so hidden or moved columns make no difference. What
    // the user sees is checked with gridFields() instead.
    static QStringList column(const QString& field)
    {
        QStringList out;
        Query* q = Dm->QrAnalyze;
        const int c = q->fieldIndex(field);
        for (int r = 0; r < q->recordCount(); ++r)
            out << q->valueAt(r, c).toString();
        return out;
    }
    static QStringList lines(QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
    // Answers the condition dialog with a range.
    void answerCondition(const QString& from, const QString& to)
    {
        // This only queues the answer; the dialog opens later, after this method has returned, so
        // the lambda must hold copies of the two texts. Once limits the answer to a single dialog,
        // so each condition needs its own call.
        prompts->onDialog<TFrmIf>(
            [from, to](TFrmIf& d) {
                d.fromBox()->setText(from);
                d.toBox()->setText(to);
                d.applyClicked();
            },
            ScriptedPrompter::Once);
    }
    // A pop-up menu item as the user picks it: the menu set for the current column first.
    static void pick(TFrmAnalyze& w, const QString& caption)
    {
        // Which items are enabled depends on the kind and the current column. Triggering a
        // disabled action does nothing, so without the check a test could go on as if the item had
        // run.
        w.updateMenu();
        QVERIFY2(w.menuAction(caption)->isEnabled(), qPrintable(caption));
        w.menuAction(caption)->trigger();
    }
    // The third customer has no amount, which matters to the totals and to conditions on Outpay.
    void threeCustomers()
    {
        customer("00001", "김철수", 1000);
        customer("00002", "이민호", 2000);
        customer("00003", "박영희");
    }

private Q_SLOTS:
    void init()
    {
        // The fixture comes first because it holds the prompter. The master level is the default
        // here; tests of restricted rights replace it before they make the window.
        fixture = std::make_unique<ScreenFixture>();
        prompts = &fixture->prompts;
        login::current() = {true, QStringLiteral("마스터"), login::kMaster};
    }
    void cleanup()
    {
        // The login is global and outlives the fixture, so a test that set the restricted level
        // must not pass it on.
        login::current() = {};
        fixture.reset();
    }

    void stockInListNamesItsVendorColumn()
    {
        TFrmAnalyze w;
        w.kindChosen(4);
        QCOMPARE(w.kindBox()->currentText(), QString("기간 상품 입고 현황"));
        // The model has its own column numbers, so the field's index in the query is translated
        // before the grid is asked for the title.
        const int c = Dm->DsAnalyze->columnOf(Dm->QrAnalyze->fieldIndex("CompanyName"));
        QCOMPARE(w.grid()->model()->headerData(c, Qt::Horizontal).toString(), QString("거래처"));
    }

    void opensEmptyAndListsAKind()
    {
        threeCustomers();
        // The cash book ran its query on the shared analysis query and left.
        Query* shared = Dm->QrAnalyze;
        // Leaves a foreign statement behind in the shared query. A new window must not show the
        // columns of Account.
        shared->setSql("SELECT * FROM Account");
        shared->open();
        shared->close();
        TFrmAnalyze w;
        // Nothing chosen: no columns, whatever ran last.
        QCOMPARE(w.grid()->model()->columnCount(), 0);
        QVERIFY(w.gridFields(true).isEmpty());
        QCOMPARE(w.windowTitle(), QString("분석"));
        QCOMPARE(w.kindBox()->currentIndex(), -1);
        QCOMPARE(w.kindBox()->placeholderText(), QString("선택하세요"));
        QCOMPARE(w.kindBox()->count(), 12);
        QCOMPARE(w.date1()->dateText(), QString("2026-12-15"));
        QCOMPARE(w.date2()->dateText(), QString("2026-12-15"));
        // Neither orientation is preselected, and the printing tests depend on that.
        QVERIFY(!w.portrait()->isChecked() && !w.landscape()->isChecked());
        QVERIFY(!w.button("메일")->isEnabled());
        QVERIFY(!w.button("메세지")->isEnabled());
        QCOMPARE(w.grid()->toolTip(), QString("마우스 오른쪽 버튼 메뉴 있음"));

        w.kindChosen(0);
        QCOMPARE(w.countLabel()->text(), QString("3"));
        const QStringList shown = w.gridFields();
        // The kind decides which fields start hidden; No, Tel11 and Memo are part of the result
        // but not of the grid.
        QCOMPARE(shown.mid(0, 3), (QStringList{"Gono", "Name", "NameEng"}));
        QVERIFY(!shown.contains("No") && !shown.contains("Tel11") && !shown.contains("Memo"));
        QCOMPARE(Dm->DsAnalyze->headerData(0, Qt::Horizontal).toString(), QString("고객번호"));
        // Amounts of the list carry thousands separators.
        QCOMPARE(Dm->DsAnalyze->index(1, Dm->DsAnalyze->columnOf(Dm->QrAnalyze->fieldIndex("Outpay"))).data().toString(),
                 QString("2,000"));

        // Totals make sense for amounts only: the item is off on Name and on again for Outpay,
        // while a condition can be set on the name.
        w.setCurrentColumn("Name");
        w.updateMenu();
        QVERIFY(w.menuAction("조건지정")->isEnabled());
        QVERIFY(!w.menuAction("평균 합계")->isEnabled());
        w.setCurrentColumn("Outpay");
        w.updateMenu();
        QVERIFY(w.menuAction("평균 합계")->isEnabled());

        // Closing the window must also close the shared query, because it belongs to Dm and stays
        // alive after the window.
        w.reject();
        QVERIFY(!Dm->QrAnalyze->active());
    }

    void groomingOfMarchNarrowedByStaff()
    {
        // The columns are date, name and staff, but the statement takes the name first, hence
        // r[1], r[0], r[2] below.
        const char* rows[][3] = {{"2024-02-28", "윤서연", "B"}, {"2024-03-05", "김민준", "C"},
                                 {"2024-03-02", "이서준", "A"}, {"2024-03-09", "박지우", "D"},
                                 {"2024-03-31", "정도윤", "B"}, {"2024-04-01", "조시우", "A"}};
        for (const auto& r : rows)
            exec("INSERT INTO Inout (Gono, Name, GDate, Damdang, OutPay) VALUES ('00001', :p0, :p1, :p2, 33000.5)",
                 {r[1], r[0], r[2]});
        TFrmAnalyze w;
        // The dates are set before the kind, because choosing a kind runs the query at once with
        // the period it finds.
        w.date1()->setDateText("2024-03-01");
        w.date2()->setDateText("2024-03-31");
        w.kindChosen(5);
        // The rows of 02-28 and 04-01 fall outside March; the other four come by date, not in the
        // order they were inserted.
        QCOMPARE(column("Name"), (QStringList{"이서준", "김민준", "박지우", "정도윤"}));

        w.setCurrentColumn("Damdang");
        answerCondition("A", "C");
        pick(w, "조건지정");
        QCOMPARE(lines(w.conditionList()), QStringList{"담당자 :A-->C"});
        // 박지우 has staff "D", beyond the upper bound "C", and drops out.
        QCOMPARE(column("Name"), (QStringList{"이서준", "김민준", "정도윤"}));
        QCOMPARE(w.countLabel()->text(), QString("3"));

        // A second condition, then the first deleted: the rest runs again.
        w.setCurrentColumn("Name");
        answerCondition("가", "자");
        pick(w, "조건지정");
        // Both conditions apply together. 정도윤 passes the staff range but sorts after "자", so the
        // name range removes it.
        QCOMPARE(column("Name"), (QStringList{"이서준", "김민준"}));
        // Row 0 is the staff condition. Without it 박지우 is back, while 정도윤 stays out because of the
        // name range.
        w.conditionList()->setCurrentRow(0);
        w.menuAction("조건 삭제")->trigger();
        QCOMPARE(lines(w.conditionList()), QStringList{"성명 :가-->자"});
        QCOMPARE(column("Name"), (QStringList{"이서준", "김민준", "박지우"}));

        // Choosing the kind again starts without conditions.
        w.kindChosen(5);
        QCOMPARE(w.conditionList()->count(), 0);
        QCOMPARE(Dm->QrAnalyze->recordCount(), 4);
    }

    void conditionDialogKeepsWhatWasRefused()
    {
        threeCustomers();
        TFrmAnalyze w;
        w.kindChosen(0);
        w.setCurrentColumn("Outpay");
        QString left;
        // No dialog result is -1, so finding Rejected afterwards shows that the handler really
        // ran.
        int result = -1;
        prompts->onDialog<TFrmIf>(
            [&](TFrmIf& d) {
                QCOMPARE(d.windowTitle(), QString("매출금액"));
                QCOMPARE(d.fromBox()->text(), QString("1,000"));  // the current cell
                d.toBox()->clear();
                d.applyClicked();          // a box empty: nothing happens
                QVERIFY(prompts->texts("error").isEmpty());
                d.toBox()->setText("이천원");
                d.applyClicked();          // refused with a message, the dialog stays
                left = d.toBox()->text();
                // Read while the dialog is still open: an accepted one would already say Accepted
                // here.
                result = d.result();
            },
            ScriptedPrompter::Once);
        pick(w, "조건지정");
        QCOMPARE(left, QString("이천원"));
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(prompts->texts("error").size(), 1);
        QVERIFY(prompts->texts("error").first().contains("숫자를 입력하세요"));
        // The refused range left nothing behind: no condition was added and the list still has its
        // three customers.
        QCOMPARE(w.conditionList()->count(), 0);
        QCOMPARE(Dm->QrAnalyze->recordCount(), 3);

        // The separators are dropped, so the line shows 1000 and 1500. Only 김철수 with 1000 fits;
        // 2000 is too high and an empty amount matches no range.
        answerCondition("1,000", "1,500");
        pick(w, "조건지정");
        QCOMPARE(lines(w.conditionList()), QStringList{"매출금액 :1000-->1500"});
        QCOMPARE(column("Name"), QStringList{"김철수"});
    }

    void eleventhConditionRefusedBeforeTheDialog()
    {
        customer("00001", "김철수", 1000);
        TFrmAnalyze w;
        w.kindChosen(0);
        w.setCurrentColumn("Gono");
        // The same range is added ten times. Duplicates are accepted and each one counts towards
        // the limit.
        for (int i = 0; i < 10; ++i) {
            answerCondition("00000", "99999");
            pick(w, "조건지정");
        }
        QCOMPARE(w.conditionList()->count(), 10);
        // Forgets the ten dialogs recorded so far, so that an empty dialog list below means the
        // eleventh was never opened.
        prompts->clear();
        w.setCurrentColumn("Gono");
        // An answer is queued all the same, so a dialog opened by mistake would be answered and
        // show up in the records.
        answerCondition("00000", "99999");
        pick(w, "조건지정");
        QCOMPARE(prompts->texts("dialog"), QStringList{});
        QCOMPARE(prompts->texts("error").size(), 1);
        QVERIFY(prompts->texts("error").first().contains("10개까지"));
        QCOMPARE(w.conditionList()->count(), 10);
        QCOMPARE(Dm->QrAnalyze->recordCount(), 1);
    }

    void sortedDescendingByName()
    {
        threeCustomers();
        customer("00004", "가나다");
        TFrmAnalyze w;
        w.kindChosen(0);
        w.setCurrentColumn("Name");
        // Hangul sorts by its initial consonants here: ㅇ, ㅂ, ㄱ, and 김 before 가 when descending.
        pick(w, "내림차순");
        QCOMPARE(lines(w.sortList()), QStringList{"내림차순 : 성명"});
        QCOMPARE(column("Name"), (QStringList{"이민호", "박영희", "김철수", "가나다"}));
        // A new sort replaces the old one; the list keeps a single line.
        pick(w, "오름차순");
        QCOMPARE(lines(w.sortList()), QStringList{"오름차순 : 성명"});
        QCOMPARE(column("Name"), (QStringList{"가나다", "김철수", "박영희", "이민호"}));
        // "열기" goes back to the kind's own order.
        w.openClicked();
        QCOMPARE(w.sortList()->count(), 0);
        QCOMPARE(column("Gono"), (QStringList{"00001", "00002", "00003", "00004"}));
    }

    void savedLayoutRestored()
    {
        threeCustomers();
        {
            // An older layout that names a field the list no longer has.
            IniFile ini(fixture->home->file("Vetly.ini"));
            ini.writeString("GRID_analyze회원 등록 현황", "0", "Juso99,300");
            ini.writeString("GRID_analyze회원 등록 현황", "1", "Email,77");
            QVERIFY(ini.save());
        }
        {
            TFrmAnalyze w;
            w.kindChosen(0);
            // Juso99 at position 0 is not a field of the list, so Gono, the first without a saved
            // place, moves up. Email keeps position 1 and Name follows.
            QCOMPARE(w.gridFields().mid(0, 3), (QStringList{"Gono", "Email", "Name"}));
            QHeaderView* h = w.grid()->horizontalHeader();
            // The header knows a column by its model number, whatever its place on the screen.
            // moveSection() wants screen positions, hence visualIndex() below.
            const int name = Dm->DsAnalyze->columnOf(Dm->QrAnalyze->fieldIndex("Name"));
            const int email = Dm->DsAnalyze->columnOf(Dm->QrAnalyze->fieldIndex("Email"));
            QCOMPARE(h->sectionSize(email), 77);
            // Dragged to the front and widened, then kept.
            h->moveSection(h->visualIndex(name), 0);
            h->resizeSection(name, 240);
            // Keeping the layout is a step of its own: this button writes the order and widths to
            // the ini file.
            w.button("필드고정")->click();
            QVERIFY(prompts->texts("error").isEmpty());
        }
        IniFile ini(fixture->home->file("Vetly.ini"));
        QCOMPARE(ini.readString("GRID_analyze회원 등록 현황", "0"), QString("Name,240"));
        // Moving Name to the front pushed Gono to 1 and Email from 1 to 2. Its width of 77 is
        // saved unchanged.
        QCOMPARE(ini.readString("GRID_analyze회원 등록 현황", "2"), QString("Email,77"));

        // A second window shows that the layout comes from the file and not from the first
        // window's state.
        TFrmAnalyze w;
        w.kindChosen(0);
        QCOMPARE(w.gridFields().mid(0, 3), (QStringList{"Name", "Gono", "Email"}));
        QHeaderView* h = w.grid()->horizontalHeader();
        QCOMPARE(h->sectionSize(Dm->DsAnalyze->columnOf(Dm->QrAnalyze->fieldIndex("Name"))), 240);
        // Another kind keeps its own layout.
        w.kindChosen(2);
        QCOMPARE(w.gridFields().first(), QString("Code"));
    }

    void hiddenColumnsComeBack()
    {
        threeCustomers();
        TFrmAnalyze w;
        w.kindChosen(0);
        w.setCurrentColumn("Name");
        pick(w, "현재필드 숨기기");
        QVERIFY(!w.gridFields().contains("Name"));
        // gridFields() lists the visible columns; with true it includes the hidden ones, so the
        // column is hidden and not removed.
        QVERIFY(w.gridFields(true).contains("Name"));
        pick(w, "숨긴필드 보이기");
        QVERIFY(w.gridFields().contains("Name"));
        w.setCurrentColumn("Juso11");
        pick(w, "현재필드 숨기기");
        w.openClicked();   // a new run shows every column again
        QVERIFY(w.gridFields().contains("Juso11"));
    }

    void totalsOfAColumn()
    {
        threeCustomers();
        TFrmAnalyze w;
        w.kindChosen(0);
        w.setCurrentColumn("Outpay");
        QString caption, sum, average;
        // The texts are copied out inside the handler, because the dialog is gone by the time
        // pick() returns.
        prompts->onDialog<TFrmTotal>([&](TFrmTotal& d) {
            caption = d.windowTitle();
            sum = d.sumBox()->text();
            average = d.averageBox()->text();
        });
        pick(w, "평균 합계");
        QCOMPARE(caption, QString("합계 평균 (매출금액)"));
        QCOMPARE(sum, QString("3,000"));
        // The customer without an amount still counts in the divisor: 3000 / 3 = 1000.
        QCOMPARE(average, QString("1,000"));
    }

    void printingWithoutOrientationPrintsNothing()
    {
        threeCustomers();
        TFrmAnalyze w;
        w.kindChosen(0);
        prompts->answer("고객 목록");
        // No orientation has been chosen on this new window. The title is asked for first, and
        // only then does printing end without a preview.
        w.printClicked();
        QCOMPARE(prompts->texts("input"), QStringList{"레포트 제목을 입력하세요"});
        QCOMPARE(prompts->texts("dialog"), QStringList{});
        QCOMPARE(prompts->unanswered, 0);
    }

    void printingAsksTitleThenShowsThePreview()
    {
        threeCustomers();
        TFrmAnalyze w;
        w.kindChosen(0);
        w.landscape()->setChecked(true);
        // An invalid QVariant stands for pressing Cancel. An empty QString would be an accepted
        // but empty answer, as in the text file test.
        prompts->answer(QVariant());   // the title cancelled: nothing
        w.button("출력")->click();
        QCOMPARE(prompts->texts("dialog"), QStringList{});
        QString caption, pages;
        prompts->onDialog<TFrmPreview>([&](TFrmPreview& d) {
            caption = d.windowTitle();
            pages = d.pageText();
        });
        prompts->answer("우리 고객");
        w.button("출력")->click();
        // The title appears twice because the records were not cleared: once for the cancelled
        // attempt and once for this one.
        QCOMPARE(prompts->texts("input"), (QStringList{"레포트 제목을 입력하세요", "레포트 제목을 입력하세요"}));
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmPreview"});
        QCOMPARE(caption, QString("미리 보기 - 우리 고객"));
        QCOMPARE(pages, QString("1 / 1"));
        QVERIFY(prompts->texts("error").isEmpty());
    }

    // The spreadsheet holds the columns the grid shows, in the grid's order;
    // it is opened with the desktop's program afterwards.
    void spreadsheetOfTheGridAsShown()
    {
        threeCustomers();
        TFrmAnalyze w;
        QStringList opened;
        // Replaces the step that opens the finished file, so no desktop program starts during the
        // test and the path can be checked.
        w.openDocument = [&](const QString& path) {
            opened << path;
            return true;
        };
        w.kindChosen(0);
        QHeaderView* h = w.grid()->horizontalHeader();
        const int name = Dm->DsAnalyze->columnOf(Dm->QrAnalyze->fieldIndex("Name"));
        // Moves a column and then hides another, so that the sheet can be checked for both the
        // order and the choice of columns.
        h->moveSection(h->visualIndex(name), 0);
        w.setCurrentColumn("Gono");
        pick(w, "현재필드 숨기기");
        const QString path = fixture->home->file("고객");
        prompts->answer(path);
        pick(w, "엑셀 파일 만들기");
        QVERIFY(prompts->texts("error").isEmpty());
        // The path was given without an extension, and the export adds .xlsx.
        QCOMPARE(opened, QStringList{path + ".xlsx"});
        QProcess unzip;
        // An xlsx file is a zip archive, and -p writes the member to standard output. The test
        // therefore needs the unzip program on the machine.
        unzip.start("unzip", {"-p", path + ".xlsx", "xl/worksheets/sheet1.xml"});
        QVERIFY(unzip.waitForFinished());
        QCOMPARE(unzip.exitCode(), 0);
        const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
        // Row 1 the titles as the grid shows them: the moved column first,
        // the hidden one left out; then one row per customer.
        const int nameTitle = sheet.indexOf("성명"), english = sheet.indexOf("영이름");
        QVERIFY2(nameTitle >= 0 && nameTitle < english, qPrintable(sheet));
        QVERIFY(english < sheet.indexOf("김철수"));
        QVERIFY(!sheet.contains("고객번호"));
        // One title row and three customers.
        QCOMPARE(sheet.count("<row "), 4);
        QCOMPARE(w.gauge()->maximum(), 3);
        QCOMPARE(w.gauge()->value(), 3);

        // Cancelled: nothing written, nothing opened.
        prompts->answer(QVariant());
        pick(w, "엑셀 파일 만들기");
        QCOMPARE(opened.size(), 1);
        QVERIFY(prompts->texts("error").isEmpty());
    }

    // A folder that cannot be written: the guard's message names the file,
    // the program does not go on as if it were written, the list stays.
    void exportToAnUnwritablePlace_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("file");
        QTest::newRow("spreadsheet") << "엑셀 파일 만들기" << "목록.xlsx";
        QTest::newRow("text") << "텍스트 파일 만들기" << "목록.TXT";
    }
    void exportToAnUnwritablePlace()
    {
        QFETCH(QString, item);
        QFETCH(QString, file);
        threeCustomers();
        TFrmAnalyze w;
        bool opened = false;
        // The lambda sets opened and returns true in one expression, so any call to it shows up
        // below.
        w.openDocument = [&](const QString&) { return opened = true; };
        w.kindChosen(0);
        // The folder in this path does not exist, so creating the file must fail for either
        // format.
        const QString path = fixture->home->file("없는 폴더/" + file);
        prompts->answer(path);
        pick(w, item);
        // Exactly one message appears and it names the file. The checks after it make sure that no
        // success message follows and that the file is not opened.
        QCOMPARE(prompts->texts("error").size(), 1);
        QVERIFY2(prompts->texts("error").first().contains(file), qPrintable(prompts->texts("error").first()));
        QVERIFY(prompts->texts("message").isEmpty());
        QVERIFY(!opened);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(Dm->QrAnalyze->recordCount(), 3);
    }

    void textFileWithoutANameGoesToTheProgramDirectory()
    {
        threeCustomers();
        TFrmAnalyze w;
        w.kindChosen(0);
        w.setCurrentColumn("Gono");
        pick(w, "현재필드 숨기기");   // hidden columns are written too
        // An empty name that was confirmed, not cancelled: the export goes ahead under the name
        // "text".
        prompts->answer(QString());
        pick(w, "텍스트 파일 만들기");
        QCOMPARE(prompts->texts("message"), QStringList{"완료되었습니다."});
        QFile f(fixture->home->file("text"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = f.readAll().split('\n');
        // Lines end in CR LF and the split is at LF, so the empty first line leaves a lone CR.
        QCOMPARE(rows.value(0), QByteArray("\r"));
        // Gono was hidden above and still comes first, unlike in the spreadsheet, which leaves
        // hidden columns out.
        QVERIFY2(rows.value(1).startsWith("00001,"), rows.value(1).constData());
        QCOMPARE(rows.size(), 5);   // the empty line, three rows, the end
    }

    void labelsForCustomerListsOnly()
    {
        threeCustomers();
        TFrmAnalyze w;
        // Kind 2 is not a customer list, so there is nobody to address and the item must be off.
        w.kindChosen(2);
        w.updateMenu();
        QVERIFY(!w.menuAction("우편 라벨 인쇄")->isEnabled());
        w.kindChosen(0);
        pick(w, "우편 라벨 인쇄");
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmlabel"});
    }

    void messageForCustomerListsOnly()
    {
        threeCustomers();
        // Only this customer gets a mobile number, so the recipient list shows who is left out as
        // well as who is included.
        exec("UPDATE Gomast SET Handphone = '010-2222-3333' WHERE Gono = '00002'", {});
        TFrmAnalyze w;
        w.kindChosen(2);
        QVERIFY(!w.button("메세지")->isEnabled());
        w.kindChosen(0);
        QVERIFY(w.button("메세지")->isEnabled());
        QStringList listed;
        prompts->onDialog<TFrmXroshot>([&](TFrmXroshot& d) {
            // The dialog starts from the list the screen has open, and this step fills its
            // recipients from there.
            d.readListClicked();
            for (const messaging::Recipient& r : d.recipients())
                listed << r.name + ":" + r.mobile;
        });
        w.button("메세지")->click();
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmXroshot"});
        // The hyphens are gone from the number, and the two customers without one are not listed.
        QCOMPARE(listed, QStringList{"이민호:01022223333"});
    }

    void mailForCustomerListsOnly()
    {
        threeCustomers();
        exec("UPDATE Gomast SET Email = ' kim@petmail.kr ' WHERE Gono = '00001'", {});
        // This address has nothing before the @ and the third customer has none at all, so one
        // recipient is left.
        exec("UPDATE Gomast SET Email = '@nowhere' WHERE Gono = '00002'", {});
        TFrmAnalyze w;
        w.kindChosen(3);
        QVERIFY(!w.button("메일")->isEnabled());
        w.kindChosen(0);
        QVERIFY(w.button("메일")->isEnabled());
        QString pending;
        prompts->onDialog<TFrmEmail>([&](TFrmEmail& d) { pending = d.pendingBox()->toPlainText(); });
        w.button("메일")->click();
        QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmEmail"});
        QCOMPARE(pending.trimmed(), QString("kim@petmail.kr"));
    }

    void dailySummaryOfThePeriod()
    {
        // One grooming and one sale on the same day, in two different tables, which the summary
        // has to bring together.
        exec("INSERT INTO Inout (Gono, Name, GDate, PayGubun, OutPay, InPay, MiPay, BonusPoint) "
             "VALUES ('00001', '김철수', '2026-12-14', '현금', 30000, 20000, 10000, 300)", {});
        exec("INSERT INTO SangpumOut (Gono, Name, GDate, PayGubun, OutPay, InPay, MiPay, BonusPoint) "
             "VALUES ('00001', '김철수', '2026-12-14', '신용카드', 10000.5, 10000.5, 0, 100)", {});
        TFrmAnalyze w;
        // Only the start is moved. The end stays at 2026-12-15, so the 14th lies within the
        // period.
        w.date1()->setDateText("2026-12-01");
        w.kindChosen(11);
        QVERIFY(prompts->texts("error").isEmpty());
        QCOMPARE(w.countLabel()->text(), QString("1"));
        QCOMPARE(w.gauge()->maximum(), 16);
        QCOMPARE(w.gauge()->value(), 16);
        QCOMPARE(column("Gdate"), QStringList{"2026-12-14"});
        // Both tables are added into one row for the day: 30000 + 10000.5 = 40000.5.
        QCOMPARE(column("TotalPay"), QStringList{"40000.5"});
        QCOMPARE(Dm->DsAnalyze->headerData(0, Qt::Horizontal).toString(), QString("월일"));
        // Conditions and sorting do not apply to the summary.
        w.setCurrentColumn("TotalPay");
        w.updateMenu();
        QVERIFY(!w.menuAction("조건지정")->isEnabled());
        QVERIFY(!w.menuAction("자료 정렬")->isEnabled());
        QVERIFY(w.menuAction("평균 합계")->isEnabled());
    }

    void badPeriodKeepsTheList()
    {
        threeCustomers();
        TFrmAnalyze w;
        w.kindChosen(0);
        // setText() puts the raw text in the box, as if typed. Kind 0 has no use for the dates;
        // kind 7 reads them and must refuse the two-digit year.
        w.date1()->setText("24-03-01");
        // Changing the index from code does not run the query; the click on 열기 does, and so there
        // is exactly one error.
        w.kindBox()->setCurrentIndex(7);
        w.button("열기")->click();
        QCOMPARE(prompts->texts("error").size(), 1);
        QVERIFY(prompts->texts("error").first().contains("연도 네 자리"));
        QCOMPARE(Dm->QrAnalyze->recordCount(), 3);
        // Juno is a field of the customer list, so the columns have stayed along with the records.
        QVERIFY(w.gridFields().contains("Juno"));
    }

    void mainMenuOpensItForTheUnrestrictedOnly()
    {
        {
            TFrmMain main;
            QVERIFY(main.action("분     석")->isEnabled());
            bool maximized = false;
            // The window state has to be read while the dialog runs, as the window is gone once
            // trigger() returns.
            prompts->onDialog<TFrmAnalyze>([&](TFrmAnalyze& d) { maximized = d.windowState() & Qt::WindowMaximized; });
            main.action("분     석")->trigger();
            QCOMPARE(prompts->texts("dialog"), QStringList{"TFrmAnalyze"});
            QVERIFY(maximized);
        }
        prompts->clear();
        login::current() = {true, QStringLiteral("직원"), login::kRestricted};
        TFrmMain main;
        main.applyRights();   // as each activation of the window does
        QVERIFY(!main.action("분     석")->isEnabled());
        // Calls the slot directly, past the disabled menu item: the slot must check the level
        // itself and not rely on the menu.
        main.menuActionsObject()->analyze();
        QCOMPARE(prompts->texts("dialog"), QStringList{});
    }

    void restrictedLevelGetsNoDailySummary()
    {
        threeCustomers();
        login::current() = {true, QStringLiteral("직원"), login::kRestricted};
        TFrmAnalyze w;
        w.kindChosen(0);
        // The refusal comes as a message and not as an error, and the customer list opened just
        // before stays as it was.
        w.kindChosen(11);
        QCOMPARE(prompts->texts("message"), QStringList{"사용권한이 없습니다."});
        QCOMPARE(Dm->QrAnalyze->recordCount(), 3);
        QVERIFY(w.gridFields().contains("Juno"));
    }
};

// The windows are real widgets, so this needs a full QApplication, unlike the test of the analysis
// lists.
QTEST_MAIN(TstAnalyzeScreen)
#include "tst_analyze_screen.moc"
