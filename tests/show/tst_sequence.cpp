// SPDX-License-Identifier: GPL-3.0-or-later
// The show over a folder of pictures: start, ticks, wrap, pause, end screen, and what a reload,
// a quit or a restart does to the handlers that are still running.

#include "support/form1fixture.h"

#include "platform/screen.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

// Drives a real Form1 through a slide show by calling its click handlers and firing its timers by
// hand, then checks state, visibility and pixels. One fixture, made once in initTestCase, serves
// all tests, and each test loads its own show through it, mostly by way of runningShow. A fired
// tick runs its whole transition, and the end screen if one is due, before it returns. Events that
// must interrupt it are therefore queued before the call and arrive while the handler is still on
// the stack.
class SequenceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void loadShowsSelectedPictureFullScreen();
    void spaceStartsTimedShow();
    void ticksStepThroughTheList();
    void loopWrapsToTheFirstFile();
    void pausedTickStopsTheTimer();
    void shortPauseFollowsLongTransition();
    void endScreenRunsItsPhases();
    void emptyListDoesNothing_data();
    void emptyListDoesNothing();
    void escDuringTransitionReturnsToPanel();
    void reloadDuringTransitionLeavesPanelUntouched();
    void escOnEndScreenQuits();
    void keyOnEndScreenRestarts();
    void clickOnEndTextReturnsToPanel();
    void clickOrMoveAfterEndScreenQuits();

private:
    // The default options give a pause of one second and, with E=0, an end screen after the last
    // picture; E=1 wraps to the first file instead.
    Form1 &runningShow(const QString &options = " P=1 E=0");
    std::unique_ptr<Form1Fixture> f;
    QString folder;
};

void SequenceTest::initTestCase()
{
    f = std::make_unique<Form1Fixture>();
    // The pictures are red, green and blue in list order, so the colour at the centre tells which
    // file is on show.
    folder = f->makePictures(3);
    QVERIFY(!folder.isEmpty());
}

Form1 &SequenceTest::runningShow(const QString &options)
{
    Form1 &form = f->load(folder + options);
    form.Run_Click();
    return form;
}

void SequenceTest::loadShowsSelectedPictureFullScreen()
{
    // L=1 preselects index 1, the second file, hence ShowPos 1, the green picture and 2.jpg below.
    // Start_Click shows it without the timer (state 1), whereas Run_Click gives state 2.
    Form1 &form = f->load(folder + " P=1 L=1");
    QCOMPARE(form.File1->ListCount(), 3);
    form.Start_Click();
    QCOMPARE(form.ShowState, 1);
    QCOMPARE(form.ShowPos, 1);
    QVERIFY(form.Start->isHidden());
    QVERIFY(!form.Timer1->Enabled());
    QCOMPARE(form.geometry(), QGuiApplication::primaryScreen()->geometry());
    // The form measures itself in twips while the widget's width is in pixels, so the two compare
    // only after conversion.
    QCOMPARE(form.ShowWidth, int(pixelsToTwipsX(form.width())));
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::green));
    QCOMPARE(form.PointerHidden, 1);
    QVERIFY(form.CurrentFile.endsWith("/2.jpg"));
}

void SequenceTest::spaceStartsTimedShow()
{
    Form1 &form = runningShow(" P=7");
    QCOMPARE(form.ShowState, 2);
    QVERIFY(form.Timer1->Enabled());
    QCOMPARE(form.Timer1->Interval(), 7000);
}

void SequenceTest::ticksStepThroughTheList()
{
    Form1 &form = runningShow();
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::red));
    // Run_Click has already shown index 0 in red, so the first tick brings index 1.
    const QColor expected[] = {Qt::green, Qt::blue};
    for (int i = 0; i < 2; ++i) {
        form.Timer1->fire();
        QCOMPARE(form.ShowPos, i + 1);
        QVERIFY(near(Form1Fixture::centreOf(form.Pic2), expected[i]));
        QVERIFY(form.Pic2->isVisible());
        QVERIFY(form.Pic3->isHidden());
        QCOMPARE(form.Timer1->Interval(), 1000);
        QVERIFY(form.Timer1->Enabled());
    }
    QCOMPARE(form.EffectNo, 2);
}

void SequenceTest::loopWrapsToTheFirstFile()
{
    Form1 &form = runningShow(" P=1 E=1");
    // Three ticks over three files take ShowPos from 0 through 1 and 2 back to 0.
    for (int i = 0; i < 3; ++i)
        form.Timer1->fire();
    QCOMPARE(form.ShowPos, 0);
    QCOMPARE(form.ShowEnded, 0);
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::red));
}

void SequenceTest::pausedTickStopsTheTimer()
{
    Form1 &form = runningShow();
    // A paused show still completes the tick that is due, so ShowPos reaches 1, but the timer is
    // not started again afterwards.
    form.Paused = 1;
    form.Timer1->fire();
    QCOMPARE(form.ShowPos, 1);
    QVERIFY(!form.Timer1->Enabled());
}

void SequenceTest::shortPauseFollowsLongTransition()
{
    // Real time: a pause of 1 s with effect "K", whose 201 paced steps take about 2 s. The
    // tick that falls due during the transition must come as soon as the transition is over.
    Form1 &form = runningShow(" P=1 E=1");
    // EffectChoice counts from 1 for "A", which makes 11 the letter "K"; 0 means no fixed choice.
    form.EffectChoice = 11;
    setWaitScale(1.0);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts;
    QList<qint64> ends;
    // The wrapper calls the usual handler between two time stamps, so each tick records when its
    // transition began and ended.
    form.Timer1->onTick([&] {
        starts.append(clock.elapsed());
        form.Timer1_Timer();
        ends.append(clock.elapsed());
    });
    QTRY_VERIFY_WITH_TIMEOUT(ends.size() >= 4, 20000);
    form.Timer1->setEnabled(false);
    // The wrapper refers to clock, starts and ends, which die with this function, so a handler
    // that captures only the form takes its place.
    form.Timer1->onTick([&form] { form.Timer1_Timer(); });
    setWaitScale(0.001);
    QStringList figures;
    // Four ticks give three intervals; the first tick has no predecessor to measure from.
    for (qsizetype i = 1; i < 4; ++i)
        figures << QString("%1 ms (transition %2 ms)")
                       .arg(starts[i] - starts[i - 1])
                       .arg(ends[i - 1] - starts[i - 1]);
    qInfo("picture changes every %s", qPrintable(figures.join(", ")));
    for (qsizetype i = 1; i < 4; ++i)
        QVERIFY2(starts[i] - ends[i - 1] < 300, qPrintable(figures.join(", ")));
}

void SequenceTest::endScreenRunsItsPhases()
{
    Form1 &form = runningShow();
    // Index 2 is the last of three files, so the next tick steps to 3, past the list, and runs the
    // end screen within that same tick.
    form.ShowPos = 2;
    form.Timer1->fire();
    QCOMPARE(form.ShowPos, 3);
    QCOMPARE(form.ShowEnded, 1);
    // Phase 2 means the end screen ran to its end; the tests that interrupt it expect 0.
    QCOMPARE(form.EndPhase, 2);
    QVERIFY(!form.Timer1->Enabled());
    QVERIFY(!form.Timer5->Enabled());
    QVERIFY(form.Pic3->isVisible());
    QVERIFY(form.Pic2->isHidden());
    QVERIFY(form.EOT->isHidden());
    QCOMPARE(form.Pic3->BackColor(), QColor(0, 0, 0));
    // Blue has closed in from both sides on the surface below.
    const QImage swept = form.Pic2->grab().toImage();
    // Both samples lie two pixels in from their edge, at half height.
    QCOMPARE(swept.pixelColor(2, swept.height() / 2), QColor(0, 0, 255));
    QCOMPARE(swept.pixelColor(swept.width() - 3, swept.height() / 2), QColor(0, 0, 255));
}

void SequenceTest::emptyListDoesNothing_data()
{
    QTest::addColumn<bool>("run");
    QTest::newRow("Load") << false;
    QTest::newRow("Run") << true;
}

void SequenceTest::emptyListDoesNothing()
{
    // The panel stays a panel: its keys reach its controls, nothing restarts or quits the
    // program, and no tick shows anything.
    QFETCH(bool, run);
    QTemporaryDir empty;
    Form1 &form = f->load(empty.path() + " R=1");
    run ? form.Run_Click() : form.Start_Click();
    QCOMPARE(form.ShowState, 0);
    QVERIFY(!form.Timer1->Enabled());
    // A tick forced by hand must not move the position either, although the timer is off.
    form.Timer1->fire();
    QCOMPARE(form.ShowPos, 0);
    QVERIFY(!form.Start->isHidden());
    form.IntT->setFocus();
    // End puts the cursor behind the existing text, so the 7 must become its last character.
    QTest::keyClick(form.IntT, Qt::Key_End);
    QTest::keyClick(form.IntT, Qt::Key_7);
    QVERIFY2(form.IntT->Text().endsWith('7'), qPrintable(form.IntT->Text()));
    QTest::keyClick(form.IntT, Qt::Key_Space, {}, 0);
    QVERIFY(!form.Timer1->Enabled());
    QVERIFY(f->process.starts().isEmpty());
    QVERIFY(f->process.ends().isEmpty());
}

void SequenceTest::escDuringTransitionReturnsToPanel()
{
    Form1 &form = runningShow();
    const quint64 before = form.generation();
    // The key waits in the queue and arrives inside the transition's pacing wait.
    QCoreApplication::postEvent(form.Pic2, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape,
                                                         Qt::NoModifier, "\x1b"));
    form.Timer1->fire();
    // Stopping the show raises the generation by exactly one, and the stop request is already
    // cleared when the tick returns.
    QCOMPARE(form.generation(), before + 1);
    QVERIFY(!form.Start->isHidden());
    QCOMPARE(form.ShowState, 0);
    QCOMPARE(form.StopRequest, 0);
    QCOMPARE(f->beeps, 1);
    QVERIFY(!form.Timer1->Enabled());
    QVERIFY(f->process.ends().isEmpty());
    QVERIFY(f->mci.commands().contains("close AUDIO"));
}

void SequenceTest::reloadDuringTransitionLeavesPanelUntouched()
{
    Form1 &form = runningShow();
    // With no delay, the call runs as soon as the transition lets events through, so StopShow
    // returns to the panel beneath the running tick.
    QTimer::singleShot(0, &form, [&form] { form.StopShow(); });
    form.Timer1->fire();
    QVERIFY(!form.Start->isHidden());
    // Once the transition unwinds, the rest of the tick must not hide Pic3, move Pic2 from its
    // panel position or give it a picture.
    QVERIFY(form.Pic3->isVisible());
    QCOMPARE(form.Pic2->Left(), 4800.0);
    QVERIFY(form.Pic2->Picture().isNull());
    QVERIFY(!form.Timer1->Enabled());
    QTest::qWait(20);
}

void SequenceTest::escOnEndScreenQuits()
{
    Form1 &form = runningShow();
    form.ShowPos = 2;
    QCoreApplication::postEvent(form.Pic2, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape,
                                                         Qt::NoModifier, "\x1b"));
    form.Timer1->fire();
    QCOMPARE(f->process.ends(), QList<int>{0});
    QCOMPARE(form.EndPhase, 0); // the end screen stopped at once
    // The clipboard receives the full command line, with the options not given here (D, V and M)
    // written out.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             programFilePath() + " " + folder + " P=1 D=0 E=0 V=1 M=1");
}

void SequenceTest::keyOnEndScreenRestarts()
{
    Form1 &form = runningShow();
    form.ShowPos = 2;
    QCoreApplication::postEvent(form.Pic2, new QKeyEvent(QEvent::KeyPress, Qt::Key_X,
                                                         Qt::NoModifier, "x"));
    form.Timer1->fire();
    // The restart gets the same options plus L=0, which selects the first picture again, and no
    // program path.
    QCOMPARE(f->process.starts(), QStringList{folder + " P=1 D=0 E=0 V=1 M=1 L=0"});
    QCOMPARE(form.EndPhase, 0);
}

void SequenceTest::clickOnEndTextReturnsToPanel()
{
    Form1 &form = runningShow();
    form.ShowPos = 2;
    // The click has to come from inside the tick, because EOT is hidden again once the end screen
    // has finished.
    QTimer::singleShot(0, &form, [&form] { QTest::mouseClick(form.EOT, Qt::LeftButton); });
    form.Timer1->fire();
    QVERIFY(!form.Start->isHidden());
    QCOMPARE(form.ShowState, 0);
    QCOMPARE(form.EndPhase, 0);
    QCOMPARE(form.ShowEnded, 0);
    QVERIFY(f->process.ends().isEmpty());
}

void SequenceTest::clickOrMoveAfterEndScreenQuits()
{
    Form1 &form = runningShow();
    form.ShowPos = 2;
    form.Timer1->fire();
    QCOMPARE(form.EndPhase, 2);
    QTest::mouseMove(form.Pic3, QPoint(10, 10));
    QCOMPARE(f->process.ends().size(), 1);

    // A new load separates the two cases: the click is expected to give one recorded end again,
    // not a second one on top of the first.
    Form1 &again = runningShow();
    again.ShowPos = 2;
    again.Timer1->fire();
    QTest::mouseClick(again.Pic3, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(f->process.ends().size(), 1);
}

// The generated moc file must be included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(SequenceTest)
#include "tst_sequence.moc"
