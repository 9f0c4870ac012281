// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel's own pictures, painted at run time so that they are sharp at any scale: the
// program picture (Pic3 and the window icon), the overview button (CTRL), the save button
// (SAVE) and the quit image (ENDE). Sizes are in logical pixels; `dpr` is the device pixel
// ratio the image is painted for (it is set on the result).

#include <QIcon>
#include <QImage>

[[nodiscard]] QImage programPicture(int size, qreal dpr);
[[nodiscard]] QImage overviewPicture(int size, qreal dpr);
[[nodiscard]] QImage savePicture(int size, qreal dpr);
[[nodiscard]] QImage quitPicture(int size, qreal dpr);

// The program picture at the usual icon sizes, for the window and the tray.
[[nodiscard]] QIcon programIcon();
