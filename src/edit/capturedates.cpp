// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/capturedates.h"

#include "meta/filekinds.h"
#include "meta/movieheader.h"
#include "meta/settingstext.h"
#include "pictures/capturetime.h"
#include "platform/files.h"
#include "platform/filetimes.h"

#include <QHash>
#include <QSet>

// Capture dates are handled in two steps: captureDatePlan reads the files and writes nothing, so a
// caller can ask the user in between, and applyCaptureDates then sets the times. The plan gets its
// times through captureTime, which chooses the reader by the kind of file, and passes a picture's
// time on to its clip.
std::optional<QDateTime> captureTime(const QString &path)
{
    if (isPicturePath(path))
        return pictureCaptureTime(path);
    if (isVideoPath(path))
        return movieCreationTime(path);
    return std::nullopt;
}

CaptureDatePlan captureDatePlan(const QString &folder, const QStringList &names,
                                const std::function<bool()> &goOn)
{
    const QStringList clipList = liveClips(folder, names);
    const QSet<QString> clips(clipList.cbegin(), clipList.cend());
    // The pictures first, so that each clip finds its picture's time.
    QHash<QString, std::optional<QDateTime>> times;
    QHash<QString, QDateTime> pictureTimes; // by base name, the first picture's that has one
    for (const bool pictures : {true, false}) {
        for (const QString &name : names) {
            if (isPicturePath(name) != pictures)
                continue;
            const QString title = FileTitle(name);
            // A clip whose picture has a time is not opened at all. With a.jpg taken at 10:00, its
            // clip a.mov gets 10:00 too; without that time the clip's own header decides.
            const std::optional<QDateTime> taken =
                clips.contains(name) && pictureTimes.contains(title)
                    ? pictureTimes.value(title)
                    : captureTime(joinPath(folder, name));
            if (pictures && taken && !pictureTimes.contains(title))
                pictureTimes.insert(title, *taken);
            times.insert(name, taken);
            // A stop gives the same empty plan as a folder without dates, so the caller must tell
            // the two apart itself.
            if (goOn && !goOn())
                return {};
        }
    }
    CaptureDatePlan plan;
    for (const QString &name : names) {
        const std::optional<QDateTime> taken = times.value(name);
        if (!taken)
            continue;
        ++plan.dated;
        const QString path = joinPath(folder, name);
        const std::optional<FileTimes> now = readFileTimes(path);
        // Times are compared in whole milliseconds. A file whose times cannot be read stays in the
        // plan, so a failure to set them is reported.
        if (!now || now->lastWriteTime.toMSecsSinceEpoch() != taken->toMSecsSinceEpoch())
            plan.changes.append({path, *taken});
    }
    return plan;
}

QStringList applyCaptureDates(const QList<CaptureDate> &changes)
{
    QStringList failed;
    for (const CaptureDate &change : changes) {
        // One failure does not stop the files after it.
        if (!setFileTimes(change.path, change.taken, QDateTime::currentDateTime()))
            failed << change.path;
    }
    return failed;
}
