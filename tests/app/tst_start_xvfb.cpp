// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program under Xvfb: its window appears; a show given on the command line
// covers the screen, ESC brings the panel back, a key on the end screen starts a new process
// with the same folder; a folder named relative to the working directory opens; a file given
// as a file manager gives it opens its folder with it selected; and the waiting show costs no
// CPU.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <unistd.h>

class StartTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowAppears();
    void showCoversScreenAndEscReturnsToPanel();
    void keyOnEndScreenRestarts();
    void relativeFolderOpens();
    void fileArgumentIsSelected_data();
    void fileArgumentIsSelected();
    void waitingShowUsesNoCpu();

private:
    void start(QProcess &program, const QString &parameters, double waitScale = 1.0);
    QTemporaryDir folder;
};

namespace {

qint64 cpuTicks(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Quits the program by its button on the panel at `panel` and gives what the clipboard holds
// once it holds `expected`, or after 5 s. The program's clipboard holder may take a moment to
// own the clipboard, and until it does, the holder of an earlier test's line still answers.
QString quitForClipboard(QProcess &program, const QRect &panel, const QString &expected)
{
    clickAt(atTwips(panel, 7800 + 247, 3360 + 247));
    if (!program.waitForFinished(5000))
        return {};
    QString clip;
    QElapsedTimer clock;
    clock.start();
    while (!clip.contains(expected) && clock.elapsed() < 5000) {
        clip = runTool("xclip", {"-o", "-selection", "clipboard"});
        QThread::msleep(100);
    }
    return clip;
}

} // namespace

void StartTest::initTestCase()
{
    for (int i = 1; i <= 3; ++i)
        QVERIFY(writeTestJpeg(folder.filePath(QString("%1.jpg").arg(i)), QSize(400, 300),
                              QColor(220, 30, 30)));
}

void StartTest::start(QProcess &program, const QString &parameters, double waitScale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FOTOREEL_WAIT_SCALE", QString::number(waitScale));
    program.setProcessEnvironment(environment);
    program.start(FOTOREEL_BINARY, parameters.isEmpty() ? QStringList{} : QStringList{parameters});
    QVERIFY(program.waitForStarted(5000));
}

void StartTest::windowAppears()
{
    QProcess program;
    start(program, {});
    const QString window = waitForWindow("^Fotoreel$");
    QVERIFY2(!window.isEmpty(), "no visible window titled Fotoreel");
    // The panel's outline has rounded corners: its corner pixels show the empty screen
    // behind it, a little further in the panel itself.
    QThread::msleep(500);
    const QRect panel = windowGeometry(window);
    const QImage shot = screenshot("fotoreel-panel.png");
    stopProgram(program);
    QCOMPARE(shot.pixelColor(panel.topLeft() + QPoint(1, 1)), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(panel.bottomRight() - QPoint(1, 1)), QColor(Qt::black));
    QVERIFY(shot.pixelColor(panel.topLeft() + QPoint(30, 30)) != QColor(Qt::black));
}

void StartTest::showCoversScreenAndEscReturnsToPanel()
{
    // A pause long enough that ESC arrives in the middle of the show, not on its end screen.
    QProcess program;
    start(program, folder.path() + " P=5 E=0 R=1");
    const QString window = waitForShowWindow();
    QVERIFY(!window.isEmpty());
    // The show has come up once the picture's red fills the middle of the screen.
    const QImage shot = waitForScreen(
        "fotoreel-show.png",
        [](const QImage &image) { return image.pixelColor(960, 540).red() >= 180; }, 10000, 200);
    QCOMPARE(shot.size(), QSize(1920, 1080));
    // A 4:3 picture on the 16:9 screen: full height, black bars left and right.
    for (const QPoint p : {QPoint(960, 540), QPoint(960, 3), QPoint(960, 1076)}) {
        const QColor c = shot.pixelColor(p);
        QVERIFY2(c.red() > 180 && c.green() < 80 && c.blue() < 80,
                 qPrintable(QString("not the picture at %1,%2").arg(p.x()).arg(p.y())));
    }
    for (const QPoint p : {QPoint(3, 3), QPoint(1916, 1076)})
        QCOMPARE(shot.pixelColor(p), QColor(Qt::black));
    sendKey("Escape");
    QSize size;
    QElapsedTimer clock;
    clock.start();
    do {
        QThread::msleep(200);
        const QString panel = waitForWindow("^Fotoreel$");
        QVERIFY(!panel.isEmpty());
        size = windowGeometry(panel).size();
    } while (clock.elapsed() < 10000 && size.width() >= 1000);
    QVERIFY2(isPanelSize(size), "the panel did not come back");
    QCOMPARE(program.state(), QProcess::Running);
    stopProgram(program);
}

void StartTest::keyOnEndScreenRestarts()
{
    QProcess program;
    start(program, folder.path() + " P=1 E=0 R=1", 0.2);
    const QString window = waitForShowWindow();
    QVERIFY(!window.isEmpty());
    QThread::msleep(6000);
    sendKey("x");
    QList<QPair<int, QString>> restarted;
    QElapsedTimer clock;
    clock.start();
    while (restarted.isEmpty() && clock.elapsed() < 20000) {
        QThread::msleep(100);
        restarted = processesWith(folder.path() + " P=1 D=0 E=0 V=1 M=1 L=");
    }
    // Keys pressed during the end screen's sweep wait until it has finished.
    QVERIFY(program.waitForFinished(20000));
    for (const auto &[pid, commandLine] : restarted)
        ::kill(pid, SIGKILL);
    QCOMPARE(restarted.size(), 1);
    QVERIFY(restarted.first().second.startsWith(FOTOREEL_BINARY));
}

void StartTest::relativeFolderOpens()
{
    // "fotoreel pics" in the folder that holds pics; the default folder holds other pictures.
    QTemporaryDir home;
    QTemporaryDir parent;
    const QString pics = parent.filePath("pics");
    QVERIFY(QDir().mkpath(home.filePath("Pictures")) && QDir().mkpath(pics));
    QVERIFY(writeTestJpeg(home.filePath("Pictures/1.jpg"), QSize(400, 300), QColor(30, 200, 30)));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(writeTestJpeg(pics + QString("/%1.jpg").arg(i), QSize(400, 300),
                              QColor(220, 30, 30)));
    QProcess program;
    program.setWorkingDirectory(parent.path());
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {"pics"}));
    const auto cleanUp = qScopeGuard([&program] { stopProgram(program); });
    const QString window = waitForWindow("^Fotoreel$");
    QVERIFY(!window.isEmpty());
    QThread::msleep(800);
    const QRect panel = windowGeometry(window);
    const QImage shot = screenshot("fotoreel-relative-folder.png");
    // The preview shows the first picture of pics: red, not the default folder's green.
    const QColor preview = shot.pixelColor(atTwips(panel, 4800 + 1747, 360 + 1387));
    QVERIFY2(preview.red() > 180 && preview.green() < 80, qPrintable(preview.name()));

    // Quitting leaves the folder, made absolute, in the clipboard's command line.
    const QString expected = " " + pics + " P=5 ";
    const QString clip = quitForClipboard(program, panel, expected);
    QVERIFY2(clip.contains(expected), qPrintable(clip));
}

void StartTest::fileArgumentIsSelected_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("IMG.jpg") << "IMG.jpg" << QColor(30, 200, 30);
    QTest::newRow("named like items") << "R=1 Party.jpg" << QColor(30, 30, 220);
}

void StartTest::fileArgumentIsSelected()
{
    // A folder of a red first picture, a green IMG.jpg and a blue "R=1 Party.jpg"; the
    // preview shows the one selected. The name is no parameter text: no show starts.
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    QTemporaryDir home;
    QTemporaryDir pictures;
    QVERIFY(writeTestJpeg(pictures.filePath("A.jpg"), QSize(400, 300), QColor(220, 30, 30)));
    QVERIFY(writeTestJpeg(pictures.filePath("IMG.jpg"), QSize(400, 300), QColor(30, 200, 30)));
    QVERIFY(writeTestJpeg(pictures.filePath("R=1 Party.jpg"), QSize(400, 300),
                          QColor(30, 30, 220)));
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {pictures.filePath(name)}));
    const auto cleanUp = qScopeGuard([&program] { stopProgram(program); });
    QRect panel;
    QVERIFY(!waitForPanel(&panel).isEmpty());
    QThread::msleep(1000);
    QVERIFY(isPanelSize(windowGeometry(waitForWindow("^Fotoreel$")).size()));
    const QImage shot = screenshot("fotoreel-file-argument.png");
    const QColor preview = shot.pixelColor(atTwips(panel, 4800 + 1747, 360 + 1387));
    QVERIFY2(nearColour(preview, colour), qPrintable(preview.name()));

    // The panel opened the file's folder: quitting leaves it in the clipboard's command line.
    const QString expected = " " + pictures.path() + " P=5 ";
    const QString clip = quitForClipboard(program, panel, expected);
    QVERIFY2(clip.contains(expected), qPrintable(clip));
}

void StartTest::waitingShowUsesNoCpu()
{
    QProcess program;
    start(program, folder.path() + " P=30 E=0 R=1");
    QVERIFY(!waitForWindow("^Fotoreel$").isEmpty());
    QThread::msleep(1500);
    const qint64 before = cpuTicks(program.processId());
    QThread::msleep(5000);
    const qint64 after = cpuTicks(program.processId());
    stopProgram(program);
    const double percent = 100.0 * (after - before) / sysconf(_SC_CLK_TCK) / 5.0;
    qInfo("CPU between two ticks: %.2f %% of one core", percent);
    QVERIFY(before >= 0);
    QVERIFY(percent < 2.0);
}

QTEST_GUILESS_MAIN(StartTest)
#include "tst_start_xvfb.moc"
