// Without an X server the clipboard text stays in the process and no holder is started.

#include "platform/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

class ClipboardOffscreenTest : public QObject
{
    Q_OBJECT
private slots:
    void textIsSetHereWithoutHolder();
};

void ClipboardOffscreenTest::textIsSetHereWithoutHolder()
{
    QVERIFY(!runClipboardHolderIfRequested());
    QVERIFY(setLastingClipboardText("/usr/bin/fotoreel /bilder P=5"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("/usr/bin/fotoreel /bilder P=5"));
    QCOMPARE(clipboardHolderPid(), 0);
}

QTEST_MAIN(ClipboardOffscreenTest)
#include "tst_clipboard.moc"
