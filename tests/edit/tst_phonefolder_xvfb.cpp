// The real program on an X server over a folder as phones and cameras leave it: a PNG, an MP4,
// a JPG, a JPEG, an MPG and a Live Photo (a picture and its two-second clip). The overview
// shows one cell per listed file, the clip not among them, with "==>" on the two videos; after
// a drop and a save through the edit menu every file has its new name with its own extension,
// the clip beside its picture, and every file's bytes are there once.

#include "edit/form3.h"
#include "edit/menustate.h"
#include "edit/saveorder.h"
#include "overview/thumbgrid.h"
#include "platform/fonts.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/savefolder.h"
#include "support/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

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

} // namespace

class PhoneFolderXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void listedShownAndSavedWithTheirKinds();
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
    Form3 &edit = Form3::instance();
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
    const QPoint pressed = cell(0).center() - QPoint(100, 60);
    clickAt(pressed, 3);
    QThread::msleep(400);
    edit.applyMenuPlan(thumbnailMenuPlan({folder + "/b.mp4", "", false, true}));
    (void)screenshot("fotoreel-phone-menu.png");
    clickAt(pressed + edit.Mform->actionGeometry(edit.Msav).center(), 1);

    const QString prompt = waitForWindow("Name$", [](QSize size) { return size.width() < 1000; });
    QVERIFY2(!prompt.isEmpty(), "no prefix prompt");
    QThread::msleep(300);
    xdotool({"windowfocus", "--sync", prompt});
    xdotool({"key", "--clearmodifiers", "ctrl+a"});
    xdotool({"type", "--delay", "30", "Rom"});
    xdotool({"key", "Return"});

    const QMap<QString, QString> renamed = {
        {"Rom001.mp4", "b.mp4"}, {"Rom002.jpg", "c.JPG"},     {"Rom003.jpeg", "d.jpeg"},
        {"Rom004.mpg", "e.mpg"}, {"Rom005.jpg", "IMG_1.jpg"}, {"Rom005.MOV", "IMG_1.MOV"},
        {"Rom006.png", "a.png"}};
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 &&
           (mediaFiles(folder).keys() != renamed.keys() || hasSaveJournal(folder)))
        QThread::msleep(100);
    const QMap<QString, QByteArray> after = mediaFiles(folder);
    QCOMPARE(after.keys(), renamed.keys());
    for (auto it = renamed.begin(); it != renamed.end(); ++it)
        QVERIFY2(after.value(it.key()) == before.value(it.value()), qPrintable(it.key()));
    QVERIFY(visibleWindows("Error").isEmpty());
    (void)screenshot("fotoreel-phone-saved.png");
}

QTEST_MAIN(PhoneFolderXvfbTest)
#include "tst_phonefolder_xvfb.moc"
