// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/filedates.h"

#include "meta/pictures.h"
#include "platform/dateformats.h"
#include "platform/filetimes.h"

#include <QTimeZone>

namespace {

// Milliseconds from 1 January 1601 to 1 January 1970, both UTC.
constexpr qint64 EpochOffsetMilliseconds = 11'644'473'600'000;
constexpr qint64 TicksPerMillisecond = 10'000;

// Starts as all zeros and is replaced only as a whole, so its three times belong to one read or
// one write.
FileTimeRecord g_record;

QString currentPath()
{
    if (CurrentPicture < 0 || CurrentPicture >= Pictures.size())
        return {};
    return Pictures[CurrentPicture].FilePath;
}

QDateTime wholeSeconds(QDateTime value)
{
    // Rebuilding the time from hour, minute and second drops the milliseconds: 18:30:05.750
    // becomes 18:30:05.000.
    const QTime time = value.time();
    value.setTime(QTime(time.hour(), time.minute(), time.second()));
    return value;
}

} // namespace

const FileTimeRecord &fileTimeRecord()
{
    return g_record;
}

QString fileDateText(const QDateTime &value)
{
    return value.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString GetFileDate()
{
    const std::optional<FileTimes> times = readFileTimes(currentPath());
    if (!times)
        return {};
    g_record = {DateToFileTime(times->birthTime), DateToFileTime(times->lastWriteTime),
                DateToFileTime(times->lastAccessTime)};
    return fileDateText(times->birthTime);
}

FileTime DateToFileTime(const QDateTime &value)
{
    // Whole seconds let a file time survive the trip through a date text, which has no fractions.
    // 1.5 s after the start of 1970 UTC becomes 1000 ms, and (1000 + 11644473600000) * 10000 gives
    // 116444736010000000.
    const qint64 milliseconds = wholeSeconds(value.toLocalTime()).toMSecsSinceEpoch();
    return (milliseconds + EpochOffsetMilliseconds) * TicksPerMillisecond;
}

std::optional<FileTime> DateToFileTime(const QString &text)
{
    const std::optional<QDateTime> value = readDateTime(text.trimmed());
    if (!value)
        return std::nullopt;
    return DateToFileTime(*value);
}

QDateTime fileTimeToDateTime(FileTime time)
{
    return QDateTime::fromMSecsSinceEpoch(time / TicksPerMillisecond - EpochOffsetMilliseconds)
        .toLocalTime();
}

bool SetFileDate(const QString &creation, const QString &lastWrite)
{
    // Both texts are read before the file is touched, so a creation text that is no date stops the
    // write too, although the creation time never reaches setFileTimes.
    const std::optional<FileTime> created = DateToFileTime(creation);
    const std::optional<FileTime> written = DateToFileTime(lastWrite);
    if (!created || !written)
        return false;
    const FileTime accessed = DateToFileTime(QDateTime::currentDateTime());
    if (!setFileTimes(currentPath(), fileTimeToDateTime(*written), fileTimeToDateTime(accessed)))
        return false;
    // Reached only once the file has taken the times, so a failed write leaves the old record.
    g_record = {*created, *written, accessed};
    return true;
}
