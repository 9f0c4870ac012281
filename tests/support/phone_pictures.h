// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures as phones and cameras store them, made at test time with the Debian packages'
// encoders (heif-enc, exiftool), and the checks that a screenshot shows them upright.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

// `picture` as a phone's HEIC, with the 320-pixel thumbnail phones embed, at `path`. False
// when heif-enc is missing or fails.
[[nodiscard]] bool writeHeic(const QString &path, const QImage &picture);
// `upright` stored turned a quarter to the left in a file of `kind` ("png", "webp", ...) that
// carries EXIF orientation 6, so that a viewer turns it back. False when exiftool is missing
// or fails.
[[nodiscard]] bool writeTurned(const QString &path, const QImage &upright, const QString &kind);
// The smallest rectangle that holds every pixel of `image` in `area` (all of it when empty)
// near `colour`, looked at on every second pixel; empty when there is none.
[[nodiscard]] QRect colourPart(const QImage &image, const QColor &colour, QRect area = {});
// Whether `area` of `shot` shows a pictureWithCorner() of `rest` with its `corner` upright:
// the corner colour at the top left, the rest at the other three corners.
[[nodiscard]] bool showsCornerUpright(const QImage &shot, QRect area, const QColor &rest,
                                      const QColor &corner);
