// The real program on an X server puts a HEIC picture and a PNG turned by its EXIF orientation
// upright on the screen, in the show and in the overview's cells: each is of one colour with a
// red top-left corner, checked by colour at the four corners of the picture.
//
// The files carry the names of their kinds, as a phone's folder holds them.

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
    void initTestCase();
    void showPutsEveryKindUpright();
    void overviewDrawsEveryKindUpright();

private:
    // The picture of `rest` as a phone's HEIC, with the thumbnail phones embed, at `path`.
    [[nodiscard]] bool writeHeic(const QString &path, const QColor &rest, QSize size);
    // The picture of `rest` stored turned as a `kind` file with EXIF orientation 6, at `path`.
    [[nodiscard]] bool writeTurned(const QString &path, const QColor &rest, QSize size,
                                   const QString &kind);

    QTemporaryDir m_work;
    QString m_heifEnc;
    QString m_exiftool;
};

namespace {

// Of the screen's shape, so that it fills the screen.
const QSize kPicture(480, 270);
const QColor kCorner(220, 30, 30);
// The rest of each picture differs, so that each shows it is the one on the screen.
const QColor kHeicRest(40, 60, 220);
const QColor kPngRest(30, 200, 60);
const QColor kFirst(250, 250, 250);

QImage uprightPicture(const QColor &rest, QSize size = kPicture)
{
    return pictureWithCorner(size, rest, kCorner);
}

// Whether `area` of the screenshot shows the picture of `rest` upright over all of it.
bool showsUpright(const QImage &shot, const QColor &rest, QRect area = {})
{
    if (shot.isNull())
        return false;
    if (area.isEmpty())
        area = shot.rect();
    const auto at = [&](int x8, int y8) {
        return shot.pixelColor(area.x() + area.width() * x8 / 8, area.y() + area.height() * y8 / 8);
    };
    return nearColour(at(1, 1), kCorner) && nearColour(at(7, 1), rest) &&
           nearColour(at(1, 7), rest) && nearColour(at(7, 7), rest);
}

// Where in `cell` of the screenshot a picture lies: the pixels that are not the overview's grey.
QRect pictureIn(const QImage &shot, QRect cell)
{
    QRect found;
    for (int y = cell.top(); y <= cell.bottom(); y += 2)
        for (int x = cell.left(); x <= cell.right(); x += 2)
            if (!nearColour(shot.pixelColor(x, y), QColor(64, 64, 64), 8))
                found |= QRect(x, y, 2, 2);
    return found;
}

} // namespace

void PicturesXvfbTest::initTestCase()
{
    m_heifEnc = QStandardPaths::findExecutable("heif-enc");
    m_exiftool = QStandardPaths::findExecutable("exiftool");
    QVERIFY2(!m_heifEnc.isEmpty() && !m_exiftool.isEmpty(), "installed by the set-up");
    QVERIFY(m_work.isValid());
}

bool PicturesXvfbTest::writeHeic(const QString &path, const QColor &rest, QSize size)
{
    const QString png = m_work.filePath("heic.png");
    return uprightPicture(rest, size).save(png) &&
           QProcess::execute(m_heifEnc, {"-q", "90", "-t", "320", "-o", path, png}) == 0;
}

bool PicturesXvfbTest::writeTurned(const QString &path, const QColor &rest, QSize size,
                                   const QString &kind)
{
    // exiftool goes by the name, so the file gets its kind's name first.
    const QString turned = m_work.filePath("turned." + kind);
    QFile::remove(turned);
    QFile::remove(path);
    return uprightPicture(rest, size).transformed(QTransform().rotate(-90)).save(turned) &&
           QProcess::execute(m_exiftool,
                             {"-q", "-overwrite_original", "-Orientation=6", "-n", turned}) == 0 &&
           QFile::copy(turned, path);
}

void PicturesXvfbTest::showPutsEveryKindUpright()
{
    QTemporaryDir folder;
    QTemporaryDir home;
    // A plain first picture, so that each of the two comes by a key, as the user goes on.
    QVERIFY(writeTestJpeg(folder.filePath("1.jpg"), kPicture, kFirst));
    QVERIFY(writeHeic(folder.filePath("2.heic"), kHeicRest, kPicture));
    QVERIFY(writeTurned(folder.filePath("3.png"), kPngRest, kPicture, "png"));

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

void PicturesXvfbTest::overviewDrawsEveryKindUpright()
{
    QTemporaryDir folder;
    QTemporaryDir home;
    // Four 4:3 pictures in the 2 x 2 cells: a JPEG, a HEIC, a PNG and a WebP turned by EXIF.
    const QSize size(400, 300);
    const QColor rest[] = {{240, 240, 240}, kHeicRest, kPngRest, {230, 200, 40}};
    QVERIFY(uprightPicture(rest[0], size).save(folder.filePath("1.jpg"), "JPEG", 95));
    QVERIFY(writeHeic(folder.filePath("2.heic"), rest[1], size));
    QVERIFY(writeTurned(folder.filePath("3.png"), rest[2], size, "png"));
    QVERIFY(writeTurned(folder.filePath("4.webp"), rest[3], size, "webp"));

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder.path() + " P=5"}));
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");
    const auto allUpright = [&](const QImage &shot) {
        for (int k = 0; k < 4; ++k) {
            const QRect cell(k % 2 * 960, k / 2 * 540, 960, 540);
            if (!showsUpright(shot, rest[k], pictureIn(shot, cell)))
                return false;
        }
        return true;
    };
    const QImage shot = waitForScreen("pictures-overview.png", allUpright, 10000, 200);
    QVERIFY2(allUpright(shot), "a cell does not show its picture upright");
}

QTEST_GUILESS_MAIN(PicturesXvfbTest)
#include "tst_pictures_xvfb.moc"
