// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/phone_pictures.h"

#include "support/fixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>

// Makes picture files by running external tools on a copy in a temporary folder, and looks for
// colours in images. Both writers chain their steps with &&, so the first failure skips the rest.
// The two checks compare sampled pixels through nearColour() at its default tolerance.
bool writeHeic(const QString &path, const QImage &picture)
{
    const QString heifEnc = QStandardPaths::findExecutable("heif-enc");
    QTemporaryDir work;
    const QString png = work.filePath("heic.png");
    return !heifEnc.isEmpty() && work.isValid() && picture.save(png) &&
           QProcess::execute(heifEnc, {"-q", "90", "-t", "320", "-o", path, png}) == 0;
}

bool writeTurned(const QString &path, const QImage &upright, const QString &kind)
{
    const QString exiftool = QStandardPaths::findExecutable("exiftool");
    // exiftool goes by the name, so the file gets its kind's name first.
    QTemporaryDir work;
    const QString turned = work.filePath("turned." + kind);
    // Removed up front because QFile::copy() does not overwrite; a failed call therefore leaves no
    // older picture behind.
    QFile::remove(path);
    return !exiftool.isEmpty() && work.isValid() &&
           upright.transformed(QTransform().rotate(-90)).save(turned) &&
           QProcess::execute(exiftool,
                             {"-q", "-overwrite_original", "-Orientation=6", "-n", turned}) == 0 &&
           QFile::copy(turned, path);
}

QRect colourPart(const QImage &image, const QColor &colour, QRect area)
{
    // Tested before clipping, so an area wholly outside the image finds nothing instead of
    // searching everything.
    if (area.isEmpty())
        area = image.rect();
    area &= image.rect();
    QRect found;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            if (nearColour(image.pixelColor(x, y), colour))
                found |= QRect(x, y, 1, 1);
    return found;
}

bool showsCornerUpright(const QImage &shot, QRect area, const QColor &rest, const QColor &corner)
{
    if (shot.isNull() || area.isEmpty())
        return false;
    // Takes points in eighths of `area`: at 400 x 300, (1, 1) is (50, 37) and (7, 7) is (350,
    // 262), well inside the corners.
    const auto at = [&](int x8, int y8) {
        return shot.pixelColor(area.x() + area.width() * x8 / 8, area.y() + area.height() * y8 / 8);
    };
    return nearColour(at(1, 1), corner) && nearColour(at(7, 1), rest) &&
           nearColour(at(1, 7), rest) && nearColour(at(7, 7), rest);
}
