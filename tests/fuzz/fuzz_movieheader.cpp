// A video's movie header over any file content: reading it never crashes or runs away, and a
// length it finds is never negative.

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
    return 0;
}
