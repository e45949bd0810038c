// A shop's customers and pets exported and imported into an empty shop come
// back the same, from the CSV files and from the workbook alike: the
// program's own export maps itself, and every field the import takes holds
// what the first shop held, line breaks, escapes and formula-looking texts
// included.
#include "ShopFixture.h"
#include "dataio/CsvReader.h"
#include "dataio/XlsxReader.h"
#include "dataio/DataExport.h"
#include "dataio/Import.h"
#include "store/Database.h"
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace dataimport;

namespace {

// Every importable field of every row, by customer number and pet name; an
// empty text and a missing value read alike (a CSV cell cannot tell them).
QStringList rowsOf(Target t)
{
    const QStringList fields = importableFields(t) + (t == Target::Pets ? QStringList{"Name"} : QStringList());
    QStringList quoted;
    for (const QString& f : fields)
        quoted << QStringLiteral("'%1=' || quote(nullif(\"%1\", ''))").arg(f);
    QSqlQuery q = Dm->db()->prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY Gono, %3")
                                        .arg(quoted.join(" || '|' || "), tableName(t),
                                             t == Target::Pets ? QStringLiteral("PetName") : QStringLiteral("Name")));
    if (!q.exec())
        return {QStringLiteral("<query failed>")};
    QStringList out;
    // A field a line, so a difference names its field.
    while (q.next())
        out += q.value(0).toString().split(QStringLiteral("|"));
    return out;
}

} // namespace

class TstRoundTrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void customersAndPetsComeBackTheSame_data()
    {
        QTest::addColumn<bool>("workbook");
        QTest::newRow("CSV files") << false;
        QTest::newRow("workbook") << true;
    }
    void customersAndPetsComeBackTheSame()
    {
        QFETCH(bool, workbook);
        QTemporaryDir out;
        QStringList customers, pets;
        {
            ShopFixture first;
            store::Database& db = *Dm->db();
            const QString longAddress = QStringLiteral("경기도 성남시 분당구 판교역로 235 에이치스퀘어 N동 701호");
            db.exec(QStringLiteral(
                "INSERT INTO Gomast (Gono, Name, NameEng, BirthDay, bEm, ybirthDay, Sex, Nai, Post1, Juso11, Juso12, Tel1, "
                "Tel11, Tel12, Tel13, Handphone, Incount, IssueCnt, Outpay, MiPay, BonusJanPay, FirstDate, LastDate, Dmyn, "
                "Dmto, Damdang, Email, Memo) VALUES "
                "('00012', '김하나', 'Kim, \"Hana\"', '1985-03-07', '양', '2024-03-07', '여', 39, '13494', ?, '101동 1203호', "
                "'031)781-2345', '031', '781', '2345', '010-1234-5678', 12, 1, 1001, 25.025, 25.025, '2019-05-01', "
                "'2024-03-01', '발송함', '자택', '박호수', 'hana@petmail.kr', '첫 줄\r\n둘째 줄, 쉼표'), "
                "('00013', '=HYPERLINK(\"x\",\"y\")', '+cmd /C calc!A0', NULL, NULL, NULL, '남', 0, NULL, NULL, "
                "NULL, NULL, NULL, NULL, NULL, '010-9876-5432', 1, 0, 0, 0, 0, '2024-03-07', '2024-03-07', '발송안함', "
                "'직장', '@SUM(1)', '-2+3', '\r첫 줄이 빈 메모 _x0041_ _x005F_')"),
                {longAddress});
            db.exec(QStringLiteral(
                "INSERT INTO Pet (Gono, Name, PetKinds, PetName, Feed, Mcolor, BirthDay, SalesDay, SalesPay, PayGubun, "
                "InPay, MiPay, BonusPoint, Sex, Nai, Memo) VALUES "
                "('00012', '김하나', '말티즈', '초코', '로얄캐닌 미니', '흰색', '2022-01-15', '2022-03-01', 300000, '신용카드', "
                "200000, 100000, 2502.5, '암', 2, '예방접종 3차 완료'), "
                "('00012', '김하나', '푸들', '보리', '''=1', '갈색', NULL, NULL, 0, NULL, 0, 0, 0, '수', 0, '\t탭으로 시작'), "
                "('00013', '=HYPERLINK(\"x\",\"y\")', '코리안숏헤어', '나비', NULL, NULL, NULL, NULL, 0, NULL, 0, 0, 0, '수', 1, NULL)"));
            customers = rowsOf(Target::Customers);
            pets = rowsOf(Target::Pets);
            dataexport::exportAll(first.dbFile, out.path());
        }
        QCOMPARE(customers.size(), 2 * importableFields(Target::Customers).size());
        QCOMPARE(pets.size(), 3 * (importableFields(Target::Pets).size() + 1));

        // No spreadsheet opening the CSV file runs a name or memo as a formula.
        QFile csv(QDir(out.path()).filePath("Gomast.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray written = csv.readAll();
        for (const char* guarded : {",\"'=HYPERLINK(", ",'+cmd", ",'@SUM(1)", ",'-2+3", ",\"'\r"})
            QVERIFY2(written.contains(guarded), guarded);
        QVERIFY(!written.contains(",\"=HYPERLINK("));

        ShopFixture second;
        QCOMPARE(rowsOf(Target::Customers), QStringList());
        for (Target t : {Target::Customers, Target::Pets}) {
            SourceTable source;
            if (workbook) {
                xlsximport::Workbook book(QDir(out.path()).filePath("Vetly.xlsx"));
                source = book.sheet(int(book.sheetNames().indexOf(tableName(t))));
            } else {
                source = csvimport::readFile(QDir(out.path()).filePath(tableName(t) + ".csv"));
            }
            QVERIFY(source.problems.isEmpty());
            const Plan plan = prepare(t, source, suggestMapping(t, source.header));
            QVERIFY2(plan.clean(), plan.clean() ? "" : qPrintable(problemText(plan.problems.first())));
            QCOMPARE(write(plan), t == Target::Customers ? 2 : 3);
        }
        QCOMPARE(rowsOf(Target::Customers), customers);
        QCOMPARE(rowsOf(Target::Pets), pets);
    }
};

QTEST_GUILESS_MAIN(TstRoundTrip)
#include "tst_roundtrip.moc"
