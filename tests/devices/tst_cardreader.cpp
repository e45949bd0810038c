// The serial card reader's byte rule, the device table and the port map.
#include "TestHome.h"
#include "base/IniFile.h"
#include "devices/CardReaderProtocol.h"
#include "devices/Devices.h"
#include "devices/PortMap.h"
#include <QTemporaryDir>
#include <QTest>

using namespace devices;

// Checks the path from the reader settings to a card number without a port: bytes go straight into
// CardReaderProtocol, reader names into deviceFor, and COM names with an ini file into PortMap.
// Each slot with a matching "_data" function runs once per row of that function's table, and
// QFETCH picks up the row's columns by name. The metatype declaration lets a list of byte pieces
// travel as such a column.
Q_DECLARE_METATYPE(QList<QByteArray>)

class TstCardReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pieces as the port delivers them → the reads, as "number" or "!error".
    void cutsTheNumber_data()
    {
        // The cut settings are text, not numbers, so that a row can hold a fraction or a blank.
        // "left" is what must still wait in the buffer after the last piece.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QByteArray>("left");
        using L = QList<QByteArray>;
        // The start counts from 1: position 3 of "AB12345XYZ" is the "1", and five characters from
        // there give "12345". The CR ends the card and is not kept.
        QTest::newRow("card at once") << "3" << "5" << L{"AB12345XYZ\r"} << QStringList{"12345"} << QByteArray();
        QTest::newRow("split across reads") << "3" << "5" << L{"AB1", "23", "45XYZ", "\r"} << QStringList{"12345"} << QByteArray();
        QTest::newRow("no CR yet") << "3" << "5" << L{"AB12345XYZ"} << QStringList{} << QByteArray("AB12345XYZ");
        QTest::newRow("two cards in one piece") << "1" << "5" << L{"00001\r00002\r"} << QStringList{"00001", "00002"} << QByteArray();
        QTest::newRow("next card begins") << "1" << "5" << L{"00001\r000"} << QStringList{"00001"} << QByteArray("000");
        // The LF must not count as text of the next card: with it in front, the cut from 2 would
        // give "X45" instead of "456".
        QTest::newRow("CR LF reader") << "2" << "3" << L{"X123\r\n", "X456\r\n"} << QStringList{"123", "456"} << QByteArray();
        // A CR with no text before it gives no read at all, unlike the row "start past the text"
        // below, where the card counts and its number is empty.
        QTest::newRow("lone CR") << "1" << "5" << L{"\r", "\r"} << QStringList{} << QByteArray();
        QTest::newRow("text shorter than the cut") << "3" << "5" << L{"AB12\r"} << QStringList{"12"} << QByteArray();
        QTest::newRow("start past the text") << "9" << "5" << L{"AB12\r"} << QStringList{""} << QByteArray();
        // A fraction is refused, not rounded, and the message names the setting and the value it
        // held.
        QTest::newRow("fraction start") << "2.5" << "5" << L{"AB12345\r"} << QStringList{"!카드를 읽지 못했습니다.\r'2.5'은(는) '유효자리(부터)' 항목에 맞는 정수가 아닙니다."} << QByteArray();
        QTest::newRow("blank length") << "1" << "" << L{"AB12345\r"} << QStringList{"!카드를 읽지 못했습니다.\r'유효자리(자리)' 항목에 값이 없습니다."} << QByteArray();
    }
    void cutsTheNumber()
    {
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, reads);
        QFETCH(QByteArray, left);
        CardReaderProtocol p;
        p.setCut(start, length);
        QStringList got;
        // One protocol object takes all pieces of a row, so a card may begin in one call and end
        // in another. A single feed returns no read, one or several.
        for (const QByteArray& piece : pieces)
            for (const CardRead& r : p.feed(piece))
                got << (r.ok() ? r.number : "!" + r.error);
        QCOMPARE(got, reads);
        QCOMPARE(p.buffer(), left);
    }

    // A card lost to a bad setting leaves nothing behind for the next one.
    void badSettingLosesOnlyThatCard()
    {
        // The same object reads both cards, with the cut corrected in between. The numbers differ
        // on purpose: had the first card stayed in the buffer, the cut would give "12345" and not
        // "54321". The failed read keeps its raw text but has no number.
        CardReaderProtocol p;
        p.setCut("x", "5");
        const auto bad = p.feed("AB12345XYZ\r");
        QCOMPARE(bad.size(), 1);
        QVERIFY(!bad[0].ok());
        QVERIFY(bad[0].number.isEmpty());
        QCOMPARE(bad[0].text, QString("AB12345XYZ"));
        p.setCut("3", "5");
        const auto good = p.feed("AB54321XYZ\r");
        QCOMPARE(good.size(), 1);
        QCOMPARE(good[0].number, QString("54321"));
    }

    void deviceTable_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("settings");
        // The settings text reads as speed, data bits, parity and stop bits, so "7E2" is seven
        // bits, even parity, two stop bits.
        QTest::newRow("KT2220") << "KT2220" << int(Kind::CardReader) << "9600 7E2";
        QTest::newRow("MST1222") << "MST1222" << int(Kind::CardReader) << "9600 8N1";
        QTest::newRow("JST1320") << "JST1320" << int(Kind::CardReader) << "9600 8N2";
        QTest::newRow("WMR-100") << "WMR-100" << int(Kind::CardReader) << "9600 8N1";
        QTest::newRow("KBTYPE") << "KBTYPE" << int(Kind::KeyboardReader) << "";
        QTest::newRow("ZP2000") << "ZP2000" << int(Kind::PointFamily1) << "9600 8N1";
        QTest::newRow("TW2000") << "TW2000" << int(Kind::PointFamily1) << "9600 8N1";
        QTest::newRow("KB205S") << "KB205S" << int(Kind::PointFamily2) << "9600 8N1";
        QTest::newRow("TP3700") << "TP3700" << int(Kind::Terminal) << "9600 8N1";
        QTest::newRow("NONE") << "NONE" << int(Kind::None) << "";
        // Names match exactly: a change of case or a trailing blank makes the reader unknown,
        // which gives Kind::None.
        QTest::newRow("case differs") << "kt2220" << int(Kind::None) << "";
        QTest::newRow("padded") << "KT2220 " << int(Kind::None) << "";
    }
    void deviceTable()
    {
        QFETCH(QString, reader);
        QFETCH(int, kind);
        QFETCH(QString, settings);
        const Device d = deviceFor(reader);
        QCOMPARE(int(d.kind), kind);
        // Rows with no settings text check the kind alone and say nothing about the port values.
        if (!settings.isEmpty())
            QCOMPARE(settingsText(d.port), settings);
    }

    void portMap_data()
    {
        QTest::addColumn<QString>("ports"); // the [Ports] section's lines
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("path");
        QTest::newRow("default COM1") << "" << "COM1" << PortMap::defaultPath(1);
        QTest::newRow("default COM8") << "" << "COM8" << PortMap::defaultPath(8);
        QTest::newRow("mapped") << "COM3=/dev/ttyUSB0" << "COM3" << "/dev/ttyUSB0";
        // A mapping counts for its own port alone; COM2 keeps its default path although COM3 is
        // mapped.
        QTest::newRow("other port mapped") << "COM3=/dev/ttyUSB0" << "COM2" << PortMap::defaultPath(2);
        QTest::newRow("lower case key") << "com2=/dev/ttyACM0" << "COM2" << "/dev/ttyACM0";
        QTest::newRow("typed path") << "" << "/dev/pts/7" << "/dev/pts/7";
        QTest::newRow("NONE") << "COM1=/dev/ttyUSB0" << "NONE" << "";
        // Ports end at COM8: even a line in the ini file does not bring COM9 to life, and the path
        // stays empty.
        QTest::newRow("COM9") << "COM9=/dev/ttyUSB0" << "COM9" << "";
        QTest::newRow("COM0") << "" << "COM0" << "";
        QTest::newRow("COM10") << "" << "COM10" << "";
        QTest::newRow("blank") << "" << "" << "";
        QTest::newRow("LPT1") << "" << "LPT1" << "";
    }
    void portMap()
    {
        QFETCH(QString, ports);
        QFETCH(QString, port);
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString file = dir.filePath("Vetly.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[VerInfo]\nVer=43\n[Ports]\n" + ports.toUtf8() + "\n");
        // The file is closed before IniFile opens it, so that the written text is out of the
        // buffer and on disk.
        f.close();
        const IniFile ini(file);
        QCOMPARE(PortMap::path(port, ini), path);
    }

    void defaultPaths()
    {
#ifdef Q_OS_WIN
        // COM numbers start at 1 and the ttyS devices at 0, so COM8 becomes /dev/ttyS7.
        QCOMPARE(PortMap::defaultPath(1), QString("COM1"));
#else
        QCOMPARE(PortMap::defaultPath(1), QString("/dev/ttyS0"));
        QCOMPARE(PortMap::defaultPath(8), QString("/dev/ttyS7"));
#endif
    }
};

QTEST_GUILESS_MAIN(TstCardReader)
#include "tst_cardreader.moc"
