// SPDX-License-Identifier: GPL-3.0-or-later
// tools/with-xvfb, the private X screen of the Xvfb tests, with stand-ins for Xvfb first in
// PATH: a server that is slow to take clients is waited for, one that ends before it does fails
// the run at once with its message, and the server ends with the run.

#include "support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString output;
    QString errors;
    qint64 ms = 0;
};

// Runs the script with `command`, the folder `bin` first in PATH; waits up to 60 s.
Run runWithXvfb(const QString &bin, const QStringList &command)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", bin + ':' + environment.value("PATH"));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(FOTOREEL_WITH_XVFB, command);
    process.waitForFinished(60000);
    Run run;
    run.ms = clock.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class WithXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void slowServerIsWaitedFor();
    void serverThatEndsFailsAtOnce();
};

void WithXvfbTest::slowServerIsWaitedFor()
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    QTemporaryDir bin;
    // Longer than any fixed wait a busy machine might be given: 11 s before the server starts.
    QVERIFY(writeScript(bin.filePath("Xvfb"), "#!/bin/sh\necho $$ >\"" +
                                                  bin.filePath("pid").toUtf8() +
                                                  "\"\nsleep 11\nexec " + xvfb.toUtf8() +
                                                  " \"$@\"\n"));
    const Run run = runWithXvfb(bin.path(), {"xdotool", "getdisplaygeometry"});
    QVERIFY2(run.exitCode == 0, qPrintable(QString("after %1 ms: %2").arg(run.ms).arg(run.errors)));
    QCOMPARE(run.output, QString("1920 1080"));
    QVERIFY(run.ms >= 11000);
    const QString pid = QString::fromUtf8(readBytes(bin.filePath("pid"))).trimmed();
    QVERIFY(!pid.isEmpty());
    QVERIFY2(!QFile::exists("/proc/" + pid), "the server outlived the run");
}

void WithXvfbTest::serverThatEndsFailsAtOnce()
{
    QTemporaryDir bin;
    QVERIFY(writeScript(bin.filePath("Xvfb"), "#!/bin/sh\necho 'no screens found' >&2\nexit 1\n"));
    const QString ran = bin.filePath("ran");
    const Run run = runWithXvfb(bin.path(), {"touch", ran});
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errors.contains("no screens found"), qPrintable(run.errors));
    QVERIFY(run.ms < 5000);
    QVERIFY(!QFile::exists(ran));
}

QTEST_GUILESS_MAIN(WithXvfbTest)
#include "tst_withxvfb.moc"
