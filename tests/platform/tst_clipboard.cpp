// SPDX-License-Identifier: GPL-3.0-or-later
// Without an X server the clipboard text stays in the process and no holder is started.

#include "platform/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class ClipboardOffscreenTest : public QObject
{
    Q_OBJECT
private slots:
    void textIsSetHereWithoutHolder();
    void textWaitsForItsFirstReader();
};

void ClipboardOffscreenTest::textIsSetHereWithoutHolder()
{
    QVERIFY(!runClipboardHolderIfRequested());
    QVERIFY(setLastingClipboardText("/usr/bin/fotoreel /bilder P=5"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/usr/bin/fotoreel /bilder P=5"));
    QCOMPARE(clipboardHolderPid(), 0);
}

void ClipboardOffscreenTest::textWaitsForItsFirstReader()
{
    // As on Wayland, where the desktop's clipboard manager copies the offer before the
    // program ends: the call returns once the text has been read, or after the wait.
    setClipboardCopyWait(3000);
    QString read;
    QTimer::singleShot(100, [&read] { read = QGuiApplication::clipboard()->text(); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(setLastingClipboardText("/usr/bin/fotoreel /urlaub P=3"));
    const qint64 withReader = clock.elapsed();
    QCOMPARE(read, QStringLiteral("/usr/bin/fotoreel /urlaub P=3"));
    QVERIFY2(withReader >= 90 && withReader < 1500, qPrintable(QString::number(withReader)));

    setClipboardCopyWait(300);
    clock.restart();
    QVERIFY(setLastingClipboardText("/usr/bin/fotoreel /urlaub P=4"));
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
    setClipboardCopyWait(-1);
}

QTEST_MAIN(ClipboardOffscreenTest)
#include "tst_clipboard.moc"
