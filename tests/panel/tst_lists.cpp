// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's drive, folder and file lists: counts, the preview and its fit, videos, the type
// filter, the type-ahead, and folders or volumes that are gone.

#include "platform/dateformats.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "support/form1fixture.h"
#include "support/savefolder.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <unistd.h>

#include <sys/stat.h>

// Drives the panel Form1 over folders of small generated files and checks what its lists, preview,
// tooltips and buttons then show. Each test writes its folder below the shared fixture's pictures
// directory, loads the panel on it through open(), and then selects rows, clicks or types. Videos
// are checked by the commands the fixture records in f->mci, so a file with a single byte in it
// can stand for a film. The tests share one fixture and one pictures directory, so a new test
// needs a folder name that no other test uses.
class ListsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before the tests, then runs the other slots in the order they are
    // declared, each _data function ahead of the test it feeds.
    void initTestCase();
    void countTexts_data();
    void countTexts();
    void previewFit_data();
    void previewFit();
    void dateTipIsWholeDate_data();
    void dateTipIsWholeDate();
    void capitalJpgIsPicture();
    void previewShowsWhatTheFileHolds_data();
    void previewShowsWhatTheFileHolds();
    void hugePicturePreviewsReduced();
    void videoPreviewPlaysSilently();
    void typeFilterKeepsVideoPlaying();
    void mixedFolderListsEveryKind();
    void typeAheadScrollsFolder_data();
    void typeAheadScrollsFolder();
    void singleClickOpensFolder();
    void goneFolderAndVolumeSayFehler();
    void unreadableAndOddNames();

private:
    // Returns the folder's path, or an empty string if the folder or one of its pictures could not
    // be written; callers test for that with isEmpty().
    QString folderWith(const QString &name, int pictures);
    Form1 &open(const QString &folder);
    // Made once in initTestCase() and kept until the test object is destroyed, so it is null
    // before that and the same for every test.
    std::unique_ptr<Form1Fixture> f;
};

void ListsTest::initTestCase()
{
    f = std::make_unique<Form1Fixture>();
}

// The name may hold several levels, as "click/Sommer" does, since mkpath() makes the parents too.
// A folder that exists already is reused and keeps its other files. With 0 pictures the folder is
// made and left as it is.
QString ListsTest::folderWith(const QString &name, int pictures)
{
    const QString folder = f->pictures.filePath(name);
    if (!QDir().mkpath(folder))
        return {};
    // The number is padded to two digits (00.jpg, 01.jpg, ... 11.jpg), so that name order is also
    // number order; without it 10.jpg would sort before 2.jpg.
    for (int i = 0; i < pictures; ++i)
        if (!writeTestJpeg(folder + QString("/%1.jpg").arg(i, 2, 10, QChar('0')), QSize(40, 30),
                           Qt::green))
            return {};
    return folder;
}

// Loads the panel on the folder and hands back the form. The recorded commands are emptied after
// loading, so what a test reads from f->mci was sent after the folder had opened.
Form1 &ListsTest::open(const QString &folder)
{
    Form1 &form = f->load(folder + " P=5");
    f->mci.clear();
    return form;
}

// Columns: how many pictures the folder holds and the file list's tooltip. 0, 1 and 12 cover the
// three wordings: none, singular and plural.
void ListsTest::countTexts_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("tip");
    QTest::newRow("empty") << 0 << "keine Bilder";
    QTest::newRow("one") << 1 << "1 Datei (Vorschau: klicken)";
    QTest::newRow("twelve") << 12 << "12 Dateien (Vorschau: klicken)";
}

// An empty folder must turn off Start and Run and hide the preview; with one picture or more all
// three are there and the first file is chosen without a click.
void ListsTest::countTexts()
{
    QFETCH(int, files);
    QFETCH(QString, tip);
    const QString folder = folderWith(QString("count%1").arg(files), files);
    QVERIFY(!folder.isEmpty());
    Form1 &form = open(folder);
    QCOMPARE(form.File1->ListCount(), files);
    QCOMPARE(form.File1->toolTip(), tip);
    QCOMPARE(form.Start->isEnabled(), files > 0);
    QCOMPARE(form.Run->isEnabled(), files > 0);
    // isVisibleTo() tells whether the preview would show once the form does, so the check also
    // works while the form itself is not on the screen.
    QCOMPARE(form.Pic2->isVisibleTo(&form), files > 0);
    if (files > 0) {
        QCOMPARE(form.File1->ListIndex(), 0);
        QCOMPARE(form.CurrentFile, folder + "/00.jpg");
        // The preview's tooltip is the file's date, its year whole.
        const int year = QFileInfo(form.CurrentFile).lastModified().date().year();
        // The order of day and month depends on the locale, so only the four digits of the year
        // are looked for; a tooltip ending in a two-digit year fails.
        QVERIFY2(form.Pic2->toolTip().contains(QString::number(year)),
                 qPrintable(form.Pic2->toolTip()));
    }
}

// Columns: picture size, and the preview box expected (twips), from the design box
// 4800, 360, 3495, 2775.
void ListsTest::previewFit_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QRectF>("box");
    // 16:9 is wider than 4:3 by a third, so the height shrinks to 3/4: 2775 * 0.75 = 2081.25. The
    // 693.75 left over are split above and below, hence the eighth (346.875) added to the top.
    QTest::newRow("16:9 keeps the width")
        << QSize(160, 90) << 1 << QRectF(4800, 360 + 2775 * 0.125, 3495, 2775 * 0.75);
    // How much narrower than 4:3 the picture is: 480 / 270 = 1.78 for 90 x 120. The width becomes
    // 3495 / 1.78 = 1965.94, and half of the remaining 1529.06 moves the left edge from 4800 to
    // 5564.53. The measure is 4:3 and not the ratio of the box's own sides, which is about 1.26.
    const double v = 4.0 * 120 / (3.0 * 90);
    const QRectF portrait(4800 + (3495 - 3495 / v) / 2, 360, 3495 / v, 2775);
    QTest::newRow("3:4 keeps the height") << QSize(90, 120) << 1 << portrait;
    // Stored landscape, shown portrait by its EXIF orientation: the box fits the upright shape.
    QTest::newRow("turned by EXIF to 3:4") << QSize(120, 90) << 6 << portrait;
    // Slightly narrower than 4:3, yet the box is not narrowed: the rule for portraits would have
    // given a width of 3495 / 1.067 = 3276.56.
    QTest::newRow("5:4 stays") << QSize(150, 120) << 1 << QRectF(4800, 360, 3495, 2775);
    QTest::newRow("4:3 stays") << QSize(160, 120) << 1 << QRectF(4800, 360, 3495, 2775);
}

// Each row gets a folder of its own, named by size and orientation, with two files: a.jpg in 4:3,
// which is previewed on opening, and b.jpg in the row's shape. Going from a to b and back shows
// that the box is worked out anew each time and does not keep the last shape.
void ListsTest::previewFit()
{
    QFETCH(QSize, size);
    QFETCH(int, orientation);
    QFETCH(QRectF, box);
    const QString folder = f->pictures.filePath(
        QString("fit%1x%2-%3").arg(size.width()).arg(size.height()).arg(orientation));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::blue));
    QImage red(size, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(writeJpegWithOrientation(folder + "/b.jpg", red, orientation));
    Form1 &form = open(folder);
    QVERIFY(form.File1->setListIndex(1));
    const PictureBox *pic = form.Pic2;
    QCOMPARE(QRectF(pic->Left(), pic->Top(), pic->Width(), pic->Height()), box);
    QVERIFY(pic->isVisibleTo(&form));
    QVERIFY(near(Form1Fixture::centreOf(pic), Qt::red));
    // The picture fills the box: its corners are the picture too.
    const QImage image = pic->Image();
    QVERIFY(near(image.pixelColor(2, 2), Qt::red));
    // ListPos is a global outside the form and has to follow the row chosen in the list.
    QCOMPARE(ListPos, 1);
    QVERIFY(form.Start->isEnabled() && form.Run->isEnabled());
    // Back to a 4:3 picture: the box takes its design place again.
    QVERIFY(form.File1->setListIndex(0));
    QCOMPARE(QRectF(pic->Left(), pic->Top(), pic->Width(), pic->Height()),
             QRectF(4800, 360, 3495, 2775));
}

// Columns: the locale of the date formats, the file's last change, and the preview's tooltip.
void ListsTest::dateTipIsWholeDate_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("changed");
    QTest::addColumn<QString>("tip");
    const QDateTime december(QDate(2026, 12, 18), QTime(18, 55, 54));
    // Day and month have one digit each, so the rows below differ in padding as well as in order:
    // 1/5 in en_US, 05.01. in de_DE.
    const QDateTime january(QDate(2026, 1, 5), QTime(8, 5, 9));
    QTest::newRow("C, month name") << QLocale::c() << december << "18 Dec 2026";
    QTest::newRow("en_US, one-digit day") << QLocale("en_US") << january << "1/5/2026";
    QTest::newRow("de_DE") << QLocale("de_DE") << january << "05.01.2026";
}

void ListsTest::dateTipIsWholeDate()
{
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, changed);
    QFETCH(QString, tip);
    // Has to come before the folder is opened, because the first file's tooltip is made during
    // opening.
    setDateLocale(locale);
    // A failed QVERIFY or QCOMPARE returns from the function at once. The guard puts the locale
    // back on that way out too, so the following tests do not inherit it.
    const auto reset = qScopeGuard([] { resetDateLocale(); });
    const QString folder = f->pictures.filePath("dated");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::red));
    QVERIFY(writeTestJpeg(folder + "/b.jpg", QSize(40, 30), Qt::blue));
    for (const QString name : {"a.jpg", "b.jpg"}) {
        // setFileTime() needs an open file. ReadWrite leaves the picture's bytes alone, where
        // WriteOnly would empty the file. The time is set after the pictures are written, as
        // writing would change it again.
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    // The first file on opening the folder, then a file clicked in the list.
    Form1 &form = open(folder);
    QCOMPARE(form.Pic2->toolTip(), tip);
    // The click goes to the viewport because an item view gets its mouse events there, and
    // visualItemRect() counts in the viewport's coordinates.
    QTest::mouseClick(form.File1->viewport(), Qt::LeftButton, {},
                      form.File1->visualItemRect(form.File1->item(1)).center());
    QCOMPARE(form.CurrentFile, folder + "/b.jpg");
    QCOMPARE(form.Pic2->toolTip(), tip);
}

// The extension is matched whatever its case: FOTO.JPG is listed, and the red centre shows that it
// was decoded as a picture.
void ListsTest::capitalJpgIsPicture()
{
    const QString folder = f->pictures.filePath("capital");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeTestJpeg(folder + "/FOTO.JPG", QSize(40, 30), Qt::red));
    Form1 &form = open(folder);
    QCOMPARE(form.File1->ListCount(), 1);
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::red));
    QVERIFY(!f->mci.commands().join('\n').contains("open"));
}

// Columns: how the file is made, its name, and the colour at the preview's top left and
// bottom right; an invalid colour means the grey "keine Vorschau" box.
void ListsTest::previewShowsWhatTheFileHolds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("bottomRight");
    const QColor none;
    QTest::newRow("bmp") << "bmp"
                         << "bild.bmp" << QColor(Qt::magenta) << QColor(Qt::magenta);
    // The same bytes as in the row above under another extension: the content decides how the file
    // is decoded, not the name.
    QTest::newRow("bmp named .jpg") << "bmp"
                                    << "bild.jpg" << QColor(Qt::magenta) << QColor(Qt::magenta);
    // A JPEG cut short in its picture data shows what arrived, the rest grey, as viewers do.
    QTest::newRow("jpg cut short in the data")
        << "cut-data"
        << "bild.jpg" << QColor(Qt::green) << QColor(128, 128, 128);
    QTest::newRow("jpg cut short in the header") << "cut-header"
                                                 << "bild.jpg" << none << none;
    QTest::newRow("jpg header only") << "header"
                                     << "bild.jpg" << none << none;
    QTest::newRow("text named .jpg") << "text"
                                     << "kaputt.jpg" << none << none;
}

void ListsTest::previewShowsWhatTheFileHolds()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, bottomRight);
    // Named after the row, because "bild.jpg" occurs in several rows with different contents.
    const QString folder = f->pictures.filePath("content-" + QString(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/" + name;
    if (kind == "bmp") {
        QImage bmp(40, 30, QImage::Format_RGB32);
        bmp.fill(Qt::magenta);
        QVERIFY(bmp.save(path, "BMP"));
    } else if (kind.startsWith("cut")) {
        // Green on top, detail below, so the cut falls in the lower half's data.
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::green);
        // The fixed seed gives the same picture in every run. Noise hardly compresses and plain
        // green takes almost no bytes, so nearly the whole file describes rows 240 to 479. Three
        // quarters of it therefore reach to about row 420: the top left is green and the bottom
        // right was never delivered.
        QRandomGenerator random(5);
        for (int y = 240; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                picture.setPixel(x, y, random.generate() | 0xff000000u);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPG", 90));
        // "cut-data" keeps three quarters of the file; "cut-header" keeps 400 bytes, which end
        // before the picture data begins, so nothing can be shown.
        QVERIFY(writeBytes(path, jpeg.left(kind == "cut-data" ? jpeg.size() * 3 / 4 : 400)));
    } else if (kind == "header") {
        const char header[] =
            "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00";
        // The length is given because the text holds zero bytes, at the first of which QByteArray
        // would otherwise stop; sizeof would count the closing zero as a 21st byte.
        QVERIFY(writeBytes(path, QByteArray(header, 20)));
    } else {
        QVERIFY(writeBytes(path, "no picture"));
    }
    Form1 &form = open(folder);
    // These checks hold for every row: a file that cannot be decoded still becomes the current
    // file, keeps the preview visible and leaves Run enabled.
    QCOMPARE(form.CurrentFile, path);
    QVERIFY(form.Pic2->isVisibleTo(&form));
    QVERIFY(form.Run->isEnabled());
    QCOMPARE(form.Pic2->BackColor(), QColor(Qt::black));
    const QImage shown = form.Pic2->Image();
    if (!topLeft.isValid()) {
        // The centre only has to lie between black and white, while the corner has to be the box's
        // own grey, 96. There are no picture colours to compare afterwards, so the row ends here.
        const QColor centre = Form1Fixture::centreOf(form.Pic2);
        QVERIFY2(centre.red() > 60 && centre.red() < 250, "no grey 'keine Vorschau' box");
        QVERIFY(near(shown.pixelColor(3, 3), QColor(96, 96, 96)));
        return;
    }
    QVERIFY2(near(shown.pixelColor(3, 3), topLeft), qPrintable(shown.pixelColor(3, 3).name()));
    // The last pixel is at width() - 1, so this point lies three pixels in from the right and
    // bottom edges, as (3, 3) does from the left and top.
    const QPoint corner(form.Pic2->width() - 4, form.Pic2->height() - 4);
    QVERIFY2(near(shown.pixelColor(corner), bottomRight),
             qPrintable(shown.pixelColor(corner).name()));
}

// A 20000 x 20000 picture previews at the box's size: decoded reduced, never whole, so the
// preview costs a fraction of the 1.6 GB the full picture would take.
void ListsTest::hugePicturePreviewsReduced()
{
    const QString folder = f->pictures.filePath("huge");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeGreyJpeg(folder + "/huge.jpg", 20000, 20000));
    Form1 &form = open(folder);
    QCOMPARE(form.CurrentFile, folder + "/huge.jpg");
    // A square picture in the 4:3 box keeps the height, centred.
    const PictureBox *pic = form.Pic2;
    // For a square picture the measure is (4 * 1) / (3 * 1), so the width is 3495 * 0.75 = 2621.25
    // and the left edge moves in by 436.875.
    const double v = 4.0 / 3.0;
    QCOMPARE(QRectF(pic->Left(), pic->Top(), pic->Width(), pic->Height()),
             QRectF(4800 + (3495 - 3495 / v) / 2, 360, 3495 / v, 2775));
    // Decoded at the size of its place in the preview, not at the file's.
    const qreal dpr = form.Pic1->devicePixelRatioF();
    // Pic1 holds the decoded picture. The source is square, so the preview's height serves for
    // both sides, multiplied by the screen's scale because the picture is measured in device
    // pixels.
    QCOMPARE(form.Pic1->Picture().size(), (QSizeF(pic->height(), pic->height()) * dpr).toSize());
    const QColor grey(128, 128, 128);
    QVERIFY(near(Form1Fixture::centreOf(pic), grey));
    QVERIFY(near(pic->Image().pixelColor(pic->width() - 2, pic->height() - 2), grey));

    const qint64 peak = peakResidentKiB();
    // The limit of 700 MiB is well below the 1.6 GB of a full decode, so decoding the picture
    // whole fails here. A peak of 0 fails as well, so that a missing reading does not pass for a
    // small one.
    QVERIFY2(peak > 0 && peak < 700 * 1024, qPrintable(QString("peak resident %1 KiB").arg(peak)));
}

void ListsTest::videoPreviewPlaysSilently()
{
    const QString folder = folderWith("video", 1);
    QFile video(folder + "/film.mpg");
    QVERIFY(video.open(QIODevice::WriteOnly) && video.write("x") > 0);
    video.close();
    Form1 &form = open(folder);
    // A portrait picture first, so the box has another shape when the video comes.
    QVERIFY(writeTestJpeg(folder + "/00.jpg", QSize(30, 40), Qt::green));
    QVERIFY(form.File1->setListIndex(0));
    // Forgets whatever the picture's preview sent, so that the list below holds the video's
    // commands alone.
    f->mci.clear();
    QVERIFY(form.File1->setListIndex(1));
    const QStringList sent = f->mci.commands();
    const QString open = "open " + shortPath(folder + "/film.mpg") + " alias VIDEO parent " +
                         QString::number(form.Pic2->hWnd()) + " style child";
    QVERIFY2(sent.contains(open), qPrintable(sent.join('\n')));
    // The order matters: the alias VIDEO exists only after "open", and the sound has to be off
    // before "play", which is the last command, or the preview would be heard.
    QVERIFY(sent.indexOf("set VIDEO audio all off") > sent.indexOf(open));
    QCOMPARE(sent.last(), QString("play VIDEO"));
    // A video takes the design box, whatever shape the picture before it had left.
    QCOMPARE(QRectF(form.Pic2->Left(), form.Pic2->Top(), form.Pic2->Width(), form.Pic2->Height()),
             QRectF(4800, 360, 3495, 2775));
    QVERIFY(form.Pic2->isVisibleTo(&form));
    QCOMPARE(form.CurrentFile, folder + "/film.mpg");
}

void ListsTest::typeFilterKeepsVideoPlaying()
{
    const QString folder = folderWith("filter", 3);
    QFile video(folder + "/film.mpg");
    QVERIFY(video.open(QIODevice::WriteOnly) && video.write("x") > 0);
    video.close();
    Form1 &form = open(folder);
    QCOMPARE(form.File1->toolTip(), QString("4 Dateien (Vorschau: klicken)"));
    // "film.mpg" sorts after 00.jpg to 02.jpg, so it is row 3.
    QVERIFY(form.File1->setListIndex(3));
    f->mci.clear();
    QTest::mouseClick(form.Typ[1], Qt::LeftButton);
    QCOMPARE(form.File1->ListCount(), 3);
    QCOMPARE(form.File1->toolTip(), QString("3 Dateien (Vorschau: klicken)"));
    // The filter takes the playing film out of the list, yet no command may be sent: the film is
    // neither stopped nor replaced by the first picture, and it stays the current file.
    QVERIFY2(f->mci.commands().isEmpty(), qPrintable(f->mci.commands().join('\n')));
    QCOMPARE(form.CurrentFile, folder + "/film.mpg");
    QTest::mouseClick(form.Typ[2], Qt::LeftButton);
    QCOMPARE(form.File1->ListCount(), 1);
    QCOMPARE(form.File1->toolTip(), QString("1 Datei (Vorschau: klicken)"));
    QTest::mouseClick(form.Typ[0], Qt::LeftButton);
    QCOMPARE(form.File1->ListCount(), 4);
}

// A folder from a phone and a camera: every picture and video is listed whatever its
// extension's case, "jpg" lists the pictures and "mpg" the videos; a Live Photo's clip, music
// and other files are not listed. A PNG previews as a picture, an MP4 plays as a video.
void ListsTest::mixedFolderListsEveryKind()
{
    const QString folder = f->pictures.filePath("mixed");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::green));
    QVERIFY(writeTestJpeg(folder + "/b.JPEG", QSize(40, 30), Qt::green));
    QVERIFY(writeTestPng(folder + "/c.png", QSize(40, 30), Qt::red));
    for (const char *name : {"d.mp4", "e.MOV", "f.MPG", "notes.txt", "song.mp3"})
        QVERIFY(writeBytes(folder + "/" + QLatin1String(name), "x"));
    QVERIFY(writeBytes(folder + "/IMG_1.HEIC", "picture"));
    // The clip has the base name of IMG_1.HEIC beside it and counts as part of that picture.
    // "e.MOV" has no such partner and is listed as a video.
    QVERIFY(writeBytes(folder + "/IMG_1.MOV", movieBytes(2000, "IMG_1.MOV")));
    Form1 &form = open(folder);
    // Reads the list afresh on each call, so it can be used after every click on a filter.
    const auto listed = [&] {
        QStringList names;
        for (int i = 0; i < form.File1->ListCount(); ++i)
            names << form.File1->List(i);
        return names;
    };
    QCOMPARE(listed(),
             (QStringList{"a.jpg", "b.JPEG", "c.png", "d.mp4", "e.MOV", "f.MPG", "IMG_1.HEIC"}));
    QCOMPARE(form.File1->toolTip(), QString("7 Dateien (Vorschau: klicken)"));
    QTest::mouseClick(form.Typ[1], Qt::LeftButton);
    QCOMPARE(listed(), (QStringList{"a.jpg", "b.JPEG", "c.png", "IMG_1.HEIC"}));
    QTest::mouseClick(form.Typ[2], Qt::LeftButton);
    QCOMPARE(listed(), (QStringList{"d.mp4", "e.MOV", "f.MPG"}));
    QTest::mouseClick(form.Typ[0], Qt::LeftButton);

    f->mci.clear();
    // With all kinds listed again, row 2 is c.png and row 3 is d.mp4; under the "mpg" filter these
    // rows would be other files or none.
    QVERIFY(form.File1->setListIndex(2));
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::red));
    QVERIFY(!f->mci.commands().join('\n').contains("open"));
    QVERIFY(form.File1->setListIndex(3));
    QVERIFY2(f->mci.commands().contains("open " + shortPath(folder + "/d.mp4") +
                                        " alias VIDEO parent " +
                                        QString::number(form.Pic2->hWnd()) + " style child"),
             qPrintable(f->mci.commands().join('\n')));
}

// Columns: the key typed and the subfolder that must then be the list's first visible row; an
// empty name means that the list must not move. The key finds names in either case, as "urlaub"
// and "Ziele" show.
void ListsTest::typeAheadScrollsFolder_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("top");
    QTest::newRow("U finds urlaub") << int(Qt::Key_U) << "urlaub";
    QTest::newRow("Z finds Ziele") << int(Qt::Key_Z) << "Ziele";
    QTest::newRow("A finds Alt") << int(Qt::Key_A) << "Alt";
    QTest::newRow("Q finds nothing") << int(Qt::Key_Q) << "";
}

void ListsTest::typeAheadScrollsFolder()
{
    QFETCH(int, key);
    QFETCH(QString, top);
    const QString folder = f->pictures.filePath("ahead");
    QStringList names{"Alt", "urlaub", "Ziele"};
    // Thirty more folders make the list longer than its window, so that it has room to scroll.
    // They begin with z too, so Z must stop at Ziele, the first match, and not at zz00.
    for (int i = 0; i < 30; ++i)
        names << QString("zz%1").arg(i, 2, 10, QChar('0'));
    for (const QString &name : names)
        QVERIFY(QDir().mkpath(folder + "/" + name));
    Form1 &form = open(folder);
    QCOMPARE(form.Dir1->ListCount(), 33);
    const QString before = form.Dir1->List(form.Dir1->TopIndex());
    QApplication::setActiveWindow(&form);
    form.Dir1->setFocus();
    QTest::keyClick(form.Dir1, Qt::Key(key));
    const QString shown = form.Dir1->List(form.Dir1->TopIndex());
    QCOMPARE(shown, top.isEmpty() ? before : folder + "/" + top);
    // The folder itself is not opened.
    QCOMPARE(form.Dir1->Path(), folder);
}

void ListsTest::singleClickOpensFolder()
{
    const QString parent = f->pictures.filePath("click");
    const QString child = folderWith("click/Sommer", 2);
    QVERIFY(!child.isEmpty());
    Form1 &form = open(parent);
    QCOMPARE(form.File1->ListCount(), 0);
    QCOMPARE(form.Dir1->List(0), child);
    // Subfolders count from 0, the open folder is -1 and the folder above it -2.
    QCOMPARE(form.Dir1->List(-1), parent);
    // Clicks the row of the given path, and returns false if the list has no such row.
    const auto clickRow = [&form](const QString &path) {
        for (int row = 0; row < form.Dir1->count(); ++row) {
            // The rows begin with the folders above, so the number of rows that are not subfolders
            // has to be taken off. With five rows and one subfolder, row 4 is index 0 and row 3,
            // the open folder, is index -1.
            const int index = row - (form.Dir1->count() - form.Dir1->ListCount());
            if (form.Dir1->List(index) == path) {
                const QRect rect = form.Dir1->visualItemRect(form.Dir1->item(row));
                form.Dir1->scrollToItem(form.Dir1->item(row));
                // The row's place is asked for again here, since scrollToItem() may have moved it
                // after the rectangle was taken.
                QTest::mouseClick(form.Dir1->viewport(), Qt::LeftButton, {},
                                  form.Dir1->visualItemRect(form.Dir1->item(row)).center());
                return rect.isValid();
            }
        }
        return false;
    };
    QVERIFY(clickRow(child));
    QCOMPARE(form.Dir1->Path(), child);
    QCOMPARE(form.File1->ListCount(), 2);
    QVERIFY(form.Run->isEnabled());
    // The entry above the folder is its parent: a click goes back up.
    QVERIFY(clickRow(parent));
    QCOMPARE(form.Dir1->Path(), parent);
    // The parent holds no pictures of its own, so going up turns Run off again.
    QVERIFY(!form.Run->isEnabled());
}

void ListsTest::goneFolderAndVolumeSayFehler()
{
    const QString parent = f->pictures.filePath("gone");
    const QString child = folderWith("gone/weg", 1);
    Form1 &form = open(parent);
    // Removed only after the panel has read the parent, so that the list still offers a folder
    // that no longer exists.
    QVERIFY(QDir(child).removeRecursively());
    DialogScript dialogs;
    // The child is the only subfolder and therefore the last row. Selecting the row does not open
    // it here; the handler is called directly for that.
    form.Dir1->setCurrentRow(form.Dir1->count() - 1);
    form.Dir1_Click();
    QCOMPARE(form.Dir1->Path(), parent);
    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().last().title, QString(" Fehler"));

    // A volume that was pulled out: the drive list keeps it, the folder list stays.
    form.Drive1->addItem("/media/stick [STICK]", f->pictures.filePath("stick-gone"));
    // Choosing the entry is what makes the panel try the volume. One message more is expected, two
    // in all, and the folder list stays on the last folder that worked while the drive list shows
    // the new choice.
    form.Drive1->setCurrentIndex(form.Drive1->count() - 1);
    QCOMPARE(dialogs.requests().size(), 2);
    QCOMPARE(dialogs.requests().last().title, QString(" Fehler"));
    QCOMPARE(dialogs.requests().last().buttons, int(vbExclamation));
    QCOMPARE(form.Dir1->Path(), parent);
    QCOMPARE(form.Drive1->Drive(), QString("/media/stick [STICK]"));
}

void ListsTest::unreadableAndOddNames()
{
    const QString folder = folderWith("odd", 2);
    // A subfolder whose name is not UTF-8, and one that may not be read.
    const QByteArray raw = QFile::encodeName(folder) + "/bad\xff\xfename";
    // Made with the system call because the bytes FF and FE never occur in UTF-8, so an ordinary
    // QString path could not name this folder.
    QCOMPARE(::mkdir(raw.constData(), 0755), 0);
    QVERIFY(QDir().mkpath(folder + "/geheim"));
    QVERIFY(writeTestJpeg(folder + "/geheim/x.jpg", QSize(40, 30), Qt::red));
    // The rights are taken away after the picture is written, since nothing could be put into the
    // folder afterwards.
    QCOMPARE(::chmod(QFile::encodeName(folder + "/geheim").constData(), 0), 0);
    Form1 &form = open(folder);
    QCOMPARE(form.File1->ListCount(), 2);
    QVERIFY(form.Dir1->ListCount() >= 1);
    QStringList shown;
    for (int i = 0; i < form.Dir1->ListCount(); ++i) {
        // The listed path has to lead back to a real folder on the disk, even where the name shown
        // contains replacement characters.
        QVERIFY(fileStatus(form.Dir1->List(i)).isDir);
        // The reverse of the row sum in singleClickOpensFolder(): the rows of the folders above
        // are added to the subfolder's index.
        shown << form.Dir1->item(form.Dir1->count() - form.Dir1->ListCount() + i)->text();
    }
    // The odd folder is listed by its bytes and shown with the replacement character.
    QVERIFY2(shown.contains(u"bad\uFFFD\uFFFDname"_qs), qPrintable(shown.join(", ")));
    QVERIFY(form.Dir1->setPath(pathFromBytes(raw)));
    QCOMPARE(form.Dir1->Path(), pathFromBytes(raw));
    QVERIFY(form.Dir1->setPath(folder));
    // Opening a folder that may not be read still succeeds; its file list is just empty for an
    // ordinary user.
    QVERIFY(form.Dir1->setPath(folder + "/geheim"));
    QVERIFY(form.File1->ListCount() <= 1); // root reads it anyway
    (void)::chmod(QFile::encodeName(folder + "/geheim").constData(), 0755);
    // QTemporaryDir cannot name the odd folder, so it would stay behind.
    QCOMPARE(::rmdir(raw.constData()), 0);
}

// The panel is made of widgets, so the test needs the QApplication that this macro sets up.
QTEST_MAIN(ListsTest)
#include "tst_lists.moc"
