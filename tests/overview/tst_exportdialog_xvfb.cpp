// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server: a right click beside the thumbnails pops up the background
// menu with "Als Video speichern …" at its end; its mnemonic opens the video's choices and then
// the file dialog, which
// proposes the folder's name in the videos folder; Return there runs the export as a child of
// the program, with a progress dialog, until the file is saved, and the dialog then says where
// it went until Return closes it; the overview stays.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

constexpr QColor Colours[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220)};
const QString Title = "Als Video speichern";

// Waits up to `ms` until a visible window named `name` is there that is not `other`.
QString waitForOtherWindow(const QString &name, const QString &other, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        for (const QString &window : visibleWindows(name))
            if (window != other)
                return window;
        QThread::msleep(50);
    }
    return {};
}

bool waitForFile(const QString &path, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo(path).isFile() && clock.elapsed() < ms)
        QThread::msleep(100);
    return QFileInfo(path).isFile();
}

} // namespace

class ExportDialogXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void fromTheBackgroundMenu();

private:
    QTemporaryDir m_home;
};

void ExportDialogXvfbTest::fromTheBackgroundMenu()
{
    const QString folder = makeColourFolder(m_home.path(), Colours);
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir(m_home.path()).mkdir("Videos"));
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, m_home.path(), {folder + " P=5"}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    const QString overview = openOverviewFromPanel();
    QVERIFY2(!overview.isEmpty(), "no overview covering the screen");
    // Three pictures in 2 × 2 cells: the lower right cell is the window's background.
    const QImage shot = waitForScreen(
        "fotoreel-export-overview.png",
        [](const QImage &image) {
            for (int k = 0; k < 3; ++k)
                if (!nearColour(image.pixelColor(InFourCells[k]), Colours[k]))
                    return false;
            return true;
        },
        10000);
    QCOMPARE(shot.pixelColor(InFourCells[3]), QColor(64, 64, 64));

    const QPoint beside(1100, 600);
    clickAt(beside, 3);
    QThread::msleep(500);
    const QImage menu = screenshot("fotoreel-export-menu.png");
    // The menu's left margin, clear of the first entry's text.
    QVERIFY2(menu.pixelColor(beside + QPoint(8, 12)).lightness() > 180, "no menu at the pointer");

    // The entry's mnemonic, as a user would type it: first the video's choices, with the
    // estimate of its size; Return goes on to the file dialog.
    xdotool({"key", "v"});
    const QString choices = waitForWindow(Title);
    QVERIFY2(!choices.isEmpty(), "no choices dialog");
    QThread::msleep(500);
    (void)screenshot("fotoreel-export-choices.png");
    sendKeyTo(choices, "Return");
    const QString files = waitForOtherWindow(Title, choices, 10000);
    QVERIFY2(!files.isEmpty(), "no file dialog");
    QVERIFY(!visibleWindows(Title).contains(choices));
    QThread::msleep(500);
    (void)screenshot("fotoreel-export-filedialog.png");
    const QString target = m_home.filePath("Videos/Bilder.mp4");
    QVERIFY(!QFileInfo::exists(target));
    sendKeyTo(files, "Return");

    // The progress dialog shows while the child renders; once the file is there it says so
    // until Return closes it.
    const QString progress = waitForOtherWindow(Title, files, 10000);
    QVERIFY2(!progress.isEmpty(), "no progress dialog");
    (void)screenshot("fotoreel-export-progress.png");
    QVERIFY2(waitForFile(target, 120000), "the export saved no file");
    QThread::msleep(1000);
    (void)screenshot("fotoreel-export-saved.png");
    QVERIFY(visibleWindows(Title).contains(progress));
    sendKeyTo(progress, "Return");
    QVERIFY(waitForWindowGone(Title, 10000));
    QVERIFY(QFileInfo(target).size() > 0);
    // The overview is still there, and the child has gone.
    QVERIFY(visibleWindows("Übersicht").contains(overview));
    QVERIFY(processesWith(target).isEmpty());
}

QTEST_MAIN(ExportDialogXvfbTest)
#include "tst_exportdialog_xvfb.moc"
