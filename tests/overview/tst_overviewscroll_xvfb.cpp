// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server with a folder of 1000 pictures: the overview opens with
// readable cells in a grid that scrolls; the wheel and End reach the last picture, Home the
// first; a tooltip on a scrolled page comes up and goes with the next scroll; a thumbnail
// dragged from the first page down to the edge scrolls the grid to the last page and lands
// where the frame shows; the edit menu on a thumbnail of that page saves the new order, with
// every file kept.

#include "overview/dragmarker.h"
#include "overview/form2.h"
#include "overview/thumbgrid.h"
#include "platform/fonts.h"
#include "support/editmenu_x.h"
#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegion>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

namespace {

constexpr int Count = 1000;
const QColor First(220, 30, 30);
const QColor Second(30, 200, 30);
const QColor Last(220, 30, 220);
constexpr QColor Others[] = {QColor(30, 30, 220), QColor(30, 200, 220), QColor(220, 200, 30)};
const QColor TipColour(255, 255, 225);

// The colour of the picture made as file `original`.
QColor colourOf(int original)
{
    if (original == 0)
        return First;
    if (original == 1)
        return Second;
    if (original == Count - 1)
        return Last;
    return Others[original % 3];
}

QString originalName(int original)
{
    return QString("%1.jpg").arg(original, 4, 10, QChar('0'));
}

// 1000 small pictures: three of their own colour (the first, the second, the last), the
// others copies of three more.
QString makeThousand(const QString &home)
{
    const QString folder = home + "/Bilder";
    if (!QDir().mkpath(folder))
        return {};
    for (int i = 0; i < 3; ++i) {
        if (!writeTestJpeg(folder + QString("/base%1.jpg.tmp").arg(i), QSize(160, 120), Others[i]))
            return {};
    }
    for (int i = 0; i < Count; ++i) {
        const QString path = folder + "/" + originalName(i);
        // Hard links are made at once; the save renames them as any other files.
        const QString base = folder + QString("/base%1.jpg.tmp").arg(i % 3);
        const bool made = (i < 2 || i == Count - 1)
                              ? writeTestJpeg(path, QSize(160, 120), colourOf(i))
                              : ::link(QFile::encodeName(base).constData(),
                                       QFile::encodeName(path).constData()) == 0;
        if (!made)
            return {};
    }
    for (int i = 0; i < 3; ++i)
        QFile::remove(folder + QString("/base%1.jpg.tmp").arg(i));
    return folder;
}

int dropMarkPixels(const QImage &shot, const QRegion &area)
{
    int count = 0;
    for (const QRect &rect : area)
        count += countColour(shot, rect, DropMarkColor, 30);
    return count;
}

} // namespace

class OverviewScrollXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void thousandPicturesScrollAndReorder();

private:
    QTemporaryDir m_home;
    QString m_folder;
    // The grid the program lays out on the 1920 × 1080 screen.
    const ThumbnailGrid m_grid = ThumbnailGrid::scrolling(
        Count, QSize(1920, 1080), 1920 - Form2::ScrollBarWidth, DefaultCellWidth);
    const int m_end = m_grid.maxOffset(1080);

    // Where the cell of place `index` is on the screen, the grid scrolled by `offset`.
    [[nodiscard]] QRect cell(int index, int offset) const
    {
        return m_grid.cellRect(index).translated(0, -offset);
    }
    [[nodiscard]] bool shows(const QImage &shot, int index, int offset, const QColor &colour) const
    {
        return nearColour(shot.pixelColor(cell(index, offset).center()), colour);
    }
};

void OverviewScrollXvfbTest::initTestCase()
{
    QElapsedTimer clock;
    clock.start();
    m_folder = makeThousand(m_home.path());
    QVERIFY(!m_folder.isEmpty());
    qInfo("1000 pictures made in %lld ms", clock.elapsed());
    installFontSubstitutions();
}

void OverviewScrollXvfbTest::thousandPicturesScrollAndReorder()
{
    QVERIFY(m_grid.cell.width() >= ReadableCellWidth);
    // The zoom at the end keeps its width in the settings file beside the program: that file
    // is put back as it was.
    const QString settings = QFileInfo(FOTOREEL_BINARY).dir().filePath("Fotoreel.ini");
    QFile before(settings);
    const bool hadSettings = before.open(QIODevice::ReadOnly);
    const QByteArray oldSettings = hadSettings ? before.readAll() : QByteArray();
    before.close();
    const auto putBack = qScopeGuard([&] {
        if (!hadSettings)
            QFile::remove(settings);
        else
            (void)writeBytes(settings, oldSettings);
    });
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, m_home.path(), {m_folder + " P=5"}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    const QString overview = openOverviewFromPanel();
    QVERIFY2(!overview.isEmpty(), "no overview covering the screen");

    // The first page: readable cells, every one with its picture, and the scroll bar.
    const int lastOnPage = 14 * m_grid.columns + m_grid.columns - 1;
    QImage shot = waitForScreen(
        "fotoreel-scroll-top.png",
        [&](const QImage &image) {
            return shows(image, 0, 0, First) && shows(image, lastOnPage, 0, colourOf(lastOnPage));
        },
        15000, 200);
    for (const int i : {0, 1, 2, 3, 14, 15, 100, lastOnPage})
        QVERIFY2(shows(shot, i, 0, colourOf(i)), qPrintable(QString::number(i)));
    QVERIFY2(nearColour(shot.pixelColor(1914, 30), QColor(128, 128, 128), 20),
             qPrintable(shot.pixelColor(1914, 30).name()));

    // The wheel over the thumbnails, notch by notch, reaches the last picture.
    movePointer(QPoint(700, 500));
    xdotool({"click", "--repeat", "80", "--delay", "15", "5"});
    shot = waitForScreen("fotoreel-scroll-wheel-end.png",
                         [&](const QImage &image) { return shows(image, Count - 1, m_end, Last); });
    QVERIFY2(shows(shot, Count - 1, m_end, Last), "the wheel did not reach the last picture");
    QVERIFY(shows(shot, Count - 2, m_end, colourOf(Count - 2)));
    // Home and End.
    sendKeyTo(overview, "Home");
    shot = waitForScreen("fotoreel-scroll-home.png",
                         [&](const QImage &image) { return shows(image, 0, 0, First); });
    QVERIFY2(shows(shot, 0, 0, First), "Home did not go back to the first picture");
    sendKeyTo(overview, "End");
    shot = waitForScreen("fotoreel-scroll-end.png",
                         [&](const QImage &image) { return shows(image, Count - 1, m_end, Last); });
    QVERIFY2(shows(shot, Count - 1, m_end, Last), "End did not show the last picture");

    // A tooltip on a scrolled page: Home, then two pages down.
    sendKeyTo(overview, "Home");
    sendKeyTo(overview, "Next");
    sendKeyTo(overview, "Next");
    const int page = 1080 / m_grid.cell.height() * m_grid.cell.height();
    const int hovered = (2 * page / m_grid.cell.height() + 3) * m_grid.columns + 5;
    shot = waitForScreen("fotoreel-scroll-paged.png", [&](const QImage &image) {
        return shows(image, hovered, 2 * page, colourOf(hovered));
    });
    QVERIFY2(shows(shot, hovered, 2 * page, colourOf(hovered)), "Page Down did not scroll");
    const QPoint rest = cell(hovered, 2 * page).center() - QPoint(20, 10);
    movePointer(rest + QPoint(-4, 0));
    movePointer(rest);
    const QRect below(rest.x() - 40, rest.y(), 400, 160);
    shot = waitForScreen(
        "fotoreel-scroll-tip.png",
        [&](const QImage &image) { return countColour(image, below, TipColour, 6) > 300; }, 5000,
        150);
    QVERIFY2(countColour(shot, below, TipColour, 6) > 300, "no tooltip on the scrolled page");
    // The next scroll takes the tip away.
    sendKeyTo(overview, "Next");
    shot = waitForScreen(
        "fotoreel-scroll-tipgone.png",
        [&](const QImage &image) {
            return countColour(image, QRect(0, 0, 1920, 1080), TipColour, 6) == 0;
        },
        3000, 150);
    QCOMPARE(countColour(shot, QRect(0, 0, 1920, 1080), TipColour, 6), 0);

    // A drag of the first picture down to the bottom edge scrolls the grid to the end; the
    // frame then shows on the last cell, and the drop lands there.
    sendKeyTo(overview, "Home");
    shot = waitForScreen("fotoreel-scroll-home2.png",
                         [&](const QImage &image) { return shows(image, 0, 0, First); });
    // Held near the left of the first picture and let go near the right of the last cell, so
    // that the copy under the pointer, as large as a cell, leaves the frame's top and left
    // free.
    const QPoint from = cell(0, 0).topLeft() + QPoint(30, 35);
    const QPoint edge(700, 1075);
    movePointer(from);
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 16; ++step)
        movePointer(from + (edge - from) * step / 16);
    shot = waitForScreen(
        "fotoreel-scroll-autoscrolled.png",
        [&](const QImage &image) { return shows(image, Count - 1, m_end, Last); }, 20000, 200);
    QVERIFY2(shows(shot, Count - 1, m_end, Last), "the drag did not scroll to the last page");
    const QPoint to = cell(Count - 1, m_end).topLeft() + QPoint(110, 60);
    for (int step = 1; step <= 12; ++step)
        movePointer(edge + (to - edge) * step / 12);
    QThread::msleep(300);
    shot = screenshot("fotoreel-scroll-middrag.png");
    const QRect target = cell(Count - 1, m_end);
    const QRegion band = QRegion(target) - QRegion(target.adjusted(4, 4, -4, -4));
    const int framed = dropMarkPixels(shot, band);
    QVERIFY2(framed > 400, qPrintable(QString("%1 pixels of the frame").arg(framed)));
    xdotool({"mouseup", "1"});
    shot = waitForScreen("fotoreel-scroll-dropped.png", [&](const QImage &image) {
        return shows(image, Count - 1, m_end, First) && shows(image, Count - 2, m_end, Last);
    });
    QVERIFY2(shows(shot, Count - 1, m_end, First) && shows(shot, Count - 2, m_end, Last),
             "the drop did not move the first picture to the end");
    QCOMPARE(dropMarkPixels(shot, QRegion(shot.rect())), 0);

    // The edit menu on a thumbnail of this page saves the order.
    const int topRow = (m_end + m_grid.cell.height() - 1) / m_grid.cell.height();
    const int pressed = topRow * m_grid.columns;
    const QString unsaved = saveThroughEditMenu(
        cell(pressed, m_end).center() - QPoint(30, 20),
        {m_folder + "/" + originalName(pressed + 1), "", false, true}, "Rom", "fotoreel-scroll");
    QVERIFY2(unsaved.isEmpty(), qPrintable(unsaved));
    QElapsedTimer clock;
    clock.start();
    const QDir folder(m_folder);
    while (clock.elapsed() < 30000 &&
           (folder.exists(originalName(1)) || !folder.exists("Rom1000.jpg")))
        QThread::msleep(200);
    const QStringList names = folder.entryList({"*.jpg"}, QDir::Files, QDir::Name);
    QCOMPARE(names.size(), Count);
    // Place k holds the picture made as file k + 1, the last place the first picture.
    for (const int k : {0, 1, 2, 500, 997, 998, 999}) {
        const QString name = QString("Rom%1.jpg").arg(k + 1, 3, 10, QChar('0'));
        const QImage picture(m_folder + "/" + name);
        QVERIFY2(!picture.isNull(), qPrintable(name));
        QVERIFY2(nearColour(picture.pixelColor(80, 60), colourOf((k + 1) % Count)),
                 qPrintable(name));
    }

    // Ctrl and the wheel make the cells one step larger, the picture at the top left of the
    // view kept there: fewer columns, each picture drawn anew in its larger cell.
    sendKeyTo(overview, "Home");
    movePointer(QPoint(700, 500));
    xdotool({"keydown", "ctrl", "click", "4", "keyup", "ctrl"});
    const ThumbnailGrid zoomed =
        ThumbnailGrid::scrolling(Count, QSize(1920, 1080), 1920 - Form2::ScrollBarWidth,
                                 zoomedCellWidth(DefaultCellWidth, 1));
    const auto showsZoomed = [&](const QImage &image, int index, const QColor &colour) {
        return nearColour(image.pixelColor(zoomed.cellRect(index).center()), colour);
    };
    shot = waitForScreen(
        "fotoreel-scroll-zoomed.png",
        [&](const QImage &image) {
            return showsZoomed(image, 0, Second) &&
                   showsZoomed(image, zoomed.columns, colourOf(zoomed.columns + 1));
        },
        10000, 200);
    QVERIFY2(showsZoomed(shot, 0, Second) && showsZoomed(shot, 1, colourOf(2)) &&
                 showsZoomed(shot, zoomed.columns, colourOf(zoomed.columns + 1)),
             "Ctrl and the wheel did not zoom the cells");
}

QTEST_MAIN(OverviewScrollXvfbTest)
#include "tst_overviewscroll_xvfb.moc"
