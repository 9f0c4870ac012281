// SPDX-License-Identifier: GPL-3.0-or-later
// Starting, running and ending processes, for real and under the recorder.
//
// The real starts run this test program again: with FOTOREEL_TEST_CHILD set, main() plays the
// program being started instead of running the tests.

#include "platform/process.h"
#include "support/fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstdlib>

// Checks how programs are started, awaited and ended, once with a ProcessRecorder that only notes
// the calls and otherwise with real processes. For the real ones an environment variable carries a
// mode to a second copy of this program, where main() hands over to runChildMode. What the copy
// did comes back as its exit code, its standard output or a file in the shared temporary folder.
// runChild sets the variable for its child alone, while startProgramPassesOneArgument sets it in
// this very process and has to remove it again.
class ProcessTest : public QObject
{
    Q_OBJECT
private slots:
    void programFileIsThisProgram();
    void recorderRecordsInsteadOfActing();
    void runAndWaitWaitsAndPassesTheArgumentAsIs();
    void runAndWaitFails_data();
    void runAndWaitFails();
    void startProgramPassesOneArgument_data();
    void startProgramPassesOneArgument();
    void restartStartsThenEndsAtOnce();
    void endProcessSkipsHandlersButFlushes();

private:
    // Shared by all tests and removed with the test object, so each test has to use file names of
    // its own.
    QTemporaryDir m_dir;
};

namespace {

const char ChildMode[] = "FOTOREEL_TEST_CHILD";

// For files written by a process that cannot be waited for directly. If none appears in time, the
// result is an empty string and the caller's comparison fails.
QString readFileWhenThere(const QString &path, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path) && clock.elapsed() < timeoutMs)
        QThread::msleep(10);
    QThread::msleep(50); // the writer may still be writing
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct ChildResult
{
    // Stays -1 when the child did not finish, which differs from the codes 0 and 3 that the tests
    // expect.
    int exitCode = -1;
    QString output;
};

ChildResult runChild(const QString &mode)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Goes into a copy of the environment, so this process and programs started later do not see
    // the mode.
    environment.insert(ChildMode, mode);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(10000))
        return {};
    return {child.exitCode(), QString::fromUtf8(child.readAllStandardOutput())};
}

} // namespace

void ProcessTest::programFileIsThisProgram()
{
    QCOMPARE(programFilePath(), QCoreApplication::applicationFilePath());
    QVERIFY(QFileInfo(programFilePath()).isAbsolute());
}

void ProcessTest::recorderRecordsInsteadOfActing()
{
    QVERIFY(!processEnding());
    {
        // The block limits the recorder's life: processEnding() must be false again once it is
        // gone.
        ProcessRecorder recorder;
        QVERIFY(startProgram("/bilder P=5"));
        // Even when the start is set to fail, restartProgram records both the start and the end
        // with code 0.
        recorder.setStartResult(false);
        restartProgram("/bilder P=5 L=3");
        QVERIFY(processEnding());
        QCOMPARE(recorder.starts(), (QStringList{"/bilder P=5", "/bilder P=5 L=3"}));
        QCOMPARE(recorder.ends(), QList<int>{0});

        QVERIFY(runAndWait("/usr/bin/gimp", "/bilder/a b.jpg"));
        // The handler decides what runAndWait returns. Without one the run before succeeded, and
        // the failing run is recorded as well, hence two runs.
        recorder.onRun([](const ProcessRecorder::Run &run) { return run.argument != "fail"; });
        QVERIFY(!runAndWait("/usr/bin/gimp", "fail"));
        QCOMPARE(recorder.runs().size(), 2);
        QCOMPARE(recorder.runs()[0].program, QStringLiteral("/usr/bin/gimp"));
        QCOMPARE(recorder.runs()[0].argument, QStringLiteral("/bilder/a b.jpg"));
    }
    QVERIFY(!processEnding());
}

void ProcessTest::runAndWaitWaitsAndPassesTheArgumentAsIs()
{
    // The editor stand-in reads its standard input (which must be at its end at once), takes
    // its time, writes its arguments and fails.
    const QString editor = m_dir.filePath("editor");
    const QString out = m_dir.filePath("editor.out");
    // With its input at the end, read returns at once and notes eof. Otherwise it would wait up to
    // 5 seconds, past the 4000 ms allowed below. The 300 ms limit matches the sleep.
    QVERIFY(writeScript(editor, "if read -t 5 line; then input=line; else input=eof; fi\n"
                                "sleep 0.3\n"
                                "printf '%s|%s|%s' \"$#\" \"$1\" \"$input\" > \"$(dirname "
                                "\"$0\")/editor.out\"\nexit 3\n"));
    // A shell would split this at the blanks and run the touch. The script must see exactly one
    // argument, unchanged.
    const QString argument = "/bilder/a b; touch pwned $(id) 'q\"";
    QElapsedTimer clock;
    clock.start();
    // True although the script exits with 3: the result tells whether the program ran, not how it
    // ended.
    QVERIFY(runAndWait(editor, argument));
    QVERIFY2(clock.elapsed() >= 300, "returned before the program ended");
    QVERIFY2(clock.elapsed() < 4000, "standard input was not at its end");
    QFile result(out);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(result.readAll()), "1|" + argument + "|eof");
    QVERIFY(!QFile::exists("pwned"));
}

void ProcessTest::runAndWaitFails_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("missing") << m_dir.filePath("no such editor");
    // The file is made in the test itself, because this function only names the path. It is
    // written without permission to execute.
    QTest::newRow("not executable") << m_dir.filePath("plain.txt");
    QTest::newRow("empty") << QString();
}

void ProcessTest::runAndWaitFails()
{
    QFETCH(QString, program);
    QFile plain(m_dir.filePath("plain.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!runAndWait(program, "x.jpg"));
    QVERIFY(clock.elapsed() < 2000);
}

void ProcessTest::startProgramPassesOneArgument_data()
{
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("arguments");
    QTest::newRow("parameter text") << "/home/a/Meine Bilder P=5 D=1 E=0 V=1 M=1 S=2 L=12"
                                    << "1:/home/a/Meine Bilder P=5 D=1 E=0 V=1 M=1 S=2 L=12";
    QTest::newRow("leading dash") << "-style x"
                                  << "1:-style x";
    // No parameters must mean no argument at all, not one empty argument. The expected "0:" also
    // differs from the empty string read when no file appears.
    QTest::newRow("empty") << QString() << "0:";
}

void ProcessTest::startProgramPassesOneArgument()
{
    QFETCH(QString, parameters);
    QFETCH(QString, arguments);
    // Named after the data row, so a file left by an earlier row cannot be taken for this one.
    const QString out = m_dir.filePath(QTest::currentDataTag());
    qputenv(ChildMode, ("record:" + out).toUtf8());
    const bool started = startProgram(parameters);
    // Removed before the first check, because a failing QVERIFY leaves the function and later
    // programs would inherit the mode.
    qunsetenv(ChildMode);
    QVERIFY(started);
    QCOMPARE(readFileWhenThere(out), arguments);
}

void ProcessTest::restartStartsThenEndsAtOnce()
{
    const QString out = m_dir.filePath("restarted");
    // Two starts in a row: the child restarts itself, and that second copy writes the file. Empty
    // output and code 0 show that the child did not get past restartProgram.
    const ChildResult child = runChild("restart:" + out);
    QCOMPARE(child.exitCode, 0);
    QCOMPARE(child.output, QString());
    QCOMPARE(readFileWhenThere(out), QStringLiteral("1:/bilder P=5 L=3"));
}

void ProcessTest::endProcessSkipsHandlersButFlushes()
{
    const ChildResult child = runChild("end");
    QCOMPARE(child.exitCode, 3);
    // The text was still in the stdio buffer, so it had to be flushed, and nothing from the exit
    // handler may follow it.
    QCOMPARE(child.output, QStringLiteral("buffered"));
}

// The child modes: "record:FILE" writes its argument count and arguments to FILE; "restart:FILE"
// restarts itself into "record:FILE" and must not get past that; "end" leaves text in the stdio
// buffer and an exit handler, then ends with code 3.
static int runChildMode(int argc, char *argv[], const QByteArray &mode)
{
    QCoreApplication app(argc, argv);
    if (mode.startsWith("record:")) {
        QFile out(QString::fromUtf8(mode.mid(7)));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        out.write(QString("%1:%2").arg(arguments.size()).arg(arguments.join('|')).toUtf8());
        return 0;
    }
    if (mode.startsWith("restart:")) {
        // Replaces the mode before restarting. The new copy inherits the environment and would
        // otherwise restart itself again without end.
        qputenv(ChildMode, "record:" + mode.mid(8));
        restartProgram("/bilder P=5 L=3");
        std::printf("returned");
        return 1;
    }
    if (mode == "end") {
        std::atexit([] { std::printf(" and exit handlers ran"); });
        // Standard output is a pipe here and the text has no line end, so it waits in the buffer
        // until something flushes it.
        std::printf("buffered");
        endProcess(3);
        std::printf(" and endProcess returned");
        return 1;
    }
    return 2;
}

int main(int argc, char *argv[])
{
    // Read before any application object exists, because runChildMode creates its own and a
    // process may have just one at a time.
    const QByteArray mode = qgetenv(ChildMode);
    if (!mode.isEmpty())
        return runChildMode(argc, argv, mode);
    QCoreApplication app(argc, argv);
    ProcessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_process.moc"
