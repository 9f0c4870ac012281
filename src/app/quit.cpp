// SPDX-License-Identifier: GPL-3.0-or-later
// Leaving the program: quitting, restarting, and the notification-area icon.

#include "app/module1.h"
#include "panel/form1.h"
#include "platform/clipboard.h"
#include "platform/mci.h"
#include "platform/process.h"
#include "platform/tray.h"
#include "platform/virtualtime.h"

// Both ways out collect their parameters first, then mark the panel as leaving, and end or restart
// the process last. Quitting also closes the media devices and takes the tray icon down.
void QuitProgram()
{
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    mciSendString("stop AUDIO");
    mciSendString("close AUDIO");
    const QString commandLine = programFilePath() + " " + BuildParams();
    RemoveTrayIcon();
    // A rendered show leaves nothing behind for the user.
    if (!VirtualTime::isRendering())
        (void)setLastingClipboardText(commandLine);
    Form1::instance().markLeaving();
    endProcess(0);
}

void RestartProgram()
{
    // The list position travels along as its own parameter: a ListPos of 7 adds " L=7" to what
    // BuildParams() gives.
    const QString parameters = BuildParams() + " L=" + QString::number(ListPos);
    Form1::instance().markLeaving();
    restartProgram(parameters);
}

void AddTrayIcon()
{
    // While rendering no icon is shown, yet QuitProgram still calls RemoveTrayIcon.
    if (VirtualTime::isRendering())
        return;
    Form1 &form = Form1::instance();
    showTrayIcon(&form, form.windowIcon(), "Fotoreel");
}

void RemoveTrayIcon()
{
    hideTrayIcon();
}
