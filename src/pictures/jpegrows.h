// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A JPEG decoded by libjpeg-turbo straight to the size it is shown at.
//
// The decoder hands out the rows of the picture at a DCT reduction, one at a time; each output
// row is filtered (bilinear, centre on centre: first the two source rows it lies between, then
// the two columns) as soon as its second source row is there. So the picture is never held at
// its decoded size (96 MB for 24 MP at full size) and the rows being filtered are still in the
// cache. Rows come out of the decoder in 32-bit BGRX order, which is QImage::Format_RGB32 on
// little-endian machines, so nothing converts them.
//
// Bilinear filtering reads every source pixel only while the source is at most twice the
// target; decodeJpegScaled() therefore refuses more than that, and the caller brings larger
// sources down in a second step.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

enum class JpegDecodeResult
{
    Done,
    Unsupported, // not for this path (CMYK, or too large a reduction left); nothing written
    Failed       // not a JPEG, or damaged beyond what the decoder repairs
};

// Filter weights are fractions of kWeightOne: a 128th of a pixel is ample for a position.
inline constexpr int kWeightBits = 7;
inline constexpr unsigned kWeightOne = 1u << kWeightBits;

// Source positions of one axis: target position i lies between source positions first[i] and
// first[i] + 1, with weight[i] (0 to kWeightOne) the share of the second. first[i] + 1 stays
// inside the source when it has at least two positions.
struct BilinearTaps
{
    std::vector<int> first;
    std::vector<std::uint8_t> weight;
};
[[nodiscard]] BilinearTaps bilinearTaps(int source, int target);

// The size the decoder gives at 1/`denominator` (1, 2, 4 or 8) of `stored`: rounded up.
[[nodiscard]] QSize jpegScaledSize(QSize stored, int denominator);

// Whether rows of `decoded` size can be filtered to `target`: at most twice its size.
[[nodiscard]] bool rowsFilterable(QSize decoded, QSize target);

// Decodes `data`, a whole JPEG file, at 1/`denominator` of its size and filters it into `rect`
// of `target`, which must be Format_RGB32 and detached. The decoded size must be filterable to
// rect's size (else Unsupported). A stream the decoder repairs (cut short,
// damaged entropy data) counts as done, with grey where data was missing; when it gives up
// part-way, the rows written so far stay and the result is Failed.
[[nodiscard]] JpegDecodeResult decodeJpegScaled(const QByteArray &data, int denominator,
                                                QImage *target, QRect rect);
