// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One block transfer between picture boxes, in logical pixels: a plain copy (stretch false; the
// source rectangle then has the destination's size and sourceWidth and sourceHeight are
// ignored) or a stretch of the source rectangle onto the destination. A plain value, so code
// that only computes transfers (the effect geometry) needs no widget.
struct BlockTransfer
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int sourceX = 0;
    int sourceY = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    bool stretch = false;

    bool operator==(const BlockTransfer &) const = default;
};
