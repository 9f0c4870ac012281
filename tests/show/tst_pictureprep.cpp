// SPDX-License-Identifier: GPL-3.0-or-later
// Picture preparation: the aspect rule, DCT scale choice, EXIF orientation, unreadable files
// and the background preparer.

#include "pictures/picturedecoder.h"
#include "show/pictureprep.h"
#include "support/fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A landscape picture with a different colour in each quadrant, so that every orientation
// shows where its corners went.
bool writeQuadrantJpeg(const QString &path, QSize size)
{
    // RGB32 has no alpha channel, which JPEG could not store anyway.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // Halves round down and the right and bottom quadrants take the rest, so an odd size is
    // covered to its last pixel: 2001 x 1501 gives w = 1000 and h = 750, with 1001 columns on the
    // right and 751 rows below.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    // The painter has to let go of the image before it is saved.
    painter.end();
    return image.save(path, "JPG", 95);
}

// Compares channel by channel with room for JPEG loss and scaling. The test colours differ by 255
// in at least one channel, so 40 cannot confuse two of them: red and yellow are told apart by
// green alone.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 &&
           qAbs(qBlue(a) - qBlue(b)) < 40;
}

// Stricter than near(), which would let a dark grey of 39 pass for black. The bars must be really
// black.
bool isBlack(QRgb c)
{
    return qRed(c) < 8 && qGreen(c) < 8 && qBlue(c) < 8;
}

} // namespace

// Qt Test runs the private slots in this order and feeds each _data slot's rows to the slot of the
// same name. All tests write into one folder, so each uses file names of its own; a new test must
// not reuse one.
class TestPicturePrep : public QObject
{
    Q_OBJECT
private slots:
    // When this check fails, Qt Test runs none of the other slots, so they can rely on the folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void aspectPlacement_data();
    void aspectPlacement();
    void dctScale_data();
    void dctScale();
    void decodesAtTheExactReduction();
    void orientation_data();
    void orientation();
    void unreadableFilesGiveNull_data();
    void unreadableFilesGiveNull();
    void framePlacesPictureOnBlack();
    void preparedFrameIsTakenWithoutDecodingAgain();
    void changedFileIsPreparedAnew();
    void takeOfAnotherPathPreparesThatOne();
    void destroysWhilePreparing();

private:
    // Only builds the name; the file need not exist, which the "missing" row relies on.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestPicturePrep::aspectPlacement_data()
{
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRectF>("expected"); // fractions of the box
    QTest::addColumn<int>("fit");

    // The fit travels as an int, which test columns and failure messages handle without declaring
    // the enum to Qt.
    const int stretch = int(Placement::Fit::Stretch);
    const int letter = int(Placement::Fit::Letterbox);
    const int pillar = int(Placement::Fit::Pillarbox);
    const QSize box43(1200, 900);
    QTest::newRow("4:3 box, 4:3") << box43 << QSize(4000, 3000) << QRectF(0, 0, 1, 1) << stretch;
    // 5:4 is 6.25 % narrower than the box and is still stretched over all of it, without bars.
    QTest::newRow("4:3 box, 5:4") << box43 << QSize(5000, 4000) << QRectF(0, 0, 1, 1) << stretch;
    // 1200 / 1.5 = 800 rows of 900 (0.8889), which leaves a bar of 50 above and below (0.0556).
    QTest::newRow("4:3 box, 3:2") << box43 << QSize(6000, 4000) << QRectF(0, 0.0556, 1, 0.8889)
                                  << letter;
    QTest::newRow("4:3 box, 16:9")
        << box43 << QSize(1920, 1080) << QRectF(0, 0.125, 1, 0.75) << letter;
    // 900 x 3/4 = 675 columns of 1200 (0.5625), which leaves 262.5 on each side (0.21875). Whole
    // pixels cannot hit that, one reason for the test's tolerance.
    QTest::newRow("4:3 box, 3:4") << box43 << QSize(3000, 4000) << QRectF(0.21875, 0, 0.5625, 1)
                                  << pillar;
    const QSize box169(1920, 1080);
    QTest::newRow("16:9 box, 4:3")
        << box169 << QSize(4000, 3000) << QRectF(0.125, 0, 0.75, 1) << pillar;
    // The 5:4 picture that fills a 4:3 box gets bars here: 1350 columns of 1920, 285 left over on
    // each side.
    QTest::newRow("16:9 box, 5:4")
        << box169 << QSize(5000, 4000) << QRectF(0.1484, 0, 0.7031, 1) << pillar;
    QTest::newRow("16:9 box, 3:2")
        << box169 << QSize(6000, 4000) << QRectF(0.0781, 0, 0.8438, 1) << pillar;
    QTest::newRow("16:9 box, 16:9") << box169 << QSize(3840, 2160) << QRectF(0, 0, 1, 1) << stretch;
    // 5:3 is again 6.25 % narrower than its box and is stretched. With the next row, 10 % narrower
    // and given bars, it pins the limit between these two values.
    QTest::newRow("16:9 box, 5:3") << box169 << QSize(5000, 3000) << QRectF(0, 0, 1, 1) << stretch;
    QTest::newRow("16:9 box, 16:10")
        << box169 << QSize(1920, 1200) << QRectF(0.05, 0, 0.9, 1) << pillar;
    QTest::newRow("16:9 box, 3:4")
        << box169 << QSize(3000, 4000) << QRectF(0.2891, 0, 0.4219, 1) << pillar;
    // The wide side of the rule: 1920 / 2 = 960 rows of 1080, with bars of 60.
    QTest::newRow("16:9 box, 2:1")
        << box169 << QSize(4000, 2000) << QRectF(0, 0.0556, 1, 0.8889) << letter;
}

void TestPicturePrep::aspectPlacement()
{
    QFETCH(QSize, box);
    QFETCH(QSize, picture);
    QFETCH(QRectF, expected);
    QFETCH(int, fit);

    // The leading :: is needed, as inside the class the bare name means this test slot. The
    // function takes the picture first, while the columns name the box first.
    const Placement placement = ::aspectPlacement(picture, box);
    QCOMPARE(int(placement.fit), fit);
    const QRectF want(expected.x() * box.width(), expected.y() * box.height(),
                      expected.width() * box.width(), expected.height() * box.height());
    // The result is in whole pixels and the expected fractions have four digits (0.1484 x 1920 =
    // 284.9), so each value may be off by 1.5.
    const QRect got = placement.rect;
    QVERIFY2(qAbs(got.x() - want.x()) <= 1.5 && qAbs(got.y() - want.y()) <= 1.5 &&
                 qAbs(got.width() - want.width()) <= 1.5 &&
                 qAbs(got.height() - want.height()) <= 1.5,
             qPrintable(QStringLiteral("got %1,%2 %3x%4")
                            .arg(got.x())
                            .arg(got.y())
                            .arg(got.width())
                            .arg(got.height())));
    // Centred: the bars on both sides differ by at most a pixel.
    QVERIFY(qAbs(got.left() - (box.width() - 1 - got.right())) <= 1);
    // QRect::bottom() is top + height - 1, hence the - 1. For 800 rows in 900: top 50, bottom 849,
    // and 899 - 849 = 50.
    QVERIFY(qAbs(got.top() - (box.height() - 1 - got.bottom())) <= 1);
}

void TestPicturePrep::dctScale_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("needed");
    QTest::addColumn<int>("denominator");

    // The denominator is the largest whose reduced picture still covers the needed size in both
    // directions. Here 1/2 gives 3000 x 2000, while 1/4 gives 1500 x 1000 and is too small.
    QTest::newRow("24 MP for 1080p") << QSize(6000, 4000) << QSize(1620, 1080) << 2;
    QTest::newRow("24 MP for 2160p") << QSize(6000, 4000) << QSize(3240, 2160) << 1;
    QTest::newRow("24 MP, exactly 1/8") << QSize(6000, 4000) << QSize(750, 500) << 8;
    // One column more than 6000 / 8 = 750 rules out 1/8, though the height would still do.
    QTest::newRow("24 MP, a pixel over 1/8") << QSize(6000, 4000) << QSize(751, 500) << 4;
    // 1/8 gives 504 x 378, a little more than needed.
    QTest::newRow("12 MP for 480x360") << QSize(4032, 3024) << QSize(480, 360) << 8;
    QTest::newRow("odd size, 1/4") << QSize(4001, 3001) << QSize(1000, 750) << 4;
    // Even the full picture is too small, so nothing is reduced.
    QTest::newRow("smaller than needed") << QSize(640, 480) << QSize(1440, 1080) << 1;
}

void TestPicturePrep::dctScale()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, needed);
    QFETCH(int, denominator);
    QCOMPARE(dctScaleDenominator(stored, needed), denominator);
}

void TestPicturePrep::decodesAtTheExactReduction()
{
    // 2001 x 1501 is no multiple of 4: the decode must still come out at exactly 1/4.
    const QString file = path(QStringLiteral("odd.jpg"));
    QVERIFY(writeQuadrantJpeg(file, QSize(2001, 1501)));
    PictureDecoder decoder;
    // The shapes are all but equal, so the picture fills the box. 2001 / 4 = 500.25 and 1501 / 4 =
    // 375.25 still cover it; 1/8 would not.
    const QImage picture = decoder.decodeForBox(file, QSize(500, 375));
    QCOMPARE(picture.size(), QSize(500, 375));
    // The size alone would also be right after a full decode scaled down; this shows that the
    // cheaper reduced decode was used.
    QCOMPARE(decoder.lastDenominator(), 4);
    // Opposite corners, well away from the colour borders at about 250 and 187, show that the
    // picture was neither turned nor mirrored.
    QVERIFY(near(picture.pixel(100, 80), qRgb(255, 0, 0)));
    QVERIFY(near(picture.pixel(400, 300), qRgb(255, 255, 0)));
}

void TestPicturePrep::orientation_data()
{
    QTest::addColumn<int>("orientation");
    // EXIF defines the values 1 to 8: 1 is upright as stored, 2 to 4 keep the sides, 5 to 8 swap
    // width and height.
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::addRow("orientation %d", orientation) << orientation;
}

void TestPicturePrep::orientation()
{
    QFETCH(int, orientation);
    const QString file = path(QStringLiteral("turned%1.jpg").arg(orientation));
    QVERIFY(writeQuadrantJpeg(file, QSize(160, 120)));
    // The picture is read into memory before the call, so the file can be written over under its
    // own name.
    QVERIFY(writeJpegWithOrientation(file, QImage(file), orientation));

    // Qt's own reader, told to apply the orientation, is the reference for "upright".
    QImageReader reference(file);
    // Off by default in QImageReader; without it the reference would be the picture as stored.
    reference.setAutoTransform(true);
    const QImage upright = reference.read();
    QVERIFY(!upright.isNull());

    // A 4:3 picture in a 16:9 box is pillarboxed at 1440 x 1080; shown as 3:4 (orientations
    // 5 to 8) at 810 x 1080. A wrong size here means a distorted picture.
    const bool portrait = orientation >= 5;
    // Checks the reference first: had the file lost its orientation, both readers could agree on
    // an unturned picture.
    QCOMPARE(upright.size(), portrait ? QSize(120, 160) : QSize(160, 120));
    const QImage picture = decodeForBox(file, QSize(1920, 1080));
    QCOMPARE(picture.size(), portrait ? QSize(810, 1080) : QSize(1440, 1080));
    // The middle of each quadrant, as fractions because the two pictures differ in size: 0.75,
    // 0.25 is pixel 90, 40 of 120 x 160 and pixel 607, 270 of 810 x 1080.
    for (const QPointF &at :
         {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        const QRgb want =
            upright.pixel(int(at.x() * upright.width()), int(at.y() * upright.height()));
        const QRgb got =
            picture.pixel(int(at.x() * picture.width()), int(at.y() * picture.height()));
        QVERIFY2(near(got, want), qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
    }
}

void TestPicturePrep::unreadableFilesGiveNull_data()
{
    // Every name ends in .jpg, so the ending gives no hint that the file is unusable.
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("missing.jpg");
    QTest::newRow("empty") << QStringLiteral("empty.jpg");
    QTest::newRow("text") << QStringLiteral("text.jpg");
    QTest::newRow("truncated header") << QStringLiteral("truncated.jpg");
    QTest::newRow("folder") << QStringLiteral("folder.jpg");
    QTest::newRow("pipe") << QStringLiteral("pipe.jpg");
}

void TestPicturePrep::unreadableFilesGiveNull()
{
    QFETCH(QString, name);
    const QString file = path(name);
    // "missing.jpg" has no branch here: it is simply not created. The other files are closed at
    // the end of their branch, so their content is on disk before the preparation starts.
    if (name == QLatin1String("empty.jpg")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (name == QLatin1String("text.jpg")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Dies ist kein Bild.\nNur Text.\n");
    } else if (name == QLatin1String("truncated.jpg")) {
        const QString whole = path(QStringLiteral("whole.jpg"));
        QVERIFY(writeTestJpeg(whole, QSize(640, 480), Qt::gray));
        QFile source(whole);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 60 bytes begin like a real JPEG but break off before any picture data.
        f.write(source.read(60));
    } else if (name == QLatin1String("folder.jpg")) {
        QVERIFY(QDir(m_dir.path()).mkdir(name));
    } else if (name == QLatin1String("pipe.jpg")) {
        // Opening a pipe for reading would block until a writer comes.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    }

    // Started after the files are made, so the limit covers the three ways of preparing together.
    QElapsedTimer clock;
    clock.start();
    // Failure must give a null image, not a black frame that a caller could take for a picture.
    QVERIFY(prepareFrame(file, QSize(1920, 1080), 1).isNull());
    QVERIFY(decodeForBox(file, QSize(1920, 1080)).isNull());
    PicturePreparer preparer(this);
    preparer.request(file, QSize(1920, 1080), 1);
    QVERIFY(preparer.take(file, QSize(1920, 1080), 1).isNull());
    QVERIFY(clock.elapsed() < 2000);
}

void TestPicturePrep::framePlacesPictureOnBlack()
{
    const QString file = path(QStringLiteral("red43.jpg"));
    QVERIFY(writeTestJpeg(file, QSize(400, 300), Qt::red));
    // The box is given in device pixels and the ratio is only attached to the frame: 3840 x 2160
    // at 2 is shown as 1920 x 1080.
    const QImage frame = prepareFrame(file, QSize(3840, 2160), 2);
    QCOMPARE(frame.size(), QSize(3840, 2160));
    QCOMPARE(frame.devicePixelRatio(), 2.0);
    // 4:3 in 16:9: pillarboxed at 2880 x 2160 from x = 480.
    QVERIFY(isBlack(frame.pixel(0, 1000)));
    // The picture covers columns 480 to 3359. The samples keep a pixel or two away from each edge,
    // where rounding may shift it, and rows 0 and 2159 show that there is no bar above or below.
    QVERIFY(isBlack(frame.pixel(478, 1000)));
    QVERIFY(near(frame.pixel(481, 1000), qRgb(255, 0, 0)));
    QVERIFY(near(frame.pixel(3358, 0), qRgb(255, 0, 0)));
    QVERIFY(isBlack(frame.pixel(3361, 2159)));
}

void TestPicturePrep::preparedFrameIsTakenWithoutDecodingAgain()
{
    const QString file = path(QStringLiteral("ahead.jpg"));
    QVERIFY(writeTestJpeg(file, QSize(800, 600), Qt::green));
    PicturePreparer preparer(this);
    preparer.request(file, QSize(1920, 1080), 1.5);
    // Waits with the event loop running until the background preparation is counted, so that the
    // take below finds a finished frame.
    QTRY_COMPARE(preparer.preparationCount(), 1);
    preparer.request(file, QSize(1920, 1080), 1.5); // already prepared: nothing to do
    const QImage frame = preparer.take(file, QSize(1920, 1080), 1.5);
    // Still one: neither the second request nor the take prepared the picture again.
    QCOMPARE(preparer.preparationCount(), 1);
    QCOMPARE(frame.size(), QSize(1920, 1080));
    QCOMPARE(frame.devicePixelRatio(), 1.5);
    QVERIFY(near(frame.pixel(960, 540), qRgb(0, 255, 0)));
    // The preparer keeps no hold on a frame it handed over: its memory goes with the boxes'
    // last copy, not with the next picture.
    QVERIFY(frame.isDetached());
    // A box of another size is another frame.
    QCOMPARE(preparer.take(file, QSize(1280, 720), 1).size(), QSize(1280, 720));
    // The size is part of what identifies a frame, so the same file was prepared a second time.
    QCOMPARE(preparer.preparationCount(), 2);
}

void TestPicturePrep::changedFileIsPreparedAnew()
{
    const QString file = path(QStringLiteral("changing.jpg"));
    QVERIFY(writeTestJpeg(file, QSize(800, 600), Qt::blue));
    PicturePreparer preparer(this);
    preparer.request(file, QSize(1280, 720), 1);
    // The blue picture must be finished before the file is rewritten; otherwise the first
    // preparation might already read the red one.
    QTRY_COMPARE(preparer.preparationCount(), 1);

    QVERIFY(writeTestJpeg(file, QSize(800, 600), Qt::red));
    QFile rewritten(file);
    QVERIFY(rewritten.open(QIODevice::ReadWrite));
    // Both writes may fall into the same instant, so the date is set explicitly. It goes an hour
    // back, so a check for a newer file would not notice the change; any different date has to
    // count.
    QVERIFY(rewritten.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
    rewritten.close();

    const QImage frame = preparer.take(file, QSize(1280, 720), 1);
    QCOMPARE(preparer.preparationCount(), 2);
    QVERIFY(near(frame.pixel(640, 360), qRgb(255, 0, 0)));
}

void TestPicturePrep::takeOfAnotherPathPreparesThatOne()
{
    const QString next = path(QStringLiteral("next.jpg"));
    const QString jumped = path(QStringLiteral("jumped.jpg"));
    QVERIFY(writeTestJpeg(next, QSize(2400, 1800), Qt::blue));
    QVERIFY(writeTestJpeg(jumped, QSize(800, 600), Qt::yellow));
    PicturePreparer preparer(this);
    preparer.request(next, QSize(1280, 720), 1);
    // Taken without waiting, so the first request may still be pending, running or done; the
    // result must be the jumped picture in each case.
    const QImage frame = preparer.take(jumped, QSize(1280, 720), 1);
    QVERIFY(near(frame.pixel(640, 360), qRgb(255, 255, 0)));
    // One for the jumped picture and at most one for the dropped request, depending on how far
    // that had come.
    QVERIFY(preparer.preparationCount() <= 2);
    // The one requested first was dropped; asking for it again prepares it.
    QVERIFY(near(preparer.take(next, QSize(1280, 720), 1).pixel(640, 360), qRgb(0, 0, 255)));
}

void TestPicturePrep::destroysWhilePreparing()
{
    const QString file = path(QStringLiteral("big.jpg"));
    // The picture is shown at 2880 x 2160 and half its size is only 2000 x 1500, so it has to be
    // decoded in full, which makes the work long enough to be interrupted.
    QVERIFY(writeQuadrantJpeg(file, QSize(4000, 3000)));
    QElapsedTimer clock;
    clock.start();
    {
        // Without a parent, and destroyed at the end of the block, right after the request.
        PicturePreparer preparer(nullptr);
        preparer.request(file, QSize(3840, 2160), 1);
    }
    // The clock began before the block, so this includes the destructor and any waiting it does
    // for the background work.
    QVERIFY(clock.elapsed() < 2000);
}

QTEST_MAIN(TestPicturePrep)
#include "tst_pictureprep.moc"
