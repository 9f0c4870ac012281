// SPDX-License-Identifier: GPL-3.0-or-later
// Clipboard text that still pastes after the program has ended, on a real X server.
//
// A child run of this test program plays the quitting program: it puts the text from its
// standard input on the clipboard through the real program file's holder mode and ends at once.
// xclip then reads the clipboard as any other program would.

#include "platform/clipboard.h"
#include "platform/process.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>

class ClipboardTest : public QObject
{
    Q_OBJECT
private slots:
    void textPastesAfterTheProgramEnded_data();
    void textPastesAfterTheProgramEnded();
    void anotherCopyEndsTheHolder();
    void aNewHolderReplacesTheOld();
    void noHolderWhileProcessesAreRecorded();
};

namespace {

const char ChildMode[] = "FOTOREEL_TEST_CLIPBOARD_CHILD";

// Runs the quitting child; returns the holder's process id, or 0.
qint64 quitWithClipboardText(const QString &text)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildMode, "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted(5000))
        return 0;
    child.write(text.toUtf8());
    child.closeWriteChannel();
    if (!child.waitForFinished(10000) || child.exitCode() != 0)
        return 0;
    return child.readAllStandardOutput().trimmed().toLongLong();
}

// What another program pastes. Events keep running meanwhile, so this process can serve the
// paste when it owns the clipboard itself.
QString pasted()
{
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    QElapsedTimer clock;
    clock.start();
    while (xclip.state() != QProcess::NotRunning && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (xclip.state() != QProcess::NotRunning || xclip.exitCode() != 0)
        return QString();
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

void copyWithXclip(const QString &text)
{
    QProcess xclip;
    // xclip leaves a process behind that serves the text; it must not hold our pipes.
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start("xclip", {"-i", "-selection", "clipboard"});
    xclip.waitForStarted(5000);
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    xclip.waitForFinished(5000);
}

// Waits until `paste` shows `text`; returns the milliseconds it took, or -1.
qint64 waitForPaste(const QString &text, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (pasted() == text)
            return clock.elapsed();
        QThread::msleep(5);
    }
    return -1;
}

// A process that has ended may stay a zombie for a while; it counts as ended.
bool running(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

bool endsWithin(qint64 pid, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (running(pid) && clock.elapsed() < timeoutMs)
        QThread::msleep(5);
    return !running(pid);
}

} // namespace

void ClipboardTest::textPastesAfterTheProgramEnded_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("command line")
        << "/usr/bin/fotoreel /home/anna/Meine Bilder P=5 D=1 E=0 V=1 M=1 S=1";
    QTest::newRow("Qt option") << "-platform offscreen";
    QTest::newRow("lines and umlauts") << "Zeile 1\nÄÖÜ äöü ß €\r\n\ttab";
    QTest::newRow("300 KiB") << QString(300 * 1024, u'x');
}

void ClipboardTest::textPastesAfterTheProgramEnded()
{
    QFETCH(QString, text);
    const qint64 holder = quitWithClipboardText(text);
    QVERIFY(holder > 0);
    const qint64 handOver = waitForPaste(text);
    QVERIFY2(handOver >= 0, "the text did not paste after the program ended");
    qInfo("pasted %lld ms after the program ended", handOver);
    QVERIFY(running(holder));

    // The text is not on the holder's command line, where every user could read it.
    QFile commandLine(QString("/proc/%1/cmdline").arg(holder));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    QCOMPARE(commandLine.readAll().split('\0').mid(1, 1), QList<QByteArray>{"--clipboard-holder"});
}

void ClipboardTest::anotherCopyEndsTheHolder()
{
    const qint64 holder = quitWithClipboardText("kopiert");
    QVERIFY(holder > 0);
    QVERIFY(waitForPaste("kopiert") >= 0);
    QElapsedTimer clock;
    clock.start();
    copyWithXclip("etwas anderes");
    QVERIFY2(endsWithin(holder, 2000), "the holder stayed after another program copied");
    qInfo("holder ended %lld ms after the other copy", clock.elapsed());
    QCOMPARE(pasted(), QStringLiteral("etwas anderes"));
}

void ClipboardTest::aNewHolderReplacesTheOld()
{
    const qint64 first = quitWithClipboardText("erster");
    QVERIFY(first > 0);
    QVERIFY(waitForPaste("erster") >= 0);
    const qint64 second = quitWithClipboardText("zweiter");
    QVERIFY(second > 0 && second != first);
    QVERIFY(waitForPaste("zweiter") >= 0);
    QVERIFY(endsWithin(first, 2000));
    QVERIFY(running(second));
}

void ClipboardTest::noHolderWhileProcessesAreRecorded()
{
    ProcessRecorder recorder;
    setClipboardHolderProgram(FOTOREEL_BINARY);
    QVERIFY(setLastingClipboardText("nur hier"));
    setClipboardHolderProgram(QString());
    QCOMPARE(clipboardHolderPid(), 0);
    QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
    QCOMPARE(pasted(), QStringLiteral("nur hier"));
}

static int quitWithStdinOnClipboard(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    setClipboardHolderProgram(FOTOREEL_BINARY);
    if (!setLastingClipboardText(QString::fromUtf8(input.readAll())))
        return 1;
    std::printf("%lld\n", clipboardHolderPid());
    endProcess(0);
    return 1;
}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty(ChildMode))
        return quitWithStdinOnClipboard(argc, argv);
    QApplication app(argc, argv);
    ClipboardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clipboard_xvfb.moc"
