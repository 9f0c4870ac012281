// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and mouse during the show, sent as Qt events so that the translation at the window's
// edge is covered too.

#include "support/form1fixture.h"

#include <QCursor>
#include <QScreen>

// Each test sends key or mouse events to the widgets of a form and checks what they change: show
// position, timer state and interval, beeps and recorded media commands. The tests share one
// fixture and one folder of three pictures, made once before the first test. Most of them get a
// show already under way from running(), with the records of its start wiped. Time does not drive
// the show here: a test calls Timer1->fire() when it wants a tick, so a key's own effect can be
// told from that of the tick after it.
class KeysTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void characters_data();
    void characters();
    void volumeSteps();
    void arrowsAtBothEnds();
    void quickLeftPressesStopAtTheFirstFile_data();
    void quickLeftPressesStopAtTheFirstFile();
    void escInEachState();
    void spaceAndArrowSkipVideo();
    void mouseButtons();

private:
    Form1 &running();
    void type(Form1 &form, Qt::Key key, const QString &text = {});
    std::unique_ptr<Form1Fixture> f;
    QString folder;
};

void KeysTest::initTestCase()
{
    f = std::make_unique<Form1Fixture>();
    folder = f->makePictures(3);
}

Form1 &KeysTest::running()
{
    Form1 &form = f->load(folder + " P=5 E=0");
    form.Run_Click();
    // Cleared only after Run_Click, so that whatever loading and starting recorded is not counted
    // as the effect of a key.
    f->mci.clear();
    f->beeps = 0;
    return form;
}

void KeysTest::type(Form1 &form, Qt::Key key, const QString &text)
{
    // The text travels apart from the key code, which is how the rows "b" and "B" can share
    // Qt::Key_B and still differ. sendEvent delivers at once, so the result can be checked on
    // return.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(form.Pic2, &event);
}

void KeysTest::characters_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("effectChoice");
    QTest::addColumn<int>("intS");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QStringList>("commands");
    // A small letter chooses its place in the alphabet, b = 2 and z = 26. IntS reads 56 at the 5
    // seconds from P=5 and 54 at 7 seconds: it falls as the interval grows.
    QTest::newRow("b") << int(Qt::Key_B) << "b" << 2 << 56 << 1 << QStringList{};
    QTest::newRow("z") << int(Qt::Key_Z) << "z" << 26 << 56 << 1 << QStringList{};
    QTest::newRow("B does nothing") << int(Qt::Key_B) << "B" << 0 << 56 << 0 << QStringList{};
    QTest::newRow("7") << int(Qt::Key_7) << "7" << 0 << 54 << 1 << QStringList{};
    QTest::newRow("0 does nothing") << int(Qt::Key_0) << "0" << 0 << 56 << 0 << QStringList{};
    QTest::newRow("#") << int(Qt::Key_NumberSign) << "#" << 0 << 56 << 1 << QStringList{};
    QTest::newRow(".") << int(Qt::Key_Period) << "." << 0 << 56 << 0
                       << QStringList{"setaudio AUDIO volume to 0"};
    QTest::newRow("+") << int(Qt::Key_Plus) << "+" << 0 << 56 << 0
                       << QStringList{"setaudio AUDIO volume to 220"};
}

void KeysTest::characters()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, effectChoice);
    QFETCH(int, intS);
    QFETCH(int, beeps);
    QFETCH(QStringList, commands);
    Form1 &form = running();
    // "#" resets the choice to 0, which only shows if it was something else before. The other rows
    // start from 0, so a 0 there means that the key left it alone.
    form.EffectChoice = text == "#" ? 5 : 0;
    type(form, Qt::Key(key), text);
    QCOMPARE(form.EffectChoice, effectChoice);
    QCOMPARE(form.IntS->Value(), intS);
    QCOMPARE(f->beeps, beeps);
    QCOMPARE(f->mci.commands(), commands);
    if (text == "7") {
        QCOMPARE(form.IntT->Text(), QString("7"));
        QCOMPARE(form.Timer1->Interval(), 7000);
        QVERIFY(form.Timer1->Enabled());
    }
}

void KeysTest::volumeSteps()
{
    Form1 &form = running();
    QStringList expected;
    // From 200 down to 40 in steps of 20 takes eight presses. The ninth stays at 40 but still
    // sends its command, hence the extra entry below.
    for (int v = 180; v >= 40; v -= 20)
        expected << "setaudio AUDIO volume to " + QString::number(v);
    for (int i = 0; i < 9; ++i)
        type(form, Qt::Key_Minus, "-");
    expected << "setaudio AUDIO volume to 40";
    QCOMPARE(form.MusicVolume, 40);
    type(form, Qt::Key_Period, ".");
    expected << "setaudio AUDIO volume to 0";
    // "." silences the music without touching MusicVolume, so the first "+" goes on from 40 to 60,
    // not from 0 to 20. 28 presses reach 600 and the 29th repeats it.
    for (int v = 60; v <= 600; v += 20)
        expected << "setaudio AUDIO volume to " + QString::number(v);
    for (int i = 0; i < 29; ++i)
        type(form, Qt::Key_Plus, "+");
    expected << "setaudio AUDIO volume to 600";
    QCOMPARE(f->mci.commands(), expected);
    QCOMPARE(form.MusicVolume, 600);
    type(form, Qt::Key_Question, "?");
    QVERIFY(form.Text1->isVisible());
    QVERIFY(form.Text1->text().startsWith("1 ("));
}

void KeysTest::arrowsAtBothEnds()
{
    Form1 &form = running();
    type(form, Qt::Key_Left);
    QCOMPARE(form.ShowPos, 0);
    QCOMPARE(form.Timer1->Interval(), 5000);
    type(form, Qt::Key_Down);
    QCOMPARE(form.Paused, 1);
    QVERIFY(!form.Timer1->Enabled());
    type(form, Qt::Key_Up);
    QCOMPARE(form.Paused, 0);
    QVERIFY(form.Timer1->Enabled());
    // Resuming does not wait out the 5 seconds again; the next tick is due after 100 ms.
    QCOMPARE(form.Timer1->Interval(), 100);
    form.Timer1->fire();
    form.Timer1->fire();
    QCOMPARE(form.ShowPos, 2);
    type(form, Qt::Key_Left);
    // Left goes back two because the next tick adds one: from 2 to 0, then the tick makes it 1.
    QCOMPARE(form.ShowPos, 0);
    form.Timer1->fire();
    QCOMPARE(form.ShowPos, 1);
    form.ShowPos = 3; // past the end
    // Set back to 5000 so that an ignored Right can be told from one that shortens the wait to
    // 100.
    form.Timer1->setInterval(5000);
    type(form, Qt::Key_Right);
    QCOMPARE(form.Timer1->Interval(), 5000);
    form.ShowPos = 2;
    type(form, Qt::Key_Right);
    QCOMPARE(form.Timer1->Interval(), 100);
}

void KeysTest::quickLeftPressesStopAtTheFirstFile_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("lefts");
    QTest::addColumn<int>("showPos");
    QTest::addColumn<QColor>("shown");
    // Steps forward, then Left presses before the next tick; the tick that follows shows
    // the file after `showPos`.
    QTest::newRow("one back") << 2 << 1 << 0 << QColor(Qt::green);
    // Taking two off for each Left would end at -3. The position stops at -1, from where the next
    // tick reaches file 0, the red one.
    QTest::newRow("two back from the second file") << 1 << 2 << -1 << QColor(Qt::red);
    QTest::newRow("three back from the second file") << 1 << 3 << -1 << QColor(Qt::red);
}

void KeysTest::quickLeftPressesStopAtTheFirstFile()
{
    QFETCH(int, ticks);
    QFETCH(int, lefts);
    QFETCH(int, showPos);
    QFETCH(QColor, shown);
    Form1 &form = running();
    for (int i = 0; i < ticks; ++i)
        form.Timer1->fire();
    QCOMPARE(form.ShowPos, ticks);
    for (int i = 0; i < lefts; ++i)
        QTest::keyClick(form.Pic2, Qt::Key_Left);
    QCOMPARE(form.ShowPos, showPos);
    QCOMPARE(form.Timer1->Interval(), 100);
    form.Timer1->fire();
    QCOMPARE(form.ShowPos, showPos + 1);
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), shown));
}

void KeysTest::escInEachState()
{
    // Panel: quits.
    Form1 &panel = f->load(folder + " P=5");
    QTest::keyClick(panel.File1, Qt::Key_Escape);
    QCOMPARE(f->process.ends().size(), 1);

    // First picture waiting, and the running show: back to the panel by the next tick.
    for (bool run : {false, true}) {
        Form1 &form = f->load(folder + " P=5");
        run ? form.Run_Click() : form.Start_Click();
        const quint64 generation = form.generation();
        type(form, Qt::Key_Escape, "\x1b");
        // Esc only leaves a request and shortens the wait to 10 ms; the tick does the rest and
        // raises the generation by one.
        QCOMPARE(form.StopRequest, 1);
        QCOMPARE(form.Timer1->Interval(), 10);
        QCOMPARE(f->beeps, 1);
        form.Timer1->fire();
        QCOMPARE(form.generation(), generation + 1);
        QVERIFY(!form.Start->isHidden());
        // The panel case above left one entry, so this also relies on load() starting with an
        // empty record.
        QVERIFY(f->process.ends().isEmpty());
    }

    // Stepped back from the end screen: back at once, and no tick of the old show follows.
    Form1 &back = running();
    back.ShowPos = 2;
    back.Timer1->fire();
    QCOMPARE(back.ShowEnded, 1);
    type(back, Qt::Key_Left);
    back.Timer1->fire();
    // The end screen stood at 3, Left made it 1 and the tick 2.
    QCOMPARE(back.ShowPos, 2);
    type(back, Qt::Key_Escape, "\x1b");
    QVERIFY(!back.Start->isHidden());
    QVERIFY(!back.Timer1->Enabled());

    // End screen: quits.
    Form1 &end = running();
    end.ShowPos = 3;
    type(end, Qt::Key_Escape, "\x1b");
    QCOMPARE(f->process.ends().size(), 1);
}

void KeysTest::spaceAndArrowSkipVideo()
{
    Form1 &form = running();
    // Set by hand, as no video is playing. The key sends stop before close and leaves the flag at
    // 1.
    form.IsVideo = 1;
    type(form, Qt::Key_Space, " ");
    // The outer parentheses keep the macro from splitting the list at its comma.
    QCOMPARE(f->mci.commands(), (QStringList{"stop VIDEO", "close VIDEO"}));
    QCOMPARE(form.EffectNo, 0);
    QCOMPARE(form.IsVideo, 1);
}

void KeysTest::mouseButtons()
{
    Form1 &form = running();
    QCOMPARE(form.PointerHidden, 1);
    QTest::mousePress(form.Pic2, Qt::LeftButton);
    QCOMPARE(form.Paused, 1);
    QVERIFY(!form.Timer1->Enabled());
    QCOMPARE(form.PointerHidden, 0);
    // Pausing with the left button brings the pointer back in the middle of the primary screen.
    QCOMPARE(QCursor::pos(), QGuiApplication::primaryScreen()->geometry().center());
    QTest::mousePress(form.Pic2, Qt::LeftButton);
    QVERIFY(form.Timer1->Enabled());
    QCOMPARE(form.Timer1->Interval(), 100);
    // The right button hides the pointer again and leaves the show running.
    QTest::mousePress(form.Pic2, Qt::RightButton);
    QCOMPARE(form.Paused, 0);
    QCOMPARE(form.PointerHidden, 1);
    QVERIFY(form.Timer1->Enabled());
}

QTEST_MAIN(KeysTest)
#include "tst_keys.moc"
