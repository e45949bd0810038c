/*
 * Exercises IniFile against real files in a temporary directory that is made anew before each
 * test. Most cases put bytes on disk with writeRaw(), or entries through one IniFile, and then
 * open the same path with another object, so the values checked have passed through the file and
 * not just memory. They cover encodings, case and blanks in names, missing or damaged input, and
 * saves that fail. The data-driven cases take their rows from the slot of the same name ending in
 * _data. The full-disk case relies on POSIX signals and resource limits, so the program needs a
 * system that has sys/resource.h.
 */
#include "base/CodePage.h"
#include "base/IniFile.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

// Qt Test runs the private slots in the order they are declared, but treats init() and the _data
// names specially. Helpers belong in the plain private section, where they are not taken for
// tests.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void roundTripKorean();
    void caseInsensitiveLookup_data();
    void caseInsensitiveLookup();
    void writeReplacesWhateverTheCase();
    void blanksAroundNamesDoNotSplitEntries();
    void valueWithLineBreakStaysOneEntry();
    void readsLegacyWindows949();
    void readsUtf8WithBom();
    void missingFile();
    void saveToUnwritablePathFails();
    void readsUtf16WithBom_data();
    void readsUtf16WithBom();
    void fullDiskKeepsTheOldFile();
    void junkIsKeptAsideBeforeSaving();
    void manySectionsStayFoundAfterErasing();

private:
    // Only builds a path inside the current directory and creates nothing, so tests may reuse a
    // name such as Vetly.ini without meeting each other's files.
    QString file(const QString& name) const { return m_dir->filePath(name); }
    void writeRaw(const QString& path, const QByteArray& bytes);

    // Assigning a new object in init() destroys the previous one, and QTemporaryDir then removes
    // its directory with whatever the last test left there.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Called before each test function and each data row; if the check fails, Qt Test does not run the
// test that was to follow.
void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestIniFile::writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Opened without the Text flag, so line ends, byte order marks and zero bytes reach the disk
    // exactly as given. A failed check returns from this helper only, not from the test that
    // called it.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

void TestIniFile::roundTripKorean()
{
    const QString path = file(QStringLiteral("설정.ini"));
    {
        // The writing object lives in its own block and is gone before the file is read back.
        IniFile ini(path);
        ini.writeString(QStringLiteral("매장"), QStringLiteral("상호"), QStringLiteral("행복 동물병원"));
        ini.writeString(QStringLiteral("매장"), QStringLiteral("주소"), QStringLiteral("서울시 마포구 = 1층"));
        ini.writeInteger(QStringLiteral("매장"), QStringLiteral("진료실수"), -3);
        ini.writeString(QStringLiteral("Printer"), QStringLiteral("Port"), QStringLiteral("COM3"));
        // An empty value must still leave its key behind: after reloading, hasKey() is true and
        // readString() gives the empty value, not the default offered.
        ini.writeString(QStringLiteral("비움"), QStringLiteral("빈값"), QString());
        QVERIFY2(ini.save(), qPrintable(ini.errorString()));
    }
    // Stored as UTF-8, not in the legacy code page.
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Also pins the layout of an entry: no blanks are written around '='.
    QVERIFY(bytes.contains(QStringLiteral("상호=행복 동물병원").toUtf8()));

    IniFile ini(path);
    QCOMPARE(ini.status(), IniFile::LoadStatus::Ok);
    // Sections and keys come back in the order they were first written, not sorted. The extra
    // parentheses keep the commas of the list from splitting the macro's arguments.
    QCOMPARE(ini.sections(), (QStringList{"매장", "Printer", "비움"}));
    QCOMPARE(ini.keys(QStringLiteral("매장")), (QStringList{"상호", "주소", "진료실수"}));
    QCOMPARE(ini.readString(QStringLiteral("매장"), QStringLiteral("상호")), QStringLiteral("행복 동물병원"));
    // Only the first '=' splits key from value.
    QCOMPARE(ini.readString(QStringLiteral("매장"), QStringLiteral("주소")), QStringLiteral("서울시 마포구 = 1층"));
    QCOMPARE(ini.readInteger(QStringLiteral("매장"), QStringLiteral("진료실수"), 0), -3);
    QCOMPARE(ini.readString(QStringLiteral("Printer"), QStringLiteral("Port")), QStringLiteral("COM3"));
    QVERIFY(ini.hasKey(QStringLiteral("비움"), QStringLiteral("빈값")));
    QCOMPARE(ini.readString(QStringLiteral("비움"), QStringLiteral("빈값"), QStringLiteral("기본")), QString());
    // Not a number: the default wins.
    QCOMPARE(ini.readInteger(QStringLiteral("매장"), QStringLiteral("상호"), 7), 7);
}

void TestIniFile::caseInsensitiveLookup_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as written") << "Printer" << "PortName" << "COM3";
    QTest::newRow("upper") << "PRINTER" << "PORTNAME" << "COM3";
    QTest::newRow("lower") << "printer" << "portname" << "COM3";
    QTest::newRow("korean key") << "printer" << "용지폭" << "80";
    // Both sections hold a PortName, so COM5 rather than COM3 shows that a key is looked up inside
    // its own section. The file spells this one [DISPLAY] and portname.
    QTest::newRow("other section") << "Display" << "PortName" << "COM5";
    QTest::newRow("missing key") << "Printer" << "Baud" << "(none)";
    QTest::newRow("missing section") << "Scale" << "PortName" << "(none)";
}

void TestIniFile::caseInsensitiveLookup()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString path = file(QStringLiteral("device.ini"));
    // The text mixes a comment line, CRLF line ends and blanks around one '='. The value of 용지폭
    // must come back as "80", without the blank before it or the carriage return after it.
    writeRaw(path, QStringLiteral("; printer and display\r\n"
                                  "[Printer]\r\nPortName=COM3\r\n용지폭 = 80\r\n"
                                  "[DISPLAY]\r\nportname=COM5\r\n")
                       .toUtf8());
    IniFile ini(path);
    QCOMPARE(ini.readString(section, key, QStringLiteral("(none)")), expected);
    // "(none)" serves both as the default and as the mark of an absent entry, so one column drives
    // both checks.
    QCOMPARE(ini.hasKey(section, key), expected != QLatin1String("(none)"));
}

void TestIniFile::writeReplacesWhateverTheCase()
{
    const QString path = file(QStringLiteral("case.ini"));
    {
        IniFile ini(path);
        ini.writeString(QStringLiteral("Printer"), QStringLiteral("Port"), QStringLiteral("COM1"));
        // Finds the entry written above in spite of the case and replaces COM1 with COM2. The
        // first spelling stays, which the checks on sections() and keys() after reloading confirm.
        ini.writeString(QStringLiteral("PRINTER"), QStringLiteral("port"), QStringLiteral("COM2"));
        QVERIFY(ini.save());
    }
    IniFile ini(path);
    QCOMPARE(ini.sections(), QStringList{QStringLiteral("Printer")});
    QCOMPARE(ini.keys(QStringLiteral("printer")), QStringList{QStringLiteral("Port")});
    QCOMPARE(ini.readString(QStringLiteral("Printer"), QStringLiteral("Port")), QStringLiteral("COM2"));

    ini.eraseSection(QStringLiteral("PRINTER"));
    QVERIFY(!ini.hasSection(QStringLiteral("Printer")));
}

// Reading trims names, so writing must too; otherwise the same entry is found
// before a save and lost after it, or stored twice.
void TestIniFile::blanksAroundNamesDoNotSplitEntries()
{
    const QString path = file(QStringLiteral("blanks.ini"));
    IniFile ini(path);
    ini.writeString(QStringLiteral(" 매장 "), QStringLiteral(" 상호 "), QStringLiteral("첫째"));
    ini.writeString(QStringLiteral("매장"), QStringLiteral("상호"), QStringLiteral("둘째"));
    // Checked on the same object before any save: trimming done only while loading would still
    // show two sections here.
    QCOMPARE(ini.sections(), QStringList{QStringLiteral("매장")});
    QCOMPARE(ini.keys(QStringLiteral("매장")), QStringList{QStringLiteral("상호")});
    QCOMPARE(ini.readString(QStringLiteral("매장 "), QStringLiteral(" 상호")), QStringLiteral("둘째"));
    QVERIFY(ini.save());

    IniFile again(path);
    QCOMPARE(again.readString(QStringLiteral("매장"), QStringLiteral("상호")), QStringLiteral("둘째"));
}

void TestIniFile::valueWithLineBreakStaysOneEntry()
{
    const QString path = file(QStringLiteral("memo.ini"));
    {
        IniFile ini(path);
        // Written as it is, the break would end the entry and 둘째=줄 would load as a second key.
        ini.writeString(QStringLiteral("메모"), QStringLiteral("내용"), QStringLiteral("첫 줄\r\n둘째=줄"));
        QVERIFY(ini.save());
    }
    IniFile ini(path);
    QCOMPARE(ini.keys(QStringLiteral("메모")), QStringList{QStringLiteral("내용")});
    // Uses contains() because the test leaves open what stands in place of the line break; it asks
    // only that the text after it still belongs to the value.
    QVERIFY(ini.readString(QStringLiteral("메모"), QStringLiteral("내용")).contains(QStringLiteral("둘째=줄")));
}

void TestIniFile::readsLegacyWindows949()
{
    const QString path = file(QStringLiteral("legacy.ini"));
    // 똠 is outside KS X 1001: it only survives if the file is read as windows-949, not EUC-KR.
    bool ok = false;
    // ok starts out false, so the check after this passes only if the conversion reports success.
    const QByteArray bytes = codepage::toCp949(
        QStringLiteral("[매장]\r\n상호=똠방각하 동물병원\r\n전화=02-123-4567\r\n"), &ok);
    QVERIFY(ok);
    QVERIFY(bytes.contains("\xB0\xA2")); // 각 in windows-949, so the file really is legacy
    writeRaw(path, bytes);

    IniFile ini(path);
    QCOMPARE(ini.status(), IniFile::LoadStatus::Ok);
    QCOMPARE(ini.readString(QStringLiteral("매장"), QStringLiteral("상호")), QStringLiteral("똠방각하 동물병원"));
    QCOMPARE(ini.readString(QStringLiteral("매장"), QStringLiteral("전화")), QStringLiteral("02-123-4567"));
}

void TestIniFile::readsUtf8WithBom()
{
    const QString path = file(QStringLiteral("bom.ini"));
    // The mark must be dropped before parsing; left in, it would stand in front of '[' and spoil
    // the first section header. The lines end in a bare line feed here, unlike the CRLF files
    // above.
    writeRaw(path, QByteArray("\xEF\xBB\xBF") + QStringLiteral("[매장]\n상호=행복\n").toUtf8());
    IniFile ini(path);
    QCOMPARE(ini.sections(), QStringList{QStringLiteral("매장")});
    QCOMPARE(ini.readString(QStringLiteral("매장"), QStringLiteral("상호")), QStringLiteral("행복"));
}

// A missing file counts as an empty start, not as an error: reads return the caller's default, and
// the first successful save creates the file and moves the same object from Missing to Ok.
void TestIniFile::missingFile()
{
    const QString path = file(QStringLiteral("없는파일.ini"));
    IniFile ini(path);
    QCOMPARE(ini.status(), IniFile::LoadStatus::Missing);
    QVERIFY(!ini.exists());
    QVERIFY(ini.sections().isEmpty());
    QCOMPARE(ini.readString(QStringLiteral("매장"), QStringLiteral("상호"), QStringLiteral("기본")), QStringLiteral("기본"));
    QCOMPARE(ini.readInteger(QStringLiteral("매장"), QStringLiteral("수"), 9), 9);

    ini.writeInteger(QStringLiteral("매장"), QStringLiteral("수"), 1);
    QVERIFY(ini.save());
    QCOMPARE(ini.status(), IniFile::LoadStatus::Ok);
    QVERIFY(QFile::exists(path));
}

void TestIniFile::saveToUnwritablePathFails()
{
    // A regular file in place of a directory: unwritable even when run as root.
    const QString blocker = file(QStringLiteral("blocker"));
    writeRaw(blocker, "x");
    const QString path = blocker + QStringLiteral("/sub/vetly.ini");

    // Loading finds nothing under the blocker and reports Missing with no error text. The text
    // appears once save() fails, and the status must not change to Ok then.
    IniFile ini(path);
    QCOMPARE(ini.status(), IniFile::LoadStatus::Missing);
    QVERIFY(ini.errorString().isEmpty());
    ini.writeString(QStringLiteral("매장"), QStringLiteral("상호"), QStringLiteral("행복"));
    QVERIFY(!ini.save());
    QVERIFY(!ini.errorString().isEmpty());
    QCOMPARE(ini.status(), IniFile::LoadStatus::Missing);
    QVERIFY(!QFile::exists(path));
}

void TestIniFile::readsUtf16WithBom_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("[VerInfo]\r\nVer=43\r\n[FindGo]\r\n0=2\r\n[매장]\r\n상호=행복 동물병원\r\n");
    // Each buffer starts with its byte order mark, followed by every 16-bit unit in that order:
    // '[' is U+005B, so it becomes 5B 00 in the first and 00 5B in the second.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text) {
        const ushort u = c.unicode();
        le.append(char(u & 0xFF)).append(char(u >> 8));
        be.append(char(u >> 8)).append(char(u & 0xFF));
    }
    QTest::newRow("UTF-16 LE (Windows Notepad)") << le;
    QTest::newRow("UTF-16 BE") << be;
}

void TestIniFile::readsUtf16WithBom()
{
    QFETCH(QByteArray, bytes);
    const QString path = file(QStringLiteral("Vetly.ini"));
    writeRaw(path, bytes);
    IniFile ini(path);
    // The defaults here, 4 and -1, differ from the stored 43 and 2, so text that failed to decode
    // cannot pass by falling back on them.
    QCOMPARE(ini.readInteger(QStringLiteral("VerInfo"), QStringLiteral("Ver"), 4), 43);
    QCOMPARE(ini.readInteger(QStringLiteral("FindGo"), QStringLiteral("0"), -1), 2);
    QCOMPARE(ini.readString(QStringLiteral("매장"), QStringLiteral("상호")), QStringLiteral("행복 동물병원"));
    // In UTF-16 each ASCII character brings a zero byte; behind a byte order mark these must not
    // make the file count as damaged.
    QVERIFY(!ini.damaged());
}

// A save that meets a full disk (here a file-size limit, which fails the
// write the same way) reports it and leaves the old file exactly as it was.
void TestIniFile::fullDiskKeepsTheOldFile()
{
    const QString path = file(QStringLiteral("Vetly.ini"));
    const QByteArray old = "[VerInfo]\nVer=43\n\n[FindGo]\n0=2\n\n";
    writeRaw(path, old);

    IniFile ini(path);
    // Makes the new content outgrow the limit set below: each value is 12 Korean syllables and 3
    // commas, 39 bytes in UTF-8, so 200 of them take 7800 bytes against 4096.
    for (int i = 0; i < 200; ++i)
        ini.writeString(QStringLiteral("분석%1").arg(i), QStringLiteral("항목"), QStringLiteral("고객번호,성명,주소,전화번호"));

    // Writing past the file-size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error that save() can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = ini.save();
    // Limit and signal are put back before the result is checked, because a failing check returns
    // at once and would leave both in force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QVERIFY(!ok);
    QVERIFY(!ini.errorString().isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    // A failed save must not leave a temporary or half-written file beside the old one either.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("Vetly.ini")});
}

void TestIniFile::junkIsKeptAsideBeforeSaving()
{
    const QString path = file(QStringLiteral("Vetly.ini"));
    static const char raw[] = "\x00\x13\x8f garbage \xff\x00 no sections here";
    // The length comes from the array because the junk starts with a zero byte, where a C string
    // would end; the 1 taken off is the literal's own terminator.
    const QByteArray junk(raw, sizeof raw - 1);
    writeRaw(path, junk);
    IniFile ini(path);
    // The status stays Ok since the file could be read; damaged() reports separately that its
    // content made no sense.
    QCOMPARE(ini.status(), IniFile::LoadStatus::Ok);
    QVERIFY(ini.damaged());
    ini.writeInteger(QStringLiteral("VerInfo"), QStringLiteral("Ver"), 43);
    // Saving puts the new entry in the file and the former content, byte for byte, in a neighbour
    // whose name adds ".bad".
    QVERIFY2(ini.save(), qPrintable(ini.errorString()));
    QCOMPARE(IniFile(path).readInteger(QStringLiteral("VerInfo"), QStringLiteral("Ver"), 4), 43);
    QFile aside(path + QStringLiteral(".bad"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), junk);
}

// Sections and keys are found through an index (a file of tens of thousands
// of sections loads in linear time); a repeated section still merges, a
// repeated key still wins, and erasing a section leaves the others found.
void TestIniFile::manySectionsStayFoundAfterErasing()
{
    const QString path = file(QStringLiteral("Vetly.ini"));
    QByteArray text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("[Sec%1]\nKey=%1\n").arg(i).toUtf8();
    // [sec7] merges into Sec7, replacing the value 7 and adding More, so [Big] is the one new
    // section: 2000 + 1 = 2001. Its 40 keys stay 40, as k3 and k39 repeat K3 and K39 in another
    // case.
    text += "[sec7]\nkey=seven\nMore=1\n[Big]\n";
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("K%1=%1\n").arg(i).toUtf8();
    text += "k3=again\nk39 = last\n";
    writeRaw(path, text);

    IniFile ini(path);
    QCOMPARE(ini.sections().size(), 2001);
    QCOMPARE(ini.keys(QStringLiteral("big")).size(), 40);
    QCOMPARE(ini.readString(QStringLiteral("BIG"), QStringLiteral("K3")), QStringLiteral("again"));
    QCOMPARE(ini.readString(QStringLiteral("BIG"), QStringLiteral("K39")), QStringLiteral("last"));
    QCOMPARE(ini.readString(QStringLiteral("SEC7"), QStringLiteral("KEY")), QStringLiteral("seven"));
    QCOMPARE(ini.keys(QStringLiteral("Sec7")), (QStringList{QStringLiteral("Key"), QStringLiteral("More")}));
    ini.eraseSection(QStringLiteral("sec5"));
    // Erasing an unknown name does nothing, so the count drops by one only, from 2001 to 2000.
    ini.eraseSection(QStringLiteral("nothing"));
    QVERIFY(!ini.hasSection(QStringLiteral("Sec5")));
    QCOMPARE(ini.sections().size(), 2000);
    // Sec6 and Sec1999 come after the erased section, so an index still holding old positions
    // would be one off for both.
    QCOMPARE(ini.readString(QStringLiteral("Sec6"), QStringLiteral("Key")), QStringLiteral("6"));
    QCOMPARE(ini.readString(QStringLiteral("Sec1999"), QStringLiteral("Key")), QStringLiteral("1999"));
    ini.writeString(QStringLiteral("sec1999"), QStringLiteral("key"), QStringLiteral("last"));
    // Once erased, Sec5 is a new section and goes to the end, behind Big, instead of back to its
    // old place.
    ini.writeString(QStringLiteral("Sec5"), QStringLiteral("Key"), QStringLiteral("back"));
    QVERIFY2(ini.save(), qPrintable(ini.errorString()));

    const IniFile again(path);
    QCOMPARE(again.sections().size(), 2001);
    QCOMPARE(again.sections().last(), QStringLiteral("Sec5"));
    QCOMPARE(again.readString(QStringLiteral("Sec1999"), QStringLiteral("Key")), QStringLiteral("last"));
    QCOMPARE(again.keys(QStringLiteral("Sec1999")), QStringList{QStringLiteral("Key")});
    QCOMPARE(again.readString(QStringLiteral("Sec5"), QStringLiteral("Key")), QStringLiteral("back"));
}

// Runs the tests without an application object.
QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
