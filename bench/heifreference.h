// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libheif's own decode, the limit the HEIF benchmarks print beside their figures: the file read
// by libheif (only the parts it decodes) and decoded to interleaved RGB, with `threads` threads of
// its own for a tiled picture, exactly the image a cell or a screen needs (the embedded thumbnail
// where it covers `needed`, else the primary image). No placement and no scaling.

#include <QFile>
#include <QSize>
#include <QString>

#include <libheif/heif.h>

#include <memory>
#include <vector>

[[nodiscard]] inline bool heifReferenceDecode(const QString &path, QSize needed, int threads)
{
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              heif_context_free);
    heif_context_set_max_decoding_threads(context.get(), threads);
    if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr)
            .code != heif_error_Ok)
        return false;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return false;
    heif_image_handle *chosen = primary;
    std::vector<heif_item_id> ids(std::size_t(heif_image_handle_get_number_of_thumbnails(primary)));
    const int count =
        heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), int(ids.size()));
    for (int i = 0; i < count && chosen == primary; ++i) {
        heif_image_handle *thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[std::size_t(i)], &thumbnail).code !=
            heif_error_Ok)
            continue;
        if (heif_image_handle_get_width(thumbnail) >= needed.width() &&
            heif_image_handle_get_height(thumbnail) >= needed.height())
            chosen = thumbnail;
        else
            heif_image_handle_release(thumbnail);
    }
    heif_image *image = nullptr;
    const bool decoded = heif_decode_image(chosen, &image, heif_colorspace_RGB,
                                           heif_chroma_interleaved_RGBA, nullptr)
                             .code == heif_error_Ok;
    heif_image_release(image);
    if (chosen != primary)
        heif_image_handle_release(chosen);
    heif_image_handle_release(primary);
    return decoded;
}
