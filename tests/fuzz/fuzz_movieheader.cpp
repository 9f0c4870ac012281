// SPDX-License-Identifier: GPL-3.0-or-later
// A video's movie header over any file content: reading it never crashes or runs away, a
// length it finds is never negative, and a creation time it finds lies from 1904 to 9999.

#include "fuzzfolder.h"
#include "support/fixtures.h"

#include "meta/movieheader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString folder = freshScratchFolder();
    const QString path = folder + QStringLiteral("/clip.mov");
    if (!writeBytes(path, inputBytes(data, size)))
        ruleBroken("the video can be written for the reader", folder);
    const std::optional<qint64> length = movieHeaderMilliseconds(path);
    if (length && *length < 0)
        ruleBroken("a stated length is not negative", QString::number(*length));
    const std::optional<QDateTime> created = movieCreationTime(path);
    if (created &&
        (!created->isValid() || created->date().year() < 1904 || created->date().year() > 9999))
        ruleBroken("a stated creation time lies from 1904 to 9999", created->toString());
    return 0;
}
