/*
 * Defines the globals the windows share, and sets the program directory, set name and parameter
 * text before Form1 loads.
 */
#include "app/module1.h"

#include "panel/form1.h"

#include <QCoreApplication>

QString AppDir;
QString SetName;
QString EditorPath;
int ListPos = 0;
int SecondScreen = 0;
QString PictureFolder;
QStringList MusicList;
int MusicIndex = 0;

namespace {
QString g_commandLine;
}

QString CommandLine()
{
    return g_commandLine;
}

void setCommandLine(const QString &text)
{
    g_commandLine = text;
}

void Main()
{
    AppDir = QCoreApplication::applicationDirPath();
    if (!AppDir.endsWith('/'))
        AppDir += '/';
    SetName = "Set1";
    // Skips the program's own name; a folder with single blanks survives unquoted, as "/My",
    // "Pics", "P=5" become "/My Pics P=5".
    setCommandLine(QCoreApplication::arguments().mid(1).join(' '));
    Form1::instance().Form_Load();
}
