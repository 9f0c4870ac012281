// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/dialogplacement.h"

#include <algorithm>

DialogPlacement placeDialog(const DialogPlacementInput &input)
{
    const QRectF &thumb = input.thumbnail;
    DialogPlacement placement;
    if (input.dialog.width() + thumb.left() > input.overview.width())
        placement.left = input.overview.width() - input.dialog.width();
    else
        placement.left = thumb.left();
    // The arrow's middle over the thumbnail's middle, in the client area's coordinates.
    placement.arrowLeft =
        thumb.left() - placement.left - input.frameLeft + thumb.width() / 2 - input.arrowWidth / 2;
    // A thumbnail wider than the dialog has its middle beyond the dialog's edge: the arrow
    // stays at that edge, inside the dialog, pointing at the thumbnail still.
    const double clientWidth = input.dialog.width() - 2 * input.frameLeft;
    placement.arrowLeft =
        std::clamp(placement.arrowLeft, 0.0, std::max(0.0, clientWidth - input.arrowWidth));
    placement.below =
        !(thumb.top() + thumb.height() + input.dialog.height() > input.overview.height());
    placement.top =
        placement.below ? thumb.top() + thumb.height() : thumb.top() - input.dialog.height();
    return placement;
}
