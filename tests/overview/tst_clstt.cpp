// SPDX-License-Identifier: GPL-3.0-or-later
// The tooltip window class: its operations, and tips that appear over a resting mouse.

#include "overview/clstt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

// Drives a clstt through its public calls and reads the outcome back, from its getters or from the
// QWidget that hWnd() hands out. The first tests need no mouse; the later ones build a Window, set
// short delays, move the mouse and wait for the tip to show or go. Create must come before the
// other calls, since without a window the setters leave no trace. Each test makes its own clstt,
// so delays, colours and tools don't carry over. QTRY macros wait for something that should
// happen, a fixed qWait covers what should not.
class ClsttTest : public QObject
{
    Q_OBJECT
private slots:
    void withoutWindowNothingHappens();
    void createMakesOneWindow();
    void toolsAreKeyedByControl();
    void textBufferGrows();
    void delayTime_data();
    void delayTime();
    void maxTipWidth_data();
    void maxTipWidth();
    void marginsAndColours();
    void tipAppearsWhenTheMouseRests();
    void tipGoesOnPressAndLeave();
    void reshowFromToolToTool();
    void tipLines_data();
    void tipLines();
    void tipLook();

private:
    // An owner window with two controls, a and b, shown (offscreen).
    struct Window
    {
        // Declared first because members are initialised in this order: a and b take the owner as
        // their parent. The parent also deletes them, so the two plain pointers own nothing.
        std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
        QWidget *a = new QWidget(owner.get());
        QWidget *b = new QWidget(owner.get());

        // In owner coordinates a covers x 10 to 109 and b x 200 to 299, both y 10 to 69. So (20,
        // 20) lies on a, (210, 20) on b and (150, 150) on neither; the tests' points rely on these
        // numbers.
        Window()
        {
            owner->resize(400, 300);
            a->setGeometry(10, 10, 100, 60);
            b->setGeometry(200, 10, 100, 60);
            owner->show();
            // moveTo needs the window handle, which the owner has once it is shown. The moves go
            // through that window, and Qt then works out which control is entered or left.
            QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
            // Qt drops a move to where the mouse already is: start away from the controls.
            moveTo({390, 290});
        }
        // Moves the mouse, as a user's mouse does, to a point of the owner window.
        void moveTo(QPoint point) const { QTest::mouseMove(owner->windowHandle(), point); }
    };
};

// Each setter here is followed by its getter, so a value stored while there is no window would be
// noticed: 10000 ms set, 0 read back.
void ClsttTest::withoutWindowNothingHappens()
{
    QWidget control;
    clstt tips;
    QVERIFY(!tips.AddTool(&control, "Text"));
    QCOMPARE(tips.ToolCount(), 0);
    QVERIFY(!tips.RemoveTool(&control));
    tips.setToolText(&control, "Text");
    QCOMPARE(tips.ToolText(&control), QString());
    QCOMPARE(tips.TextBufferLen(), 0);
    tips.setDelayTime(clstt::AutoPop, 10000);
    QCOMPARE(tips.DelayTime(clstt::AutoPop), 0);
    tips.setMaxTipWidth(240);
    QCOMPARE(tips.MaxTipWidth(), 0);
    tips.setMargin(clstt::Left, 4);
    QCOMPARE(tips.Margin(clstt::Left), 0);
    QVERIFY(!tips.BackColor().isValid());
    QVERIFY(!tips.ForeColor().isValid());
    QVERIFY(!tips.hWnd());
    QVERIFY(!tips.ToolTipHandle());
    // A null owner must be refused with false rather than give a window without a parent.
    QVERIFY(!tips.Create(nullptr));
}

void ClsttTest::createMakesOneWindow()
{
    QWidget owner;
    QWidget other;
    // A QPointer turns null when its widget is destroyed, which lets the test see the deletion
    // after tips has gone.
    QPointer<QWidget> window;
    {
        clstt tips;
        QVERIFY(tips.Create(&owner));
        window = tips.hWnd();
        QVERIFY(window);
        QCOMPARE(tips.ToolTipHandle(), window.data());
        QCOMPARE(window->parentWidget(), &owner);
        QVERIFY(window->windowFlags().testFlag(Qt::ToolTip));
        QVERIFY(window->isHidden());
        // A second Create succeeds but changes nothing: the first window stays, and the other
        // owner is not used.
        QVERIFY(tips.Create(&other));
        QCOMPARE(tips.hWnd(), window.data());
    }
    // The owner is still alive at this point, so the window was deleted by the instance and not by
    // its parent.
    QVERIFY(!window);

    // The owner may go first; the instance then has no window and does nothing.
    clstt tips;
    auto owner2 = std::make_unique<QWidget>();
    QWidget *control = new QWidget(owner2.get());
    QVERIFY(tips.Create(owner2.get()));
    QVERIFY(tips.AddTool(control, "Text"));
    // The tip window is a child of the owner, so it is destroyed here together with the control.
    owner2.reset();
    QVERIFY(!tips.hWnd());
    QCOMPARE(tips.ToolCount(), 0);
}

void ClsttTest::toolsAreKeyedByControl()
{
    QWidget owner;
    auto *a = new QWidget(&owner);
    auto *b = new QWidget(&owner);
    auto *c = new QWidget(&owner);
    clstt tips;
    QVERIFY(tips.Create(&owner));
    QVERIFY(!tips.AddTool(nullptr, "Text"));

    // An empty text still makes a tool. The second AddTool for the same control therefore fails,
    // and the first text stays, here the empty one.
    QVERIFY(tips.AddTool(a, ""));
    QVERIFY(!tips.AddTool(a, "Zweiter"));
    QCOMPARE(tips.ToolCount(), 1);
    QCOMPARE(tips.ToolText(a), QString());
    // Qt sends moves without a pressed button only to widgets with mouse tracking, so AddTool has
    // to turn it on and RemoveTool has to put it back as it was.
    QVERIFY(a->hasMouseTracking());

    QVERIFY(tips.AddTool(b, "Bild b"));
    QVERIFY(tips.AddTool(c, "Bild c"));
    tips.setToolText(a, "Bild a");
    QCOMPARE(tips.ToolCount(), 3);
    QCOMPARE(tips.ToolText(a), QString("Bild a"));
    QCOMPARE(tips.ToolText(b), QString("Bild b"));

    QVERIFY(tips.RemoveTool(a));
    QVERIFY(!tips.RemoveTool(a));
    QVERIFY(!a->hasMouseTracking());
    QCOMPARE(tips.ToolText(a), QString());
    // Setting a text for a control without a tool must not create one: the count stays at 2, for b
    // and c.
    tips.setToolText(a, "ohne Werkzeug");
    QCOMPARE(tips.ToolText(a), QString());
    QCOMPARE(tips.ToolCount(), 2);

    // A destroyed control takes its tool with it.
    delete b;
    QCOMPARE(tips.ToolCount(), 1);
    QCOMPARE(tips.ToolText(c), QString("Bild c"));

    // A control that tracked the mouse by itself keeps doing so after its tool is gone.
    a->setMouseTracking(true);
    QVERIFY(tips.AddTool(a, "x"));
    QVERIFY(tips.RemoveTool(a));
    QVERIFY(a->hasMouseTracking());
}

void ClsttTest::textBufferGrows()
{
    QWidget owner;
    auto *a = new QWidget(&owner);
    clstt tips;
    QVERIFY(tips.Create(&owner));
    QVERIFY(tips.AddTool(a, ""));
    // The length counts the text and one more place for its end, so an empty text gives 1.
    QCOMPARE(tips.TextBufferLen(), 1);
    QVERIFY(!tips.AddTool(a, QString(50, 'x'))); // refused: the buffer stays
    QCOMPARE(tips.TextBufferLen(), 1);

    // 17 characters repeated 40 times make 680, so the buffer has to grow to 681.
    const QString longText = QString("Zeile mit Inhalt\r").repeated(40);
    tips.setToolText(a, longText);
    QCOMPARE(tips.TextBufferLen(), longText.size() + 1);
    QCOMPARE(tips.ToolText(a), longText);

    tips.setToolText(a, "kurz");
    // A shorter text doesn't shrink the buffer: "kurz" needs 5 places, yet 681 remain.
    QCOMPARE(tips.TextBufferLen(), longText.size() + 1);
    QCOMPARE(tips.ToolText(a), QString("kurz"));

    // A text is kept up to its first NUL character.
    tips.setToolText(a, QString("vor") + QChar(u'\0') + "nach");
    QCOMPARE(tips.ToolText(a), QString("vor"));
}

// The defaults follow from the double click interval t: initial t, automatic pop 10 * t, reshow t
// / 5. With t = 400 that is 400, 4000 and 80. A row for one duration leaves the other two at these
// values; the automatic rows derive all three from the given time, 700 giving 700, 7000 and 140.
void ClsttTest::delayTime_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<int>("reshow");
    QTest::addColumn<int>("autoPop");
    QTest::addColumn<int>("initial");
    const int t = QApplication::doubleClickInterval();
    QTest::newRow("automatic pop") << 2 << 10000 << t / 5 << 10000 << t;
    QTest::newRow("code 6 acts on 2") << 6 << 10000 << t / 5 << 10000 << t;
    QTest::newRow("initial") << 3 << 50 << t / 5 << 10 * t << 50;
    QTest::newRow("reshow, code 5") << 5 << 30 << 30 << 10 * t << t;
    QTest::newRow("automatic sets all three") << 0 << 700 << 140 << 7000 << 700;
    QTest::newRow("automatic, code 4") << 4 << 700 << 140 << 7000 << 700;
}

void ClsttTest::delayTime()
{
    QFETCH(int, code);
    QFETCH(int, milliseconds);
    QWidget owner;
    clstt tips;
    QVERIFY(tips.Create(&owner));
    tips.setDelayTime(code, milliseconds);
    QTEST(tips.DelayTime(clstt::Reshow), "reshow");
    QTEST(tips.DelayTime(clstt::AutoPop), "autoPop");
    QTEST(tips.DelayTime(clstt::Initial), "initial");
    QTEST(tips.DelayTime(clstt::Automatic), "initial");
    // A code counts by its lowest two bits: 6 & 3 is 2, the automatic pop, and 5 & 3 is 1, the
    // reshow time. 4 & 3 is 0, the automatic code, which reads as the initial time.
    QCOMPARE(tips.DelayTime(code), tips.DelayTime(code & 3 ? code & 3 : clstt::Initial));

    // A negative time gives the duration its default back.
    tips.setDelayTime(clstt::Automatic, -1);
    const int t = QApplication::doubleClickInterval();
    // All three defaults return, whichever duration the row had set, because Automatic acts on
    // each of them.
    QCOMPARE(tips.DelayTime(clstt::Initial), t);
    QCOMPARE(tips.DelayTime(clstt::AutoPop), 10 * t);
    QCOMPARE(tips.DelayTime(clstt::Reshow), t / 5);
}

// The width is read back as a signed 16-bit number: 70000 gives 4464 and 40000 gives -25536. The
// rule for no limit looks at the full value given, or 40000 would come back as -1.
void ClsttTest::maxTipWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("readBack");
    QTest::newRow("240") << 240 << 240;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("0 is no limit") << 0 << -1;
    QTest::newRow("negative is no limit") << -5 << -1;
    QTest::newRow("read as 16 bits") << 70000 << 70000 - 65536;
    QTest::newRow("read as signed 16 bits") << 40000 << 40000 - 65536;
}

void ClsttTest::maxTipWidth()
{
    QFETCH(int, width);
    QWidget owner;
    clstt tips;
    QVERIFY(tips.Create(&owner));
    // A new window answers -1 as well, although its tip then lays out line ends differently;
    // tipLines shows that case.
    QCOMPARE(tips.MaxTipWidth(), -1);
    tips.setMaxTipWidth(width);
    QTEST(tips.MaxTipWidth(), "readBack");
}

void ClsttTest::marginsAndColours()
{
    QWidget owner;
    clstt tips;
    QVERIFY(tips.Create(&owner));
    QCOMPARE(tips.BackColor(), QColor(255, 255, 225));
    QCOMPARE(tips.ForeColor(), QColor(0, 0, 0));
    tips.setBackColor(QColor(0, 0, 64));
    tips.setForeColor(QColor(255, 255, 0));
    QCOMPARE(tips.BackColor(), QColor(0, 0, 64));
    QCOMPARE(tips.ForeColor(), QColor(255, 255, 0));

    for (int side = 0; side < 4; ++side) {
        QCOMPARE(tips.Margin(side), 0);
        tips.setMargin(side, 10 + side);
    }
    // Sides run from 0 to 3. A write to side 7 must vanish, and the last loop checks that it has
    // not landed in a valid side: they still hold 10 to 13.
    tips.setMargin(7, 99);
    QCOMPARE(tips.Margin(7), 0);
    QCOMPARE(tips.Margin(-1), 0);
    for (int side = 0; side < 4; ++side)
        QCOMPARE(tips.Margin(side), 10 + side);
}

void ClsttTest::tipAppearsWhenTheMouseRests()
{
    Window w;
    clstt tips;
    QVERIFY(tips.Create(w.owner.get()));
    tips.setDelayTime(clstt::Initial, 150);
    tips.setDelayTime(clstt::AutoPop, 400);
    QVERIFY(tips.AddTool(w.a, "Bild 1\r12. März 2026"));
    QWidget *tip = tips.hWnd();

    w.moveTo({20, 20});
    w.moveTo({30, 25});
    QElapsedTimer resting;
    resting.start();
    QVERIFY(!tip->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 2000);
    // The clock starts after the last move has been sent, so part of the 150 ms may already have
    // passed; 140 allows for that.
    QVERIFY(resting.elapsed() >= 140);
    // Below the pointer.
    const QPoint pointer = w.owner->mapToGlobal(QPoint(30, 25));
    QVERIFY(tip->geometry().top() > pointer.y());
    QVERIFY(qAbs(tip->geometry().left() - pointer.x()) < 5);

    // The automatic pop takes it away, and it stays away while the mouse is on the control.
    QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), 2000);
    // 150 ms of rest and 400 ms of showing make 550; 500 leaves some room for the clock's late
    // start.
    QVERIFY(resting.elapsed() >= 500);
    w.moveTo({32, 26});
    // Twice the initial delay: a tip brought back by the small move would be visible by now.
    QTest::qWait(300);
    QVERIFY(!tip->isVisible());

    // Out and in again: the next rest shows it again.
    w.moveTo({150, 150});
    w.moveTo({40, 30});
    QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 2000);

    // A tool without text shows nothing.
    QVERIFY(tips.AddTool(w.b, ""));
    w.moveTo({210, 20});
    // The tip of a has to go first. The 400 ms that follow are well beyond the initial delay, so a
    // tip for b would have come up.
    QTRY_VERIFY(!tip->isVisible());
    QTest::qWait(400);
    QVERIFY(!tip->isVisible());
}

void ClsttTest::tipGoesOnPressAndLeave()
{
    Window w;
    clstt tips;
    QVERIFY(tips.Create(w.owner.get()));
    tips.setDelayTime(clstt::Initial, 50);
    QVERIFY(tips.AddTool(w.a, "Bild 1"));
    QWidget *tip = tips.hWnd();

    w.moveTo({20, 20});
    QTRY_VERIFY(tip->isVisible());
    // The mouse rests on the control after the click, and still the tip must not return: the wait
    // of 200 ms is four times the delay.
    QTest::mouseClick(w.owner->windowHandle(), Qt::LeftButton, {}, {20, 20});
    QVERIFY(!tip->isVisible());
    QTest::qWait(200);
    QVERIFY(!tip->isVisible());

    w.moveTo({150, 150});
    w.moveTo({20, 20});
    QTRY_VERIFY(tip->isVisible());
    w.moveTo({150, 150});
    // There is no wait here: the tip must be gone as soon as the move off the control has been
    // handled.
    QVERIFY(!tip->isVisible());

    // Removing the tool of the shown tip takes the tip away.
    w.moveTo({20, 20});
    QTRY_VERIFY(tip->isVisible());
    QVERIFY(tips.RemoveTool(w.a));
    QVERIFY(!tip->isVisible());
}

void ClsttTest::reshowFromToolToTool()
{
    Window w;
    w.b->move(110, 10); // right beside a
    clstt tips;
    QVERIFY(tips.Create(w.owner.get()));
    // The two delays are far apart so that the time tells which one was used: under 500 ms rules
    // out the initial 600 and allows the reshow 20.
    tips.setDelayTime(clstt::Initial, 600);
    tips.setDelayTime(clstt::Reshow, 20);
    QVERIFY(tips.AddTool(w.a, "a"));
    QVERIFY(tips.AddTool(w.b, "b"));
    QWidget *tip = tips.hWnd();

    w.moveTo({100, 20});
    QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 3000);
    QElapsedTimer moving;
    moving.start();
    w.moveTo({120, 20});
    QTRY_VERIFY_WITH_TIMEOUT(tip->isVisible(), 3000);
    QVERIFY2(moving.elapsed() < 500, qPrintable(QString::number(moving.elapsed())));
    // 115 lies between the two mouse positions, 100 and 120, so a tip still at its place for a
    // would fail here.
    QVERIFY(tip->geometry().left() > w.owner->mapToGlobal(QPoint(115, 0)).x());
}

// In lines, -1 stands for two or more. setWidth tells whether setMaxTipWidth is called at all:
// without the call the text stays on one line, while a call with 0 breaks it at line ends and sets
// no limit.
void ClsttTest::tipLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("setWidth");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    const QString sentence = "Ein langer Untertitel aus vielen kurzen Wörtern, die umbrechen";
    QTest::newRow("single line until a width is set") << "a\rb\rc" << false << 0 << 1;
    QTest::newRow("no limit: lines at \\r") << "a\rb\rc" << true << 0 << 3;
    QTest::newRow("\\r\\n and \\n") << "a\r\nb\nc" << true << -1 << 3;
    QTest::newRow("empty line kept") << "a\r\rc" << true << 0 << 3;
    QTest::newRow("no limit: long line whole") << sentence << true << 0 << 1;
    QTest::newRow("240 wraps long lines") << sentence << true << 240 << -1; // several
    QTest::newRow("240, short lines") << "Bild 1\r12.03.2026" << true << 240 << 2;
}

void ClsttTest::tipLines()
{
    QFETCH(QString, text);
    QFETCH(bool, setWidth);
    QFETCH(int, width);
    QFETCH(int, lines);
    Window w;
    clstt tips;
    QVERIFY(tips.Create(w.owner.get()));
    tips.setDelayTime(clstt::Initial, 10);
    if (setWidth)
        tips.setMaxTipWidth(width);
    QVERIFY(tips.AddTool(w.a, ""));
    tips.setToolText(w.a, text);
    w.moveTo({20, 20});
    QWidget *tip = tips.hWnd();
    QTRY_VERIFY(tip->isVisible());

    // Measuring with the tip's own font keeps the sizes right whichever font the platform
    // supplies. Three lines must be 3 * lineSpacing + 6 pixels high.
    const QFontMetrics metrics(tip->font());
    const int frame = 2 * 3; // a one-pixel line and two pixels of padding on each side
    if (lines < 0)
        QVERIFY(tip->height() >= 2 * metrics.lineSpacing() + frame);
    else
        QCOMPARE(tip->height(), lines * metrics.lineSpacing() + frame);
    // The limit is for the text, so the window may be wider by frame and padding: 246 pixels for a
    // width of 240.
    if (width >= 1)
        QVERIFY(tip->width() <= width + frame);
    else if (lines == 1)
        QCOMPARE(tip->width(), metrics.horizontalAdvance(QString(text).replace('\r', ' ')) + frame);
}

void ClsttTest::tipLook()
{
    Window w;
    clstt tips;
    QVERIFY(tips.Create(w.owner.get()));
    tips.setDelayTime(clstt::Initial, 10);
    tips.setMaxTipWidth(240);
    tips.setBackColor(QColor(0, 0, 64));
    tips.setForeColor(QColor(255, 255, 0));
    QVERIFY(tips.AddTool(w.a, "Bild 1\rUrlaub"));
    w.moveTo({20, 20});
    QWidget *tip = tips.hWnd();
    QTRY_VERIFY(tip->isVisible());
    // The size of two lines without margins, which the checks after setMargin build on.
    const QSize plain = tip->size();

    const QImage image = tip->grab().toImage();
    QCOMPARE(image.pixelColor(0, 0), QColor(255, 255, 0)); // frame
    QCOMPARE(image.pixelColor(2, 2), QColor(0, 0, 64));    // padding
    int textPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            textPixels += image.pixelColor(x, y).red() > 128;
    QVERIFY(textPixels > 20);

    // Margins widen the tip around the text; a new text resizes the shown tip at once.
    tips.setMargin(clstt::Left, 10);
    tips.setMargin(clstt::Bottom, 6);
    // No events are processed between the setMargin calls and this check, so the resize has to
    // happen within the calls.
    QCOMPARE(tip->size(), plain + QSize(10, 6));
    tips.setToolText(w.a, "Bild 1\rUrlaub\rPause: 5 s");
    // One line more than before, and the bottom margin of 6 still applies; the left margin adds to
    // the width alone.
    QCOMPARE(tip->height(), plain.height() + 6 + QFontMetrics(tip->font()).lineSpacing());

    tip->grab().save(QDir::temp().filePath("fotoreel_tip.png"));
}

// QTEST_MAIN sets up the QApplication that widgets need. The moc file has to be included because
// the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(ClsttTest)
#include "tst_clstt.moc"
