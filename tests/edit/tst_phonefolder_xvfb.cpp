// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server over a folder as phones and cameras leave it: a PNG, an MP4,
// a JPG, a JPEG, an MPG and a Live Photo (a picture and its two-second clip). The overview
// shows one cell per listed file, the clip not among them, with "==>" on the two videos; after
// a drop and a save through the edit menu every file has its new name with its own extension,
// the clip beside its picture, and every file's bytes are there once.
//
// Then a folder of every kind together, rotated ones among them: a HEIC, a PNG and a WebP
// turned by their EXIF orientation, a JPEG, an MP4 and a MOV held upright (a display rotation
// in the container) and an MPG. Each picture is of one colour with a red top-left corner and
// each phone video has its own corner colours, so the colours at the corners show whether the
// overview's cells, the enlarged view and the show put each upright; a save keeps every file.

#include "edit/saveorder.h"
#include "overview/thumbgrid.h"
#include "platform/fonts.h"
#include "support/editmenu_x.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/phone_pictures.h"
#include "support/savefolder.h"
#include "support/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>

namespace {

const QColor Blue(30, 30, 220);
const QColor Green(30, 200, 30);
const QColor Magenta(220, 30, 220);
const QColor Cyan(30, 200, 200);
const QColor Yellow(220, 220, 30);
const QColor White(235, 235, 235);
const QColor Background(64, 64, 64);
const QColor VideoMark(255, 0, 0);

// The folder's files in list order with the colour each shows, and whether it is a video.
struct Listed
{
    QString name;
    QColor colour;
    bool video;
};
const QList<Listed> Files = {
    {"a.png", Blue, false},  {"b.mp4", Green, true},  {"c.JPG", Magenta, false},
    {"d.jpeg", Cyan, false}, {"e.mpg", Yellow, true}, {"IMG_1.jpg", White, false},
};

QRect cell(int index)
{
    return ThumbnailGrid::forCount(int(Files.size()), QSize(1920, 1080)).cellRect(index);
}

// Whether the cells show the files in `order` (cell k the file Files[order[k]]), each with the
// video mark exactly when it is a video, and nothing in the cell after the last.
bool showsFiles(const QImage &shot, const QList<int> &order)
{
    for (int k = 0; k < order.size(); ++k) {
        const Listed &file = Files[order[k]];
        const QRect place = cell(k);
        if (!nearColour(shot.pixelColor(place.center()), file.colour, 50))
            return false;
        const int mark = countColour(shot, QRect(place.topLeft(), QSize(60, 30)), VideoMark, 60);
        if ((mark > 20) != file.video)
            return false;
    }
    return nearColour(shot.pixelColor(cell(int(order.size())).center()), Background, 10);
}

QImage waitForFiles(const QString &name, const QList<int> &order)
{
    return waitForScreen(
        name, [&](const QImage &shot) { return showsFiles(shot, order); }, 15000, 200);
}

// The folder's files and their bytes, without the program's own files.
QMap<QString, QByteArray> mediaFiles(const QString &folder)
{
    QMap<QString, QByteArray> files = folderContents(folder);
    for (const char *own : {"Fotoreel.txt", ".hidden"})
        files.remove(own);
    for (const QString &name : files.keys()) {
        if (name.startsWith("Mini/"))
            files.remove(name);
    }
    return files;
}

// Waits up to 10 s until the folder holds the media files `names` and no save is under way;
// its media files then.
QMap<QString, QByteArray> waitForSaved(const QString &folder, const QStringList &names)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 &&
           (mediaFiles(folder).keys() != names || hasSaveJournal(folder)))
        QThread::msleep(100);
    return mediaFiles(folder);
}

// The mixed folder: every kind, in list order, with how each shows itself.
enum class Shows
{
    Picture,    // a pictureWithCorner() of `rest` with the red corner
    PhoneVideo, // the phone videos' upright picture (see uprightMismatch)
    Colour,     // one colour all over, `rest`
};
struct Mixed
{
    QString name;
    QString saved;
    Shows shows;
    QColor rest;
    bool video;
};
const QColor Corner(220, 30, 30);
// `saved` is the name after the HEIC is dropped onto the last place and the folder saved.
const QList<Mixed> MixedFiles = {
    {"a.HEIC", "Rom007.HEIC", Shows::Picture, QColor(40, 60, 220), false},
    {"b.png", "Rom001.png", Shows::Picture, QColor(30, 200, 60), false},
    {"c.webp", "Rom002.webp", Shows::Picture, QColor(230, 200, 40), false},
    {"d.jpg", "Rom003.jpg", Shows::Picture, QColor(240, 240, 240), false},
    {"e.mp4", "Rom004.mp4", Shows::PhoneVideo, {}, true},
    {"f.MOV", "Rom005.MOV", Shows::PhoneVideo, {}, true},
    {"g.mpg", "Rom006.mpg", Shows::Colour, Yellow, true},
};

[[nodiscard]] bool makeMixedFolder(const QString &folder)
{
    const QSize size(400, 300);
    const auto picture = [&](int k) { return pictureWithCorner(size, MixedFiles[k].rest, Corner); };
    const auto path = [&](int k) { return folder + "/" + MixedFiles[k].name; };
    return QDir().mkpath(folder) && writeHeic(path(0), picture(0)) &&
           writeTurned(path(1), picture(1), "png") && writeTurned(path(2), picture(2), "webp") &&
           picture(3).save(path(3), "JPEG", 95) &&
           makePhoneVideo(path(4), 90, PhoneCodec::H264Mp4, 8.0) &&
           makePhoneVideo(path(5), 270, PhoneCodec::HevcMov, 8.0) &&
           makeColourMpeg2(path(6), Yellow, Mpeg2Form::Ac3Sound, 8.0);
}

// The colour that runs along all four edges of `file`'s picture.
QColor mainColour(const Mixed &file)
{
    return file.shows == Shows::PhoneVideo ? QColor(Qt::blue) : file.rest;
}

// Empty when `part`, where `file` was seen, has the shape `ratio` (its width by its height);
// otherwise what was seen.
QString shapeMismatch(const Mixed &file, QRect part, double ratio)
{
    if (part.height() >= 50 && std::abs(double(part.width()) / part.height() - ratio) < 0.02)
        return {};
    return QStringLiteral("%1 of %2 x %3").arg(file.name).arg(part.width()).arg(part.height());
}

// Empty when `area` of `shot` shows all of `file` upright and of its shape, a phone video of its
// upright shape only where it `keepsShape` (the overview stretches a video's first frame over
// its cell); otherwise what is wrong.
QString mixedMismatch(const QImage &shot, const Mixed &file, QRect area, bool keepsShape = true)
{
    switch (file.shows) {
    case Shows::Picture: {
        // All of the 4:3 picture, not a part of it coming in by an effect.
        const QRect part = colourPart(shot, mainColour(file), area);
        if (const QString wrong = shapeMismatch(file, part, 4.0 / 3); !wrong.isEmpty())
            return wrong;
        return showsCornerUpright(shot, part, file.rest, Corner) ? QString()
                                                                 : file.name + " not upright";
    }
    case Shows::PhoneVideo: {
        const QRect part = colourPart(shot, mainColour(file), area);
        if (const QString wrong = shapeMismatch(file, part, 0.75); keepsShape && !wrong.isEmpty())
            return wrong;
        const QString wrong = uprightMismatch(shot, part);
        return wrong.isEmpty() ? QString() : file.name + ": " + wrong;
    }
    case Shows::Colour:
        return nearColour(shot.pixelColor(area.center()), file.rest, 50) ? QString()
                                                                         : file.name + " missing";
    }
    return file.name;
}

QRect mixedCell(int index)
{
    return ThumbnailGrid::forCount(int(MixedFiles.size()), QSize(1920, 1080)).cellRect(index);
}

// Empty when the cells show the files in `order` (cell k the file MixedFiles[order[k]]), each
// upright, the videos with the mark, and nothing after the last; else what is wrong.
QString mixedCellsMismatch(const QImage &shot, const QList<int> &order = {0, 1, 2, 3, 4, 5, 6})
{
    if (shot.isNull())
        return "no screenshot";
    QStringList wrong;
    for (int k = 0; k < order.size(); ++k) {
        const Mixed &file = MixedFiles[order[k]];
        const QRect place = mixedCell(k);
        wrong += mixedMismatch(shot, file, place, false);
        const int mark = countColour(shot, QRect(place.topLeft(), QSize(60, 30)), VideoMark, 60);
        if ((mark > 20) != file.video)
            wrong += file.name + (file.video ? " without" : " with") + " the video mark";
    }
    if (!nearColour(shot.pixelColor(mixedCell(int(order.size())).center()), Background, 10))
        wrong += "a cell after the last";
    wrong.removeAll(QString());
    return wrong.join(", ");
}

} // namespace

class PhoneFolderXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void listedShownAndSavedWithTheirKinds();
    void mixedFolderUprightInTheShow();
    void mixedFolderUprightInOverviewAndViewAndSaved();
};

void PhoneFolderXvfbTest::listedShownAndSavedWithTheirKinds()
{
    QTemporaryDir home;
    const QString folder = home.filePath("Bilder");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeTestPng(folder + "/a.png", QSize(400, 300), Blue));
    QVERIFY(makeColourMp4(folder + "/b.mp4", Green, 2.0));
    QVERIFY(writeTestJpeg(folder + "/c.JPG", QSize(400, 300), Magenta));
    QVERIFY(writeTestJpeg(folder + "/d.jpeg", QSize(400, 300), Cyan));
    QVERIFY(makeColourMpeg2(folder + "/e.mpg", Yellow, Mpeg2Form::Ac3Sound));
    QVERIFY(writeTestJpeg(folder + "/IMG_1.jpg", QSize(400, 300), White));
    QVERIFY(makeColourMp4(folder + "/IMG_1.MOV", Qt::red, 2.0));
    const QMap<QString, QByteArray> before = mediaFiles(folder);
    QCOMPARE(before.size(), 7);

    installFontSubstitutions();
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder + " P=5"},
                         {{"XDG_DATA_HOME", home.filePath(".local/share")}}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");

    // Six cells: the clip is not a file of the list; the videos carry the mark.
    QVERIFY2(showsFiles(waitForFiles("fotoreel-phone-overview.png", {0, 1, 2, 3, 4, 5}),
                        {0, 1, 2, 3, 4, 5}),
             "the overview does not show the six listed files");

    // The PNG onto the last place, then a right click on the first cell (now the MP4) and a
    // click on "Änderungen speichern".
    dragWithMouse(cell(0).center(), cell(5).center());
    const QList<int> order = {1, 2, 3, 4, 5, 0};
    QVERIFY2(showsFiles(waitForFiles("fotoreel-phone-dropped.png", order), order),
             "the drop failed");
    const QString unsaved =
        saveThroughEditMenu(cell(0).center() - QPoint(100, 60),
                            {folder + "/b.mp4", "", false, true}, "Rom", "fotoreel-phone");
    QVERIFY2(unsaved.isEmpty(), qPrintable(unsaved));

    const QMap<QString, QString> renamed = {
        {"Rom001.mp4", "b.mp4"}, {"Rom002.jpg", "c.JPG"},     {"Rom003.jpeg", "d.jpeg"},
        {"Rom004.mpg", "e.mpg"}, {"Rom005.jpg", "IMG_1.jpg"}, {"Rom005.MOV", "IMG_1.MOV"},
        {"Rom006.png", "a.png"}};
    const QMap<QString, QByteArray> after = waitForSaved(folder, renamed.keys());
    QCOMPARE(after.keys(), renamed.keys());
    for (auto it = renamed.begin(); it != renamed.end(); ++it)
        QVERIFY2(after.value(it.key()) == before.value(it.value()), qPrintable(it.key()));
    QVERIFY(visibleWindows("Error").isEmpty());
    (void)screenshot("fotoreel-phone-saved.png");
}

void PhoneFolderXvfbTest::mixedFolderUprightInTheShow()
{
    QTemporaryDir home;
    const QString folder = home.filePath("Bilder");
    QVERIFY(makeMixedFolder(folder));

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder + " P=60 D=0 R=1"},
                         {{"FOTOREEL_WAIT_SCALE", "1"}, {"FOTOREEL_AUDIO_OUTPUT", "null"}}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(!waitForShowWindow().isEmpty(), "the show's window did not come");
    // Each file by a key, as the user goes on; the MPG is the last.
    for (int k = 0; k < MixedFiles.size(); ++k) {
        const Mixed &file = MixedFiles[k];
        if (k > 0)
            sendKey("Right");
        // Upright over the screen's height.
        const auto shown = [&](const QImage &screen) {
            return mixedMismatch(screen, file, screen.rect()).isEmpty() &&
                   colourPart(screen, mainColour(file)).height() >= 1000;
        };
        const QImage shot =
            waitForScreen(QStringLiteral("fotoreel-mixed-show-%1.png").arg(k), shown, 10000, 200);
        QVERIFY2(shown(shot), qPrintable(mixedMismatch(shot, file, shot.rect())));
    }
    QCOMPARE(program.state(), QProcess::Running);
}

void PhoneFolderXvfbTest::mixedFolderUprightInOverviewAndViewAndSaved()
{
    QTemporaryDir home;
    const QString folder = home.filePath("Bilder");
    QVERIFY(makeMixedFolder(folder));
    const QMap<QString, QByteArray> before = mediaFiles(folder);
    QCOMPARE(before.size(), MixedFiles.size());

    installFontSubstitutions();
    QProcess program;
    QVERIFY(startProgram(
        program, FOTOREEL_BINARY, home.path(), {folder + " P=5"},
        {{"XDG_DATA_HOME", home.filePath(".local/share")}, {"FOTOREEL_AUDIO_OUTPUT", "null"}}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");

    // Every file listed, each cell upright, "==>" on the three videos.
    const auto cellsUpright = [](const QImage &shot) { return mixedCellsMismatch(shot).isEmpty(); };
    QImage shot = waitForScreen("fotoreel-mixed-overview.png", cellsUpright, 15000, 200);
    QVERIFY2(cellsUpright(shot), qPrintable(mixedCellsMismatch(shot)));
    QThread::msleep(300);

    // A double click on the HEIC's and on the MP4's cell shows each upright in the view, whose
    // picture lies in the middle of the window (480, 270 to 1440, 810) with "X" below it.
    const QRect view(480, 270, 960, 540);
    for (const int k : {0, 4}) {
        const Mixed &file = MixedFiles[k];
        clickAt(mixedCell(k).center(), 1, 2);
        const auto enlarged = [&](const QImage &screen) {
            return mixedMismatch(screen, file, view).isEmpty() &&
                   colourPart(screen, mainColour(file), view).height() >= 500;
        };
        shot = waitForScreen(QStringLiteral("fotoreel-mixed-enlarged-%1.png").arg(k), enlarged,
                             10000, 200);
        QVERIFY2(enlarged(shot), qPrintable(file.name + " " + mixedMismatch(shot, file, view)));
        clickAt(QPoint(541, 822));
        shot = waitForScreen("fotoreel-mixed-closed.png", cellsUpright, 10000, 200);
        QVERIFY2(cellsUpright(shot), "the view did not close");
        QThread::msleep(300);
    }

    // The HEIC onto the last place, then a save through the menu of the first cell (now the
    // PNG): every file is kept, renamed with its own extension, its bytes there once.
    dragWithMouse(mixedCell(0).center(), mixedCell(6).center());
    const QList<int> order = {1, 2, 3, 4, 5, 6, 0};
    const auto dropped = [&](const QImage &screen) {
        return mixedCellsMismatch(screen, order).isEmpty();
    };
    shot = waitForScreen("fotoreel-mixed-dropped.png", dropped, 10000, 200);
    QVERIFY2(dropped(shot), qPrintable(mixedCellsMismatch(shot, order)));
    const QString unsaved =
        saveThroughEditMenu(mixedCell(0).center() - QPoint(100, 60),
                            {folder + "/b.png", "", false, true}, "Rom", "fotoreel-mixed");
    QVERIFY2(unsaved.isEmpty(), qPrintable(unsaved));
    QStringList savedNames;
    for (const Mixed &file : MixedFiles)
        savedNames += file.saved;
    savedNames.sort();
    const QMap<QString, QByteArray> after = waitForSaved(folder, savedNames);
    QCOMPARE(after.keys(), savedNames);
    for (const Mixed &file : MixedFiles)
        QVERIFY2(after.value(file.saved) == before.value(file.name), qPrintable(file.saved));
    QVERIFY(visibleWindows("Error").isEmpty());
}

QTEST_MAIN(PhoneFolderXvfbTest)
#include "tst_phonefolder_xvfb.moc"
