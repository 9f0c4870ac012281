#include "edit/dialogplacement.h"

DialogPlacement placeDialog(const DialogPlacementInput &input)
{
    const QRectF &thumb = input.thumbnail;
    DialogPlacement placement;
    if (input.dialog.width() + thumb.left() > input.overview.width())
        placement.left = input.overview.width() - input.dialog.width();
    else
        placement.left = thumb.left();
    // The arrow's middle over the thumbnail's middle, in the client area's coordinates.
    placement.arrowLeft = thumb.left() - placement.left - input.frameLeft + thumb.width() / 2 -
                          input.arrowWidth / 2;
    placement.below =
        !(thumb.top() + thumb.height() + input.dialog.height() > input.overview.height());
    placement.top = placement.below ? thumb.top() + thumb.height() : thumb.top() - input.dialog.height();
    return placement;
}
