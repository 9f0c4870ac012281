// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server puts a HEIC picture and a PNG turned by its EXIF orientation
// upright on the screen, in the show and in the overview's cells: each is of one colour with a
// red top-left corner, checked by colour at the four corners of the picture.
//
// The files carry the names of their kinds, as a phone's folder holds them; a memory card's
// names that are not UTF-8 ("caf\xE9.jpg" in Latin-1, "\xFF\xFE.mpg") are shown as well.
//
// A PNG whose right half is transparent shows that half in the background of each place: black
// in the show, the overview's grey in its cell.

#include "platform/files.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/phone_pictures.h"
#include "support/xwindows.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

class PicturesXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void showPutsEveryKindUpright();
    void overviewDrawsEveryKindUpright();
    void transparentPartsShowEachBackground();
    void namesThatAreNotUtf8AreShown();
    void overviewDrawsNamesThatAreNotUtf8();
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

// Whether `area` of the screenshot (all of it when empty) shows the picture of `rest` upright.
bool showsUpright(const QImage &shot, const QColor &rest, QRect area = {})
{
    return showsCornerUpright(shot, area.isEmpty() ? shot.rect() : area, rest, kCorner);
}

// Starts the show of `folder` with a long pause and waits until its first picture, of kFirst,
// fills the screen.
bool startShowAtFirst(QProcess &program, const QString &folder, const QString &home,
                      const char *shot)
{
    if (!startProgram(program, FOTOREEL_BINARY, home, {folder + " P=60 D=0 R=1"},
                      {{"FOTOREEL_WAIT_SCALE", "1"}}) ||
        waitForShowWindow().isEmpty())
        return false;
    const auto showsFirst = [](const QImage &screen) {
        return !screen.isNull() && nearColour(screen.pixelColor(960, 540), kFirst);
    };
    return showsFirst(waitForScreen(shot, showsFirst, 10000, 200));
}

} // namespace

void PicturesXvfbTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("heif-enc").isEmpty() &&
                 !QStandardPaths::findExecutable("exiftool").isEmpty(),
             "installed by the set-up");
}

void PicturesXvfbTest::showPutsEveryKindUpright()
{
    QTemporaryDir folder;
    QTemporaryDir home;
    // A plain first picture, so that each of the two comes by a key, as the user goes on.
    QVERIFY(writeTestJpeg(folder.filePath("1.jpg"), kPicture, kFirst));
    QVERIFY(writeHeic(folder.filePath("2.heic"), uprightPicture(kHeicRest)));
    QVERIFY(writeTurned(folder.filePath("3.png"), uprightPicture(kPngRest), "png"));

    QProcess program;
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    QVERIFY2(startShowAtFirst(program, folder.path(), home.path(), "pictures-first.png"),
             "the show does not show its first picture");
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
    QVERIFY(writeHeic(folder.filePath("2.heic"), uprightPicture(rest[1], size)));
    QVERIFY(writeTurned(folder.filePath("3.png"), uprightPicture(rest[2], size), "png"));
    QVERIFY(writeTurned(folder.filePath("4.webp"), uprightPicture(rest[3], size), "webp"));

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder.path() + " P=5"}));
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");
    const auto allUpright = [&](const QImage &shot) {
        for (int k = 0; k < 4; ++k) {
            const QRect cell(k % 2 * 960, k / 2 * 540, 960, 540);
            if (!showsUpright(shot, rest[k], colourPart(shot, rest[k], cell)))
                return false;
        }
        return true;
    };
    const QImage shot = waitForScreen("pictures-overview.png", allUpright, 10000, 200);
    QVERIFY2(allUpright(shot), "a cell does not show its picture upright");
}

void PicturesXvfbTest::transparentPartsShowEachBackground()
{
    QTemporaryDir folder;
    QTemporaryDir home;
    // Of the screen's shape in the show; 4:3 in the cell of the overview's 2 x 2 grid.
    QImage picture(QSize(640, 360), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(0, 0, 320, 360, kCorner);
    QVERIFY(writeTestJpeg(folder.filePath("1.jpg"), kPicture, kFirst));
    QVERIFY(picture.save(folder.filePath("2.png")));
    const QColor grey(64, 64, 64);

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder.path() + " P=60 D=0 R=1"},
                         {{"FOTOREEL_WAIT_SCALE", "1"}}));
    auto stop = qScopeGuard([&] { stopProgram(program); });
    QVERIFY2(!waitForShowWindow().isEmpty(), "the show's window did not come");
    QImage shot = waitForScreen(
        "pictures-transparent-first.png",
        [](const QImage &image) { return nearColour(image.pixelColor(960, 540), kFirst); }, 10000,
        200);
    QVERIFY(nearColour(shot.pixelColor(960, 540), kFirst));
    sendKey("Right");
    const auto inShow = [](const QImage &image) {
        return nearColour(image.pixelColor(480, 540), kCorner, 20) &&
               nearColour(image.pixelColor(1440, 540), Qt::black, 10);
    };
    shot = waitForScreen("pictures-transparent-show.png", inShow, 10000, 200);
    QVERIFY2(inShow(shot), qPrintable(shot.pixelColor(1440, 540).name()));
    stop.dismiss();
    stopProgram(program);

    QProcess overview;
    QVERIFY(startProgram(overview, FOTOREEL_BINARY, home.path(), {folder.path() + " P=5"}));
    const auto stopOverview = qScopeGuard([&] { stopProgram(overview); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");
    // The second cell (960, 0, 960, 540): the picture 720 x 405 in its middle, its right half
    // transparent over the grey.
    const auto inCell = [&](const QImage &image) {
        return nearColour(image.pixelColor(1200, 270), kCorner, 20) &&
               nearColour(image.pixelColor(1560, 270), grey, 10);
    };
    shot = waitForScreen("pictures-transparent-overview.png", inCell, 10000, 200);
    QVERIFY2(inCell(shot), qPrintable(shot.pixelColor(1560, 270).name()));
}

void PicturesXvfbTest::namesThatAreNotUtf8AreShown()
{
    QTemporaryDir folder;
    QTemporaryDir home;
    const QColor latinRest(240, 150, 30);
    const QColor videoColour(200, 40, 200);
    // Made under plain names by tools that take UTF-8 paths, then given their names' bytes.
    const QString latin = joinPath(folder.path(), pathFromBytes("caf\xE9.jpg"));
    const QString video = joinPath(folder.path(), pathFromBytes("\xFF\xFE.mpg"));
    QVERIFY(writeTestJpeg(folder.filePath("1.jpg"), kPicture, kFirst));
    QVERIFY(uprightPicture(latinRest).save(folder.filePath("made.jpg"), "JPEG", 95));
    QVERIFY(makeColourMpeg2(folder.filePath("made.mpg"), videoColour, Mpeg2Form::Vob, 4.0));
    QCOMPARE(std::rename(pathBytes(folder.filePath("made.jpg")).constData(),
                         pathBytes(latin).constData()),
             0);
    QCOMPARE(std::rename(pathBytes(folder.filePath("made.mpg")).constData(),
                         pathBytes(video).constData()),
             0);

    QProcess program;
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    QVERIFY2(startShowAtFirst(program, folder.path(), home.path(), "names-first.png"),
             "the show does not show its first picture");
    sendKey("Right");
    const QImage shown = waitForScreen(
        "names-latin1.png", [&](const QImage &screen) { return showsUpright(screen, latinRest); },
        10000, 200);
    QVERIFY2(showsUpright(shown, latinRest), "caf\\xE9.jpg is not shown");
    sendKey("Right");
    const QImage played = waitForScreen(
        "names-video.png",
        [&](const QImage &screen) {
            return !screen.isNull() && nearColour(screen.pixelColor(960, 540), videoColour, 40);
        },
        10000, 200);
    QVERIFY2(nearColour(played.pixelColor(960, 540), videoColour, 40),
             "\\xFF\\xFE.mpg is not played");
}

// "\xFF.jpg" and the valid "\xEF\xBF\xBD.jpg" look alike and stay two pictures.
void PicturesXvfbTest::overviewDrawsNamesThatAreNotUtf8()
{
    QTemporaryDir folder;
    QTemporaryDir home;
    const QList<QByteArray> names = {"1.jpg", "caf\xE9.jpg", "\xFF.jpg", "\xEF\xBF\xBD.jpg"};
    const QColor colours[] = {{240, 240, 240}, {240, 150, 30}, {40, 60, 220}, {30, 200, 60}};
    for (int k = 0; k < 4; ++k) {
        QVERIFY(writeTestJpeg(folder.filePath("made.jpg"), QSize(400, 300), colours[k]));
        QCOMPARE(
            std::rename(pathBytes(folder.filePath("made.jpg")).constData(),
                        pathBytes(joinPath(folder.path(), pathFromBytes(names[k]))).constData()),
            0);
    }

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder.path() + " P=5"}));
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");
    const QImage shot = waitForCells("names-overview.png", colours, {0, 1, 2, 3});
    QVERIFY2(showsInCells(shot, colours, {0, 1, 2, 3}), "a cell does not show its picture");
}

QTEST_GUILESS_MAIN(PicturesXvfbTest)
#include "tst_pictures_xvfb.moc"
