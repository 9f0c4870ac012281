// SPDX-License-Identifier: GPL-3.0-or-later
// A save cut short at any moment, then the folder opened again: every picture is there with
// its bytes, nothing is overwritten, and the journal finishes the save.
//
// The save runs in a child process (fork) that is killed with SIGKILL: after each single
// rename and file write in turn, and at random moments. The test then recovers the folder as
// the overview does when it opens it.

#include "edit/savejournal.h"
#include "edit/saveorder.h"
#include "meta/settingstext.h"
#include "platform/events.h"
#include "support/fixtures.h"
#include "support/savefolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Pictures saved with the prefix they already have, in another order: every final name is
// another picture's old name. One is locked, one has no thumbnail, one is a video with "MPG",
// and the user keeps a file of our first temporary name.
const QList<FixturePicture> samePrefix = {
    {"Rom001.jpg", "Am Strand *P=5"}, {"Rom002.MPG", "", true, true}, {"Rom003.jpg", "Hafen"},
    {"Rom004.jpg", "", false},        {"Rom005.JPG", " *E=C"},        {"Rom006.jpg", "Ende *D"},
};
const QList<int> newOrder = {4, 0, 5, 1, 3, 2};

// Scattered names with a foreign file under one final name, and bitmaps in "Mini" left from
// elsewhere under two final names: one of a picture without a bitmap of its own, one of a
// picture with one.
const QList<FixturePicture> blocked = {
    {"IMG_7.JPG", "sieben"},
    {"IMG_3.JPG", "drei", true, true},
    {"IMG_5.JPG", ""},
    {"IMG_1.JPG", "eins", false},
};

// A phone's folder: two Live Photos (one locked, with its clip locked too), two pictures of
// one base name that share a bitmap in "Mini", and a long video.
const QList<FixturePicture> phone = {
    {"IMG_1.HEIC", "Strand"},      {"IMG_2.JPG", "Garten"},  {"IMG_2.HEIC", "Garten"},
    {"IMG_3.jpg", "", true, true}, {"MVI_4.mp4", "", false},
};
const QList<FixturePicture> phoneClips = {{"IMG_1.MOV", ""}, {"IMG_3.mov", "", false, true}};

// Names from a memory card in Latin-1 and other bytes that are not UTF-8, beside the valid
// name of the replacement character: the journal must keep every name's bytes.
const QList<FixturePicture> notUtf8 = {
    {pathFromBytes("caf\xE9.jpg"), "Am Meer"},
    {pathFromBytes("\xFF.jpg"), "Hafen"},
    {pathFromBytes("\xEF\xBF\xBD.jpg"), "", true, true},
    {pathFromBytes("\xFF\xFE.jpg"), "", false},
    {pathFromBytes("\xC3(.JPG"), " *E=C"},
};

struct Scenario
{
    QList<FixturePicture> pictures;
    QList<int> order;
    QString prefix;
    QMap<QString, QByteArray> foreign; // files the save must leave as they are
    QStringList stale;                 // bitmaps in "Mini" that belong to no picture
    QList<FixturePicture> clips = {};  // Live Photo clips beside the pictures
    // Nothing stands in the way of a final name: a recovery ends where a whole save ends.
    bool endsAsWhole = true;
};

Scenario scenario(const QString &name)
{
    if (name == "blocked")
        return {blocked,
                {3, 1, 2, 0},
                "Rom",
                {{"Rom003.jpg", "foreign picture"}},
                {"Rom001.bmp", "Rom002.bmp"},
                {},
                false};
    if (name == "not UTF-8")
        return {notUtf8, {3, 0, 4, 1, 2}, "Rom", {{"TMP001.jpg", "the user's own"}}, {}};
    if (name == "live photos")
        return {phone, {4, 2, 0, 3, 1}, "Rom", {{"TMP003.HEIC", "the user's own"}}, {}, phoneClips};
    return {samePrefix, newOrder, "Rom", {{"TMP001.jpg", "the user's own"}}, {}};
}

// The bytes of a picture or clip of the plan.
QByteArray bytesOf(const SaveRename &rename)
{
    return rename.clip ? movieBytes(2000, rename.oldName) : pictureBytes(rename.oldName);
}

// Makes the scenario's folder and returns the plan of its save.
SavePlan prepare(const QString &folder, const Scenario &s)
{
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        return {};
    const QList<PictureEntry> entries = makePictureFolder(folder, s.pictures);
    for (auto it = s.foreign.begin(); it != s.foreign.end(); ++it) {
        if (!writeBytes(joinPath(folder, it.key()), it.value()))
            return {};
    }
    for (const FixturePicture &clip : s.clips) {
        const QString path = joinPath(folder, clip.name);
        if (!writeBytes(path, movieBytes(2000, clip.name)) ||
            (clip.locked && !setHidden(path, true)))
            return {};
    }
    for (const QString &name : s.stale) {
        if (!writeBytes(joinPath(folder, "Mini/" + name), "stale bitmap"))
            return {};
    }
    if (!writeBytes(joinPath(folder, "Fotoreel.txt"), "Rom001 alt\r\n"))
        return {};
    QList<PictureEntry> kept;
    for (int i : s.order)
        kept.append(entries[i]);
    return planSave(folder, kept, s.prefix, FolderNames::read(folder));
}

// Runs the save in a child process that kills itself after `step` steps (never with 0).
// Returns the child's wait status.
int saveInChild(const SavePlan &plan, int step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int steps = 0;
        SaveHooks hooks;
        hooks.afterStep = [&](const QString &) {
            if (++steps == step)
                ::kill(::getpid(), SIGKILL);
        };
        (void)applySave(plan, 1, hooks);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The order of the lines of ".hidden" depends on the order in which locks moved.
QMap<QString, QByteArray> withSortedHiddenList(QMap<QString, QByteArray> contents)
{
    if (contents.contains(".hidden")) {
        QList<QByteArray> lines = contents[".hidden"].split('\n');
        std::sort(lines.begin(), lines.end());
        contents[".hidden"] = lines.join('\n');
    }
    return contents;
}

} // namespace

class SaveRecoveryTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedAfterEachStep_data();
    void killedAfterEachStep();
    void recoveryKilledAfterEachStep();
    void killedAtRandomMoments_data();
    void killedAtRandomMoments();
    void journalMovesOnlyItsPictures_data();
    void journalMovesOnlyItsPictures();

private:
    // Every picture once, with its bytes, under one of the names the journal gave it; the
    // foreign files as they were; settings and thumbnails under the pictures' real names, each
    // the picture's own; no journal and nothing of ours left over.
    void verifyFolder(const QString &folder, const SavePlan &plan, const Scenario &s);

    QTemporaryDir m_root;
};

void SaveRecoveryTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    setWaitScale(0.01);
}

void SaveRecoveryTest::verifyFolder(const QString &folder, const SavePlan &plan, const Scenario &s)
{
    QMap<QString, QByteArray> contents = folderContents(folder);
    QVERIFY(!hasSaveJournal(folder));
    for (auto it = s.foreign.begin(); it != s.foreign.end(); ++it)
        QCOMPARE(contents.take(it.key()), it.value());
    QStringList lines;
    for (int i = 0; i < plan.renames.size(); ++i) {
        const SaveRename &r = plan.renames[i];
        const QByteArray bytes = bytesOf(r);
        QString where;
        for (const QString &name : {r.oldName, r.temporaryName, r.finalName}) {
            if (contents.value(name) == bytes)
                where = name;
        }
        QVERIFY2(!where.isEmpty(), qPrintable(r.oldName + " is lost"));
        contents.remove(where);
        if (r.clip) {
            QVERIFY2(FileTitle(where) == FileTitle(r.oldName) || where == r.finalName,
                     qPrintable(r.oldName + " is not beside its picture: " + where));
            const auto clip =
                std::find_if(s.clips.begin(), s.clips.end(),
                             [&](const FixturePicture &c) { return c.name == r.oldName; });
            QCOMPARE(isHidden(joinPath(folder, where)), clip->locked);
            continue;
        }
        const QString thumbnail = "Mini/" + FileTitle(where) + ".bmp";
        const FixturePicture &picture = s.pictures[s.order[i]];
        // Pictures of one base name have no bitmap: theirs was neither's.
        if (picture.thumbnail && !r.oldThumbnail.isEmpty())
            QCOMPARE(contents.take(thumbnail), thumbnailBytes(r.oldName));
        QCOMPARE(isHidden(joinPath(folder, where)), picture.locked);
        if (hasSettings(r.settings))
            lines << FileTitle(where) + ' ' + r.settings;
    }
    QCOMPARE(contents.take("Fotoreel.txt"), (lines.join("\r\n") + "\r\n").toUtf8());
    contents.remove(".hidden");
    QCOMPARE(contents, (QMap<QString, QByteArray>{}));
}

void SaveRecoveryTest::killedAfterEachStep_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("step");
    for (const char *name : {"same prefix", "blocked", "live photos", "not UTF-8"}) {
        // A save that is not cut short counts its steps.
        const Scenario s = scenario(name);
        const QString folder = m_root.filePath("count");
        int steps = 0;
        const SaveOutcome outcome =
            applySave(prepare(folder, s), 1, {{}, [&](const QString &) { ++steps; }});
        QVERIFY(outcome.pictures.size() == s.order.size());
        for (int step = 1; step <= steps + 1; ++step)
            QTest::addRow("%s, after step %d", name, step) << QString(name) << step;
    }
}

void SaveRecoveryTest::killedAfterEachStep()
{
    QFETCH(QString, name);
    QFETCH(int, step);
    const Scenario s = scenario(name);

    // The folder as a save that runs to its end leaves it.
    const QString whole = m_root.filePath("whole");
    const SavePlan wholePlan = prepare(whole, s);
    (void)applySave(wholePlan, 1);
    const QMap<QString, QByteArray> expected = folderContents(whole);
    // A clip ends beside its picture's new name.
    for (const SaveRename &r : wholePlan.renames) {
        if (r.clip)
            QCOMPARE(expected.value(r.finalName), movieBytes(2000, r.oldName));
    }

    const QString folder = m_root.filePath("killed");
    const SavePlan plan = prepare(folder, s);
    const int status = saveInChild(plan, step);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    QVERIFY(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    const bool journal = hasSaveJournal(folder);
    QVERIFY(killed || !journal);

    const QString report = recoverInterruptedSave(folder);
    QCOMPARE(report.isEmpty(), !journal);
    verifyFolder(folder, plan, s);
    // Without a foreign file in the way the recovery ends where the whole save ends.
    if (s.endsAsWhole) {
        QCOMPARE(withSortedHiddenList(folderContents(folder)), withSortedHiddenList(expected));
        if (journal)
            QVERIFY2(report.contains(QString("%1 von %1").arg(plan.renames.size())),
                     qPrintable(report));
    }
}

// The recovery is cut short too, after each of its steps, and the next opening finishes it.
void SaveRecoveryTest::recoveryKilledAfterEachStep()
{
    const Scenario s = scenario("same prefix");
    const QString whole = m_root.filePath("whole");
    (void)applySave(prepare(whole, s), 1);
    const QMap<QString, QByteArray> expected = folderContents(whole);
    const QString folder = m_root.filePath("recovery");
    // Cut short in the first pass, and in the second.
    for (const int saveStep : {5, 18}) {
        for (int step = 1;; ++step) {
            const SavePlan plan = prepare(folder, s);
            QVERIFY(WIFSIGNALED(saveInChild(plan, saveStep)));
            const pid_t child = ::fork();
            if (child == 0) {
                int steps = 0;
                (void)recoverInterruptedSave(folder, {{}, [&](const QString &) {
                                                          if (++steps == step)
                                                              ::kill(::getpid(), SIGKILL);
                                                      }});
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            (void)recoverInterruptedSave(folder);
            verifyFolder(folder, plan, s);
            QCOMPARE(withSortedHiddenList(folderContents(folder)), withSortedHiddenList(expected));
            if (WIFEXITED(status))
                break;
        }
    }
}

void SaveRecoveryTest::killedAtRandomMoments_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::newRow("free") << false;
    QTest::newRow("a final name taken") << true;
}

void SaveRecoveryTest::killedAtRandomMoments()
{
    QFETCH(bool, blocked);
    // More pictures, so that a kill lands inside renames and writes as well as between them.
    Scenario s{{}, {}, "Bild", {{"TMP003.jpg", "the user's own"}}, {}};
    if (blocked)
        s.foreign.insert("Bild010.jpg", "foreign picture");
    for (int i = 0; i < 60; ++i) {
        s.pictures.append({QString("IMG_%1.JPG").arg(i, 2, 10, QChar('0')),
                           i % 4 == 0 ? QString("Bild %1").arg(i) : QString(), i % 5 != 0,
                           i % 7 == 0});
        s.order.prepend(i);
    }
    // The shortest of three whole saves: a kill at a random moment up to it lands inside.
    const QString whole = m_root.filePath("random-whole");
    qint64 duration = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        const SavePlan wholePlan = prepare(whole, s);
        QElapsedTimer timer;
        timer.start();
        (void)applySave(wholePlan, 0);
        duration = std::min(duration, timer.nsecsElapsed() / 1000);
    }
    const QMap<QString, QByteArray> expected = folderContents(whole);

    int killedRuns = 0;
    for (int run = 0; run < 40; ++run) {
        const QString folder = m_root.filePath("random");
        const SavePlan plan = prepare(folder, s);
        const QMap<QString, QByteArray> before = folderContents(folder);
        const pid_t child = ::fork();
        if (child == 0) {
            (void)applySave(plan, 0);
            ::_exit(0);
        }
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(duration + 1)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        killedRuns += WIFSIGNALED(status);
        const bool journal = hasSaveJournal(folder);
        const QString report = recoverInterruptedSave(folder);
        QCOMPARE(report.isEmpty(), !journal);
        if (!journal && folderContents(folder) == before)
            continue; // killed before the journal was written: nothing had moved
        verifyFolder(folder, plan, s);
        if (!blocked)
            QCOMPARE(withSortedHiddenList(folderContents(folder)), withSortedHiddenList(expected));
    }
    qInfo("save of 60 pictures: %lld us; killed %d of 40 runs", duration, killedRuns);
    QVERIFY(killedRuns >= 10);
}

using Files = QMap<QString, QByteArray>;

void SaveRecoveryTest::journalMovesOnlyItsPictures_data()
{
    // A journal of one picture, edited by hand or left from long ago, over the folder `files`:
    // its step, its old, temporary and final names, whose file it identifies ("" none, as in
    // journals of earlier versions; "gone" a file no longer there; "name@s" the file with a
    // modification time s seconds earlier than it has), and the folder afterwards
    // (as it was when empty; the picture's settings are written under the name it has) with a
    // text the report holds.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("identityOf");
    QTest::addColumn<Files>("after");
    QTest::addColumn<QString>("said");
    const Files ab{{"a.jpg", "the user's a"}, {"b.jpg", "the user's b"}};
    const Files inTemporary{{"TMP001.jpg", "the picture"}};
    const QByteArray settingsA = "a Am Strand\r\n", settingsRom = "Rom001 Am Strand\r\n";
    const QString other = "Unter „%1“ liegt eine andere Datei";
    const QString earlier = "Das Protokoll einer früheren Version sagt nicht";
    QTest::newRow("first pass, temporary name the user's file")
        << "temporary" << QStringList{"a.jpg", "b.jpg", "X001.jpg"} << ab << "a.jpg"
        << Files{{"a.jpg", "the user's a"}, {"b.jpg", "the user's b"}, {"Fotoreel.txt", settingsA}}
        << "„a.jpg“ behält seinen alten Namen";
    QTest::newRow("second pass, temporary name the user's file")
        << "final" << QStringList{"z.jpg", "a.jpg", "b.jpg"} << ab << "gone" << Files{}
        << other.arg("a.jpg");
    QTest::newRow("second pass, the picture replaced under its name")
        << "final" << QStringList{"a.jpg", "TMP001.jpg", "Rom001.jpg"} << inTemporary << "gone"
        << Files{} << other.arg("TMP001.jpg");
    QTest::newRow("second pass, the picture under its temporary name")
        << "final" << QStringList{"a.jpg", "TMP001.jpg", "Rom001.jpg"} << inTemporary
        << "TMP001.jpg" << Files{{"Rom001.jpg", "the picture"}, {"Fotoreel.txt", settingsRom}}
        << "1 von 1";
    // A card read by a computer in another time zone shows FAT's local times shifted.
    QTest::newRow("second pass, the card read an hour off")
        << "final" << QStringList{"a.jpg", "TMP001.jpg", "Rom001.jpg"} << inTemporary
        << "TMP001.jpg@3600" << Files{{"Rom001.jpg", "the picture"}, {"Fotoreel.txt", settingsRom}}
        << "1 von 1";
    QTest::newRow("second pass, the picture changed a second later")
        << "final" << QStringList{"a.jpg", "TMP001.jpg", "Rom001.jpg"} << inTemporary
        << "TMP001.jpg@1" << Files{} << other.arg("TMP001.jpg");
    QTest::newRow("first pass, the picture under its old name")
        << "temporary" << QStringList{"a.jpg", "TMP001.jpg", "Rom001.jpg"} << ab << "a.jpg"
        << Files{{"Rom001.jpg", "the user's a"}, {"b.jpg", "the user's b"},
                 {"Fotoreel.txt", settingsRom}}
        << "1 von 1";
    // Without identity a name is trusted only where a save can have left it.
    QTest::newRow("earlier version, first pass, both names taken")
        << "temporary" << QStringList{"a.jpg", "b.jpg", "X001.jpg"} << ab << "" << Files{}
        << earlier;
    QTest::newRow("earlier version, second pass, not a temporary name of ours")
        << "final" << QStringList{"z.jpg", "a.jpg", "b.jpg"} << ab << "" << Files{} << earlier;
    QTest::newRow("earlier version, second pass, the picture under its temporary name")
        << "final" << QStringList{"a.jpg", "TMP001.jpg", "Rom001.jpg"} << inTemporary << ""
        << Files{{"Rom001.jpg", "the picture"}, {"Fotoreel.txt", settingsRom}} << "1 von 1";
    QTest::newRow("earlier version, first pass, the picture under its old name")
        << "temporary" << QStringList{"a.jpg", "TMP001.jpg", "Rom001.jpg"} << ab << ""
        << Files{{"Rom001.jpg", "the user's a"}, {"b.jpg", "the user's b"},
                 {"Fotoreel.txt", settingsRom}}
        << "1 von 1";
}

// The recovery moves a name only when the file under it is the journal's picture.
void SaveRecoveryTest::journalMovesOnlyItsPictures()
{
    QFETCH(QString, step);
    QFETCH(QStringList, names);
    QFETCH(Files, files);
    QFETCH(QString, identityOf);
    QFETCH(Files, after);
    QFETCH(QString, said);
    const QString folder = m_root.filePath("edited");
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    for (auto it = files.begin(); it != files.end(); ++it)
        QVERIFY(writeBytes(joinPath(folder, it.key()), it.value()));
    JournalEntry entry;
    entry.names.oldName = names[0];
    entry.names.temporaryName = names[1];
    entry.names.finalName = names[2];
    entry.names.settings = "Am Strand";
    if (identityOf == "gone") {
        const QString gone = joinPath(folder, "gone.jpg");
        QVERIFY(writeBytes(gone, "a picture no longer here"));
        entry.identity = fileIdentity(gone);
        QVERIFY(QFile::remove(gone));
    } else if (!identityOf.isEmpty()) {
        const QStringList nameAndShift = identityOf.split('@');
        entry.identity = fileIdentity(joinPath(folder, nameAndShift[0]));
        if (entry.identity && nameAndShift.size() == 2)
            entry.identity->modifiedNs -= nameAndShift[1].toLongLong() * 1'000'000'000;
    }
    QCOMPARE(bool(entry.identity), !identityOf.isEmpty());
    SaveJournal journal;
    journal.step = step == "final" ? SaveJournal::Final : SaveJournal::Temporary;
    journal.prefix = "Rom";
    journal.entries = {entry};
    QVERIFY(writeSaveJournal(folder, journal));

    const QString report = recoverInterruptedSave(folder);
    QVERIFY2(report.contains(said), qPrintable(report));
    QVERIFY(!hasSaveJournal(folder));
    QCOMPARE(folderContents(folder), after.isEmpty() ? files : after);
}

QTEST_GUILESS_MAIN(SaveRecoveryTest)
#include "tst_saverecovery.moc"
