// SPDX-License-Identifier: GPL-3.0-or-later
// The overview natively on Wayland: it opens maximised over the screen, and the screen shows
// its thumbnails.

#include "support/overviewfixture.h"
#include "support/wayland.h"
#include "support/xwindows.h"

#include <QGuiApplication>
#include <QScreen>

class OverviewWestonTest : public QObject
{
    Q_OBJECT
private slots:
    void opensMaximisedWithItsThumbnails();
};

void OverviewWestonTest::opensMaximisedWithItsThumbnails()
{
    if (QGuiApplication::platformName() != "wayland")
        QSKIP("needs the compositor of tools/with-weston");
    OverviewFixture fixture;
    fixture.process.emplace();
    fixture.mci.emplace();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    const QString folder = fixture.makeFolder({{"1.jpg", colours[0]},
                                               {"2.jpg", colours[1]},
                                               {"3.jpg", colours[2]},
                                               {"4.jpg", colours[3]}});
    QVERIFY(fixture.open(folder));
    Form2 &overview = Form2::instance();
    QTRY_VERIFY(overview.isMaximized());
    // The desktop of tools/with-weston has no shell panel: maximised is the whole screen.
    QTRY_COMPARE(overview.size(), QGuiApplication::primaryScreen()->size());
    QCOMPARE(overview.Pic.size(), 4);
    // The screenshots are taken while this process's events run, so the overview draws itself.
    QImage shot;
    for (int i = 0; i < 50 && !showsInCells(shot, colours, {0, 1, 2, 3}); ++i) {
        QTest::qWait(200);
        shot = westonScreenshot("weston-overview.png");
    }
    QVERIFY2(showsInCells(shot, colours, {0, 1, 2, 3}), "the screen does not show the thumbnails");
    fixture.close();
}

QTEST_MAIN(OverviewWestonTest)
#include "tst_overview_weston.moc"
