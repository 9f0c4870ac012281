// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server: in the overview a double click on a thumbnail shows the
// picture enlarged in the middle of the window, "X" closes it; a double click on a video plays
// it in the view, its frames changing, with the player's buttons; a tap near the right edge of
// Ton switches the sound on, and "X" ends it.

#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const QColor DarkBlue(0, 0, 64);
const QColor Red(220, 30, 30);
const QColor Green(30, 200, 30);

} // namespace

class EnlargedXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void pictureAndVideo();
};

void EnlargedXvfbTest::pictureAndVideo()
{
    QTemporaryDir home;
    const QString folder = home.filePath("Bilder");
    QVERIFY(QDir().mkpath(folder));
    // A wide picture, a 4:3 one, another, and a 4:3 video: a 2 x 2 grid of 960 x 540 cells.
    QVERIFY(writeTestJpeg(folder + "/0.jpg", QSize(1600, 600), Red));
    QVERIFY(writeTestJpeg(folder + "/1.jpg", QSize(400, 300), Green));
    QVERIFY(writeTestJpeg(folder + "/2.jpg", QSize(400, 300), QColor(30, 30, 220)));
    QVERIFY(makeTestVideo(folder + "/3.mpg", 6.0, QSize(320, 240), false));

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder + " P=5"},
                         {{"FOTOREEL_AUDIO_OUTPUT", "null"}}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");
    // The green picture stands in the middle of its cell (x 1080 to 1800), partly where Pic3
    // will be.
    const QPoint greenThumbnail(1400, 300);
    QImage shot = waitForScreen("fotoreel-enlarged-grid.png", [&](const QImage &image) {
        return nearColour(image.pixelColor(greenThumbnail), Green, 50);
    });
    QVERIFY2(nearColour(shot.pixelColor(greenThumbnail), Green, 50), "no overview");
    QThread::msleep(300);

    // Pic3 covers 480, 270 to 1440, 810; the bar lies below it (y 810 to 835): Command(0) at
    // x 521, Command(1) to (3) after it, Command(5) from x 1191.
    const auto pictureShown = [](const QImage &image) {
        // 1600 x 600 in 960 x 540: full width, 360 high, from y 360 to 720.
        return nearColour(image.pixelColor(960, 540), Red, 50) &&
               nearColour(image.pixelColor(490, 400), Red, 50) &&
               nearColour(image.pixelColor(960, 300), DarkBlue, 10) &&
               nearColour(image.pixelColor(960, 780), DarkBlue, 10) &&
               nearColour(image.pixelColor(1400, 300), DarkBlue, 10);
    };
    clickAt(QPoint(100, 100), 1, 2);
    shot = waitForScreen("fotoreel-enlarged-picture.png", pictureShown);
    QVERIFY2(pictureShown(shot), "the picture is not shown enlarged");
    QVERIFY(nearColour(shot.pixelColor(530, 828), QColor(255, 0, 0), 10));      // X
    QVERIFY(nearColour(shot.pixelColor(1000, 828), QColor(128, 128, 128), 10)); // the bar
    QVERIFY(nearColour(shot.pixelColor(590, 828), QColor(128, 128, 128), 10));  // no "<<" yet

    clickAt(QPoint(541, 822));
    shot = waitForScreen("fotoreel-enlarged-closed.png", [&](const QImage &image) {
        return nearColour(image.pixelColor(greenThumbnail), Green, 50);
    });
    QVERIFY2(nearColour(shot.pixelColor(greenThumbnail), Green, 50), "the view did not close");

    // The video: 4:3 in the 16:9 view, 720 wide from x 600 to 1320; the player's buttons.
    clickAt(QPoint(1800, 1000), 1, 2);
    const QRect frameArea(640, 300, 640, 480);
    const auto videoShown = [&](const QImage &image) {
        return nearColour(image.pixelColor(590, 828), QColor(255, 128, 0), 10) &&
               !nearColour(image.pixelColor(frameArea.center()), DarkBlue, 10);
    };
    const QImage first = waitForScreen("fotoreel-enlarged-video.png", videoShown);
    QVERIFY2(videoShown(first), "the video does not play in the view");
    QVERIFY(nearColour(first.pixelColor(620, 828), QColor(255, 255, 0), 10)); // | |
    QVERIFY(nearColour(first.pixelColor(660, 828), QColor(0, 255, 0), 10));   // >
    // Beside the picture the view stays dark: the video keeps its shape.
    QVERIFY2(nearColour(first.pixelColor(530, 540), Qt::black, 20) ||
                 nearColour(first.pixelColor(530, 540), DarkBlue, 10),
             qPrintable(first.pixelColor(530, 540).name()));
    const QImage later =
        waitForScreen("fotoreel-enlarged-video-later.png", [&](const QImage &image) {
            return image.copy(frameArea) != first.copy(frameArea);
        });
    QVERIFY2(later.copy(frameArea) != first.copy(frameArea), "the frames do not change");

    // Ton, 25 x 25 after ">", shows the crossed-out loudspeaker; a tap near its right edge
    // switches the sound on, and the loudspeaker gets its waves.
    const QRect ton(685, 810, 25, 25);
    const QColor crossRed(200, 0, 0);
    const QColor waveGreen(0, 96, 0);
    QVERIFY(countColour(later, ton, crossRed) > 5);
    QCOMPARE(countColour(later, ton, waveGreen), 0);
    clickAt(QPoint(ton.right() - 2, ton.center().y()));
    shot = waitForScreen("fotoreel-enlarged-sound-on.png", [&](const QImage &image) {
        return countColour(image, ton, waveGreen) > 3;
    });
    QVERIFY2(countColour(shot, ton, waveGreen) > 3, "Ton did not switch on");
    QCOMPARE(countColour(shot, ton, crossRed), 0);

    // This time a slow click: pressed for 300 ms.
    slowClickAt(QPoint(541, 822), 300);
    shot = waitForScreen("fotoreel-enlarged-video-closed.png", [&](const QImage &image) {
        return nearColour(image.pixelColor(greenThumbnail), Green, 50);
    });
    QVERIFY2(nearColour(shot.pixelColor(greenThumbnail), Green, 50),
             "the video view did not close");
}

QTEST_MAIN(EnlargedXvfbTest)
#include "tst_enlarged_xvfb.moc"
