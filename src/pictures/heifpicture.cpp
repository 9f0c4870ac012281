// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/heifpicture.h"

#include "pictures/picturesizes.h"
#include "platform/files.h"

#include <QtEndian>

#include <libheif/heif.h>

#include <mutex>
#include <vector>

namespace {

// libheif's plugins are registered once for the program and stay.
void initialiseOnce()
{
    static std::once_flag once;
    // Both heifSignature() and open() come through here. A thread arriving during the first call
    // waits until it has finished, so neither uses libheif half set up.
    std::call_once(once, [] { (void)heif_init(nullptr); });
}

QSize sizeOf(const heif_image_handle *handle)
{
    return {heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)};
}

// Takes void * because QImage's cleanup function has that signature; decode() hands it the
// heif_image.
void releaseImage(void *image)
{
    heif_image_release(static_cast<heif_image *>(image));
}

} // namespace

HeifSignature heifSignature(const QByteArray &data)
{
    // The first box of an ISO-BMFF file is "ftyp": a 32-bit size, the type, the main brand.
    if (data.size() < 12 || data.sliced(4, 4) != "ftyp")
        return HeifSignature::None;
    initialiseOnce();
    // Any answer but a clear yes becomes Possible, leaving the decision to open(). Capping the
    // length at HeifSignatureBytes also keeps the cast to int in range for large data.
    return heif_check_filetype(reinterpret_cast<const uint8_t *>(data.constData()),
                               int(std::min<qsizetype>(data.size(), HeifSignatureBytes))) ==
                   heif_filetype_yes_supported
               ? HeifSignature::Supported
               : HeifSignature::Possible;
}

void HeifPicture::ContextDeleter::operator()(heif_context *context) const
{
    heif_context_free(context);
}

void HeifPicture::HandleDeleter::operator()(heif_image_handle *handle) const
{
    heif_image_handle_release(handle);
}

HeifPicture::HeifPicture() = default;
// Members are destroyed in reverse order of declaration, so the handle goes before the context it
// came from, as in close().
HeifPicture::~HeifPicture() = default;

void HeifPicture::close()
{
    m_primary.reset();
    m_context.reset();
}

QSize HeifPicture::size() const
{
    return m_primary ? sizeOf(m_primary.get()) : QSize();
}

bool HeifPicture::open(const QString &path)
{
    initialiseOnce();
    // A failure further down then leaves no earlier picture behind: m_primary stays null, which
    // size(), exifBlock() and decode() take as nothing open.
    close();
    m_context.reset(heif_context_alloc());
    if (!m_context)
        return false;
    if (heif_context_read_from_file(m_context.get(), pathBytes(path).constData(), nullptr).code !=
        heif_error_Ok)
        return false;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(m_context.get(), &primary).code != heif_error_Ok)
        return false;
    m_primary.reset(primary);
    return !size().isEmpty();
}

QByteArray HeifPicture::exifBlock() const
{
    if (!m_primary)
        return {};
    heif_item_id id = 0;
    // There is room for one ID, so only the first Exif block listed is used.
    if (heif_image_handle_get_list_of_metadata_block_IDs(m_primary.get(), "Exif", &id, 1) < 1)
        return {};
    // Far more than any camera writes: a file that claims more is not believed.
    constexpr std::size_t MaxExifBytes = 16 * 1024 * 1024;
    const std::size_t size = heif_image_handle_get_metadata_size(m_primary.get(), id);
    // At least four bytes are needed for the offset field, and the subtraction in the check below
    // relies on it.
    if (size < 4 || size > MaxExifBytes)
        return {};
    QByteArray data(qsizetype(size), '\0');
    if (heif_image_handle_get_metadata(m_primary.get(), id, data.data()).code != heif_error_Ok)
        return {};
    // The item starts with the offset of the TIFF header from the end of that offset.
    const quint32 offset = qFromBigEndian<quint32>(data.constData());
    // With 20 bytes read, an offset of 6 returns the 10 bytes from position 10; 16 is the largest
    // accepted and gives an empty block.
    if (offset > quint32(data.size() - 4))
        return {};
    return data.sliced(4 + qsizetype(offset));
}

// Needs an open primary image; decode() checks that first.
HeifPicture::Handle HeifPicture::smallestCoveringThumbnail(QSize needed) const
{
    const int count = heif_image_handle_get_number_of_thumbnails(m_primary.get());
    std::vector<heif_item_id> ids(std::size_t(std::max(count, 0)));
    const int listed =
        heif_image_handle_get_list_of_thumbnail_IDs(m_primary.get(), ids.data(), int(ids.size()));
    Handle best;
    for (int i = 0; i < listed; ++i) {
        heif_image_handle *thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(m_primary.get(), ids[std::size_t(i)], &thumbnail)
                .code != heif_error_Ok)
            continue;
        // Owned from here on, so a thumbnail that is not chosen is released at the end of its
        // round.
        Handle candidate(thumbnail);
        const QSize size = sizeOf(thumbnail);
        // For 200 × 150 needed and thumbnails of 160, 640 and 320 pixels' width at 4:3, the first
        // is passed over, the second taken, then replaced by the third. On equal widths the
        // earlier one stays.
        if (covers(size, needed) && (!best || size.width() < sizeOf(best.get()).width()))
            best = std::move(candidate);
    }
    return best;
}

QImage HeifPicture::decode(QSize needed, int threads)
{
    if (!m_primary)
        return {};
    const Handle thumbnail = smallestCoveringThumbnail(needed);
    // Only borrowed: `thumbnail` must live until decoding is over.
    const heif_image_handle *handle = thumbnail ? thumbnail.get() : m_primary.get();
    // Checked on the size the handle reports, before libheif allocates any pixels.
    if (!withinAllocationLimit(sizeOf(handle)))
        return {};
    heif_context_set_max_decoding_threads(m_context.get(), std::max(threads, 0));
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    heif_image *image = nullptr;
    // Four bytes a pixel are requested even without alpha, so one layout fits both QImage formats
    // below.
    if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
            .code != heif_error_Ok)
        return {};
    int stride = 0;
    uchar *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const QSize size(heif_image_get_width(image, heif_channel_interleaved),
                     heif_image_get_height(image, heif_channel_interleaved));
    if (!pixels || size.isEmpty()) {
        // No QImage owns the image yet, so it is released by hand.
        heif_image_release(image);
        return {};
    }
    // The QImage owns the decoded image from here on and releases it with its last copy.
    m_lastUsedThumbnail = bool(thumbnail);
    return QImage(pixels, size.width(), size.height(), stride,
                  alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888, releaseImage, image);
}
