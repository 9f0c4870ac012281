// SPDX-License-Identifier: GPL-3.0-or-later
// Profile strings: reading with defaults and buffer sizes, writing one key while keeping the
// rest of the settings file.

#include "platform/profile.h"
#include "support/fixtures.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Reads and writes keys of settings files in temporary folders and compares the results, down to
// the bytes of the file. A slot whose name ends in _data fills a table, and the slot of the same
// name without that ending runs once per row, fetching the columns by name. Most tests start from
// the constant settingsFile, written afresh to a folder of their own, so no row or test depends on
// what an earlier one wrote. Writes are judged from two sides: the raw bytes show what else in the
// file changed, and reading the key back shows that reader and writer agree.
class ProfileTest : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void missingFileGivesDefaults();
    void writeReplacesOnlyItsKey_data();
    void writeReplacesOnlyItsKey();
    void firstWriteCreatesFile();
    void keepsWindows1252Text();
    void failedWriteReturnsFalse_data();
    void failedWriteReturnsFalse();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void severalKeysInOneWrite();
    void settingsFileKeptWhole_data();
    void settingsFileKeptWhole();
};

// A hand-edited settings file: comments, blank lines, odd spacing and case, quotes.
static const QByteArray settingsFile = "; Fotoreel\r\n"
                                       "stray=before any section\r\n"
                                       "[Set1]\r\n"
                                       "Delay=120\r\n"
                                       "  loop =  1  \r\n"
                                       ";Date=1\r\n"
                                       "Dir=\"/home/anna/Bilder\"\r\n"
                                       "\r\n"
                                       "[ PROG ]\r\n"
                                       "Name=/usr/bin/gimp\r\n"
                                       "[set1]\r\n"
                                       "Music=0\r\n";

void ProfileTest::reads_data()
{
    // The buffer size counts the place for a closing zero character, as in the Windows call of
    // this name, so a size of n yields at most n - 1 characters: Delay=120 read with 3 gives "12".
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QString>("value");
    QTest::newRow("cut to two characters") << "Set1" << "Delay" << "5" << 3 << "12";
    QTest::newRow("whole value") << "Set1" << "Delay" << "5" << 80 << "120";
    QTest::newRow("names without case") << "SET1" << "DELAY" << "5" << 80 << "120";
    // With a buffer of 2 just one character comes back. If the blanks around the 1 in "  loop =  1
    // " were not removed before the cut, the result would be a blank instead of "1".
    QTest::newRow("blanks around names and value") << "Set1" << "Loop" << "0" << 2 << "1";
    QTest::newRow("quotes dropped") << "Set1" << "Dir" << "/" << 80 << "/home/anna/Bilder";
    QTest::newRow("section with blanks") << "Prog" << "Name" << "" << 80 << "/usr/bin/gimp";
    // The line ";Date=1" is a comment, so the default "0" must come back and not the 1 behind the
    // semicolon.
    QTest::newRow("commented key") << "Set1" << "Date" << "0" << 2 << "0";
    QTest::newRow("key of another section") << "Set1" << "Name" << "none" << 80 << "none";
    // Section names are compared without case, so [set1] further down repeats [Set1]. Its Music=0
    // is not looked at, and the default "1" is returned.
    QTest::newRow("only the first section counts") << "Set1" << "Music" << "1" << 2 << "1";
    // An empty section name must not reach the line that stands above the first header.
    QTest::newRow("no keys before the first section") << "" << "stray" << "-" << 80 << "-";
    QTest::newRow("missing section") << "Set4" << "Delay" << "5" << 3 << "5";
    // The default passes through the same limit as a stored value: size 3 leaves two characters of
    // C:\WINDOWS.
    QTest::newRow("default cut too") << "Set4" << "Drive" << "C:\\WINDOWS" << 3 << "C:";
    QTest::newRow("buffer of one") << "Set1" << "Delay" << "5" << 1 << "";
    // A size of zero has no room even for the closing zero. The length must not become negative
    // here, which string functions could take as "everything"; the result is empty, as with a size
    // of one.
    QTest::newRow("buffer of zero") << "Set4" << "Delay" << "5" << 0 << "";
}

void ProfileTest::reads()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(int, bufferSize);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString ini = dir.filePath("Fotoreel.ini");
    QVERIFY(writeBytes(ini, settingsFile));
    QCOMPARE(GetPrivateProfileString(section, key, defaultValue, bufferSize, ini), value);
}

void ProfileTest::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    QCOMPARE(GetPrivateProfileString("Set1", "Delay", "5", 3, dir.filePath("none.ini")), "5");
    // A folder exists at this path but cannot be read as a file, and it has to give the default
    // just like a missing file.
    QCOMPARE(GetPrivateProfileString("Set1", "Delay", "5", 3, dir.path()), "5");
}

void ProfileTest::writeReplacesOnlyItsKey_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    // Each expected text is a changed copy of settingsFile, so a row also states that all other
    // bytes stay: comments, blank lines, odd spacing and the repeated section.
    QByteArray replaced = settingsFile;
    replaced.replace("Delay=120", "Delay=60");
    QTest::newRow("existing key") << "Set1" << "Delay" << "60" << replaced;
    replaced = settingsFile;
    // The whole old line gives way, with its spacing and its lower-case name. The key is written
    // as the caller spells it, so "  loop =  1  " becomes "LOOP=0".
    replaced.replace("  loop =  1  ", "LOOP=0");
    QTest::newRow("existing key in other case") << "SET1" << "LOOP" << "0" << replaced;
    replaced = settingsFile;
    // The new key goes directly below Dir, ahead of the blank line that sets off the next section.
    // It must not land in the later [set1], because reading stops at the first section of that
    // name and would never find it.
    replaced.replace("Dir=\"/home/anna/Bilder\"\r\n", "Dir=\"/home/anna/Bilder\"\r\nSound=1\r\n");
    QTest::newRow("new key after the section's last key") << "Set1" << "Sound" << "1" << replaced;
    // A section that is not there yet is appended behind one blank line, and the existing text is
    // not touched.
    QTest::newRow("new section at the end")
        << "Set3" << "Dir" << "/home/anna/Bilder/Urlaub"
        << settingsFile + "\r\n[Set3]\r\nDir=/home/anna/Bilder/Urlaub\r\n";
}

void ProfileTest::writeReplacesOnlyItsKey()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString ini = dir.filePath("Fotoreel.ini");
    QVERIFY(writeBytes(ini, settingsFile));
    QVERIFY(WritePrivateProfileString(section, key, value, ini));
    QCOMPARE(readBytes(ini), expected);
    // The default "?" is the value of no row, so a key that cannot be found does not pass for one
    // that was written.
    QCOMPARE(GetPrivateProfileString(section, key, "?", 80, ini), value);
    // Hidden files are listed too, so a temporary file left behind by the write would show up
    // here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Fotoreel.ini"});
}

void ProfileTest::firstWriteCreatesFile()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Fotoreel.ini");
    const QStringList keys = {"Drive", "Dir", "Delay", "Loop"};
    const QStringList values = {"/", "/home/anna", "5", "0"};
    // Keys of one section are written by separate calls and must end up in the order of the calls.
    // The first call finds no file and has to create it without a blank line at the top.
    for (int i = 0; i < keys.size(); ++i)
        QVERIFY(WritePrivateProfileString("Set2", keys[i], values[i], ini));
    QVERIFY(WritePrivateProfileString("Prog", "Name", "/usr/bin/gimp", ini));
    QCOMPARE(readBytes(ini), QByteArray("[Set2]\r\nDrive=/\r\nDir=/home/anna\r\nDelay=5\r\n"
                                        "Loop=0\r\n\r\n[Prog]\r\nName=/usr/bin/gimp\r\n"));
}

void ProfileTest::keepsWindows1252Text()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Fotoreel.ini");
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow: "\xDFe" would be read as one oversized character.
    QVERIFY(writeBytes(ini, "[Set1]\r\nDir=/home/anna/Gr\xFC\xDF" "e\r\n"));
    QCOMPARE(GetPrivateProfileString("Set1", "Dir", "", 80, ini), u"/home/anna/Grüße"_qs);
    // Adding another key must leave the bytes FC and DF of the Dir line as they are. Converting
    // the file to UTF-8 on the way would turn them into two bytes each.
    QVERIFY(WritePrivateProfileString("Set1", "Delay", "7", ini));
    QCOMPARE(readBytes(ini), QByteArray("[Set1]\r\nDir=/home/anna/Gr\xFC\xDF" "e\r\nDelay=7\r\n"));
    // Ł and ź have no byte in Windows-1252, so the file needs another encoding from here on. The
    // test asks just that the text reads back, not which bytes hold it.
    QVERIFY(WritePrivateProfileString("Set1", "Dir", u"/home/anna/Łódź"_qs, ini));
    QCOMPARE(GetPrivateProfileString("Set1", "Dir", "", 80, ini), u"/home/anna/Łódź"_qs);
}

// Tests run as root, for whom permission bits never refuse a write; these fail for anyone.
void ProfileTest::failedWriteReturnsFalse_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("folder missing") << "missing/Fotoreel.ini" << "Set1" << "Delay" << "5";
    // Fotoreel.ini is a regular file in this test, so no path can lead below it.
    QTest::newRow("below a regular file") << "Fotoreel.ini/x.ini" << "Set1" << "Delay" << "5";
    QTest::newRow("file is a folder") << "folder" << "Set1" << "Delay" << "5";
    // Stored as it is, this value would end its own line and add a second [Prog] header with a
    // Name key of its own. The write has to be refused as a whole, not cut at the line break.
    QTest::newRow("line break in value")
        << "Fotoreel.ini" << "Set1" << "Dir" << "/home/a\n[Prog]\nName=/bin/sh";
    QTest::newRow("carriage return in value") << "Fotoreel.ini" << "Set1" << "Dir" << "/a\rb";
    // A line "Dir=x=5" would be read back as the key Dir with the value "x=5", so such a key
    // cannot be stored.
    QTest::newRow("equals sign in key") << "Fotoreel.ini" << "Set1" << "Dir=x" << "5";
    QTest::newRow("bracket in section") << "Fotoreel.ini" << "Set]1" << "Delay" << "5";
    // Blanks around names do not count, so a key made of one blank is an empty key.
    QTest::newRow("empty key") << "Fotoreel.ini" << "Set1" << " " << "5";
}

void ProfileTest::failedWriteReturnsFalse()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    // The settings file is there in every row, also where the write aims at another path, so the
    // last comparison can show that a refused write changed nothing in it.
    QVERIFY(writeBytes(dir.filePath("Fotoreel.ini"), settingsFile));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(!WritePrivateProfileString(section, key, value, dir.filePath(relativePath)));
    QCOMPARE(readBytes(dir.filePath("Fotoreel.ini")), settingsFile);
}

void ProfileTest::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    // Reading has to split the line at the first equals sign and must not take a semicolon inside
    // the value for the start of a comment.
    QTest::newRow("with = and ;") << "a=b;c";
    QTest::newRow("brackets") << "[Set2]";
    QTest::newRow("umlauts and euro") << u"/home/anna/Bilder/Grüße €"_qs;
    // The reader trims blanks and drops a pair of quotes around a value. Values that begin or end
    // with blanks, or are quoted themselves, therefore have to be stored in a form that survives
    // both steps.
    QTest::newRow("blank at the end") << "/home/anna/Urlaub ";
    QTest::newRow("blanks at the start") << "  Anfang";
    QTest::newRow("only a blank") << " ";
    QTest::newRow("in double quotes") << "\"Zitat\"";
    QTest::newRow("in single quotes") << "'x'";
    QTest::newRow("quote at one end") << "\"halb";
}

void ProfileTest::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString ini = dir.filePath("Fotoreel.ini");
    QVERIFY(WritePrivateProfileString("Set1", "Dir", value, ini));
    // The second section is written after the first value is in the file. A value such as "[Set2]"
    // must not be taken for that section's header, and the two Dir keys must stay apart.
    QVERIFY(WritePrivateProfileString("Set2", "Dir", "other", ini));
    QCOMPARE(GetPrivateProfileString("Set1", "Dir", "?", 80, ini), value);
    QCOMPARE(GetPrivateProfileString("Set2", "Dir", "?", 80, ini), "other");
}

void ProfileTest::severalKeysInOneWrite()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Fotoreel.ini");
    QVERIFY(writeBytes(ini, settingsFile));
    // One value that cannot be stored: no key of the set is written.
    QCOMPARE(writeProfileStrings("Set1", {{"Delay", "9"}, {"Dir", "/a\nb"}, {"Loop", "1"}}, ini)
                 .outcome,
             ProfileWrite::NotStorable);
    // Delay stands before the faulty Dir in the set, yet its old value remains: the whole set is
    // checked before anything is written.
    QCOMPARE(readBytes(ini), settingsFile);
    QCOMPARE(writeProfileStrings("Set9", {{"Delay", "9"}, {"Dir", "/a b "}}, ini).outcome,
             ProfileWrite::Written);
    QCOMPARE(GetPrivateProfileString("Set9", "Delay", "", 80, ini), "9");
    QCOMPARE(GetPrivateProfileString("Set9", "Dir", "", 80, ini), "/a b ");
    // Set9 is new, so both keys follow the old text, which must still be the unchanged beginning
    // of the file.
    QVERIFY(readBytes(ini).startsWith(settingsFile));
    // A folder now takes the place of the file. Its old content cannot be read, and this has an
    // outcome of its own, apart from NotStorable for bad values and NotWritten for a failed write.
    QVERIFY(QFile::remove(ini) && QDir(dir.path()).mkdir("Fotoreel.ini"));
    QCOMPARE(writeProfileStrings("Set1", {{"Delay", "9"}}, ini).outcome, ProfileWrite::NotReadable);
}

// Columns: what spoils the write, the error number and the cause given.
void ProfileTest::settingsFileKeptWhole_data()
{
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("cause");
    QTest::newRow("full disk") << "full disk" << ENOSPC
                               << "Auf dem Datenträger ist kein Platz mehr frei.";
    QTest::newRow("link to a file elsewhere")
        << "link" << ELOOP
        << "Die Datei ist eine symbolische Verknüpfung; durch sie wird nicht geschrieben.";
}

void ProfileTest::settingsFileKeptWhole()
{
    QFETCH(QString, spoil);
    QFETCH(int, error);
    QFETCH(QString, cause);
    SmallDisk disk(64);
    // Where the small disk cannot be mounted, the test is skipped with the reason instead of
    // failing.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    QVERIFY(QDir(disk.path()).mkdir("elsewhere"));
    // The real settings file lies at target. In the link row that is a file in another folder, and
    // ini is the link leading to it; in the other row both are the same path.
    const QString target = disk.filePath(spoil == "link" ? "elsewhere/settings.ini" : "Fotoreel.ini");
    QVERIFY(writeBytes(target, settingsFile));
    const QString ini = disk.filePath("Fotoreel.ini");
    // The settings file has to be written before the disk is filled, or it would not fit itself.
    // The link's relative target is resolved from the folder the link lies in.
    if (spoil == "link")
        QVERIFY(QFile::link("elsewhere/settings.ini", ini));
    else
        QVERIFY(disk.leaveFree(0));

    const ProfileWriteResult written = writeProfileStrings("Set1", {{"Delay", "9"}}, ini);
    QCOMPARE(written.outcome, ProfileWrite::NotWritten);
    QCOMPARE(written.cause.errorNumber, error);
    QCOMPARE(written.cause.error, cause);
    // The single-key call carries the same text in its result, which also converts to true or
    // false as the tests above use it.
    QCOMPARE(WritePrivateProfileString("Prog", "Name", "/usr/bin/gimp", ini).error, cause);
    QCOMPARE(readBytes(target), settingsFile);
    // Reading still works in both rows, on the full disk and through the link, though writing is
    // refused there.
    QCOMPARE(GetPrivateProfileString("Set1", "Delay", "", 80, ini), "120");
}

QTEST_GUILESS_MAIN(ProfileTest)
#include "tst_profile.moc"
