// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the settings dialog opens beside its thumbnail, as plain values in twips.
//
// The overview fills its screen, so the thumbnail's position in the overview is its position
// on the screen relative to the overview's corner. Horizontally the dialog starts at the
// thumbnail's left edge, or is pushed left to end at the overview's right edge when it would
// stick out there. Vertically it opens below the thumbnail with the up arrow Im1, or above it
// with the down arrow Im2 when it would stick out at the bottom. Either arrow stands at the
// same left edge, under or over the middle of the thumbnail; for a thumbnail wider than the
// dialog, whose middle lies beyond the dialog's edge, at that edge inside the dialog.

#include <QRectF>
#include <QSizeF>

struct DialogPlacementInput
{
    QRectF thumbnail;     // in the overview's coordinates
    QSizeF overview;      // the overview's width and height
    QSizeF dialog;        // the dialog's outer width and height, its frame included
    double frameLeft = 0; // from the dialog's outer left edge to its client area
    double arrowWidth = 480;
};

struct DialogPlacement
{
    double left = 0; // the dialog's outer left edge, in the overview's coordinates
    double top = 0;
    double arrowLeft = 0; // Im1's and Im2's left edge in the dialog's client area
    bool below = true;    // below the thumbnail with Im1; above it with Im2

    friend bool operator==(const DialogPlacement &, const DialogPlacement &) = default;
};

[[nodiscard]] DialogPlacement placeDialog(const DialogPlacementInput &input);
