#include "app/module1.h"

#include "panel/form1.h"

#include <QCoreApplication>

QString AppDir;
QString SetName;

void Main()
{
    AppDir = QCoreApplication::applicationDirPath();
    if (!AppDir.endsWith('/'))
        AppDir += '/';
    SetName = "Set1";
    Form1::instance().Form_Load();
}
