// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mediadevice.h"

#include "platform/picturebox.h"
#include "platform/screen.h"

// PaintPicture() takes twips here, so the pixel rectangle is scaled: at 15 twips per pixel, x = 10
// becomes 150. An empty rectangle counts as not set.
void paintVideoFrame(PictureBox *box, const QImage &frame, const PictureBox *parent,
                     const QRect &windowRect)
{
    const double tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
    if (box == parent && !windowRect.isEmpty())
        box->PaintPicture(frame, windowRect.x() * tx, windowRect.y() * ty, windowRect.width() * tx,
                          windowRect.height() * ty);
    else
        box->PaintPicture(frame, 0, 0, box->ScaleWidth(), box->ScaleHeight());
}
