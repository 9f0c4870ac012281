// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon where no tray exists (offscreen): every call is harmless and shows nothing.

#include "platform/tray.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

class TrayTest : public QObject
{
    Q_OBJECT
private slots:
    void withoutTrayNothingIsShown();
};

void TrayTest::withoutTrayNothingIsShown()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    QWidget window;
    hideTrayIcon();
    showTrayIcon(&window, QIcon(), "Fotoreel");
    showTrayIcon(&window, QIcon(), "Fotoreel");
    QVERIFY(!trayIconShown());
    hideTrayIcon();
    hideTrayIcon();
    QVERIFY(!trayIconShown());
}

QTEST_MAIN(TrayTest)
#include "tst_tray.moc"
