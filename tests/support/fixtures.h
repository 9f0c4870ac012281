#pragma once

// Small fixtures made at test time.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Writes a JPEG of `size` filled with `color` (quality 95); returns false on failure.
[[nodiscard]] bool writeTestJpeg(const QString &path, QSize size, const QColor &color);

// The whole content of a file; empty when it cannot be read.
[[nodiscard]] QByteArray readBytes(const QString &path);
// Writes `bytes` as the whole content of a file; returns false on failure.
[[nodiscard]] bool writeBytes(const QString &path, const QByteArray &bytes);

// Writes `stored` as a JPEG (quality 95) that carries the EXIF orientation tag `orientation`
// (1 to 8), the way cameras mark a picture to be shown turned or mirrored.
[[nodiscard]] bool writeJpegWithOrientation(const QString &path, const QImage &stored,
                                            int orientation);
