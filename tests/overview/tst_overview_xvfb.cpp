// The real program on an X server: the overview opened from the panel with the mouse shows
// its grid of thumbnails, a thumbnail dragged with the mouse onto another moves its picture
// there, and Esc brings the panel back.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class OverviewXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void openDragAndLeave();
};

void OverviewXvfbTest::openDragAndLeave()
{
    QTemporaryDir home;
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                              QColor(220, 30, 220)};
    const QString folder = makeColourFolder(home.path(), colours);
    QVERIFY(!folder.isEmpty());

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder + " P=5"}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QRect panel;
    const QString overview = openOverviewFromPanel(&panel);
    QVERIFY2(!overview.isEmpty(), "no overview covering the screen");

    // Four pictures in 2 × 2 cells, the window's grey on both sides of each.
    QImage shot = waitForCells("fotoreel-overview.png", colours, {0, 1, 2, 3});
    QVERIFY2(showsInCells(shot, colours, {0, 1, 2, 3}), "the thumbnails are not in their cells");
    for (const QPoint grey : {QPoint(40, 270), QPoint(920, 270), QPoint(1000, 810)})
        QCOMPARE(shot.pixelColor(grey), QColor(64, 64, 64));
    // The build hid the panel at its end.
    for (const QString &window : visibleWindows("^Fotoreel$"))
        QVERIFY(!isPanelSize(windowGeometry(window).size()));

    // Drag the first thumbnail onto the last in small moves.
    dragWithMouse(QPoint(480, 270), QPoint(1440, 810));
    shot = waitForCells("fotoreel-overview-dropped.png", colours, {1, 2, 3, 0}, 5000);
    QVERIFY2(showsInCells(shot, colours, {1, 2, 3, 0}),
             "the drop did not move the first picture to the end");

    // A tap of the right button on a thumbnail pops the edit menu up at the pointer; Esc
    // closes the menu, not the overview.
    clickAt(QPoint(1340, 170), 3);
    QThread::msleep(500);
    shot = screenshot("fotoreel-overview-menu.png");
    QVERIFY2(shot.pixelColor(1340 + 60, 170 + 12).lightness() > 180, "no edit menu at the pointer");
    xdotool({"key", "Escape"});
    QThread::msleep(300);
    shot = screenshot("fotoreel-overview-nomenu.png");
    QVERIFY2(showsInCells(shot, colours, {1, 2, 3, 0}), "Esc on the menu left the overview");

    sendKeyTo(overview, "Escape");
    QRect back;
    QVERIFY2(!waitForWindow("^Fotoreel$", isPanelSize, &back).isEmpty(),
             "the panel did not come back");
    QCOMPARE(back.topLeft(), panel.topLeft());
    QVERIFY(waitForWindowGone("Übersicht"));
}

QTEST_MAIN(OverviewXvfbTest)
#include "tst_overview_xvfb.moc"
