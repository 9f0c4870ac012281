// Starts the real program under Xvfb and checks that its window "Fotoreel" appears.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

class StartTest : public QObject
{
    Q_OBJECT
private slots:
    void windowAppears();
};

static QString findWindow(const QString &title)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

void StartTest::windowAppears()
{
    QProcess program;
    program.start(FOTOREEL_BINARY, {});
    QVERIFY(program.waitForStarted(5000));
    QString window;
    QElapsedTimer clock;
    clock.start();
    while (window.isEmpty() && clock.elapsed() < 10000) {
        QThread::msleep(100);
        window = findWindow("Fotoreel");
    }
    program.kill();
    program.waitForFinished(5000);
    QVERIFY2(!window.isEmpty(), "no visible window titled Fotoreel");
}

QTEST_GUILESS_MAIN(StartTest)
#include "tst_start_xvfb.moc"
