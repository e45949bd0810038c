/*
 * Tests the shared helpers for weekdays, cutting and searching text, checking numbers and dates,
 * resident numbers, Johab conversion and number formats. Most of them are driven by tables: a
 * function ending in _data fills the rows, and its partner runs once per row and compares the
 * result with the expected column. The Johab conversion is also compared with the system's iconv
 * over whole ranges of syllables, and those tests are skipped where iconv lacks the converter.
 */
#include "base/CodePage.h"
#include "base/uCommon.h"
#include <QtTest>
#include <iconv.h>

using namespace common;

namespace {

// glibc's table-driven converter, as an independent reference for Johab.
QByteArray iconvTo(const char* to, const char* from, const QByteArray& in)
{
    // iconv_open takes the target encoding first. An unknown name gives an empty result, which the
    // tests use to find out whether the converter exists.
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return QByteArray();
    QByteArray src = in;
    // Four bytes for each input byte and four more leave ample room, so the conversion does not
    // stop halfway for lack of space.
    QByteArray out(in.size() * 4 + 4, '\0');
    char* inp = src.data();
    size_t inLeft = size_t(src.size());
    char* outp = out.data();
    size_t outLeft = size_t(out.size());
    // iconv moves both pointers on and counts both remainders down, which is why it works on
    // copies and needs the addresses.
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // Input that cannot be converted also gives an empty result, so callers check the size before
    // they trust a comparison.
    if (rc == size_t(-1))
        return QByteArray();
    // outLeft is the unused rest of the buffer; cutting it off leaves just the converted bytes.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace

class TestCommon : public QObject {
    Q_OBJECT
private slots:
    void weekName_data();
    void weekName();
    void removeAll_data();
    void removeAll();
    void posN_data();
    void posN();
    void cuts_data();
    void cuts();
    void isInteger_data();
    void isInteger();
    void isDateText_data();
    void isDateText();
    void checkJumin_data();
    void checkJumin();
    void hangulToJohab_data();
    void hangulToJohab();
    void hangulToJohabMatchesIconvForKsX1001();
    void hangulToJohabMatchesIconvForEverySyllable();
    void formatFloat_data();
    void formatFloat();
};

// Seven days in a row cover each weekday name once. Text that is not a real date in the full
// yyyy-mm-dd form gives an empty name, and that includes the blank input mask.
void TestCommon::weekName_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sunday") << "2026-01-04" << "일";
    QTest::newRow("monday") << "2026-01-05" << "월";
    QTest::newRow("tuesday") << "2026-01-06" << "화";
    QTest::newRow("wednesday") << "2026-01-07" << "수";
    QTest::newRow("thursday") << "2026-01-08" << "목";
    QTest::newRow("friday") << "2026-01-09" << "금";
    QTest::newRow("saturday") << "2026-01-10" << "토";
    QTest::newRow("leap day") << "2024-02-29" << "목";
    QTest::newRow("no such day") << "2026-02-30" << "";
    QTest::newRow("short month") << "2026-1-5" << "";
    QTest::newRow("empty mask") << "    -  -  " << "";
}

void TestCommon::weekName()
{
    QFETCH(QString, date);
    QFETCH(QString, expected);
    QCOMPARE(WeekName(date), expected);
    const QDate d = QDate::fromString(date, Qt::ISODate);
    // The overload for QDate must give the same name. It is compared only where the text is a real
    // date.
    if (!expected.isEmpty())
        QCOMPARE(WeekName(d), expected);
}

void TestCommon::removeAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thousands separators") << "1,234,567" << "," << "1234567";
    // Matches do not overlap: the first two letters go and the single a that is left stays.
    QTest::newRow("no overlap") << "aaa" << "aa" << "a";
    // The search runs from the left: aba is taken at the start and bab remains. Taking the later
    // match would leave abb.
    QTest::newRow("left to right") << "ababab" << "aba" << "bab";
    QTest::newRow("korean") << "강아지와 강아지" << "강아지" << "와 ";
    QTest::newRow("absent") << "1234" << "," << "1234";
    // An empty part matches nothing, so the text comes back unchanged.
    QTest::newRow("empty part") << "1,234" << "" << "1,234";
    QTest::newRow("empty text") << "" << "," << "";
    QTest::newRow("all of it") << ",,," << "," << "";
}

void TestCommon::removeAll()
{
    QFETCH(QString, text);
    QFETCH(QString, part);
    QFETCH(QString, expected);
    QCOMPARE(RemoveAll(text, part), expected);
}

// Positions count from 1, and 0 means not found. In a,b,c,d the commas stand at 2, 4 and 6, so the
// third is at 6 and a fourth gives 0. An n below 1 also gives 0.
void TestCommon::posN_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << "a,b,c,d" << "," << 1 << 2;
    QTest::newRow("third") << "a,b,c,d" << "," << 3 << 6;
    QTest::newRow("fewer") << "a,b,c,d" << "," << 4 << 0;
    QTest::newRow("n zero") << "a,b,c,d" << "," << 0 << 0;
    QTest::newRow("n negative") << "a,b,c,d" << "," << -1 << 0;
    // After a match the search goes on behind it: the pairs in aaaa start at 1 and 3.
    QTest::newRow("no overlap") << "aaaa" << "aa" << 2 << 3;
    // The second aa would have to share a letter with the first, so it does not count.
    QTest::newRow("overlap not counted") << "aaa" << "aa" << 2 << 0;
    QTest::newRow("multi-char part") << "x--y--z" << "--" << 2 << 5;
    // Positions are characters and not bytes: the second 가 is the third character.
    QTest::newRow("korean") << "가나가나" << "가" << 2 << 3;
    QTest::newRow("empty part") << "abc" << "" << 1 << 0;
    QTest::newRow("empty text") << "" << "," << 1 << 0;
}

void TestCommon::posN()
{
    QFETCH(QString, text);
    QFETCH(QString, part);
    QFETCH(int, n);
    QFETCH(int, expected);
    QCOMPARE(PosN(text, part, n), expected);
}

// One table serves three functions. The column a is the count for left and right but the start
// position for mid; b is used only by mid, as its count.
void TestCommon::cuts_data()
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("expected");
    QTest::newRow("left") << "left" << "2026-01-05" << 4 << 0 << "2026";
    QTest::newRow("left whole") << "left" << "abc" << 3 << 0 << "abc";
    // Asking for more characters than there are gives an empty text and not the whole one; the
    // right cut and the middle cut follow the same rule.
    QTest::newRow("left too long") << "left" << "abc" << 4 << 0 << "";
    QTest::newRow("left zero") << "left" << "abc" << 0 << 0 << "";
    QTest::newRow("left korean") << "left" << "초코푸들" << 2 << 0 << "초코";
    QTest::newRow("right") << "right" << "2026-01-05" << 2 << 0 << "05";
    QTest::newRow("right too long") << "right" << "abc" << 4 << 0 << "";
    QTest::newRow("right negative") << "right" << "abc" << -1 << 0 << "";
    QTest::newRow("right korean") << "right" << "초코푸들" << 2 << 0 << "푸들";
    QTest::newRow("mid") << "mid" << "2026-01-05" << 6 << 2 << "01";
    QTest::newRow("mid to end") << "mid" << "2026-01-05" << 9 << 2 << "05";
    // Position 9 of ten characters leaves two, so a count of 3 cannot be met and the result is
    // empty.
    QTest::newRow("mid past end") << "mid" << "2026-01-05" << 9 << 3 << "";
    // A start before the text is moved to 1 and a start behind it to the last character, and the
    // count applies from there: 99 becomes 6 in abcdef and gives f. Only the start is corrected in
    // this way, not the count.
    QTest::newRow("mid from clamped up") << "mid" << "abcdef" << -3 << 2 << "ab";
    QTest::newRow("mid from clamped down") << "mid" << "abcdef" << 99 << 1 << "f";
    QTest::newRow("mid count zero") << "mid" << "abcdef" << 2 << 0 << "";
    QTest::newRow("mid empty text") << "mid" << "" << 1 << 1 << "";
    QTest::newRow("mid korean") << "mid" << "초코푸들" << 2 << 2 << "코푸";
}

void TestCommon::cuts()
{
    QFETCH(QString, cut);
    QFETCH(QString, text);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, expected);
    QString got;
    // A word other than left or right runs the middle cut, so a misspelt row would test MidStr.
    if (cut == QLatin1String("left"))
        got = LeftStr(text, a);
    else if (cut == QLatin1String("right"))
        got = RightStr(text, a);
    else
        got = MidStr(text, a, b);
    QCOMPARE(got, expected);
}

// The accepted form is optional blanks, an optional sign and then digits up to the end, within the
// range of a 32-bit integer. Blanks may stand only in front, and the sign must touch the digits.
void TestCommon::isInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("plain") << "123" << true;
    QTest::newRow("leading blanks") << "   42" << true;
    QTest::newRow("minus") << "-42" << true;
    QTest::newRow("plus") << "+7" << true;
    QTest::newRow("blanks then sign") << "  -0" << true;
    QTest::newRow("max") << "2147483647" << true;
    // One past each end of the range is refused and not wrapped round.
    QTest::newRow("max plus one") << "2147483648" << false;
    QTest::newRow("min") << "-2147483648" << true;
    QTest::newRow("min minus one") << "-2147483649" << false;
    QTest::newRow("huge") << "99999999999999999999999" << false;
    // The length of the text does not matter, only the value: thirteen digits that mean 12 are
    // accepted.
    QTest::newRow("leading zeros") << "0000000000012" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("sign only") << "-" << false;
    QTest::newRow("two signs") << "--1" << false;
    QTest::newRow("blank after sign") << "- 1" << false;
    QTest::newRow("trailing blank") << "12 " << false;
    QTest::newRow("trailing letter") << "12a" << false;
    QTest::newRow("decimal") << "1.5" << false;
    QTest::newRow("thousands") << "1,234" << false;
    // Full-width digits are digits in Unicode, so a general digit test would let them through;
    // here only ASCII digits count.
    QTest::newRow("fullwidth digits") << "１２" << false;
}

void TestCommon::isInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsInteger(text), expected);
}

// Both the form and the calendar count: ten characters with hyphens at their places, naming a day
// that exists. Nothing may follow, not even a blank or a time, so a caller that cuts by position
// can rely on the layout.
void TestCommon::isDateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("date") << "2026-02-28" << true;
    QTest::newRow("leap day") << "2024-02-29" << true;
    QTest::newRow("not a leap year") << "2026-02-29" << false;
    QTest::newRow("no such day") << "2026-02-30" << false;
    QTest::newRow("month 13") << "2026-13-01" << false;
    QTest::newRow("day zero") << "2026-01-00" << false;
    QTest::newRow("empty mask") << "    -  -" << false;
    QTest::newRow("empty mask full width") << "    -  -  " << false;
    QTest::newRow("one-digit parts") << "2026-1-5" << false;
    QTest::newRow("no separators") << "20260105" << false;
    QTest::newRow("slashes") << "2026/01/05" << false;
    QTest::newRow("trailing blank") << "2026-01-05 " << false;
    QTest::newRow("time after") << "2026-01-05 10:30" << false;
    // The length and the hyphens are right here; only the blank where a digit belongs gives it
    // away.
    QTest::newRow("blank in place of digit") << "2026-01- 5" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCommon::isDateText()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsDateText(text), expected);
}

// The first digit after the separator gives both sex and century: 1 and 2 are man and woman of the
// 1900s, 3 and 4 those of the 2000s. That is how 050307 with a 3 becomes 2005-03-07.
void TestCommon::checkJumin_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("birthDate");
    const int valid = JuminResult::Valid, invalid = JuminResult::Invalid, broken = JuminResult::Broken;
    // Check digits computed by a separate program, not by this code.
    QTest::newRow("man 1900s") << "850307-1234569" << valid << "남" << "1985-03-07";
    QTest::newRow("woman 1900s") << "920115-2345673" << valid << "여" << "1992-01-15";
    QTest::newRow("man 2000s") << "050307-3123450" << valid << "남" << "2005-03-07";
    QTest::newRow("woman 2000s") << "050307-4123452" << valid << "여" << "2005-03-07";
    QTest::newRow("turn of century") << "000101-3000013" << valid << "남" << "2000-01-01";
    // Blanks are dropped before the length is looked at, so spacing inside the number does no
    // harm.
    QTest::newRow("blanks ignored") << " 850307 - 123 4569 " << valid << "남" << "1985-03-07";
    // The separator may be another character than the hyphen, but it must be there: the thirteen
    // digits alone are refused further down.
    QTest::newRow("any separator") << "850307_1234569" << valid << "남" << "1985-03-07";
    QTest::newRow("wrong check digit") << "850307-1234560" << invalid << "" << "";
    // Two neighbouring digits changed places, 56 to 65. The digits are the same but the weighted
    // sum is not, so the check digit no longer fits.
    QTest::newRow("digits swapped") << "850307-1234659" << invalid << "" << "";
    QTest::newRow("no separator") << "8503071234569" << invalid << "" << "";
    QTest::newRow("too long") << "850307-12345690" << invalid << "" << "";
    QTest::newRow("empty") << "" << invalid << "" << "";
    QTest::newRow("empty mask") << "      -       " << invalid << "" << "";
    // The character between 85 and 307 is the letter O and not a zero. A number of the right
    // length that cannot be read is Broken, while a wrong length or a wrong check digit is only
    // Invalid.
    QTest::newRow("letter in front") << "85O307-1234569" << broken << "" << "";
    QTest::newRow("letter in back") << "850307-12345A9" << broken << "" << "";
    QTest::newRow("seventh digit 5") << "850307-5234560" << broken << "" << "";
}

void TestCommon::checkJumin()
{
    QFETCH(QString, number);
    QFETCH(int, status);
    QFETCH(QString, sex);
    QFETCH(QString, birthDate);
    const JuminResult r = CheckJumin(number);
    QCOMPARE(int(r.status), status);
    // ok() must be true for Valid alone, so a caller may test it instead of the status.
    QCOMPARE(r.ok(), status == JuminResult::Valid);
    QCOMPARE(r.sex, sex);
    QCOMPARE(r.birthDate, birthDate);
    // Only a broken number explains itself; the screen shows that text.
    QCOMPARE(!r.error.isEmpty(), status == JuminResult::Broken);
}

// The conversion goes by pairs. Korean syllables are changed, symbols and ASCII stay, and pairs
// that it cannot show become two blanks, so the text keeps its length in bytes and printed columns
// stay in line.
void TestCommon::hangulToJohab_data()
{
    QTest::addColumn<QByteArray>("wansung");
    QTest::addColumn<QByteArray>("johab");
    QTest::newRow("ga") << QByteArray("\xB0\xA1") << QByteArray("\x88\x61");
    QTest::newRow("ascii kept") << QByteArray("No.12 ") << QByteArray("No.12 ");
    // The literals are split because a hex escape takes in all hex digits that follow: written
    // together, the 1 would become part of the escape before it.
    QTest::newRow("mixed") << QByteArray("A\xB0\xA1" "1") << QByteArray("A\x88\x61" "1");
    // Lead 0x81..0x87 is below the firmware's 0x88; reading from 0x81 keeps it whole.
    QTest::newRow("extended below 0x88") << QByteArray("\x81\x41") << QByteArray("\x88\x63"); // 갂
    QTest::newRow("extended trail below 0xA1") << QByteArray("\xB0\x41") << QByteArray("\xC4\x8B"); // 캚
    QTest::newRow("symbol row kept") << QByteArray("\xA1\xDB") << QByteArray("\xA1\xDB");
    QTest::newRow("hanja row blanked") << QByteArray("\xCA\xA1") << QByteArray("  ");
    QTest::newRow("user row blanked") << QByteArray("\xC9\xA1") << QByteArray("  ");
    QTest::newRow("stray low pair blanked") << QByteArray("\x81\x20") << QByteArray("  ");
    // The byte after the lead is a plain blank and not the second half of a syllable, so both
    // bytes stay.
    QTest::newRow("lead then ascii kept") << QByteArray("\xB0 ") << QByteArray("\xB0 ");
    // A lead byte at the very end has no partner; it is kept and nothing behind the text is read.
    QTest::newRow("lone lead at end") << QByteArray("a\xB0") << QByteArray("a\xB0");
    QTest::newRow("bytes outside lead range") << QByteArray("\x80\xFF") << QByteArray("\x80\xFF");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestCommon::hangulToJohab()
{
    QFETCH(QByteArray, wansung);
    QFETCH(QByteArray, johab);
    QCOMPARE(HangulToJohab(wansung), johab);
}

void TestCommon::hangulToJohabMatchesIconvForKsX1001()
{
    // A trial with the syllable 가 shows whether this system has both converters.
    if (iconvTo("JOHAB", "CP949", "\xB0\xA1").isEmpty())
        QSKIP("glibc has no JOHAB/CP949 converter here");
    int checked = 0;
    // 25 lead bytes with 94 trail bytes each are the 2,350 syllables of KS X 1001.
    for (int lead = 0xB0; lead <= 0xC8; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            const QByteArray pair(bytes, 2);
            const QByteArray expected = iconvTo("JOHAB", "CP949", pair);
            // The reference itself has to give two bytes first. Otherwise an empty result could be
            // taken for a difference in our code.
            QVERIFY2(expected.size() == 2, pair.toHex().constData());
            QVERIFY2(HangulToJohab(pair) == expected, pair.toHex().constData());
            ++checked;
        }
    QCOMPARE(checked, 2350);
    // Runs of syllables must not shift by a byte.
    const QByteArray text = QByteArray("\xB0\xA1\xB3\xAA \xB4\xD9") + "12";
    QCOMPARE(HangulToJohab(text), iconvTo("JOHAB", "CP949", text));
}

void TestCommon::hangulToJohabMatchesIconvForEverySyllable()
{
    // The three bytes are 가 in UTF-8. This test needs no CP949 converter, because the reference is
    // made straight from Unicode.
    if (iconvTo("JOHAB", "UTF-8", QByteArray("\xEA\xB0\x80")).isEmpty())
        QSKIP("glibc has no JOHAB converter here");
    // All 11,172, so the extended ones (똠, 햏, ...) are covered through the QString path.
    for (char16_t u = 0xAC00; u <= 0xD7A3; ++u) {
        // Passing a QString picks the overload that starts from Unicode; the table above tests the
        // one that takes bytes.
        const QString ch(QChar{u});
        const QByteArray expected = iconvTo("JOHAB", "UTF-8", ch.toUtf8());
        QVERIFY2(HangulToJohab(ch) == expected, QByteArray::number(int(u), 16).constData());
    }
}

// A format has up to three sections parted by semicolons: positive, negative and zero. In a
// section 0 is a digit that is always written, # is one written only when needed, and a comma asks
// for thousands separators.
void TestCommon::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("amount") << ",0;-,0" << 1234567.6 << "1,234,568";
    QTest::newRow("amount negative") << ",0;-,0" << -5.0 << "-5";
    QTest::newRow("amount zero") << ",0;-,0" << 0.0 << "0";
    // -0.4 rounds to 0, and the result must not keep the minus sign of the value.
    QTest::newRow("rounds to zero") << ",0;-,0" << -0.4 << "0";
    // Without a negative section the first one is used and a minus is put in front.
    QTest::newRow("no negative section") << ",0" << -1234.0 << "-1,234";
    QTest::newRow("hash groups") << "###,##0;-###,##0" << 1000.0 << "1,000";
    QTest::newRow("hash groups zero") << "###,##0;-###,##0" << 0.0 << "0";
    // The digits that do not fit the four places are still written, and the separators go on
    // through them.
    QTest::newRow("more digits than places") << "#,##0" << 1234567890.0 << "1,234,567,890";
    QTest::newRow("two decimals") << "#,##0.00" << 3.14159 << "3.14";
    QTest::newRow("two decimals padded") << "#,##0.00" << -1234.5 << "-1,234.50";
    QTest::newRow("optional decimals") << "0.0#" << 1.25 << "1.25";
    QTest::newRow("optional decimals trimmed") << "0.0#" << 1.0 << "1.0";
    // When no optional decimal is left, the point goes too.
    QTest::newRow("no point without decimals") << "0.##" << 2.0 << "2";
    QTest::newRow("half up") << "0" << 2.5 << "3";
    // Halves round away from zero on both sides, not to the even neighbour, which would give -2.
    QTest::newRow("half away from zero") << "0" << -2.5 << "-3";
    // The nearest binary number to 1.005 lies just below it, so rounding the stored value as it is
    // would give 1.00. The expected 1.01 holds the function to rounding the decimal number a
    // person sees.
    QTest::newRow("half at two decimals") << "0.00" << 1.005 << "1.01";
    // Rounding turns three digits into four, so the separator has to be placed after rounding and
    // not before.
    QTest::newRow("carry through separator") << ",0" << 999.5 << "1,000";
    QTest::newRow("carry into new digit") << "0.00" << 99.995 << "100.00";
    QTest::newRow("leading zeros") << "000" << 7.0 << "007";
    // The hyphen stands between digit places and keeps its position there: 1234 fills the places
    // from the right as 34 and then 12.
    QTest::newRow("literal between places") << "00-00" << 1234.0 << "12-34";
    QTest::newRow("zero section") << "#,##0;(#,##0);없음" << 0.0 << "없음";
    // The negative section brings its own mark: the brackets replace the minus sign, so the digits
    // are those of 1,500.
    QTest::newRow("negative section literal") << "#,##0;(#,##0);없음" << -1500.0 << "(1,500)";
    QTest::newRow("unit after") << "#,##0원" << 35000.0 << "35,000원";
    QTest::newRow("large") << ",0" << 123456789012.0 << "123,456,789,012";
}

void TestCommon::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(format, value), expected);
}

// These helpers are plain functions that need no event loop, so the test runs without an
// application object.
QTEST_APPLESS_MAIN(TestCommon)
#include "tst_common.moc"
