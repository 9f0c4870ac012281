// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

// One tray icon serves the whole application, created on first show and reused until hidden.
QPointer<QSystemTrayIcon> g_trayIcon;

} // namespace

void showTrayIcon(QWidget *window, const QIcon &icon, const QString &tip)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!g_trayIcon)
        g_trayIcon = new QSystemTrayIcon(qApp);
    // Without a window, a null icon is set as it is.
    g_trayIcon->setIcon(icon.isNull() && window ? window->windowIcon() : icon);
    g_trayIcon->setToolTip(tip);
    g_trayIcon->show();
}

void hideTrayIcon()
{
    // The QPointer becomes null, so the next show builds a new icon.
    delete g_trayIcon;
}

bool trayIconShown()
{
    return g_trayIcon && g_trayIcon->isVisible();
}
