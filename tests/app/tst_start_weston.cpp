// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program natively on Wayland, on a headless compositor with no X server: the
// panel has its rounded outline, and a show given on the command line covers the screen with
// each picture in turn, its effects included.

#include "support/fixtures.h"
#include "support/wayland.h"
#include "support/xwindows.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class StartWestonTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void panelHasRoundedCorners();
    void showCoversTheScreenWithEachPicture();

private:
    QTemporaryDir m_home;
};

namespace {

// The pictures in show order; of the screen's shape, so each fills the screen. The last one is
// not waited for: a slow effect may take most of its pause, and the end screen follows.
const QColor kColours[] = {{220, 30, 30}, {30, 200, 60}, {40, 60, 220}, {230, 220, 40}};

bool coveredBy(const QImage &shot, const QColor &colour)
{
    return shot.size() == QSize(1920, 1080) &&
           countColour(shot, shot.rect(), colour, 24) == shot.width() * shot.height();
}

} // namespace

void StartWestonTest::initTestCase()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != "wayland" ||
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        QSKIP("needs the compositor of tools/with-weston");
    QVERIFY2(!westonScreenshot("weston-desktop.png").isNull(), "weston-screenshooter failed");
}

void StartWestonTest::panelHasRoundedCorners()
{
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, m_home.path(), {}));
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    // The compositor places the window where it likes: the panel is what is not desktop.
    QImage shot = waitForWestonScreen("weston-panel.png", [](const QImage &image) {
        return isPanelSize(windowsOnDesktop(image).size());
    });
    QTest::qWait(500);
    shot = westonScreenshot("weston-panel.png");
    const QRect panel = windowsOnDesktop(shot);
    QVERIFY2(isPanelSize(panel.size()), "no panel on the screen");
    // Its corners show the desktop behind it, a little further in the panel itself.
    const QPoint corners[] = {panel.topLeft() + QPoint(1, 1), panel.topRight() + QPoint(-1, 1),
                              panel.bottomLeft() + QPoint(1, -1),
                              panel.bottomRight() - QPoint(1, 1)};
    for (const QPoint &corner : corners)
        QVERIFY2(nearColour(shot.pixelColor(corner), WestonBackground, 8),
                 qPrintable(QString("the corner at %1,%2 is not cut off").arg(corner.x()).arg(corner.y())));
    QVERIFY(!nearColour(shot.pixelColor(panel.topLeft() + QPoint(30, 30)), WestonBackground, 8));
}

void StartWestonTest::showCoversTheScreenWithEachPicture()
{
    QTemporaryDir folder;
    QList<std::pair<QString, QColor>> files;
    for (int i = 0; i < 4; ++i)
        files.append({QString("%1.jpg").arg(i + 1), kColours[i]});
    const QString pictures = makeJpegFolder(folder.filePath("Bilder"), files, QSize(480, 270));
    QVERIFY(!pictures.isEmpty());
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(startProgram(program, FOTOREEL_BINARY, m_home.path(), {pictures + " P=5 R=1"},
                         {{"FOTOREEL_WAIT_SCALE", "1"}}));
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    for (int i = 0; i < 3; ++i) {
        const QString name = QString("weston-show-%1.png").arg(i + 1);
        const QImage shot = waitForWestonScreen(
            name, [&](const QImage &image) { return coveredBy(image, kColours[i]); }, 15000);
        QVERIFY2(coveredBy(shot, kColours[i]),
                 qPrintable(QString("picture %1 did not cover the screen (%2)").arg(i + 1).arg(name)));
    }
    QCOMPARE(program.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(StartWestonTest)
#include "tst_start_weston.moc"
