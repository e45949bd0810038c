/*
 * Checks that the byte length computed for a text in CP949 equals what the converter really
 * produces. One test walks the Korean letters and syllables and uses the encoder as its reference;
 * the other compares mixed texts with lengths counted by hand, including texts that cannot be
 * encoded.
 */
#include "base/CodePage.h"
#include <QtTest>

class TestCodePage : public QObject {
    Q_OBJECT
private slots:
    void lengthOfEveryKoreanLetterMatchesTheEncoder();
    void lengthOfMixedText_data();
    void lengthOfMixedText();
};

// The byte count skips the converter for Korean letters: it must agree
// with what the converter writes for each one.
void TestCodePage::lengthOfEveryKoreanLetterMatchesTheEncoder()
{
    int checked = 0;
    for (char16_t u = 0x3131; u <= 0x318E; ++u, ++checked) {
        const QString ch(QChar{u});
        bool ok = false;
        const QByteArray b = codepage::toCp949(ch, &ok);
        // On failure the message is the code point in hex.
        QVERIFY2(ok && codepage::cp949Length(ch) == b.size(), qPrintable(QString::number(u, 16)));
    }
    // All syllables at once, then a sample one by one.
    QString all;
    for (char16_t u = 0xAC00; u <= 0xD7A3; ++u)
        all += QChar{u};
    bool ok = false;
    QCOMPARE(codepage::cp949Length(all), int(codepage::toCp949(all, &ok).size()));
    QVERIFY(ok);
    // 11,172 syllables at two bytes each are 22,344 bytes.
    QCOMPARE(codepage::cp949Length(all), 2 * 11172);
    // Steps of 97 give 116 samples.
    for (char16_t u = 0xAC00; u <= 0xD7A3; u += 97, ++checked) {
        const QString ch(QChar{u});
        QCOMPARE(codepage::cp949Length(ch), int(codepage::toCp949(ch).size()));
    }
    // 94 letters and 116 samples make 210, so a loop that ran short shows here.
    QVERIFY(checked > 200);
}

void TestCodePage::lengthOfMixedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("Bella-01") << 8;
    QTest::newRow("name") << QStringLiteral("홍길동") << 6;
    QTest::newRow("name and ascii") << QStringLiteral("홍길동 (Kim)") << 12;
    QTest::newRow("jamo") << QStringLiteral("ㄱㅏ") << 4;
    QTest::newRow("hanja") << QStringLiteral("金") << 2;
    QTest::newRow("symbol then syllable") << QStringLiteral("★가") << 4;
    // One character without a CP949 code makes the whole length -1, wherever it stands; the two
    // bytes of 가 are not reported.
    QTest::newRow("emoji") << QStringLiteral("가😀") << -1;
    QTest::newRow("emoji first") << QStringLiteral("😀가") << -1;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << -1;
}

void TestCodePage::lengthOfMixedText()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(codepage::cp949Length(text), bytes);
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
