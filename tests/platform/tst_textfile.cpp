// SPDX-License-Identifier: GPL-3.0-or-later
// Text in the system code page: decoding, encoding, line ends, atomic writes, and reading
// only regular files.

#include "platform/textfile.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks the path of text between strings and files: bytes to text and back, line ends, and which
// files may be read or replaced. The first tests work on byte arrays alone, the later ones go
// through files in a temporary folder made for each run. Two rules run through the tables: text is
// stored in Windows-1252 where that reads back unchanged and in UTF-8 otherwise, and a failed
// write leaves what was there. The last test needs a helper thread, since a wrong way of opening a
// pipe would never return.
class TextFileTest : public QObject
{
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void encodes_data();
    void encodes();
    void everyTextReadsBackUnchanged();
    void readsAnyLineEnd();
    void writesWindowsLineEnds();
    void linesRoundTrip_data();
    void linesRoundTrip();
    void failedWriteReturnsFalse_data();
    void failedWriteReturnsFalse();
    void rewriteKeepsPermissionsAndLeavesNoTemporaryFile();
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
};

namespace {

// Sets free a reader that blocks on the pipe `path`: after two seconds, and every 50 ms after
// that, a writer opens and closes the pipe, so a blocking reader gets to the end of it and a
// test can fail instead of hanging.
class PipeRelease
{
public:
    // The thread gets its own copy of the encoded path, so the caller's string need not outlive
    // the constructor.
    explicit PipeRelease(const QString &path)
        : m_thread([this, name = QFile::encodeName(path)] {
              using namespace std::chrono_literals;
              for (int waited = 0; !m_done; waited += 50) {
                  std::this_thread::sleep_for(50ms);
                  // Two seconds are more than the one second the test allows, so a reader that had
                  // to be released fails the time check instead of passing late.
                  if (waited < 2000)
                      continue;
                  // With O_NONBLOCK the open fails at once while nobody reads the pipe. Without it
                  // this thread would block itself, and the destructor would wait for it forever.
                  const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      ::close(fd);
              }
          })
    {
    }
    // The flag has to be set before the join, or the loop would not end. The wait is about one
    // sleep of 50 ms, and a thread still running unjoined would end the program.
    ~PipeRelease()
    {
        m_done = true;
        m_thread.join();
    }
    PipeRelease(const PipeRelease &) = delete;
    PipeRelease &operator=(const PipeRelease &) = delete;

private:
    // Declared before the thread, because members are initialised in this order and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

void TextFileTest::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("Urlaub001 *P=5") << u"Urlaub001 *P=5"_qs;
    QTest::newRow("windows-1252") << QByteArray("Gr\xFC\xDF" "e \x80 \x84" "a\x93")
                                  << u"Grüße € „a“"_qs;
    QTest::newRow("utf-8") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC") << u"Grüße €"_qs;
    QTest::newRow("utf-8 with byte order mark") << QByteArray("\xEF\xBB\xBF\xC3\xA4") << u"ä"_qs;
    // These five bytes have no character in Windows-1252. They become the control characters of
    // the same number, so no byte is lost.
    QTest::newRow("undefined 1252 bytes") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                          << u"\u0081\u008D\u008F\u0090\u009D"_qs;
    // C3 A4 alone would be a UTF-8 "ä", but the single E4 at the end is not valid. The whole text
    // is then read as 1252, not just the broken part.
    QTest::newRow("broken utf-8 is 1252") << QByteArray("\xC3\xA4 \xE4") << u"Ã¤ ä"_qs;
}

void TextFileTest::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeSystemText(bytes), text);
}

void TextFileTest::encodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << u"Rom001 Kolosseum"_qs << QByteArray("Rom001 Kolosseum");
    QTest::newRow("fits 1252") << u"Grüße € „a“"_qs
                               << QByteArray("Gr\xFC\xDF" "e \x80 \x84" "a\x93");
    // One character outside 1252 moves the whole text to UTF-8: the euro sign is stored as E2 82
    // AC here and not as the byte 80.
    QTest::newRow("outside 1252") << u"Łódź €"_qs
                                  << QByteArray("\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC");
    // In 1252 these two characters are the bytes C3 A4, which read back as UTF-8 "ä".
    QTest::newRow("1252 bytes that look like utf-8") << u"Ã¤"_qs
                                                     << QByteArray("\xC3\x83\xC2\xA4");
    // In 1252 the byte 80 is the euro sign, so this control character would come back as "€" if it
    // were stored in one byte.
    QTest::newRow("C1 control without 1252 byte") << u"\u0080"_qs << QByteArray("\xC2\x80");
}

void TextFileTest::encodes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeSystemText(text), bytes);
}

void TextFileTest::everyTextReadsBackUnchanged()
{
    QString all1252;
    // Builds a text from the bytes 1 to 255. Turned back it must again have 255 bytes, one for
    // each character.
    for (int byte = 1; byte < 256; ++byte)
        all1252 += fromWindows1252(QByteArray(1, static_cast<char>(byte)));
    QCOMPARE(toWindows1252(all1252)->size(), 255);
    // The second and third texts are traps: in 1252 "Â€" is C2 80 and "Ã©" is C3 A9, both valid
    // UTF-8, so they would read back as something else if stored that way.
    const QStringList texts = {all1252, u"Ã¤"_qs, u"Â€ und Ã©"_qs, u"日本 ä"_qs,
                               u"\U0001F600 Smiley"_qs, u"plain"_qs, QString()};
    for (const QString &text : texts)
        QCOMPARE(decodeSystemText(encodeSystemText(text)), text);
}

void TextFileTest::readsAnyLineEnd()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Fotoreel.txt");
    // The "d" is written as \x64 because a plain d after \xFC would be taken as another hex digit.
    QVERIFY(writeBytes(path, "Bild001 S\xFC\x64see\r\nBild002 *D\nBild003 x\rBild004 \x80\r\n"));
    QCOMPARE(readSystemText(path), u"Bild001 Südsee\nBild002 *D\nBild003 x\nBild004 €\n"_qs);
    // The line end after the last line closes that line and does not begin a fifth, empty one.
    QCOMPARE(readSystemLines(path),
             QStringList({u"Bild001 Südsee"_qs, u"Bild002 *D"_qs, u"Bild003 x"_qs,
                          u"Bild004 €"_qs}));
    // A missing file and a folder give no text at all, which callers can tell from the empty text
    // of an empty file.
    QVERIFY(!readSystemText(dir.filePath("missing.txt")));
    QVERIFY(!readSystemText(dir.path()));
}

void TextFileTest::writesWindowsLineEnds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Fotoreel.txt");
    // All three kinds of line end become CR LF, and the one that is CR LF already must not be
    // doubled.
    QVERIFY(writeSystemText(path, u"Bild001 Grüße\nBild002 Mond\r\nBild003 €\r"_qs));
    QCOMPARE(readBytes(path),
             QByteArray("Bild001 Gr\xFC\xDF" "e\r\nBild002 Mond\r\nBild003 \x80\r\n"));
    QVERIFY(writeSystemLines(path, {u"Bild001 Łódź"_qs}));
    QCOMPARE(readBytes(path), QByteArray("Bild001 \xC5\x81\xC3\xB3" "d\xC5\xBA\r\n"));
}

void TextFileTest::linesRoundTrip_data()
{
    QTest::addColumn<QStringList>("lines");
    // No lines and one empty line have to differ in the file: nothing at all against a single line
    // end. In the same way a last empty line needs a line end of its own to be read back.
    QTest::newRow("none") << QStringList();
    QTest::newRow("one empty line") << QStringList({QString()});
    QTest::newRow("empty line inside") << QStringList({"a", "", "b"});
    QTest::newRow("empty line at the end") << QStringList({"a", ""});
}

void TextFileTest::linesRoundTrip()
{
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    QVERIFY(writeSystemLines(path, lines));
    QCOMPARE(readSystemLines(path), lines);
}

// Tests run as root, for whom permission bits never refuse a write; these paths fail for
// every user.
void TextFileTest::failedWriteReturnsFalse_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("folder missing") << "missing/Fotoreel.txt";
    QTest::newRow("below a regular file") << "plain.txt/Fotoreel.txt";
    QTest::newRow("target is a folder") << "folder";
}

void TextFileTest::failedWriteReturnsFalse()
{
    QFETCH(QString, relativePath);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("plain.txt"), "old"));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(!writeSystemText(dir.filePath(relativePath), "text\n"));
    // The second row tries to write below this file, which must neither be replaced nor emptied.
    QCOMPARE(readBytes(dir.filePath("plain.txt")), QByteArray("old"));
    QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
}

void TextFileTest::rewriteKeepsPermissionsAndLeavesNoTemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Fotoreel.txt");
    QVERIFY(writeBytes(path, "old\r\n"));
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, permissions));
    QVERIFY(writeSystemText(path, "new\n"));
    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    // Qt also reports what the current user may do, in flags that were not part of the set given
    // above. They are masked out before comparing.
    QCOMPARE(QFile::permissions(path) & ~QFileDevice::Permissions(0x0F00), permissions);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Fotoreel.txt"});
}

// A settings file and a ".hidden" that are a pipe (nothing ever writes to it) or a device
// are refused at once; opening the pipe blindly would block the start for good.
void TextFileTest::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to a pipe") << "link to a pipe";
    QTest::newRow("device") << "device";
}

void TextFileTest::readsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString target = kind == "device" ? QString("/dev/null") : pipe;
    const QString ini = dir.filePath("Fotoreel.ini");
    const QString hiddenList = dir.filePath(".hidden");
    // The settings file and the .hidden list are both links to the target, so one run covers three
    // readers: plain text, profile strings and the hidden check of a.jpg.
    QVERIFY(QFile::link(target, ini) && QFile::link(target, hiddenList));
    // In the first row the pipe is opened by its own name, in the other two the reader first has
    // to follow a link.
    const QString path = kind == "pipe" ? pipe : ini;
    QVERIFY(writeBytes(dir.filePath("a.jpg"), "x"));

    // Started before the clock and alive to the end of the test, so it covers all three reads.
    // They share the limit of one second.
    const PipeRelease release(pipe);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!readSystemText(path));
    QCOMPARE(GetPrivateProfileString("Set1", "Dir", "default", 80, path), "default");
    QVERIFY(!isHidden(dir.filePath("a.jpg")));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed()) + " ms"));

    // A link to a regular file is read as the file.
    QVERIFY(QFile::remove(ini) && writeBytes(dir.filePath("real.ini"), "[Set1]\r\nDir=/a\r\n"));
    // Refusing links altogether would pass the checks above but fail here: what counts is the kind
    // of file the link leads to.
    QVERIFY(QFile::link(dir.filePath("real.ini"), ini));
    QCOMPARE(GetPrivateProfileString("Set1", "Dir", "default", 80, ini), "/a");
}

QTEST_GUILESS_MAIN(TextFileTest)
#include "tst_textfile.moc"
