// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/capturetime.h"

#include "pictures/exif.h"
#include "pictures/heifpicture.h"
#include "platform/files.h"

#include <QFile>

namespace {

// A PNG or WebP file larger than this is not read for its EXIF block.
constexpr qint64 kWholeFileUpTo = 256 * 1024 * 1024;

} // namespace

std::optional<QDateTime> pictureCaptureTime(const QString &path)
{
    QFile file;
    if (!openFile(file, path) || file.isSequential())
        return std::nullopt;
    if (heifSignature(file.peek(HeifSignatureBytes)) != HeifSignature::None) {
        HeifPicture heif;
        if (!heif.open(path))
            return std::nullopt;
        return exifCaptureTime(heif.exifBlock());
    }
    QByteArray data = file.read(JpegExifBytes);
    if (!data.startsWith("\xff\xd8") && file.size() <= kWholeFileUpTo)
        data += file.readAll();
    return exifCaptureTime(exifBlock(data));
}
