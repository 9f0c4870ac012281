#pragma once

// Small fixtures made at test time.

#include <QColor>
#include <QSize>
#include <QString>

// Writes a JPEG of `size` filled with `color` (quality 95); returns false on failure.
[[nodiscard]] bool writeTestJpeg(const QString &path, QSize size, const QColor &color);
