// SPDX-License-Identifier: GPL-3.0-or-later
// The transitions for real: effects drawn on picture boxes and stopped half way, the effect
// choice of the show, and pictures that cannot be read or are turned by their EXIF data.

#include "show/transition.h"

#include "platform/picturebox.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "show/pointers.h"
#include "support/form1fixture.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QScreen>

namespace {

// Old picture: red left half, yellow right half. New picture: blue left half, green right.
QImage halves(QSize size, QColor left, QColor right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), left);
    return image;
}

// A JPEG stored as 60 x 40 (red left, blue right) whose EXIF orientation 6 turns it upright
// to 40 x 60, red on top.
bool writeTurnedJpeg(const QString &path)
{
    return writeJpegWithOrientation(path, halves(QSize(60, 40), Qt::red, Qt::blue), 6);
}

QColor colourAt(const QImage &image, double fx, double fy)
{
    return image.pixelColor(int(fx * image.width()), int(fy * image.height()));
}

// The three boxes of an effect in a window of their own, the old picture on Pic2 and the new
// one in Pic3, set up as the show sets them up for the effect.
struct EffectStage
{
    EffectStage(QSize size, int effectNo)
    {
        window.resize(size);
        sw = int(pixelsToTwipsX(size.width()));
        sh = int(pixelsToTwipsY(size.height()));
        boxes = {new PictureBox(&window), new PictureBox(&window), new PictureBox(&window)};
        boxes.Pic1->hide();
        boxes.Pic2->Move(0, 0, sw, sh);
        boxes.Pic3->Move(0, 0, sw, sh);
        boxes.Pic2->setPicture(halves(size, Qt::red, Qt::yellow));
        boxes.Pic3->setPicture(halves(size, Qt::blue, Qt::green));
        window.show();
        if (isCopyEffect(effectNo)) {
            boxes.Pic2->setAutoRedraw(false);
            boxes.Pic3->hide();
            boxes.Pic2->setStretchMode(PictureBox::StretchMode::ColorOnColor);
        }
        frame = effectFrame(sw, sh, size.width(), size.height());
    }

    // What the window shows on the screen: its backing store as last flushed, once the
    // repaints that are due have run.
    QImage onScreen()
    {
        QTest::qWait(40);
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QWidget window;
    EffectBoxes boxes;
    EffectFrame frame;
    int sw = 0;
    int sh = 0;
};

// Counts the event runs: each run delivers the one event waiting, which posts the next.
class EventRuns : public QObject
{
public:
    EventRuns() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    int runs = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++runs;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }
};

QString infoLetter(const Form1 &form)
{
    const QString text = form.Text1->text();
    return text.mid(text.lastIndexOf('(') + 1, 1);
}

} // namespace

class TransitionTest : public QObject
{
    Q_OBJECT
private slots:
    void effectStoppedHalfWay_data();
    void effectStoppedHalfWay();
    void pacedEffectEndsExactlyOnScreen_data();
    void pacedEffectEndsExactlyOnScreen();
    void ringsLetEventsRunAfterEveryCopy_data();
    void ringsLetEventsRunAfterEveryCopy();
    void effectChoice_data();
    void effectChoice();
    void pictureChangeEndsWithWholeNewPicture_data();
    void pictureChangeEndsWithWholeNewPicture();
    void unreadablePicturesShowBlackAndTheShowGoesOn();
    void turnedPictureIsShownUpright();
    void pointerImages();
};

void TransitionTest::effectStoppedHalfWay_data()
{
    // Where to look (fractions of the screen) and what must be seen there half way through.
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<QColor>>("colours");
    const QColor red(Qt::red), yellow(Qt::yellow), blue(Qt::blue), green(Qt::green);
    // The new picture uncovered up to the middle, the old one beyond.
    QTest::newRow("B") << QChar('B')
                       << QList<QPointF>{{0.1, 0.5}, {0.4, 0.5}, {0.6, 0.5}, {0.9, 0.5}}
                       << QList<QColor>{blue, blue, yellow, yellow};
    // Half slid in: the right half of the new picture covers the left half of the screen.
    QTest::newRow("D") << QChar('D')
                       << QList<QPointF>{{0.1, 0.5}, {0.4, 0.5}, {0.6, 0.5}, {0.9, 0.5}}
                       << QList<QColor>{green, green, yellow, yellow};
    // Pushed half way: the old picture's left half has moved to the right of the screen.
    QTest::newRow("H") << QChar('H')
                       << QList<QPointF>{{0.1, 0.5}, {0.4, 0.5}, {0.6, 0.5}, {0.9, 0.5}}
                       << QList<QColor>{green, green, red, red};
    // Squeezed to half its width about the centre line, the old picture on either side.
    QTest::newRow("M") << QChar('M')
                       << QList<QPointF>{{0.1, 0.5}, {0.3, 0.5}, {0.6, 0.5}, {0.9, 0.5}}
                       << QList<QColor>{red, blue, green, yellow};
    // Diagonals up to the main one: the top-left triangle is new, the bottom-right old.
    QTest::newRow("P") << QChar('P')
                       << QList<QPointF>{{0.1, 0.1}, {0.4, 0.4}, {0.6, 0.6}, {0.9, 0.9}}
                       << QList<QColor>{blue, blue, yellow, yellow};
    // A disc from the centre, half of its rings drawn: new in the middle, old at the corners.
    QTest::newRow("Y") << QChar('Y')
                       << QList<QPointF>{{0.45, 0.5}, {0.55, 0.5}, {0.02, 0.02}, {0.98, 0.98}}
                       << QList<QColor>{blue, green, red, yellow};
}

void TransitionTest::effectStoppedHalfWay()
{
    QFETCH(QChar, letter);
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QColor>, colours);
    const int effectNo = letter.unicode() - 'A';
    EffectStage stage(QSize(320, 240), effectNo);
    QWidget &window = stage.window;
    EffectBoxes &boxes = stage.boxes;
    const EffectFrame &frame = stage.frame;
    const EffectPlan plan = effectPlan(effectNo, frame);
    beginEffect(plan, boxes);
    for (int n = 0; n < plan.stepCount / 2; ++n)
        QVERIFY(drawEffectStep(effectStep(effectNo, n, frame), boxes, [] { return true; }));
    const QImage half = window.grab().toImage();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QColor seen = colourAt(half, points[i].x(), points[i].y());
        QVERIFY2(
            seen == colours[i],
            qPrintable(
                QString("at %1,%2: %3").arg(points[i].x()).arg(points[i].y()).arg(seen.name())));
    }
    // The rest of the effect ends with the new picture wherever the screen shows.
    for (int n = plan.stepCount / 2; n < plan.stepCount; ++n)
        QVERIFY(drawEffectStep(effectStep(effectNo, n, frame), boxes, [] { return true; }));
    finishEffect(plan, boxes);
    const QImage end = window.grab().toImage();
    QCOMPARE(colourAt(end, 0.02, 0.02), QColor(Qt::blue));
    QCOMPARE(colourAt(end, 0.98, 0.98), QColor(Qt::green));
    // Persistent images are untouched by copy effects: the old picture is still Pic2's.
    if (isCopyEffect(effectNo))
        QCOMPARE(colourAt(boxes.Pic2->Image(), 0.9, 0.5), QColor(Qt::yellow));
}

void TransitionTest::pacedEffectEndsExactlyOnScreen_data()
{
    QTest::addColumn<int>("effectNo");
    for (int effectNo = 0; effectNo < 26; ++effectNo)
        QTest::newRow(qPrintable(QString(effectLetter(effectNo)))) << effectNo;
}

void TransitionTest::pacedEffectEndsExactlyOnScreen()
{
    // Paced by Timer2, most steps fall into the display frame of the next one and reach the
    // screen only with it (the waits are scaled down, so several steps share each frame).
    // Whatever was left out on the way, the last step must be on the screen exactly as it is
    // when every step is drawn and shown on its own.
    QFETCH(int, effectNo);
    const QSize size(320, 240);
    setWaitScale(0.05);
    EffectStage paced(size, effectNo);
    Timer timer2(nullptr, 10);
    timer2.onTick([&timer2] { timer2.setEnabled(false); });
    const bool finished =
        runEffect(effectNo, paced.frame, paced.boxes, timer2, [] { return true; });
    setWaitScale(1);
    QVERIFY(finished);

    EffectStage stepByStep(size, effectNo);
    const EffectPlan plan = effectPlan(effectNo, stepByStep.frame);
    beginEffect(plan, stepByStep.boxes);
    for (int n = 0; n < plan.stepCount; ++n) {
        QVERIFY(drawEffectStep(effectStep(effectNo, n, stepByStep.frame), stepByStep.boxes,
                               [] { return true; }));
        stepByStep.boxes.Pic2->presentNow();
    }
    finishEffect(plan, stepByStep.boxes);

    QCOMPARE(paced.boxes.Pic2->geometry(), stepByStep.boxes.Pic2->geometry());
    QCOMPARE(paced.boxes.Pic3->geometry(), stepByStep.boxes.Pic3->geometry());
    const QImage expected = stepByStep.onScreen();
    QCOMPARE(expected.size(), size);
    QVERIFY(paced.onScreen() == expected);
}

void TransitionTest::ringsLetEventsRunAfterEveryCopy_data()
{
    QTest::addColumn<int>("effectNo");
    QTest::addColumn<int>("stopAfter"); // the copy after which the window goes; 0: never
    QTest::newRow("Y, a whole ring") << 24 << 0;
    QTest::newRow("Z, a whole ring") << 25 << 0;
    QTest::newRow("Y, window gone after the fifth copy") << 24 << 5;
}

void TransitionTest::ringsLetEventsRunAfterEveryCopy()
{
    // One event run after every single copy of a ring (361 of them), each followed by the
    // question whether the window is still there; the ring's countdown runs meanwhile.
    QFETCH(int, effectNo);
    QFETCH(int, stopAfter);
    EffectStage stage(QSize(320, 240), effectNo);
    const EffectStep ring = effectStep(effectNo, 3, stage.frame);
    QCOMPARE(ring.ops.size(), 361);
    QCoreApplication::processEvents();
    EventRuns events;
    int asked = 0;
    int runsMissed = 0;
    const bool finished = drawEffectStep(ring, stage.boxes, [&] {
        runsMissed += events.runs != ++asked;
        return asked != stopAfter;
    });
    QCOMPARE(runsMissed, 0);
    QCOMPARE(finished, stopAfter == 0);
    QCOMPARE(asked, stopAfter == 0 ? 361 : stopAfter);

    // The effect asks once before its first ring, then after each copy: by the first copy the
    // countdown of that ring is running.
    Timer timer2(nullptr, 10);
    timer2.onTick([&timer2] { timer2.setEnabled(false); });
    int calls = 0;
    bool countingDuringCopies = false;
    QVERIFY(!runEffect(effectNo, stage.frame, stage.boxes, timer2, [&] {
        if (++calls < 2)
            return true;
        countingDuringCopies = timer2.Enabled();
        return false;
    }));
    QVERIFY(countingDuringCopies);
}

void TransitionTest::effectChoice_data()
{
    QTest::addColumn<int>("check1");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("effectNoBefore");
    QTest::addColumn<QString>("used");
    QTest::addColumn<int>("effectNoAfter");
    QTest::newRow("effects in turn") << 1 << 0 << 6 << "G" << 7;
    QTest::newRow("fixed A") << 1 << 1 << 6 << "A" << 1;
    QTest::newRow("fixed Z") << 1 << 26 << 3 << "Z" << 0;
    QTest::newRow("unticked, in turn") << 0 << 0 << 6 << "A" << 1;
    QTest::newRow("unticked beats a choice") << 0 << 26 << 6 << "A" << 1;
}

void TransitionTest::effectChoice()
{
    QFETCH(int, check1);
    QFETCH(int, choice);
    QFETCH(int, effectNoBefore);
    QFETCH(QString, used);
    QFETCH(int, effectNoAfter);
    Form1Fixture f;
    const QString folder = f.makePictures(3);
    QVERIFY(!folder.isEmpty());
    Form1 &form = f.load(folder + " P=1");
    QVERIFY(form.Check1->setValue(check1));
    form.Run_Click();
    form.EffectChoice = choice;
    form.EffectNo = effectNoBefore;
    form.Timer1->fire();
    QCOMPARE(infoLetter(form), used);
    QCOMPARE(form.EffectNo, effectNoAfter);
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::green));
    QVERIFY(form.Pic2->grab().toImage().pixelColor(2, 2) != QColor(Qt::red));
    QVERIFY(form.Pic2->AutoRedraw());
    QCOMPARE(form.Pic3->Left(), 0.0);
    QCOMPARE(form.Pic3->Width(), double(form.ShowWidth));
    QCOMPARE(form.Pic2->Top(), 0.0);
}

void TransitionTest::pictureChangeEndsWithWholeNewPicture_data()
{
    QTest::addColumn<int>("effectChoice");
    QTest::newRow("H, both boxes moved") << 8;
    QTest::newRow("K, a box grown") << 11;
    QTest::newRow("T, copies") << 20;
    QTest::newRow("Y, copies in rings") << 25;
}

void TransitionTest::pictureChangeEndsWithWholeNewPicture()
{
    // The show's own picture change: once the tick is done, the screen shows the new picture,
    // the persistent image of Pic2, in every pixel.
    QFETCH(int, effectChoice);
    Form1Fixture f;
    const QString folder = f.makePictures(5);
    QVERIFY(!folder.isEmpty());
    Form1 &form = f.load(folder + " P=60");
    QVERIFY(form.Check1->setValue(1));
    form.Run_Click();
    QWidget *window = form.Pic2->window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const auto onScreen = [&] {
        QTest::qWait(40);
        const QRect surface(form.Pic2->mapTo(window, QPoint(0, 0)), form.Pic2->size());
        return window->screen()
            ->grabWindow(window->winId())
            .toImage()
            .copy(surface)
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = onScreen();
    form.EffectChoice = effectChoice;
    setWaitScale(0.2);
    form.Timer1->fire();
    setWaitScale(1);
    QVERIFY(form.Pic2->isVisible());
    const QImage after = onScreen();
    QVERIFY(after != before);
    QVERIFY(after == form.Pic2->Image().convertToFormat(QImage::Format_RGB32));
}

void TransitionTest::unreadablePicturesShowBlackAndTheShowGoesOn()
{
    Form1Fixture f;
    QVERIFY(writeTestJpeg(f.pictures.filePath("1.jpg"), QSize(40, 30), Qt::red));
    QVERIFY(writeBytes(f.pictures.filePath("2.jpg"), QByteArray()));
    // A JPEG cut off after its first bytes, and a text file named .jpg.
    QVERIFY(writeTestJpeg(f.pictures.filePath("3.jpg"), QSize(40, 30), Qt::green));
    QVERIFY(
        writeBytes(f.pictures.filePath("3.jpg"), readBytes(f.pictures.filePath("3.jpg")).left(30)));
    QVERIFY(writeBytes(f.pictures.filePath("4.jpg"), "no picture in here\n"));
    QVERIFY(writeTestJpeg(f.pictures.filePath("5.jpg"), QSize(40, 30), Qt::blue));
    Form1 &form = f.load(f.pictures.path() + " P=1");
    form.Run_Click();
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::red));
    for (int pos = 1; pos <= 3; ++pos) {
        form.Timer1->fire();
        QCOMPARE(form.ShowPos, pos);
        QCOMPARE(Form1Fixture::centreOf(form.Pic2), QColor(Qt::black));
        QVERIFY(form.Timer1->Enabled());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
    form.Timer1->fire();
    QCOMPARE(form.ShowPos, 4);
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::blue));
}

void TransitionTest::turnedPictureIsShownUpright()
{
    Form1Fixture f;
    QVERIFY(writeTestJpeg(f.pictures.filePath("1.jpg"), QSize(40, 30), Qt::green));
    QVERIFY(writeTurnedJpeg(f.pictures.filePath("2.jpg")));
    Form1 &form = f.load(f.pictures.path() + " P=1");
    form.Run_Click();
    form.Timer1->fire();
    // Upright the picture is 40 x 60: red on top, blue below, with black bars beside it on
    // a screen wider than 2:3.
    const QImage shown = form.Pic2->Image();
    QVERIFY(double(shown.width()) / shown.height() > 0.75);
    QVERIFY(near(colourAt(shown, 0.5, 0.2), Qt::red));
    QVERIFY(near(colourAt(shown, 0.5, 0.8), Qt::blue));
    QCOMPARE(colourAt(shown, 0.01, 0.5), QColor(Qt::black));
}

void TransitionTest::pointerImages()
{
    const QImage cursor = cursorResource101Image();
    QCOMPARE(cursor.size(), QSize(32, 32));
    // Monochrome: black, white or transparent only; the centre cross at the hot spot.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb c = cursor.pixel(x, y);
            QVERIFY(qAlpha(c) == 0 || c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255));
        }
    QVERIFY(qAlpha(cursor.pixel(13, 13)) == 255);
    QVERIFY(qAlpha(cursor.pixel(13, 2)) == 255 && qAlpha(cursor.pixel(2, 13)) == 255);
    QVERIFY(qAlpha(cursor.pixel(24, 13)) == 255 && qAlpha(cursor.pixel(13, 24)) == 255);
    QCOMPARE(cursorResource101().hotSpot(), QPoint(13, 13));
    const QImage icon = iconResource101Image();
    QCOMPARE(icon.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (qAlpha(icon.pixel(x, y)) == 255)
                colours.insert(icon.pixel(x, y));
    QCOMPARE(colours, (QSet<QRgb>{qRgb(0, 0, 255), qRgb(128, 0, 128), qRgb(128, 128, 128)}));
}

QTEST_MAIN(TransitionTest)
#include "tst_transition.moc"
