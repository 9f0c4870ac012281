// SPDX-License-Identifier: GPL-3.0-or-later
// Background music as the media commands it sends: the play list, the order the timer plays
// it in, the length rule and the music clock, the pictures' requests, broken and excluded
// titles, and the volumes of the cross-fades and of the end of the show.

#include "support/form1fixture.h"

#include "show/music.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUrl>

namespace {

// Checks the background music by comparing the media commands it sends, in order, with lists built
// by the helpers here. The tests fire Timer5 by hand, feed canned replies for a title's length and
// position, and read time from a clock that moves only when a test changes m_now. Whether a tick
// may start the next title depends on MusicEndTime against that clock, so setting it to 0 makes
// the music due. MusicList and MusicIndex are globals that outlive a single test, which is why
// some tests set them first.
QStringList playCommands(const QString &file, int volume)
{
    return {"stop AUDIO",
            "close AUDIO",
            "open " + shortPath(file) + " alias AUDIO",
            "set AUDIO time format milliseconds",
            "status AUDIO length",
            "setaudio AUDIO volume to " + QString::number(volume),
            "play AUDIO"};
}

// Both ends are included and the direction follows from the arguments: 200 to 0 gives 201
// commands, and equal ends give one.
QStringList musicVolumes(int from, int to)
{
    QStringList commands;
    for (int v = from; from <= to ? v <= to : v >= to; v += from <= to ? 1 : -1)
        commands << "setaudio AUDIO volume to " + QString::number(v);
    return commands;
}

// The files opened under AUDIO, by name.
QStringList opened(const QStringList &commands)
{
    QStringList names;
    // The path is the second word of an open command. It holds no blanks because they are
    // percent-encoded, so "01 Intro.mp3" comes back whole after decoding.
    for (const QString &c : commands.filter(" alias AUDIO"))
        names << QUrl::fromPercentEncoding(c.section(' ', 1, 1).toUtf8()).section('/', -1);
    return names;
}

// Creates an empty file. That is enough for a title, as its length comes from the canned reply and
// not from the file.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class MusicTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listFollowsTheFileList();
    void timerPlaysTitlesInTurnAndSkipsExcluded();
    void trackSeconds_data();
    void trackSeconds();
    void nextTrackWaitsForTheEndOfTheLast();
    void trackThatEndsEarlyIsFollowedAtTheNextTick();
    void requestStopsAndRestartsTheMusic();
    void requestPicksTitle_data();
    void requestPicksTitle();
    void requestFadeRunsItsSteps();
    void requestWithoutMusicInFolderPlaysNothing();
    void everyTitleExcludedPlaysNothing();
    void brokenTitlesAreTriedOncePerTick();
    void videoSoundAtHighMusicVolume();
    void endOfShowFadesTheMusicOut();
    void showEndingDuringRequestFadeStopsIt();

private:
    // A running show over the pictures and the three titles, the music timer on and due.
    Form1 &musicShow(const QString &options = " P=30 V=1 M=1");
    std::unique_ptr<Form1Fixture> f;
    QString folder;
    // Milliseconds, as the music clock reads them. Time stands still until a test adds to it.
    qint64 m_now = 1'000'000;
};

void MusicTest::initTestCase()
{
    f = std::make_unique<Form1Fixture>();
    folder = f->makePictures(1);
    QVERIFY(!folder.isEmpty());
    // With the one picture this makes a show of two files, the video at position 1. The "99 " in
    // front marks a title that is left out of the normal turn.
    for (const QString name : {"01 Intro.mp3", "Ballade.mp3", "99 Alt.mp3", "2.mpg"})
        QVERIFY(touch(folder + "/" + name));
    setMusicClock([this] { return m_now; });
}

void MusicTest::init()
{
    m_now = 1'000'000;
    f->mci.setReply("status AUDIO length", "3000");
    // An empty position never equals the length, so a title does not count as ended early unless a
    // test sets another reply.
    f->mci.setReply("status AUDIO position", "");
}

void MusicTest::cleanup()
{
    // Some tests run at full scale. Qt Test calls cleanup() after a failed test too, so their
    // scale cannot slow down the following ones.
    setWaitScale(0.001);
}

Form1 &MusicTest::musicShow(const QString &options)
{
    Form1 &form = f->load(folder + options);
    form.IsVideo = 0;
    // 0 lies before the clock's 1'000'000, so the first Timer5 tick finds no title still playing.
    form.MusicEndTime = 0;
    form.Run_Click();
    // The show's own ticks stay out of the way.
    form.Timer1->setEnabled(false);
    f->mci.clear();
    return form;
}

void MusicTest::listFollowsTheFileList()
{
    Form1 &form = f->load(folder);
    // A stale list and index, to show that both are replaced.
    MusicList = QStringList{"alt"};
    MusicIndex = 2;
    RebuildMusicList(*form.File2);
    // Names that start with a digit stand as they are, others get three blanks in front, and an
    // empty entry closes the list.
    QCOMPARE(MusicList, (QStringList{"01 Intro.mp3", "99 Alt.mp3", "   Ballade.mp3", ""}));
    QCOMPARE(MusicIndex, 0);
    // A folder without music keeps the list.
    QTemporaryDir empty;
    form.File2->setPath(empty.path());
    MusicIndex = 1;
    RebuildMusicList(*form.File2);
    QCOMPARE(MusicList.size(), 4);
    // The index goes back to 0 even when the list is kept.
    QCOMPARE(MusicIndex, 0);
}

void MusicTest::timerPlaysTitlesInTurnAndSkipsExcluded()
{
    Form1 &form = musicShow();
    QVERIFY(form.Timer5->Enabled());
    form.Timer5->fire();
    QCOMPARE(f->mci.commands(), playCommands(folder + "/01 Intro.mp3", 200));
    for (int i = 0; i < 4; ++i) {
        // Ten seconds is well past the end of a 3 second title, so each tick starts another one.
        // With the first tick that makes five titles, and "99 Alt.mp3" is not among them.
        m_now += 10'000;
        form.Timer5->fire();
    }
    QCOMPARE(opened(f->mci.commands()), (QStringList{"01 Intro.mp3", "Ballade.mp3", "01 Intro.mp3",
                                                     "Ballade.mp3", "01 Intro.mp3"}));
    QCOMPARE(form.Timer5->Interval(), 2000);
}

void MusicTest::trackSeconds_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("seconds"); // -1: no length
    // Milliseconds are cut, not rounded, to whole seconds. Three digits are the least that counts
    // as a length, so "999" gives 0 seconds while "12" gives none.
    QTest::newRow("3 min 25.9 s") << "205900" << 205;
    QTest::newRow("one second") << "1000" << 1;
    QTest::newRow("three digits") << "999" << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("two digits") << "12" << -1;
    QTest::newRow("not a number") << "12a45" << -1;
    QTest::newRow("negative") << "-2000" << -1;
}

void MusicTest::trackSeconds()
{
    QFETCH(QString, reply);
    QFETCH(int, seconds);
    // The :: is needed because the test method of the same name hides the function.
    QCOMPARE(::trackSeconds(reply).value_or(-1), seconds);
}

void MusicTest::nextTrackWaitsForTheEndOfTheLast()
{
    setWaitScale(1);
    Form1 &form = musicShow();
    // Must be set before the tick, which asks for the length as it opens the title.
    f->mci.setReply("status AUDIO length", "205900");
    const qint64 start = m_now;
    form.Timer5->fire();
    // 205900 ms count as 205 s, and two more seconds are added: 207 s.
    QCOMPARE(form.MusicEndTime, start + 207'000);
    f->mci.clear();
    m_now = start + 206'999;
    form.Timer5->fire();
    QCOMPARE(opened(f->mci.commands()), QStringList());
    // The tick after that (two seconds later at most) starts the next title.
    m_now = start + 208'000;
    form.Timer5->fire();
    QCOMPARE(opened(f->mci.commands()), QStringList{"Ballade.mp3"});
}

void MusicTest::trackThatEndsEarlyIsFollowedAtTheNextTick()
{
    // A damaged title claims 211 s; its sound ends after 1.9 s, when its position replies
    // its length.
    setWaitScale(1);
    Form1 &form = musicShow();
    f->mci.setReply("status AUDIO length", "211000");
    const qint64 start = m_now;
    form.Timer5->fire();
    f->mci.setReply("status AUDIO position", "1500");
    m_now = start + 2'000;
    form.Timer5->fire();
    QCOMPARE(opened(f->mci.commands()), QStringList{"01 Intro.mp3"});
    // 211 s and the two added ones. Going by the length alone, the damaged title would block the
    // music until then.
    QCOMPARE(form.MusicEndTime, start + 213'000);
    f->mci.setReply("status AUDIO position", "211000");
    m_now = start + 4'000;
    form.Timer5->fire();
    // The tick that sees the position at the length opens nothing yet; the next title comes with
    // the tick after it.
    QCOMPARE(opened(f->mci.commands()), QStringList{"01 Intro.mp3"});
    m_now = start + 6'000;
    form.Timer5->fire();
    QCOMPARE(opened(f->mci.commands()), (QStringList{"01 Intro.mp3", "Ballade.mp3"}));
}

void MusicTest::requestStopsAndRestartsTheMusic()
{
    Form1 &form = musicShow();
    form.Timer5->fire();
    QCOMPARE(form.Musik->Value(), 1);
    f->mci.clear();

    // "<": fade out, then silence with the box grey. The track is not closed.
    form.MusicRequest = "<";
    // Without this the request would wait for the end of the title that is playing.
    form.MusicEndTime = 0;
    form.Timer5->fire();
    QCOMPARE(f->mci.commands(), musicVolumes(200, 0));
    QCOMPARE(form.Musik->Value(), 2);
    QVERIFY(!form.Timer5->Enabled());
    QCOMPARE(form.MusicRequest, QString());
    f->mci.clear();

    // A later title switches the music on again, at once and without a fade.
    form.MusicRequest = "Ballade";
    form.MusicEndTime = 0;
    // Going silent switched the timer off, so the test has to switch it on, as a later request in
    // the show would need.
    form.Timer5->setEnabled(true);
    form.Timer5->fire();
    // The box was at 2, so there was nothing to fade: the first command is already the stop before
    // the new title.
    QCOMPARE(f->mci.commands(), playCommands(folder + "/Ballade.mp3", 200));
    QCOMPARE(form.Musik->Value(), 1);
    QCOMPARE(MusicIndex, 0);
}

void MusicTest::requestPicksTitle_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("title");
    QTest::newRow("a title") << "Ballade"
                             << "Ballade.mp3";
    QTest::newRow("an excluded title") << "Alt"
                                       << "99 Alt.mp3";
    // A request matches any part of a name. ".mp3" is in all three, and the last in the list is
    // taken.
    QTest::newRow("the last match wins") << ".mp3"
                                         << "Ballade.mp3";
    QTest::newRow("case counts: no match") << "ballade"
                                           << "01 Intro.mp3";
    QTest::newRow("no match") << "Walzer"
                              << "01 Intro.mp3";
}

void MusicTest::requestPicksTitle()
{
    QFETCH(QString, request);
    QFETCH(QString, title);
    // From a grey box: the request switches it to 1, which starts the list again.
    Form1 &form = musicShow();
    (void)form.Musik->setValue(2);
    // Entry 1 is not the first, so the rows without a match reach "01 Intro.mp3" only if the list
    // really starts over.
    MusicIndex = 1;
    form.MusicRequest = request;
    form.Timer5->fire();
    QCOMPARE(opened(f->mci.commands()), QStringList{title});
}

void MusicTest::requestFadeRunsItsSteps()
{
    Form1 &form = musicShow();
    form.Timer5->fire();
    f->mci.clear();
    form.MusicRequest = "Ballade";
    form.MusicEndTime = 0;
    // Real time, not the music clock, since m_now does not move during the fade.
    QElapsedTimer clock;
    clock.start();
    form.Timer5->fire();
    // 501 waits of 10 ms, each at least 1 ms however much the test shortens them.
    QVERIFY(clock.elapsed() >= 501);
    // Only 201 of the steps send a volume. The fade keeps its full length even when the music is
    // silent before the last step.
    QCOMPARE(f->mci.commands(), musicVolumes(200, 0) + playCommands(folder + "/Ballade.mp3", 200));
}

void MusicTest::requestWithoutMusicInFolderPlaysNothing()
{
    QTemporaryDir pictures;
    QVERIFY(writeTestJpeg(pictures.filePath("1.jpg"), QSize(40, 30), Qt::red));
    Form1 &form = f->load(pictures.path() + " M=1");
    form.IsVideo = 0;
    form.Run_Click();
    QVERIFY(!form.Timer5->Enabled()); // no music to start
    // The list still holds the titles of another folder.
    MusicList = QStringList{"   Ballade.mp3", ""};
    for (const QString request : {"Ballade", "<"}) {
        f->mci.clear();
        form.MusicRequest = request;
        form.MusicEndTime = 0;
        // The show left the timer off, so it is switched on by hand to make the request run.
        form.Timer5->setEnabled(true);
        form.Timer5->fire();
        QVERIFY(f->mci.commands().isEmpty());
        QVERIFY(!form.Timer5->Enabled());
        // A request that cannot be met is dropped, not kept for a later tick.
        QCOMPARE(form.MusicRequest, QString());
    }
}

void MusicTest::everyTitleExcludedPlaysNothing()
{
    // Both titles carry the excluding "99 ", so the list is not empty but offers nothing to play
    // in turn.
    QTemporaryDir dir;
    for (const QString name : {"1.jpg", "99 A.mp3", "99 B.mp3"})
        QVERIFY(touch(dir.filePath(name)));
    Form1 &form = f->load(dir.path() + " M=1");
    RebuildMusicList(*form.File2);
    form.MusicEndTime = 0;
    form.Timer5->setEnabled(true);
    f->mci.clear();
    form.Timer5->fire();
    QVERIFY(f->mci.commands().isEmpty());
    QVERIFY(form.Timer5->Enabled()); // the next tick looks again
}

void MusicTest::brokenTitlesAreTriedOncePerTick()
{
    Form1 &form = musicShow();
    // No length: no title opens.
    f->mci.setReply("status AUDIO length", "");
    form.Timer5->fire();
    // Each title that is not excluded is tried once within the tick. After a full round without
    // success the timer goes off, so the search cannot run on for ever.
    QCOMPARE(opened(f->mci.commands()), (QStringList{"01 Intro.mp3", "Ballade.mp3"}));
    QVERIFY(!form.Timer5->Enabled());
    QCOMPARE(f->mci.commands().filter("play AUDIO").size(), 0);
}

void MusicTest::videoSoundAtHighMusicVolume()
{
    Form1 &form = musicShow();
    form.MusicVolume = 600;
    form.Timer5->fire();
    f->mci.setReply("status VIDEO length", "5000");
    f->mci.clear();
    form.Timer1->fire(); // 2.mpg, with sound
    form.Timer1->setEnabled(false);
    QCOMPARE(f->mci.commands().filter("AUDIO").last(), "setaudio AUDIO volume to 100");
    // This fade takes at most 500 steps of 1, so from 600 the music only gets down to 100 while
    // the video plays.
    QCOMPARE(f->mci.commands().filter("AUDIO"), musicVolumes(600, 100));
    f->mci.clear();
    form.Timer4->fire();
    // The way back starts at 0 and covers the same 500 steps. The full 600 returns with the next
    // title.
    QCOMPARE(f->mci.commands().filter("AUDIO"), musicVolumes(0, 500));
    QCOMPARE(f->mci.commands().filter("VIDEO").last(), "setaudio VIDEO volume to 0");
    f->mci.clear();
    m_now += 10'000;
    form.Timer5->fire();
    QCOMPARE(f->mci.commands().filter("volume"), QStringList{"setaudio AUDIO volume to 600"});
}

void MusicTest::endOfShowFadesTheMusicOut()
{
    Form1 &form = musicShow(" P=30 V=0 M=1");
    form.Timer5->fire();
    f->mci.clear();
    form.ShowPos = 1; // the video is the last file
    form.Timer1->fire();
    QCOMPARE(form.EndPhase, 2);
    QVERIFY(!form.Timer5->Enabled());
    // With V=0 the tick at the video goes on to the end of the show, which fades the running title
    // to silence.
    QCOMPARE(f->mci.commands().filter("AUDIO"), musicVolumes(200, 0));
}

void MusicTest::showEndingDuringRequestFadeStopsIt()
{
    Form1 &form = musicShow(" P=30 V=0 M=1");
    form.Timer5->fire();
    form.ShowPos = 1;
    form.MusicRequest = "Ballade";
    form.MusicEndTime = 0;
    // The last tick of the show runs inside the request's fade.
    QTimer::singleShot(0, &form, [&form] { form.Timer1->fire(); });
    f->mci.clear();
    // The fade handles events while it waits, so the queued Timer1 tick runs inside this call.
    // When control returns to the request, it must give up: a title opened now would play on after
    // the end of the show.
    form.Timer5->fire();
    QCOMPARE(form.EndPhase, 2);
    const QStringList audio = f->mci.commands().filter("AUDIO");
    QCOMPARE(audio.last(), "setaudio AUDIO volume to 0");
    QVERIFY(audio.filter("open").isEmpty());
}

QTEST_MAIN(MusicTest)
#include "tst_music.moc"
