// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's drag filter: a left-button drag on a handle moves the window, and every other
// event passes through it untouched. The filter sees each event its widgets get, so this test
// also runs built with the undefined-behaviour sanitizer (panel_tst_paneldrag_ubsan), which
// stops at an event read as a type it is not.

#include "panel/paneldrag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace {

// A frameless window with a rounded-off mask and a label as a second handle.
struct DragWindow
{
    QWidget window;
    QLabel *title = new QLabel("Fotoreel", &window);
    PanelDrag *drag = new PanelDrag(&window, &window);

    explicit DragWindow(bool masked)
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 300, 200);
        title->setGeometry(50, 10, 200, 40);
        if (masked)
            window.setMask(QRegion(window.rect(), QRegion::Ellipse));
        window.installEventFilter(drag);
        title->installEventFilter(drag);
    }
};

// Moves the pointer to `global` (with the buttons QTest holds), as the window system reports it
// to the window: in window coordinates at the time of the move.
void movePointer(QWidget &window, QPoint global)
{
    QTest::mouseMove(window.windowHandle(), window.mapFromGlobal(global));
}

} // namespace

class PanelDragTest : public QObject
{
    Q_OBJECT
private slots:
    void otherEventsPassThrough();
    void leftDragMovesWindow_data();
    void leftDragMovesWindow();
};

void PanelDragTest::otherEventsPassThrough()
{
    DragWindow w(true);
    // Showing and painting send the filter show, polish, move, resize and paint events.
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.window.repaint();
    w.title->repaint();
    // Pointer entering and leaving, keys, the wheel and a tooltip request.
    QTest::mouseMove(w.window.windowHandle(), QPoint(150, 100));
    QTest::mouseMove(w.window.windowHandle(), QPoint(150, 30));
    QTest::keyClick(&w.window, Qt::Key_A);
    QWheelEvent wheel(QPointF(150, 100), QPointF(250, 200), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w.window, &wheel);
    QHelpEvent help(QEvent::ToolTip, QPoint(100, 20), w.title->mapToGlobal(QPoint(100, 20)));
    QApplication::sendEvent(w.title, &help);
    QCOMPARE(w.window.pos(), QPoint(100, 100));
}

void PanelDragTest::leftDragMovesWindow_data()
{
    QTest::addColumn<bool>("masked");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("onTitle");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left on the background") << true << Qt::LeftButton << false << true;
    QTest::newRow("left on the title") << true << Qt::LeftButton << true << true;
    QTest::newRow("right button") << true << Qt::RightButton << false << false;
    QTest::newRow("no outline (show)") << false << Qt::LeftButton << false << false;
}

void PanelDragTest::leftDragMovesWindow()
{
    QFETCH(bool, masked);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, onTitle);
    QFETCH(bool, moves);
    DragWindow w(masked);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QPoint start = w.window.mapToGlobal(onTitle ? QPoint(150, 30) : QPoint(150, 100));
    QTest::mousePress(w.window.windowHandle(), button, {}, w.window.mapFromGlobal(start));
    // A drag in small steps, 40 pixels right and 24 down.
    for (int step = 1; step <= 8; ++step)
        movePointer(w.window, start + QPoint(5, 3) * step);
    QTest::mouseRelease(w.window.windowHandle(), button, {},
                        w.window.mapFromGlobal(start + QPoint(40, 24)));
    const QPoint expected = moves ? QPoint(140, 124) : QPoint(100, 100);
    QCOMPARE(w.window.pos(), expected);
    // After the release the pointer moves on its own; the window stays.
    movePointer(w.window, start + QPoint(80, 80));
    QCOMPARE(w.window.pos(), expected);
}

QTEST_MAIN(PanelDragTest)
#include "tst_paneldrag.moc"
