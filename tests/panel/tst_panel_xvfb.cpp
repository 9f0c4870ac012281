// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server: a folder chosen in the lists with the mouse, a file
// clicked, "Run", ESC; the panel comes back with the same folder and file, and quitting leaves
// that folder in the command line on the clipboard. A set button clicked quickly or slowly
// loads its set once and keeps its selection. The pointer on the program picture shows the
// version in the title.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// A left click at `at`: press and release back to back, as a touchpad tap sends them, or the
// button held for `holdMs` milliseconds.
void click(const QPoint &at, int holdMs = 0)
{
    if (holdMs == 0)
        clickAt(at);
    else
        slowClickAt(at, holdMs);
    QThread::msleep(300);
}

// Counts the openings of a file by any process (each read of a settings key opens the file).
class OpenCounter
{
public:
    explicit OpenCounter(const QString &path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched as well: the queue merges an event only with an identical one
        // right before it, so opens and closes alternating are all kept.
        if (m_fd >= 0)
            m_watch =
                inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;
    [[nodiscard]] bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    // The openings since the last call.
    [[nodiscard]] int take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (const char *p = buffer; p < buffer + length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int m_fd;
    int m_watch = -1;
};

} // namespace

class PanelXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void folderAndFileSurviveShow();
    void setButtonClickKeepsSelection_data();
    void setButtonClickKeepsSelection();
    void programPictureShowsVersion();
};

void PanelXvfbTest::folderAndFileSurviveShow()
{
    if (QFileInfo::exists(QFileInfo(FOTOREEL_BINARY).absolutePath() + "/Fotoreel.ini"))
        QSKIP("a settings file beside the program would choose the folder");
    QTemporaryDir home;
    const QString pictures = home.filePath("Pictures");
    const QString urlaub = pictures + "/Urlaub";
    QVERIFY(QDir().mkpath(urlaub));
    // Folders after Urlaub make the list scroll the open folder to its top line.
    for (int i = 0; i < 8; ++i)
        QVERIFY(QDir().mkpath(pictures + QString("/Zz%1").arg(i)));
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220)};
    for (int i = 0; i < 3; ++i)
        QVERIFY(writeTestJpeg(urlaub + QString("/%1.jpg").arg(i + 1), QSize(400, 300), colours[i]));

    QProcess program;
    QVERIFY(
        startProgram(program, FOTOREEL_BINARY, home.path(), {}, {{"FOTOREEL_WAIT_SCALE", "0.2"}}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QRect panel;
    QVERIFY(!waitForPanel(&panel).isEmpty());

    // The first start shows the pictures folder at the top of the folder list; its first
    // subfolder is the second row (rows of 18 pixels).
    click(atTwips(panel, 240 + 600, 1560 + 30 + 18 * 15 + 135));
    // The second file of the list (rows of 13 pixels).
    click(atTwips(panel, 2520 + 600, 1200 + 30 + 13 * 15 + 97));
    QImage shot = screenshot("fotoreel-panel.png");
    QVERIFY2(nearColour(shot.pixelColor(atTwips(panel, 4800 + 1747, 360 + 1387)), colours[1], 50),
             "the clicked picture is not in the preview");

    click(atTwips(panel, 4800 + 547, 3600 + 187)); // Run
    const QString show = waitForShowWindow();
    QVERIFY(!show.isEmpty());
    QThread::msleep(500);
    sendKeyTo(show, "Escape");
    QThread::msleep(1000);
    QRect back;
    QVERIFY2(!waitForWindow("^Fotoreel$", isPanelSize, &back).isEmpty(),
             "the panel did not come back");
    QCOMPARE(back.topLeft(), panel.topLeft());
    QThread::msleep(300);
    shot = screenshot("fotoreel-panel.png");
    QVERIFY2(nearColour(shot.pixelColor(atTwips(back, 4800 + 1747, 360 + 1387)), colours[1], 50),
             "the preview does not show the file of the show");
    // The selected row is highlighted, the first is not.
    const QColor first = shot.pixelColor(atTwips(back, 2520 + 1500, 1200 + 30 + 97));
    const QColor second = shot.pixelColor(atTwips(back, 2520 + 1500, 1200 + 30 + 13 * 15 + 97));
    QVERIFY2(first.lightness() > 200 && second.lightness() < 180,
             qPrintable(first.name() + " " + second.name()));

    // Quitting leaves the folder in the clipboard's command line.
    click(atTwips(back, 7800 + 247, 3360 + 247));
    QVERIFY(program.waitForFinished(5000));
    const QString clip = runTool("xclip", {"-o", "-selection", "clipboard"});
    QVERIFY2(clip.contains(" " + urlaub + " P=5 "), qPrintable(clip));
}

void PanelXvfbTest::setButtonClickKeepsSelection_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::newRow("tap, 0 ms") << 0;
    QTest::newRow("50 ms") << 50;
    QTest::newRow("400 ms") << 400;
}

void PanelXvfbTest::setButtonClickKeepsSelection()
{
    QFETCH(int, holdMs);
    // The settings file lives beside the program: a copy of the program in a folder of its own
    // gets a settings file of its own.
    QTemporaryDir home;
    QTemporaryDir programFolder;
    const QString binary = programFolder.filePath("fotoreel");
    QVERIFY(QFile::copy(FOTOREEL_BINARY, binary));
    const QString drei = home.filePath("Drei");
    const QString zwei = home.filePath("Zwei");
    for (const QString &folder : {home.filePath("Pictures"), drei, zwei})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeTestJpeg(drei + "/a.jpg", QSize(400, 300), QColor(30, 30, 220)));
    QVERIFY(writeTestJpeg(zwei + "/a.jpg", QSize(400, 300), QColor(30, 200, 30)));
    const QString ini = programFolder.filePath("Fotoreel.ini");
    QVERIFY(writeBytes(
        ini,
        QString("[Set2]\nDir=%1\nDelay=9\n[Set3]\nDir=%2\nDelay=7\n").arg(zwei, drei).toUtf8()));

    QProcess program;
    QVERIFY(startProgram(program, binary, home.path(), {}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QRect panel;
    QVERIFY(!waitForPanel(&panel).isEmpty());
    OpenCounter opens(ini);
    QVERIFY(opens.isValid());
    (void)opens.take();

    // Set buttons "1" to "4" two by two in the frame; a point on the button's circle.
    const auto setButton = [&panel](int i) {
        return atTwips(panel, 5985 + 90 + 540 * (i % 2) + 105, 3165 + 240 + 255 * (i / 2) + 127);
    };
    // First a slow click on "3": its openings of the settings file are those of one load.
    click(setButton(2), 1000);
    QThread::msleep(700);
    const int oneLoad = opens.take();
    QVERIFY(oneLoad > 0);
    qInfo("one load of a set opens the settings file %d times", oneLoad);
    click(setButton(1), holdMs);
    QThread::msleep(700);
    QCOMPARE(opens.take(), oneLoad);
    const QImage shot = screenshot(QString("fotoreel-setbutton-%1ms.png").arg(holdMs));
    QVERIFY2(nearColour(shot.pixelColor(atTwips(panel, 4800 + 1747, 360 + 1387)),
                        QColor(30, 200, 30), 50),
             "the preview does not show the folder of set 2");

    // Quitting leaves the panel's command line on the clipboard: set 2's folder and pause,
    // and set button "2" selected.
    click(atTwips(panel, 7800 + 247, 3360 + 247));
    QVERIFY(program.waitForFinished(5000));
    const QString clip = runTool("xclip", {"-o", "-selection", "clipboard"});
    QVERIFY2(clip.contains(" " + zwei + " P=9 ") && clip.endsWith(" S=2"), qPrintable(clip));
}

void PanelXvfbTest::programPictureShowsVersion()
{
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.filePath("Pictures")));
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QRect panel;
    QVERIFY(!waitForPanel(&panel).isEmpty());
    // Each move is given 100 ms for the title to follow it.
    const auto moveTo = [](QPoint to) {
        movePointer(to);
        QThread::msleep(100);
    };
    // The title, and a point of the background left of the program picture (240, 240, 720,
    // 720 twips), at the picture's middle height.
    const QRect title(atTwips(panel, 1080, 120), atTwips(panel, 1080 + 3345, 120 + 1005));
    const QPoint background = atTwips(panel, 60, 600);
    const auto titleNow = [&title](const QString &name) { return screenshot(name).copy(title); };
    moveTo(background);
    const QImage plain = titleNow("fotoreel-title.png");
    // Onto the picture in small moves.
    for (int x = 120; x <= 600; x += 60)
        moveTo(atTwips(panel, x, 600));
    const QImage version = titleNow("fotoreel-title-version.png");
    for (int x = 540; x >= 60; x -= 60)
        moveTo(atTwips(panel, x, 600));
    const QImage back = titleNow("fotoreel-title-back.png");
    QVERIFY2(version != plain, "the title did not change on the program picture");
    QVERIFY2(back == plain, "the title did not come back on the background");
}

QTEST_MAIN(PanelXvfbTest)
#include "tst_panel_xvfb.moc"
