// SPDX-License-Identifier: GPL-3.0-or-later
// Twips conversions and screen queries against two configured offscreen screens: a primary one
// at 120 dpi (12 twips per pixel, so a hard-wired 15 shows) and a second one to its right.

#include "platform/screen.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Checks conversions between twips and pixels and the choice of screens on a layout that does not
// depend on the machine. The main function writes the layout to a JSON file and names it in
// QT_QPA_PLATFORM, which has to happen before QApplication is created, because its constructor
// loads the platform plugin. The expected numbers in the tests come from that layout.
class ScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void twipsPerPixelFollowsPrimaryDpi();
    void screens();
    void conversions_data();
    void conversions();
    void placeTwipsRoundsEachValue();
};

void ScreenTest::twipsPerPixelFollowsPrimaryDpi()
{
    QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("Primary"));
    QCOMPARE(TwipsPerPixelX(), 12.0);
    QCOMPARE(TwipsPerPixelY(), 12.0);
}

void ScreenTest::screens()
{
    QCOMPARE(primaryScreenPixels(), QSize(1200, 900));
    QScreen *second = secondScreen();
    QVERIFY(second);
    QCOMPARE(second->name(), QStringLiteral("Second"));
    QCOMPARE(second->geometry(), QRect(1200, 0, 800, 600));
}

void ScreenTest::conversions_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("one inch") << 1440.0 << 120;
    QTest::newRow("just below half") << 1445.9 << 120;
    // 1446 / 12 is exactly 120.5 and goes up to 121, while 1445.9 gives 120.49 and stays at 120.
    // The negative half goes away from zero, to -121.
    QTest::newRow("half rounds up") << 1446.0 << 121;
    QTest::newRow("negative") << -1446.0 << -121;
    // At 15 twips per pixel this would be 640 pixels; here 9600 / 12 makes 800.
    QTest::newRow("design width of 15 twips") << 9600.0 << 800;
}

void ScreenTest::conversions()
{
    QFETCH(double, twips);
    QFETCH(int, pixels);
    QCOMPARE(twipsToPixelsX(twips), pixels);
    QCOMPARE(twipsToPixelsY(twips), pixels);
    QCOMPARE(pixelsToTwipsX(pixels), pixels * 12.0);
    QCOMPARE(pixelsToTwipsY(pixels), pixels * 12.0);
}

void ScreenTest::placeTwipsRoundsEachValue()
{
    QWidget parent;
    parent.resize(1000, 800);
    QWidget child(&parent);
    // Divided by 12 the values are 10, 120.5, about 200.04 and about 50.4, which round to 10, 121,
    // 200 and 50.
    placeTwips(&child, 120, 1446, 2400.5, 605);
    QCOMPARE(child.geometry(), QRect(10, 121, 200, 50));
}

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    const QString config = dir.filePath("screens.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "Primary", "x": 0, "y": 0, "width": 1200, "height": 900,
         "logicalDpi": 120, "logicalBaseDpi": 120, "dpr": 1},
        {"name": "Second", "x": 1200, "y": 0, "width": 800, "height": 600,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing writes out the buffer, so the plugin finds the complete text.
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    QApplication app(argc, argv);
    ScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen.moc"
