// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's module of globals, its entry, and the routines shared by several windows:
// the parameter string, quitting, restarting and the notification-area icon.

#include "app/settingsfile.h"

#include <QString>
#include <QStringList>

// Program directory, always ending in "/".
extern QString AppDir;
// Current settings section: "Set" followed by a digit 1 to 4.
extern QString SetName;
// The external image editor; "" when its file does not exist.
extern QString EditorPath;
// Position of the selected file in File1; travels in the command line as "L=".
extern int ListPos;
// The state of the check box Screen2, kept outside Form1 so that it survives its reload.
extern int SecondScreen;
// The picture folder with a trailing "/", set when a show or the overview starts.
extern QString PictureFolder;
// The background music play list and the index of the next title.
extern QStringList MusicList;
extern int MusicIndex;

// The program's arguments without the program file and its options (app/options.h), as the
// load sequence reads them (app/commandline.h). Main() sets them; tests set them before
// loading the window.
[[nodiscard]] QStringList CommandLineArguments();
void setCommandLineArguments(const QStringList &arguments);
// The parameter text `text` as the one argument a restart passes; "" gives no argument.
void setCommandLine(const QString &text);

// The settings file: app/settingsfile.h.

// The folder of a first start, and the folder the panel falls back to when the folder it is
// given cannot be used: the user's pictures folder, else the home folder.
[[nodiscard]] QString DefaultFolder();

// The program's entry after the application object exists: sets the globals and loads Form1
// with `arguments`, the process's arguments without its options.
void Main(const QStringList &arguments);

// The parameter string of the panel's current state: folder, " P=", " D=", " E=", " V=",
// " M=" and, when a set button is selected, " S=".
[[nodiscard]] QString BuildParams();
// The same without the folder: " P=" and the rest, as BuildParams() ends.
[[nodiscard]] QString BuildParameterItems();

// Stops both media devices, leaves the restart command line (without its list position) on
// the clipboard and ends the program. Under a test's ProcessRecorder it returns; callers
// return right after it.
void QuitProgram();

// Starts the program file anew with BuildParams() and " L=" ListPos and ends this process.
// Under a test's ProcessRecorder it returns; callers return right after it.
void RestartProgram();

void AddTrayIcon();
void RemoveTrayIcon();

// The enlarged view and player of the current picture, opened by a double click on a
// thumbnail of the overview (overview/enlarged.cpp).
void ShowEnlarged();
