// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzfolder.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

// Gives each fuzz input an emptied folder named after the process id, so targets running side by
// side don't touch each other's files, and reports a broken rule on stderr before aborting.
QString freshScratchFolder()
{
    static const QString folder = QStringLiteral("/tmp/fotoreel-fuzz-%1").arg(::getpid());
    std::error_code error;
    // With an error code the call doesn't throw, and a folder that isn't there yet is no error.
    std::filesystem::remove_all(QFile::encodeName(folder).toStdString(), error);
    if (!QDir().mkpath(folder))
        ruleBroken("the scratch folder can be made", folder);
    return folder;
}

QByteArray inputBytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

void ruleBroken(const char *rule, const QString &details)
{
    std::fprintf(stderr, "\nBroken: %s\n%s\n", rule, details.toLocal8Bit().constData());
    std::abort();
}
