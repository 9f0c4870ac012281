// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG rows filtered straight to the shown size: the filter against a plain reference, the
// picture's shapes the decoder meets (tiny, grey, progressive, CMYK) and damaged streams.

#include "pictures/jpegrows.h"
#include "pictures/picturedecoder.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Gradients under blocks of noise: every pixel differs from its neighbours.
QImage detailedImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same noise on each run, so a difference that passes today does not
    // fail tomorrow by chance.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // One noise value from 0 to 63 is added to all three channels. The sums wrap at 256,
            // so a red gradient of 250 with noise of 20 becomes 14, and such jumps make hard edges
            // for the filter to get right.
            const int noise = int(random.bounded(64));
            row[x] = qRgb((x * 255 / size.width() + noise) % 256,
                          (y * 255 / size.height() + noise) % 256, (x + y + noise) % 256);
        }
    }
    return image;
}

// Encodes in memory at quality 95. A failed write gives an empty array instead of half a stream,
// so a caller can tell an encoder problem from a decoder problem.
QByteArray jpegBytes(const QImage &image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

// Bilinear filtering in double precision, centre on centre, edges clamped.
QImage referenceFilter(const QImage &source, QSize size)
{
    QImage out(size, QImage::Format_RGB32);
    // Maps the centre of target pixel i to a source coordinate. From 8 to 4, pixel 0 lands on 0.5
    // * 2 - 0.5 = 0.5, halfway between source pixels 0 and 1. From 2 to 4 it lands on -0.25, which
    // the clamp raises to 0.
    const auto position = [](int i, int from, int to) {
        return std::clamp((i + 0.5) * from / to - 0.5, 0.0, double(from - 1));
    };
    for (int y = 0; y < size.height(); ++y) {
        const double sy = position(y, source.height(), size.height());
        // Truncation equals rounding down here because the clamp keeps the position from going
        // negative.
        const int y0 = int(sy);
        // On the last row the neighbour would lie outside the image. The clamped position has no
        // fraction there, so repeating the row adds nothing to the result.
        const int y1 = std::min(y0 + 1, source.height() - 1);
        for (int x = 0; x < size.width(); ++x) {
            const double sx = position(x, source.width(), size.width());
            const int x0 = int(sx);
            const int x1 = std::min(x0 + 1, source.width() - 1);
            double channel[3] = {};
            const QRgb corners[4] = {source.pixel(x0, y0), source.pixel(x1, y0),
                                     source.pixel(x0, y1), source.pixel(x1, y1)};
            // The shares stand in the same order as the corners and add up to 1. With fractions of
            // 0.25 across and 0.5 down they are 0.375, 0.125, 0.375 and 0.125.
            const double shares[4] = {(1 - (sx - x0)) * (1 - (sy - y0)),
                                      (sx - x0) * (1 - (sy - y0)), (1 - (sx - x0)) * (sy - y0),
                                      (sx - x0) * (sy - y0)};
            for (int c = 0; c < 4; ++c) {
                channel[0] += qRed(corners[c]) * shares[c];
                channel[1] += qGreen(corners[c]) * shares[c];
                channel[2] += qBlue(corners[c]) * shares[c];
            }
            // Rounded only once, after all four corners are summed, so the reference is at most
            // half a step away from the exact value.
            out.setPixel(x, y,
                         qRgb(int(std::lround(channel[0])), int(std::lround(channel[1])),
                              int(std::lround(channel[2]))));
        }
    }
    return out;
}

// The largest difference of a channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    // A null first image has no pixels to compare and gives 0, which looks like a perfect match.
    // Callers therefore check that image for null first.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// Format_RGB32 wants the fourth byte of every pixel at 0xff.
bool opaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        // Reads the stored bytes directly. QImage::pixel() reports an alpha of 255 for
        // Format_RGB32 whatever the fourth byte holds, so it would hide the error looked for here.
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return false;
        }
    }
    return true;
}

// Each channel may differ by up to the tolerance, inclusive, which leaves room for JPEG loss.
bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Decodes into a new image of the wanted size, filling all of it. Any outcome but Done gives a
// null image; the outcome itself goes to `result`, when given, on success and failure alike.
QImage decoded(const QByteArray &jpeg, int denominator, QSize size,
               JpegDecodeResult *result = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    // A colour the test pictures do not use, so that pixels the decoder reports as done but never
    // wrote stand out in the comparisons.
    image.fill(Qt::magenta);
    const JpegDecodeResult got = decodeJpegScaled(jpeg, denominator, &image, image.rect());
    if (result)
        *result = got;
    return got == JpegDecodeResult::Done ? image : QImage();
}

} // namespace

// Most cases encode a picture in memory with jpegBytes(), run it through decoded() and compare
// pixels. Qt Test takes the rows for a test from the slot of the same name with "_data" added, so
// such a pair must be renamed together.
class TestJpegRows : public QObject
{
    Q_OBJECT

private slots:
    void taps_data();
    void taps();
    void filtersLikeTheReference_data();
    void filtersLikeTheReference();
    void fillsOnlyItsRectangle();
    void decodesTheShapesCamerasAndEditorsWrite();
    void cmykGoesToQtsReader();
    void refusesWhatItCannotDo();
    void streamCutShortShowsWhatArrived();
};

// Target pixel i mixes source pixels first[i] and first[i] + 1, the weight being the share of the
// second.
void TestJpegRows::taps_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("weight"); // in 128ths
    // The last pixel is expressed as pair 3 and 4 with the full weight on 4, not as pair 4 and 5,
    // so that the second pixel of a pair stays inside the source.
    QTest::newRow("same size") << 5 << 5 << QList<int>{0, 1, 2, 3, 3}
                               << QList<int>{0, 0, 0, 0, 128};
    QTest::newRow("halved") << 8 << 4 << QList<int>{0, 2, 4, 6} << QList<int>{64, 64, 64, 64};
    // The positions are -0.25, 0.25, 0.75 and 1.25, clamped to 0 to 1. In 128ths that makes 0, 32,
    // 96 and 128, all within the single pair 0 and 1.
    QTest::newRow("doubled") << 2 << 4 << QList<int>{0, 0, 0, 0} << QList<int>{0, 32, 96, 128};
    // There is no second pixel to pair with, so the weight has to stay 0.
    QTest::newRow("one source pixel") << 1 << 3 << QList<int>{0, 0, 0} << QList<int>{0, 0, 0};
}

void TestJpegRows::taps()
{
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, weight);
    // The expected weights are written out in 128ths; another scale should stop the build here
    // instead of failing row by row.
    static_assert(kWeightOne == 128);
    const BilinearTaps taps = bilinearTaps(source, target);
    QCOMPARE(QList<int>(taps.first.begin(), taps.first.end()), first);
    QCOMPARE(QList<int>(taps.weight.begin(), taps.weight.end()), weight);
}

// After division by the denominator, no row has more than twice its target left in either
// direction, the limit that refusesWhatItCannotDo() tests. "one column" sits exactly on it, 2 to
// 1.
void TestJpegRows::filtersLikeTheReference_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<QSize>("target");
    QTest::newRow("4K-like reduction by 1.85") << QSize(601, 401) << 1 << QSize(325, 217);
    QTest::newRow("same size") << QSize(601, 401) << 1 << QSize(601, 401);
    QTest::newRow("enlarged") << QSize(150, 100) << 1 << QSize(401, 301);
    QTest::newRow("1/2, then filtered") << QSize(1203, 803) << 2 << QSize(351, 251);
    QTest::newRow("1/8, odd size") << QSize(1001, 777) << 8 << QSize(101, 77);
    QTest::newRow("one column") << QSize(2, 40) << 1 << QSize(1, 23);
    QTest::newRow("from one pixel") << QSize(1, 1) << 1 << QSize(3, 2);
}

void TestJpegRows::filtersLikeTheReference()
{
    QFETCH(QSize, stored);
    QFETCH(int, denominator);
    QFETCH(QSize, target);
    const QByteArray jpeg = jpegBytes(detailedImage(stored));
    QVERIFY(!jpeg.isEmpty());
    // The decoder's own rows: the filter at the decoded size changes nothing.
    const QImage rows = decoded(jpeg, denominator, jpegScaledSize(stored, denominator));
    QVERIFY(!rows.isNull());
    // Qt's reader delivers the full size here, so it can vouch for the decoded rows only where the
    // decoder does not reduce them.
    if (denominator == 1) {
        QImageReader reader(QString(), "jpeg");
        QBuffer buffer(const_cast<QByteArray *>(&jpeg));
        reader.setDevice(&buffer);
        const QImage plain = reader.read().convertToFormat(QImage::Format_RGB32);
        QVERIFY(largestDifference(rows, plain) <= 1);
    }
    // The reference is later computed from `rows`, not from the original picture. JPEG loss and
    // the decoder's own reduction are then in both images, and only the filter is measured.
    const QImage filtered = decoded(jpeg, denominator, target);
    QVERIFY(!filtered.isNull());
    QVERIFY(opaque(filtered));
    // Weights in 128ths and two roundings: within 2 of the exact filter.
    QVERIFY2(
        largestDifference(filtered, referenceFilter(rows, target)) <= 2,
        qPrintable(QString::number(largestDifference(filtered, referenceFilter(rows, target)))));
}

void TestJpegRows::fillsOnlyItsRectangle()
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QByteArray jpeg = jpegBytes(picture);
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(Qt::black);
    // Odd offsets and sizes, well inside the frame. QRect's bottomRight() is the last pixel
    // inside, here (259, 168), so one step further is the first pixel that must stay black.
    const QRect rect(61, 70, 199, 99);
    QCOMPARE(decodeJpegScaled(jpeg, 1, &frame, rect), JpegDecodeResult::Done);
    for (const QPoint at : {rect.topLeft(), rect.bottomRight(), rect.center()})
        QVERIFY(near(frame.pixel(at), qRgb(0, 255, 0)));
    // Compared exactly, without tolerance: these pixels must not be written at all.
    for (const QPoint at : {rect.topLeft() - QPoint(1, 0), rect.topLeft() - QPoint(0, 1),
                            rect.bottomRight() + QPoint(1, 0), rect.bottomRight() + QPoint(0, 1)})
        QCOMPARE(frame.pixel(at), qRgb(0, 0, 0));
}

void TestJpegRows::decodesTheShapesCamerasAndEditorsWrite()
{
    const QImage colour = detailedImage(QSize(320, 240));
    // Progressive: the decoder gathers the whole picture before the first row.
    const QImage progressive = decoded(jpegBytes(colour, true), 1, QSize(320, 240));
    QVERIFY(!progressive.isNull());
    // Compared with the non-progressive decoding of the same picture, not with the picture itself,
    // so the loss from encoding does not count against the tolerance.
    QVERIFY(largestDifference(progressive, decoded(jpegBytes(colour), 1, QSize(320, 240))) <= 8);
    // Grey: one channel, turned into three equal ones.
    QImage grey(64, 48, QImage::Format_Grayscale8);
    // A flat value stays 90 through the reduction from 64 × 48 to 48 × 36, so a tight tolerance of
    // 2 is enough.
    grey.fill(90);
    const QImage greyRows = decoded(jpegBytes(grey), 1, QSize(48, 36));
    QVERIFY(!greyRows.isNull());
    QVERIFY(opaque(greyRows));
    QVERIFY(near(greyRows.pixel(20, 20), qRgb(90, 90, 90), 2));
}

void TestJpegRows::cmykGoesToQtsReader()
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    QVERIFY2(!convert.isEmpty(), "ImageMagick's convert is installed by the set-up");
    QTemporaryDir dir;
    const QString rgb = dir.filePath(QStringLiteral("rgb.png"));
    const QString cmyk = dir.filePath(QStringLiteral("cmyk.jpg"));
    QImage red(160, 120, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(rgb));
    QCOMPARE(QProcess::execute(convert,
                               {rgb, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), cmyk}),
             0);
    // The refusal must leave the target as it was; the magenta shows whether a pixel was written
    // before the decoder gave up.
    QImage untouched(80, 60, QImage::Format_RGB32);
    untouched.fill(Qt::magenta);
    QCOMPARE(decodeJpegScaled(readBytes(cmyk), 1, &untouched, untouched.rect()),
             JpegDecodeResult::Unsupported);
    QCOMPARE(untouched.pixel(40, 30), QColor(Qt::magenta).rgb());
    // The picture decoder takes it to Qt's reader instead.
    const QImage picture = decodeForBox(cmyk, QSize(80, 60));
    QCOMPARE(picture.size(), QSize(80, 60));
    // The wide tolerance covers the way from RGB to CMYK and back as well as the JPEG loss.
    QVERIFY(near(picture.pixel(40, 30), qRgb(255, 0, 0), 40));
}

void TestJpegRows::refusesWhatItCannotDo()
{
    // The width alone breaks the limit in the first call: 400 / 199 is just over 2, while 300 /
    // 150 is exactly 2.
    const QByteArray jpeg = jpegBytes(detailedImage(QSize(400, 300)));
    JpegDecodeResult result{};
    // More than twice the target left after the reduction: the filter would skip rows.
    QVERIFY(decoded(jpeg, 1, QSize(199, 150), &result).isNull());
    QCOMPARE(result, JpegDecodeResult::Unsupported);
    // The same picture passes once the decoder halves it: 200 × 150 to 100 × 75 is exactly 2 in
    // both directions, which is still allowed.
    QVERIFY(!decoded(jpeg, 2, QSize(100, 75), &result).isNull());
    // No JPEG at all, and a header cut short.
    QVERIFY(decoded("Dies ist kein Bild.\n", 1, QSize(10, 10), &result).isNull());
    // Failed means that the data cannot be read as a picture; Unsupported, as above, that a
    // readable JPEG is outside what this decoder does.
    QCOMPARE(result, JpegDecodeResult::Failed);
    QVERIFY(decoded(jpeg.left(100), 1, QSize(10, 10), &result).isNull());
    QCOMPARE(result, JpegDecodeResult::Failed);
}

void TestJpegRows::streamCutShortShowsWhatArrived()
{
    // Green on top, blue below, cut in the middle of the blue half's data: the decoder repairs
    // the stream, so the picture comes out, green on top, missing blocks grey.
    QImage picture(256, 256, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 256, 128, Qt::green);
    painter.fillRect(0, 128, 256, 128, QColor(0, 0, 255));
    // The white specks make the lower half costly to encode, while the flat green takes few bytes.
    // Most of the file therefore belongs to the lower half, and a cut at three quarters of its
    // length falls there. The specks start at row 128, so the green stays flat.
    QRandomGenerator random(3);
    for (int i = 0; i < 4000; ++i)
        painter.fillRect(int(random.bounded(256)), 128 + int(random.bounded(128)), 2, 2, Qt::white);
    // Painting must be finished before the picture is encoded.
    painter.end();
    const QByteArray jpeg = jpegBytes(picture);
    const QImage cut = decoded(jpeg.left(jpeg.size() * 3 / 4), 1, QSize(256, 256));
    QVERIFY(!cut.isNull());
    QVERIFY(near(cut.pixel(128, 20), qRgb(0, 255, 0)));
    // This point is in the last rows, past the cut, where no data arrived.
    QVERIFY(near(cut.pixel(250, 250), qRgb(128, 128, 128), 16));
}

QTEST_MAIN(TestJpegRows)
#include "tst_jpegrows.moc"
