// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the order: the plan as values, then real saves in temporary folders.

#include "edit/savejournal.h"
#include "edit/saveorder.h"
#include "meta/metafile.h"
#include "meta/settingstext.h"
#include "platform/events.h"
#include "platform/files.h"
#include "support/fixtures.h"
#include "support/savefolder.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// Checks the saving of a picture order at two levels: first the plan as plain values that touch no
// disk, then real saves whose resulting folder is compared byte by byte. Before each test or data
// row a fresh folder is made, and the trash is redirected to the same temporary root. A typical
// save test builds pictures with a fixture, plans from the names then in the folder, applies the
// plan and looks at the files, thumbnails, metadata and reported errors. Failures are provoked
// through hooks, blocked names, small disks or hand-made journals, and where a journal remains the
// recovery is run to show how the save ends.
class SaveOrderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void proposesPrefix_data();
    void proposesPrefix();
    void extensions_data();
    void extensions();
    void checksPrefix_data();
    void checksPrefix();
    void plansNames_data();
    void plansNames();
    void plansFourDigitsFromTheThousandth();
    void errorBox();

    void savesTwelvePicturesAsRom();
    void samePrefixAgainMovesEveryFileTwice();
    void deletesMarkedPictures();
    void savesNamesThatAreNotUtf8();
    void liveClipsFollowTheirPictures();
    void markedPictureTakesItsClip();
    void allMarkedDeletesMetaFile();
    void deletedOutrightWhereThereIsNoTrash();
    void userTemporaryNameIsLeftAlone();
    void finalNameThatExistsKeepsTemporaryName();
    void failingRenameKeepsTheRealName();
    void vanishedFileIsReported();
    void readOnlyFolderMovesNothing();
    void metaFileThatCannotBeWrittenIsKept_data();
    void metaFileThatCannotBeWrittenIsKept();
    void fullDiskKeepsMetaFile_data();
    void fullDiskKeepsMetaFile();
    void refusesWhileAnInterruptedSaveWaits();
    void removesOnlyLeftoversOfOurWrites_data();
    void removesOnlyLeftoversOfOurWrites();
    void refusesJournalNamingOwnFiles_data();
    void refusesJournalNamingOwnFiles();
    void strangeThumbnailsGiveWay();
    void linkedCacheIsOnlyRead();
    void stoppedSaveSaysHowItEnds();

private:
    // Empties and recreates a folder below the temporary root. It returns a null string when the
    // folder cannot be made, so callers can test for that with isEmpty().
    QString freshFolder(const QString &name);
    // Holds the picture folders, the redirected trash and the few folders that stand for places
    // outside the save. QTemporaryDir removes it with all its contents when the test object goes.
    QTemporaryDir m_root;
    // The picture folder of the running test or data row, replaced by init() before each of them.
    // What a test leaves here is therefore gone when the next one starts.
    QString m_folder;
};

// Runs once before the tests. The environment has to be set here, because every later deletion
// looks up its trash through it; tests that need another trash change the variable briefly and put
// this value back.
void SaveOrderTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The trash of the tests lies in their temporary folder, on the same volume as the pictures.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath("data")));
    // The data folder is created up front, so the ordinary tests find the parent of their trash in
    // place. The case in which that parent is still missing has its own check in
    // allMarkedDeletesMetaFile.
    QVERIFY(QDir().mkpath(m_root.filePath("data")));
    // Scales the waits of the program to a hundredth, which keeps saves with provoked errors from
    // slowing the run.
    setWaitScale(0.01);
}

void SaveOrderTest::init()
{
    // The folder bears the name of the test function. Qt Test calls init() again for each data
    // row, so the rows of one test share this path, and the emptying in freshFolder keeps them
    // apart.
    m_folder = freshFolder(QString::fromLatin1(QTest::currentTestFunction()));
    QVERIFY(!m_folder.isEmpty());
}

QString SaveOrderTest::freshFolder(const QString &name)
{
    const QString path = m_root.filePath(name);
    // The result is ignored because the folder need not exist yet. A folder that could not be
    // emptied would show up later as extra files in the comparisons of whole folders.
    QDir(path).removeRecursively();
    return QDir().mkpath(path) ? path : QString();
}

// ---- plans ------------------------------------------------------------------------------

void SaveOrderTest::proposesPrefix_data()
{
    // The rows fit one rule: the base name is cut at its first '0'. Urlaub017 gives Urlaub, 007
    // gives nothing, and Bild10 gives Bild1 because its zero is the last digit. Sommer has no zero
    // and stays whole. The folder Reise.2020 contains both a dot and zeros, so it would spoil the
    // result if the path were not stripped first.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("Urlaub017") << "/p/Urlaub017.jpg"
                               << "Urlaub";
    QTest::newRow("Sommer.JPG") << "/p/Sommer.JPG"
                                << "Sommer";
    QTest::newRow("Bild10") << "/p/Bild10.jpg"
                            << "Bild1";
    QTest::newRow("007") << "/p/007.jpg"
                         << "";
    QTest::newRow("dot in folder") << "/p/Reise.2020/Rom003.jpg"
                                   << "Rom";
}

void SaveOrderTest::proposesPrefix()
{
    QFETCH(QString, path);
    QFETCH(QString, prefix);
    QCOMPARE(proposedPrefix(path), prefix);
}

void SaveOrderTest::extensions_data()
{
    // Two spellings change, JPG and MPG in capitals, which become lower case; Jpg, JPEG and the
    // others stay as they are. The extension starts at the first dot, so a.b.JPG yields b.JPG,
    // which is not plain JPG and keeps its capitals. A dot at the very start does not count:
    // .Strand.JPG has the extension JPG and so gives jpg.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("JPG") << "IMG_1.JPG"
                         << "jpg";
    QTest::newRow("MPG") << "MVI_2.MPG"
                         << "mpg";
    QTest::newRow("jpg") << "a.jpg"
                         << "jpg";
    QTest::newRow("Jpg") << "a.Jpg"
                         << "Jpg";
    QTest::newRow("jpeg") << "a.jpeg"
                          << "jpeg";
    QTest::newRow("JPEG") << "a.JPEG"
                          << "JPEG";
    QTest::newRow("avi") << "a.avi"
                         << "avi";
    QTest::newRow("two dots") << "a.b.JPG"
                              << "b.JPG";
    QTest::newRow("none") << "README"
                          << "";
    QTest::newRow("leading dot") << ".Strand.JPG"
                                 << "jpg";
}

void SaveOrderTest::extensions()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(saveExtension(name), extension);
}

void SaveOrderTest::checksPrefix_data()
{
    // An expected error of 0 means that the prefix is accepted. A dot inside is refused along with
    // the separators: since extensions start at the first dot, a picture saved as Rom.x001.jpg
    // would afterwards have the extension x001.jpg.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("error");
    QTest::newRow("Rom") << "Rom" << 0;
    QTest::newRow("umlaut and blank") << "Über Land " << 0;
    QTest::newRow("TMP") << "TMP" << 0;
    QTest::newRow("slash") << "Rom/x" << EINVAL;
    QTest::newRow("NUL") << QString("Ro") + QChar(0) + "m" << EINVAL;
    QTest::newRow("line break") << "Rom\nx" << EINVAL;
    QTest::newRow("dot") << "." << EINVAL;
    QTest::newRow("dot dot") << ".." << EINVAL;
    QTest::newRow("dot inside") << "Rom.x" << EINVAL;
    // "002" and ".mpg" make it 255 bytes, the longest name.
    QTest::newRow("too long") << QString(249, 'a') << ENAMETOOLONG;
    // The limit counts the whole name: 248 letters, three digits and the four bytes of ".mpg" make
    // exactly 255, and one letter more makes 256.
    QTest::newRow("just fits") << QString(248, 'a') << 0;
    // The limit is in bytes, not characters. U+00FC takes two bytes in UTF-8, so 125 of them are
    // 250 bytes, and with the seven bytes of number and extension the name has 257, although it
    // has just 132 characters.
    QTest::newRow("long in bytes") << QString(125, QChar(0xFC)) << ENAMETOOLONG;
}

void SaveOrderTest::checksPrefix()
{
    QFETCH(QString, prefix);
    QFETCH(int, error);
    // The two names set the picture count to 2 and with it the longest number and extension to
    // allow for. The 3 is handed through to the error's metaLineCount, as the check below shows.
    const std::optional<SaveError> problem = checkPrefix(prefix, {"a.jpg", "b.mpg"}, 3);
    QCOMPARE(problem ? problem->number : 0, error);
    if (problem) {
        QVERIFY(!problem->description.isEmpty());
        // A refused prefix concerns no file yet, so both names of the error stay empty while its
        // counts are still filled in.
        QVERIFY(problem->firstName.isEmpty() && problem->secondName.isEmpty());
        QCOMPARE(problem->metaLineCount, 3);
        QCOMPARE(problem->pictureCount, 2);
    }
}

void SaveOrderTest::plansNames_data()
{
    // The columns come in two groups: what the planner is given (picture names in order, names
    // taken in the folder and among the thumbnails, the prefix) and the three lists of names it
    // must choose, one item for each picture in the same order.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("existingThumbnails");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("temporary");
    QTest::addColumn<QStringList>("finals");
    QTest::addColumn<QStringList>("temporaryThumbnails");

    QTest::newRow("case rules")
        << QStringList{"IMG_1.JPG", "MVI_2.MPG", "c.Jpg", "d.jpeg", "e.avi"} << QStringList{}
        << QStringList{} << "Rom"
        << QStringList{"TMP001.jpg", "TMP002.mpg", "TMP003.Jpg", "TMP004.jpeg", "TMP005.avi"}
        << QStringList{"Rom001.jpg", "Rom002.mpg", "Rom003.Jpg", "Rom004.jpeg", "Rom005.avi"}
        << QStringList{"Rom001.tmp", "Rom002.tmp", "Rom003.tmp", "Rom004.tmp", "Rom005.tmp"};
    // Taken names count in any letter case. TMP001.jpg exists, so the first picture gets
    // TMP001_1.jpg. For the second, tmp002.JPG blocks TMP002.jpg and TMP002_1.jpg is taken as
    // well, which leads to TMP002_2.jpg. The third name is free, but rom003.TMP blocks its
    // temporary thumbnail, so that one becomes Rom003_1.tmp. The suffix is counted separately for
    // pictures and thumbnails.
    QTest::newRow("user's TMP files, any case")
        << QStringList{"a.jpg", "b.jpg", "c.jpg"}
        << QStringList{"a.jpg", "b.jpg", "c.jpg", "TMP001.jpg", "tmp002.JPG", "TMP002_1.jpg"}
        << QStringList{"rom003.TMP"} << "Rom"
        << QStringList{"TMP001_1.jpg", "TMP002_2.jpg", "TMP003.jpg"}
        << QStringList{"Rom001.jpg", "Rom002.jpg", "Rom003.jpg"}
        << QStringList{"Rom001.tmp", "Rom002.tmp", "Rom003_1.tmp"};
    // With the prefix TMP a temporary name may be its own final name, never another one's.
    QTest::newRow("prefix TMP, same again")
        << QStringList{"TMP002.jpg", "TMP001.jpg"} << QStringList{"TMP001.jpg", "TMP002.jpg"}
        << QStringList{} << "TMP" << QStringList{"TMP001_1.jpg", "TMP002_1.jpg"}
        << QStringList{"TMP001.jpg", "TMP002.jpg"} << QStringList{"TMP001.tmp", "TMP002.tmp"};
    // A prefix that itself begins like a temporary name: the finals TMP00001.jpg and TMP00002.jpg
    // have two more digits than the temporaries TMP001.jpg and TMP002.jpg. The two sets do not
    // meet, so no suffix is needed.
    QTest::newRow("final of another")
        << QStringList{"x.jpg", "y.jpg"} << QStringList{} << QStringList{} << "TMP00"
        << QStringList{"TMP001.jpg", "TMP002.jpg"} << QStringList{"TMP00001.jpg", "TMP00002.jpg"}
        << QStringList{"TMP00001.tmp", "TMP00002.tmp"};
}

void SaveOrderTest::plansNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, existingThumbnails);
    QFETCH(QString, prefix);
    QFETCH(QStringList, temporary);
    QFETCH(QStringList, finals);
    QFETCH(QStringList, temporaryThumbnails);

    QList<PictureEntry> kept;
    // Names beginning with a small 'a' get settings and the others none, so one rule gives every
    // row its expected metadata lines. In the row with a.jpg, b.jpg and c.jpg the result is the
    // single line "Rom001 Am Strand *P=5".
    for (const QString &name : names)
        kept.append(PictureEntry{"/p/" + name, name.startsWith('a') ? "Am Strand *P=5" : ""});
    FolderNames folder;
    // FolderNames holds case-folded names, so a test that fills it by hand must fold them too.
    // Inserted as written, TMP001.jpg would not be found by a folded lookup and the clash would go
    // unnoticed.
    for (const QString &name : existing)
        folder.pictures.insert(name.toCaseFolded());
    for (const QString &name : existingThumbnails)
        folder.thumbnails.insert(name.toCaseFolded());

    // The folder is given with a trailing slash and must come back without one, since the plan's
    // paths are built by joining this folder with names.
    const SavePlan plan = planSave("/p/", kept, prefix, folder);
    QCOMPARE(plan.folder, QString("/p"));
    QStringList planned[3];
    for (const SaveRename &rename : plan.renames) {
        planned[0] << rename.temporaryName;
        planned[1] << rename.finalName;
        planned[2] << rename.temporaryThumbnail;
    }
    QCOMPARE(planned[0], temporary);
    QCOMPARE(planned[1], finals);
    QCOMPARE(planned[2], temporaryThumbnails);
    QCOMPARE(plan.renames.first().oldName, names.first());
    // The thumbnail is found by the old base name with .bmp: IMG_1.JPG has IMG_1.bmp. It keeps
    // that name until the save moves it, so the plan must carry it beside the new names.
    QCOMPARE(plan.renames.first().oldThumbnail, FileTitle(names.first()) + ".bmp");
    // A metadata line is expected just for the pictures with settings, in picture order, keyed by
    // the final base name without its extension.
    QStringList lines;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].startsWith('a'))
            lines << FileTitle(finals[i]) + " Am Strand *P=5";
    }
    QCOMPARE(plan.metaLines, lines);
}

void SaveOrderTest::plansFourDigitsFromTheThousandth()
{
    // Numbers are padded to three digits but not cut to them: index 998 gives Rom999, index 999
    // gives Rom1000. The temporary name grows in the same way, and the metadata key must too, or
    // the settings of the thousandth picture would be lost. The one picture with settings is
    // therefore the one at index 999.
    QList<PictureEntry> kept;
    for (int i = 0; i < 1001; ++i)
        kept.append(PictureEntry{QString("/p/IMG_%1.JPG").arg(i), i == 999 ? "Ende" : ""});
    const SavePlan plan = planSave("/p", kept, "Rom", {});
    QCOMPARE(plan.renames[998].finalName, QString("Rom999.jpg"));
    QCOMPARE(plan.renames[999].finalName, QString("Rom1000.jpg"));
    QCOMPARE(plan.renames[999].temporaryName, QString("TMP1000.jpg"));
    QCOMPARE(plan.renames[1000].finalName, QString("Rom1001.jpg"));
    QCOMPARE(plan.metaLines, QStringList{"Rom1000 Ende"});
}

void SaveOrderTest::errorBox()
{
    // The title has a leading blank before the word, and the prompt separates its parts with a
    // carriage return. The last line holds the three counts, each with a blank before it, so 1, 4
    // and 12 become " 1 4 12".
    const SaveError error{17,
                          "Eine Datei mit diesem Namen ist schon vorhanden.",
                          "/p/Rom002.jpg",
                          "/p/TMP002.jpg",
                          1,
                          4,
                          12};
    QCOMPARE(error.title(), QString(" Error 17"));
    QCOMPARE(error.prompt(), QString("Eine Datei mit diesem Namen ist schon vorhanden.\r"
                                     "/p/Rom002.jpg\r/p/TMP002.jpg\r 1 4 12"));
}

// ---- saves ------------------------------------------------------------------------------

namespace {

// Plans and applies a save in one go. The names are read from the folder at the moment of the
// call, so files that a test puts there beforehand, such as a blocked temporary name, are known to
// the planner. A file added between planning and applying would not be.
SaveOutcome save(const QString &folder, const QList<PictureEntry> &kept, const QString &prefix,
                 const SaveHooks &hooks = {})
{
    return applySave(planSave(folder, kept, prefix, FolderNames::read(folder)), 0, hooks);
}

// Turns the errors into a list of numbers as text, so a single comparison checks both how many
// errors there were and which, and a failure prints the whole list.
QStringList errorNumbers(const QList<SaveError> &errors)
{
    QStringList numbers;
    for (const SaveError &error : errors)
        numbers << QString::number(error.number);
    return numbers;
}

} // namespace

void SaveOrderTest::savesTwelvePicturesAsRom()
{
    // Twelve pictures that mix the spellings of extensions. Every third one from the first has
    // settings, the fifth (e05.avi) has no thumbnail, and the seventh (g07.JPG) is locked, so each
    // property has to arrive at the right new number.
    const QStringList names{"IMG_01.JPG", "MVI_02.MPG", "c03.Jpg", "d04.jpeg",
                            "e05.avi",    "f06.jpg",    "g07.JPG", "h08.mpg",
                            "i09.JPG",    "j10.JPG",    "k11.JPG", "l12.JPG"};
    QList<FixturePicture> pictures;
    for (int i = 0; i < names.size(); ++i)
        pictures.append(
            {names[i], i % 3 == 0 ? QString("Bild %1 *P=5").arg(i) : QString(), i != 4, i == 6});
    QList<PictureEntry> entries = makePictureFolder(m_folder, pictures);
    QVERIFY(!entries.isEmpty());
    // An old metadata file under a key that no picture has after the save. It must be replaced as
    // a whole; a leftover "IMG_01" line would fail the comparison below.
    QVERIFY(writeMetaLines(m_folder, {"IMG_01 alt"}).ok);
    // Reversing the order gives every picture a new position: entry n is now names[11 - n], which
    // the checks below use to find the source of each result.
    std::reverse(entries.begin(), entries.end());

    int renames = 0;
    const SaveOutcome outcome =
        save(m_folder, entries, "Rom",
             {{}, [&](const QString &step) { renames += step.startsWith("rename"); }});
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(errorNumbers(outcome.errors).join(' ')));
    QVERIFY(outcome.complete);
    // Every file moves twice, to a temporary name and to the final one. Twelve pictures and eleven
    // thumbnails make 24 + 22 = 46 renames, so a missing or a doubled step would change the sum.
    QCOMPARE(renames, 2 * 12 + 2 * 11);

    const QStringList finals{"Rom001.JPG",  "Rom002.JPG", "Rom003.JPG", "Rom004.jpg",
                             "Rom005.mpg",  "Rom006.JPG", "Rom007.jpg", "Rom008.avi",
                             "Rom009.jpeg", "Rom010.Jpg", "Rom011.mpg", "Rom012.jpg"};
    QMap<QString, QByteArray> expected;
    QStringList lines;
    for (int n = 0; n < 12; ++n) {
        // Plain JPG in capitals is lowered by the save, and this replacement does the same to the
        // expected names. Rom010.Jpg is left alone, because its mixed spelling has to survive.
        const QString name = QString(finals[n]).replace(".JPG", ".jpg");
        const QString old = names[11 - n];
        expected.insert(name, pictureBytes(old));
        if ((11 - n) != 4)
            expected.insert("Mini/" + FileTitle(name) + ".bmp", thumbnailBytes(old));
        if ((11 - n) % 3 == 0)
            lines << QString("%1 Bild %2 *P=5").arg(FileTitle(name)).arg(11 - n);
        QCOMPARE(outcome.pictures[n].FilePath, m_folder + "/" + name);
        QCOMPARE(outcome.pictures[n].Settings, entries[n].Settings);
    }
    // The lock is kept in the .hidden file by name, so it must be rewritten when the picture is
    // renamed. g07.JPG is entry 6 and comes out at n = 5, which is Rom006.jpg.
    expected.insert(".hidden", "Rom006.jpg\n");
    expected.insert("Fotoreel.txt", (lines.join("\r\n") + "\r\n").toUtf8());
    QCOMPARE(folderContents(m_folder), expected);
    QCOMPARE(outcome.metaLines, std::optional<QStringList>(lines));
    QVERIFY(isHidden(m_folder + "/Rom006.jpg"));
}

void SaveOrderTest::samePrefixAgainMovesEveryFileTwice()
{
    QList<PictureEntry> entries = makePictureFolder(m_folder, {{"Rom001.jpg", "eins"},
                                                               {"Rom002.jpg", ""},
                                                               {"Rom003.jpg", "drei"},
                                                               {"Rom004.jpg", "", false}});
    QVERIFY(!entries.isEmpty());
    // The new order needs names that other pictures still have: Rom003 goes to 001, Rom001 to 002,
    // Rom002 to 004 and Rom004 to 003, a closed ring. No order of direct renames could do this
    // without hitting an existing file, which is why all pictures go through temporary names
    // first.
    const QList<PictureEntry> order{entries[2], entries[0], entries[3], entries[1]};
    QStringList moves;
    const SaveOutcome outcome = save(m_folder, order, "Rom", {{}, [&](const QString &step) {
                                                                  if (step.startsWith("rename"))
                                                                      moves
                                                                          << step.section('/', -1);
                                                              }});
    QVERIFY(outcome.errors.isEmpty());
    // Four pictures and three thumbnails move twice each, 14 moves in all. The first target is a
    // temporary name, which shows that the ring is opened before any final name is used.
    QCOMPARE(moves.size(), 4 * 2 + 3 * 2);
    QCOMPARE(moves.first(), QString("TMP001.jpg"));
    // The picture without a thumbnail must not inherit one: it becomes Rom003.jpg, and there is no
    // Mini/Rom003.bmp although a file of that name existed before.
    QCOMPARE(folderContents(m_folder),
             (QMap<QString, QByteArray>{{"Rom001.jpg", pictureBytes("Rom003.jpg")},
                                        {"Rom002.jpg", pictureBytes("Rom001.jpg")},
                                        {"Rom003.jpg", pictureBytes("Rom004.jpg")},
                                        {"Rom004.jpg", pictureBytes("Rom002.jpg")},
                                        {"Mini/Rom001.bmp", thumbnailBytes("Rom003.jpg")},
                                        {"Mini/Rom002.bmp", thumbnailBytes("Rom001.jpg")},
                                        {"Mini/Rom004.bmp", thumbnailBytes("Rom002.jpg")},
                                        {"Fotoreel.txt", "Rom001 drei\r\nRom002 eins\r\n"}}));
}

// Runs the two halves of a save separately, as the menu command does around its prompt: first the
// deletion, which acts at once, then the save of the entries that are kept.
void SaveOrderTest::deletesMarkedPictures()
{
    const QList<PictureEntry> entries =
        makePictureFolder(m_folder, {{"a.jpg", "Strand"},
                                     {"b.jpg", QString(DeletionMark), true, true},
                                     {"c.jpg", ""},
                                     {"d.jpg", QString(DeletionMark), false},
                                     {"e.jpg", "Ende"}});
    QVERIFY(!entries.isEmpty());
    // Shares its base name with the marked b.jpg but is not a clip of it. It must stay when the
    // picture goes, so a deletion by base name alone would be caught here.
    QVERIFY(writeBytes(m_folder + "/b.mpg", "video of the same name"));

    const DeletionOutcome deleted = deleteMarkedPictures(entries, int(entries.size()), 2);
    QVERIFY(deleted.errors.isEmpty());
    // The indexes refer to the list as it was passed in, before anything was taken out. A caller
    // can use them to find the matching windows, while the kept list has already closed up: c.jpg
    // moves from index 2 to 1.
    QCOMPARE(deleted.removed, (QList<int>{1, 3}));
    QCOMPARE(deleted.trashed, 2);
    QCOMPARE(deleted.deleted, QStringList());
    QCOMPARE(deleted.deletedReport(), QString());
    QCOMPARE(deleted.kept.size(), 3);
    QCOMPARE(deleted.kept[1].FilePath, m_folder + "/c.jpg");
    // Into the trash, where a mistaken mark can be undone; the lock and the thumbnail are gone.
    const QString trash = m_root.filePath("data/Trash/files");
    QCOMPARE(readBytes(trash + "/b.jpg"), pictureBytes("b.jpg"));
    QCOMPARE(readBytes(trash + "/d.jpg"), pictureBytes("d.jpg"));
    QVERIFY(!QFileInfo::exists(m_folder + "/Mini/b.bmp"));
    QVERIFY(!QFileInfo::exists(m_folder + "/.hidden"));

    // Cancelling the prompt now leaves the deletions done and everything else as it was.
    QMap<QString, QByteArray> contents = folderContents(m_folder);
    // There is no metadata file at this point, because the deletion leaves the settings to the
    // later save. The .hidden file is missing as well, since b.jpg held its one entry.
    QCOMPARE(contents.keys(), (QStringList{"Mini/a.bmp", "Mini/c.bmp", "Mini/e.bmp", "a.jpg",
                                           "b.mpg", "c.jpg", "e.jpg"}));

    // The proposal from a.jpg is "a", so the kept pictures become a001, a002 and a003. The
    // settings follow the kept order: Strand stays with the first and Ende goes to the third.
    const SaveOutcome outcome = save(m_folder, deleted.kept, proposedPrefix(entries[0].FilePath));
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(readBytes(m_folder + "/a002.jpg"), pictureBytes("c.jpg"));
    QCOMPARE(readBytes(m_folder + "/a003.jpg"), pictureBytes("e.jpg"));
    QCOMPARE(readBytes(m_folder + "/Mini/a003.bmp"), thumbnailBytes("e.jpg"));
    QCOMPARE(readBytes(m_folder + "/Fotoreel.txt"), QByteArray("a001 Strand\r\na003 Ende\r\n"));
}

// A memory card's names in Latin-1 and other bytes that are not UTF-8, beside the valid name
// of the replacement character: listed as the overview lists them, read with their settings
// (the metadata file in Windows-1252 keys "caf\xE9" by its very bytes), one trashed under its
// bytes, the others renamed; every file keeps its bytes, none is lost or doubled.
void SaveOrderTest::savesNamesThatAreNotUtf8()
{
    // The third name is the valid UTF-8 form of the character that decoders put in place of bad
    // bytes. A lossy conversion would give "\xFF.jpg" the very same text, and the two files would
    // become one entry. The table also covers a lock, a mark and a missing thumbnail, so these too
    // are tied to the right bytes.
    const QList<FixturePicture> pictures = {
        {pathFromBytes("caf\xE9.jpg"), ""},
        {pathFromBytes("\xFF.jpg"), ""},
        {pathFromBytes("\xEF\xBF\xBD.jpg"), "Hafen", true, true},
        {pathFromBytes("\xFF\xFE.jpg"), QString(DeletionMark)},
        {pathFromBytes("\xC3(.jpg"), "", false},
    };
    QVERIFY(!makePictureFolder(m_folder, pictures).isEmpty());
    QVERIFY(writeBytes(m_folder + "/Fotoreel.txt", "caf\xE9 Am Meer *P=5\r\n"));
    QList<PictureEntry> entries;
    for (const QString &name : listFiles(m_folder, "*.jpg", true))
        entries.append(PictureEntry{joinPath(m_folder, name), QString()});
    // Guards the lookups below, which use the found element without testing for the end of the
    // table. The listing must therefore hold just the names that are in it.
    QCOMPARE(entries.size(), pictures.size());
    // The lines must be loaded before the loop, since settingsFromMetaLines looks in what was
    // loaded last. The file has a line for the first picture alone; the others take their settings
    // from the table, where the deletion mark also comes from.
    loadMetaLines(m_folder);
    for (PictureEntry &entry : entries) {
        const QString name = QFileInfo(entry.FilePath).fileName();
        entry.Settings = settingsFromMetaLines(entry.FilePath);
        if (entry.Settings.isEmpty())
            entry.Settings = std::find_if(pictures.begin(), pictures.end(), [&](const auto &p) {
                                 return p.name == name;
                             })->settings;
    }
    QCOMPARE(entries[0].FilePath, joinPath(m_folder, pictures[0].name));
    QCOMPARE(entries[0].Settings, u"Am Meer *P=5"_qs);

    const DeletionOutcome deleted = deleteMarkedPictures(entries, int(entries.size()), 2);
    QVERIFY(deleted.errors.isEmpty());
    QCOMPARE(deleted.trashed, 1);
    const QString trash = m_root.filePath("data/Trash");
    // The trash keeps the picture under its own bytes, while the information file beside it writes
    // them in percent form: the two bytes FF and FE appear as %FF%FE.
    QCOMPARE(readBytes(trash + "/files/" + pictures[3].name), pictureBytes(pictures[3].name));
    QVERIFY(readBytes(trash + "/info/" + pictures[3].name + ".trashinfo")
                .contains("/%FF%FE.jpg\nDeletionDate="));

    const SaveOutcome outcome = save(m_folder, deleted.kept, "Karte");
    QVERIFY(outcome.errors.isEmpty());
    QMap<QString, QByteArray> contents = folderContents(m_folder);
    QByteArray lines;
    // Takes each expected file out of the listing as it is checked. Whatever is left at the end
    // would be a file too many, so the empty map proves that nothing was doubled or left behind.
    for (int i = 0; i < deleted.kept.size(); ++i) {
        const QString old = QFileInfo(deleted.kept[i].FilePath).fileName();
        const FixturePicture &picture =
            *std::find_if(pictures.begin(), pictures.end(),
                          [&](const FixturePicture &p) { return p.name == old; });
        // Builds the expected base name with the number padded to three digits, so the first kept
        // picture is Karte001.
        const QString base = QStringLiteral("Karte%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        QCOMPARE(contents.take(base + ".jpg"), pictureBytes(old));
        if (picture.thumbnail)
            QCOMPARE(contents.take("Mini/" + base + ".bmp"), thumbnailBytes(old));
        QCOMPARE(isHidden(joinPath(m_folder, base + ".jpg")), picture.locked);
        // The old file was in Windows-1252, but the new lines are expected in UTF-8, keyed by the
        // new names. The settings read from the old bytes must therefore have been decoded
        // correctly.
        if (hasSettings(deleted.kept[i].Settings))
            lines += (base + ' ' + deleted.kept[i].Settings).toUtf8() + "\r\n";
    }
    QCOMPARE(contents.take("Fotoreel.txt"), lines);
    contents.remove(".hidden");
    QCOMPARE(contents, (QMap<QString, QByteArray>{}));
}

// A phone's folder as the overview lists it: the clips are not entries, yet each gets its
// picture's new base name with its own extension, lock and bytes; two pictures of one base
// name keep both their files and the settings, and their shared bitmap, which belongs to
// neither, goes.
void SaveOrderTest::liveClipsFollowTheirPictures()
{
    QList<PictureEntry> entries = makePictureFolder(m_folder, {{"IMG_1.HEIC", "Strand"},
                                                               {"IMG_2.JPG", "Garten"},
                                                               {"IMG_2.HEIC", "Garten"},
                                                               {"IMG_3.jpg", "", true, true},
                                                               {"MVI_4.MP4", "", false}});
    QVERIFY(!entries.isEmpty());
    // The clips are written after the fixture, since they are not entries of the overview. The
    // save has to find them itself through the base name of a picture.
    QVERIFY(writeBytes(m_folder + "/IMG_1.MOV", movieBytes(2000, "IMG_1.MOV")));
    QVERIFY(writeBytes(m_folder + "/IMG_3.mov", movieBytes(1500, "IMG_3.mov")));
    QVERIFY(setHidden(m_folder + "/IMG_3.mov", true));
    QVERIFY(writeBytes(m_folder + "/IMG_3.mp4", movieBytes(9000, "IMG_3.mp4"))); // too long
    // In this order MVI_4 becomes 001, IMG_2.HEIC 002, IMG_1 with its clip 003, IMG_3 with its
    // clip 004 and IMG_2.JPG 005. The two pictures named IMG_2 are kept apart on purpose, so their
    // files and settings cannot arrive correctly by being neighbours.
    const QList<PictureEntry> order{entries[4], entries[2], entries[0], entries[3], entries[1]};

    const SaveOutcome outcome = save(m_folder, order, "Rom");
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(errorNumbers(outcome.errors).join(' ')));
    QVERIFY(outcome.complete);
    QStringList paths;
    for (const PictureEntry &entry : outcome.pictures)
        paths << entry.FilePath.section('/', -1);
    QCOMPARE(paths,
             (QStringList{"Rom001.MP4", "Rom002.HEIC", "Rom003.HEIC", "Rom004.jpg", "Rom005.jpg"}));
    // Every file once under its new name; the long video beside IMG_3.jpg is a video of its
    // own, which the overview would list, and keeps its name here as it was not an entry.
    QCOMPARE(folderContents(m_folder).keys(),
             (QStringList{".hidden", "Fotoreel.txt", "IMG_3.mp4", "Mini/Rom003.bmp",
                          "Mini/Rom004.bmp", "Rom001.MP4", "Rom002.HEIC", "Rom003.HEIC",
                          "Rom003.MOV", "Rom004.jpg", "Rom004.mov", "Rom005.jpg"}));
    // The clip keeps the spelling of its own extension and does not take that of the picture: one
    // ends in .MOV and the other in .mov.
    QCOMPARE(readBytes(m_folder + "/Rom003.MOV"), movieBytes(2000, "IMG_1.MOV"));
    QCOMPARE(readBytes(m_folder + "/Rom004.mov"), movieBytes(1500, "IMG_3.mov"));
    QCOMPARE(readBytes(m_folder + "/Rom002.HEIC"), pictureBytes("IMG_2.HEIC"));
    QCOMPARE(readBytes(m_folder + "/Rom005.jpg"), pictureBytes("IMG_2.JPG"));
    QCOMPARE(readBytes(m_folder + "/Mini/Rom003.bmp"), thumbnailBytes("IMG_1.HEIC"));
    QCOMPARE(readBytes(m_folder + "/Fotoreel.txt"),
             QByteArray("Rom002 Garten\r\nRom003 Strand\r\nRom005 Garten\r\n"));
    QVERIFY(isHidden(m_folder + "/Rom004.jpg"));
    // The clip was locked separately before the save, so its own lock must be carried over. The
    // clip of IMG_1 had none and must not gain one.
    QVERIFY(isHidden(m_folder + "/Rom004.mov"));
    QVERIFY(!isHidden(m_folder + "/Rom003.MOV"));
}

// Deleting a Live Photo takes its clip into the trash too; a clip whose base name another kept
// picture still has stays with that one and is renamed with it. The names the deletion read
// and kept up to date plan the save exactly as the folder read afresh: a marked picture's name
// (here one like a temporary name) is free again, one that a kept file has in other letters
// stays taken.
void SaveOrderTest::markedPictureTakesItsClip()
{
    // TMP003.jpg and tmp003.JPG are two files whose names fold to the same text, and one of them
    // is marked. The IMG_2 pair shares one clip between a marked and a kept picture. TMP001.jpg
    // occupies the first temporary name until it is deleted.
    const QList<PictureEntry> entries =
        makePictureFolder(m_folder, {{"TMP003.jpg", ""},
                                     {"IMG_1.HEIC", QString(DeletionMark)},
                                     {"TMP001.jpg", QString(DeletionMark)},
                                     {"IMG_2.HEIC", QString(DeletionMark)},
                                     {"tmp003.JPG", QString(DeletionMark)},
                                     {"IMG_2.JPG", "Ende", true, true},
                                     {"b.jpg", ""}});
    QVERIFY(!entries.isEmpty());
    QVERIFY(writeBytes(m_folder + "/IMG_1.MOV", movieBytes(2000, "IMG_1.MOV")));
    QVERIFY(writeBytes(m_folder + "/IMG_2.MOV", movieBytes(2000, "IMG_2.MOV")));

    const DeletionOutcome deleted = deleteMarkedPictures(entries, int(entries.size()), 0);
    QVERIFY(deleted.errors.isEmpty());
    // Four pictures are marked, and the fifth file in the trash is IMG_1.MOV. IMG_2.MOV is not
    // counted, because IMG_2.JPG still needs it.
    QCOMPARE(deleted.trashed, 5);
    const QString trash = m_root.filePath("data/Trash/files");
    QCOMPARE(readBytes(trash + "/IMG_1.MOV"), movieBytes(2000, "IMG_1.MOV"));
    QCOMPARE(folderContents(m_folder).keys(),
             (QStringList{".hidden", "IMG_2.JPG", "IMG_2.MOV", "Mini/TMP003.bmp", "Mini/b.bmp",
                          "TMP003.jpg", "b.jpg"}));

    // The names are optional in the outcome, and they are dereferenced below, so their presence
    // has to be checked first.
    QVERIFY(deleted.names);
    // Flattens a plan into one text per rename with all the fields that depend on the folder. Two
    // plans can then be compared as lists, and a failure shows the first rename that differs.
    const auto plan = [&](const FolderNames &names) {
        QStringList renames;
        for (const SaveRename &r : planSave(m_folder, deleted.kept, "Rom", names).renames)
            renames << QStringList{r.oldName,
                                   r.temporaryName,
                                   r.finalName,
                                   r.oldThumbnail,
                                   r.temporaryThumbnail,
                                   r.settings,
                                   r.locked ? "locked" : "",
                                   r.clip ? "clip" : ""}
                           .join('|');
        return renames;
    };
    const QStringList fresh = plan(FolderNames::read(m_folder));
    QCOMPARE(plan(*deleted.names), fresh);
    QStringList temporary;
    for (const QString &rename : fresh)
        temporary << rename.section('|', 1, 1);
    // TMP001.jpg is free again after the deletion. TMP003.jpg is still taken by the kept file
    // although its twin tmp003.JPG is gone, so the third picture gets TMP003_1.jpg. The clip comes
    // after all pictures but carries the number of its own picture, TMP002.
    QCOMPARE(temporary, (QStringList{"TMP001.jpg", "TMP002.jpg", "TMP003_1.jpg", "TMP002.MOV"}));

    // The save itself is planned from the names kept by the deletion instead of a fresh reading,
    // as the two were just shown to give the same plan.
    const SaveOutcome outcome =
        applySave(planSave(m_folder, deleted.kept, "Rom", deleted.namesOf(m_folder)), 0);
    QVERIFY(outcome.errors.isEmpty());
    QVERIFY(outcome.complete);
    QCOMPARE(folderContents(m_folder).keys(),
             (QStringList{".hidden", "Fotoreel.txt", "Mini/Rom001.bmp", "Mini/Rom003.bmp",
                          "Rom001.jpg", "Rom002.MOV", "Rom002.jpg", "Rom003.jpg"}));
    QCOMPARE(readBytes(m_folder + "/Rom002.MOV"), movieBytes(2000, "IMG_2.MOV"));
    QVERIFY(isHidden(m_folder + "/Rom002.jpg"));
}

// With every picture deleted the save still has work to do: the old metadata file must go, or its
// lines would remain for pictures that no longer exist. The outcome then has no metadata lines at
// all, as opposed to an empty list.
void SaveOrderTest::allMarkedDeletesMetaFile()
{
    const QList<PictureEntry> entries = makePictureFolder(
        m_folder, {{"a.jpg", QString(DeletionMark)}, {"b.jpg", QString(DeletionMark)}});
    QVERIFY(writeMetaLines(m_folder, {"a Strand"}).ok);
    // A desktop without a trash yet gets one: the pictures are in it, not lost.
    const QString data = m_root.filePath("fresh/share");
    // The other trash is in force for this one deletion. It is put back before the first check,
    // because a failing check returns from the function and would leave the later tests with the
    // wrong folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    const DeletionOutcome deleted = deleteMarkedPictures(entries, 2, 1);
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath("data")));
    QVERIFY(deleted.kept.isEmpty());
    QCOMPARE(deleted.trashed, 2);
    QCOMPARE(readBytes(data + "/Trash/files/a.jpg"), pictureBytes("a.jpg"));
    QCOMPARE(readBytes(data + "/Trash/files/b.jpg"), pictureBytes("b.jpg"));
    const SaveOutcome outcome = save(m_folder, deleted.kept, "Rom");
    QVERIFY(outcome.errors.isEmpty());
    QVERIFY(!outcome.metaLines);
    QCOMPARE(folderContents(m_folder), (QMap<QString, QByteArray>{}));

    // A save in which no picture has settings deletes the file too.
    const QList<PictureEntry> plain = makePictureFolder(m_folder, {{"c.jpg", ""}});
    QVERIFY(writeMetaLines(m_folder, {"c Strand"}).ok);
    QVERIFY(save(m_folder, plain, "Rom").errors.isEmpty());
    QCOMPARE(folderContents(m_folder).keys(), (QStringList{"Mini/Rom001.bmp", "Rom001.jpg"}));
}

// Only where no trash can be had is a marked picture deleted outright, and the save says so.
void SaveOrderTest::deletedOutrightWhereThereIsNoTrash()
{
    // The marked pictures lie on both sides of a kept one, so the report must gather them in order
    // and leave b.jpg out.
    const QList<PictureEntry> entries = makePictureFolder(
        m_folder, {{"a.jpg", QString(DeletionMark)}, {"b.jpg", ""}, {"c.jpg", QString(DeletionMark)}});
    QVERIFY(writeBytes(m_root.filePath("a-file"), "not a folder"));
    // The path leads through a plain file, so no folder can be created below it and the trash
    // cannot be made. The variable is restored before the checks, which may return early.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath("a-file/share")));
    const DeletionOutcome deleted = deleteMarkedPictures(entries, 3, 0);
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath("data")));
    QVERIFY(deleted.errors.isEmpty());
    QCOMPARE(deleted.trashed, 0);
    QCOMPARE(deleted.deleted, (QStringList{m_folder + "/a.jpg", m_folder + "/c.jpg"}));
    QCOMPARE(folderContents(m_folder).keys(), (QStringList{"Mini/b.bmp", "b.jpg"}));
    // The report has one line for the heading with the number of pictures, one line for each path,
    // and ends with the trash that was tried, so the user can see what stood in the way.
    const QStringList report = deleted.deletedReport().split('\r');
    QCOMPARE(report.mid(0, 3), (QStringList{"Für diese 2 Bilder gibt es keinen Papierkorb; sie "
                                            "wurden endgültig gelöscht:",
                                            m_folder + "/a.jpg", m_folder + "/c.jpg"}));
    QVERIFY2(report.last().contains(m_root.filePath("a-file/share/Trash")),
             qPrintable(report.last()));
}

void SaveOrderTest::userTemporaryNameIsLeftAlone()
{
    const QList<PictureEntry> entries =
        makePictureFolder(m_folder, {{"b.jpg", "zwei"}, {"a.jpg", ""}});
    // Both names are ones that the plan would choose first: TMP001.jpg for b.jpg and Rom002.tmp
    // for the thumbnail of a.jpg. The save has to use a suffix and leave these two files in place
    // with their contents.
    QVERIFY(writeBytes(m_folder + "/TMP001.jpg", "the user's own"));
    QVERIFY(writeBytes(m_folder + "/Mini/Rom002.tmp", "the user's own thumbnail"));
    const SaveOutcome outcome = save(m_folder, entries, "Rom");
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(readBytes(m_folder + "/TMP001.jpg"), QByteArray("the user's own"));
    QCOMPARE(readBytes(m_folder + "/Mini/Rom002.tmp"), QByteArray("the user's own thumbnail"));
    QCOMPARE(readBytes(m_folder + "/Rom001.jpg"), pictureBytes("b.jpg"));
    QCOMPARE(readBytes(m_folder + "/Mini/Rom002.bmp"), thumbnailBytes("a.jpg"));
    // Two pictures, two thumbnails, the metadata file and the user's two files make seven. Any
    // temporary name left behind would raise the count.
    QCOMPARE(folderContents(m_folder).size(), 7);
}

// The planner avoids taken temporary names, but final names are fixed by the prefix and the
// position. When one is occupied by a file that is not part of the save, that file wins: the
// picture stays under its temporary name, and the rest of the save goes on.
void SaveOrderTest::finalNameThatExistsKeepsTemporaryName()
{
    const QList<PictureEntry> entries =
        makePictureFolder(m_folder, {{"a.jpg", "eins"}, {"b.jpg", "zwei"}, {"c.jpg", ""}});
    // A locked picture the overview left out, under the name the second picture would get.
    QVERIFY(writeBytes(m_folder + "/Rom002.jpg", "not in the overview"));
    const SaveOutcome outcome = save(m_folder, entries, "Rom");

    QCOMPARE(errorNumbers(outcome.errors), QStringList{QString::number(EEXIST)});
    const SaveError &error = outcome.errors.first();
    // The error names the wanted file first and the one that holds the picture second. The index
    // counts from zero, so 1 means the second picture.
    QCOMPARE(error.firstName, m_folder + "/Rom002.jpg");
    QCOMPARE(error.secondName, m_folder + "/TMP002.jpg");
    QCOMPARE(error.index, 1);
    QCOMPARE(error.pictureCount, 3);
    QVERIFY(!outcome.complete);
    QCOMPARE(outcome.pictures[1].FilePath, m_folder + "/TMP002.jpg");
    QCOMPARE(readBytes(m_folder + "/Rom002.jpg"), QByteArray("not in the overview"));
    QCOMPARE(readBytes(m_folder + "/TMP002.jpg"), pictureBytes("b.jpg"));
    QCOMPARE(readBytes(m_folder + "/Mini/TMP002.bmp"), thumbnailBytes("b.jpg"));
    // The settings are written under the temporary name, since that is where the picture really
    // is. They would be lost to it under the key Rom002, which belongs to the other file.
    QCOMPARE(readBytes(m_folder + "/Fotoreel.txt"), QByteArray("Rom001 eins\r\nTMP002 zwei\r\n"));
    // The save is not complete, yet no journal waits: what could be done has been done, and the
    // metadata file matches the names. A remaining journal would block the next save.
    QVERIFY(!hasSaveJournal(m_folder));
}

void SaveOrderTest::failingRenameKeepsTheRealName()
{
    const QList<PictureEntry> entries =
        makePictureFolder(m_folder, {{"a.jpg", "eins"}, {"b.jpg", "zwei"}, {"c.jpg", "drei"}});
    // The first pass fails for the first picture, the second pass for the third, as a memory
    // card or a network share may.
    SaveHooks hooks;
    // Replaces the renaming step: two chosen moves fail with an I/O error and all others are
    // really carried out. The first condition looks at the source and so hits the first pass, the
    // second looks at the final name and hits the second pass.
    hooks.rename = [&](const QString &from, const QString &to) -> FileResult {
        if (from.endsWith("/a.jpg") || to.endsWith("/Rom003.jpg"))
            return FileResult{false, EIO, "Lese- oder Schreibfehler auf dem Datenträger."};
        return renameFile(from, to);
    };
    const SaveOutcome outcome = save(m_folder, entries, "Rom", hooks);
    // There are two errors and not three. The picture that failed in the first pass keeps its old
    // name and is not tried again in the second.
    QCOMPARE(errorNumbers(outcome.errors), (QStringList{"5", "5"}));
    QCOMPARE(outcome.errors[0].firstName, m_folder + "/a.jpg");
    QCOMPARE(outcome.errors[0].secondName, m_folder + "/TMP001.jpg");
    QCOMPARE(outcome.errors[1].firstName, m_folder + "/Rom003.jpg");
    QCOMPARE(outcome.errors[1].index, 2);
    QCOMPARE(outcome.pictures[0].FilePath, m_folder + "/a.jpg");
    QCOMPARE(outcome.pictures[1].FilePath, m_folder + "/Rom002.jpg");
    QCOMPARE(outcome.pictures[2].FilePath, m_folder + "/TMP003.jpg");
    // Settings and thumbnails follow the names the files really have.
    QCOMPARE(readBytes(m_folder + "/Fotoreel.txt"),
             QByteArray("a eins\r\nRom002 zwei\r\nTMP003 drei\r\n"));
    QCOMPARE(folderContents(m_folder).keys(),
             (QStringList{"Fotoreel.txt", "Mini/Rom002.bmp", "Mini/TMP003.bmp", "Mini/a.bmp",
                          "Rom002.jpg", "TMP003.jpg", "a.jpg"}));
}

void SaveOrderTest::vanishedFileIsReported()
{
    const QList<PictureEntry> entries =
        makePictureFolder(m_folder, {{"a.jpg", "eins"}, {"b.jpg", "zwei"}, {"c.jpg", ""}});
    // The file goes after the entries were made but before the save, as when another program
    // deletes it while the overview is open.
    QVERIFY(QFile::remove(m_folder + "/b.jpg"));
    const SaveOutcome outcome = save(m_folder, entries, "Rom");
    QCOMPARE(errorNumbers(outcome.errors), QStringList{QString::number(ENOENT)});
    QCOMPARE(outcome.errors[0].firstName, m_folder + "/b.jpg");
    // The vanished picture gets no metadata line, although its entry has settings. The others keep
    // the numbers of their positions, so there is a Rom003 but no Rom002.
    QCOMPARE(readBytes(m_folder + "/Fotoreel.txt"), QByteArray("Rom001 eins\r\n"));
    QCOMPARE(folderContents(m_folder).keys(),
             (QStringList{"Fotoreel.txt", "Mini/Rom001.bmp", "Mini/Rom003.bmp", "Mini/b.bmp",
                          "Rom001.jpg", "Rom003.jpg"}));
}

void SaveOrderTest::readOnlyFolderMovesNothing()
{
    // The pictures are made in a writable folder and then shown read-only through a mount on the
    // test folder, because the fixture itself could not write there afterwards. The entries are
    // built anew with the mounted paths, since those in `made` point to the source.
    const QString source = freshFolder("readonly-source");
    const QList<PictureEntry> made = makePictureFolder(source, {{"a.jpg", "eins"}, {"b.jpg", ""}});
    QVERIFY(!made.isEmpty());
    if (!bindMount(source, m_folder, true))
        QSKIP("needs bindfs, /dev/fuse and root");
    // A check that fails returns from the function, so the mount is released by a guard. Otherwise
    // the folder would stay mounted and could not be cleared away.
    const auto unmount = qScopeGuard([&] { unmountFuse(m_folder); });
    const QList<PictureEntry> entries{{m_folder + "/b.jpg", ""}, {m_folder + "/a.jpg", "eins"}};
    const QMap<QString, QByteArray> before = folderContents(m_folder);

    const SaveOutcome outcome = save(m_folder, entries, "Rom");
    // One error for two pictures: a read-only file system will refuse every move, so the save
    // stops at the first instead of showing a box for each file.
    QCOMPARE(errorNumbers(outcome.errors), QStringList{QString::number(EROFS)});
    QCOMPARE(outcome.pictures[0].FilePath, entries[0].FilePath);
    QCOMPARE(folderContents(m_folder), before);

    const DeletionOutcome deleted =
        deleteMarkedPictures({{m_folder + "/a.jpg", QString(DeletionMark)}}, 1, 0);
    // The deletion reports the same cause. It must not go on to treat the picture as deleted or to
    // report it as gone for good, and the folder is unchanged.
    QCOMPARE(errorNumbers(deleted.errors), QStringList{QString::number(EROFS)});
    QCOMPARE(deleted.errors[0].firstName, m_folder + "/a.jpg");
    QCOMPARE(folderContents(m_folder), before);
}

void SaveOrderTest::metaFileThatCannotBeWrittenIsKept_data()
{
    // What takes the metadata file's name, the cause, and the two names the box shows.
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("secondName");
    // A folder in the way gives an error without a file name of its own, so the box shows the
    // names of the last move, the second picture going from TMP002.jpg to Rom002.jpg.
    QTest::newRow("a folder") << "folder" << EISDIR << "Rom002.jpg" << "TMP002.jpg";
    // Not written through; the cause names the file, which is the metadata file.
    QTest::newRow("a link") << "link" << ELOOP << "Fotoreel.txt" << "";
}

void SaveOrderTest::metaFileThatCannotBeWrittenIsKept()
{
    QFETCH(QString, inTheWay);
    QFETCH(int, number);
    QFETCH(QString, firstName);
    QFETCH(QString, secondName);
    const QList<PictureEntry> entries =
        makePictureFolder(m_folder, {{"b.jpg", "zwei"}, {"a.jpg", ""}});
    // The target of the link lies outside the picture folder and has known contents. If the save
    // wrote through the link, these would change.
    const QString outside = freshFolder("meta-outside") + "/meta.txt";
    QVERIFY(writeBytes(outside, "outside"));
    if (inTheWay == "folder")
        QVERIFY(QDir(m_folder).mkdir(MetaFileName));
    else
        QVERIFY(QFile::link(outside, metaFilePath(m_folder)));
    const SaveOutcome outcome = save(m_folder, entries, "Rom");
    QCOMPARE(outcome.errors.size(), 1);
    const SaveError &error = outcome.errors[0];
    QCOMPARE(error.number, number);
    QCOMPARE(error.firstName, joinPath(m_folder, firstName));
    // For the link the second name is empty. The prompt still keeps its place as an empty line,
    // which is why two carriage returns follow the path in the text below.
    QCOMPARE(error.secondName, secondName.isEmpty() ? QString() : joinPath(m_folder, secondName));
    if (number == ELOOP)
        QVERIFY2(error.prompt().startsWith("Die Datei ist eine symbolische Verknüpfung; durch sie "
                                           "wird nicht geschrieben.\r" +
                                           metaFilePath(m_folder) + "\r\r"),
                 qPrintable(error.prompt()));
    // The pass went through both pictures and wrote the one line.
    QCOMPARE(QList<int>({error.index, error.metaLineCount, error.pictureCount}),
             QList<int>({1, 1, 2}));
    // The pictures already have their final names here, but no lines are reported, because the
    // metadata file was not written. A caller must not take the new settings for saved.
    QVERIFY(!outcome.metaLines);
    QCOMPARE(readBytes(m_folder + "/Rom001.jpg"), pictureBytes("b.jpg"));
    QCOMPARE(readBytes(outside), QByteArray("outside"));
    // The settings wait in the journal; the next opening of the folder writes them.
    QVERIFY(hasSaveJournal(m_folder));
    // Clears the way for both rows: rmdir removes the folder and fails on the link, which is then
    // removed as a file. The recovery can write the metadata file once the name is free.
    QVERIFY(QDir(m_folder).rmdir(MetaFileName) || QFile::remove(metaFilePath(m_folder)));
    const QString report = recoverInterruptedSave(m_folder);
    QVERIFY2(report.contains("2 von 2"), qPrintable(report));
    QCOMPARE(readBytes(m_folder + "/Fotoreel.txt"), QByteArray("Rom001 zwei\r\n"));
    QVERIFY(!hasSaveJournal(m_folder));
    // Two pictures, two thumbnails and the metadata file, so neither the journal nor a temporary
    // file of the write is left.
    QCOMPARE(folderContents(m_folder).size(), 5);
}

namespace {

// Files of the user's whose names look like the temporary files of a write, and one that is
// such a temporary file of ours.
const QStringList userLookalikes = {"Fotoreel.txt.backup", ".hidden.orig01",
                                    ".Fotoreel-Speichern.json.a1b2c3",
                                    ".fotoreel-write-0123ABCD", ".fotoreel-write-0123abc"};
// The prefix followed by eight lower-case hexadecimal digits. Two of the names above miss this by
// a little, one with capitals and one with seven digits, so they mark the edges of what the
// recovery may delete.
const QString ourLeftover = ".fotoreel-write-0123abcd";

// Writes each lookalike with its own name in the contents, so that a swapped or rewritten file
// would be noticed. It stops with false at the first file that cannot be written.
bool writeLookalikes(const QString &folder)
{
    for (const QString &name : userLookalikes) {
        if (!writeBytes(joinPath(folder, name), "the user's own " + name.toUtf8()))
            return false;
    }
    return writeBytes(joinPath(folder, ourLeftover), "half a metadata file");
}

// The journal of a save of `entries` in that order that has moved nothing yet.
SaveJournal journalBeforeFirstRename(const QString &folder, const QList<PictureEntry> &entries)
{
    SaveJournal journal;
    journal.prefix = "Rom";
    // The plan is made from the folder as it is at the call, so this must run before any file is
    // moved. Each entry is marked as unsettled, which leaves it to the recovery to find out where
    // its file is.
    for (const SaveRename &rename :
         planSave(folder, entries, "Rom", FolderNames::read(folder)).renames)
        journal.entries.append({rename, JournalPlace::Unsettled});
    return journal;
}

} // namespace

// Columns: the step after which the disk is full ("" before the save starts), and what the
// error box then shows: the file and the three numbers.
void SaveOrderTest::fullDiskKeepsMetaFile_data()
{
    QTest::addColumn<QString>("fullAfter");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QList<int>>("numbers");
    QTest::newRow("no room for the journal")
        << QString() << QString(SaveJournalName) << QList<int>({0, 0, 3});
    // The disk fills up after the last picture has its final name. The error then shows index 2,
    // the two lines that were to be written and three pictures, whereas in the first row nothing
    // has been moved and the first two numbers are 0.
    QTest::newRow("full before the metadata file")
        << QString("Rom003.jpg") << QString("Rom003.jpg") << QList<int>({2, 2, 3});
}

void SaveOrderTest::fullDiskKeepsMetaFile()
{
    QFETCH(QString, fullAfter);
    QFETCH(QString, firstName);
    QFETCH(QList<int>, numbers);
    // A small disk of its own is needed, because filling the one that holds the temporary folder
    // would disturb everything else on it. Where it cannot be mounted the test is skipped with the
    // reason.
    SmallDisk disk(256);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString folder = disk.filePath("Bilder");
    QVERIFY(QDir().mkdir(folder));
    // The pictures have no thumbnails, so no move of a bitmap is needed after Rom003.jpg. In this
    // order c.jpg becomes Rom001 and b.jpg becomes Rom003, the two with settings.
    const QList<PictureEntry> entries = makePictureFolder(
        folder, {{"c.jpg", "Am Meer", false}, {"a.jpg", "", false}, {"b.jpg", "Rom", false}});
    const QByteArray old = "a Hafen\r\nb Rom\r\n";
    QVERIFY(writeBytes(metaFilePath(folder), old));
    // For the first row the disk is filled before the save begins, so even the journal cannot be
    // written. The other row fills it from the hook instead.
    if (fullAfter.isEmpty())
        QVERIFY(disk.leaveFree(0));
    SaveHooks hooks;
    hooks.afterStep = [&](const QString &step) {
        // The step text begins with the action and ends with the target name. Both are tested, so
        // the disk is filled after the rename to that name and not after another step that
        // mentions it.
        if (!fullAfter.isEmpty() && step.startsWith("rename") && step.endsWith(fullAfter))
            QVERIFY(disk.leaveFree(0));
    };

    const SaveOutcome outcome = save(folder, entries, "Rom", hooks);
    QVERIFY(!outcome.errors.isEmpty());
    const SaveError &error = outcome.errors.first();
    QCOMPARE(error.number, ENOSPC);
    // The cause comes first; a save that stops before its second pass says how it ends.
    QVERIFY2(error.description.startsWith("Auf dem Datenträger ist kein Platz mehr frei."),
             qPrintable(error.description));
    QCOMPARE(error.firstName, joinPath(folder, firstName));
    QCOMPARE(QList<int>({error.index, error.metaLineCount, error.pictureCount}), numbers);
    QVERIFY(!outcome.complete);
    // The old file must still be whole. Had it been opened for writing in place, the full disk
    // would have left it empty or cut off; the check for leftovers then makes sure that the
    // half-written new file is gone too.
    QCOMPARE(readBytes(metaFilePath(folder)), old);
    const QStringList leftovers = QDir(folder).entryList({".fotoreel-write-*"},
                                                          QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers, QStringList());

    // Nothing typed is lost: with room again, opening the folder writes the new file.
    QVERIFY(QFile::remove(disk.filePath(".smalldisk-filler")));
    (void)recoverInterruptedSave(folder);
    // Checked for the second row, where the journal could be written before the disk was full and
    // holds the settings. In the first row no save had started, so there is nothing to finish.
    if (!fullAfter.isEmpty())
        QCOMPARE(readBytes(metaFilePath(folder)), QByteArray("Rom001 Am Meer\r\nRom003 Rom\r\n"));
}

void SaveOrderTest::refusesWhileAnInterruptedSaveWaits()
{
    const QList<PictureEntry> entries = makePictureFolder(m_folder, {{"b.jpg", ""}, {"a.jpg", ""}});
    QVERIFY(writeLookalikes(m_folder));
    // An empty object is valid JSON but not a usable journal. Its presence is enough to refuse a
    // save with EEXIST, before the contents matter; the recovery then has to read it and fails.
    QVERIFY(writeBytes(saveJournalPath(m_folder), "{}"));
    const QMap<QString, QByteArray> before = folderContents(m_folder);
    const SaveOutcome outcome = save(m_folder, entries, "Rom");
    QCOMPARE(errorNumbers(outcome.errors), QStringList{QString::number(EEXIST)});
    QCOMPARE(folderContents(m_folder), before);
    // A journal that cannot be read is left alone, and so is every file, even a leftover of
    // ours: the text says that no file was changed.
    const QString report = recoverInterruptedSave(m_folder);
    QVERIFY2(report.contains(SaveJournalName) && report.contains("keine Datei wurde verändert"),
             qPrintable(report));
    QCOMPARE(folderContents(m_folder), before);
}

void SaveOrderTest::removesOnlyLeftoversOfOurWrites_data()
{
    QTest::addColumn<bool>("journal");
    QTest::newRow("no journal") << false;
    QTest::newRow("a journal") << true;
}

void SaveOrderTest::removesOnlyLeftoversOfOurWrites()
{
    QFETCH(bool, journal);
    const QList<PictureEntry> entries = makePictureFolder(m_folder, {{"b.jpg", ""}, {"a.jpg", ""}});
    QVERIFY(writeLookalikes(m_folder));
    // The thumbnails are written in the same way as the other files, so a cut-off write can also
    // remain in the cache folder, and the recovery must look there too.
    QVERIFY(writeBytes(m_folder + "/Mini/.fotoreel-write-89abcdef", "half a bitmap"));
    if (journal)
        QVERIFY(writeSaveJournal(m_folder, journalBeforeFirstRename(m_folder, entries)));

    const QString report = recoverInterruptedSave(m_folder);
    // Tidying up alone is not worth a message: without a journal the report is empty although
    // leftovers were removed. With one, the finished save is reported.
    QCOMPARE(report.isEmpty(), !journal);
    QMap<QString, QByteArray> expected = {{"Mini/a.bmp", thumbnailBytes("a.jpg")},
                                          {"Mini/b.bmp", thumbnailBytes("b.jpg")},
                                          {"a.jpg", pictureBytes("a.jpg")},
                                          {"b.jpg", pictureBytes("b.jpg")}};
    // With a journal the save is carried out from its start: b.jpg comes first and becomes Rom001,
    // a.jpg becomes Rom002. No metadata file is expected, because neither picture has settings,
    // and the journal itself is gone.
    if (journal)
        expected = {{"Mini/Rom001.bmp", thumbnailBytes("b.jpg")},
                    {"Mini/Rom002.bmp", thumbnailBytes("a.jpg")},
                    {"Rom001.jpg", pictureBytes("b.jpg")},
                    {"Rom002.jpg", pictureBytes("a.jpg")}};
    for (const QString &name : userLookalikes)
        expected.insert(name, "the user's own " + name.toUtf8());
    QCOMPARE(folderContents(m_folder), expected);
}

void SaveOrderTest::refusesJournalNamingOwnFiles_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    // The control row: the same journal without a change is accepted and carried out. It shows
    // that the other rows are refused for the one name they replace and not for some fault in the
    // journal as built here.
    QTest::newRow("as planned") << "" << "" << false;
    QTest::newRow("onto .hidden") << "final" << ".hidden" << true;
    QTest::newRow("onto the metadata file") << "final" << "Fotoreel.txt" << true;
    QTest::newRow("through the metadata file") << "temporary" << "FOTOREEL.TXT" << true;
    QTest::newRow("the cache as a picture") << "old" << "mini" << true;
    QTest::newRow("onto the journal") << "final" << ".fotoreel-speichern.JSON" << true;
    QTest::newRow("onto a write of ours") << "temporary" << ".fotoreel-write-0123abcd" << true;
    // Names are refused in any letter case, which is stricter than the removal of leftovers: there
    // a name in capitals is taken for the user's own and is kept. On a file system that ignores
    // case the two would be one file.
    QTest::newRow("a write of ours in capitals") << "final" << ".FOTOREEL-WRITE-0123ABCD" << true;
    QTest::newRow("another picture's thumbnail") << "oldThumbnail" << "victim.bmp" << true;
    QTest::newRow("a thumbnail out of the cache") << "temporaryThumbnail" << ".." << true;
    QTest::newRow("a thumbnail named like a file of ours")
        << "temporaryThumbnail" << ".hidden" << true;
}

// A journal edited by hand must not rename a picture over the program's own files, nor take
// one of them for a picture or a thumbnail: it is refused as a whole, and nothing changes.
void SaveOrderTest::refusesJournalNamingOwnFiles()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    const QList<PictureEntry> entries =
        makePictureFolder(m_folder, {{"b.jpg", "zwei", true, true}, {"a.jpg", "eins"}});
    QVERIFY(writeMetaLines(m_folder, {"b zwei", "a eins"}).ok);
    QVERIFY(writeBytes(m_folder + "/Mini/victim.bmp", "another picture's thumbnail"));
    SaveJournal journal = journalBeforeFirstRename(m_folder, entries);
    // Refers to the second entry inside the journal, not to a copy, and the table below points to
    // its fields. An assignment through them changes what is written, and the list must not grow
    // while they are in use.
    SaveRename &names = journal.entries[1].names;
    const QHash<QString, QString *> fields = {{"old", &names.oldName},
                                             {"temporary", &names.temporaryName},
                                             {"final", &names.finalName},
                                             {"oldThumbnail", &names.oldThumbnail},
                                             {"temporaryThumbnail", &names.temporaryThumbnail}};
    // The field must be one of the five keys of the table, as value() gives a null pointer for any
    // other. The row "as planned" has no field and skips the change.
    if (!field.isEmpty())
        *fields.value(field) = name;
    // The thumbnail has to match the old name, so it is changed along with it: "mini" gets
    // "mini.bmp". Otherwise the journal could be refused for the mismatch, which has its own row,
    // and the name itself would remain unchecked.
    if (field == "old")
        names.oldThumbnail = FileTitle(name) + ".bmp";
    QVERIFY(writeSaveJournal(m_folder, journal));
    const QMap<QString, QByteArray> before = folderContents(m_folder);

    const QString report = recoverInterruptedSave(m_folder);
    if (!refused) {
        // The accepted journal is carried out for both files, so the folder has changed and the
        // comparison below does not apply.
        QVERIFY2(report.contains("2 von 2"), qPrintable(report));
        return;
    }
    QVERIFY2(report.contains("nicht lesen"), qPrintable(report));
    QCOMPARE(folderContents(m_folder), before);
}

// "Mini" is the program's cache: a bitmap under a name a picture takes that is not that
// picture's own (left from elsewhere) gives way to the picture's own, or goes when the
// picture has none; the bitmap of a picture that keeps its name stays.
void SaveOrderTest::strangeThumbnailsGiveWay()
{
    // By position x becomes 001, Rom003 should become 002, w 003 and y 004. The stale bitmaps
    // stand at the final names of x and y and at the name under which w comes to rest; y has no
    // bitmap of its own.
    const QList<PictureEntry> entries = makePictureFolder(
        m_folder, {{"x.jpg", ""}, {"Rom003.jpg", ""}, {"w.jpg", ""}, {"y.jpg", "", false}});
    QVERIFY(writeBytes(m_folder + "/Mini/Rom001.bmp", "stale"));
    QVERIFY(writeBytes(m_folder + "/Mini/Rom004.bmp", "stale"));
    QVERIFY(writeBytes(m_folder + "/Mini/TMP003.bmp", "stale"));
    // Rom003.jpg cannot move: it keeps its name and its bitmap, and w.jpg, which was to get
    // that name, keeps its temporary one.
    SaveHooks hooks;
    hooks.rename = [&](const QString &from, const QString &to) -> FileResult {
        if (from.endsWith("/Rom003.jpg"))
            return FileResult{false, EACCES, "Zugriff verweigert."};
        return renameFile(from, to);
    };
    const SaveOutcome outcome = save(m_folder, entries, "Rom", hooks);
    // The first error is the refused move of Rom003.jpg in the first pass, the second the occupied
    // name for w.jpg in the second pass. Unlike a read-only disk, a refusal for one file does not
    // stop the save.
    QCOMPARE(errorNumbers(outcome.errors),
             (QStringList{QString::number(EACCES), QString::number(EEXIST)}));
    // The stale Rom004.bmp is gone without a replacement, as it would otherwise show a wrong
    // picture for y. Rom003.bmp stays, because its picture kept its name.
    QCOMPARE(folderContents(m_folder),
             (QMap<QString, QByteArray>{{"Rom001.jpg", pictureBytes("x.jpg")},
                                        {"Rom003.jpg", pictureBytes("Rom003.jpg")},
                                        {"TMP003.jpg", pictureBytes("w.jpg")},
                                        {"Rom004.jpg", pictureBytes("y.jpg")},
                                        {"Mini/Rom001.bmp", thumbnailBytes("x.jpg")},
                                        {"Mini/Rom003.bmp", thumbnailBytes("Rom003.jpg")},
                                        {"Mini/TMP003.bmp", thumbnailBytes("w.jpg")}}));
}

// A "Mini" that links to another folder is read, never written: neither the deletion of a
// marked picture, nor the save, nor a recovery changes a file there.
void SaveOrderTest::linkedCacheIsOnlyRead()
{
    const QList<PictureEntry> entries = makePictureFolder(
        m_folder, {{"a.jpg", "", false}, {"b.jpg", "", false}, {"c.jpg", "", false}});
    const QString outside = freshFolder("linked-cache");
    // These are the names that a save would touch if the folder were the real cache: bitmaps to
    // delete or move, finals to overwrite, a temporary name, and a leftover of a write that a
    // recovery would remove.
    for (const QString name : {"a.bmp", "b.bmp", "c.bmp", "Rom001.bmp", "Rom002.bmp",
                               "Rom001.tmp", "victim.bmp", ".fotoreel-write-0123abcd"})
        QVERIFY(writeBytes(outside + "/" + name, "outside " + name.toUtf8()));
    QVERIFY(QFile::link(outside, m_folder + "/Mini"));
    const QMap<QString, QByteArray> untouched = folderContents(outside);

    const DeletionOutcome deleted =
        deleteMarkedPictures({{entries[2].FilePath, QString(DeletionMark)}}, 1, 0);
    QCOMPARE(deleted.trashed, 1);
    QVERIFY(deleted.errors.isEmpty());
    QCOMPARE(folderContents(outside), untouched);

    QVERIFY(save(m_folder, {entries[1], entries[0]}, "Rom").errors.isEmpty());
    QCOMPARE(readBytes(m_folder + "/Rom001.jpg"), pictureBytes("b.jpg"));
    QCOMPARE(folderContents(outside), untouched);

    // A journal whose thumbnails are the files in the linked folder.
    const QList<PictureEntry> saved{{m_folder + "/Rom002.jpg", ""}, {m_folder + "/Rom001.jpg", ""}};
    QVERIFY(writeSaveJournal(m_folder, journalBeforeFirstRename(m_folder, saved)));
    const QString report = recoverInterruptedSave(m_folder);
    QVERIFY2(report.contains("2 von 2"), qPrintable(report));
    QCOMPARE(readBytes(m_folder + "/Rom001.jpg"), pictureBytes("a.jpg"));
    QCOMPARE(folderContents(outside), untouched);
}

// A save that stops after its first pass (the card turned read-only) says that pictures wait
// under temporary names and that the overview finishes it; and the next opening does.
void SaveOrderTest::stoppedSaveSaysHowItEnds()
{
    SmallDisk disk(1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString folder = disk.filePath("Bilder");
    QVERIFY(QDir().mkdir(folder));
    const QList<PictureEntry> entries =
        makePictureFolder(folder, {{"a.jpg", "eins"}, {"b.jpg", ""}, {"c.jpg", "drei"}});
    const SavePlan plan = planSave(folder, {entries[2], entries[1], entries[0]}, "Rom",
                                   FolderNames::read(folder));
    // The temporary bitmap of the last picture, taken here as the end of the first pass. At that
    // moment every picture has a temporary name and none has its final one.
    const QString lastStep = plan.renames.last().temporaryThumbnail;
    SaveHooks hooks;
    hooks.afterStep = [&](const QString &step) {
        if (step.endsWith("/" + lastStep))
            QVERIFY(disk.setReadOnly(true));
    };
    const SaveOutcome outcome = applySave(plan, 0, hooks);
    // The disk is made writable again before the checks, as the recovery needs to write and a
    // failed check would leave the function here.
    QVERIFY(disk.setReadOnly(false));

    QCOMPARE(errorNumbers(outcome.errors), QStringList{QString::number(EROFS)});
    const QString prompt = outcome.errors[0].prompt();
    // The text names the number of files that wait and one example, so the user can recognise them
    // in the folder. The three waiting files are the pictures; their bitmaps are not counted.
    QVERIFY2(prompt.contains("3 von 3 Dateien tragen noch einen vorläufigen Namen (wie "
                             "„TMP001.jpg“)") &&
                 prompt.contains("wenn die Übersicht den Ordner wieder öffnet"),
             qPrintable(prompt));
    QCOMPARE(outcome.pictures[0].FilePath, folder + "/TMP001.jpg");
    QVERIFY(!outcome.complete);

    // The recovery starts from the second pass and takes the settings from the journal: c.jpg
    // becomes Rom001 with "drei" and a.jpg becomes Rom003 with "eins". All three pictures are
    // counted in its report.
    const QString report = recoverInterruptedSave(folder);
    QVERIFY2(report.contains("3 von 3"), qPrintable(report));
    QCOMPARE(folderContents(folder),
             (QMap<QString, QByteArray>{{"Rom001.jpg", pictureBytes("c.jpg")},
                                        {"Rom002.jpg", pictureBytes("b.jpg")},
                                        {"Rom003.jpg", pictureBytes("a.jpg")},
                                        {"Mini/Rom001.bmp", thumbnailBytes("c.jpg")},
                                        {"Mini/Rom002.bmp", thumbnailBytes("b.jpg")},
                                        {"Mini/Rom003.bmp", thumbnailBytes("a.jpg")},
                                        {"Fotoreel.txt", "Rom001 drei\r\nRom003 eins\r\n"}}));
}

// Runs without a GUI application, so these tests need no display; they deal with files and values
// and open no window.
QTEST_GUILESS_MAIN(SaveOrderTest)
#include "tst_saveorder.moc"
