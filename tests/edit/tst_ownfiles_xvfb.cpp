// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server, with the folder's own files under strain: locking a picture
// in a folder whose ".hidden" links outside it leaves the outside file alone; locking on a full
// disk keeps the old ".hidden"; a save whose disk fills before "Fotoreel.txt" is written keeps
// the old file byte for byte. Each time a German message box says why.

#include "edit/form3.h"
#include "edit/savejournal.h"
#include "meta/metafile.h"
#include "platform/fonts.h"
#include "support/editmenu_x.h"
#include "support/fixtures.h"
#include "support/smalldisk.h"
#include "support/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class OwnFilesXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lockWithLinkedHiddenList();
    void lockOnFullDisk();
    void saveOnDiskThatFills();
};

namespace {

const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                          QColor(220, 30, 220)};

// The program started on `folder` (HOME at `home`), its overview shown with its four cells.
bool openOverview(QProcess &program, const QString &home, const QString &folder)
{
    if (!startProgram(program, FOTOREEL_BINARY, home, {folder + " P=5"},
                      {{"XDG_DATA_HOME", QDir(home).filePath(".local/share")}}) ||
        openOverviewFromPanel().isEmpty())
        return false;
    return showsInCells(waitForCells("fotoreel-ownfiles-overview.png", colours, {0, 1, 2, 3}),
                        colours, {0, 1, 2, 3});
}

// The four pictures in a folder on a small disk of their own, and a home for the program.
struct FolderOnSmallDisk
{
    SmallDisk disk{2048};
    QTemporaryDir home;
    QString folder = disk.isMounted() ? makeColourFolder(disk.path(), colours) : QString();
};

// A right click on the second thumbnail, then a click on "Bild sperren".
void lockSecondPicture()
{
    const QPoint pressed(1200, 150);
    clickAt(pressed, 3);
    QThread::msleep(400);
    Form3 &edit = Form3::instance();
    clickAt(pressed + edit.Mform->actionGeometry(edit.Msperr).center());
}

// The title of the message box that came (without blanks at its ends), "" when none came; its
// screenshot is kept.
QString messageBox(const QString &title, const QString &shot)
{
    const QString box = waitForWindow(title, [](QSize size) { return size.width() < 1200; });
    if (box.isEmpty())
        return {};
    QThread::msleep(300);
    (void)screenshot(shot);
    return runTool("xdotool", {"getwindowname", box});
}

} // namespace

void OwnFilesXvfbTest::initTestCase()
{
    // The program's menu has the entries of our own Form3 in the same style and fonts, so its
    // entries lie where ours do.
    installFontSubstitutions();
}

void OwnFilesXvfbTest::lockWithLinkedHiddenList()
{
    QTemporaryDir home;
    const QString folder = makeColourFolder(home.path(), colours);
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir(home.path()).mkdir("x"));
    const QString outside = home.filePath("x/h.txt");
    QVERIFY(writeBytes(outside, "Einkauf.txt\n"));
    QVERIFY(QFile::link("../x/h.txt", folder + "/.hidden"));

    QProcess program;
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(openOverview(program, home.path(), folder), "no overview");
    lockSecondPicture();
    QCOMPARE(messageBox("Bild sperren", "fotoreel-ownfiles-linked.png"), QString("Bild sperren"));
    QCOMPARE(readBytes(outside), QByteArray("Einkauf.txt\n"));
    QCOMPARE(QDir(home.filePath("x")).entryList(QDir::Files | QDir::Hidden), QStringList{"h.txt"});
    QVERIFY(QFileInfo(folder + "/.hidden").isSymLink());
}

void OwnFilesXvfbTest::lockOnFullDisk()
{
    FolderOnSmallDisk on;
    if (!on.disk.isMounted())
        QSKIP(qPrintable(on.disk.reason()));
    const QString &folder = on.folder;
    QVERIFY(!folder.isEmpty());
    QVERIFY(writeBytes(folder + "/.hidden", "Einkauf.txt\n"));

    QProcess program;
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(openOverview(program, on.home.path(), folder), "no overview");
    QVERIFY(on.disk.leaveFree(0));
    lockSecondPicture();
    QCOMPARE(messageBox("Bild sperren", "fotoreel-ownfiles-full-lock.png"),
             QString("Bild sperren"));
    QCOMPARE(readBytes(folder + "/.hidden"), QByteArray("Einkauf.txt\n"));
}

void OwnFilesXvfbTest::saveOnDiskThatFills()
{
    FolderOnSmallDisk on;
    if (!on.disk.isMounted())
        QSKIP(qPrintable(on.disk.reason()));
    const QString &folder = on.folder;
    QVERIFY(!folder.isEmpty());
    QVERIFY(writeMetaLines(folder, {"0 Rot", "1 Grün", "2 Blau", "3 Lila"}).ok);
    const QByteArray old = readBytes(metaFilePath(folder));

    QProcess program;
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(openOverview(program, on.home.path(), folder), "no overview");
    // The first picture dropped onto the last: the order changed, the save is offered.
    dragWithMouse(QPoint(480, 270), QPoint(1440, 810));
    QVERIFY2(showsInCells(waitForCells("fotoreel-ownfiles-dropped.png", colours, {1, 2, 3, 0}),
                          colours, {1, 2, 3, 0}),
             "the drop failed");
    const QString unsaved = saveThroughEditMenu(
        InFourCells[0], {folder + "/1.jpg", "Grün", false, true}, "Rom", "fotoreel-ownfiles");
    QVERIFY2(unsaved.isEmpty(), qPrintable(unsaved));

    // The pictures are under their temporary names and the journal says so: the disk fills
    // in the pause before the second pass.
    const QString journal = saveJournalPath(folder);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && !readBytes(journal).contains("\"step\": \"final\""))
        QThread::msleep(2);
    QVERIFY2(readBytes(journal).contains("\"step\": \"final\""), "the first pass never ended");
    QVERIFY(on.disk.leaveFree(0));

    QCOMPARE(messageBox("Error", "fotoreel-ownfiles-full-save.png"), QString("Error 28"));
    QCOMPARE(readBytes(metaFilePath(folder)), old);
    QCOMPARE(QDir(folder).entryList({"*.jpg"}, QDir::Files),
             QStringList({"Rom001.jpg", "Rom002.jpg", "Rom003.jpg", "Rom004.jpg"}));
}

QTEST_MAIN(OwnFilesXvfbTest)
#include "tst_ownfiles_xvfb.moc"
