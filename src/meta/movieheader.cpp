// SPDX-License-Identifier: GPL-3.0-or-later
#include "meta/movieheader.h"

#include "platform/files.h"

#include <QFile>
#include <QtEndian>

#include <limits>

namespace {

// More boxes than any real file has at one level: a damaged or hostile file that chains tiny
// boxes ends the walk early instead of keeping the list busy.
constexpr int MaxBoxesPerLevel = 4096;

struct Box
{
    QByteArray type;
    qint64 payload = 0; // where its content starts
    qint64 end = 0;     // where the next box starts
};

bool isBoxType(const QByteArray &type)
{
    for (const char c : type) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return type.size() == 4;
}

// The box that starts at `at`, which must end by `limit`; none for a header that is cut off,
// names no box or claims more than its parent holds.
std::optional<Box> readBox(QFile &file, qint64 at, qint64 limit)
{
    if (limit - at < 8 || !file.seek(at))
        return std::nullopt;
    const QByteArray header = file.read(8);
    if (header.size() != 8)
        return std::nullopt;
    Box box;
    box.type = header.sliced(4);
    if (!isBoxType(box.type))
        return std::nullopt;
    quint64 size = qFromBigEndian<quint32>(header.constData());
    qint64 headerSize = 8;
    if (size == 1) {
        const QByteArray large = file.read(8);
        if (large.size() != 8)
            return std::nullopt;
        size = qFromBigEndian<quint64>(large.constData());
        headerSize = 16;
    } else if (size == 0) {
        size = quint64(limit - at); // the box runs to the end of its parent
    }
    if (size < quint64(headerSize) || size > quint64(limit - at))
        return std::nullopt;
    box.payload = at + headerSize;
    box.end = at + qint64(size);
    return box;
}

// The first box of that type among the boxes from `from` to `limit`.
std::optional<Box> findBox(QFile &file, qint64 from, qint64 limit, const char *type)
{
    qint64 at = from;
    for (int count = 0; count < MaxBoxesPerLevel && at < limit; ++count) {
        const std::optional<Box> box = readBox(file, at, limit);
        if (!box)
            return std::nullopt;
        if (box->type == type)
            return box;
        at = box->end;
    }
    return std::nullopt;
}

// The first bytes of the movie header's content (its version, times, scale and duration);
// empty when the file has none.
QByteArray movieHeader(const QString &path)
{
    QFile file;
    if (!openFile(file, path) || file.isSequential())
        return {};
    const std::optional<Box> moov = findBox(file, 0, file.size(), "moov");
    if (!moov)
        return {};
    const std::optional<Box> mvhd = findBox(file, moov->payload, moov->end, "mvhd");
    if (!mvhd || !file.seek(mvhd->payload))
        return {};
    return file.read(std::min<qint64>(mvhd->end - mvhd->payload, 32));
}

// The duration of a movie header's content in milliseconds.
std::optional<qint64> mvhdMilliseconds(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    const bool wide = data[0] == 1; // version 1: 64-bit times and duration
    const qsizetype scaleAt = wide ? 20 : 12;
    const qsizetype durationSize = wide ? 8 : 4;
    if (data.size() < scaleAt + 4 + durationSize)
        return std::nullopt;
    const quint64 scale = qFromBigEndian<quint32>(data.constData() + scaleAt);
    const quint64 duration = wide ? qFromBigEndian<quint64>(data.constData() + scaleAt + 4)
                                  : qFromBigEndian<quint32>(data.constData() + scaleAt + 4);
    // All ones states that the duration is not known.
    const quint64 unknown = wide ? std::numeric_limits<quint64>::max() : 0xffffffffu;
    if (scale == 0 || duration == unknown)
        return std::nullopt;
    const quint64 seconds = duration / scale;
    if (seconds > quint64(std::numeric_limits<qint64>::max() / 1000 - 1))
        return std::nullopt;
    return qint64(seconds * 1000 + (duration % scale) * 1000 / scale);
}

} // namespace

std::optional<qint64> movieHeaderMilliseconds(const QString &path)
{
    return mvhdMilliseconds(movieHeader(path));
}

std::optional<QDateTime> movieCreationTime(const QString &path)
{
    const QByteArray data = movieHeader(path);
    // After the version and three bytes of flags: 32-bit seconds, or 64-bit in version 1.
    const bool wide = !data.isEmpty() && data[0] == 1;
    if (data.size() < (wide ? 12 : 8))
        return std::nullopt;
    const quint64 seconds = wide ? qFromBigEndian<quint64>(data.constData() + 4)
                                 : qFromBigEndian<quint32>(data.constData() + 4);
    // Zero states no time; anything past the year 9999 is no time either.
    constexpr quint64 Latest = 254'000'000'000;
    if (seconds == 0 || seconds > Latest)
        return std::nullopt;
    return QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(seconds));
}
