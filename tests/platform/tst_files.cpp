// SPDX-License-Identifier: GPL-3.0-or-later
// File and folder lists, volumes, the Hidden and Read-only attributes, renaming that never
// replaces a file, and deleting.

#include "platform/atomicfile.h"
#include "platform/files.h"
#include "platform/textfile.h"
#include "support/fixtures.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// Checks listing, hiding, renaming and deleting against real files, comparing what the functions
// return with the names and bytes left on disk. Tests that need a folder mostly build one under
// the shared temporary folder through freshFolder(), so they do not lean on one another; the
// linked-list and full-disk tests set up places of their own. A slot ending in _data fills rows,
// and Qt Test runs the slot of the same name once for each row. Hidden state outside dot names
// lives in the folder's ".hidden" file, one name per line, so many tests write that file directly
// and compare it byte by byte afterwards.
class FilesTest : public QObject
{
    Q_OBJECT
private slots:
    void listsFiles_data();
    void listsFiles();
    void listsFolderOnceForBoth();
    void sortsWithoutCase();
    void unreadableFolderGivesEmptyList();
    void byteNamesRoundTrip_data();
    void byteNamesRoundTrip();
    void listsNamesThatAreNotUtf8();
    void listsTenThousandFilesQuickly();
    void listsSubfolders();
    void folderPaths_data();
    void folderPaths();
    void listsUserVolumes();
    void hiddenRoundTripKeepsOtherLines();
    void dotNamesStayHidden();
    void namesWithLineBreaksAreNeverListed_data();
    void namesWithLineBreaksAreNeverListed();
    void unlistsNameWithoutFile();
    void readOnly();
    void renameNeverReplaces();
    void renameChangesCase();
    void renameKeepsHiddenState_data();
    void renameKeepsHiddenState();
    void renameReportsMissingFile();
    void renameWithoutNoReplaceSupport();
    void removeFileCleansHiddenList();
    void folders();
    void linkedHiddenListIsNeverWritten_data();
    void linkedHiddenListIsNeverWritten();
    void fullDiskKeepsHiddenList();

private:
    // Shared by the test functions because Qt Test runs them on one object; the folder and its
    // contents go when that object is destroyed.
    QTemporaryDir m_dir;
};

// A fresh folder inside the test's temporary folder.
static QString freshFolder(const QTemporaryDir &root, const char *name)
{
    // A name maps to the same path on each call, so rows of one test reuse one folder.
    const QString path = root.filePath(QString::fromLatin1(name));
    // Clears what the previous row left. In renameKeepsHiddenState the first row leaves TMP001.jpg
    // behind; without this line the second row's rename to TMP001.jpg would meet an existing file
    // and fail.
    QDir(path).removeRecursively();
    return QDir().mkpath(path) ? path : QString();
}

void FilesTest::listsFiles_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<bool>("includeHidden");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("pictures and videos")
        << "*.jpg;*.mpg" << false << QStringList{"A.jpg", "b.JPG", "c.mpg", "d.MPG"};
    // Two files join the list here for different reasons: ".g.jpg" is hidden by its leading dot,
    // "h.jpg" by its line in ".hidden".
    QTest::newRow("with hidden")
        << "*.jpg;*.mpg" << true
        << QStringList{".g.jpg", "A.jpg", "b.JPG", "c.mpg", "d.MPG", "h.jpg"};
    QTest::newRow("pattern case ignored") << "*.JPG" << false << QStringList{"A.jpg", "b.JPG"};
    // The semicolon leaves a blank piece after "*.mpg". That piece must be dropped, not taken as
    // "no pattern": otherwise the row would give all six visible files instead of two.
    QTest::newRow("blanks around patterns")
        << " *.mpg ; " << false << QStringList{"c.mpg", "d.MPG"};
    QTest::newRow("music") << "*.mp3" << false << QStringList{"e.mp3"};
    // An empty pattern string lifts the filter on names but not the one on hidden files, so
    // ".g.jpg" and "h.jpg" stay out.
    QTest::newRow("no pattern: every visible file")
        << "" << false << QStringList{"A.jpg", "b.JPG", "c.mpg", "d.MPG", "e.mp3", "f.txt"};
}

void FilesTest::listsFiles()
{
    QFETCH(QString, patterns);
    QFETCH(bool, includeHidden);
    QFETCH(QStringList, names);
    const QString folder = freshFolder(m_dir, "list");
    for (const char *name :
         {"b.JPG", "A.jpg", "c.mpg", "d.MPG", "e.mp3", "f.txt", ".g.jpg", "h.jpg"})
        QVERIFY(writeBytes(folder + "/" + name, "x"));
    QVERIFY(writeBytes(folder + "/.hidden", "h.jpg\n"));
    // From here on come entries whose names match the patterns but which are no regular files: a
    // folder, a named pipe and a link to a missing target. None may appear in any row, so matching
    // the name alone is not enough.
    QVERIFY(QDir(folder).mkdir("folder.jpg"));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pipe.mpg").constData(), 0600), 0);
    QVERIFY(QFile::link(folder + "/gone.jpg", folder + "/broken.jpg"));
    QCOMPARE(listFiles(folder, patterns, includeHidden), names);
}

// The one reading of a folder gives every entry, and the files exactly as listFiles() lists
// them with the hidden ones, whatever kind of entry bears a matching name.
void FilesTest::listsFolderOnceForBoth()
{
    const QString folder = freshFolder(m_dir, "once");
    for (const char *name : {"b.JPG", "A.jpg", "c.mpg", ".g.jpg", "h.jpg", "f.txt"})
        QVERIFY(writeBytes(folder + "/" + name, "x"));
    QVERIFY(writeBytes(folder + "/.hidden", "h.jpg\n"));
    QVERIFY(QDir(folder).mkdir("folder.jpg"));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pipe.mpg").constData(), 0600), 0);
    QVERIFY(QFile::link(folder + "/gone.jpg", folder + "/broken.jpg"));
    // These links lead to a file, a folder and a pipe. The test does not spell out which of them
    // count as files; it demands that both functions decide alike.
    QVERIFY(QFile::link(folder + "/A.jpg", folder + "/file-link.jpg"));
    QVERIFY(QFile::link(folder + "/folder.jpg", folder + "/folder-link.jpg"));
    QVERIFY(QFile::link(folder + "/pipe.mpg", folder + "/pipe-link.mpg"));

    // The patterns narrow only the files. The expected entries stay the same 13 names in each
    // pass, including ".hidden" itself and the broken link, but without "." and "..".
    for (const char *patterns : {"*.jpg;*.mpg", " *.MPG ; ", "*.txt", ""}) {
        const FolderListing listing = listFolder(folder, patterns);
        QCOMPARE(listing.files, listFiles(folder, patterns, true));
        // The order of the raw entries is not part of the check, so a copy is sorted first.
        // QStringList::sort() minds case by default, which puts "A.jpg" before "b.JPG" and dot
        // names in front.
        QStringList entries = listing.entries;
        entries.sort();
        QCOMPARE(entries, (QStringList{".g.jpg", ".hidden", "A.jpg", "b.JPG", "broken.jpg", "c.mpg",
                                       "f.txt", "file-link.jpg", "folder-link.jpg", "folder.jpg",
                                       "h.jpg", "pipe-link.mpg", "pipe.mpg"}));
    }
    QCOMPARE(listFolder(folder + "/missing", "").entries, QStringList());
}

void FilesTest::sortsWithoutCase()
{
    const QString folder = freshFolder(m_dir, "sort");
    // Written in mixed order so that the order of creation cannot pass for a sorted one.
    const QStringList names = {"Bild10.jpg", "bild2.jpg", "Bild1.jpg", "a.jpg", "Z.jpg", "_x.jpg"};
    for (const QString &name : names)
        QVERIFY(writeBytes(folder + "/" + name, "x"));
    // Names compare character by character, not by number: "Bild10.jpg" comes before "bild2.jpg"
    // because '1' is less than '2'. The underscore lies between capitals and small letters in
    // ASCII, so its first place fits a comparison in small letters; in capitals it would follow
    // "Z.jpg".
    QCOMPARE(listFiles(folder, "*.jpg", false),
             QStringList({"_x.jpg", "a.jpg", "Bild1.jpg", "Bild10.jpg", "bild2.jpg", "Z.jpg"}));
}

// A path that is missing and a path that is a plain file are treated alike: both listing functions
// return an empty list, so a caller cannot tell these cases from an empty folder by the result.
void FilesTest::unreadableFolderGivesEmptyList()
{
    const QString folder = freshFolder(m_dir, "unreadable");
    QVERIFY(writeBytes(folder + "/plain.jpg", "x"));
    QCOMPARE(listFiles(folder + "/missing", "*.jpg", true), QStringList());
    QCOMPARE(listFiles(folder + "/plain.jpg", "*.jpg", true), QStringList());
    QCOMPARE(listSubfolders(folder + "/missing"), QStringList());
    QCOMPARE(listSubfolders(folder + "/plain.jpg"), QStringList());
}

void FilesTest::byteNamesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("Rom001.jpg") << u"Rom001.jpg"_qs;
    QTest::newRow("UTF-8") << QByteArray("b\xC3\xA4r \xF0\x9F\x98\x80.jpg") << u"bär 😀.jpg"_qs;
    QTest::newRow("Latin-1") << QByteArray("caf\xE9.jpg") << u"caf\uFFFD.jpg"_qs;
    // The bytes FF and FE never occur in UTF-8. Each bad byte gets a replacement character of its
    // own, so two bytes show as two characters.
    QTest::newRow("two bad bytes") << QByteArray("\xFF\xFE.jpg") << u"\uFFFD\uFFFD.jpg"_qs;
    // C3 announces a two-byte sequence, but "(" cannot continue it. Only C3 is replaced; the
    // bracket must survive as a character of the name.
    QTest::newRow("cut sequence") << QByteArray("\xC3(.jpg") << u"\uFFFD(.jpg"_qs;
    // E2 82 is the start of a three-byte sequence that ends too early. It still counts as two bad
    // bytes, not as one broken character.
    QTest::newRow("cut at the end") << QByteArray("a\xE2\x82") << u"a\uFFFD\uFFFD"_qs;
    // Decoded loosely, C0 AF would become "/", and a file name would turn into a path with a
    // folder in it. Both bytes are therefore shown as invalid.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF.jpg") << u"\uFFFD\uFFFD.jpg"_qs;
    // By its bits this is U+DCFF, half of a surrogate pair. UTF-8 does not allow it, so the three
    // bytes are kept as bad bytes and not as that code unit.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xB3\xBF") << u"\uFFFD\uFFFD\uFFFD"_qs;
    // The bits give U+110000, one past the last Unicode code point.
    QTest::newRow("above U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80") << u"\uFFFD\uFFFD\uFFFD\uFFFD"_qs;
    // Here the replacement character really is part of the name, as valid UTF-8. The name equals
    // its shown text, so hasNonUtf8Bytes() must say no although the text looks like that of a
    // damaged name.
    QTest::newRow("replacement character") << QByteArray("\xEF\xBF\xBD.jpg") << u"\uFFFD.jpg"_qs;
}

// Every byte string is one text and back; the text of a valid name is the name itself.
void FilesTest::byteNamesRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = pathFromBytes(bytes);
    QCOMPARE(pathBytes(name), bytes);
    QCOMPARE(displayName(name), shown);
    // The shown text differs from the name exactly when bad bytes had to be replaced for display.
    // That makes the shown text unfit as a path: different names can share it.
    QCOMPARE(hasNonUtf8Bytes(name), name != shown);
    QCOMPARE(pathFromBytes(pathBytes(name)), name);
}

// Names in other encodings are listed, sorted among the others, each once, and every one
// opens, renames, locks and goes by its own bytes; so does a folder with such a name.
void FilesTest::listsNamesThatAreNotUtf8()
{
    const QString folder = freshFolder(m_dir, "latin1");
    const QByteArray rawFolder = QFile::encodeName(folder);
    // "\xFF.jpg" and "\xEF\xBF\xBD.jpg" are both displayed as a replacement character followed by
    // ".jpg". Only their bytes tell them apart, so a listing that worked on displayed names would
    // merge them.
    const QList<QByteArray> raw = {"caf\xE9.jpg",      "\xFF\xFE.jpg",   "\xC3(.jpg", "\xFF.jpg",
                                   "\xEF\xBF\xBD.jpg", "b\xC3\xA4r.jpg", "Zoo.jpg"};
    for (const QByteArray &name : raw) {
        // The files are made with plain system calls from raw bytes, so a mistake in the
        // conversion functions cannot cancel itself out between creating and listing.
        const int fd = ::open((rawFolder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        // Each file holds its own name. Reading it back later shows that the listed name opened
        // this very file and not a similar one.
        QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
        ::close(fd);
    }
    // The literal is split before the "e" because a hexadecimal escape takes in every hex digit
    // that follows; "\xDFe" in one piece would be a single, oversized escape.
    QCOMPARE(::mkdir((rawFolder + "/Gr\xFC\xDF"
                                  "e")
                         .constData(),
                     0755),
             0);

    const QStringList names = listFiles(folder, "*.JPG", true);
    // The count alone would allow one name twice and another missing. Together with the comparison
    // of the sets below, it proves that each name is listed once.
    QCOMPARE(names.size(), raw.size());
    QSet<QByteArray> listed;
    for (const QString &name : names) {
        listed.insert(pathBytes(name));
        QFile file;
        QVERIFY2(openFile(file, joinPath(folder, name)), qPrintable(displayName(name)));
        QCOMPARE(file.readAll(), pathBytes(name));
    }
    QCOMPARE(listed, QSet<QByteArray>(raw.begin(), raw.end()));
    QCOMPARE(listFiles(folder, "*.jpg", true), names);
    // The accented letters sort by their text and the stray byte does not push its name to an end
    // of the list: "bär", then "caf…", then "Zoo".
    QVERIFY(names.indexOf(u"bär.jpg"_qs) < names.indexOf(pathFromBytes("caf\xE9.jpg")));
    QVERIFY(names.indexOf(pathFromBytes("caf\xE9.jpg")) < names.indexOf(u"Zoo.jpg"_qs));
    QCOMPARE(listFolder(folder, "*.jpg").files, names);

    const QString latin = joinPath(folder, pathFromBytes("caf\xE9.jpg"));
    QVERIFY(fileStatus(latin).isFile);
    QVERIFY(setHidden(latin, true));
    QVERIFY(isHidden(latin));
    // The list holds the raw byte E9, not its replacement character, so the line still matches the
    // file on disk.
    QCOMPARE(readRegularFile(folder + "/.hidden").value_or(QByteArray()),
             QByteArray("caf\xE9.jpg\n"));
    QVERIFY(!listFiles(folder, "*.jpg", false).contains(QFileInfo(latin).fileName()));
    // The new name changes both "c" to "C" and the byte E9 to C9, so the rename has to carry a bad
    // byte on either side. The line in ".hidden" must follow with the new bytes.
    const QString renamed = joinPath(folder, pathFromBytes("Caf\xC9.jpg"));
    QVERIFY(renameFile(latin, renamed));
    QCOMPARE(readRegularFile(folder + "/.hidden").value_or(QByteArray()),
             QByteArray("Caf\xC9.jpg\n"));
    // Asks the system with the raw bytes, independently of the path functions under test.
    QVERIFY(::access((rawFolder + "/Caf\xC9.jpg").constData(), F_OK) == 0);
    QVERIFY(removeFile(renamed));
    QVERIFY(!linkStatus(renamed).exists);

    const QStringList subfolders = listSubfolders(folder);
    QCOMPARE(subfolders.size(), 1);
    QCOMPARE(pathBytes(subfolders[0]), QByteArray("Gr\xFC\xDF"
                                                  "e"));
    // From here the folder part of the path carries the bad bytes too. Joining, writing, listing
    // and probing must all pass them on unchanged.
    const QString inner = joinPath(folder, subfolders[0]);
    QVERIFY(isUsableFolder(inner));
    QVERIFY(writeFileAtomically(joinPath(inner, pathFromBytes("\xE9t\xE9.jpg")), "x"));
    QCOMPARE(listFiles(inner, "*.jpg", true), QStringList{pathFromBytes("\xE9t\xE9.jpg")});
    QVERIFY(probeFolderWritable(inner));
}

void FilesTest::listsTenThousandFilesQuickly()
{
    const QString folder = freshFolder(m_dir, "many");
    const QByteArray rawFolder = QFile::encodeName(folder);
    // Numbers run down from 10000 to 1 and the endings take turns. With i = 9999 the name is
    // Bild1.JPG (9999 % 3 is 0), with i = 9998 it is Bild2.mpg (9998 % 3 is 2), which are the two
    // names written to ".hidden" below.
    for (int i = 0; i < 10000; ++i) {
        const QByteArray name = rawFolder + "/Bild" + QByteArray::number(10000 - i) +
                                (i % 3 == 0 ? ".JPG" : i % 3 == 1 ? ".jpg" : ".mpg");
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QVERIFY(writeBytes(folder + "/.hidden", "Bild1.JPG\nBild2.mpg\n"));
    // Started after the files exist, so the limit of 1000 ms covers the listing alone and not the
    // slow creation of 10000 files.
    QElapsedTimer clock;
    clock.start();
    const QStringList names = listFiles(folder, "*.jpg;*.mpg", false);
    const qint64 elapsed = clock.elapsed();
    qInfo("10000 files listed in %lld ms", elapsed);
    // 10000 files less the two listed in ".hidden".
    QCOMPARE(names.size(), 9998);
    // Bild1.JPG is hidden, so Bild10.JPG leads. It comes before names such as Bild100 because "."
    // sorts before "0".
    QCOMPARE(names.first(), "Bild10.JPG");
    QVERIFY(elapsed < 1000);
}

void FilesTest::listsSubfolders()
{
    const QString folder = freshFolder(m_dir, "subfolders");
    for (const char *name : {"Ziele", "alt", "Urlaub", ".git", "locked"})
        QVERIFY(QDir(folder).mkdir(name));
    QVERIFY(writeBytes(folder + "/file", "x"));
    QVERIFY(writeBytes(folder + "/.hidden", "locked\n"));
    QVERIFY(QFile::link(folder + "/Urlaub", folder + "/link"));
    // ".git" is left out for its dot, "locked" for its line in ".hidden" and "file" for being no
    // folder. A link to a folder counts as a folder and keeps the name of the link.
    QCOMPARE(listSubfolders(folder), QStringList({"alt", "link", "Urlaub", "Ziele"}));
}

void FilesTest::folderPaths_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("clean");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("chain");
    // The root is its own parent and a chain of one. Code that climbs through parents must stop
    // there, or it would never end.
    QTest::newRow("root") << "/" << "/" << "/" << QStringList{"/"};
    QTest::newRow("first level") << "/home" << "/home" << "/" << QStringList{"/", "/home"};
    // The chain is built from the cleaned path, so "anna/.." adds no steps, and it runs from the
    // root down to the folder itself.
    QTest::newRow("trailing slash and dots")
        << "/home/anna/../anna/Bilder/" << "/home/anna/Bilder" << "/home/anna"
        << QStringList{"/", "/home", "/home/anna", "/home/anna/Bilder"};
}

void FilesTest::folderPaths()
{
    QFETCH(QString, folder);
    QFETCH(QString, clean);
    QFETCH(QString, parent);
    QFETCH(QStringList, chain);
    QCOMPARE(cleanFolderPath(folder), clean);
    QCOMPARE(parentFolder(folder), parent);
    QCOMPARE(folderChain(folder), chain);
    // The root already ends in a slash; adding another would give "//x.jpg".
    QCOMPARE(joinPath(clean, "x.jpg"), clean == "/" ? "/x.jpg" : clean + "/x.jpg");
}

void FilesTest::listsUserVolumes()
{
    const QList<Volume> volumes = listVolumes();
    QVERIFY(!volumes.isEmpty());
    QCOMPARE(volumes.first().rootPath, "/");
    for (const Volume &volume : volumes) {
        // System mounts must not be offered to the user, and neither may volumes mounted below
        // them.
        for (const char *system : {"/proc", "/sys", "/dev", "/run/user", "/boot"})
            QVERIFY2(!volume.rootPath.startsWith(system), qPrintable(volume.rootPath));
    }
    // The home folder may lie on a volume of its own or on the root volume. Either way, the volume
    // found for it has to be one that the list offers.
    const QString home = volumeOf(QDir::homePath());
    QVERIFY(std::any_of(volumes.begin(), volumes.end(),
                        [&](const Volume &volume) { return volume.rootPath == home; }));

    const QString root = volumeOf(m_dir.path());
    QVERIFY(m_dir.path().startsWith(root));
    // None of these folders exists. The answer must still be the volume on which they would be
    // created, here the one of the temporary folder.
    QCOMPARE(volumeOf(m_dir.filePath("not/yet/there")), root);

    // Built by hand, so the text format can be checked without such a device. The label stands in
    // brackets and is left out when empty, and volumeRootFromText() has to take it off again.
    const Volume camera{"/media/anna/KAMERA", "KAMERA"};
    QCOMPARE(camera.displayText(), "/media/anna/KAMERA [KAMERA]");
    QCOMPARE((Volume{"/mnt/usb", ""}.displayText()), "/mnt/usb");
    QCOMPARE(volumeRootFromText(camera.displayText()), camera.rootPath);
    QCOMPARE(volumeRootFromText(volumes.first().displayText()), "/");
}

void FilesTest::hiddenRoundTripKeepsOtherLines()
{
    const QString folder = freshFolder(m_dir, "hidden");
    const QString picture = folder + "/Rom001.jpg";
    QVERIFY(writeBytes(picture, "x"));
    // Lines that are easily damaged by rewriting: one is not valid UTF-8, one ends in CR LF.
    // Passing the list through text or normalising its line ends would change them.
    const QByteArray others = "other.jpg\nraw-\xFF\xFE\nwindows.jpg\r\n";
    QVERIFY(writeBytes(folder + "/.hidden", others));

    QVERIFY(!isHidden(picture));
    QVERIFY(setHidden(picture, true));
    // Hiding a hidden file again succeeds and adds nothing; the comparison below allows
    // "Rom001.jpg" just once.
    QVERIFY(setHidden(picture, true));
    QVERIFY(isHidden(picture));
    QCOMPARE(readBytes(folder + "/.hidden"), others + "Rom001.jpg\n");
    QCOMPARE(listFiles(folder, "*.jpg", false), QStringList());
    QCOMPARE(listFiles(folder, "*.jpg", true), QStringList{"Rom001.jpg"});
    // The carriage return before the line feed does not count as part of the name. The file itself
    // does not exist, so isHidden() answers from the list alone.
    QVERIFY(isHidden(folder + "/windows.jpg"));

    QVERIFY(setHidden(picture, false));
    QVERIFY(!isHidden(picture));
    QCOMPARE(readBytes(folder + "/.hidden"), others);

    // The list goes when its last name goes; a missing file cannot be hidden.
    QVERIFY(writeBytes(folder + "/.hidden", "Rom001.jpg\n"));
    QVERIFY(setHidden(picture, false));
    QVERIFY(!QFile::exists(folder + "/.hidden"));
    QVERIFY(!setHidden(folder + "/missing.jpg", true));
}

// The dot hides the file, not the list. Hiding it therefore succeeds with nothing to write, while
// showing it must fail, since only another name could do that. The last check makes sure that no
// ".hidden" was created on the way.
void FilesTest::dotNamesStayHidden()
{
    const QString folder = freshFolder(m_dir, "dot");
    const QString dotted = folder + "/.secret.jpg";
    QVERIFY(writeBytes(dotted, "x"));
    QVERIFY(isHidden(dotted));
    QVERIFY(setHidden(dotted, true));
    QVERIFY(!setHidden(dotted, false));
    QVERIFY(isHidden(dotted));
    QVERIFY(!QFile::exists(folder + "/.hidden"));
}

void FilesTest::namesWithLineBreaksAreNeverListed_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("line feed") << "a\nb.jpg";
    // A carriage return at the end of a line is dropped on reading, so this name would come back
    // as "a.jpg" and hide that file instead.
    QTest::newRow("carriage return at the end") << "a.jpg\r";
    QTest::newRow("both") << "a\r\nb.jpg";
}

void FilesTest::namesWithLineBreaksAreNeverListed()
{
    // Such a name would be read back as other names (here "a", "a.jpg" and "b.jpg"), by the
    // program and by file managers alike: locking it fails, renaming a locked file to it
    // fails, and no file changes its state.
    QFETCH(QString, name);
    const QString folder = freshFolder(m_dir, "linebreak");
    const QStringList others = {"a", "a.jpg", "b.jpg", "Rom001.jpg"};
    for (const QString &other : others)
        QVERIFY(writeBytes(folder + "/" + other, "x"));
    QVERIFY(writeBytes(folder + "/" + name, "x"));
    QVERIFY(setHidden(folder + "/Rom001.jpg", true));
    // Kept as the reference: the refused lock, the refused rename and the allowed rename at the
    // end must all leave these bytes as they are.
    const QByteArray listed = readBytes(folder + "/.hidden");

    const FileResult locked = setHidden(folder + "/" + name, true);
    QVERIFY(!locked);
    QVERIFY(locked.error.contains("Zeilenumbruch"));
    QVERIFY(!isHidden(folder + "/" + name));
    QCOMPARE(readBytes(folder + "/.hidden"), listed);
    for (const char *other : {"a", "a.jpg", "b.jpg"})
        QVERIFY2(!isHidden(folder + "/" + other), other);
    // Freeing such a name succeeds, because it cannot be in the list and there is nothing to
    // change.
    QVERIFY(setHidden(folder + "/" + name, false));

    // Takes the target out of the way. With the file still there, the rename would fail because
    // the name is taken, and the check of the line break would prove nothing.
    QVERIFY(QFile::remove(folder + "/" + name));
    const FileResult renamed = renameFile(folder + "/Rom001.jpg", folder + "/" + name);
    QVERIFY(!renamed);
    QVERIFY(renamed.error.contains("Zeilenumbruch"));
    QVERIFY(QFile::exists(folder + "/Rom001.jpg"));
    QVERIFY(!QFile::exists(folder + "/" + name));
    QVERIFY(isHidden(folder + "/Rom001.jpg"));
    QCOMPARE(readBytes(folder + "/.hidden"), listed);

    // A file that is not locked takes such a name: nothing needs listing.
    QVERIFY(renameFile(folder + "/b.jpg", folder + "/" + name));
    QCOMPARE(readBytes(folder + "/.hidden"), listed);
}

// A lock left behind under a name whose file is gone must not hide a later file of that name.
void FilesTest::unlistsNameWithoutFile()
{
    const QString folder = freshFolder(m_dir, "unlist");
    QVERIFY(writeBytes(folder + "/.hidden", "IMG_7.JPG\nRom001.jpg\n"));
    QVERIFY(writeBytes(folder + "/Rom001.jpg", "x"));
    // setHidden() refuses a missing file even for freeing it, so the stale line needs
    // unlistHidden(), which works on the list without asking for the file.
    QVERIFY(!setHidden(folder + "/IMG_7.JPG", false));
    QVERIFY(unlistHidden(folder + "/IMG_7.JPG"));
    QCOMPARE(readBytes(folder + "/.hidden"), QByteArray("Rom001.jpg\n"));
    // A name that is no longer listed counts as success, so callers need not check first.
    QVERIFY(unlistHidden(folder + "/IMG_7.JPG"));
    QVERIFY(unlistHidden(folder + "/Rom001.jpg"));
    QVERIFY(!QFileInfo::exists(folder + "/.hidden"));
}

void FilesTest::readOnly()
{
    const QString folder = freshFolder(m_dir, "readonly");
    const QString picture = folder + "/Rom001.jpg";
    QVERIFY(writeBytes(picture, "x"));
    QVERIFY(!isReadOnly(picture));
    QVERIFY(setReadOnly(picture, true));
    QVERIFY(isReadOnly(picture));
    // Looks at the permission bits instead of trying to write: as root a write would succeed in
    // spite of them. Owner, group and others must all lose the right.
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                          QFileDevice::WriteOther;
    QCOMPARE(QFile::permissions(picture) & anyWrite, QFileDevice::Permissions());
    QVERIFY(setReadOnly(picture, false));
    QVERIFY(!isReadOnly(picture));
    QVERIFY(!setReadOnly(folder + "/missing.jpg", true));
    QVERIFY(!isReadOnly(folder + "/missing.jpg"));
}

void FilesTest::renameNeverReplaces()
{
    const QString folder = freshFolder(m_dir, "noreplace");
    // The contents differ so that the checks can tell which file stands under which name after the
    // refused rename.
    QVERIFY(writeBytes(folder + "/TMP001.jpg", "first"));
    QVERIFY(writeBytes(folder + "/Rom001.jpg", "second"));
    const FileResult result = renameFile(folder + "/TMP001.jpg", folder + "/Rom001.jpg");
    QVERIFY(!result);
    QCOMPARE(result.errorNumber, EEXIST);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readBytes(folder + "/TMP001.jpg"), QByteArray("first"));
    QCOMPARE(readBytes(folder + "/Rom001.jpg"), QByteArray("second"));

    QVERIFY(renameFile(folder + "/TMP001.jpg", folder + "/Rom002.jpg"));
    QCOMPARE(listFiles(folder, "", true), QStringList({"Rom001.jpg", "Rom002.jpg"}));
    // Both paths mean the same file once "." is resolved. Renaming a file to itself succeeds and
    // must not be reported as a taken name.
    QVERIFY(renameFile(folder + "/Rom002.jpg", folder + "/./Rom002.jpg"));
}

// A change of case alone is a real rename: the folder entry changes, the content stays, and the
// line in ".hidden" is replaced instead of a second one being added.
void FilesTest::renameChangesCase()
{
    const QString folder = freshFolder(m_dir, "case");
    QVERIFY(writeBytes(folder + "/Sommer.JPG", "picture"));
    QVERIFY(setHidden(folder + "/Sommer.JPG", true));
    QVERIFY(renameFile(folder + "/Sommer.JPG", folder + "/Sommer.jpg"));
    QCOMPARE(listFiles(folder, "*.jpg", true), QStringList{"Sommer.jpg"});
    QCOMPARE(readBytes(folder + "/Sommer.jpg"), QByteArray("picture"));
    QVERIFY(isHidden(folder + "/Sommer.jpg"));
    QCOMPARE(readBytes(folder + "/.hidden"), QByteArray("Sommer.jpg\n"));
}

void FilesTest::renameKeepsHiddenState_data()
{
    QTest::addColumn<QString>("hiddenBefore");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("targetHidden");
    QTest::addColumn<QString>("hiddenAfter");
    QTest::newRow("hidden stays hidden")
        << "keep.jpg\nRom001.jpg\n" << "TMP001.jpg" << true << "keep.jpg\nTMP001.jpg\n";
    // TMP001.jpg is listed but no such file exists. If the line stayed, the visible file would
    // vanish from view on taking that name, so the rename removes it.
    QTest::newRow("visible onto a listed name stays visible")
        << "keep.jpg\nTMP001.jpg\n" << "TMP001.jpg" << false << "keep.jpg\n";
    QTest::newRow("visible stays visible") << "keep.jpg\n" << "TMP001.jpg" << false << "keep.jpg\n";
    // hiddenAfter describes the list of the source folder only. The lock leaves it, and since
    // "Rom001.jpg" has no dot, isHidden() can be true only if the lock is now kept for "Mini".
    QTest::newRow("hidden into a subfolder")
        << "keep.jpg\nRom001.jpg\n" << "Mini/Rom001.jpg" << true << "keep.jpg\n";
    // The dot is enough to hide the new name, so the line goes without a successor. As it was the
    // last one, ".hidden" itself must go.
    QTest::newRow("hidden to a dot name") << "Rom001.jpg\n" << ".Rom001.jpg" << true << "";
}

void FilesTest::renameKeepsHiddenState()
{
    QFETCH(QString, hiddenBefore);
    QFETCH(QString, target);
    QFETCH(bool, targetHidden);
    QFETCH(QString, hiddenAfter);
    const QString folder = freshFolder(m_dir, "hiddenrename");
    QVERIFY(QDir(folder).mkdir("Mini"));
    QVERIFY(writeBytes(folder + "/Rom001.jpg", "x"));
    QVERIFY(writeBytes(folder + "/.hidden", hiddenBefore.toUtf8()));
    const QString to = folder + "/" + target;
    QVERIFY(renameFile(folder + "/Rom001.jpg", to));
    QVERIFY(QFile::exists(to));
    QCOMPARE(isHidden(to), targetHidden);
    QCOMPARE(QString::fromUtf8(readBytes(folder + "/.hidden")), hiddenAfter);
    // An empty expectation means that the file is gone, not merely empty; comparing the contents
    // alone might not tell the two apart.
    QCOMPARE(QFile::exists(folder + "/.hidden"), !hiddenAfter.isEmpty());
    const QStringList visible = listFiles(QFileInfo(to).absolutePath(), "*.jpg", false);
    QCOMPARE(visible.contains(QFileInfo(to).fileName()), !targetHidden);
}

void FilesTest::renameReportsMissingFile()
{
    const QString folder = freshFolder(m_dir, "missing");
    const FileResult result = renameFile(folder + "/none.jpg", folder + "/Rom001.jpg");
    QVERIFY(!result);
    QCOMPARE(result.errorNumber, ENOENT);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(writeBytes(folder + "/Rom001.jpg", "x"));
    // A missing target folder gives the same error number as a missing source. The source must
    // stay where it was.
    QCOMPARE(renameFile(folder + "/Rom001.jpg", folder + "/nowhere/Rom001.jpg").errorNumber,
             ENOENT);
    QVERIFY(QFile::exists(folder + "/Rom001.jpg"));
}

// Some FUSE file systems reject RENAME_NOREPLACE; bindfs is one. Runs only where bindfs and
// /dev/fuse are available (Debian package bindfs, as root).
void FilesTest::renameWithoutNoReplaceSupport()
{
    const QString source = freshFolder(m_dir, "bindsource");
    const QString folder = freshFolder(m_dir, "bindmount");
    if (!bindMount(source, folder, false))
        QSKIP("needs bindfs, /dev/fuse and root");
    // A failed QVERIFY returns from the function at once, so the unmount hangs on the scope. Set
    // up only after the mount has succeeded, it has nothing to undo when the test is skipped.
    const auto unmount = qScopeGuard([&] { unmountFuse(folder); });
    QVERIFY(writeBytes(folder + "/TMP001.jpg", "first"));
    QVERIFY(writeBytes(folder + "/Rom001.jpg", "second"));
    QVERIFY(setHidden(folder + "/TMP001.jpg", true));

    // The promise not to replace a file has to hold without help from the file system as well,
    // with the same error number as elsewhere.
    QCOMPARE(renameFile(folder + "/TMP001.jpg", folder + "/Rom001.jpg").errorNumber, EEXIST);
    QCOMPARE(readBytes(folder + "/Rom001.jpg"), QByteArray("second"));
    QVERIFY(renameFile(folder + "/TMP001.jpg", folder + "/Rom002.jpg"));
    // Differs from the old name in case only, and must pass on this file system too.
    QVERIFY(renameFile(folder + "/Rom001.jpg", folder + "/ROM001.jpg"));
    QCOMPARE(listFiles(folder, "*.jpg", true), QStringList({"ROM001.jpg", "Rom002.jpg"}));
    QCOMPARE(readBytes(folder + "/Rom002.jpg"), QByteArray("first"));
    QVERIFY(isHidden(folder + "/Rom002.jpg"));
}

void FilesTest::removeFileCleansHiddenList()
{
    const QString folder = freshFolder(m_dir, "remove");
    QVERIFY(writeBytes(folder + "/Rom001.jpg", "x"));
    QVERIFY(writeBytes(folder + "/Rom002.jpg", "x"));
    QVERIFY(setHidden(folder + "/Rom001.jpg", true));
    QVERIFY(setHidden(folder + "/Rom002.jpg", true));
    // Read-only protects the content, not the name: on Linux deleting needs write permission for
    // the folder. removeFile() is expected to succeed here.
    QVERIFY(setReadOnly(folder + "/Rom001.jpg", true));
    QVERIFY(removeFile(folder + "/Rom001.jpg"));
    QVERIFY(!QFile::exists(folder + "/Rom001.jpg"));
    // Only the line of the deleted file goes; the lock of its neighbour stays.
    QCOMPARE(readBytes(folder + "/.hidden"), QByteArray("Rom002.jpg\n"));

    QCOMPARE(removeFile(folder + "/Rom001.jpg").errorNumber, ENOENT);
    QVERIFY(QDir(folder).mkdir("Mini"));
    // Files and folders have separate functions, and this one must not delete a folder by mistake,
    // not even an empty one.
    QCOMPARE(removeFile(folder + "/Mini").errorNumber, EISDIR);
}

void FilesTest::folders()
{
    const QString folder = freshFolder(m_dir, "folders");
    QVERIFY(writeBytes(folder + "/plain", "x"));
    QVERIFY(makeFolder(folder + "/Mini"));
    QCOMPARE(makeFolder(folder + "/Mini").errorNumber, EEXIST);
    QCOMPARE(makeFolder(folder + "/plain/Mini").errorNumber, ENOTDIR);
    QVERIFY(writeBytes(folder + "/Mini/Rom001.bmp", "x"));
    // removeFolder() does not empty a folder first; its contents have to be removed beforehand, as
    // the next step does.
    QCOMPARE(removeFolder(folder + "/Mini").errorNumber, ENOTEMPTY);
    QVERIFY(removeFile(folder + "/Mini/Rom001.bmp"));
    QVERIFY(setHidden(folder + "/Mini", true));
    // Overwrites the list with known lines, so that a neighbour is there whose line must survive.
    QVERIFY(writeBytes(folder + "/.hidden", "Mini\nplain\n"));
    // The slash at the end must not hinder the match with the line "Mini" in the parent folder's
    // list.
    QVERIFY(removeFolder(folder + "/Mini/"));
    QVERIFY(!QFileInfo::exists(folder + "/Mini"));
    QCOMPARE(readBytes(folder + "/.hidden"), QByteArray("plain\n"));
}

// The folder's ".hidden" links to a file outside it. Columns: the change asked for.
void FilesTest::linkedHiddenListIsNeverWritten_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("lock") << "lock";
    // a.jpg is the sole line, so freeing it would normally delete ".hidden". That makes this row
    // cover the deletion, where the others cover writing.
    QTest::newRow("free the last locked name") << "free";
    QTest::newRow("rename a locked file") << "rename";
}

void FilesTest::linkedHiddenListIsNeverWritten()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("Bilder") && QDir(dir.path()).mkpath("x"));
    const QString folder = dir.filePath("Bilder");
    const QString outside = dir.filePath("x/h.txt");
    QVERIFY(writeBytes(outside, "a.jpg\n"));
    // A relative link is resolved from the folder that holds it: from "Bilder" up and into "x".
    QVERIFY(QFile::link("../x/h.txt", folder + "/.hidden"));
    QVERIFY(writeBytes(folder + "/a.jpg", "a") && writeBytes(folder + "/b.jpg", "b"));

    const FileResult result = change == "lock"   ? setHidden(folder + "/b.jpg", true)
                              : change == "free" ? setHidden(folder + "/a.jpg", false)
                                                 : renameFile(folder + "/a.jpg", folder + "/c.jpg");
    QVERIFY(!result.ok);
    // ELOOP is what the system reports when a link is met where none may be followed.
    QCOMPARE(result.errorNumber, ELOOP);
    QVERIFY2(result.error.contains(".hidden") && result.error.contains("symbolische Verknüpfung"),
             qPrintable(result.error));
    // From here on nothing may have moved: the outside file keeps its bytes, the link its target,
    // the outside folder gains no stray file, and the locked file still has its old name.
    QCOMPARE(readBytes(outside), QByteArray("a.jpg\n"));
    QCOMPARE(QFileInfo(folder + "/.hidden").symLinkTarget(), QFileInfo(outside).filePath());
    QCOMPARE(QDir(dir.filePath("x")).entryList(QDir::Files | QDir::Hidden), QStringList{"h.txt"});
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"a.jpg", "b.jpg"}));
}

void FilesTest::fullDiskKeepsHiddenList()
{
    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString a = disk.filePath("a.jpg");
    const QString b = disk.filePath("b.jpg");
    QVERIFY(writeBytes(a, "a") && writeBytes(b, "b"));
    // Must come before the disk is filled: the later checks need a lock that exists and a list
    // that can be compared.
    QVERIFY(setHidden(a, true).ok);
    const QByteArray listed = readBytes(disk.filePath(".hidden"));
    // From here on no new data fits, so a changed list cannot be written. Replacing the old one
    // before the new one is complete would lose the lock on a.jpg.
    QVERIFY(disk.leaveFree(0));

    const FileResult locked = setHidden(b, true);
    QCOMPARE(locked.errorNumber, ENOSPC);
    QCOMPARE(locked.error, QString("Die Liste der gesperrten Dateien (.hidden) lässt sich nicht "
                                   "ändern: Auf dem Datenträger ist kein Platz mehr frei."));
    // A locked file keeps its name when its lock cannot move with it.
    const FileResult renamed = renameFile(a, disk.filePath("c.jpg"));
    QCOMPARE(renamed.errorNumber, ENOSPC);
    QVERIFY2(renamed.error.endsWith("Die Datei behält ihren Namen."), qPrintable(renamed.error));
    QCOMPARE(readBytes(disk.filePath(".hidden")), listed);
    // Hidden names are included, so a partly written temporary list would show up here.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({".hidden", ".smalldisk-filler", "a.jpg", "b.jpg"}));
}

QTEST_GUILESS_MAIN(FilesTest)
#include "tst_files.moc"
