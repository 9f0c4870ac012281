// SPDX-License-Identifier: GPL-3.0-or-later
#include "meta/filekinds.h"

#include "meta/movieheader.h"
#include "meta/settingstext.h"
#include "platform/files.h"

#include <QSet>

#include <array>

namespace {

// Tells pictures and videos apart by extension and picks out the short motion clips that belong to
// a picture. The two tables feed both the name tests and the wildcard patterns, so a new extension
// is entered once. For clips, the base names of the pictures form a set, a video whose base name
// is in it has its length read from its header, and the names found then filter the caller's list
// without changing its order.
constexpr std::array PictureExtensions = {"jpg",  "jpeg", "jpe", "jfif", "png", "webp", "heic",
                                          "heif", "avif", "tif", "tiff", "bmp", "gif"};
constexpr std::array VideoExtensions = {"mpg", "mpeg", "mpe", "vob", "mp4",  "m4v", "mov", "qt",
                                        "mkv", "webm", "avi", "mts", "m2ts", "ts",  "3gp", "wmv"};

// The text after the last "." of the file name; "" when the name has none.
QStringView extensionOf(const QString &path)
{
    // Without a "/" lastIndexOf() gives -1, so the slice starts at 0. Cutting the folder off first
    // keeps a dot in a folder's name from counting.
    const QStringView name = QStringView(path).sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The result is a view into `path` and must not outlive it. ".jpg" gives "jpg", "name." gives
    // an empty view.
    return dot < 0 ? QStringView() : name.sliced(dot + 1);
}

template <std::size_t N>
bool hasExtension(const QString &path, const std::array<const char *, N> &extensions)
{
    const QStringView extension = extensionOf(path);
    if (extension.isEmpty())
        return false;
    for (const char *known : extensions) {
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

template <std::size_t N> QString patternOf(const std::array<const char *, N> &extensions)
{
    QStringList patterns;
    for (const char *extension : extensions)
        patterns << QStringLiteral("*.") + QLatin1String(extension);
    return patterns.join(u';');
}

bool isShortVideo(const QString &path)
{
    // An unreadable length makes the video no clip; exactly 3000 ms still is one.
    const std::optional<qint64> length = movieHeaderMilliseconds(path);
    return length && *length <= LiveClipMilliseconds;
}

// The base names of the pictures among `names`.
QSet<QString> pictureBaseNames(const QStringList &names)
{
    QSet<QString> bases;
    for (const QString &name : names) {
        if (isPicturePath(name))
            bases.insert(FileTitle(name));
    }
    return bases;
}

// The clips among `names`: only videos that share one of the base names `pictureBases()` gives
// are read at all, and it is asked only once a video is found.
template <typename Bases>
QSet<QString> clipsAmong(const QString &folder, const QStringList &names, const Bases &pictureBases)
{
    QSet<QString> clips;
    std::optional<QSet<QString>> bases;
    for (const QString &name : names) {
        if (!isVideoPath(name))
            continue;
        // The optional is filled even by an empty set, so a folder without pictures is asked just
        // once too.
        if (!bases)
            bases = pictureBases();
        // The set look-up comes first because the length test opens the file.
        if (bases->contains(FileTitle(name)) && isShortVideo(joinPath(folder, name)))
            clips.insert(name);
    }
    return clips;
}

// `names` in their order, restricted to `chosen` or (`keep` false) without them.
QStringList filtered(const QStringList &names, const QSet<QString> &chosen, bool keep)
{
    QStringList result;
    for (const QString &name : names) {
        // One comparison serves both directions: with `keep` false, names outside `chosen` pass.
        if (chosen.contains(name) == keep)
            result << name;
    }
    return result;
}

} // namespace

bool isPicturePath(const QString &path)
{
    return hasExtension(path, PictureExtensions);
}

bool isVideoPath(const QString &path)
{
    return hasExtension(path, VideoExtensions);
}

QString allKindsPattern()
{
    return picturesPattern() + u';' + videosPattern();
}

QString picturesPattern()
{
    return patternOf(PictureExtensions);
}

QString videosPattern()
{
    return patternOf(VideoExtensions);
}

QStringList liveClips(const QString &folder, const QStringList &files)
{
    const QSet<QString> clips = clipsAmong(folder, files, [&] { return pictureBaseNames(files); });
    return filtered(files, clips, true);
}

QStringList withoutLiveClips(const QString &folder, const QStringList &names)
{
    // The pictures come from the folder, not from `names`, which may hold videos alone.
    const QSet<QString> clips = clipsAmong(folder, names, [&] {
        return pictureBaseNames(listFiles(folder, picturesPattern(), true));
    });
    return clips.isEmpty() ? names : filtered(names, clips, false);
}
