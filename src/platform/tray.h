// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The notification-area icon that shows that the program runs.
//
// showTrayIcon puts one icon with a tool tip into the system tray, or updates the one shown;
// hideTrayIcon removes it. Both may be called any number of times. The icon does not react to
// clicks. Where the desktop has no tray (also under Xvfb and offscreen), both do nothing.
// The icon belongs to the application, not to the window, so it survives the window being
// closed and loaded again.

class QIcon;
class QString;
class QWidget;

// `icon` falls back to the window's icon when it is null.
void showTrayIcon(QWidget *window, const QIcon &icon, const QString &tip);
void hideTrayIcon();

// True while the icon is shown.
[[nodiscard]] bool trayIconShown();
