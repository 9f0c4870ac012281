// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings dialog's pictures, painted at run time so that they are sharp at any scale:
// the cross of CANCEL, the tick of OK and the two arrows that point at the thumbnail. Sizes
// are in logical pixels; `dpr` is the device pixel ratio they are painted for.

#include <QIcon>
#include <QPixmap>

enum class ArrowDirection
{
    Up,
    Down
};

[[nodiscard]] QIcon crossIcon(int size, qreal dpr);
[[nodiscard]] QIcon tickIcon(int size, qreal dpr);
[[nodiscard]] QPixmap arrowPicture(int size, qreal dpr, ArrowDirection direction);
