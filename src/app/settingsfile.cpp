// SPDX-License-Identifier: GPL-3.0-or-later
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

QString programFolder()
{
    return AppDir.isEmpty() ? QString(".") : AppDir;
}

// Whether the process may write `path`. access() also answers for a read-only file system,
// where even root cannot write.
bool writable(const QString &path, int mode)
{
    return ::access(pathBytes(path).constData(), mode) == 0;
}

bool programFolderWritable()
{
    return writable(programFolder(), W_OK | X_OK);
}

// Whether the program folder lies where package managers install programs. The folder is
// taken as written and with its links resolved, so /bin on a merged /usr counts too.
bool installedLayout()
{
    const QString written = QDir::cleanPath(QFileInfo(programFolder()).absoluteFilePath());
    const QString resolved = QFileInfo(written).canonicalFilePath();
    for (const QString &folder : {written, resolved}) {
        for (const char *prefix : {"/usr", "/opt", "/snap"}) {
            const QString root = QLatin1String(prefix);
            if (folder == root || folder.startsWith(root + '/'))
                return true;
        }
    }
    return false;
}

// The file beside the program is the settings file when one lies there and can be written
// (its folder too, as a save replaces the file), or when the program is not installed and may
// make one there: a build tree, a copy carried on a stick.
bool settingsBesideProgram()
{
    if (!programFolderWritable())
        return false;
    if (QFileInfo::exists(besideProgram()))
        return writable(besideProgram(), W_OK);
    return !installedLayout();
}

} // namespace

QString userSettingsFile()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + "/fotoreel/" + FileName;
}

QString SettingsFile()
{
    if (settingsBesideProgram())
        return besideProgram();
    const QString user = userSettingsFile();
    if (!QFileInfo::exists(user) && QFileInfo::exists(besideProgram()))
        return besideProgram();
    return user;
}

QString SettingsFileForWriting()
{
    if (settingsBesideProgram())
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
