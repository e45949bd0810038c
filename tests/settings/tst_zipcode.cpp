// Postal codes: the list, the address lookup and the import from a text file.
#include "DiskReader.h"
#include "ScreenFixture.h"
#include "base/CodePage.h"
#include "platform/DbControls.h"
#include "platform/Prompter.h"
#include "settings/ZipImport.h"
#include "settings/ui/uPostFind.h"
#include "settings/ui/uZipcode.h"
#include "store/uDm.h"
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace store;

namespace {
// The cases compare prompts with these constants as whole strings, so the wording, the spaces and
// the \r breaks must match what the screens show, character for character.
const QString kAskDelete = "선택된 우편번호가 삭제됩니다.\r\r우편번호를 삭제할까요?";
const QString kNone = "자료가 없습니다.";
const QString kNoDirectory =
    "우편번호 자료가 비어 있습니다.\r기초 등록 → 우편번호 등록에서 [가져오기]로 우편번호 파일을 불러오세요.";
} // namespace

// Drives the postal code list, its input dialog, the address lookup and the file import against a
// database that ScreenFixture sets up anew for each run. Dialogs and questions are scripted: a
// case first hands a handler or an answer to the prompter, then calls the screen, which consumes
// it before the call returns. Results are checked twice where it matters, in the screen's own
// table or grid and in the database file through disk(). The cases share only the fixture members,
// and those are rebuilt between runs, so the order of the cases does not matter.
class TstZipcode : public QObject {
    Q_OBJECT
private:
    // Owns everything the three members below refer to. They are set in init() and must not be
    // used once cleanup() has destroyed the fixture.
    std::unique_ptr<ScreenFixture> fixture;
    TestHome* home = nullptr;  // the fixture's, by the names the cases use
    ScriptedPrompter* prompts = nullptr;
    QString dbFile;

    // Takes the database file's path rather than the Dm connection, so a check is about what was
    // written and not about what a table holds in its edit buffer.
    QString disk(const QString& sql) const { return diskValue(dbFile, sql); }
    QString allRows() const
    {
        // Gives each row as eight parts joined by '/', rows joined by ';' in Num order, such as
        // "135080/서울/강남구/역삼동////". The ifnull calls are needed because joining with NULL yields
        // NULL, and group_concat would then drop the whole row. As a result NULL and an empty
        // string look the same here, and Num itself is not compared.
        return disk("SELECT group_concat(ifnull(Zipcode,'') || '/' || ifnull(Sido,'') || '/' || ifnull(Gugun,'') || '/'"
                    " || ifnull(Dong,'') || '/' || ifnull(Ri,'') || '/' || ifnull(Bunji,'') || '/' || ifnull(iland,'')"
                    " || '/' || ifnull(abulk,''), ';') FROM (SELECT * FROM Zipcode ORDER BY Num)");
    }

    // Empty parts are stored as NULL, as a bound box stores them.
    void addZip(const QStringList& f)
    {
        // The list must hold exactly eight values in the order of the INSERT's columns, since they
        // are bound by position.
        QVariantList v;
        for (const QString& s : f)
            v << (s.isEmpty() ? QVariant() : QVariant(s));
        Dm->db()->exec("INSERT INTO Zipcode (Zipcode, Sido, Gugun, Dong, Ri, Bunji, iland, abulk)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       v);
    }

    // Four towns, not in name order.
    void addTowns()
    {
        // By name the order is 가락동, 논현동, 삼성동, 역삼동. Cases rely on this insertion order, on the
        // count of four and on the next Num being 5.
        addZip({"135080", "서울", "강남구", "역삼동", "", "", "", ""});
        addZip({"135090", "서울", "강남구", "삼성동", "", "", "", ""});
        addZip({"138160", "서울", "송파구", "가락동", "", "", "", ""});
        addZip({"135010", "서울", "강남구", "논현동", "", "", "", ""});
    }

    // Returns the full path, or an empty string if the file can't be opened. The bytes are flushed
    // when f is closed on leaving the function.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(home->file(name));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return f.fileName();
    }

    // Walks the visual positions and maps each to its logical column, so the result is what the
    // user sees from left to right, without hidden columns.
    static QStringList visualHeaders(QTableView* grid)
    {
        QStringList out;
        QHeaderView* h = grid->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (!grid->isColumnHidden(logical))
                out << grid->model()->headerData(logical, Qt::Horizontal).toString();
        }
        return out;
    }

private Q_SLOTS:
    // Qt Test calls this before every case and again for every data row. The _data functions run
    // before it, so they must not touch the fixture.
    void init()
    {
        fixture = std::make_unique<ScreenFixture>();
        home = fixture->home.get();
        prompts = &fixture->prompts;
        dbFile = fixture->dbFile;
    }
    void cleanup()
    {
        // Runs even after a failed check. The screens are locals of the cases, so they are already
        // gone when the database and the home folder go.
        fixture.reset();
    }

    // ---- the list ------------------------------------------------------------------

    void listAddsEditsAndDeletes()
    {
        const QStringList headers{"우편번호", "시도", "시군구", "읍면동", "리", "도서", "번지", "대량"};
        addTowns();
        TFrmZipcode list;
        QCOMPARE(list.windowTitle(), QString("우편번호 "));
        QCOMPARE(visualHeaders(list.grid()), headers);

        // The handler has to be in place before addClicked(), because the dialog opens, is filled
        // in and closes inside that call.
        prompts->onDialog<TFrmZipcodeInput>([](TFrmZipcodeInput& d) {
            QCOMPARE(d.windowTitle(), QString("우편번호 수정"));
            QCOMPARE(d.table()->state(), Table::State::Insert);
            d.edit("Sido")->setText("경북");
            d.edit("Gugun")->setText("울릉군");
            d.edit("Dong")->setText("울릉읍");
            d.edit("Ri")->setText("독도리");
            d.edit("Bunji")->setText("1~96");
            d.edit("iland")->setText("독도");
            d.edit("Zipcode")->setText("799805");
            d.okClicked();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        list.addClicked();
        QVERIFY(!list.table()->editing());
        // The four towns took Num 1 to 4. Joining without ifnull is deliberate enough to matter: a
        // single part left NULL would make the whole value NULL and fail the comparison.
        QCOMPARE(disk("SELECT Zipcode || Sido || Gugun || Dong || Ri || Bunji || iland FROM Zipcode WHERE Num = 5"),
                 QString("799805경북울릉군울릉읍독도리1~96독도"));
        QCOMPARE(visualHeaders(list.grid()), headers); // the post rebuilt the model's columns

        // Replaces the first handler. Finding 울릉읍 in the box shows that the list stayed on the row
        // just added, as nothing moves the cursor in between.
        prompts->onDialog<TFrmZipcodeInput>([](TFrmZipcodeInput& d) {
            QCOMPARE(d.edit("Dong")->text(), QString("울릉읍"));
            d.edit("abulk")->setText("독도경비대");
            d.okClicked();
        });
        list.editClicked();
        QCOMPARE(disk("SELECT abulk FROM Zipcode WHERE Num = 5"), QString("독도경비대"));

        // This handler serves both the edit and the add that follow. Each changes the town and
        // then cancels, and neither may leave a change on disk or the table in an edit state.
        const QString before = allRows();
        prompts->onDialog<TFrmZipcodeInput>([](TFrmZipcodeInput& d) {
            d.edit("Dong")->setText("바뀜");
            d.reject();
        });
        list.editClicked();
        list.addClicked();
        QVERIFY(!list.table()->editing());
        QCOMPARE(allRows(), before);
        // One add, one edit, then the cancelled edit and the cancelled add make four dialogs.
        QCOMPARE(prompts->texts("dialog"), QStringList(4, "TFrmZipcodeInput"));

        // Declining must keep the row. After the second, accepted question the count of 울릉읍 shows
        // that the cancelled add had put the cursor back on that row, and the total shows that
        // only one row went.
        prompts->answer(false);
        list.deleteClicked();
        QCOMPARE(allRows(), before);
        prompts->answer(true);
        list.deleteClicked();
        QCOMPARE(prompts->texts("ask"), QStringList({kAskDelete, kAskDelete}));
        QCOMPARE(disk("SELECT count(*) FROM Zipcode WHERE Dong = '울릉읍'"), QString("0"));
        QCOMPARE(disk("SELECT count(*) FROM Zipcode"), QString("4"));
    }

    void emptyListEditsAndDeletesNothing()
    {
        // With no current row, edit must not open the dialog and delete must not ask. The empty
        // entries list also rules out a message of any kind.
        int opened = 0;
        prompts->onDialog<TFrmZipcodeInput>([&](TFrmZipcodeInput&) { ++opened; });
        TFrmZipcode list;
        list.editClicked();
        list.deleteClicked();
        QCOMPARE(opened, 0);
        QVERIFY(prompts->entries.isEmpty());
    }

    // The expected town is the first one, in name order, that is not below the typed text. 신사동
    // falls between 삼성동 and 역삼동, so it gives 역삼동; 논 sorts just before 논현동. With nothing at or
    // after the text, as for 하남동, the last name is taken.
    void searchMovesToTheNearestTown_data()
    {
        QTest::addColumn<QVariant>("typed"); // null: the question is cancelled
        QTest::addColumn<QString>("expected");
        QTest::newRow("present") << QVariant("삼성동") << "삼성동";
        QTest::newRow("absent: the next name") << QVariant("신사동") << "역삼동";
        QTest::newRow("part of a name") << QVariant("논") << "논현동";
        QTest::newRow("after every name: the last") << QVariant("하남동") << "역삼동";
        QTest::newRow("cancelled: stays") << QVariant() << "가락동";
        QTest::newRow("empty: stays") << QVariant("") << "가락동";
    }
    void searchMovesToTheNearestTown()
    {
        QFETCH(QVariant, typed);
        QFETCH(QString, expected);
        addTowns();
        TFrmZipcode list;
        // Starts on 가락동, which no searching row expects, so a search that does nothing can't pass
        // for one that moved.
        QVERIFY(list.table()->locate("Dong", "가락동"));
        prompts->answer(typed);
        list.searchClicked();
        QCOMPARE(prompts->texts("input"), QStringList{"읍면동을 입력하세요"});
        QCOMPARE(list.table()->fieldByName("Dong").asString(), expected);
        // recNo() counts from 1 and grid rows from 0. The check makes sure the highlighted row
        // follows the table's cursor.
        QCOMPARE(list.grid()->currentIndex().row(), list.table()->recNo() - 1);
    }

    void gridKeys()
    {
        addTowns();
        int opened = 0;
        prompts->onDialog<TFrmZipcodeInput>([&](TFrmZipcodeInput& d) {
            ++opened;
            d.reject();
        });
        TFrmZipcode list;
        // Without showing the list first, the final isVisible() check would hold whether or not
        // Escape closed it.
        list.show();
        QTest::keyClick(list.grid(), Qt::Key_Return);
        QTest::keyClick(list.grid(), Qt::Key_Insert);
        // Enter and Insert each open the input dialog once; the handler cancels both, so the rows
        // stay as they were for the keys that follow.
        QCOMPARE(opened, 2);
        prompts->answer(QVariant("논현동"));
        QTest::keyClick(list.grid(), Qt::Key_Space);
        QCOMPARE(list.table()->fieldByName("Dong").asString(), QString("논현동"));
        prompts->answer(false);
        QTest::keyClick(list.grid(), Qt::Key_Delete);
        QCOMPARE(prompts->texts("ask"), QStringList{kAskDelete});
        QTest::keyClick(list.grid(), Qt::Key_Escape);
        QVERIFY(!list.isVisible());
    }

    // ---- the address lookup ----------------------------------------------------------

    void lookupJoinsTheAddress_data()
    {
        // line1 joins Sido, Gugun, Dong, Ri and iland with one space each, even around empty
        // parts. Without Ri there are two spaces before the island, and without both there are two
        // at the end. Bunji is left out, as the 1~96 row shows, and abulk becomes line2.
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::newRow("every part") << QStringList{"799805", "경북", "울릉군", "울릉읍", "독도리", "1~96", "독도", ""}
                                    << "경북 울릉군 울릉읍 독도리 독도" << "";
        QTest::newRow("no village") << QStringList{"409910", "인천", "옹진군", "덕적면", "", "", "굴업도", ""}
                                    << "인천 옹진군 덕적면  굴업도" << "";
        QTest::newRow("no island") << QStringList{"445810", "경기", "화성시", "마도면", "청원리", "", "", ""}
                                   << "경기 화성시 마도면 청원리 " << "";
        QTest::newRow("neither, with a bulk addressee")
            << QStringList{"135280", "서울", "강남구", "대치동", "", "", "", "포스코센터"}
            << "서울 강남구 대치동  " << "포스코센터";
    }
    void lookupJoinsTheAddress()
    {
        QFETCH(QStringList, row);
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        addTowns(); // other rows around it
        addZip(row);
        QString title;
        prompts->onDialog<TFrmPostFind>([&](TFrmPostFind& d) {
            title = d.windowTitle();
            // Five rows are stored but only one has this town, so the count proves that the lookup
            // filters.
            QCOMPARE(d.grid()->model()->rowCount(), 1);
            d.show();
            QTest::keyClick(d.grid(), Qt::Key_Return); // Enter chooses
        });
        const auto a = TFrmPostFind::lookup(row[3], nullptr);
        QCOMPARE(title, QString("우편번호 찾기(선택 후 엔터를 누르세요)"));
        QVERIFY(a.has_value());
        QCOMPARE(a->line1, line1);
        QCOMPARE(a->line2, line2);
        QCOMPARE(a->code, row[0]);
        // The lookup uses a query shared through Dm, so it has to be closed again however the
        // lookup ends; the other lookup cases check the same.
        QVERIFY(!Dm->QrAnalyze->active());
        QCOMPARE(prompts->texts(), QStringList{"TFrmPostFind"}); // the choice, and no message
    }

    void lookupListsEveryTownContainingTheText_data()
    {
        // Matches come in the order they were added, not by name. The empty text must also list
        // the row whose town is NULL, which a pattern match on Dong alone would miss, since NULL
        // matches no pattern.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("part of two names") << "삼" << QStringList{"역삼동", "삼성동"};
        QTest::newRow("whole name") << "가락동" << QStringList{"가락동"};
        QTest::newRow("empty: every row") << "" << QStringList{"역삼동", "삼성동", "가락동", "논현동", ""};
    }
    void lookupListsEveryTownContainingTheText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        addTowns();
        addZip({"100999", "서울", "중구", "", "", "", "", "서울중앙우체국"}); // no town at all
        QStringList seen, headers;
        prompts->onDialog<TFrmPostFind>([&](TFrmPostFind& d) {
            QAbstractItemModel* m = d.grid()->model();
            for (int c = 0; c < m->columnCount(); ++c)
                headers << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(); ++r)
                seen << m->index(r, 3).data().toString();
            // Picks the last row instead of the first, so a lookup that returned its starting row
            // would fail wherever several rows are listed.
            d.grid()->selectRow(m->rowCount() - 1);
            d.selectClicked();
        });
        const auto a = TFrmPostFind::lookup(typed, nullptr);
        QCOMPARE(seen, listed);
        QCOMPARE(headers, QStringList({"우편번호", "시도", "시군구", "읍면동", "리", "도서", "번지", "대량발송처"}));
        QVERIFY(a.has_value());
        // Part 2 of line1 is the town. For the row without a town it is the empty string between
        // two spaces, which split() keeps.
        QCOMPARE(a->line1.split(' ')[2], listed.last()); // the row picked is the row returned
    }

    // Each text holds characters with a meaning in SQL, in LIKE patterns or in parameter names,
    // and none of them occurs in a town. As plain text they find nothing; % or _ taken as a
    // wildcard would match all four towns and open the chooser.
    void lookupTextIsOnlyEverAValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("quote") << "역삼'";
        QTest::newRow("double quote") << "\"";
        QTest::newRow("percent") << "%";
        QTest::newRow("underscore") << "_";
        QTest::newRow("statement") << "'; DROP TABLE Zipcode; --";
        QTest::newRow("parameter name") << ":dong";
        QTest::newRow("backslash") << "\\";
    }
    void lookupTextIsOnlyEverAValue()
    {
        QFETCH(QString, typed);
        addTowns();
        bool chooserRan = false;
        prompts->onDialog<TFrmPostFind>([&](TFrmPostFind&) { chooserRan = true; });
        QVERIFY(!TFrmPostFind::lookup(typed, nullptr).has_value());
        QVERIFY(!chooserRan);
        QCOMPARE(prompts->texts(), QStringList{kNone}); // not found, and no error
        QCOMPARE(prompts->entries.first().kind, QString("message"));
        QVERIFY(!Dm->QrAnalyze->active());
        // The table must still exist with its four rows, which matters most for the text that
        // contains a DROP statement.
        QCOMPARE(disk("SELECT count(*) FROM Zipcode"), QString("4"));
    }

    // A new shop has no postal directory: the lookup says where to get one,
    // not that the town is unknown.
    void lookupOnAnEmptyDirectory_data()
    {
        // Which message appears depends on whether the table has rows, not on the typed text: an
        // empty text over an empty table gives the directory message too.
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("empty, a town") << false << "역삼" << kNoDirectory;
        QTest::newRow("empty, nothing typed") << false << "" << kNoDirectory;
        QTest::newRow("filled, no such town") << true << "없는동" << kNone;
    }
    void lookupOnAnEmptyDirectory()
    {
        QFETCH(bool, filled);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        if (filled)
            addTowns();
        QVERIFY(!TFrmPostFind::lookup(typed, nullptr).has_value());
        QCOMPARE(prompts->texts(), QStringList{said});
        QCOMPARE(prompts->entries.first().kind, QString("message"));
        QVERIFY(!Dm->QrAnalyze->active());
    }

    void lookupCancelledGivesNothing()
    {
        addTowns();
        // All four towns contain 동, so the chooser is sure to open and the empty result can come
        // only from Escape.
        prompts->onDialog<TFrmPostFind>([](TFrmPostFind& d) {
            d.show();
            QTest::keyClick(d.grid(), Qt::Key_Escape);
        });
        QVERIFY(!TFrmPostFind::lookup("동", nullptr).has_value());
        QCOMPARE(prompts->texts(), QStringList{"TFrmPostFind"}); // the choice, and no message
        QVERIFY(!Dm->QrAnalyze->active());
    }

    // ---- import: reading the file -----------------------------------------------------

    void importReadsEveryGoodLine()
    {
        // If the mark were kept it would become part of the first postal code, and that line would
        // be refused.
        QByteArray text = "\xEF\xBB\xBF"; // a byte order mark some editors write
        text += "135-080|서울|강남구|역삼동||||\r\n";                       // hyphenated old code
        text += "\r\n";                                                         // blank: skipped
        text += "06236\t서울\t강남구\t역삼1동\t\t\t\t\n";                       // tabs, five digits
        // The last separator makes nine items, the ninth empty, and this is accepted. A ninth item
        // with text in it is refused, as the "nine fields" row of the next case shows.
        text += " 799805 | 경북 | 울릉군 | 울릉읍 | 독도리 | 1~96 | 독도 | |\n"; // blanks, trailing separator
        text += "135703|서울|강남구|역삼동|||| 강남파이낸스센터";             // no line end at the end
        const zipimport::Parsed p = zipimport::parse(text);
        QCOMPARE(p.encoding, QString("UTF-8"));
        QVERIFY2(p.bad.isEmpty(), qPrintable(zipimport::describe(p.bad)));
        QCOMPARE(p.rows.size(), 4);
        QCOMPARE(QStringList(p.rows[0].begin(), p.rows[0].end()),
                 QStringList({"135080", "서울", "강남구", "역삼동", "", "", "", ""}));
        QCOMPARE(p.rows[1][0], QString("06236"));
        QCOMPARE(QStringList(p.rows[2].begin(), p.rows[2].end()),
                 QStringList({"799805", "경북", "울릉군", "울릉읍", "독도리", "1~96", "독도", ""}));
        QCOMPARE(p.rows[3][7], QString("강남파이낸스센터"));

        // The parsed rows go straight into the database. allRows() reads them by Num, so the
        // comparison also checks that the file's order is kept.
        QVERIFY(zipimport::replaceAll(*Dm->db(), p.rows));
        QCOMPARE(allRows(), QString("135080/서울/강남구/역삼동////;06236/서울/강남구/역삼1동////;"
                                    "799805/경북/울릉군/울릉읍/독도리/1~96/독도/;135703/서울/강남구/역삼동////강남파이낸스센터"));
        // allRows() can't tell NULL from an empty string, so this checks separately that the three
        // rows without a Ri hold NULL.
        QCOMPARE(disk("SELECT count(*) FROM Zipcode WHERE Ri IS NULL"), QString("3"));
    }

    void importReportsBadLinesByNumber_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("why"); // part of the reason given
        // Four filled items and three more separators make seven items, one short of the eight
        // that are needed. A line with no known separator counts as a single item.
        QTest::newRow("seven fields") << QByteArray("135080|서울|강남구|역삼동|||") << "항목이 7개";
        QTest::newRow("nine fields") << QByteArray("135080|서울|강남구|역삼동||||x|y") << "항목이 9개";
        QTest::newRow("one field") << QByteArray("135080 서울 강남구 역삼동") << "항목이 1개";
        QTest::newRow("letters in the code") << QByteArray("13508O|서울|강남구|역삼동||||") << "우편번호";
        QTest::newRow("code too long") << QByteArray("1350801|서울|강남구|역삼동||||") << "우편번호";
        QTest::newRow("code missing") << QByteArray("|서울|강남구|역삼동||||") << "우편번호";
        // Dong holds 25 bytes: thirteen syllables are 26.
        QTest::newRow("town too long") << QByteArray("135080|서울|강남구|가나다라마바사아자차카타파||||")
                                       << "'읍면동' 항목이 25바이트를 넘습니다";
        // The four bytes are one valid UTF-8 character, so the file still reads as UTF-8; the line
        // fails because windows-949 has no code for it.
        QTest::newRow("not in the code page") << QByteArray("135080|서울|강남구|역삼동\xF0\x9F\x90\xB6||||")
                                              << "'읍면동' 항목에 저장할 수 없는 글자";
    }
    void importReportsBadLinesByNumber()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, why);
        // The bad line is the third: a good line, a blank one, then this. A good line follows to
        // show that reading goes on after an error.
        const QByteArray text = "135080|서울|강남구|역삼동||||\n\n" + line + "\n135090|서울|강남구|삼성동||||\n";
        const zipimport::Parsed p = zipimport::parse(text);
        QCOMPARE(p.rows.size(), 2); // the lines around it are kept, the bad one is not cut to fit
        QCOMPARE(p.rows[1][3], QString("삼성동"));
        QCOMPARE(p.bad.size(), 1);
        QCOMPARE(p.bad[0].line, 3); // counted with the blank line
        QVERIFY2(p.bad[0].reason.contains(why), qPrintable(p.bad[0].reason));
        QVERIFY(zipimport::describe(p.bad).startsWith("3번째 줄: "));
    }

    void importReadsWindows949()
    {
        const QString line = "135080|서울|강남구|역삼동||||똠방각하 빌딩\n"; // 똠 is outside EUC-KR
        bool ok = false;
        // Checking ok makes sure that the sample itself survived the conversion; otherwise a wrong
        // result below could come from the test's own bytes.
        const QByteArray bytes = codepage::toCp949(line + line, &ok);
        QVERIFY(ok);
        const zipimport::Parsed p = zipimport::parse(bytes);
        // parse() is given only bytes, so it has to work out the encoding from them.
        QCOMPARE(p.encoding, QString("windows-949"));
        QVERIFY(p.bad.isEmpty());
        QCOMPARE(p.rows.size(), 2);
        QCOMPARE(p.rows[1][3], QString("역삼동"));
        QCOMPARE(p.rows[1][7], QString("똠방각하 빌딩"));
    }

    void importThatStopsChangesNothing_data()
    {
        QTest::addColumn<int>("stopAtCall"); // the progress call that says stop
        QTest::newRow("at the start") << 1;
        QTest::newRow("half way") << 3;
        // Even when every row has been inserted, a stop at the final call must still undo the
        // whole import and bring the old rows back.
        QTest::newRow("after the last row") << 5; // 0, 500, 1000, 1500, then the end
    }
    void importThatStopsChangesNothing()
    {
        addTowns();
        const QString before = allRows();
        // 1800 rows give progress calls at 0, 500, 1000 and 1500 and one at the end, five in all.
        // The callback returns false at the chosen call; for 3 that is the one at row 1000.
        QVector<zipimport::Row> rows(1800);
        for (int i = 0; i < rows.size(); ++i)
            rows[i] = {QString("%1").arg(100000 + i), "경기", "성남시", QString("새동%1").arg(i)};
        int calls = 0;
        QFETCH(int, stopAtCall);
        QVERIFY(!zipimport::replaceAll(*Dm->db(), rows, [&](int, int) { return ++calls < stopAtCall; }));
        // Equality also shows that the callback is not called again once it has said stop.
        QCOMPARE(calls, stopAtCall);
        QCOMPARE(allRows(), before);
        // A transaction left open would take in whatever is written next on this shared
        // connection.
        QCOMPARE(Dm->db()->transactionDepth(), 0);
    }

    void unreadableFile()
    {
        zipimport::Parsed p;
        QString why;
        QVERIFY(!zipimport::readFile(home->file("없는파일.txt"), &p, &why));
        QVERIFY(why.contains("없는파일.txt"));
        // A folder has to be refused with a reason of its own, different from the one for a
        // missing file.
        QVERIFY(!zipimport::readFile(home->path(), &p, &why));
        QVERIFY(why.contains("폴더"));
    }

    // ---- import from the list -----------------------------------------------------------

    void importFromTheList_data()
    {
        QTest::addColumn<QString>("file");      // "" = the file choice is cancelled
        QTest::addColumn<QVariant>("answer");   // to the replace question
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QStringList>("kinds"); // prompts after the file choice
        // The replace question comes only when at least one line was good. A file with nothing
        // usable ends in a warning, and a file that can't be read ends in an error, both without
        // asking.
        QTest::newRow("file choice cancelled") << "" << QVariant() << false << QStringList{};
        QTest::newRow("missing file") << "없음.txt" << QVariant() << false << QStringList{"error"};
        QTest::newRow("only bad lines") << "bad.txt" << QVariant() << false << QStringList{"warning"};
        QTest::newRow("answered no") << "good.txt" << QVariant(false) << false << QStringList{"ask"};
        QTest::newRow("answered yes") << "good.txt" << QVariant(true) << true << QStringList{"ask", "message"};
    }
    void importFromTheList()
    {
        QFETCH(QString, file);
        QFETCH(QVariant, answer);
        QFETCH(bool, replaced);
        QFETCH(QStringList, kinds);
        addTowns();
        const QString before = allRows();
        writeFile("good.txt", "799805|경북|울릉군|울릉읍|독도리|1~96|독도|\nxx|yy\n409910|인천|옹진군|덕적면|||굴업도|\n");
        writeFile("bad.txt", "xx|yy\n");
        // Answers are used in the order they are queued, the file choice first and the replace
        // question second. The second is queued only for the rows that get as far as the question.
        prompts->answer(file.isEmpty() ? QString() : home->file(file));
        if (answer.isValid())
            prompts->answer(answer);

        TFrmZipcode list;
        list.importClicked();
        QStringList seen;
        // Entry 0 is the file choice itself, which the expected kinds leave out.
        for (int i = 1; i < prompts->entries.size(); ++i)
            seen << prompts->entries[i].kind;
        QCOMPARE(seen, kinds);
        if (kinds.contains("ask")) {
            const QString q = prompts->texts("ask").first();
            QVERIFY2(q.contains("우편번호 2건을 읽었습니다.") && q.contains("2번째 줄: ")
                         && q.contains("지금 있는 우편번호 4건을 모두 지우고"),
                     qPrintable(q));
        }
        if (replaced) {
            QCOMPARE(allRows(), QString("799805/경북/울릉군/울릉읍/독도리/1~96/독도/;409910/인천/옹진군/덕적면///굴업도/"));
            // Besides the file, the open list must have reloaded: two rows, with the cursor on the
            // first one imported.
            QCOMPARE(list.grid()->model()->rowCount(), 2);
            QCOMPARE(list.table()->fieldByName("Dong").asString(), QString("울릉읍"));
            QVERIFY(prompts->last().startsWith("우편번호 2건을 가져왔습니다."));
        } else {
            QCOMPARE(allRows(), before);
            QCOMPARE(list.grid()->model()->rowCount(), 4);
        }
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because a Q_OBJECT class is defined in a source file instead of a header.
QTEST_MAIN(TstZipcode)
#include "tst_zipcode.moc"
