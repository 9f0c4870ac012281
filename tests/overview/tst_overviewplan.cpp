// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's plain values: the grid, a picture's place in its cell, the tooltip texts, the
// order after a drop and the edit menu's states.

#include "edit/menustate.h"
#include "meta/filekinds.h"
#include "meta/pictures.h"
#include "overview/droporder.h"
#include "overview/thumbgrid.h"
#include "overview/tiptext.h"
#include "platform/dateformats.h"

#include <QTest>

// Checks the overview's pure calculations against fixed tables: cell geometry, scrolling, zoom
// widths, tooltip texts, the order after a drop and the edit menu's states. No window is opened;
// each test hands plain values to a free function or to ThumbnailGrid and compares the result. Qt
// Test pairs a slot with the slot of the same name ending in _data, which fills the table first,
// and then runs the test once per row. A column's name and type must therefore match the QFETCH
// that reads it. The tests share no state except the date locale, which is set before the first of
// them.
Q_DECLARE_METATYPE(ViewRange)

class OverviewPlanTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the first test. The tooltip tests expect German weekday and month
    // names, so without a fixed locale their result could depend on the machine's settings.
    void initTestCase() { setDateLocale(QLocale(QLocale::German, QLocale::Germany)); }
    void grid_data();
    void grid();
    void scrollingGrid_data();
    void scrollingGrid();
    void zoomSteps_data();
    void zoomSteps();
    void dragScroll_data();
    void dragScroll();
    void pictureInCell_data();
    void pictureInCell();
    void cacheFile();
    void tipText_data();
    void tipText();
    void plainTip();
    void drop_data();
    void drop();
    void thumbnailMenu_data();
    void thumbnailMenu();
    void backgroundMenuKeepsTheRest_data();
    void backgroundMenuKeepsTheRest();
};

// The expected columns are the smallest c with c × c at least the count, and a cell is the window
// divided by c, rounded down on each axis. The last cell follows from the last index: its
// remainder by c is the column and its quotient the row.
void OverviewPlanTest::grid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<QRect>("lastCell");
    // A window of 1800 × 1080 pixels.
    QTest::newRow("2 files: 2 x 2, one row") << 2 << 2 << 1 << QRect(900, 0, 900, 540);
    QTest::newRow("4 files: 2 x 2") << 4 << 2 << 3 << QRect(900, 540, 900, 540);
    QTest::newRow("5 files: 3 x 3, two rows") << 5 << 3 << 4 << QRect(600, 360, 600, 360);
    QTest::newRow("9 files") << 9 << 3 << 8 << QRect(1200, 720, 600, 360);
    // 31 × 31 = 961 is too few for 1000, so c is 32. 1800 / 32 gives 56 and 1080 / 32 gives 33.
    // Index 999 is 31 × 32 + 7, hence column 7 of row 31.
    QTest::newRow("1000 files: 32 x 32") << 1000 << 32 << 999 << QRect(7 * 56, 31 * 33, 56, 33);
    QTest::newRow("1024 files") << 1024 << 32 << 1023 << QRect(31 * 56, 31 * 33, 56, 33);
    // One picture more than 32 × 32 holds makes c 33 and shrinks the cells to 54 × 32. Index 1024
    // is 31 × 33 + 1, so it lands in column 1 of row 31, and the bottom row stays empty.
    QTest::newRow("1025 files") << 1025 << 33 << 1024 << QRect(1 * 54, 31 * 32, 54, 32);
    QTest::newRow("2000 files") << 2000 << 45 << 1999 << QRect(19 * 40, 44 * 24, 40, 24);
}

void OverviewPlanTest::grid()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, lastIndex);
    QFETCH(QRect, lastCell);
    const ThumbnailGrid grid = ThumbnailGrid::forCount(count, QSize(1800, 1080));
    QCOMPARE(grid.columns, columns);
    // The first cell must start at the window's corner and have the same size as the last one: the
    // pixels lost in rounding down stay unused and are not added to single cells.
    QCOMPARE(grid.cellRect(0), QRect(QPoint(0, 0), lastCell.size()));
    QCOMPARE(grid.cellRect(lastIndex), lastCell);
    // No cell leaves the window.
    QVERIFY(QRect(0, 0, 1800, 1080).contains(grid.cellRect(lastIndex)));
}

// viewWidth is what remains for the cells beside the scroll bar, while the cell keeps the
// proportions of the whole window. In a scrolling row the columns are viewWidth / cellWidth
// rounded down, and the cells then widen to share viewWidth. For 257 pictures: 1908 / 120 gives 15
// columns, 1908 / 15 gives 127 pixels, and 127 × 1080 / 1920 gives a height of 71. 17 full rows
// hold 255 pictures, so an 18th is needed and index 256 is in its column 1.
void OverviewPlanTest::scrollingGrid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<int>("offset");
    QTest::addColumn<ViewRange>("inView");
    QTest::addColumn<QRect>("lastCell");
    const QSize hd(1920, 1080);
    // Up to 256 pictures the c × c grid has cells of 120 pixels or more: it stays.
    QTest::newRow("256: 16 x 16 stays")
        << 256 << hd << 1920 << 120 << false << 16 << QSize(120, 67) << 16 * 67 << 0
        << ViewRange{0, 255} << QRect(15 * 120, 15 * 67, 120, 67);
    // One more, and the grid scrolls: 1908 pixels beside a 12 pixel bar hold 15 cells of 127.
    QTest::newRow("257 scrolls") << 257 << hd << 1908 << 120 << true << 15 << QSize(127, 71)
                                 << 18 * 71 << 0 << ViewRange{0, 15 * 16 - 1}
                                 << QRect(1 * 127, 17 * 71, 127, 71);
    // 1000 pictures in 15 columns need 67 rows, and index 999 is 66 × 15 + 9. A view of 1080
    // pixels shows 15 rows of 71 in full and 15 pixels of a 16th, whose pictures count as in view.
    QTest::newRow("1000 at the top")
        << 1000 << hd << 1908 << 120 << true << 15 << QSize(127, 71) << 67 * 71 << 0
        << ViewRange{0, 15 * 16 - 1} << QRect(9 * 127, 66 * 71, 127, 71);
    // Half a row scrolled: the row cut at the top still counts, and one more at the bottom.
    QTest::newRow("1000, half a row down")
        << 1000 << hd << 1908 << 120 << true << 15 << QSize(127, 71) << 67 * 71 << 35
        << ViewRange{0, 15 * 16 - 1} << QRect(9 * 127, 66 * 71, 127, 71);
    // The offset is 4757 - 1080 = 3677, which falls into row 51 (it starts at 3621), so the range
    // begins at 51 × 15. The last row has room up to index 1004, but the range must stop at the
    // last existing picture, 999.
    QTest::newRow("1000 at the end: the last rows, up to the last picture")
        << 1000 << hd << 1908 << 120 << true << 15 << QSize(127, 71) << 67 * 71 << 67 * 71 - 1080
        << ViewRange{51 * 15, 999} << QRect(9 * 127, 66 * 71, 127, 71);
    // The cell width is a minimum: 1908 / 480 gives 3 columns, which widen to 636. Offset 3570 is
    // exactly the top of row 10, so row 9 is out of view. The view's last pixel, 4649, lies in row
    // 13, which ends with index 41.
    QTest::newRow("1000 zoomed to 480")
        << 1000 << hd << 1908 << 480 << true << 3 << QSize(636, 357) << 334 * 357 << 357 * 10
        << ViewRange{30, 3 * 14 - 1} << QRect(0, 333 * 357, 636, 357);
    QTest::newRow("10000 at 60") << 10000 << hd << 1908 << 60 << true << 31 << QSize(61, 34)
                                 << 323 * 34 << 0 << ViewRange{0, 31 * 32 - 1}
                                 << QRect(17 * 61, 322 * 34, 61, 34);
    // A window narrower than one cell keeps one column.
    QTest::newRow("narrow window: one column")
        << 400 << QSize(100, 400) << 88 << 120 << true << 1 << QSize(88, 352) << 400 * 352 << 0
        << ViewRange{0, 1} << QRect(0, 399 * 352, 88, 352);
}

void OverviewPlanTest::scrollingGrid()
{
    QFETCH(int, count);
    QFETCH(QSize, window);
    QFETCH(int, viewWidth);
    QFETCH(int, cellWidth);
    QFETCH(bool, scrolls);
    QFETCH(int, columns);
    QFETCH(QSize, cell);
    QFETCH(int, contentHeight);
    QFETCH(int, offset);
    QFETCH(ViewRange, inView);
    QFETCH(QRect, lastCell);
    // Only the count and the window decide whether the grid scrolls; the zoomed cell width does
    // not enter. With 257 pictures, 17 columns would leave 1920 / 17 = 112 pixels a cell, below
    // 120.
    QCOMPARE(ThumbnailGrid::needsScrolling(count, window), scrolls);
    // In a row that does not scroll, viewWidth and cellWidth do not reach the grid; viewWidth
    // still serves the checks below.
    const ThumbnailGrid grid = scrolls
                                   ? ThumbnailGrid::scrolling(count, window, viewWidth, cellWidth)
                                   : ThumbnailGrid::forCount(count, window);
    QCOMPARE(grid.scrolls, scrolls);
    QCOMPARE(grid.columns, columns);
    QCOMPARE(grid.cell, cell);
    QCOMPARE(grid.contentHeight(), contentHeight);
    QCOMPARE(grid.cellRect(count - 1), lastCell);
    // Rounding the cell width down guarantees this: 15 cells of 127 take 1905 of the 1908 pixels.
    // A column too wide would be cut at the right, as the view only scrolls vertically.
    QVERIFY(grid.columns * grid.cell.width() <= viewWidth);
    const int viewHeight = window.height();
    QCOMPARE(grid.inView(offset, viewHeight), inView);
    // The lower bound matters for 256 pictures: 16 rows of 67 are 1072 pixels, less than the
    // view's 1080, and the offset must be 0 rather than -8.
    QCOMPARE(grid.maxOffset(viewHeight), std::max(0, contentHeight - viewHeight));
    // Every picture in the range has a part in view, and the ones beside it none.
    const QRect view(0, offset, viewWidth, viewHeight);
    QVERIFY(grid.cellRect(inView.first).intersects(view));
    QVERIFY(grid.cellRect(inView.last).intersects(view));
    // The neighbour before the range ends the row above and the one after it starts the row below,
    // so touching either would mean that a whole row was left out. The guards keep the index
    // inside the list.
    if (inView.first > 0)
        QVERIFY(!grid.cellRect(inView.first - 1).intersects(view));
    if (inView.last + 1 < count)
        QVERIFY(!grid.cellRect(inView.last + 1).intersects(view));
    // Bringing the last picture into view scrolls to the end, the first back to the top.
    QCOMPARE(grid.offsetShowing(count - 1, 0, viewHeight), grid.maxOffset(viewHeight));
    QCOMPARE(grid.offsetShowing(0, grid.maxOffset(viewHeight), viewHeight), 0);
}

// The steps are uneven: these rows show 15 pixels below 120 and 30 from 120 to 150. A width
// between two steps first snaps to the neighbour in the direction of the zoom, so 130 goes to 150
// or to 120.
void OverviewPlanTest::zoomSteps_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("zoomed");
    QTest::newRow("default, one larger") << 120 << 1 << 150;
    QTest::newRow("default, one smaller") << 120 << -1 << 105;
    QTest::newRow("between steps, larger") << 130 << 1 << 150;
    QTest::newRow("between steps, smaller") << 130 << -1 << 120;
    QTest::newRow("three smaller") << 120 << -3 << 75;
    QTest::newRow("no larger than 480") << 480 << 1 << 480;
    QTest::newRow("far beyond 480") << 420 << 5 << 480;
    QTest::newRow("no smaller than 60") << 60 << -1 << 60;
    QTest::newRow("far below 60") << 90 << -7 << 60;
}

void OverviewPlanTest::zoomSteps()
{
    QFETCH(int, width);
    QFETCH(int, steps);
    QFETCH(int, zoomed);
    // This also runs for each row's start width, so a new row needs a width from 60 to 480, or the
    // next comparison fails. Both bounds count as valid; 59 and 481 are the nearest values that
    // fall back to the default.
    QCOMPARE(zoomedCellWidth(width, steps), zoomed);
    // What the settings file holds: within the bounds it counts as it is, else the default.
    QCOMPARE(validCellWidth(width), width);
    QCOMPARE(validCellWidth(59), DefaultCellWidth);
    QCOMPARE(validCellWidth(481), DefaultCellWidth);
    QCOMPARE(validCellWidth(0), DefaultCellWidth);
}

// The band is half a cell high, kept between 24 and 80 pixels, and the step grows with the depth
// inside it; negative means up. With cells of 71 the band is 35: y = 34 is one pixel deep, y = 0
// is 35 deep and gives the full step. At the bottom it starts at 1080 - 35 = 1045.
void OverviewPlanTest::dragScroll_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("cellHeight");
    QTest::addColumn<int>("step");
    // A view 1080 high; cells 71 high give bands of 35 pixels along the edges.
    QTest::newRow("the middle: none") << 540 << 71 << 0;
    QTest::newRow("just outside the top band") << 35 << 71 << 0;
    QTest::newRow("just inside the top band: slowly up") << 34 << 71 << -2;
    QTest::newRow("halfway into it") << 17 << 71 << -21;
    QTest::newRow("at the top edge: fastest") << 0 << 71 << -DragScrollMaxStep;
    // While dragging, the pointer can leave the window, so a position beyond the edge is capped at
    // the greatest step instead of growing with the distance.
    QTest::newRow("above the window: fastest") << -300 << 71 << -DragScrollMaxStep;
    QTest::newRow("just outside the bottom band") << 1044 << 71 << 0;
    QTest::newRow("just inside it: slowly down") << 1045 << 71 << 2;
    QTest::newRow("at the bottom edge") << 1079 << 71 << DragScrollMaxStep;
    QTest::newRow("below the window") << 1500 << 71 << DragScrollMaxStep;
    // Small cells keep a band of 24 pixels, large ones at most 80.
    QTest::newRow("small cells: 24") << 23 << 20 << -2;
    // One pixel into a band of 80 must still give a step of 1. The share of the greatest step is
    // rounded away from zero, otherwise the outer part of a wide band could do nothing.
    QTest::newRow("large cells: 80") << 79 << 400 << -1;
    QTest::newRow("large cells, outside") << 80 << 400 << 0;
}

void OverviewPlanTest::dragScroll()
{
    QFETCH(int, y);
    QFETCH(int, cellHeight);
    QTEST(dragScrollStep(y, 1080, cellHeight), "step");
}

// A picture keeps its shape and is centred when it differs clearly from the cell's. At 3000 × 1000
// the width of 400 gives a height of 133, and the remaining 167 pixels put it at y = 83, rounded
// down.
void OverviewPlanTest::pictureInCell_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<QRect>("placed");
    const QSize cell(400, 300); // 4:3
    QTest::newRow("3000 x 1000: full width, 44 % high, centred")
        << QSize(3000, 1000) << cell << QRect(0, 83, 400, 133);
    QTest::newRow("1000 x 3000: a quarter wide, centred")
        << QSize(1000, 3000) << cell << QRect(150, 0, 100, 300);
    QTest::newRow("1024 x 768 fills") << QSize(1024, 768) << cell << QRect(0, 0, 400, 300);
    // Keeping the shape would give 400 × 281. The two shapes are so close (0.94) that the picture
    // gets the whole cell, which avoids thin strips above and below it.
    QTest::newRow("1024 x 720 (r = 0.94) fills")
        << QSize(1024, 720) << cell << QRect(0, 0, 400, 300);
    // The cell's own shape counts, not 4:3: a 16:9 picture fills a 16:9 cell.
    QTest::newRow("16:9 in a 16:9 cell")
        << QSize(1920, 1080) << QSize(320, 180) << QRect(0, 0, 320, 180);
    QTest::newRow("4:3 in a 16:9 cell is pillarboxed")
        << QSize(1024, 768) << QSize(320, 180) << QRect(40, 0, 240, 180);
}

void OverviewPlanTest::pictureInCell()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, cell);
    QFETCH(QRect, placed);
    // The leading :: is needed: inside this method the plain name means the test slot itself,
    // which takes no arguments.
    QCOMPARE(::pictureInCell(picture, cell), placed);
}

void OverviewPlanTest::cacheFile()
{
    QCOMPARE(thumbnailCacheFile("/p/Rom001.jpg"), QString("/p/Mini/Rom001.bmp"));
    QCOMPARE(thumbnailCacheFile("/p/Film.MPG"), QString("/p/Mini/Film.bmp"));
    // The file's name is cut at its first dot, not at its last, so "a.b.jpg" becomes "a.bmp". The
    // dot in the folder's name must not count.
    QCOMPARE(thumbnailCacheFile("/p.q/a.b.jpg"), QString("/p.q/Mini/a.bmp"));
    QVERIFY(isVideoPath("/p/x.MpG"));
    QVERIFY(!isPicturePath("/p/x.MpG"));
    QVERIFY(isPicturePath("/p/x.JPG"));
}

// Lines are separated by \r. The subtitle is the text before the first "*" without its trailing
// blank; the settings after it appear in the tooltip as pause and effect on one line, then the
// date, then the music.
void OverviewPlanTest::tipText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("text");
    const QString head = "Bild\rMittwoch, 24. Dezember 2003, 18:30";
    QTest::newRow("no settings") << "/p/Bild.jpg"
                                 << "" << head;
    QTest::newRow("no \"*\": the subtitle unchanged") << "/p/Bild.jpg"
                                                      << "Am Strand" << head + "\rAm Strand";
    QTest::newRow("pause 12 and effect C, no subtitle")
        << "/p/Bild.jpg"
        << "*P=12 *E=C" << head + "\rPause:12s    nächster Effekt:C";
    // Two characters are read after "*P=", so "12" fills them while "5 " brings its blank along,
    // giving "5 s". In "*P=4" the text ends after one character, and the result is "4s".
    QTest::newRow("pause 5 takes the blank after it")
        << "/p/Bild.jpg"
        << "*P=5 *E=C" << head + "\rPause:5 s    nächster Effekt:C";
    QTest::newRow("effect alone") << "/p/Bild.jpg"
                                  << "*E=#" << head + "\rnächster Effekt:#";
    QTest::newRow("subtitle and music") << "/p/Bild.jpg"
                                        << "Urlaub *M=Sommer" << head + "\rUrlaub\rMusik: Sommer";
    QTest::newRow("date") << "/p/Bild.jpg"
                          << "Fest *D" << head + "\rFest\rDatum anzeigen";
    // The music's name runs to the end of the settings, blanks included: "Lied 2" stays whole.
    QTest::newRow("everything")
        << "/p/Bild.jpg"
        << "Fest *P=7 *E=A *D *M=Lied 2"
        << head + "\rFest\rPause:7 s    nächster Effekt:A\rDatum anzeigen\rMusik: Lied 2";
    // Only the subtitle is replaced; the pause of a video is still shown. The four blanks that
    // separate pause and effect remain even when no effect follows.
    QTest::newRow("a video shows [Video], not its subtitle")
        << "/p/Bild.MPG"
        << "Am Strand *P=4" << head + "\r[Video]\rPause:4s    ";
    QTest::newRow("a phone's video too") << "/p/Bild.mov"
                                          << "Am Strand" << head + "\r[Video]";
    QTest::newRow("a PNG shows its subtitle") << "/p/Bild.png"
                                              << "Am Strand" << head + "\rAm Strand";
}

void OverviewPlanTest::tipText()
{
    QFETCH(QString, path);
    QFETCH(QString, settings);
    QFETCH(QString, text);
    // The 12 seconds must not show up: the expected texts end with 18:30.
    const QDateTime modified(QDate(2003, 12, 24), QTime(18, 30, 12));
    QCOMPARE(thumbnailTipText(path, modified, settings), text);
}

void OverviewPlanTest::plainTip()
{
    const QDateTime modified(QDate(2003, 12, 24), QTime(18, 30, 12));
    // Here the settings are passed on as they are, with their "*" codes. Only when they are empty
    // does the date take their place, without the time.
    QCOMPARE(plainTipText(modified, "Fest *D"), QString("Fest *D"));
    QCOMPARE(plainTipText(modified, ""), QString("Mittwoch, 24. Dezember 2003"));
}

// In the expected list, position k holds the former index of the picture that is now there. The
// dragged picture takes the target's index and those between move by one towards the gap: 0 onto 3
// shifts 1, 2 and 3 forward, 4 onto 1 shifts 1, 2 and 3 back. A source outside the list leaves the
// order unchanged.
void OverviewPlanTest::drop_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("0 onto 3 of five") << 0 << 3 << QList<int>{1, 2, 3, 0, 4};
    QTest::newRow("4 onto 1") << 4 << 1 << QList<int>{0, 4, 1, 2, 3};
    QTest::newRow("onto itself") << 2 << 2 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("first onto last") << 0 << 4 << QList<int>{1, 2, 3, 4, 0};
    QTest::newRow("outside the list") << 5 << 0 << QList<int>{0, 1, 2, 3, 4};
}

void OverviewPlanTest::drop()
{
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(QList<int>, order);
    QCOMPARE(dropOrder(5, source, target), order);
}

// Visible and enabled are independent: a hidden entry can still count as enabled, as for the
// read-only folder. Mfrei is enabled only for a locked picture and Msperr only for one that is
// not.
void OverviewPlanTest::thumbnailMenu_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("enabled");
    // Letters: v Mvor, f Mfrei, s Msperr, i Minf, d Mdate, c Mcapt, b Mbear, a Mauf, 1 Line1, u
    // Munt, l Mdel, m Mmusi, n Mmin, N MminL. Entries a plan does not name start shown and enabled.
    QTest::newRow("picture, writable") << "/p/a.jpg"
                                       << "" << false << true << "vfsidcba1ulmnN"
                                       << "vsidcba1ulmnN";
    QTest::newRow("video: no settings, no editor") << "/p/a.mpg"
                                                   << "" << false << true << "vfsidca1lmnN"
                                                   << "vsidcba1ulmnN";
    QTest::newRow("phone video: no settings, no editor") << "/p/a.MP4"
                                                         << "" << false << true << "vfsidca1lmnN"
                                                         << "vsidcba1ulmnN";
    QTest::newRow("HEIC picture") << "/p/a.heic"
                                  << "" << false << true << "vfsidcba1ulmnN"
                                  << "vsidcba1ulmnN";
    QTest::newRow("read-only folder") << "/p/a.jpg"
                                      << "" << false << false << "vi1"
                                      << "vsidcba1ulmnN";
    QTest::newRow("locked picture") << "/p/a.jpg"
                                    << "" << true << true << "vfsidcba1ulmnN"
                                    << "vfidcba1ulmnN";
    // The mark in the settings leaves the visible entries alone but disables Msperr, Munt and
    // Mdel.
    QTest::newRow("marked for deletion") << "/p/a.jpg"
                                         << "XXXXXX" << false << true << "vfsidcba1ulmnN"
                                         << "vidcba1mnN";
}

void OverviewPlanTest::thumbnailMenu()
{
    QFETCH(QString, path);
    QFETCH(QString, settings);
    QFETCH(bool, hidden);
    QFETCH(bool, writable);
    QFETCH(QString, visible);
    QFETCH(QString, enabled);
    const MenuPlan plan = thumbnailMenuPlan({path, settings, hidden, writable});
    using enum MenuItem;
    // The expected strings are compared as text, so their letters must follow the order of this
    // table. Case matters: n and N are two entries.
    const std::pair<QChar, MenuItem> letters[] = {
        {'v', Mvor},  {'f', Mfrei}, {'s', Msperr}, {'i', Minf},  {'d', Mdate},
        {'c', Mcapt}, {'b', Mbear}, {'a', Mauf},   {'1', Line1}, {'u', Munt},
        {'l', Mdel},  {'m', Mmusi}, {'n', Mmin},   {'N', MminL}};
    QString shown;
    QString usable;
    for (const auto &[letter, item] : letters) {
        // settingAfter gives an entry's state once the plan is applied to the state passed in,
        // here true. An entry the plan does not mention thus adds its letter.
        if (settingAfter(plan.visible, item, true))
            shown += letter;
        if (settingAfter(plan.enabled, item, true))
            usable += letter;
    }
    QCOMPARE(shown, visible);
    QCOMPARE(usable, enabled);
}

void OverviewPlanTest::backgroundMenuKeepsTheRest_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable folder") << true;
    QTest::newRow("read-only folder") << false;
}

void OverviewPlanTest::backgroundMenuKeepsTheRest()
{
    QFETCH(bool, writable);
    const MenuPlan plan = backgroundMenuPlan(writable);
    using enum MenuItem;
    // The capture dates act on the whole folder.
    QCOMPARE(settingAfter(plan.visible, Mcapt, !writable), writable);
    // Starting from shown, these must be hidden by the plan itself, as they would otherwise stay
    // on when the menu opens on the background.
    for (MenuItem item : {Mauf, Mbear, Mdel, Mfrei, Minf, Msperr, Mvor, Munt, Line1, Mdate})
        QVERIFY(!settingAfter(plan.visible, item, true));
    for (MenuItem item : {Mopt, Msav, Mmusi, Mmin, MminL, Mab})
        QVERIFY(settingAfter(plan.visible, item, true));
    // An empty list means that the plan changes no enabled state; entries keep the one they had.
    QVERIFY(plan.enabled.isEmpty());
}

QTEST_MAIN(OverviewPlanTest)
#include "tst_overviewplan.moc"
