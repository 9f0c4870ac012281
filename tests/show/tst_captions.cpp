// SPDX-License-Identifier: GPL-3.0-or-later
// Captions in the show: what a picture's line of Fotoreel.txt does (subtitle bar, own pause,
// next effect, date line, music request), the bar sliding away, the date line removed again,
// and the information box.

#include "meta/metafile.h"
#include "platform/dateformats.h"
#include "platform/filetimes.h"
#include "platform/fonts.h"
#include "platform/screen.h"
#include "show/captions.h"
#include "support/form1fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace {

// Pixels of the date line's cyan in the top band of a box's image.
int cyanPixels(const PictureBox *box, int band = 60)
{
    const QImage image = box->Image();
    int count = 0;
    // The band is cut to the image's height, so a box lower than 60 pixels is read without leaving
    // the image.
    for (int y = 0; y < std::min(band, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Limits instead of an exact colour, so slightly blended letter pixels still count.
            // The second picture's green (0, 255, 0) fails on blue and adds nothing.
            const QColor c = image.pixelColor(x, y);
            count += c.red() < 60 && c.green() > 200 && c.blue() > 200;
        }
    return count;
}

// Records the vertical positions a widget is moved to.
class MoveRecorder : public QObject
{
public:
    // The widget becomes the parent, but the recorder may also live on the stack, as long as it
    // goes before the widget. Its destructor takes it out of the parent's children and ends the
    // event filter.
    explicit MoveRecorder(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
    QList<int> tops;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends the Move event after the geometry has changed, so y() already gives the new
        // position.
        if (event->type() == QEvent::Move)
            tops.append(static_cast<QWidget *>(watched)->y());
        // The base class returns false, so the widget still gets its event; the recorder only
        // listens.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// All tests work on the one Form1 the fixture drives, so init() and cleanup() put back what a test
// leaves in the form, the folder and the locale. Picture indexes count from 0, while the keys in
// the lines of Fotoreel.txt and the file names count from 1: index 1 is "2.jpg" and is described
// by lines that begin with "2 ".
class CaptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pictureSettings_data();
    void pictureSettings();
    void musicRequestWakesTheMusicTimer_data();
    void musicRequestWakesTheMusicTimer();
    void subtitleSlidesAwayAfterFourSeconds();
    void dateLineIsDrawnAndRemoved();
    void dateLineShowsTheFilesLastChange();
    void effectAppliesFromTheNextChange();
    void tickDuringTheSlideKeepsItsCaptions();
    void infoLineNamesFileAndEffect();
    void garbageLineDoesNotHoldTheShow();

private:
    void writeMeta(const QStringList &lines);
    // A show that waits at picture `index` (Load), or runs and has just ticked to it.
    // The effect choice is set before the show starts.
    Form1 &showAt(int index, bool byTick, const QString &options = " P=1 D=0 M=0",
                  int effectChoice = 0);
    std::unique_ptr<Form1Fixture> f;
    QString folder;
};

void CaptionsTest::initTestCase()
{
    installFontSubstitutions();
    f = std::make_unique<Form1Fixture>();
    folder = f->makePictures(3);
    QVERIFY(!folder.isEmpty());
}

void CaptionsTest::init()
{
    // Real time for the timers: no caption timer falls due while a test looks at the captions.
    setWaitScale(1);
    // The form outlives each test, so an effect number or music request left by the test before
    // would otherwise show up in the next one.
    Form1 &form = Form1::instance();
    form.EffectNo = 0;
    form.MusicRequest.clear();
}

void CaptionsTest::cleanup()
{
    // Runs after failed tests as well, so no captions reach the next test by way of the shared
    // folder.
    writeMeta({});
    resetDateLocale();
}

void CaptionsTest::writeMeta(const QStringList &lines)
{
    // A failed check in a helper returns only from the helper. The test is marked as failed, but
    // the calling function goes on.
    QVERIFY(writeMetaLines(folder, lines).ok);
}

Form1 &CaptionsTest::showAt(int index, bool byTick, const QString &options, int effectChoice)
{
    // With a tick the show starts one picture earlier and the tick brings it to `index`: showAt(1,
    // true) loads with L=0 and ticks on to "2.jpg". So `index` must be at least 1 when `byTick` is
    // set.
    const int start = byTick ? index - 1 : index;
    Form1 &form = f->load(folder + options + " L=" + QString::number(start));
    // Set after load(), so it is this value and not one from the options that holds when the show
    // starts.
    form.EffectChoice = effectChoice;
    if (byTick) {
        form.Run_Click();
        // fire() runs the handler before it returns, so the picture and its captions are in place
        // without waiting for the interval.
        form.Timer1->fire();
    } else {
        form.Start_Click();
    }
    return form;
}

void CaptionsTest::pictureSettings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("byTick");
    QTest::addColumn<int>("showFN");
    QTest::addColumn<QString>("subtitle"); // "" for no bar
    QTest::addColumn<bool>("timer1Enabled");
    QTest::addColumn<int>("timer1Interval"); // -1: not looked at
    QTest::addColumn<int>("effectChoice");   // the choice before the picture is 1 (a cut)
    QTest::addColumn<bool>("dateLine");
    QTest::addColumn<QString>("musicRequest");

    // The first blank ends the key and the second is the whole subtitle; a subtitle of one blank
    // shows no bar. The pause is in seconds: 5 gives 5000 ms.
    QTest::newRow("single blank as subtitle, own pause")
        << QStringList{"2  *P=5"} << true << 0 << "" << true << 5000 << 1 << false << "";
    // The text runs up to the star, its last blank included. Effect letters are numbered from 1
    // here, so C gives the choice 3.
    QTest::newRow("trailing blank stays in the bar")
        << QStringList{"2 Am Strand *E=C"} << true << 0 << "Am Strand " << true << 1000 << 3
        << false << "";
    QTest::newRow("# returns to effects in turn")
        << QStringList{"2  *E=#"} << true << 0 << "" << true << 1000 << 0 << false << "";
    QTest::newRow("*D with the date option off")
        << QStringList{"2  *D"} << true << 0 << "" << true << 1000 << 1 << true << "";
    // The option alone draws the date line, without any *D in the picture's line.
    QTest::newRow("date option on, no *D")
        << QStringList{"2 Nur Text"} << true << 1 << "Nur Text" << true << 1000 << 1 << true << "";
    QTest::newRow("neither *D nor the option")
        << QStringList{"2 Nur Text"} << true << 0 << "Nur Text" << true << 1000 << 1 << false << "";
    QTest::newRow("date option on, no file")
        << QStringList{} << true << 1 << "" << true << 1000 << 1 << true << "";
    QTest::newRow("music taken by the tick") << QStringList{"2  *M=Ballade"} << true << 0 << ""
                                             << true << 1000 << 1 << false << "Ballade";
    // The same line as in the row above, but reached by Start_Click instead of a tick: the request
    // stays empty.
    QTest::newRow("music not taken by Load")
        << QStringList{"2  *M=Ballade"} << false << 0 << "" << false << -1 << 1 << false << "";
    // The subtitle and the date line do appear in a waiting show; only Timer1 must stay off.
    QTest::newRow("own pause does not start a waiting show")
        << QStringList{"2 Titel *P=5 *D"} << false << 0 << "Titel " << false << -1 << 1 << true
        << "";
    // The second line replaces the subtitle but has no pause, so the 7 seconds of the first line
    // remain, and D from the second gives the choice 4.
    QTest::newRow("subtitle of the last line, fields of the last that has them")
        << QStringList{"2 Alt *P=7", "2 Neu *E=D"} << true << 0 << "Neu " << true << 7000 << 4
        << false << "";
    // The key has to match as a whole: "20" and "2x" begin with a 2 and still don't belong to
    // picture 2. The interval of 1000 is the P=1 from the options.
    QTest::newRow("other keys are not this picture's")
        << QStringList{"20 Falsch *P=9 *D", "2x Falsch", "1 Falsch"} << true << 0 << "" << true
        << 1000 << 1 << false << "";
    QTest::newRow("pause above 60 held to 60")
        << QStringList{"2  *P=999"} << true << 0 << "" << true << 60000 << 1 << false << "";
    QTest::newRow("decimal pause")
        << QStringList{"2  *P=2.5"} << true << 0 << "" << true << 2500 << 1 << false << "";
    // 1.0006 s is 1000.6 ms, which rounds up to 1001; cutting off the fraction would give 1000.
    QTest::newRow("pause to the nearest millisecond")
        << QStringList{"2  *P=1.0006 *D"} << true << 0 << "" << true << 1001 << 1 << true << "";
    // The number is read as 2 and the rest is ignored, so the interval is 2000 and not 2500.
    QTest::newRow("a comma ends the number")
        << QStringList{"2  *P=2,5"} << true << 0 << "" << true << 2000 << 1 << false << "";
    QTest::newRow("negative pause held to 1")
        << QStringList{"2  *P=-3"} << true << 0 << "" << true << 1000 << 1 << false << "";
    // "?" names no effect, so the choice of 1 set before the show started is kept. The item is
    // still cut from the subtitle.
    QTest::newRow("no effect code keeps the choice")
        << QStringList{"2 Text *E=?"} << true << 0 << "Text " << true << 1000 << 1 << false << "";
    QTest::newRow("effect item without its value")
        << QStringList{"2 Text *E="} << true << 0 << "Text " << true << 1000 << 1 << false << "";
}

void CaptionsTest::pictureSettings()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, byTick);
    QFETCH(int, showFN);
    QFETCH(QString, subtitle);
    QFETCH(bool, timer1Enabled);
    QFETCH(int, timer1Interval);
    QFETCH(int, effectChoice);
    QFETCH(bool, dateLine);
    QFETCH(QString, musicRequest);

    writeMeta(lines);
    Form1 &form = showAt(1, byTick, QString(" P=1 D=%1 M=0").arg(showFN), 1);
    QVERIFY(form.CurrentFile.endsWith("/2.jpg"));
    // 2 is the running show, 1 the show that waits after Start_Click.
    QCOMPARE(form.ShowState, byTick ? 2 : 1);

    QCOMPARE(form.UT->isVisible(), !subtitle.isEmpty());
    if (!subtitle.isEmpty()) {
        QCOMPARE(form.UT->text(), subtitle);
        // ShowHeight is in twips and the widget in pixels, hence the conversion. The bar's top is
        // two bar heights above the bottom edge, which leaves one bar height free below it.
        QCOMPARE(form.UT->y(), twipsToPixelsY(form.ShowHeight) - 2 * form.UT->height());
        QCOMPARE(form.UT->width(), form.width());
    }
    QCOMPARE(form.Timer1->Enabled(), timer1Enabled);
    if (timer1Interval >= 0)
        QCOMPARE(form.Timer1->Interval(), timer1Interval);
    QCOMPARE(form.EffectChoice, effectChoice);
    // A real date line gives far more than 20 such pixels; the margin lets a few stray ones pass
    // as no line.
    QCOMPARE(cyanPixels(form.Pic2) > 20, dateLine);
    // Timer3 takes the captions away again, so it runs only if there is a bar or a date line to
    // remove.
    QCOMPARE(form.Timer3->Enabled(), dateLine || !subtitle.isEmpty());
    QCOMPARE(form.MusicRequest, musicRequest);
    // The clean copy for the caption timer has no date line.
    QCOMPARE(cyanPixels(form.Pic3), 0);
}

void CaptionsTest::musicRequestWakesTheMusicTimer_data()
{
    QTest::addColumn<int>("musik");
    QTest::addColumn<bool>("woken");
    QTest::newRow("music on") << 1 << true;
    QTest::newRow("stopped by a picture (grey)") << 2 << true;
    QTest::newRow("music off") << 0 << false;
}

void CaptionsTest::musicRequestWakesTheMusicTimer()
{
    QFETCH(int, musik);
    QFETCH(bool, woken);
    writeMeta({"2  *M=<"});
    Form1 &form = showAt(1, false);
    QVERIFY(form.Musik->setValue(musik));
    // An arbitrary value that is neither 0 nor a likely time, so the check below can tell whether
    // the call reset it.
    form.MusicEndTime = 12345;
    // Off beforehand, so an enabled Timer5 afterwards can only come from the call under test.
    form.Timer5->setEnabled(false);
    // Takes the number of the picture counted from 1. Called directly because showAt() without a
    // tick leaves the music request alone.
    form.ApplyPictureEntry(2);
    QCOMPARE(form.MusicRequest, QString("<"));
    QCOMPARE(form.Timer5->Enabled(), woken);
    // Waking means the shortest interval and an end time of 0. With music off the request is
    // noted, but the interval stays at 2000 and the end time is untouched.
    QCOMPARE(form.Timer5->Interval(), woken ? 1 : 2000);
    QCOMPARE(form.MusicEndTime, woken ? 0L : 12345L);
    // Stops the woken timer before its tick can come in a later test.
    form.Timer5->setEnabled(false);
}

void CaptionsTest::subtitleSlidesAwayAfterFourSeconds()
{
    writeMeta({"2 Am Strand"});
    Form1 &form = showAt(1, true);
    QVERIFY(form.UT->isVisible());
    QVERIFY(form.Timer3->Enabled());
    QCOMPARE(form.Timer3->Interval(), 4000);

    // Scaled down, the four seconds pass while the test waits.
    setWaitScale(0.01);
    const int barTop = form.UT->y();
    const int bottom = twipsToPixelsY(form.ShowHeight);
    MoveRecorder moves(form.UT);
    QElapsedTimer clock;
    clock.start();
    // The running countdown began at full scale. Enabling an enabled timer does not restart it, so
    // it is turned off first; the new countdown takes 4000 * 0.01 = 40 ms.
    form.Timer3->setEnabled(false);
    form.Timer3->setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(form.UT->isHidden(), 2000);
    QVERIFY(clock.elapsed() >= 40); // the 4 s, scaled
    QVERIFY(!form.Timer3->Enabled());
    // Down in small steps from the bar's place to the bottom edge.
    QVERIFY(moves.tops.size() >= 3);
    // A step may be a hundredth of the screen height plus one pixel for rounding: on a screen 600
    // pixels high the first move goes at most 7 pixels down, and the last one ends at most 7
    // pixels above the bottom edge.
    QVERIFY(moves.tops.first() <= barTop + bottom / 100 + 1);
    QVERIFY(moves.tops.last() >= bottom - bottom / 100 - 1);
    // Equal neighbours are allowed, but no move may go upwards.
    QVERIFY(std::is_sorted(moves.tops.begin(), moves.tops.end()));
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::green));
}

void CaptionsTest::dateLineIsDrawnAndRemoved()
{
    writeMeta({"2 Datum *D"});
    Form1 &form = showAt(1, true);
    const int drawn = cyanPixels(form.Pic2);
    QVERIFY2(drawn > 50, qPrintable(QString::number(drawn)));
    // Only near the top edge, in the middle of the picture's colour.
    QCOMPARE(cyanPixels(form.Pic2, form.Pic2->Image().height()), drawn);
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::green));

    // Taken before the timer fires, so the comparison is with the clean copy as it was while the
    // date line showed.
    const QImage clean = form.Pic3->Image();
    // The handler removes the date line and slides the bar down before fire() returns, so the
    // checks can follow directly.
    form.Timer3->fire();
    QCOMPARE(cyanPixels(form.Pic2), 0);
    QCOMPARE(form.Pic2->Image(), clean);
    QVERIFY(form.UT->isHidden());
}

void CaptionsTest::dateLineShowsTheFilesLastChange()
{
    // Weekday and month names depend on the locale, so it is fixed here; cleanup() resets it.
    setDateLocale(QLocale(QLocale::German, QLocale::Germany));
    const QString path = folder + "/3.jpg";
    QVERIFY(setFileTimes(path, QDateTime(QDate(2003, 12, 24), QTime(18, 30)), {}));
    QCOMPARE(dateLineText(path), QString("Mittwoch, 24. Dezember 2003"));
    // A missing file gives no value at all, which differs from an empty text.
    QCOMPARE(dateLineText(folder + "/fehlt.jpg"), std::nullopt);

    // The cyan letters are about as wide as the text at 16 pt in the picture box's font.
    writeMeta({"3  *D"});
    Form1 &form = showAt(2, true);
    const QImage image = form.Pic2->Image();
    // Start values outside the image: if no cyan pixel is found, the width comes out negative and
    // the check below fails.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 60 && c.green() > 200 && c.blue() > 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    // TextWidth() gives twips, and the image is measured in pixels. A tenth is allowed as the
    // difference, for example less than 20 pixels at an expected 200.
    const double expected = form.Pic2->TextWidth("Mittwoch, 24. Dezember 2003") / TwipsPerPixelX();
    QVERIFY2(std::abs((right - left) - expected) < expected * 0.1,
             qPrintable(QString("%1 %2").arg(right - left).arg(expected)));
    // Roughly in the middle of the screen.
    const int middle = (left + right) / 2;
    QVERIFY2(std::abs(middle - image.width() / 2) < image.width() / 10,
             qPrintable(QString::number(middle)));
}

void CaptionsTest::effectAppliesFromTheNextChange()
{
    writeMeta({"2 Zwei *E=C"});
    Form1 &form = showAt(1, true, " P=1 D=0 E=1 M=0");
    // This change still used the effect in turn; the picture's choice comes with the next.
    QCOMPARE(form.Text1->text(), QString("2 (A)"));
    QCOMPARE(form.EffectChoice, 3);
    // Picture 3 has no line of its own, so the choice made by picture 2 stays in force. It also
    // survives the step from the last picture back to the first.
    form.Timer1->fire();
    QCOMPARE(form.Text1->text(), QString("3 (C)"));
    form.Timer1->fire();
    QCOMPARE(form.Text1->text(), QString("1 (C)"));
}

void CaptionsTest::tickDuringTheSlideKeepsItsCaptions()
{
    writeMeta({"1 Eins *D", "2 Zwei *D"});
    Form1 &form = showAt(0, false, " P=1 D=0 M=0");
    QCOMPARE(form.UT->text(), QString("Eins "));
    // Its own countdown is stopped, so the one tick during the slide is the one posted below.
    form.Timer1->setEnabled(false);
    setWaitScale(0.01);
    // The next picture's tick comes while the first picture's bar slides down.
    QTimer::singleShot(0, &form, [&form] { form.Timer1->fire(); });
    // The slide lets events run, so the posted tick is handled inside this call. When fire()
    // returns, the show is already at picture 2 and the interrupted slide has ended.
    form.Timer3->fire();
    QVERIFY(form.CurrentFile.endsWith("/2.jpg"));
    QVERIFY(form.UT->isVisible());
    QCOMPARE(form.UT->text(), QString("Zwei "));
    // The bar is back at its normal place, not where the first picture's slide had moved it.
    QCOMPARE(form.UT->y(), twipsToPixelsY(form.ShowHeight) - 2 * form.UT->height());
    // The new captions need their own countdown; without it they would stay on the screen.
    QVERIFY(form.Timer3->Enabled());
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::green));
    QVERIFY(cyanPixels(form.Pic2) > 50);
}

void CaptionsTest::infoLineNamesFileAndEffect()
{
    Form1 &form = showAt(0, false);
    // EffectNo counts from 0, so 25 is Z, while the EffectChoice values in the tests above count
    // from 1, where C is 3.
    form.EffectNo = 25;
    // The folder has a dot too, so the name must be split off before the extension is cut. The
    // label keeps only what comes before the first dot of the file name: "Strand".
    form.CurrentFile = folder + "/Urlaub.2003/Strand.Abend.jpg";
    form.ShowInfoLine();
    QCOMPARE(form.Text1->text(), QString("Strand (Z)"));
    QCOMPARE(form.Text1->x() + form.Text1->width(), form.width());
    QCOMPARE(form.Text1->y(), 0);
    // The box is wider than its text, so the right-aligned label isn't cut off.
    QVERIFY(form.Text1->width() > form.Text1->fontMetrics().horizontalAdvance("Strand (Z)"));
}

void CaptionsTest::garbageLineDoesNotHoldTheShow()
{
    // Written byte by byte instead of through writeMeta(), so that bytes that are not valid UTF-8
    // reach the reader as they are.
    QFile file(metaFilePath(folder));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x00\xff\xfe binary\r\n", 13));
    file.write("2 ***.. *E=\n");
    // 1 << 20 is 1048576 letters. The pause stands after them, so the line has to be read to its
    // end for the interval of 3000 checked below.
    file.write("2 " + QByteArray(1 << 20, 'x') + " *P=3\r\n");
    file.close();
    QElapsedTimer clock;
    clock.start();
    Form1 &form = showAt(1, true);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // The bar shows the beginning of the megabyte of subtitle.
    QVERIFY(form.UT->isVisible());
    QVERIFY(form.UT->text().startsWith("xxxxxxxx"));
    // A line edit scrolls to keep its cursor in view, so with the cursor at 0 the start of the
    // long text is what can be seen.
    QCOMPARE(form.UT->cursorPosition(), 0);
    QCOMPARE(form.Timer1->Interval(), 3000);
    // An effect item without a value changes nothing: the 0 set by showAt() remains.
    QCOMPARE(form.EffectChoice, 0);
}

QTEST_MAIN(CaptionsTest)
#include "tst_captions.moc"
