// SPDX-License-Identifier: GPL-3.0-or-later
// The metadata file on disk: its text encodings and line ends, the show's and the overview's
// reads, the save's write, and hand-edited garbage.

#include "meta/metafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Tests the reading and writing of a folder's metadata file with real files in a temporary folder.
// Each test starts with a new folder and with the globals MetaLines and MetaLineCount reset;
// setPictures() fills Pictures and PictureCount, which a save takes its lines from. Raw bytes are
// written and read beside the program's own functions, so an encoding is checked on disk and not
// just by a round trip. settingsFromMetaLines() takes no folder and answers from the lines in
// memory, so loadMetaLines() or a save has to come before it, while readShowSettings() is given
// the folder.
[[nodiscard]] bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that can't be opened gives empty bytes, just like an empty file, so a test for a deleted
// file has to ask QFile::exists() instead.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names follow the position, Urlaub001, Urlaub002 and so on. The spare default entries lie behind
// the count: four settings give six entries in Pictures but a PictureCount of 4, so a save must go
// by the count and not by the list's size.
void setPictures(const QStringList &settings, int spare = 2)
{
    Pictures.clear();
    for (int i = 0; i < settings.size(); ++i)
        Pictures.append(
            {QStringLiteral("/f/Urlaub%1.jpg").arg(i + 1, 3, 10, QChar(u'0')), settings[i]});
    for (int i = 0; i < spare; ++i)
        Pictures.append(PictureEntry{});
    PictureCount = int(settings.size());
}

} // namespace

class MetaFileTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void encodingsRead_data();
    void encodingsRead();
    void cutUtf8ReadsAsWindows1252();
    void writeEncoding_data();
    void writeEncoding();
    void keysOfNamesThatAreNotUtf8_data();
    void keysOfNamesThatAreNotUtf8();
    void missingFileMeansNoSettings();
    void pipeIsNotRead();
    void overviewLoadsAndLooksUp();
    void saveWritesFromPictures();
    void saveWithoutSettingsDeletes();
    void writeFailureIsReported();
    void deleteFailureIsReported();
    void linkIsNeitherWrittenNorDeleted();
    void garbageFile();

private:
    // Empty until init() has run, so folder() and file() may be used only inside a test. Assigning
    // the next folder destroys the old object, which removes its folder from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path(); }
    QString file() const { return metaFilePath(folder()); }
};

// Qt Test calls this before each test function and before each row of a table, so no row sees the
// file or the lines of the row before it.
void MetaFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Index 0 holds an unused empty entry, so the file's first line is MetaLines[1], and "no
    // lines" is a list of size 1 with a count of 0.
    MetaLines = QStringList{QString()};
    MetaLineCount = 0;
}

void MetaFileTest::encodingsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The literal is split after \xDF because a hex escape takes in all hex digits that follow,
    // and the "e" of the word would become part of it.
    const QByteArray windows = "Bild001 Gr\xFC\xDF"
                               "e aus M\xFCnchen \x80 *P=5\r\n"
                               "Bild002 \x84Zitat\x93 *M=\xC4rger\r\n";
    const QByteArray utf8 = "Bild001 Grüße aus München € *P=5\nBild002 „Zitat“ *M=Ärger\n";
    QTest::newRow("Windows-1252, CR LF") << windows;
    QTest::newRow("UTF-8, LF") << utf8;
    QTest::newRow("UTF-8 with byte order mark, CR LF")
        << "\xEF\xBB\xBF" + QByteArray(utf8).replace("\n", "\r\n");
    // chopped(1) drops the last CR, so the second line is ended by the end of the file alone.
    QTest::newRow("UTF-8, lone CR, no break at the end")
        << QByteArray(utf8).replace("\n", "\r").chopped(1);
}

void MetaFileTest::encodingsRead()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeBytes(file(), bytes));
    // Each row holds the same two lines in another encoding or with other line ends, so one
    // expected result serves them all.
    QCOMPARE(readMetaFile(folder()),
             (QStringList{"Bild001 Grüße aus München € *P=5", "Bild002 „Zitat“ *M=Ärger"}));
    const ShowSettings show = readShowSettings(folder(), folder() + "/Bild001.jpg");
    // The subtitle keeps the blank before the star; only the one blank that separates it from the
    // key is gone.
    QCOMPARE(show.subtitle, "Grüße aus München € ");
    QCOMPARE(show.pauseMilliseconds().value_or(-1), 5000);
    // The slash after the folder makes no difference, and of the picture's path only the base name
    // Bild002 counts, not its folder or the case of its extension.
    QCOMPARE(readShowSettings(folder() + "/", "/x/Bild002.JPG").music.value_or(""), "Ärger");
}

// The last byte, C3, begins a two-byte UTF-8 character that never ends. That makes the whole
// content invalid as UTF-8, so even the complete pair C3 BC before it, otherwise an "ü", reads as
// two Windows-1252 characters.
void MetaFileTest::cutUtf8ReadsAsWindows1252()
{
    QVERIFY(writeBytes(file(), "Bild001 Gr\xC3\xBC\xC3"));
    QCOMPARE(readMetaFile(folder()), QStringList{"Bild001 Gr\u00C3\u00BC\u00C3"});
}

void MetaFileTest::writeEncoding_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "R001 Strand *P=5" << QByteArray("R001 Strand *P=5\r\n");
    QTest::newRow("umlauts and euro as Windows-1252")
        << "R001 Grüße €" << QByteArray("R001 Gr\xFC\xDF\x65 \x80\r\n");
    QTest::newRow("Greek as UTF-8") << "R001 Ελλάδα" << QByteArray("R001 Ελλάδα\r\n");
    // As Windows-1252 these two characters would be the bytes C3 A4, which are also valid UTF-8
    // for "ä". The line would then read back changed, so it has to be written as UTF-8 although
    // Windows-1252 could hold it.
    QTest::newRow("Windows-1252 bytes that would read as UTF-8")
        << "R001 Ã¤" << QByteArray("R001 Ã¤\r\n");
}

void MetaFileTest::writeEncoding()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, bytes);
    // The second line is plain ASCII and has the same bytes in both encodings, so it can be
    // appended to the expected bytes of each row.
    QVERIFY(writeMetaLines(folder(), {line, "R002 b"}).ok);
    QCOMPARE(readBytes(file()), bytes + "R002 b\r\n");
    QCOMPARE(readMetaFile(folder()), (QStringList{line, "R002 b"}));
}

void MetaFileTest::keysOfNamesThatAreNotUtf8_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Latin-1 as its own bytes")
        << QByteArray("caf\xE9.jpg") << "R002 b" << QByteArray("caf\xE9 Am Meer\r\nR002 b\r\n");
    // The Greek line forces the whole file to UTF-8, so the name's single byte E9 becomes the
    // two-byte "é" in the key. In the row above nothing needs UTF-8 and the byte is written as it
    // is.
    QTest::newRow("Latin-1 in a UTF-8 file") << QByteArray("caf\xE9.jpg") << "R002 Ελλάδα"
                                             << QByteArray("café Am Meer\r\nR002 Ελλάδα\r\n");
    // The file then begins with FF FE, which is also the byte order mark of UTF-16 little endian,
    // and the key must still be found as two single bytes.
    QTest::newRow("two bytes") << QByteArray("\xFF\xFE.jpg") << "R002 b"
                               << QByteArray("\xFF\xFE Am Meer\r\nR002 b\r\n");
}

// The key of a name that is not UTF-8 is written in the file's encoding and found again.
void MetaFileTest::keysOfNamesThatAreNotUtf8()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, other);
    QFETCH(QByteArray, bytes);
    const QString path = joinPath(folder(), pathFromBytes(name));
    QVERIFY(writeMetaLines(folder(), {MetaKey(path) + " Am Meer", other}).ok);
    QCOMPARE(readBytes(file()), bytes);
    QCOMPARE(readShowSettings(folder(), path).subtitle, u"Am Meer"_qs);
    loadMetaLines(folder());
    QCOMPARE(settingsFromMetaLines(path), u"Am Meer"_qs);
}

void MetaFileTest::missingFileMeansNoSettings()
{
    const ShowSettings show = readShowSettings(folder(), folder() + "/Bild001.jpg");
    QCOMPARE(show.subtitle, "");
    QVERIFY(!show.pause && !show.effect && !show.music && !show.date);
    // A stale line from an earlier load: loading a folder without a file has to clear it, or its
    // settings would show up for the new folder's pictures.
    MetaLines = QStringList{QString(), "alt"};
    MetaLineCount = 1;
    loadMetaLines(folder());
    QCOMPARE(MetaLineCount, 0);
    QCOMPARE(MetaLines, QStringList{QString()});
    QCOMPARE(settingsFromMetaLines(folder() + "/Bild001.jpg"), "");
}

// No process opens the pipe's other end, so a reader that opened it in the usual blocking way
// would hang this test instead of failing it.
void MetaFileTest::pipeIsNotRead()
{
    // A reader blocked on a pipe would freeze the show.
    QCOMPARE(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    QCOMPARE(readMetaFile(folder()), QStringList());
}

void MetaFileTest::overviewLoadsAndLooksUp()
{
    QVERIFY(writeBytes(file(), "Urlaub001 Eins \r\nUrlaub0010 Zehn\r\nUrlaub002  *P=5 \r\n"
                               "Urlaub001 Neu *D\r\nWeg003 alt\r\n"));
    loadMetaLines(folder());
    QCOMPARE(MetaLineCount, 5);
    QCOMPARE(MetaLines.size(), 6);
    QCOMPARE(MetaLines[1], "Urlaub001 Eins ");
    QCOMPARE(MetaLines[5], "Weg003 alt");
    // Two lines have the key Urlaub001 and the later one counts. Urlaub0010 begins with the same
    // letters but is another key.
    QCOMPARE(settingsFromMetaLines(folder() + "/Urlaub001.jpg"), "Neu *D");
    // The line in memory keeps its blanks, as MetaLines[1] shows, but the look-up trims the text:
    // "Urlaub002  *P=5 " gives "*P=5".
    QCOMPARE(settingsFromMetaLines(folder() + "/Urlaub002.jpg"), "*P=5");
    QCOMPARE(settingsFromMetaLines(folder() + "/Urlaub003.jpg"), "");
}

void MetaFileTest::saveWritesFromPictures()
{
    QVERIFY(writeBytes(file(), "Alt001 alt\r\n"));
    // The second picture has no settings and gets no line, yet it still uses up its number, so the
    // third is written as Urlaub003.
    setPictures({"Eins", "", " *P=5 *E=C", "Grüße *M=<"});
    const FileResult result = writeMetaFile(folder() + "/", "Urlaub");
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readBytes(file()),
             "Urlaub001 Eins\r\nUrlaub003  *P=5 *E=C\r\nUrlaub004 Gr\xFC\xDF\x65 *M=<\r\n");
    const QStringList written{"Urlaub001 Eins", "Urlaub003  *P=5 *E=C", "Urlaub004 Grüße *M=<"};
    QCOMPARE(MetaLineCount, 3);
    // A successful write also puts its lines into MetaLines, so look-ups match the new file
    // without another load. The load further down checks that the file gives the same lines.
    QCOMPARE(MetaLines, QStringList{QString()} + written);
    // The temporary file is gone: the folder holds the new file alone.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{MetaFileName});

    loadMetaLines(folder());
    QCOMPARE(MetaLines, QStringList{QString()} + written);
    QCOMPARE(settingsFromMetaLines("/f/Urlaub003.jpg"), "*P=5 *E=C");
    const ShowSettings show = readShowSettings(folder(), "/f/Urlaub003.jpg");
    QVERIFY(!show.hasSubtitle());
    QCOMPARE(show.effectChoice().value_or(-1), 3);
}

void MetaFileTest::saveWithoutSettingsDeletes()
{
    QVERIFY(writeBytes(file(), "Alt001 alt\r\n"));
    MetaLines = QStringList{QString(), "Alt001 alt"};
    MetaLineCount = 1;
    // An empty text, "XXXXXX" and blanks alone all count as no settings. No line is left to write,
    // so the save deletes the file.
    setPictures({"", "XXXXXX", "  "});
    QVERIFY(writeMetaFile(folder(), "Rom").ok);
    QVERIFY(!QFile::exists(file()));
    // The deletion leaves the lines in memory as they were, unlike a write, which replaces them.
    QCOMPARE(MetaLineCount, 1);
    QCOMPARE(MetaLines, (QStringList{QString(), "Alt001 alt"}));
    // Without a file there is nothing to delete, and that is no failure.
    QVERIFY(writeMetaFile(folder(), "Rom").ok);
}

void MetaFileTest::writeFailureIsReported()
{
    setPictures({"Eins"});
    const FileResult missing = writeMetaFile(folder() + "/fehlt", "Rom");
    QVERIFY(!missing.ok);
    QVERIFY(!missing.error.isEmpty());
    // A failed save must not change the lines in memory; they are still as init() set them.
    QCOMPARE(MetaLineCount, 0);
    QCOMPARE(MetaLines, QStringList{QString()});

    // A directory in the file's place is not replaced.
    QVERIFY(QDir(folder()).mkpath(QString(MetaFileName) + "/inhalt"));
    QVERIFY(!writeMetaFile(folder(), "Rom").ok);
    QVERIFY(QFileInfo(file()).isDir());
    // The listing takes in files, hidden ones too, but no directories, so an empty list means that
    // no temporary file was left behind.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void MetaFileTest::deleteFailureIsReported()
{
    QVERIFY(QDir(folder()).mkpath(QString(MetaFileName) + "/inhalt"));
    // A picture without settings sends the save down the path of deletion, and a directory with
    // content can't be removed like a file.
    setPictures({""});
    const FileResult result = writeMetaFile(folder(), "Rom");
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
}

// A "Fotoreel.txt" that links to a file elsewhere: neither a save's write nor its deletion
// touches the link or the file it names.
void MetaFileTest::linkIsNeitherWrittenNorDeleted()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("notes.txt");
    QVERIFY(writeBytes(target, "meine Notizen\r\n"));
    QVERIFY(QFile::link(target, file()));
    // One line takes the path of writing and the empty list that of deletion; both have to refuse
    // a link.
    for (const QStringList &lines : {QStringList{"Rom001 Meer"}, QStringList{}}) {
        const FileResult result = writeMetaLines(folder(), lines);
        QCOMPARE(result.errorNumber, ELOOP);
        QVERIFY2(result.error.contains("Verknüpfung"), qPrintable(result.error));
        QCOMPARE(QFileInfo(file()).symLinkTarget(), target);
        QCOMPARE(readBytes(target), QByteArray("meine Notizen\r\n"));
    }
}

void MetaFileTest::garbageFile()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    bytes += "\r\nBild001 " + QByteArray(1 << 20, 'x') + " *P=7\r\n";
    bytes += "Bild001\r\nBild001*P=3\r\n**** *P=2\r\n.... *E=B\r\nBild001 *E=?\r\n";
    bytes += "Bild002 a *P=999\nBild003 b *P=-3\nBild004 c *E=\nBild005 d *E=";
    QVERIFY(writeBytes(file(), bytes));

    const QString pics = folder() + "/";
    const ShowSettings first = readShowSettings(folder(), pics + "Bild001.jpg");
    // The show merges the lines of a key. The last one, "Bild001 *E=?", sets the empty subtitle,
    // while the 7 seconds come from the long line because no later matching line names a pause.
    QCOMPARE(first.subtitle, "");
    QCOMPARE(first.pauseMilliseconds().value_or(-1), 7000);
    QVERIFY(!first.effectChoice());
    QCOMPARE(readShowSettings(folder(), pics + "Bild002.jpg").pauseMilliseconds().value_or(-1), 60000);
    QCOMPARE(readShowSettings(folder(), pics + "Bild003.jpg").pauseMilliseconds().value_or(-1), 1000);
    QVERIFY(!readShowSettings(folder(), pics + "Bild004.jpg").effect);
    QVERIFY(!readShowSettings(folder(), pics + "Bild005.jpg").effect);
    QCOMPARE(readShowSettings(folder(), pics + "****.jpg").pauseMilliseconds().value_or(-1), 2000);
    // The base name of "....jpg" isn't "....", so the line with *E=B isn't found; found, it would
    // give 2.
    QCOMPARE(readShowSettings(folder(), pics + "....jpg").effectChoice().value_or(-1), -1);

    loadMetaLines(folder());
    // The invalid UTF-8 makes the whole file Windows-1252: every byte reads as a character,
    // and the bytes LF (10) and CR (13) end lines.
    QCOMPARE(MetaLineCount, 13);
    // Bytes 0 to 9 stand before the LF, 11 and 12 before the CR, and 14 to 255 make up the third
    // line, 242 characters. In that line a byte b stands at index b - 14.
    QCOMPARE(MetaLines[1].size(), 10);
    QCOMPARE(MetaLines[1][0], QChar(u'\0'));
    QCOMPARE(MetaLines[3].size(), 256 - 14);
    QCOMPARE(MetaLines[3][0x80 - 14], QChar(0x20AC));
    QCOMPARE(MetaLines[3].back(), QChar(0xFF));
    // The overview takes the last matching line alone, so the 7 seconds that the show found are
    // not in this text.
    QCOMPARE(settingsFromMetaLines(pics + "Bild001.jpg"), "*E=?");
    QCOMPARE(splitForDialog(settingsFromMetaLines(pics + "Bild002.jpg")).pause, 60);
    // For the dialog a negative pause is no pause, where the show holds it to one second.
    QCOMPARE(splitForDialog(settingsFromMetaLines(pics + "Bild003.jpg")).pause, 0);
}

// This main creates a QCoreApplication, so the test needs no display. The moc file is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(MetaFileTest)
#include "tst_metafile.moc"
