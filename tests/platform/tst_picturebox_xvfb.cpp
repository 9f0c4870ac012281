// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/events.h"
#include "platform/picturebox.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cmath>

// On a real X server: copies onto a box without a persistent image reach the screen with
// the next event processing, and a ring of the disc effect (361 small copies, each followed
// by DoEvents) stays cheap.
class TestPictureBoxXvfb : public QObject
{
    Q_OBJECT

private slots:
    void copiesReachTheScreenAtOnce();
};

void TestPictureBoxXvfb::copiesReachTheScreenAtOnce()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen->geometry().size();
    const double tx = 1440.0 / screen->logicalDotsPerInchX();
    const double ty = 1440.0 / screen->logicalDotsPerInchY();

    QWidget window;
    window.setGeometry(screen->geometry());
    auto *pic2 = new PictureBox(&window);
    pic2->Move(0, 0, size.width() * tx, size.height() * ty);
    auto *pic3 = new PictureBox(&window);
    pic3->Move(0, 0, size.width() * tx, size.height() * ty);
    pic3->setBackColor(Qt::red);
    pic3->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    pic2->setAutoRedraw(false);

    const int w = size.width();
    const int h = size.height();
    const auto ring = [&](int r) {
        QElapsedTimer timer;
        timer.start();
        for (int a = 0; a <= 360; ++a) {
            const double phi = 3.14159265358979 * a / 180;
            const int x = int(std::nearbyint(r * std::cos(phi) + w / 2.0));
            const int y = int(std::nearbyint(r * std::sin(phi) + h / 2.0));
            pic2->BitBlt(x, y, 15, 15, *pic3, x, y);
            DoEvents();
        }
        return timer.nsecsElapsed() / 1e6;
    };
    // The first copy takes the screen layer's own buffer; the rings after it show the
    // steady cost.
    (void)ring(95);
    const double ringMs = ring(100);
    qInfo("one ring of 361 copies with DoEvents: %.1f ms", ringMs);
    QVERIFY(ringMs < 1000);

    // The last copies are painted with the next display frame.
    QTest::qWait(50);
    const QImage shown = screen->grabWindow(window.winId()).toImage();
    QCOMPARE(shown.pixel(w / 2 + 100 + 5, h / 2 + 5) | 0xff000000u, qRgb(255, 0, 0));
    QCOMPARE(shown.pixel(w / 2, h / 2) | 0xff000000u, qRgb(0, 0, 0));
    QCOMPARE(pic2->Image().pixel(w / 2 + 105, h / 2 + 5) | 0xff000000u, qRgb(0, 0, 0));
}

QTEST_MAIN(TestPictureBoxXvfb)
#include "tst_picturebox_xvfb.moc"
