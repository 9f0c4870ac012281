// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/module1.h"

#include "panel/form1.h"

#include <QCoreApplication>

// Defines the program's shared state; Main fills the folder, settings section and arguments before
// it loads Form1, because loading reads them.
QString AppDir;
QString SetName;
QString EditorPath;
int ListPos = 0;
int SecondScreen = 0;
QString PictureFolder;
QStringList MusicList;
int MusicIndex = 0;

namespace {
QStringList g_arguments;
}

QStringList CommandLineArguments()
{
    return g_arguments;
}

void setCommandLineArguments(const QStringList &arguments)
{
    g_arguments = arguments;
}

void setCommandLine(const QString &text)
{
    // The text stays one entry however many blanks it holds; readArguments joins entries with
    // single blanks before parsing.
    g_arguments = text.isEmpty() ? QStringList{} : QStringList{text};
}

void Main(const QStringList &arguments)
{
    AppDir = QCoreApplication::applicationDirPath();
    if (!AppDir.endsWith('/'))
        AppDir += '/';
    SetName = "Set1";
    setCommandLineArguments(arguments);
    Form1::instance().Form_Load();
}
