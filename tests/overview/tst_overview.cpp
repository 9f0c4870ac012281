// SPDX-License-Identifier: GPL-3.0-or-later
// The overview window over real folders: the build and its thumbnails, the cache, videos,
// locked pictures, files that cannot be read, the tooltips, drags and drops made with the
// mouse and what a drag shows, clicks that change nothing, the edit menu on a thumbnail and on
// the background, and Esc with and without unsaved changes.

#include "app/module1.h"
#include "app/settingsfile.h"
#include "edit/form3.h"
#include "meta/pictures.h"
#include "overview/clstt.h"
#include "overview/dragmarker.h"
#include "overview/form2.h"
#include "overview/musicpanel.h"
#include "overview/thumbnailloader.h"
#include "panel/form1.h"
#include "platform/dateformats.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/overviewfixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <optional>

namespace {

// Fills `folder` up to `count` pictures named by their number with `digits` digits
// ("0007.jpg"): every name not there yet becomes a copy of `model` (made quickly).
bool fillWithCopies(const QString &folder, const QString &model, int count, int digits)
{
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QString("/%1.jpg").arg(i, digits, 10, QChar('0'));
        if (!QFileInfo::exists(path) && !QFile::copy(folder + "/" + model, path))
            return false;
    }
    return true;
}

// The colour at a fraction of a box's image.
QColor colourAt(const PictureBox *box, double x, double y)
{
    // Both fractions run from 0 to 1, so the probes in the tests do not depend on the screen or
    // cell size.
    return colourAt(box->Image(), x, y);
}

// The fixed 60 by 40 pixels and single colour let a bitmap made by a test be told from one saved
// by the build, which has the size of a cell.
bool writeBitmap(const QString &path, const QColor &colour)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "BMP");
}

// Hidden files and folders are included. A folder that does not exist gives an empty list too, so
// an empty result does not tell a missing "Mini" from an empty one.
QStringList allNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Presses the left button in the middle of thumbnail `source` and moves the mouse in eight
// small moves to the middle of thumbnail `target`, the button still down; where it ended, in
// the source's coordinates.
QPoint pressAndMove(Form2 &overview, int source, int target)
{
    PictureBox *from = overview.Pic[source];
    const QPoint start = from->rect().center();
    const QPoint end = from->mapFromGlobal(
        overview.Pic[target]->mapToGlobal(overview.Pic[target]->rect().center()));
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(from, start + (end - start) * step / 8);
    return end;
}

// A drag in small moves from thumbnail `source`, released over thumbnail `target`.
void dragThumbnail(Form2 &overview, int source, int target)
{
    const QPoint end = pressAndMove(overview, source, target);
    QTest::mouseRelease(overview.Pic[source], Qt::LeftButton, {}, end);
}

// How many pixels of the window show the colour that marks a drop's place.
int dropMarkPixels(const QImage &shot, const QRect &area)
{
    return countColour(shot, area, DropMarkColor, 30);
}

} // namespace

class OverviewTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once, and init and cleanup around each test and each row of a
    // data table.
    void initTestCase();
    void init();
    void cleanup();

    void gridOfThumbnails();
    void picturesByTheAspectRule();
    void cacheFillsItselfOnlyWhenInUse();
    void cachedBitmapAndLockLine();
    void unreadableFilesStayEmpty();
    void videoFrameAndMark();
    void cachedVideoIsTheBitmapAlone();
    void sharedBaseNameNeverShowsTheOther();
    void tooltips();
    void dragAndDrop_data();
    void dragAndDrop();
    void dragShowsCopyAndTarget();
    void clickAndDoubleClickChangeNothing();
    void escAsksBeforeUnsavedWorkIsLost_data();
    void escAsksBeforeUnsavedWorkIsLost();
    void editMenuOnThumbnail();
    void editMenuInReadOnlyFolder();
    void backgroundMenu();
    void musicPanel();
    void escDuringAndAfterBuild();
    void usersTestFileUntouched();
    void thousandPictures();
    void scrolledGridKeepsItsControlsOverTheWindow();
    void farThumbnailsLetGoAndComeBack();
    void buildGoesOnBehindTheWindow();

private:
    // True only if the overview has opened and the panel has left the screen.
    [[nodiscard]] bool openOverview(Form1 &panel);

    // Built once and shared by the tests. Its process and mci members are renewed for each of
    // them.
    std::optional<OverviewFixture> m_fixture;
};

void OverviewTest::initTestCase()
{
    m_fixture.emplace();
}

void OverviewTest::init()
{
    // New recorders for each test, so that no command or program end of an earlier test is
    // counted.
    m_fixture->process.emplace();
    m_fixture->mci.emplace();
}

void OverviewTest::cleanup()
{
    // A build cut short by the test is ended the way the user ends it.
    Form2 &overview = Form2::instance();
    if (overview.isVisible() && overview.BuildDone != 1)
        QTest::keyClick(&overview, Qt::Key_Escape);
    // The windows close before the recorders go, so whatever closing sends still reaches a
    // recorder and not the real media layer or program exit.
    m_fixture->close();
    m_fixture->mci.reset();
    m_fixture->process.reset();
}

bool OverviewTest::openOverview(Form1 &panel)
{
    return openOverviewFrom(panel) && !panel.isVisible();
}

void OverviewTest::gridOfThumbnails()
{
    const QString folder = m_fixture->makeFolder({{"1.jpg", Qt::red},
                                                  {"2.jpg", Qt::green},
                                                  {"3.jpg", Qt::blue},
                                                  {"4.jpg", Qt::yellow},
                                                  {"5.jpg", Qt::cyan}});
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    QCOMPARE(overview.windowTitle(), QString("   Übersicht"));
    QVERIFY(overview.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(overview.geometry(), overview.screen()->availableGeometry());
    QCOMPARE(PictureCount, 5);
    QCOMPARE(overview.Pic.size(), 5);
    // Columns are the smallest number whose square holds all pictures: 2 × 2 is too small for
    // five, so the grid is 3 × 3.
    QCOMPARE(overview.grid().columns, 3);
    const QSize cell(overview.width() / 3, overview.height() / 3);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < 5; ++i) {
        // Filled row by row: picture 4 is in column 4 % 3 = 1 and row 4 / 3 = 1.
        QCOMPARE(overview.Pic[i]->geometry(),
                 QRect(QPoint(i % 3 * cell.width(), i / 3 * cell.height()), cell));
        QVERIFY(overview.Pic[i]->isVisible());
        QVERIFY2(nearColour(colourAt(overview.Pic[i], 0.5, 0.5), colours[i]),
                 qPrintable(QString::number(i)));
        QCOMPARE(Pictures[i].FilePath, folder + QString("/%1.jpg").arg(i + 1));
    }
    // The model is longer than the number of pictures by two entries, so loops over pictures must
    // go by PictureCount and not by the size of the list.
    QCOMPARE(Pictures.size(), 7);
    // The rest of the window shows its background.
    const QImage shot = overview.grab().toImage();
    // The lower right cell belongs to no picture when five share nine cells.
    QVERIFY(nearColour(shot.pixelColor(shot.width() - 2, shot.height() - 2), Form2::BackgroundColor,
                       3));
    // The window's helper box and the music panel must not be left showing once the build is done.
    QVERIFY(overview.Pic2->isHidden());
    QVERIFY(!overview.Music->isShown());
}

void OverviewTest::picturesByTheAspectRule()
{
    const QString folder = m_fixture->root.filePath("aspect");
    QVERIFY(QDir().mkpath(folder));
    // Sides of 3 to 1 leave bars wide enough to be hit by probes near the edge, whatever shape the
    // cell has on this screen.
    QVERIFY(writeTestJpeg(folder + "/1-wide.jpg", QSize(300, 100), Qt::red));
    QVERIFY(writeTestJpeg(folder + "/2-tall.jpg", QSize(100, 300), Qt::green));
    // A picture stored lying, to be turned upright by its EXIF orientation (6: turn right).
    QImage lying(300, 100, QImage::Format_RGB32);
    lying.fill(Qt::blue);
    QVERIFY(writeJpegWithOrientation(folder + "/3-turned.jpg", lying, 6));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    const QColor grey = Form2::BackgroundColor;
    // Wide: full width, centred vertically.
    const PictureBox *wide = overview.Pic[0];
    // Red close to the left edge proves the full width, and grey at 5 % and 95 % of the height
    // proves bars above and below.
    QVERIFY(nearColour(colourAt(wide, 0.02, 0.5), Qt::red));
    QVERIFY(nearColour(colourAt(wide, 0.5, 0.05), grey, 5));
    QVERIFY(nearColour(colourAt(wide, 0.5, 0.95), grey, 5));
    // Tall, and the turned one: full height, centred horizontally.
    for (const int i : {1, 2}) {
        // Picture 2 is stored 300 wide and 100 high. If its orientation were ignored it would fill
        // the width, and the grey probes at the sides would find blue.
        const PictureBox *tall = overview.Pic[i];
        QVERIFY(
            nearColour(colourAt(tall, 0.5, 0.02), i == 1 ? QColor(Qt::green) : QColor(Qt::blue)));
        QVERIFY(nearColour(colourAt(tall, 0.05, 0.5), grey, 5));
        QVERIFY(nearColour(colourAt(tall, 0.95, 0.5), grey, 5));
    }
}

void OverviewTest::cacheFillsItselfOnlyWhenInUse()
{
    const QString folder =
        m_fixture->makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    // No "Mini", then an empty "Mini": nothing is saved and the cache can be made.
    for (const bool emptyFolder : {false, true}) {
        if (emptyFolder)
            QVERIFY(QDir().mkpath(folder + "/Mini"));
        Form1 &panel = panelOn(folder);
        QVERIFY(openOverview(panel));
        // In the first round the folder is missing and in the second it is empty. The list is
        // empty for both, so this shows that nothing was saved.
        QCOMPARE(allNames(folder + "/Mini"), QStringList());
        // While no cache is in use, the menu offers to make one and has nothing to delete: Mmin
        // can be chosen and is unchecked, MminL is disabled.
        QVERIFY(Form3::instance().Mmin->isEnabled());
        QVERIFY(!Form3::instance().Mmin->isChecked());
        QVERIFY(!Form3::instance().MminL->isEnabled());
        // Back to the panel, so that the next round opens the overview afresh and looks at the
        // folder again.
        Form2::instance().backToPanel();
    }
    // One bitmap in "Mini": the build saves the others, of the cell's size.
    QVERIFY(writeBitmap(folder + "/Mini/b.bmp", Qt::magenta));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    QCOMPARE(allNames(folder + "/Mini"), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
    const QImage saved(folder + "/Mini/a.bmp");
    // Saved in device pixels: the cell's size is multiplied by the screen's scale, so cached
    // thumbnails stay sharp on a scaled display.
    QCOMPARE(saved.size(), overview.grid().cell * overview.devicePixelRatioF());
    QVERIFY(nearColour(saved.pixelColor(saved.width() / 2, saved.height() / 2), Qt::red));
    // With a cache in use the menu is the other way round: making one is checked and disabled,
    // deleting it is possible.
    QVERIFY(!Form3::instance().Mmin->isEnabled());
    QVERIFY(Form3::instance().Mmin->isChecked());
    QVERIFY(Form3::instance().MminL->isEnabled());
}

void OverviewTest::cachedBitmapAndLockLine()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}});
    QVERIFY(QDir().mkpath(folder + "/Mini"));
    // The cached bitmap is blue while its picture is red, so the colour tells which of the two was
    // shown.
    QVERIFY(writeBitmap(folder + "/Mini/a.bmp", Qt::blue));
    QVERIFY(setHidden(folder + "/a.jpg", true));
    QVERIFY(setHidden(folder + "/b.jpg", true));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    // Locked pictures are listed from now on.
    QVERIFY(panel.File1->Hidden());
    QCOMPARE(PictureCount, 2);
    Form2 &overview = Form2::instance();
    for (const int i : {0, 1}) {
        // Yellow on the diagonal, over the cached bitmap as over the decoded picture.
        const QImage image = overview.Pic[i]->Image();
        const QPoint middle(image.width() / 2, image.height() / 2);
        // A square of five by five pixels around the middle, where the diagonal must pass. The
        // tolerance allows for smoothed edges of the line.
        QVERIFY2(countColour(image, QRect(middle - QPoint(2, 2), QSize(5, 5)), Qt::yellow, 60) > 0,
                 qPrintable(QString::number(i)));
    }
    // This probe lies off the lock line. Blue shows that a came from its bitmap, green that b was
    // decoded from the file.
    QVERIFY(nearColour(colourAt(overview.Pic[0], 0.15, 0.15), Qt::blue));
    QVERIFY(nearColour(colourAt(overview.Pic[1], 0.15, 0.15), Qt::green));
    // The bitmap saved for b has no lock line: it is saved before the line is drawn.
    const QImage saved(folder + "/Mini/b.bmp");
    // If the line were saved with the bitmap, an unlocked picture would go on looking locked for
    // as long as the cache is used.
    QCOMPARE(countColour(saved, saved.rect(), Qt::yellow, 60), 0);
}

void OverviewTest::unreadableFilesStayEmpty()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"d.jpg", Qt::green}});
    // A JPEG start marker and an APP0 marker, then text.
    QVERIFY(writeBytes(folder + "/b.jpg", QByteArray("\xff\xd8\xff\xe0 not a picture")));
    QVERIFY(writeTestJpeg(folder + "/c.jpg", QSize(40, 30), Qt::blue));
    QVERIFY(QDir().mkpath(folder + "/Mini"));
    QVERIFY(writeBytes(folder + "/Mini/c.bmp", "BM but not a bitmap"));
    QVERIFY(writeBitmap(folder + "/Mini/zz.bmp", Qt::black)); // the cache is in use
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    QVERIFY(nearColour(colourAt(overview.Pic[0], 0.5, 0.5), Qt::red));
    QVERIFY(nearColour(colourAt(overview.Pic[1], 0.5, 0.5), Form2::BackgroundColor, 3));
    // A cached bitmap that cannot be read is drawn anew from the picture, and replaced.
    QVERIFY(nearColour(colourAt(overview.Pic[2], 0.5, 0.5), Qt::blue));
    QVERIFY(nearColour(colourAt(overview.Pic[3], 0.5, 0.5), Qt::green));
    // Nothing was saved for the damaged JPEG.
    QCOMPARE(allNames(folder + "/Mini"), QStringList({"a.bmp", "c.bmp", "d.bmp", "zz.bmp"}));
    const QImage c(folder + "/Mini/c.bmp");
    QVERIFY(!c.isNull() && nearColour(colourAt(c, 0.5, 0.5), Qt::blue));
}

void OverviewTest::videoFrameAndMark()
{
    m_fixture->mci.reset(); // real media
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::green}});
    QVERIFY(makeTestVideo(folder + "/b.mpg", 1.0));
    // A file that is no video: no frame, only the mark.
    QVERIFY(writeBytes(folder + "/c.mpg", "not a video"));
    QVERIFY(QDir().mkpath(folder + "/Mini"));
    // One bitmap puts the cache in use, so the build also tries to save thumbnails for the two
    // videos.
    QVERIFY(writeBitmap(folder + "/Mini/a.bmp", Qt::green));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    for (const int i : {1, 2}) {
        const QImage image = overview.Pic[i]->Image();
        // The mark is looked for in the upper left ninth of the thumbnail. It must be there with a
        // frame and without one.
        const QRect corner(0, 0, image.width() / 3, image.height() / 3);
        QVERIFY2(countColour(image, corner, Qt::red, 60) > 5, qPrintable(QString::number(i)));
    }
    // The real video's first frame fills its thumbnail; the other stays empty.
    QVERIFY(!nearColour(colourAt(overview.Pic[1], 0.6, 0.7), Form2::BackgroundColor, 10));
    QVERIFY(nearColour(colourAt(overview.Pic[2], 0.6, 0.7), Form2::BackgroundColor, 3));
    // A frame is worth saving, but an empty thumbnail is not: a bitmap saved for c would hide the
    // file's real state at the next opening.
    QVERIFY(QFileInfo::exists(folder + "/Mini/b.bmp"));
    QVERIFY(!QFileInfo::exists(folder + "/Mini/c.bmp"));
}

void OverviewTest::cachedVideoIsTheBitmapAlone()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::green}});
    QVERIFY(writeBytes(folder + "/b.mpg", "a video"));
    QVERIFY(writeBytes(folder + "/c.mpg", "another video"));
    QVERIFY(QDir().mkpath(folder + "/Mini"));
    QVERIFY(writeBitmap(folder + "/Mini/b.bmp", Qt::blue));
    // The start of the one open command expected, for the video without a bitmap. The number of
    // the parent window follows it and is checked on its own.
    const QString openC = "open " + shortPath(folder + "/c.mpg") + " alias VIDEO parent ";
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    // b from its bitmap alone: no media command, no further mark.
    QStringList opens = m_fixture->mci->commands().filter("open ");
    QCOMPARE(opens.size(), 1);
    QVERIFY2(opens[0].startsWith(openC) && opens[0].endsWith(" style child"), qPrintable(opens[0]));
    // Counted by blanks from 0, the fields are open, path, alias, VIDEO, parent and then the
    // window number in field 5. This holds only while the short path has no blank in it.
    QCOMPARE(opens[0].section(' ', 5, 5).toInt(), overview.Pic5->hWnd());
    const QImage b = overview.Pic[1]->Image();
    // No red anywhere: the mark is not drawn over a cached bitmap.
    QCOMPARE(countColour(b, b.rect(), Qt::red, 60), 0);
    QVERIFY(nearColour(colourAt(overview.Pic[1], 0.5, 0.5), Qt::blue));
}

// Two pictures of one base name would share one bitmap in "Mini": neither is saved there,
// and one found there (left by an earlier program) is drawn for neither.
void OverviewTest::sharedBaseNameNeverShowsTheOther()
{
    const QString folder = m_fixture->makeFolder(
        {{"IMG_1.jpg", Qt::red}, {"IMG_1.jpeg", Qt::green}, {"c.jpg", Qt::blue}});
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form3 &edit = Form3::instance();
    QVERIFY(edit.Mmin->isEnabled());
    edit.Mmin->trigger();
    QCOMPARE(allNames(folder + "/Mini"), QStringList({"c.bmp"}));
    Form2::instance().backToPanel();

    QVERIFY(writeBitmap(folder + "/Mini/IMG_1.bmp", Qt::magenta));
    QVERIFY(openOverview(panelOn(folder)));
    Form2 &overview = Form2::instance();
    QCOMPARE(Pictures[1].FilePath, folder + "/IMG_1.jpeg");
    QVERIFY(nearColour(colourAt(overview.Pic[0], 0.5, 0.5), Qt::blue));
    QVERIFY(nearColour(colourAt(overview.Pic[1], 0.5, 0.5), Qt::green));
    QVERIFY(nearColour(colourAt(overview.Pic[2], 0.5, 0.5), Qt::red));
    QVERIFY(nearColour(QImage(folder + "/Mini/IMG_1.bmp").pixelColor(5, 5), Qt::magenta));
}

void OverviewTest::tooltips()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}});
    QVERIFY(writeBytes(folder + "/c.MPG", "video"));
    QVERIFY(writeBytes(folder + "/Fotoreel.txt", "a Urlaub *M=Sommer\r\n"
                                                 "b  *E=C *P=5 \r\n"
                                                 "c Am Strand\r\n"));
    const QDateTime date(QDate(2003, 12, 24), QTime(18, 30));
    for (const QString name : {"a.jpg", "b.jpg", "c.MPG"}) {
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(date, QFileDevice::FileModificationTime));
    }
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    const QString head = "\rMittwoch, 24. Dezember 2003, 18:30";
    QCOMPARE(overview.Tips->ToolText(overview.Pic[0]), "a" + head + "\rUrlaub\rMusik: Sommer");
    QCOMPARE(overview.Tips->ToolText(overview.Pic[1]),
             "b" + head + "\rPause:5 s    nächster Effekt:C");
    QCOMPARE(overview.Tips->ToolText(overview.Pic[2]), "c" + head + "\r[Video]");
    // The pause's two characters come from the line before its blanks are removed.
    QCOMPARE(Pictures[1].Settings, QString("*E=C *P=5"));
    QCOMPARE(Pictures[2].Settings, QString("Am Strand"));
    QCOMPARE(overview.Tips->MaxTipWidth(), 240);
    QCOMPARE(overview.Tips->DelayTime(clstt::AutoPop), 10000);
}

void OverviewTest::dragAndDrop_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("0 onto 3") << 0 << 3 << QList<int>{1, 2, 3, 0, 4};
    QTest::newRow("4 onto 1") << 4 << 1 << QList<int>{0, 4, 1, 2, 3};
}

void OverviewTest::dragAndDrop()
{
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(QList<int>, order);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta, Qt::cyan};
    const QString folder = m_fixture->makeFolder({{"0.jpg", colours[0]},
                                                  {"1.jpg", colours[1]},
                                                  {"2.jpg", colours[2]},
                                                  {"3.jpg", colours[3]},
                                                  {"4.jpg", colours[4]}});
    QVERIFY(writeBytes(folder + "/Fotoreel.txt", "2 Zwei\r\n"));
    QVERIFY(setHidden(folder + "/0.jpg", true));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    QVERIFY(!Form3::instance().Msav->isEnabled());
    dragThumbnail(overview, source, target);

    QCOMPARE(CurrentPicture, source);
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(Pictures[k].FilePath, folder + QString("/%1.jpg").arg(order[k]));
        QVERIFY2(nearColour(colourAt(overview.Pic[k], 0.5, 0.2), colours[order[k]]),
                 qPrintable(QString::number(k)));
        // The lock line travels with its picture.
        const QImage image = overview.Pic[k]->Image();
        const QPoint middle(image.width() / 2, image.height() / 2);
        QCOMPARE(countColour(image, QRect(middle - QPoint(2, 2), QSize(5, 5)), Qt::yellow, 60) > 0,
                 order[k] == 0);
        // Every thumbnail has its plain tooltip now.
        QVERIFY(overview.Tips->ToolText(overview.Pic[k]).isEmpty());
        const QString plain = order[k] == 2
                                  ? QString("Zwei")
                                  : formatDateTime(QFileInfo(Pictures[k].FilePath).lastModified(),
                                                   DateStyle::LongDate);
        QCOMPARE(overview.Pic[k]->toolTip(), plain);
    }
    QCOMPARE(Pictures[order.indexOf(2)].Settings, QString("Zwei"));
    QCOMPARE(overview.Tips->ToolCount(), 0);
    QVERIFY(Form3::instance().Msav->isEnabled());
    // A release over the background is no drop.
    Form3::instance().Msav->setEnabled(false);
    QTest::mousePress(overview.Pic[0], Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(overview.Pic[0], Qt::LeftButton, {},
                        overview.Pic[0]->mapFromGlobal(overview.mapToGlobal(
                            QPoint(overview.width() - 2, overview.height() - 2))));
    QVERIFY(!Form3::instance().Msav->isEnabled());
    // A new opening starts from the files, whatever the drops gave the boxes.
    overview.backToPanel();
    QVERIFY(openOverview(panel));
    for (int k = 0; k < 5; ++k)
        QVERIFY(nearColour(colourAt(overview.Pic[k], 0.5, 0.2), colours[k]));
}

void OverviewTest::dragShowsCopyAndTarget()
{
    // Four pictures of one colour each fill 2 × 2 cells.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta};
    const QString folder = m_fixture->makeFolder(
        {{"0.jpg", colours[0]}, {"1.jpg", colours[1]}, {"2.jpg", colours[2]}, {"3.jpg", colours[3]}});
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    const QRect target = overview.Pic[3]->geometry();
    const int frame = DragMarker::FrameWidth;
    const QRegion band = QRegion(target) - QRegion(target.adjusted(frame, frame, -frame, -frame));

    // Still over its own place: the copy follows, no place is framed.
    PictureBox *from = overview.Pic[0];
    QTest::mousePress(from, Qt::LeftButton, {}, from->rect().center());
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(from, from->rect().center() + QPoint(10 * step, 5 * step));
    QImage shot = overview.grab().toImage();
    QCOMPARE(dropMarkPixels(shot, shot.rect()), 0);

    // Over the last thumbnail: its frame, and a small translucent copy under the pointer.
    const QPoint end = from->mapFromGlobal(overview.Pic[3]->mapToGlobal(
        overview.Pic[3]->rect().center()));
    const QPoint start = from->rect().center() + QPoint(40, 20);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(from, start + (end - start) * step / 8);
    shot = overview.grab().toImage();
    shot.save(QDir::temp().filePath("fotoreel-overview-middrag.png"));
    int framed = 0;
    for (const QRect &rect : band)
        framed += dropMarkPixels(shot, rect);
    int bandArea = 0;
    for (const QRect &rect : band)
        bandArea += rect.width() * rect.height();
    QVERIFY2(framed > bandArea * 9 / 10, qPrintable(QString("%1 of %2").arg(framed).arg(bandArea)));
    QCOMPARE(dropMarkPixels(shot, shot.rect()), framed);
    const QPoint pointer = target.center();
    // Red at 65 % over magenta.
    QVERIFY2(nearColour(shot.pixelColor(pointer), QColor(255, 0, 89), 20),
             qPrintable(shot.pixelColor(pointer).name()));
    const QSize copy = DragMarker::MaxCopySize;
    QVERIFY(nearColour(shot.pixelColor(pointer + QPoint(copy.width() / 2 + 10, 0)), Qt::magenta));

    // The release drops it there and takes the marks away.
    QTest::mouseRelease(from, Qt::LeftButton, {}, end);
    shot = overview.grab().toImage();
    QCOMPARE(dropMarkPixels(shot, shot.rect()), 0);
    QVERIFY(nearColour(shot.pixelColor(pointer), Qt::red));
    QCOMPARE(Pictures[3].FilePath, folder + "/0.jpg");
}

void OverviewTest::clickAndDoubleClickChangeNothing()
{
    const QString folder = m_fixture->makeFolder(
        {{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    QVERIFY(writeBytes(folder + "/Fotoreel.txt", "b Zwei\r\n"));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    Form3 &edit = Form3::instance();
    const auto unchanged = [&] {
        QCOMPARE(overview.Tips->ToolCount(), 3);
        for (int k = 0; k < 3; ++k) {
            QVERIFY(!overview.Tips->ToolText(overview.Pic[k]).isEmpty());
            QCOMPARE(Pictures[k].FilePath, folder + "/" + QChar('a' + k) + ".jpg");
        }
        QVERIFY(!edit.Msav->isEnabled());
        const QImage shot = overview.grab().toImage();
        QCOMPARE(dropMarkPixels(shot, shot.rect()), 0);
    };
    // A tap: press and release back to back.
    QTest::mouseClick(overview.Pic[1], Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(CurrentPicture, 1);
    unchanged();
    QTest::mouseDClick(overview.Pic[2], Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(overview.enlargedShown());
    unchanged();

    // Esc closes the view alone; then, with nothing to save, it leaves without a question.
    DialogScript dialogs;
    QTest::keyClick(&overview, Qt::Key_Escape);
    QVERIFY(!overview.enlargedShown());
    QVERIFY(overview.isVisible());
    QTest::keyClick(&overview, Qt::Key_Escape);
    QVERIFY(panel.isVisible());
    QVERIFY(!overview.isVisible());
    QVERIFY(dialogs.requests().isEmpty());
}

void OverviewTest::escAsksBeforeUnsavedWorkIsLost_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("cancel") << int(vbCancel);
    QTest::newRow("no") << int(vbNo);
    QTest::newRow("yes") << int(vbYes);
}

void OverviewTest::escAsksBeforeUnsavedWorkIsLost()
{
    QFETCH(int, answer);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    const QString folder = m_fixture->makeFolder(
        {{"0.jpg", colours[0]}, {"1.jpg", colours[1]}, {"2.jpg", colours[2]}});
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    dragThumbnail(overview, 0, 2);
    const QList<int> order{1, 2, 0};
    QVERIFY(Form3::instance().Msav->isEnabled());

    DialogScript dialogs;
    dialogs.answerMessage(answer);
    dialogs.answerInput("Rom");
    m_fixture->process->clear();
    QTest::keyClick(&overview, Qt::Key_Escape);
    const QList<DialogRequest> asked = dialogs.requests(DialogRequest::Message);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].prompt, QString("Änderungen speichern ?"));
    QCOMPARE(asked[0].title, QString(" Bearbeiten beenden"));
    QCOMPARE(asked[0].buttons, int(vbYesNoCancel | vbQuestion));

    const QStringList before{"0.jpg", "1.jpg", "2.jpg"};
    switch (answer) {
    case vbCancel:
        // Still in the overview, the new order kept and still to be saved.
        QVERIFY(overview.isVisible() && !panel.isVisible());
        for (int k = 0; k < 3; ++k)
            QCOMPARE(Pictures[k].FilePath, folder + QString("/%1.jpg").arg(order[k]));
        QVERIFY(Form3::instance().Msav->isEnabled());
        QCOMPARE(allNames(folder), before);
        QVERIFY(m_fixture->process->starts().isEmpty());
        break;
    case vbNo:
        QVERIFY(!overview.isVisible() && panel.isVisible());
        QCOMPARE(allNames(folder), before);
        QVERIFY(m_fixture->process->starts().isEmpty());
        QVERIFY(!m_fixture->process->ended());
        break;
    default:
        // Saved in the new order, then the restart into the panel as "Beenden (zurück)" does.
        for (int k = 0; k < 3; ++k) {
            const QString saved = folder + QString("/Rom%1.jpg").arg(k + 1, 3, 10, QChar('0'));
            QVERIFY(nearColour(colourAt(QImage(saved), 0.5, 0.5), colours[order[k]]));
        }
        QCOMPARE(m_fixture->process->starts().size(), 1);
        QVERIFY(m_fixture->process->starts()[0].startsWith(folder));
        QVERIFY(m_fixture->process->starts()[0].contains(" L="));
        QVERIFY(m_fixture->process->ended());
        Form3::instance().Msav->setEnabled(false);
        break;
    }
}

void OverviewTest::editMenuOnThumbnail()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"c.jpg", Qt::blue}});
    QVERIFY(writeBytes(folder + "/b.mpg", "video"));
    QVERIFY(setHidden(folder + "/c.jpg", true));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    QCOMPARE(FolderWritable, 1);
    Form2 &overview = Form2::instance();
    Form3 &edit = Form3::instance();
    // Opens the pop-up near the thumbnail's corner, checks that the press chose this picture, and
    // hides the menu again, as an open pop-up would catch the next click. The state of the entries
    // can be read afterwards.
    const auto rightClick = [&](int i) {
        QTest::mouseClick(overview.Pic[i], Qt::RightButton, {}, QPoint(5, 5));
        QTRY_VERIFY(edit.Mform->isVisible());
        QCOMPARE(CurrentPicture, i);
        edit.Mform->hide();
    };
    // The video: no settings, no editor.
    rightClick(1);
    // The names sort as a.jpg, b.mpg, c.jpg, so index 1 is the video and index 2 the locked
    // picture.
    QVERIFY(!edit.Munt->isVisible());
    QVERIFY(!edit.Mbear->isVisible());
    QVERIFY(edit.Mdel->isVisible() && edit.Mdel->isEnabled());
    QVERIFY(edit.Msperr->isEnabled() && !edit.Mfrei->isEnabled());
    QCOMPARE(edit.Mform->defaultAction(), edit.Mab);
    // The pressed thumbnail lost its rich tip for the plain one.
    QVERIFY(overview.Tips->ToolText(overview.Pic[1]).isEmpty());
    QVERIFY(!overview.Pic[1]->toolTip().isEmpty());
    // Only the pressed thumbnail changes its tip; the others keep the rich one, unlike after a
    // drop.
    QVERIFY(!overview.Tips->ToolText(overview.Pic[0]).isEmpty());
    // The locked picture: free, not lock.
    rightClick(2);
    QVERIFY(edit.Munt->isVisible() && edit.Mbear->isVisible());
    QVERIFY(!edit.Msperr->isEnabled() && edit.Mfrei->isEnabled());
    // A picture marked for deletion: nothing that changes it.
    Pictures[0].Settings = DeletionMark;
    // The menu works out its entries when it opens, so a mark set in the model just before counts.
    // Looking at the picture and its information stays possible.
    rightClick(0);
    for (QAction *action : {edit.Mdel, edit.Munt, edit.Msperr, edit.Mfrei})
        QVERIFY(!action->isEnabled());
    QVERIFY(edit.Mvor->isEnabled() && edit.Minf->isEnabled());
}

void OverviewTest::editMenuInReadOnlyFolder()
{
    const QString source = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    const QString mount = m_fixture->root.filePath("readonly-view");
    QVERIFY(QDir().mkpath(mount));
    // Without the rights or tools for a mount the case cannot be built, so it is skipped and does
    // not fail.
    if (!bindMount(source, mount, true))
        QSKIP("no read-only mount (bindfs, /dev/fuse or root rights missing)");
    // Runs on each way out of the test, including a failed check that returns early, so the mount
    // does not stay behind in the temporary folder.
    const auto unmount = qScopeGuard([&] { unmountFuse(mount); });
    {
        Form1 &panel = panelOn(mount);
        QVERIFY(openOverview(panel));
        // The files can be read as usual; only writing fails, and the overview has to find that
        // out when it opens.
        QCOMPARE(FolderWritable, 0);
        Form2 &overview = Form2::instance();
        Form3 &edit = Form3::instance();
        QTest::mouseClick(overview.Pic[0], Qt::RightButton, {}, QPoint(5, 5));
        QTRY_VERIFY(edit.Mform->isVisible());
        edit.Mform->hide();
        // Whatever would change the folder is hidden, not just disabled. The entries that only
        // look at pictures stay.
        for (QAction *action : {edit.Mauf, edit.Mbear, edit.Mdel, edit.Mfrei, edit.Msperr,
                                edit.Mdate, edit.Mmusi, edit.MminL, edit.Mmin, edit.Munt})
            QVERIFY2(!action->isVisible(), qPrintable(action->text()));
        for (QAction *action : {edit.Mvor, edit.Minf, edit.Mopt, edit.Mab})
            QVERIFY(action->isVisible());
        // Leaves the mounted folder before the next panel is set on the writable one.
        overview.backToPanel();
    }
    // Reopened from a writable folder, the entries come back.
    Form1 &panel = panelOn(source);
    QVERIFY(openOverview(panel));
    QCOMPARE(FolderWritable, 1);
}

void OverviewTest::backgroundMenu()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    Form3 &edit = Form3::instance();
    // Two pictures use the upper row only: below it is the background.
    const QPoint background(overview.width() / 4, overview.height() * 3 / 4);
    // A left click on the background opens no menu. This goes first, while the menu has not been
    // open yet.
    QTest::mouseClick(&overview, Qt::LeftButton, {}, background);
    QVERIFY(!edit.Mform->isVisible());
    QTest::mouseClick(&overview, Qt::RightButton, {}, background);
    QTRY_VERIFY(edit.Mform->isVisible());
    // Entries that need a picture are hidden here, because a click on the background chooses none.
    for (QAction *action : {edit.Mauf, edit.Mbear, edit.Mdel, edit.Mfrei, edit.Minf, edit.Msperr,
                            edit.Mvor, edit.Munt, edit.Line1, edit.Mdate})
        QVERIFY2(!action->isVisible(), qPrintable(action->text()));
    QVERIFY(edit.Mab->isVisible() && edit.Mopt->isVisible());
    edit.Mform->hide();
}

void OverviewTest::musicPanel()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    // Names are enough, as the files are not played here.
    QVERIFY(writeBytes(folder + "/01 Sonne.mp3", "mp3"));
    QVERIFY(writeBytes(folder + "/99 Regen.mp3", "mp3"));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    // Filled at the end of the build, hidden until the edit menu's "Musik bearbeiten".
    QCOMPARE(overview.Music->List1->count(), 2);
    QCOMPARE(overview.Music->List1->item(0)->text(), QString("Sonne"));
    QVERIFY(!overview.Music->isShown());
    // The pop-up on a thumbnail of this writable folder offers it.
    Form3 &edit = Form3::instance();
    QTest::mouseClick(overview.Pic[0], Qt::RightButton, {}, QPoint(5, 5));
    QTRY_VERIFY(edit.Mform->isVisible());
    QVERIFY(edit.Mmusi->isVisible() && edit.Mmusi->isEnabled());
    edit.Mform->hide();
    // Triggering the action does what choosing it in the menu would do, without depending on where
    // the pop-up stands.
    edit.Mmusi->trigger();
    QVERIFY(overview.Music->isShown());
    // Centred, above the thumbnails.
    QWidget *list = overview.Music->List1;
    // Two pixels of play allow for the rounding of twips to pixels and of the two centres.
    QVERIFY((list->geometry().center() - overview.rect().center()).manhattanLength() <= 2);
    QWidget *atCentre = overview.childAt(overview.rect().center());
    // childAt returns the innermost widget, which may be the list's viewport, so a descendant of
    // the list counts as well.
    QVERIFY(atCentre == list || list->isAncestorOf(atCentre));
    QVERIFY(overview.Music->OK->geometry().bottomRight() == list->geometry().bottomRight());
}

void OverviewTest::escDuringAndAfterBuild()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    QVERIFY(writeBytes(folder + "/Fotoreel.txt", "a Erst\r\n"));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    // After the build Esc only goes back to the panel, and the program must go on running.
    QTest::keyClick(&overview, Qt::Key_Escape);
    QVERIFY(panel.isVisible());
    QVERIFY(!overview.isVisible());
    QVERIFY(!m_fixture->process->ended());
    // The model stays; a new opening reads the metadata file afresh.
    QCOMPARE(Pictures[0].Settings, QString("Erst"));
    QVERIFY(writeBytes(folder + "/Fotoreel.txt", "a Zweit\r\n"));
    QVERIFY(openOverview(panel));
    QCOMPARE(Pictures[0].Settings, QString("Zweit"));
    overview.backToPanel();

    // During the build Esc quits.
    const QString big = m_fixture->makeFolder({}, QSize());
    // Sixty large pictures keep the build busy long enough for the clicks below to arrive while it
    // runs.
    for (int i = 0; i < 60; ++i)
        QVERIFY(writeTestJpeg(big + QString("/%1.jpg").arg(i, 3, 10, QChar('0')), QSize(1600, 1200),
                              Qt::gray));
    Form1 &again = panelOn(big);
    // A bare click instead of openOverview, so the test carries on with the build still under way,
    // as the check of BuildDone confirms.
    QTest::mouseClick(again.CTRL, Qt::LeftButton);
    QVERIFY(overview.isVisible());
    QCOMPARE(overview.BuildDone, 0);
    // Thumbnails ignore presses until the build is done; the background menu works.
    CurrentPicture = -1;
    QTest::mouseClick(overview.Pic[0], Qt::RightButton, {}, QPoint(5, 5));
    // A press that got through would have set the index to 0, so -1 proves it was ignored.
    QCOMPARE(CurrentPicture, -1);
    QVERIFY(!Form3::instance().Mform->isVisible());
    // Sixty pictures take a grid of 8 × 8, whose last four cells stay free, so this corner is
    // background.
    QTest::mouseClick(&overview, Qt::RightButton, {},
                      QPoint(overview.width() - 2, overview.height() - 2));
    QVERIFY(Form3::instance().Mform->isVisible());
    Form3::instance().Mform->hide();
    QTest::keyClick(&overview, Qt::Key_Escape);
    // The same key that went back to the panel after the build ends the program during it. The
    // process recorder notes this and the test lives on.
    QVERIFY(m_fixture->process->ended());
}

void OverviewTest::usersTestFileUntouched()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    QVERIFY(writeBytes(folder + "/Test.txt", "the user's own notes"));
    // Taken before opening, so that the comparison at the end also finds any file left behind by
    // the check whether the folder can be written.
    const QStringList before = allNames(folder);
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    QCOMPARE(FolderWritable, 1);
    QCOMPARE(readBytes(folder + "/Test.txt"), QByteArray("the user's own notes"));
    QCOMPARE(allNames(folder), before);
}

void OverviewTest::thousandPictures()
{
    // 1000 files of one small picture each (copies, made quickly): the c × c grid's cells would
    // be too narrow to read, so the grid scrolls, with cells of at least the readable width.
    const QString folder = m_fixture->makeFolder({{"0000.jpg", Qt::darkGreen}});
    QVERIFY(fillWithCopies(folder, "0000.jpg", 1000, 4));
    Form1 &panel = panelOn(folder);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(openOverview(panel));
    qInfo("1000 thumbnails: the window handed over after %lld ms", clock.elapsed());
    Form2 &overview = Form2::instance();
    const ThumbnailGrid &grid = overview.grid();
    QVERIFY(grid.scrolls);
    QCOMPARE(grid.columns, (overview.width() - Form2::ScrollBarWidth) / DefaultCellWidth);
    QVERIFY(grid.cell.width() >= ReadableCellWidth);
    QCOMPARE(overview.Pic.size(), 1000);
    QVERIFY(overview.ScrollBar->isVisible());
    // The window is handed over once the cells in view are drawn.
    const ViewRange view = overview.thumbnailsInView();
    QCOMPARE(view.first, 0);
    for (const int i : {view.first, view.last})
        QVERIFY2(nearColour(colourAt(overview.Pic[i], 0.5, 0.5), Qt::darkGreen),
                 qPrintable(QString::number(i)));
    QTRY_VERIFY_WITH_TIMEOUT(!overview.building(), 20000);
    qInfo("every thumbnail after %lld ms", clock.elapsed());
    // Only the boxes in view and a row around it are shown; the far ones are drawn all the same.
    const ViewRange shown = overview.thumbnailsShown();
    QCOMPARE(shown.first, 0);
    QCOMPARE(shown.last, view.last + grid.columns);
    for (const int i : {view.first, view.last, shown.last})
        QVERIFY2(overview.Pic[i]->isVisible(), qPrintable(QString::number(i)));
    for (const int i : {shown.last + 1, 999})
        QVERIFY2(overview.Pic[i]->isHidden(), qPrintable(QString::number(i)));

    // A notch of the wheel scrolls one row, a touchpad its pixels (the wheel over a thumbnail,
    // as the X server sends it, is in the test under Xvfb); End shows the last picture in its
    // cell at the bottom, Home goes back to the top.
    QWheelEvent wheel(QPointF(10, 10), overview.mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&overview, &wheel);
    QCOMPARE(overview.scrollOffset(), grid.cell.height());
    QWheelEvent touchpad(QPointF(10, 10), overview.mapToGlobal(QPointF(10, 10)), QPoint(0, -7),
                         QPoint(0, -21), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(&overview, &touchpad);
    QCOMPARE(overview.scrollOffset(), grid.cell.height() + 7);
    QTest::keyClick(&overview, Qt::Key_End);
    QCOMPARE(overview.scrollOffset(), grid.maxOffset(overview.height()));
    QCOMPARE(overview.Pic[999]->geometry(), grid.cellRect(999));
    QVERIFY(overview.Pic[999]->isVisible());
    QVERIFY(overview.Pic[0]->isHidden());
    QVERIFY(overview.rect().contains(overview.thumbnailRect(999)));
    QCOMPARE(overview.thumbnailRect(999).bottom(),
             grid.contentHeight() - 1 - overview.scrollOffset());
    QVERIFY(nearColour(colourAt(overview.Pic[999], 0.5, 0.5), Qt::darkGreen));
    QCOMPARE(overview.thumbnailsInView().last, 999);
    QTest::keyClick(&overview, Qt::Key_Home);
    QCOMPARE(overview.scrollOffset(), 0);
    QVERIFY(overview.Pic[0]->isVisible());
    QVERIFY(overview.Pic[999]->isHidden());

    // Ctrl + "+" zooms one step and keeps the width in a section of its own; Ctrl + "-" back.
    QTest::keyClick(&overview, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(overview.cellWidth(), zoomedCellWidth(DefaultCellWidth, 1));
    QVERIFY(overview.grid().cell.width() >= overview.cellWidth());
    QCOMPARE(GetPrivateProfileString("Overview", "CellWidth", "", 8, SettingsFile()),
             QString::number(overview.cellWidth()));
    QTRY_VERIFY_WITH_TIMEOUT(!overview.building(), 20000);
    QVERIFY(nearColour(colourAt(overview.Pic[0], 0.5, 0.5), Qt::darkGreen));
    QTest::keyClick(&overview, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(overview.cellWidth(), DefaultCellWidth);
    QCOMPARE(GetPrivateProfileString("Overview", "CellWidth", "", 8, SettingsFile()),
             QString::number(DefaultCellWidth));
}

void OverviewTest::scrolledGridKeepsItsControlsOverTheWindow()
{
    // 300 pictures scroll on the test's screen. Scrolled to the end, the enlarged view, the
    // music panel and the settings dialog's thumbnail are where the visible part of the
    // window has them, and nothing scrolls while the view is open.
    const QString folder = m_fixture->makeFolder({{"000.jpg", Qt::darkGreen}});
    QVERIFY(fillWithCopies(folder, "000.jpg", 300, 3));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    QVERIFY(overview.grid().scrolls);
    QTRY_VERIFY_WITH_TIMEOUT(!overview.building(), 20000);
    QTest::keyClick(&overview, Qt::Key_End);
    const int end = overview.scrollOffset();
    QVERIFY(end > 0);
    const int last = overview.thumbnailsInView().last;
    QCOMPARE(last, 299);
    QCOMPARE(overview.thumbnailRect(last), overview.grid().cellRect(last).translated(0, -end));

    // A double click on the last picture opens it enlarged in the middle of the window.
    QTest::mouseDClick(overview.Pic[last], Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(overview.enlargedShown());
    QCOMPARE(CurrentPicture, last);
    QCOMPARE(overview.Pic3->geometry(), QRect(overview.width() / 4, overview.height() / 4,
                                              overview.width() / 2, overview.height() / 2));
    QVERIFY(
        nearColour(overview.grab().toImage().pixelColor(overview.rect().center()), Qt::darkGreen));
    QTest::keyClick(&overview, Qt::Key_Home);
    QTest::keyClick(&overview, Qt::Key_PageUp);
    QWheelEvent wheel(QPointF(10, 10), overview.mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&overview, &wheel);
    QCOMPARE(overview.scrollOffset(), end);
    overview.Command_Click(0);
    QTest::keyClick(&overview, Qt::Key_PageUp);
    QVERIFY(overview.scrollOffset() < end);
    QTest::keyClick(&overview, Qt::Key_End);

    // The music panel is centred over the window, above the thumbnails.
    Form3::instance().Mmusi_Click();
    const QRect list = overview.Music->List1->geometry();
    QVERIFY((list.center() - overview.rect().center()).manhattanLength() <= 2);
    QCOMPARE(overview.childAt(list.center() + QPoint(0, 40)), overview.Music->List1->viewport());
    overview.Music->CAN_Click();

    // A right click on a thumbnail of the scrolled page makes it the CurrentPicture.
    const int pressed = overview.thumbnailsInView().first + 2;
    QTest::mousePress(overview.Pic[pressed], Qt::RightButton, {}, QPoint(5, 5));
    QTRY_VERIFY(Form3::instance().Mform->isVisible());
    QCOMPARE(CurrentPicture, pressed);
    Form3::instance().Mform->hide();
}

void OverviewTest::farThumbnailsLetGoAndComeBack()
{
    // With no memory to spare every box far from the view gives its image to the store. A
    // drop from the first page onto the last, and saving the cache, still carry every picture.
    const qint64 budget = Form2::ThumbnailMemoryBudget;
    Form2::ThumbnailMemoryBudget = 0;
    const auto restore = qScopeGuard([budget] { Form2::ThumbnailMemoryBudget = budget; });
    const QString folder = m_fixture->makeFolder(
        {{"000.jpg", Qt::red}, {"001.jpg", Qt::green}, {"299.jpg", Qt::blue}});
    QVERIFY(fillWithCopies(folder, "001.jpg", 299, 3));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    QTRY_VERIFY_WITH_TIMEOUT(!overview.building(), 20000);
    QVERIFY(overview.holdsFarThumbnails());
    QVERIFY(overview.thumbnailHeld(0));
    QTRY_VERIFY(!overview.thumbnailHeld(299));

    // The first picture held by the mouse, the grid scrolled to its end: the last box has its
    // picture back, the first has let go of its own.
    QTest::mousePress(overview.Pic[0], Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(&overview, Qt::Key_End);
    QTRY_VERIFY(overview.thumbnailHeld(299));
    QVERIFY(!overview.thumbnailHeld(0));
    QVERIFY(nearColour(colourAt(overview.Pic[299], 0.5, 0.5), Qt::blue));
    QTest::mouseRelease(overview.Pic[299], Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(Pictures[299].FilePath.endsWith("/000.jpg"));
    QTRY_VERIFY(overview.thumbnailHeld(299));
    QVERIFY(nearColour(colourAt(overview.Pic[299], 0.5, 0.5), Qt::red));
    QVERIFY(nearColour(colourAt(overview.Pic[298], 0.5, 0.5), Qt::blue));
    QTest::keyClick(&overview, Qt::Key_Home);
    QTRY_VERIFY(overview.thumbnailHeld(0));
    QVERIFY(nearColour(colourAt(overview.Pic[0], 0.5, 0.5), Qt::green));

    // Saving the cache takes every image back for the while, then the far ones go again.
    Form3::instance().Mmin_Click();
    const QImage first(folder + "/Mini/000.bmp");
    QVERIFY(!first.isNull());
    QVERIFY(nearColour(first.pixelColor(first.width() / 2, first.height() / 2), Qt::red));
    const QImage last(folder + "/Mini/299.bmp");
    QVERIFY(nearColour(last.pixelColor(last.width() / 2, last.height() / 2), Qt::blue));
    QTRY_VERIFY(!overview.thumbnailHeld(299));
}

void OverviewTest::buildGoesOnBehindTheWindow()
{
    // A slow decode on two threads: the window is handed over long before the last thumbnail
    // is made, and the user works while the rest arrives.
    ThumbnailLoader &loader = Form2::instance().thumbnailLoader();
    loader.setThreadCount(2);
    loader.setDecoder([](const QString &path, QSize box) {
        QThread::msleep(3);
        QImage image(box, QImage::Format_RGB32);
        image.fill(path.endsWith("/000.jpg") ? Qt::red : Qt::darkGreen);
        return image;
    });
    const auto restore = qScopeGuard([&loader] {
        loader.setDecoder({});
        loader.setThreadCount(QThread::idealThreadCount());
    });
    const QString folder = m_fixture->makeFolder({{"000.jpg", Qt::red}});
    QVERIFY(fillWithCopies(folder, "000.jpg", 600, 3));
    Form1 &panel = panelOn(folder);
    QVERIFY(openOverview(panel));
    Form2 &overview = Form2::instance();
    QVERIFY(overview.building());
    const int lastInView = overview.thumbnailsInView().last;
    QVERIFY(nearColour(colourAt(overview.Pic[lastInView], 0.5, 0.5), Qt::darkGreen));

    // A drop while the rest is on its way; Esc then leaves as after a build (it asks about the
    // new order, No goes back to the panel) and the thumbnails still to come are dropped.
    QTest::mousePress(overview.Pic[0], Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(overview.Pic[2], Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(Pictures[2].FilePath.endsWith("/000.jpg"));
    QVERIFY(nearColour(colourAt(overview.Pic[2], 0.5, 0.5), Qt::red));
    {
        DialogScript dialogs;
        dialogs.answerMessage(vbNo);
        QVERIFY(overview.building());
        QTest::keyClick(&overview, Qt::Key_Escape);
    }
    QVERIFY(!m_fixture->process->ended());
    QVERIFY(panel.isVisible());
    QVERIFY(!overview.isVisible());
    QVERIFY(!overview.building());

    // A save while thumbnails are still on their way waits for them, then renames every file.
    QVERIFY(openOverview(panel));
    QVERIFY(overview.building());
    {
        DialogScript dialogs;
        dialogs.answerInput("Rom");
        Form3::instance().SaveOrder();
    }
    QVERIFY(!overview.building());
    const QStringList names = QDir(folder).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 600);
    QCOMPARE(names.first(), QString("Rom001.jpg"));
    QCOMPARE(names.last(), QString("Rom600.jpg"));
    QVERIFY(nearColour(colourAt(overview.Pic[599], 0.5, 0.5), Qt::darkGreen));
    QVERIFY(Pictures[599].FilePath.endsWith("/Rom600.jpg"));
}

QTEST_MAIN(OverviewTest)
#include "tst_overview.moc"
