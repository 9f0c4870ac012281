// SPDX-License-Identifier: GPL-3.0-or-later
// Media without a chosen audio driver, as the program starts: libmpv's search for a driver that
// works stays out of the terminal, and a machine without sound output is told so once.
// Its own process, because the search runs once per process, at the first open.

#include "platform/events.h"
#include "platform/mci.h"
#include "platform/mpvdevice.h"
#include "platform/picturebox.h"
#include "support/media_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <clocale>
#include <cstdio>

#include <unistd.h>

namespace {

QStringList g_messages;

void collectMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

// What reaches the terminal while `run` runs: the standard error stream, where the sound
// libraries print themselves, and Qt's messages, which the program prints there too.
template <typename Run> QString terminalOutput(Run run)
{
    QTemporaryFile file;
    if (!file.open())
        return QStringLiteral("(no scratch file)");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&collectMessage);
    run();
    qInstallMessageHandler(previous);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    file.seek(0);
    return QString::fromLocal8Bit(file.readAll()) + g_messages.join(QLatin1Char('\n'));
}

} // namespace

class TstSoundOutput : public QObject
{
    Q_OBJECT

private slots:
    void noSoundOutputIsToldOnceAndQuietly();
};

void TstSoundOutput::noSoundOutputIsToldOnceAndQuietly()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mpg"));
    const QString tune = dir.filePath(QStringLiteral("tune.mp3"));
    QVERIFY(makeTestVideo(clip, 1.0) && makeTestMp3(tune, 1.0));
    mciSetAudioOutput(QString());
    QWidget window;
    window.resize(320, 240);
    auto *box = new PictureBox(&window);
    box->Move(0, 0, 4800, 3600);
    window.show();

    qint64 firstOpenMs = 0;
    QString driver;
    const QString terminal = terminalOutput([&] {
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer clock;
            clock.start();
            mciSendString(QStringLiteral("open %1 alias VIDEO parent %2 style child")
                              .arg(shortPath(clip))
                              .arg(box->hWnd()));
            if (round == 0)
                firstOpenMs = clock.elapsed();
            mciSendString(QStringLiteral("set VIDEO audio all on"));
            mciSendString(QStringLiteral("play VIDEO"));
            QTest::qWait(300);
            mciSendString(QStringLiteral("open %1 alias AUDIO").arg(shortPath(tune)));
            mciSendString(QStringLiteral("play AUDIO"));
            QTest::qWait(300);
            driver = mciDeviceState(QStringLiteral("AUDIO")).audioOutput;
            // Fresh handles for the second round, which must not search again.
            mciShutdown();
        }
    });
    qInfo("first open, with the search for a driver: %lld ms", firstOpenMs);
    if (driver != QLatin1String("null"))
        QSKIP("this machine has a sound output");
    QCOMPARE(terminal.count(QLatin1String("no sound output")), 1);
    for (const char *noise : {"ALSA", "jack", "pw.conf", "ao/", "audio"})
        QVERIFY2(!terminal.contains(QLatin1String(noise), Qt::CaseInsensitive),
                 qPrintable(terminal));
    // What the drivers said is kept in the media log, and no error is left there.
    QVERIFY(!mpvLog().filter(QLatin1String("probe:")).isEmpty());
    QVERIFY2(mciLoggedErrors().isEmpty(), qPrintable(mciLoggedErrors().join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    TstSoundOutput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soundoutput.moc"
