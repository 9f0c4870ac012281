#include "app/settingsfile.h"

#include "app/module1.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const char *const FileName = "Fotoreel.ini";

QString besideProgram()
{
    return AppDir + FileName;
}

// Whether a file can be made in the program folder. access() also answers for a read-only
// file system, where even root cannot write.
bool programFolderWritable()
{
    const QByteArray folder = pathBytes(AppDir.isEmpty() ? QString(".") : AppDir);
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

} // namespace

QString userSettingsFile()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + "/fotoreel/" + FileName;
}

QString SettingsFile()
{
    if (programFolderWritable())
        return besideProgram();
    const QString user = userSettingsFile();
    if (!QFileInfo::exists(user) && QFileInfo::exists(besideProgram()))
        return besideProgram();
    return user;
}

QString SettingsFileForWriting()
{
    if (programFolderWritable())
        return besideProgram();
    const QString user = userSettingsFile();
    if (!QDir().mkpath(QFileInfo(user).absolutePath()))
        return {};
    if (!QFileInfo::exists(user) && QFileInfo::exists(besideProgram()) &&
        QFile::copy(besideProgram(), user)) {
        // A shipped file is often read-only; the user's copy must take writes.
        (void)QFile::setPermissions(user, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther);
    }
    return user;
}
