// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Size rules the picture decoders share.

#include <QImageReader>
#include <QSize>

// Whether a picture of `size` is at least `needed` in both directions.
[[nodiscard]] inline bool covers(QSize size, QSize needed)
{
    return size.width() >= needed.width() && size.height() >= needed.height();
}

// The limit Qt's reader sets itself, against a header that claims a gigantic picture: whether
// a 32-bit picture of `size` stays within it.
[[nodiscard]] inline bool withinAllocationLimit(QSize size)
{
    return qint64(size.width()) * size.height() * 4 <=
           qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}
