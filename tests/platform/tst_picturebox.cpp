// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fonts.h"
#include "platform/picturebox.h"
#include "support/fixtures.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Draws into PictureBox widgets and reads pixels back to check what was painted. Most tests put
// boxes into a window with makeBox, draw, and compare two views: Image(), the persistent picture,
// and grab(), what the widget shows. Move, Line and PaintPicture take twips, while BitBlt and
// StretchBlt take pixels, so tx() and ty() convert: at 96 dpi one pixel is 1440 / 96 = 15 twips.
// Both need a running application, because they ask the primary screen. The clipping test is
// driven by a table of rows, and the last test measures time instead of pixels.
double tx()
{
    return 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
}

// Kept apart from tx() because a screen may report different densities for its two axes.
double ty()
{
    return 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
}

// A box of w x h pixels at the top-left corner of `parent`.
PictureBox *makeBox(QWidget *parent, int w, int h, const QColor &back = Qt::black)
{
    // The parent owns the box and deletes it with the window, so the tests never delete one
    // themselves.
    auto *box = new PictureBox(parent);
    box->setBackColor(back);
    box->Move(0, 0, w * tx(), h * ty());
    return box;
}

// Fills a rectangle given in pixels.
void fillPixels(PictureBox &box, const QRect &r, const QColor &color)
{
    // QRect::right() is left + width - 1 and Line includes its end corner, so exactly the
    // rectangle is covered: QRect(10, 10, 20, 20) fills 10 to 29 both ways.
    box.Line(r.left() * tx(), r.top() * ty(), r.right() * tx(), r.bottom() * ty(), color, true,
             true);
}

// Forces the alpha to 255, as qRgb() does, so a comparison depends on the colour alone, whatever
// format the image has.
QRgb rgbAt(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xff000000u;
}

// A source picture whose pixel at (x, y) has red x, green y and blue 7, so every destination
// pixel tells where it came from.
QImage coordinateImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // qRgb() keeps the low 8 bits of each part, so positions repeat from 256 on: x = 300 gives red
    // 44. The blue of 7 tells even pixel (0, 0) from a black background.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, 7));
    return image;
}

} // namespace

class TestPictureBox : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests, so the substitutions are in place when a test asks
    // for a font by name.
    void initTestCase() { installFontSubstitutions(); }

    void persistentImageSurvivesHideAndShow();
    void autoRedrawOffDrawsOnlyToTheScreen();
    void clsClearsToBackColorAndPicture();
    void pictureSetAndGet();
    void blockTransferClipping_data();
    void blockTransferClipping();
    void stretchModes();
    void copyWithinOneBox();
    void paintPictureInTwips();
    void printAdvancesAndDrawsInForeColor();
    void lineAndBoxes();
    void savePictureRoundTrip();
    void savePictureOnFullDiskKeepsOldBitmap();
    void resizingKeepsTheDrawing();
    void videoLayerStaysOutOfTheImage();
    void handles();
    void blockTransferCost();
};

void TestPictureBox::persistentImageSurvivesHideAndShow()
{
    QWidget window;
    window.resize(200, 200);
    PictureBox *box = makeBox(&window, 100, 80);
    window.show();
    fillPixels(*box, QRect(10, 10, 20, 20), Qt::red);
    box->hide();
    QCoreApplication::processEvents();
    box->show();
    QCoreApplication::processEvents();
    // (15, 15) lies inside the red square of 10 to 29. Both the widget and the persistent picture
    // must still have it after hiding, and (50, 50) must still be the back colour.
    QCOMPARE(rgbAt(box->grab().toImage(), 15, 15), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(box->Image(), 15, 15), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(box->Image(), 50, 50), qRgb(0, 0, 0));
}

void TestPictureBox::autoRedrawOffDrawsOnlyToTheScreen()
{
    QWidget window;
    PictureBox *box = makeBox(&window, 100, 80, Qt::white);
    fillPixels(*box, QRect(0, 0, 50, 80), Qt::red);
    // From here on drawing goes to the screen layer alone. Red covers columns 0 to 49 and blue 40
    // to 59, so column 45 tells the layers apart: blue on the screen, red in Image().
    box->setAutoRedraw(false);
    fillPixels(*box, QRect(40, 0, 20, 80), Qt::blue);
    const QImage screen = box->grab().toImage();
    QCOMPARE(rgbAt(screen, 10, 10), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(screen, 45, 10), qRgb(0, 0, 255));
    QCOMPARE(rgbAt(screen, 70, 10), qRgb(255, 255, 255));
    QCOMPARE(rgbAt(box->Image(), 45, 10), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(box->Image(), 55, 10), qRgb(255, 255, 255));

    // Cls removes only what went to the screen.
    box->Cls();
    QCOMPARE(rgbAt(box->grab().toImage(), 45, 10), qRgb(255, 0, 0));

    fillPixels(*box, QRect(40, 0, 20, 80), Qt::blue);
    // Turning AutoRedraw on again drops the screen layer as well: column 45 is back to red and
    // column 55 back to white.
    box->setAutoRedraw(true);
    QCOMPARE(rgbAt(box->grab().toImage(), 45, 10), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(box->grab().toImage(), 55, 10), qRgb(255, 255, 255));
}

void TestPictureBox::clsClearsToBackColorAndPicture()
{
    QWidget window;
    PictureBox *box = makeBox(&window, 60, 40, Qt::green);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    box->setPicture(picture);
    // Covers the whole box, so any other colour found after Cls must come from Cls painting the
    // background and the picture again.
    fillPixels(*box, QRect(0, 0, 60, 40), Qt::red);
    // Moved away from zero first, so that the check below sees Cls reset the position.
    box->setCurrentX(300);
    box->setCurrentY(200);
    box->Cls();
    const QImage image = box->Image();
    QCOMPARE(image.size(), QSize(60, 40));
    // The 20 x 10 picture sits unscaled at the top left: (19, 9) is its last pixel and (20, 9) is
    // already back colour.
    QCOMPARE(rgbAt(image, 19, 9), qRgb(255, 255, 0));
    QCOMPARE(rgbAt(image, 20, 9), qRgb(0, 255, 0));
    QCOMPARE(rgbAt(image, 5, 30), qRgb(0, 255, 0));
    QCOMPARE(box->CurrentX(), 0.0);
    QCOMPARE(box->CurrentY(), 0.0);

    // A new back colour clears as well.
    fillPixels(*box, QRect(30, 20, 10, 10), Qt::red);
    box->setBackColor(Qt::blue);
    // The drawn square is gone, while the yellow picture is still there on top of the new colour.
    QCOMPARE(rgbAt(box->Image(), 35, 25), qRgb(0, 0, 255));
    QCOMPARE(rgbAt(box->Image(), 5, 5), qRgb(255, 255, 0));
}

void TestPictureBox::pictureSetAndGet()
{
    QWidget window;
    PictureBox *a = makeBox(&window, 80, 60);
    PictureBox *b = makeBox(&window, 80, 60, Qt::white);
    fillPixels(*b, QRect(10, 10, 30, 30), Qt::red);
    fillPixels(*a, QRect(0, 0, 80, 60), Qt::blue);

    // Any drawing goes when a picture is set: the blue that filled this box must be gone for the
    // two images to be equal.
    a->setPicture(b->Image());
    QCOMPARE(a->Picture().size(), QSize(80, 60));
    QCOMPARE(a->Image(), b->Image());

    // Drawing into the source afterwards changes nothing in the copy.
    fillPixels(*b, QRect(0, 0, 5, 5), Qt::green);
    // The source was white here when it was copied. Its pixel is green now, which would show if
    // the two boxes shared their pixels.
    QCOMPARE(rgbAt(a->Image(), 2, 2), qRgb(255, 255, 255));

    // A null image takes the picture away, and the box falls back to its back colour, black here.
    a->setPicture(QImage());
    QVERIFY(a->Picture().isNull());
    QCOMPARE(rgbAt(a->Image(), 20, 20), qRgb(0, 0, 0));

    // A transparent picture shows the back colour through it, before any drawing as after.
    QImage clear(80, 60, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    PictureBox *c = makeBox(&window, 80, 60, Qt::yellow);
    c->setPicture(clear);
    QCOMPARE(rgbAt(c->grab().toImage(), 40, 30), qRgb(255, 255, 0));
}

void TestPictureBox::blockTransferClipping_data()
{
    // Destination pixels to probe and where each should come from in the source (a 100 x 80
    // coordinate picture); (-1, -1) means the destination keeps its black.
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<QRect>("dest");
    QTest::addColumn<QRect>("source");
    QTest::addColumn<QList<QPoint>>("probes");
    QTest::addColumn<QList<QPoint>>("from");
    const QPoint none(-1, -1);
    // The source lies 5 pixels up and left of the destination, so (29, 29) comes from (24, 24).
    // (30, 30) is the first pixel past 10 + 20 and stays black.
    QTest::newRow("inside") << false << QRect(10, 10, 20, 20) << QRect(5, 5, 20, 20)
                            << QList<QPoint>{{10, 10}, {29, 29}, {30, 30}, {9, 10}}
                            << QList<QPoint>{{5, 5}, {24, 24}, none, none};
    // The first 5 source rows and columns lie before the picture, so destination 10 to 14 stays
    // black and 15 gets source 0. The visible part must keep its place and not slide to the
    // corner.
    QTest::newRow("partly above and left")
        << false << QRect(10, 10, 20, 20) << QRect(-5, -5, 20, 20)
        << QList<QPoint>{{14, 14}, {15, 15}, {29, 29}, {15, 14}}
        << QList<QPoint>{none, {0, 0}, {14, 14}, none};
    // The picture ends at column 99, so of the 50 columns asked for just 90 to 99 exist, and they
    // land on 0 to 9.
    QTest::newRow("partly right") << false << QRect(0, 0, 50, 10) << QRect(90, 0, 50, 10)
                                  << QList<QPoint>{{0, 0}, {9, 9}, {10, 0}}
                                  << QList<QPoint>{{90, 0}, {99, 9}, none};
    QTest::newRow("fully outside") << false << QRect(0, 0, 10, 10) << QRect(200, 200, 10, 10)
                                   << QList<QPoint>{{0, 0}, {9, 9}} << QList<QPoint>{none, none};
    QTest::newRow("zero size") << false << QRect(0, 0, 0, 10) << QRect(0, 0, 0, 10)
                               << QList<QPoint>{{0, 0}} << QList<QPoint>{none};
    // A negative width draws nothing: neither to the left of the start, where a mirrored copy
    // would land, nor at the start itself.
    QTest::newRow("negative size") << false << QRect(5, 5, -5, 5) << QRect(5, 5, -5, 5)
                                   << QList<QPoint>{{2, 6}, {5, 6}} << QList<QPoint>{none, none};
    // A width of 15 screen widths, as the sliding halves use: only the picture is drawn.
    QTest::newRow("huge width") << false << QRect(5, 0, 28800, 10) << QRect(0, 0, 28800, 10)
                                << QList<QPoint>{{5, 0}, {104, 9}, {105, 0}}
                                << QList<QPoint>{{0, 0}, {99, 9}, none};
    // With a width of INT_MAX an int has no room left for adding an offset to it. The result must
    // still be the picture's 100 columns, 0 to 99.
    QTest::newRow("largest width")
        << false << QRect(0, 0, INT_MAX, 10) << QRect(0, 0, INT_MAX, 10)
        << QList<QPoint>{{0, 0}, {99, 9}, {100, 0}} << QList<QPoint>{{0, 0}, {99, 9}, none};
    // At factor 2 each source pixel covers 2 x 2 destination pixels, so (21, 41) comes from (21 /
    // 2, 41 / 2) = (10, 20).
    QTest::newRow("stretch double") << true << QRect(0, 0, 200, 160) << QRect(0, 0, 100, 80)
                                    << QList<QPoint>{{0, 0}, {1, 1}, {21, 41}, {199, 159}}
                                    << QList<QPoint>{{0, 0}, {0, 0}, {10, 20}, {99, 79}};
    // The source is twice as large as the picture, so the scale is 1/2 and the picture fills only
    // 50 x 40 pixels: destination 49 reads source 98, and 50 has nothing to read.
    QTest::newRow("stretch source beyond the picture")
        << true << QRect(0, 0, 100, 80) << QRect(0, 0, 200, 160)
        << QList<QPoint>{{0, 0}, {49, 39}, {50, 10}, {10, 40}}
        << QList<QPoint>{{0, 0}, {98, 78}, none, none};
    // 20 source pixels starting at -10 become 40, so the first 20 destination pixels lie before
    // the picture. Pixel 20 reads source 0, and pixel 39 reads 39 / 2 - 10, which is 9.
    QTest::newRow("stretch source before the picture")
        << true << QRect(0, 0, 40, 40) << QRect(-10, -10, 20, 20)
        << QList<QPoint>{{19, 19}, {20, 20}, {39, 39}, {19, 30}}
        << QList<QPoint>{none, {0, 0}, {9, 9}, none};
    // An empty source has no scale factor at all, so the destination has to stay as it was.
    QTest::newRow("stretch zero source") << true << QRect(0, 0, 40, 40) << QRect(0, 0, 0, 20)
                                         << QList<QPoint>{{0, 0}} << QList<QPoint>{none};
    // The scale is 1/2 again, now with the destination starting at 10: the picture covers columns
    // 10 to 59 and rows 10 to 49, and column 59 reads (59 - 10) * 2 = 98.
    QTest::newRow("stretch from far beyond the picture")
        << true << QRect(10, 10, 750, 600) << QRect(0, 0, 1500, 1200)
        << QList<QPoint>{{10, 10}, {59, 49}, {60, 10}, {10, 50}}
        << QList<QPoint>{{0, 0}, {98, 78}, none, none};
}

void TestPictureBox::blockTransferClipping()
{
    QFETCH(bool, stretch);
    QFETCH(QRect, dest);
    QFETCH(QRect, source);
    QFETCH(QList<QPoint>, probes);
    QFETCH(QList<QPoint>, from);
    QWidget window;
    PictureBox *src = makeBox(&window, 100, 80);
    src->setPicture(coordinateImage(QSize(100, 80)));
    PictureBox *dst = makeBox(&window, 220, 170);
    // This mode repeats whole source pixels. A blending mode would mix neighbouring coordinates,
    // and the exact comparison below would fail.
    dst->setStretchMode(PictureBox::StretchMode::ColorOnColor);
    if (stretch)
        dst->StretchBlt(dest.x(), dest.y(), dest.width(), dest.height(), *src, source.x(),
                        source.y(), source.width(), source.height());
    else
        dst->BitBlt(dest.x(), dest.y(), dest.width(), dest.height(), *src, source.x(), source.y());
    const QImage image = dst->Image();
    for (qsizetype i = 0; i < probes.size(); ++i) {
        const QPoint p = probes.at(i);
        const QRgb expected =
            from.at(i) == QPoint(-1, -1) ? qRgb(0, 0, 0) : qRgb(from.at(i).x(), from.at(i).y(), 7);
        // One row probes several pixels, so the message gives the position and the colour found
        // there.
        QVERIFY2(
            rgbAt(image, p.x(), p.y()) == expected,
            qPrintable(
                QString("at %1,%2: %3").arg(p.x()).arg(p.y()).arg(QColor(image.pixel(p)).name())));
    }
}

void TestPictureBox::stretchModes()
{
    // A one-pixel checkerboard scaled by an uneven factor: colour-on-colour repeats whole
    // pixels, smooth scaling blends them.
    QImage board(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QWidget window;
    PictureBox *src = makeBox(&window, 8, 8);
    src->setPicture(board);
    for (const auto mode :
         {PictureBox::StretchMode::ColorOnColor, PictureBox::StretchMode::Smooth}) {
        PictureBox *dst = makeBox(&window, 30, 30, Qt::red);
        dst->setStretchMode(mode);
        // The result goes to the screen layer, which is why the blending is counted in grab() and
        // the persistent picture must stay red at the end of the loop.
        dst->setAutoRedraw(false);
        dst->StretchBlt(0, 0, 21, 19, *src, 0, 0, 8, 8);
        const QImage screen = dst->grab().toImage();
        int blended = 0;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 21; ++x) {
                const QRgb c = rgbAt(screen, x, y);
                // The comparison adds 1 for each pixel that is neither black nor white. Of the 21
                // x 19 = 399 pixels, colour-on-colour may have none and smooth scaling must have
                // more than 100.
                blended += c != qRgb(0, 0, 0) && c != qRgb(255, 255, 255);
            }
        if (mode == PictureBox::StretchMode::ColorOnColor)
            QCOMPARE(blended, 0);
        else
            QVERIFY(blended > 100);
        // Column 21 is the first one right of the destination, so the scaling must not have bled
        // into it.
        QCOMPARE(rgbAt(screen, 21, 5), qRgb(255, 0, 0));
        QCOMPARE(rgbAt(dst->Image(), 5, 5), qRgb(255, 0, 0));
    }
}

void TestPictureBox::copyWithinOneBox()
{
    // Overlapping source and destination in one box: the copy reads the pixels as they were.
    QWidget window;
    PictureBox *box = makeBox(&window, 100, 20);
    box->setPicture(coordinateImage(QSize(100, 20)));
    // Copying column by column from the left would read columns already overwritten: column 59
    // would take 49, which by then holds 39, and so on down to 9. The right answer is red 49.
    // Column 60 lies past the destination and keeps its own 60.
    box->BitBlt(10, 0, 50, 10, *box, 0, 0);
    QCOMPARE(rgbAt(box->Image(), 10, 5), qRgb(0, 5, 7));
    QCOMPARE(rgbAt(box->Image(), 59, 5), qRgb(49, 5, 7));
    QCOMPARE(rgbAt(box->Image(), 60, 5), qRgb(60, 5, 7));
}

void TestPictureBox::paintPictureInTwips()
{
    QWidget window;
    PictureBox *box = makeBox(&window, 200, 100);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The 10 x 10 picture is stretched to 40 x 30 pixels at (20, 10), so it covers columns 20 to
    // 59 and rows 10 to 39. The probes below check two corners and the pixels just outside them.
    box->PaintPicture(picture, 20 * tx(), 10 * ty(), 40 * tx(), 30 * ty());
    const QImage image = box->Image();
    QCOMPARE(rgbAt(image, 20, 10), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(image, 59, 39), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(image, 60, 39), qRgb(0, 0, 0));
    QCOMPARE(rgbAt(image, 59, 40), qRgb(0, 0, 0));
    QCOMPARE(rgbAt(image, 19, 10), qRgb(0, 0, 0));
    QCOMPARE(rgbAt(image, 20, 9), qRgb(0, 0, 0));

    // A strong reduction of a detailed picture averages it rather than sampling it.
    box->PaintPicture(coordinateImage(QSize(200, 200)).scaled(1000, 1000), 100 * tx(), 0, 10 * tx(),
                      10 * ty());
    // Pixel 105 is number 5 of the 10 drawn, so it stands for columns 500 to 599 of the enlarged
    // picture. Those hold reds 100 to 119, about 110 on average, and the tolerance leaves room for
    // the filter.
    QVERIFY(qAbs(qRed(rgbAt(box->Image(), 105, 5)) - 110) < 12);
}

void TestPictureBox::printAdvancesAndDrawsInForeColor()
{
    QWidget window;
    PictureBox *box = makeBox(&window, 300, 120, Qt::white);
    box->setFontName("Arial");
    box->setFontSize(16);
    box->setFontBold(true);
    box->setForeColor(Qt::red);
    const double lineHeight = box->TextHeight("Ende");
    // A point is 20 twips, so 16 points are 320 twips. The line must be higher than the font size
    // but less than twice as high.
    QVERIFY(lineHeight > 16 * 20 && lineHeight < 16 * 40);
    QVERIFY(box->TextWidth("Ende") > box->TextWidth("E"));
    box->setCurrentX(40 * tx());
    box->setCurrentY(20 * ty());
    box->Print("Ende");
    // Print ends the line: X goes back to 0, not to the 40 pixels where the text began, and Y
    // moves down by one line height.
    QCOMPARE(box->CurrentX(), 0.0);
    QCOMPARE(box->CurrentY(), 20 * ty() + lineHeight);

    const QImage image = box->Image();
    // Starts 2 pixels before the text position of (40, 20) and is 4 pixels larger than the
    // measured text, which leaves 2 pixels on each side for glyphs that reach over their box.
    const QRect expected(38, 18, int(box->TextWidth("Ende") / tx()) + 4,
                         int(lineHeight / ty()) + 4);
    // Only pure red is counted. Smoothed edge pixels are mixed with the white background and count
    // neither as inside nor as outside.
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rgbAt(image, x, y) == qRgb(255, 0, 0))
                ++(expected.contains(x, y) ? inside : outside);
    QVERIFY(inside > 50);
    QCOMPARE(outside, 0);

    // The next Print starts at the left edge of the next line.
    box->setForeColor(Qt::blue);
    box->Print("E");
    QCOMPARE(box->CurrentY(), 20 * ty() + 2 * lineHeight);
    bool blueBelow = false;
    const QImage after = box->Image();
    // Looks only at columns 0 to 29. The first text began at column 40, so blue found here means
    // that the second one really started at the left edge.
    for (int y = int((20 * ty() + lineHeight) / ty()); y < 120 && !blueBelow; ++y)
        for (int x = 0; x < 30 && !blueBelow; ++x)
            blueBelow = rgbAt(after, x, y) == qRgb(0, 0, 255);
    QVERIFY(blueBelow);
}

void TestPictureBox::lineAndBoxes()
{
    QWidget window;
    PictureBox *box = makeBox(&window, 60, 60);
    // Both corners belong to the box, so this one covers columns 10 to 20 and rows 10 to 15, and
    // 21 and 16 stay black.
    box->Line(10 * tx(), 10 * ty(), 20 * tx(), 15 * ty(), Qt::red, true, true);
    // Without the last argument only the outline is drawn: (35, 40) on the lower edge is green,
    // (35, 35) in the middle stays black.
    box->Line(30 * tx(), 30 * ty(), 40 * tx(), 40 * ty(), Qt::green, true);
    box->Line(0, 50 * ty(), 59 * tx(), 50 * ty(), Qt::yellow);
    // Line leaves the current position at its end point, in twips, and the last call decides it.
    QCOMPARE(box->CurrentX(), 59 * tx());
    QCOMPARE(box->CurrentY(), 50 * ty());
    const QImage image = box->Image();
    QCOMPARE(rgbAt(image, 10, 10), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(image, 20, 15), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(image, 21, 15), qRgb(0, 0, 0));
    QCOMPARE(rgbAt(image, 20, 16), qRgb(0, 0, 0));
    QCOMPARE(rgbAt(image, 30, 30), qRgb(0, 255, 0));
    QCOMPARE(rgbAt(image, 40, 40), qRgb(0, 255, 0));
    QCOMPARE(rgbAt(image, 35, 40), qRgb(0, 255, 0));
    QCOMPARE(rgbAt(image, 35, 35), qRgb(0, 0, 0));
    QCOMPARE(rgbAt(image, 41, 40), qRgb(0, 0, 0));
    QCOMPARE(rgbAt(image, 0, 50), qRgb(255, 255, 0));
    QCOMPARE(rgbAt(image, 59, 50), qRgb(255, 255, 0));
    QCOMPARE(rgbAt(image, 30, 51), qRgb(0, 0, 0));
}

void TestPictureBox::savePictureRoundTrip()
{
    QTemporaryDir dir;
    QWidget window;
    PictureBox *box = makeBox(&window, 48, 36, Qt::white);
    fillPixels(*box, QRect(5, 5, 10, 10), Qt::red);
    const QString path = dir.filePath("Rom001.bmp");
    QVERIFY(box->SavePicture(path));
    QImage saved(path, "BMP");
    QCOMPARE(saved.size(), QSize(48, 36));
    // Both sides are brought to one format, because images in different formats may differ though
    // their colours agree.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
             box->Image().convertToFormat(QImage::Format_RGB32));

    // A folder that does not exist makes saving fail, and the folder is not created along the way.
    QVERIFY(!box->SavePicture(dir.filePath("no/such/folder/x.bmp")));
    QVERIFY(!QFile::exists(dir.filePath("no/such/folder/x.bmp")));
}

void TestPictureBox::savePictureOnFullDiskKeepsOldBitmap()
{
    SmallDisk disk(128);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    QWidget window;
    PictureBox *box = makeBox(&window, 48, 36, Qt::white);
    const QString path = disk.filePath("Rom001.bmp");
    QVERIFY(box->SavePicture(path));
    const QByteArray old = readBytes(path);
    // The first save needed space, so the disk is filled only now, with the old bitmap already on
    // it.
    QVERIFY(disk.leaveFree(0));
    // Changes the drawing, so that a bitmap which was overwritten even in part would differ from
    // the old bytes.
    fillPixels(*box, QRect(5, 5, 10, 10), Qt::red);
    QString error;
    QVERIFY(!box->SavePicture(path, &error));
    QCOMPARE(error, QString("Auf dem Datenträger ist kein Platz mehr frei."));
    QCOMPARE(readBytes(path), old);
    // Hidden files are listed too, so a partly written temporary file left behind would show up
    // next to the disk's own filler.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({".smalldisk-filler", "Rom001.bmp"}));
}

void TestPictureBox::resizingKeepsTheDrawing()
{
    QWidget window;
    window.resize(300, 300);
    PictureBox *box = makeBox(&window, 100, 100, Qt::blue);
    window.show();
    fillPixels(*box, QRect(0, 0, 100, 100), Qt::red);
    // The box shrinks to no width and 10 pixels of height and then grows back. The red corner at
    // (99, 99) survives only if shrinking does not cut the persistent picture.
    box->setWidth(0);
    box->setHeight(10 * ty());
    QCoreApplication::processEvents();
    box->Move(50 * tx(), 20 * ty(), 100 * tx(), 100 * ty());
    QCoreApplication::processEvents();
    QCOMPARE(box->geometry(), QRect(50, 20, 100, 100));
    QCOMPARE(rgbAt(box->Image(), 99, 99), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(box->grab().toImage(), 0, 0), qRgb(255, 0, 0));

    // Growing past the old size keeps columns 0 to 99 and fills the new ones, 100 to 149, with the
    // back colour.
    box->setWidth(150 * tx());
    QCOMPARE(rgbAt(box->Image(), 99, 50), qRgb(255, 0, 0));
    QCOMPARE(rgbAt(box->Image(), 120, 50), qRgb(0, 0, 255));
    QCOMPARE(rgbAt(box->grab().toImage(), 120, 50), qRgb(0, 0, 255));
    QCOMPARE(box->Width(), 150 * tx());
}

void TestPictureBox::videoLayerStaysOutOfTheImage()
{
    QWidget window;
    PictureBox *box = makeBox(&window, 80, 60);
    window.show();
    QImage frame(20, 20, QImage::Format_RGBX8888);
    frame.fill(Qt::green);
    // The frame lies over the persistent picture, in pixels, and covers 10 to 29 both ways, so
    // (35, 15) beside it stays black.
    box->setVideoFrame(frame, QRect(10, 10, 20, 20));
    QVERIFY(box->hasVideoFrame());
    box->presentNow();
    QCOMPARE(rgbAt(box->grab().toImage(), 15, 15), qRgb(0, 255, 0));
    QCOMPARE(rgbAt(box->grab().toImage(), 35, 15), qRgb(0, 0, 0));
    QCOMPARE(rgbAt(box->Image(), 15, 15), qRgb(0, 0, 0));
    box->clearVideoFrame();
    QVERIFY(!box->hasVideoFrame());
    // The black comes from the persistent picture, which never received the frame, so nothing has
    // to be drawn again.
    QCOMPARE(rgbAt(box->grab().toImage(), 15, 15), qRgb(0, 0, 0));
}

void TestPictureBox::handles()
{
    // Held by pointer so that it can be destroyed in mid-test while the second box lives on.
    auto first = std::make_unique<PictureBox>();
    PictureBox second;
    QVERIFY(first->hWnd() > 0);
    QVERIFY(first->hDC() > 0);
    QVERIFY(first->hWnd() != first->hDC());
    QVERIFY(first->hWnd() != second.hWnd());
    QCOMPARE(PictureBox::fromHandle(first->hWnd()), first.get());
    QCOMPARE(PictureBox::fromHandle(first->hDC()), first.get());
    QCOMPARE(PictureBox::fromHandle(second.hDC()), &second);
    // Read before the box is destroyed, to look it up afterwards: the lookup must give null then
    // and not a dangling pointer.
    const int stale = first->hWnd();
    first.reset();
    QCOMPARE(PictureBox::fromHandle(stale), nullptr);
    QCOMPARE(PictureBox::fromHandle(0), nullptr);
    QCOMPARE(PictureBox::fromHandle(-1), nullptr);
    QCOMPARE(PictureBox::fromHandle(123456789), nullptr);
    PictureBox third;
    // A new box must not get the number of a destroyed one, or an old handle would suddenly lead
    // to the wrong box.
    QVERIFY(third.hWnd() != stale && third.hDC() != stale);
}

void TestPictureBox::blockTransferCost()
{
    // The copy effects draw hundreds of small rectangles per step onto a full-screen box:
    // each must cost microseconds, never a copy of the whole picture.
    QWidget window;
    window.resize(1920, 1080);
    PictureBox *pic2 = makeBox(&window, 1920, 1080);
    auto *pic3 = makeBox(&window, 1920, 1080);
    pic3->setPicture(coordinateImage(QSize(1920, 1080)));
    // The source is hidden during the copies, so they have to read its persistent picture and not
    // the screen.
    pic3->hide();
    window.show();
    pic2->setAutoRedraw(false);
    pic2->setStretchMode(PictureBox::StretchMode::ColorOnColor);
    const QImage held = pic2->Image(); // a caller's copy must not make each call copy

    QElapsedTimer timer;
    constexpr int copies = 3610;
    timer.start();
    // The positions jump about but stay inside: x is at most 1899 + 15 = 1914 and y at most 1059 +
    // 15 = 1074, so no copy gets cheaper by being clipped.
    for (int i = 0; i < copies; ++i)
        pic2->BitBlt((i * 37) % 1900, (i * 53) % 1060, 15, 15, *pic3, (i * 37) % 1900,
                     (i * 53) % 1060);
    const double perCopyUs = timer.nsecsElapsed() / 1000.0 / copies;

    constexpr int stretches = 20;
    timer.start();
    // The source size changes with each call, so a scaled picture kept from the call before would
    // be of no use.
    for (int i = 0; i < stretches; ++i)
        pic2->StretchBlt(0, 0, 1920, 1080, *pic3, 0, 0, 960 + i, 540 + i);
    const double perStretchMs = timer.nsecsElapsed() / 1e6 / stretches;
    // Painting happens here, after both times have been taken, so the figures cover the calls
    // alone.
    QCoreApplication::processEvents();

    qInfo("BitBlt 15x15 on 1920x1080: %.2f us; full-screen StretchBlt: %.2f ms", perCopyUs,
          perStretchMs);
    // Copying the whole picture would move 1920 x 1080 x 4 = 8,294,400 bytes per call at 4 bytes a
    // pixel, against 900 for the small square.
    QVERIFY(perCopyUs < 100);
    QVERIFY(perStretchMs < 60);
    // All the drawing went to the screen layer, so the picture held since before the loops must
    // still match.
    QCOMPARE(held, pic2->Image());
}

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
