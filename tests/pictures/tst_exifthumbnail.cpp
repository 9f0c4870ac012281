// SPDX-License-Identifier: GPL-3.0-or-later
// A JPEG's embedded EXIF thumbnail standing in for the picture in a small box, and every guard
// that makes it give way to the picture itself.

#include "pictures/exifthumbnail.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

namespace {

QByteArray jpegOf(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return data;
}

// A picture of `size`, red on the left half and blue on the right.
QImage halves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

void appendLittle(QByteArray &data, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data.append(char((value >> (8 * i)) & 0xff));
}

// A TIFF directory entry: tag, type (3 SHORT, 4 LONG), count 1, value.
void appendEntry(QByteArray &data, quint16 tag, quint16 type, quint32 value)
{
    appendLittle(data, tag, 2);
    appendLittle(data, type, 2);
    appendLittle(data, 1, 4);
    appendLittle(data, value, 4);
}

struct Fixture
{
    QSize picture{640, 480};
    QSize thumbnail{160, 120};
    int orientation = 1;
    quint32 compression = 6;
    // Added to the thumbnail's offset, to point it beyond the block.
    quint32 offsetShift = 0;
};

// A JPEG of the fixture's picture (green) with an EXIF block holding its orientation and a
// thumbnail of red and blue halves.
QByteArray cameraJpeg(const Fixture &fixture)
{
    QImage picture(fixture.picture, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QByteArray main = jpegOf(picture);
    const QByteArray thumbnail = jpegOf(halves(fixture.thumbnail));
    // II, 42, IFD0 at 8 with one entry, IFD1 right after it with three.
    QByteArray tiff("II", 2);
    appendLittle(tiff, 42, 2);
    appendLittle(tiff, 8, 4);
    appendLittle(tiff, 1, 2);
    appendEntry(tiff, 0x0112, 3, fixture.orientation);
    const quint32 ifd1 = 8 + 2 + 12 + 4;
    appendLittle(tiff, ifd1, 4);
    appendLittle(tiff, 3, 2);
    const quint32 thumbnailAt = ifd1 + 2 + 3 * 12 + 4;
    appendEntry(tiff, 0x0103, 3, fixture.compression);
    appendEntry(tiff, 0x0201, 4, thumbnailAt + fixture.offsetShift);
    appendEntry(tiff, 0x0202, 4, quint32(thumbnail.size()));
    appendLittle(tiff, 0, 4);
    tiff += thumbnail;
    const QByteArray block = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    app1.append(char((block.size() + 2) >> 8));
    app1.append(char((block.size() + 2) & 0xff));
    app1 += block;
    // Right after the start of image.
    return main.left(2) + app1 + main.mid(2);
}

} // namespace

Q_DECLARE_METATYPE(Fixture)

class ExifThumbnailTest : public QObject
{
    Q_OBJECT
private slots:
    void guards_data();
    void guards();
    void fileAndTurn();
    void cutShort();
};

void ExifThumbnailTest::guards_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("result"); // empty: the picture itself must be decoded
    // A 4:3 picture in a cell of 120 × 67: its place is 89 × 67, which 160 × 120 covers.
    QTest::newRow("covers the cell") << Fixture{} << QSize(120, 67) << QSize(89, 67);
    QTest::newRow("too small for the cell") << Fixture{} << QSize(400, 225) << QSize();
    QTest::newRow("bars: 4:3 for 16:9") << Fixture{{640, 360}} << QSize(120, 67) << QSize();
    QTest::newRow("16:9 of its own")
        << Fixture{{640, 360}, {160, 90}} << QSize(120, 67) << QSize(120, 67);
    QTest::newRow("turned") << Fixture{{640, 480}, {160, 120}, 6} << QSize(120, 67)
                            << QSize(50, 67);
    QTest::newRow("turned, almost square")
        << Fixture{{640, 620}, {160, 155}, 6} << QSize(120, 67) << QSize();
    QTest::newRow("mirrored, almost square")
        << Fixture{{640, 620}, {160, 155}, 2} << QSize(120, 67) << QSize(69, 67);
    QTest::newRow("not a JPEG thumbnail")
        << Fixture{{640, 480}, {160, 120}, 1, 1} << QSize(120, 67) << QSize();
    QTest::newRow("beyond the block")
        << Fixture{{640, 480}, {160, 120}, 1, 6, 4000} << QSize(120, 67) << QSize();
}

void ExifThumbnailTest::guards()
{
    QFETCH(Fixture, fixture);
    QFETCH(QSize, box);
    QFETCH(QSize, result);
    const QByteArray file = cameraJpeg(fixture);
    ExifThumbnail thumbnail;
    const bool read = readExifThumbnail(file, &thumbnail);
    const QImage image = read ? exifThumbnailForBox(thumbnail, box) : QImage();
    QCOMPARE(image.isNull(), result.isEmpty());
    if (!result.isEmpty()) {
        QCOMPARE(image.size(), result);
        QCOMPARE(thumbnail.storedSize, fixture.picture);
        // The thumbnail's colours, never the picture's green.
        QVERIFY(qGreen(image.pixel(image.width() / 2, image.height() / 2)) < 100);
    }
}

void ExifThumbnailTest::fileAndTurn()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("camera.jpg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(cameraJpeg(Fixture{{640, 480}, {160, 120}, 6}));
    file.close();
    const QImage image = exifThumbnailForBox(path, QSize(120, 67));
    QCOMPARE(image.size(), QSize(50, 67));
    // A quarter turn clockwise brings the stored left half (red) to the top.
    QVERIFY(qRed(image.pixel(25, 5)) > 200 && qBlue(image.pixel(25, 5)) < 60);
    QVERIFY(qBlue(image.pixel(25, 60)) > 200 && qRed(image.pixel(25, 60)) < 60);
    QVERIFY(exifThumbnailForBox(folder.filePath("missing.jpg"), QSize(120, 67)).isNull());
}

void ExifThumbnailTest::cutShort()
{
    // Every cut of the file's start is refused or read whole, never read beyond its end.
    const QByteArray file = cameraJpeg(Fixture{});
    ExifThumbnail thumbnail;
    for (qsizetype size = 0; size < file.size(); size += 7) {
        ExifThumbnail cut;
        if (readExifThumbnail(QByteArrayView(file).first(size), &cut))
            QVERIFY(!exifThumbnailForBox(cut, QSize(120, 67)).isNull());
    }
    QVERIFY(readExifThumbnail(file, &thumbnail));
    QVERIFY(!readExifThumbnail(QByteArray("\xff\xd8\xff\xe1\x00\x01", 6), &thumbnail));
    QVERIFY(!readExifThumbnail(QByteArray("not a picture"), &thumbnail));
}

QTEST_MAIN(ExifThumbnailTest)
#include "tst_exifthumbnail.moc"
