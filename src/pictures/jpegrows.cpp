// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/jpegrows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>

#include <jpeglib.h>

#if !defined(JCS_EXTENSIONS)
#error "libjpeg-turbo is needed: rows are decoded straight to BGRX"
#endif
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRX rows are Format_RGB32 on little-endian only");

namespace {

struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr decoder)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(decoder->err)->jump, 1);
}

// Warnings about repaired data go nowhere: a show has nobody to read them.
void dropMessage(j_common_ptr) {}

// Vectors of 16 bytes, in the compiler's own notation: SSE2 on x86-64, NEON on ARM.
using Bytes8 = std::uint8_t __attribute__((vector_size(8)));
using Words8 = std::uint16_t __attribute__((vector_size(16)));

// The four bytes of each of two pixels, widened to 16 bits: lanes 0-3 and 4-7.
Words8 widen(std::uint64_t twoPixels)
{
    Bytes8 bytes;
    std::memcpy(&bytes, &twoPixels, sizeof bytes);
    return __builtin_convertvector(bytes, Words8);
}

std::uint64_t twoPixelsAt(const std::uint32_t *at)
{
    std::uint64_t pixels;
    std::memcpy(&pixels, at, sizeof pixels);
    return pixels;
}

// Weighted sums of at most kWeightOne × 255, rounded and brought back to bytes.
Bytes8 narrow(Words8 sums)
{
    static_assert(255 * kWeightOne + kWeightOne / 2 <= 0xffff);
    return __builtin_convertvector((sums + std::uint16_t(kWeightOne / 2)) >> kWeightBits, Bytes8);
}

// The vertical half: row a blended with row b, byte by byte; at -O3 (set for this file) the
// compiler makes vector code of it with 16-bit lanes.
void blendRows(const std::uint32_t *a, const std::uint32_t *b, std::uint8_t weight,
               std::uint32_t *out, std::size_t width)
{
    const auto *aBytes = reinterpret_cast<const std::uint8_t *>(a);
    const auto *bBytes = reinterpret_cast<const std::uint8_t *>(b);
    auto *outBytes = reinterpret_cast<std::uint8_t *>(out);
    const auto keep = std::uint16_t(kWeightOne - weight);
    const auto share = std::uint16_t(weight);
    for (std::size_t i = 0; i < width * sizeof(std::uint32_t); ++i) {
        const auto sum = std::uint16_t(aBytes[i] * keep + bBytes[i] * share + kWeightOne / 2);
        outBytes[i] = std::uint8_t(sum >> kWeightBits);
    }
}

// The horizontal half. Each output pixel comes from the pair of source pixels it lies between,
// read as one 64-bit word and multiplied by its kernel (the first pixel's share in lanes 0-3,
// the second's in 4-7); the two halves of the product are then added up, for two output
// pixels at a time.
void filterRow(const std::uint32_t *source, const std::vector<int> &first,
               const std::vector<Words8> &kernels, std::uint32_t *out)
{
    const std::size_t width = first.size();
    std::size_t x = 0;
    for (; x + 2 <= width; x += 2) {
        const Words8 left = widen(twoPixelsAt(source + first[x])) * kernels[x];
        const Words8 right = widen(twoPixelsAt(source + first[x + 1])) * kernels[x + 1];
        const Bytes8 bytes =
            narrow(__builtin_shufflevector(left, right, 0, 1, 2, 3, 8, 9, 10, 11) +
                   __builtin_shufflevector(left, right, 4, 5, 6, 7, 12, 13, 14, 15));
        std::memcpy(out + x, &bytes, sizeof bytes);
    }
    if (x < width) {
        const Words8 last = widen(twoPixelsAt(source + first[x])) * kernels[x];
        const Bytes8 bytes =
            narrow(last + __builtin_shufflevector(last, last, 4, 5, 6, 7, 0, 1, 2, 3));
        std::memcpy(out + x, &bytes, sizeof(std::uint32_t));
    }
}

// The kernels of filterRow() for the columns' taps.
std::vector<Words8> columnKernels(const BilinearTaps &columns)
{
    std::vector<Words8> kernels(columns.weight.size());
    for (std::size_t x = 0; x < kernels.size(); ++x) {
        const auto share = std::uint16_t(columns.weight[x]);
        const auto keep = std::uint16_t(kWeightOne - share);
        kernels[x] = Words8{keep, keep, keep, keep, share, share, share, share};
    }
    return kernels;
}

// Everything the decoding loop touches lives here, outside the function that calls setjmp.
struct RowFilter
{
    BilinearTaps columns;
    std::vector<Words8> kernels;
    BilinearTaps rows;
    // The last two decoded rows, by row number modulo 2, and the blend of two rows; each a
    // pixel longer than a row, so that a one-pixel-wide source can be read at first + 1.
    std::array<std::vector<std::uint32_t>, 2> decoded;
    std::vector<std::uint32_t> blended;
    int rowsDecoded = 0;
    std::uint8_t *targetBits = nullptr;
    qsizetype targetStride = 0;
    bool unsupported = false;

    void setUp(QSize source, QImage *target, QRect rect)
    {
        columns = bilinearTaps(source.width(), rect.width());
        kernels = columnKernels(columns);
        rows = bilinearTaps(source.height(), rect.height());
        for (auto &row : decoded)
            row.assign(std::size_t(source.width()) + 1, 0);
        blended.assign(std::size_t(source.width()) + 1, 0);
        targetStride = target->bytesPerLine();
        targetBits = target->bits() + rect.top() * targetStride +
                     rect.left() * qsizetype(sizeof(std::uint32_t));
    }

    std::uint32_t *decodedRow(int row) { return decoded[std::size_t(row) % 2].data(); }
    std::uint32_t *targetRow(int row)
    {
        return reinterpret_cast<std::uint32_t *>(targetBits + row * targetStride);
    }

    // The source row that output row `row` blends, the two decoded rows being there.
    const std::uint32_t *blend(int row, int sourceHeight)
    {
        const int first = rows.first[std::size_t(row)];
        const std::uint8_t weight = rows.weight[std::size_t(row)];
        if (weight == 0 || sourceHeight == 1)
            return decodedRow(first);
        blendRows(decodedRow(first), decodedRow(first + 1), weight, blended.data(),
                  blended.size() - 1);
        return blended.data();
    }
};

// The decoder's part, between setjmp and the jumps out of libjpeg: no object here has a
// destructor, so a jump skips nothing.
bool runDecoder(jpeg_decompress_struct *decoder, ErrorManager *errors, const QByteArray &data,
                int denominator, QImage *target, QRect rect, RowFilter *filter)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_mem_src(decoder, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(decoder, TRUE) != JPEG_HEADER_OK)
        return false;
    if (decoder->jpeg_color_space == JCS_CMYK || decoder->jpeg_color_space == JCS_YCCK) {
        filter->unsupported = true;
        return false;
    }
    decoder->scale_num = 1;
    decoder->scale_denom = static_cast<unsigned>(denominator);
    decoder->out_color_space = JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(decoder);
    const QSize source(int(decoder->output_width), int(decoder->output_height));
    if (!rowsFilterable(source, rect.size())) {
        filter->unsupported = true;
        return false;
    }
    filter->setUp(source, target, rect);
    jpeg_start_decompress(decoder);
    for (int y = 0; y < rect.height(); ++y) {
        const int last = std::min(filter->rows.first[std::size_t(y)] + 1, source.height() - 1);
        while (filter->rowsDecoded <= last) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(filter->decodedRow(filter->rowsDecoded));
            if (jpeg_read_scanlines(decoder, &row, 1) != 1)
                return false;
            ++filter->rowsDecoded;
        }
        filterRow(filter->blend(y, source.height()), filter->columns.first, filter->kernels,
                  filter->targetRow(y));
    }
    return true;
}

} // namespace

BilinearTaps bilinearTaps(int source, int target)
{
    BilinearTaps taps;
    taps.first.resize(std::size_t(std::max(target, 0)));
    taps.weight.resize(taps.first.size());
    const double step = double(source) / target;
    const int lastFirst = std::max(source - 2, 0);
    for (std::size_t i = 0; i < taps.first.size(); ++i) {
        const double at = std::clamp((double(i) + 0.5) * step - 0.5, 0.0, double(source - 1));
        const int first = std::min(int(at), lastFirst);
        taps.first[i] = first;
        taps.weight[i] = std::uint8_t(
            std::clamp(std::lround((at - first) * kWeightOne), long(0), long(kWeightOne)));
    }
    return taps;
}

bool rowsFilterable(QSize decoded, QSize target)
{
    return decoded.width() <= 2 * target.width() && decoded.height() <= 2 * target.height();
}

QSize jpegScaledSize(QSize stored, int denominator)
{
    return {(stored.width() + denominator - 1) / denominator,
            (stored.height() + denominator - 1) / denominator};
}

JpegDecodeResult decodeJpegScaled(const QByteArray &data, int denominator, QImage *target,
                                  QRect rect)
{
    if (target->format() != QImage::Format_RGB32 || rect.isEmpty() ||
        !target->rect().contains(rect))
        return JpegDecodeResult::Unsupported;
    jpeg_decompress_struct decoder{};
    ErrorManager errors{};
    decoder.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOut;
    errors.base.output_message = dropMessage;
    jpeg_create_decompress(&decoder);
    RowFilter filter;
    const bool done = runDecoder(&decoder, &errors, data, denominator, target, rect, &filter);
    jpeg_destroy_decompress(&decoder);
    if (done)
        return JpegDecodeResult::Done;
    return filter.unsupported ? JpegDecodeResult::Unsupported : JpegDecodeResult::Failed;
}
