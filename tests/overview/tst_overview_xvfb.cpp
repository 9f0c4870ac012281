// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server: the overview opened from the panel with the mouse shows
// its grid of thumbnails; a tap and a double click change nothing, and Esc closes the enlarged
// view alone; a thumbnail dragged with the mouse shows a copy of itself and a frame on the
// thumbnail it lands on, and moves its picture there; the right button pops the edit menu up,
// which Esc closes; Esc after the drop asks before the new order is lost: Cancel stays, Yes
// saves and restarts into the panel.

#include "overview/dragmarker.h"
#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegion>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

constexpr QColor Colours[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                              QColor(220, 30, 220)};
const QString Question = "Bearbeiten beenden";

// How many pixels of `shot` in `area` show the drop's mark.
int dropMarkPixels(const QImage &shot, const QRegion &area)
{
    int count = 0;
    for (const QRect &rect : area)
        count += countColour(shot, rect, DropMarkColor, 30);
    return count;
}

QStringList pictureNames(const QString &folder)
{
    return QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name);
}

} // namespace

class OverviewXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tapAndDoubleClickChangeNothing();
    void dragShowsItsWayAndEscAsks();

private:
    QTemporaryDir m_home;
    QString m_folder;
};

void OverviewXvfbTest::initTestCase()
{
    m_folder = makeColourFolder(m_home.path(), Colours);
    QVERIFY(!m_folder.isEmpty());
}

void OverviewXvfbTest::tapAndDoubleClickChangeNothing()
{
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, m_home.path(), {m_folder + " P=5"}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QRect panel;
    const QString overview = openOverviewFromPanel(&panel);
    QVERIFY2(!overview.isEmpty(), "no overview covering the screen");

    // Four pictures in 2 × 2 cells, the window's grey on both sides of each.
    QImage shot = waitForCells("fotoreel-overview.png", Colours, {0, 1, 2, 3});
    QVERIFY2(showsInCells(shot, Colours, {0, 1, 2, 3}), "the thumbnails are not in their cells");
    for (const QPoint grey : {QPoint(40, 270), QPoint(920, 270), QPoint(1000, 810)})
        QCOMPARE(shot.pixelColor(grey), QColor(64, 64, 64));
    // The build hid the panel at its end.
    for (const QString &window : visibleWindows("^Fotoreel$"))
        QVERIFY(!isPanelSize(windowGeometry(window).size()));

    // A tap on the first thumbnail, then a double click on the second opens it enlarged in the
    // middle of the screen.
    clickAt(InFourCells[0]);
    clickAt(InFourCells[1], 1, 2);
    shot = waitForScreen("fotoreel-overview-enlarged.png", [](const QImage &image) {
        return nearColour(image.pixelColor(960, 540), Colours[1]);
    });
    QVERIFY2(nearColour(shot.pixelColor(960, 540), Colours[1]), "no enlarged view");

    // Esc closes the view alone.
    sendKeyTo(overview, "Escape");
    shot = waitForCells("fotoreel-overview-closed.png", Colours, {0, 1, 2, 3}, 5000);
    QVERIFY2(showsInCells(shot, Colours, {0, 1, 2, 3}), "Esc on the view left the overview");

    // Nothing was changed: Esc goes back to the panel without a question.
    sendKeyTo(overview, "Escape");
    QRect back;
    QVERIFY2(!waitForWindow("^Fotoreel$", isPanelSize, &back).isEmpty(),
             "the panel did not come back");
    QCOMPARE(back.topLeft(), panel.topLeft());
    QVERIFY(waitForWindowGone("Übersicht"));
    QVERIFY(visibleWindows(Question).isEmpty());
}

void OverviewXvfbTest::dragShowsItsWayAndEscAsks()
{
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, m_home.path(), {m_folder + " P=5"}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    const QString overview = openOverviewFromPanel();
    QVERIFY2(!overview.isEmpty(), "no overview covering the screen");
    QImage shot = waitForCells("fotoreel-overview-start.png", Colours, {0, 1, 2, 3});

    // Drag the first thumbnail onto the last in small moves; halfway there the copy follows
    // the pointer and the last cell is framed.
    const QPoint from(480, 270);
    const QPoint to(1440, 810);
    movePointer(from);
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 12; ++step)
        movePointer(from + (to - from) * step / 12);
    QThread::msleep(300);
    shot = screenshot("fotoreel-overview-middrag.png");
    const QRect last(960, 540, 960, 540);
    const QRegion band = QRegion(last) - QRegion(last.adjusted(4, 4, -4, -4));
    const int framed = dropMarkPixels(shot, band);
    QVERIFY2(framed > 5000, qPrintable(QString("%1 pixels of the frame").arg(framed)));
    QCOMPARE(dropMarkPixels(shot, QRegion(shot.rect())), framed);
    // The copy: the first picture's red over the last one's magenta, small beside the cell.
    QVERIFY2(nearColour(shot.pixelColor(to), QColor(220, 30, 107), 25),
             qPrintable(shot.pixelColor(to).name()));
    QVERIFY(nearColour(shot.pixelColor(to + QPoint(140, 0)), Colours[3]));
    xdotool({"mouseup", "1"});
    shot = waitForCells("fotoreel-overview-dropped.png", Colours, {1, 2, 3, 0}, 5000);
    QVERIFY2(showsInCells(shot, Colours, {1, 2, 3, 0}),
             "the drop did not move the first picture to the end");
    QCOMPARE(dropMarkPixels(shot, QRegion(shot.rect())), 0);

    // A tap of the right button on a thumbnail pops the edit menu up at the pointer; Esc
    // closes the menu, not the overview.
    clickAt(QPoint(1340, 170), 3);
    QThread::msleep(500);
    shot = screenshot("fotoreel-overview-menu.png");
    QVERIFY2(shot.pixelColor(1340 + 60, 170 + 12).lightness() > 180, "no edit menu at the pointer");
    xdotool({"key", "Escape"});
    QThread::msleep(300);
    shot = screenshot("fotoreel-overview-nomenu.png");
    QVERIFY2(showsInCells(shot, Colours, {1, 2, 3, 0}), "Esc on the menu left the overview");
    QVERIFY(visibleWindows(Question).isEmpty());

    // Esc asks; Esc on the question is Cancel: the overview stays with its new order.
    sendKeyTo(overview, "Escape");
    QString question = waitForWindow(Question);
    QVERIFY2(!question.isEmpty(), "Esc after a reorder did not ask");
    (void)screenshot("fotoreel-overview-question.png");
    sendKeyTo(question, "Escape");
    QVERIFY(waitForWindowGone(Question));
    shot = waitForCells("fotoreel-overview-kept.png", Colours, {1, 2, 3, 0}, 5000);
    QVERIFY2(showsInCells(shot, Colours, {1, 2, 3, 0}), "Cancel did not keep the overview");
    QCOMPARE(pictureNames(m_folder), QStringList({"0.jpg", "1.jpg", "2.jpg", "3.jpg"}));

    // Esc again and Yes (the default button): the save asks for the prefix, renames the files
    // into the new order and the program starts anew into the panel.
    sendKeyTo(overview, "Escape");
    question = waitForWindow(Question);
    QVERIFY2(!question.isEmpty(), "the second Esc did not ask");
    sendKeyTo(question, "Return");
    const QString prefix = waitForWindow("^  Name$");
    QVERIFY2(!prefix.isEmpty(), "no prefix prompt");
    xdotool({"windowfocus", "--sync", prefix, "type", "Rom"});
    sendKeyTo(prefix, "Return");
    QList<QPair<int, QString>> restarted;
    QElapsedTimer clock;
    clock.start();
    while (restarted.isEmpty() && clock.elapsed() < 20000) {
        QThread::msleep(100);
        // Only the new program has the list position (a fork on its way to it still shows
        // the old command line).
        restarted = processesWith(m_folder + " P=");
        restarted.removeIf(
            [](const QPair<int, QString> &found) { return !found.second.contains(" L="); });
    }
    QVERIFY(program.waitForFinished(10000));
    for (const auto &[pid, commandLine] : restarted)
        ::kill(pid, SIGKILL);
    QCOMPARE(restarted.size(), 1);
    QVERIFY(restarted.first().second.startsWith(FOTOREEL_BINARY));
    QCOMPARE(pictureNames(m_folder),
             QStringList({"Rom001.jpg", "Rom002.jpg", "Rom003.jpg", "Rom004.jpg"}));
    for (int k = 0; k < 4; ++k) {
        const QImage picture(m_folder + QString("/Rom%1.jpg").arg(k + 1, 3, 10, QChar('0')));
        QVERIFY(nearColour(picture.pixelColor(200, 150), Colours[(k + 1) % 4]));
    }
}

QTEST_MAIN(OverviewXvfbTest)
#include "tst_overview_xvfb.moc"
