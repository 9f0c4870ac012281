// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture kind decoded at a small asked size and upright: a blue picture with a red
// corner, made by the real encoders (ImageMagick, heif-enc, libheif's encoding API) and turned
// by exiftool or a HEIF rotation, must come out with its red corner at the top left. A HEIF
// file is told by what libheif reads in it, whatever its main brand. HEIF files take their
// embedded thumbnail only where it covers the asked size, transparent parts show the
// background asked for, and a broken file of each kind gives a null picture.

#include "pictures/picturedecoder.h"
#include "support/fixtures.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <libheif/heif.h>

#include <memory>

namespace {

const QSize kPicture(64, 48);
const QColor kCorner(Qt::red);
const QColor kRest(Qt::blue);
const QColor kThumbnail(Qt::green);
const QColor kBackground(64, 64, 64);

QImage uprightPicture()
{
    return pictureWithCorner(kPicture, kRest, kCorner);
}

// The left half opaque red, the right half fully transparent.
QImage halfTransparent()
{
    QImage picture(kPicture, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(0, 0, kPicture.width() / 2, kPicture.height(), kCorner);
    return picture;
}

// `file` with the main brand of its "ftyp" box (the four bytes at offset 8) replaced.
[[nodiscard]] bool writeWithBrand(const QString &from, const QString &to, const char *brand)
{
    QByteArray bytes = readBytes(from);
    if (bytes.mid(4, 4) != "ftyp")
        return false;
    bytes.replace(8, 4, brand);
    return writeBytes(to, bytes);
}

// The upright picture as a camera held upright stores it for EXIF orientation 6.
QImage storedForOrientation6()
{
    return uprightPicture().transformed(QTransform().rotate(-90));
}

[[nodiscard]] bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << program << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

struct HeifImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
using HeifImage = std::unique_ptr<heif_image, HeifImageDeleter>;

HeifImage toHeifImage(const QImage &picture)
{
    heif_image *image = nullptr;
    if (heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image)
            .code != heif_error_Ok)
        return {};
    HeifImage owned(image);
    if (heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), 8)
            .code != heif_error_Ok)
        return {};
    int stride = 0;
    uint8_t *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        memcpy(pixels + y * stride, rgb.constScanLine(y), std::size_t(rgb.width()) * 3);
    return owned;
}

// A HEIC written through libheif's encoding API: `primary` shown by `orientation` (written as
// the file's own rotation and mirroring), and where `thumbnail` is given, an embedded
// thumbnail made from it within `thumbnailBox`.
[[nodiscard]] bool writeHeic(const QString &path, const QImage &primary,
                             heif_orientation orientation, const QImage &thumbnail = {},
                             int thumbnailBox = 0)
{
    heif_context *context = heif_context_alloc();
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> ownedContext(
        context, heif_context_free);
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code !=
        heif_error_Ok)
        return false;
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> ownedEncoder(
        encoder, heif_encoder_release);
    (void)heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options *options = heif_encoding_options_alloc();
    const std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)>
        ownedOptions(options, heif_encoding_options_free);
    options->image_orientation = orientation;
    const HeifImage image = toHeifImage(primary);
    heif_image_handle *handle = nullptr;
    if (!image || heif_context_encode_image(context, image.get(), encoder, options, &handle).code !=
                      heif_error_Ok)
        return false;
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> ownedHandle(
        handle, heif_image_handle_release);
    if (!thumbnail.isNull()) {
        const HeifImage small = toHeifImage(thumbnail);
        heif_image_handle *thumbnailHandle = nullptr;
        if (!small ||
            heif_context_encode_thumbnail(context, small.get(), handle, encoder, options,
                                          thumbnailBox, &thumbnailHandle)
                    .code != heif_error_Ok ||
            !thumbnailHandle)
            return false;
        heif_image_handle_release(thumbnailHandle);
    }
    return heif_context_write_to_file(context, QFile::encodeName(path).constData()).code ==
           heif_error_Ok;
}

} // namespace

class TestPictureDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uprightAtAskedSize_data();
    void uprightAtAskedSize();
    void embeddedThumbnailWhereItCovers_data();
    void embeddedThumbnailWhereItCovers();
    void brokenFileGivesNull_data();
    void brokenFileGivesNull();
    void twoColoursKeepTheirColours();
    void transparentPartsShowTheBackground_data();
    void transparentPartsShowTheBackground();

private:
    [[nodiscard]] QString file(const QString &name) const { return m_dir.filePath(name); }
    [[nodiscard]] bool convert(const QString &from, const QString &to);
    [[nodiscard]] bool exifOrientation6(const QString &path);

    QTemporaryDir m_dir;
    QString m_convert;
    QString m_exiftool;
};

bool TestPictureDecoder::convert(const QString &from, const QString &to)
{
    return run(m_convert, {file(from), file(to)});
}

bool TestPictureDecoder::exifOrientation6(const QString &path)
{
    return run(m_exiftool, {"-q", "-overwrite_original", "-Orientation=6", "-n", file(path)});
}

void TestPictureDecoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_convert = QStandardPaths::findExecutable("convert");
    m_exiftool = QStandardPaths::findExecutable("exiftool");
    const QString heifEnc = QStandardPaths::findExecutable("heif-enc");
    QVERIFY2(!m_convert.isEmpty() && !m_exiftool.isEmpty() && !heifEnc.isEmpty(),
             "ImageMagick, exiftool and heif-enc are installed by the set-up");

    QVERIFY(uprightPicture().save(file("upright.png")));
    QVERIFY(storedForOrientation6().save(file("stored.png")));
    // Two colours in a one-bit colour table, as graphics programs save a simple drawing.
    QVERIFY(uprightPicture()
                .convertToFormat(QImage::Format_Mono, {kRest.rgb(), kCorner.rgb()})
                .save(file("two-colour.png")));
    for (const QString kind : {"jpg", "webp", "tiff", "bmp", "gif"})
        QVERIFY(convert("upright.png", "upright." + kind));
    for (const QString kind : {"jpg", "png", "webp", "tiff"}) {
        QVERIFY(convert("stored.png", "turned." + kind));
        QVERIFY(exifOrientation6("turned." + kind));
    }
    // JPEG under every name it goes by, and under a name that lies.
    for (const QString name : {"upright.jpeg", "upright.JPE", "upright.jfif", "jpeg-inside.png"})
        QVERIFY(QFile::copy(file("upright.jpg"), file(name)));

    QVERIFY(run(heifEnc, {"-q", "90", "-o", file("upright.heic"), file("upright.png")}));
    QVERIFY(
        run(heifEnc, {"-q", "90", "-t", "32", "-o", file("thumbnail.heic"), file("upright.png")}));
    QVERIFY(run(heifEnc, {"-A", "-q", "90", "-o", file("upright.avif"), file("upright.png")}));
    // Cameras, converters and phones write other main brands than heif-enc's "heic"; libheif's
    // check of the file's start takes some of them for unsupported or for no HEIF at all.
    for (const char *brand : {"mif1", "msf1", "heis", "mif2"})
        QVERIFY(
            writeWithBrand(file("upright.heic"), file(QString("brand-%1.heic").arg(brand)), brand));
    // An image sequence with no primary item: frames only, as ffmpeg writes them.
    QVERIFY(run(QStandardPaths::findExecutable("ffmpeg"),
                {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=64x48:d=0.2",
                 "-frames:v", "3", "-c:v", "libx265", "-x265-params", "log-level=error", "-brand",
                 "msf1", "-f", "mp4", file("sequence.heic")}));
    QVERIFY(halfTransparent().save(file("transparent.png")));
    QVERIFY(run(m_convert, {file("transparent.png"), "-define", "webp:lossless=true",
                            file("transparent.webp")}));
    QVERIFY(run(heifEnc, {"-q", "90", "-o", file("transparent.heic"), file("transparent.png")}));
    // Phones that film in HDR write 10-bit pictures.
    QVERIFY(run(m_convert, {file("upright.png"), "-define", "png:bit-depth=16", "-define",
                            "png:color-type=2", file("upright16.png")}));
    QVERIFY(
        run(heifEnc, {"-b", "10", "-q", "90", "-o", file("10-bit.heic"), file("upright16.png")}));
    // Turned by the file's own rotation, with the EXIF orientation phones write beside it: the
    // rotation alone makes it upright, and applying the EXIF one as well would turn it again.
    QVERIFY(writeHeic(file("turned.heic"), storedForOrientation6(), heif_orientation_rotate_90_cw));
    QVERIFY(exifOrientation6("turned.heic"));
    // A green thumbnail of a blue and red picture shows which of the two was decoded.
    QImage green(kPicture, QImage::Format_RGB32);
    green.fill(kThumbnail);
    QVERIFY(writeHeic(file("green-thumbnail.heic"), uprightPicture(), heif_orientation_normal,
                      green, 32));
}

void TestPictureDecoder::uprightAtAskedSize_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"upright.jpg",     "upright.jpeg",    "upright.JPE",    "upright.jfif", "jpeg-inside.png",
          "turned.jpg",      "upright.png",     "turned.png",     "upright.webp", "turned.webp",
          "upright.tiff",    "turned.tiff",     "upright.bmp",    "upright.gif",  "upright.heic",
          "thumbnail.heic",  "turned.heic",     "10-bit.heic",    "upright.avif", "brand-mif1.heic",
          "brand-msf1.heic", "brand-heis.heic", "brand-mif2.heic"})
        QTest::newRow(name) << QString(name);
}

void TestPictureDecoder::uprightAtAskedSize()
{
    QFETCH(QString, name);
    const QSize box(32, 24);
    PictureDecoder decoder;
    const QImage picture = decoder.decodeForBox(file(name), box);
    QCOMPARE(picture.size(), box);
    QCOMPARE(decoder.lastUprightSize(), kPicture);
    const auto colourAt = [&](int x, int y) { return picture.pixelColor(x, y); };
    QVERIFY2(nearColour(colourAt(3, 3), kCorner), qPrintable(colourAt(3, 3).name()));
    for (const QPoint other : {QPoint(28, 3), QPoint(3, 20), QPoint(28, 20)})
        QVERIFY2(nearColour(colourAt(other.x(), other.y()), kRest),
                 qPrintable(colourAt(other.x(), other.y()).name()));
}

void TestPictureDecoder::embeddedThumbnailWhereItCovers_data()
{
    QTest::addColumn<QSize>("box");
    QTest::addColumn<bool>("thumbnail");
    QTest::newRow("cell smaller than the thumbnail") << QSize(16, 12) << true;
    QTest::newRow("cell the thumbnail's size") << QSize(32, 24) << true;
    QTest::newRow("cell larger than the thumbnail") << QSize(48, 36) << false;
}

void TestPictureDecoder::embeddedThumbnailWhereItCovers()
{
    QFETCH(QSize, box);
    QFETCH(bool, thumbnail);
    PictureDecoder decoder;
    const QImage picture = decoder.decodeForBox(file("green-thumbnail.heic"), box);
    QCOMPARE(picture.size(), box);
    QCOMPARE(decoder.lastUsedThumbnail(), thumbnail);
    const QColor centre = picture.pixelColor(box.width() / 2, box.height() / 2);
    QVERIFY2(nearColour(centre, thumbnail ? kThumbnail : kRest), qPrintable(centre.name()));
}

void TestPictureDecoder::twoColoursKeepTheirColours()
{
    // Reduced to a width that is no multiple of eight, which Qt's reader gets wrong for them.
    const QImage picture = decodeForBox(file("two-colour.png"), QSize(29, 22));
    QCOMPARE(picture.width(), 29);
    const QPoint corner(1, 1);
    const QPoint rest(picture.width() - 2, picture.height() - 2);
    QVERIFY2(nearColour(picture.pixelColor(corner), kCorner),
             qPrintable(picture.pixelColor(corner).name()));
    QVERIFY2(nearColour(picture.pixelColor(rest), kRest),
             qPrintable(picture.pixelColor(rest).name()));
}

void TestPictureDecoder::brokenFileGivesNull_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("keep");
    for (const char *name : {"upright.jpg", "upright.png", "upright.webp", "upright.tiff",
                             "upright.bmp", "upright.gif", "upright.heic", "upright.avif"})
        QTest::addRow("%s cut after its signature", name) << QString(name) << 20;
    QTest::newRow("brand mif1 cut after its signature") << "brand-mif1.heic" << 40;
    QTest::newRow("image sequence without a primary item") << "sequence.heic" << 0;
    QTest::newRow("heic cut in its picture data") << "thumbnail.heic" << -200;
    QTest::newRow("avif cut in its picture data") << "upright.avif" << -100;
}

void TestPictureDecoder::brokenFileGivesNull()
{
    QFETCH(QString, name);
    QFETCH(int, keep);
    QByteArray bytes = readBytes(file(name));
    QVERIFY(bytes.size() > std::abs(keep));
    bytes.truncate(keep > 0 ? keep : bytes.size() + keep);
    const QString broken = file("broken-" + name);
    QVERIFY(writeBytes(broken, bytes));
    PictureDecoder decoder;
    QVERIFY(decoder.decodeForBox(broken, QSize(32, 24)).isNull());
    QVERIFY(decoder.prepareFrame(broken, QSize(32, 24), 1).isNull());
    // The decoder goes on with the next picture.
    QVERIFY(!decoder.decodeForBox(file("upright.heic"), QSize(32, 24)).isNull());
}

void TestPictureDecoder::transparentPartsShowTheBackground_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"transparent.png", "transparent.webp", "transparent.heic"})
        QTest::newRow(name) << QString(name);
}

void TestPictureDecoder::transparentPartsShowTheBackground()
{
    QFETCH(QString, name);
    const QSize box(32, 24);
    PictureDecoder decoder;
    const QImage picture = decoder.decodeForBox(file(name), box, kBackground);
    QCOMPARE(picture.size(), box);
    QVERIFY2(nearColour(picture.pixelColor(4, 12), kCorner),
             qPrintable(picture.pixelColor(4, 12).name()));
    QVERIFY2(nearColour(picture.pixelColor(27, 12), kBackground),
             qPrintable(picture.pixelColor(27, 12).name()));
    // The show's frame is black, its transparent parts too.
    const QImage frame = decoder.prepareFrame(file(name), QSize(40, 24), 1);
    QVERIFY2(nearColour(frame.pixelColor(30, 12), Qt::black),
             qPrintable(frame.pixelColor(30, 12).name()));
    QVERIFY2(nearColour(frame.pixelColor(10, 12), kCorner),
             qPrintable(frame.pixelColor(10, 12).name()));
}

QTEST_MAIN(TestPictureDecoder)
#include "tst_picturedecoder.moc"
