// The real program's show on an X server puts a HEIC picture and a PNG turned by its EXIF
// orientation on the screen upright: each is blue with a red top-left corner, checked by colour
// at the four corners of the screen.
//
// The files are named ".jpg", the one name today's file lists take for a picture: the decoder
// tells the kind by the content.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class PicturesXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void showPutsEveryKindUpright();
};

namespace {

// Of the screen's shape, so that it fills the screen.
const QSize kPicture(480, 270);
const QColor kCorner(220, 30, 30);
// The rest of each picture differs, so that each shows it is the one on the screen.
const QColor kHeicRest(40, 60, 220);
const QColor kPngRest(30, 200, 60);
const QColor kFirst(250, 250, 250);

QImage uprightPicture(const QColor &rest)
{
    QImage image(kPicture, QImage::Format_RGB32);
    image.fill(rest);
    for (int y = 0; y < kPicture.height() / 4; ++y)
        for (int x = 0; x < kPicture.width() / 4; ++x)
            image.setPixelColor(x, y, kCorner);
    return image;
}

// Whether the screenshot shows the picture of `rest` upright over the whole screen.
bool showsUpright(const QImage &shot, const QColor &rest)
{
    if (shot.isNull())
        return false;
    const int w = shot.width();
    const int h = shot.height();
    return nearColour(shot.pixelColor(w / 8, h / 8), kCorner) &&
           nearColour(shot.pixelColor(w * 7 / 8, h / 8), rest) &&
           nearColour(shot.pixelColor(w / 8, h * 7 / 8), rest) &&
           nearColour(shot.pixelColor(w * 7 / 8, h * 7 / 8), rest);
}

[[nodiscard]] bool runQuietly(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

} // namespace

void PicturesXvfbTest::showPutsEveryKindUpright()
{
    const QString heifEnc = QStandardPaths::findExecutable("heif-enc");
    const QString exiftool = QStandardPaths::findExecutable("exiftool");
    QVERIFY2(!heifEnc.isEmpty() && !exiftool.isEmpty(), "installed by the set-up");
    QTemporaryDir folder;
    QTemporaryDir home;
    QTemporaryDir work;
    // A plain first picture, so that each of the two comes by a key, as the user goes on.
    QVERIFY(writeTestJpeg(folder.filePath("1.jpg"), kPicture, kFirst));
    const QString png = work.filePath("upright.png");
    QVERIFY(uprightPicture(kHeicRest).save(png));
    QVERIFY(runQuietly(heifEnc, {"-q", "90", "-o", folder.filePath("2.jpg"), png}));
    const QString turned = work.filePath("turned.png");
    QVERIFY(uprightPicture(kPngRest).transformed(QTransform().rotate(-90)).save(turned));
    QVERIFY(runQuietly(exiftool, {"-q", "-overwrite_original", "-Orientation=6", "-n", turned}));
    QVERIFY(QFile::copy(turned, folder.filePath("3.jpg")));

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder.path() + " P=60 D=0 R=1"},
                         {{"FOTOREEL_WAIT_SCALE", "1"}}));
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    QVERIFY2(!waitForShowWindow().isEmpty(), "the show's window did not come");
    const QImage first = waitForScreen(
        "pictures-first.png",
        [](const QImage &shot) {
            return !shot.isNull() && nearColour(shot.pixelColor(960, 540), kFirst);
        },
        10000, 200);
    QVERIFY(nearColour(first.pixelColor(960, 540), kFirst));
    const struct
    {
        const char *shot;
        QColor rest;
    } pictures[] = {{"pictures-heic.png", kHeicRest}, {"pictures-turned-png.png", kPngRest}};
    for (const auto &picture : pictures) {
        sendKey("Right");
        const QImage shot = waitForScreen(
            picture.shot, [&](const QImage &screen) { return showsUpright(screen, picture.rest); },
            10000, 200);
        QVERIFY2(showsUpright(shot, picture.rest), picture.shot);
    }
}

QTEST_GUILESS_MAIN(PicturesXvfbTest)
#include "tst_pictures_xvfb.moc"
