// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/saveorder.h"

#include "edit/thumbfiles.h"
#include "meta/filekinds.h"
#include "meta/settingstext.h"
#include "overview/thumbgrid.h"
#include "platform/files.h"
#include "platform/trash.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// Without a "/" lastIndexOf() gives -1, so the slice starts at 0 and a bare file name comes back
// whole.
QString fileNameOf(const QString &path)
{
    return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The first of `candidate(0)`, `candidate(1)`, ... for which `isFree` holds.
template <typename Candidate, typename Free> QString firstFreeName(Candidate candidate, Free isFree)
{
    // The loop has no upper bound: it ends because every attempt gives a different name and the
    // sets of taken names are finite. `isFree` gets the case-folded name, while the caller gets
    // the name in its own spelling.
    for (int attempt = 0;; ++attempt) {
        const QString name = candidate(attempt);
        if (isFree(name.toCaseFolded()))
            return name;
    }
}

// "TMP001.jpg", then "TMP001_1.jpg", "TMP001_2.jpg", ... Never a name starting with ".", which
// would count as hidden and lose a picture's lock on the way.
QString numberedFileName(const QString &base, int attempt, const QString &extension)
{
    const QString stem = attempt == 0 ? base : base + QLatin1Char('_') + QString::number(attempt);
    return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

SaveError prefixError(int number, const QString &description, int metaLineCount, int count)
{
    return SaveError{number, description, QString(), QString(), 0, metaLineCount, count};
}

} // namespace

bool entryExists(const QString &path)
{
    return linkStatus(path).exists;
}

// ---- the error box ----------------------------------------------------------------------

QString SaveError::title() const
{
    return QStringLiteral(" Error ") + QString::number(number);
}

QString SaveError::prompt() const
{
    // Only the three numbers pass through arg(). The names are joined on afterwards by "+", so a
    // "%1" in a file name is not taken for a placeholder.
    return description + QLatin1Char('\r') + firstName + QLatin1Char('\r') + secondName +
           QLatin1Char('\r') +
           QStringLiteral(" %1 %2 %3").arg(index).arg(metaLineCount).arg(pictureCount);
}

// ---- deleting ---------------------------------------------------------------------------

namespace {

// Moves one file of a marked picture to the trash, or deletes it where no trash can be had,
// and notes which in `outcome`; a lock (Hidden) is cleared first and stays on a file that
// cannot be removed, which `report` is told of. True when the file is gone.
template <typename Report>
bool removeMarkedFile(const QString &path, DeletionOutcome *outcome, const Report &report)
{
    // A deleted picture loses its lock, as the attributes are cleared before deleting; a
    // lock left in ".hidden" would hide a later file of the same name.
    const bool locked = isHidden(path);
    if (locked)
        (void)setHidden(path, false);
    const TrashResult trashed = moveToTrash(path);
    FileResult gone = trashed.failure;
    if (trashed.outcome == TrashResult::NoTrash)
        gone = removeFile(path);
    if (!gone) {
        if (locked)
            (void)setHidden(path, true);
        report(gone, path);
        return false;
    }
    if (trashed.outcome == TrashResult::Trashed) {
        ++outcome->trashed;
    } else {
        outcome->deleted.append(path);
        if (outcome->noTrashReason.isEmpty())
            outcome->noTrashReason = trashed.failure.error;
    }
    return true;
}

// The Live Photo clips of `names` that go with the marked pictures: those of a base name that
// no kept picture has, by base name. `lastMarked` holds the index of each marked base name's
// last picture.
QHash<QString, QStringList> clipsOfMarked(const QList<PictureEntry> &pictures, int valid,
                                          const QHash<QString, int> &lastMarked,
                                          const FolderNames &names)
{
    QSet<QString> keptBases;
    for (int i = 0; i < valid; ++i) {
        if (pictures[i].Settings != DeletionMark)
            keptBases.insert(FileTitle(pictures[i].FilePath));
    }
    QHash<QString, QStringList> clips;
    for (const QString &clip : names.clips) {
        const QString base = FileTitle(clip);
        if (lastMarked.contains(base) && !keptBases.contains(base))
            clips[base].append(clip);
    }
    return clips;
}

} // namespace

DeletionOutcome deleteMarkedPictures(const QList<PictureEntry> &pictures, int count,
                                     int metaLineCount)
{
    DeletionOutcome outcome;
    const int valid = std::clamp(count, 0, int(pictures.size()));
    QHash<QString, int> lastMarked;
    for (int i = 0; i < valid; ++i) {
        if (pictures[i].Settings == DeletionMark)
            lastMarked.insert(FileTitle(pictures[i].FilePath), i);
    }
    if (lastMarked.isEmpty()) {
        outcome.kept = pictures.mid(0, valid);
        return outcome;
    }
    const QString folder = QFileInfo(pictures[0].FilePath).path();
    FolderNames &names = outcome.names.emplace(FolderNames::read(folder));
    const QHash<QString, QStringList> clips = clipsOfMarked(pictures, valid, lastMarked, names);
    const auto remove = [&](const QString &path, const auto &report) {
        if (!removeMarkedFile(path, &outcome, report))
            return false;
        names.forgetFile(fileNameOf(path));
        return true;
    };
    int left = valid;
    for (int i = 0; i < valid; ++i) {
        if (pictures[i].Settings != DeletionMark) {
            outcome.kept.append(pictures[i]);
            continue;
        }
        outcome.removed.append(i);
        const QString &path = pictures[i].FilePath;
        // The box shows the picture's place and the number of pictures at that moment.
        const int position = int(outcome.kept.size());
        const int pictureCount = left--;
        const auto report = [&](const FileResult &result, const QString &name) {
            outcome.errors.append(SaveError{result.errorNumber, result.error, name, QString(),
                                            position, metaLineCount, pictureCount});
        };
        if (!remove(path, report))
            continue;
        const QString thumbnail = thumbnailCacheFile(path);
        const bool hadThumbnail = entryExists(thumbnail);
        if (const FileResult removed = removeThumbnailFile(path); !removed)
            report(removed, thumbnail);
        else if (hadThumbnail && !entryExists(thumbnail))
            names.thumbnails.remove(fileNameOf(thumbnail));
        // A Live Photo's clip goes the same way as its picture, once no picture of its base
        // name is left.
        const QString base = FileTitle(path);
        if (lastMarked.value(base) == i) {
            for (const QString &clip : clips.value(base))
                (void)remove(joinPath(folder, clip), report);
        }
    }
    return outcome;
}

FolderNames DeletionOutcome::namesOf(const QString &folder) const
{
    return names ? *names : FolderNames::read(folder);
}

QString DeletionOutcome::deletedReport() const
{
    if (deleted.isEmpty())
        return QString();
    const QString head =
        deleted.size() == 1
            ? QStringLiteral("Für dieses Bild gibt es keinen Papierkorb; es wurde endgültig "
                             "gelöscht:")
            : QStringLiteral("Für diese %1 Bilder gibt es keinen Papierkorb; sie wurden "
                             "endgültig gelöscht:")
                  .arg(deleted.size());
    return QStringList{head, deleted.join(QLatin1Char('\r')), QString(), noTrashReason}.join(
        QLatin1Char('\r'));
}

// ---- the prefix -------------------------------------------------------------------------

QString proposedPrefix(const QString &firstPath)
{
    const QString base = FileTitle(firstPath);
    const qsizetype zero = base.indexOf(QLatin1Char('0'));
    return zero < 0 ? base : base.left(zero);
}

std::optional<SaveError> checkPrefix(const QString &prefix, const QStringList &fileNames,
                                     int metaLineCount)
{
    const int count = int(fileNames.size());
    if (prefix.contains(QLatin1Char('/')))
        return prefixError(EINVAL, QStringLiteral("Der Prefix darf kein „/“ enthalten."),
                           metaLineCount, count);
    if (std::any_of(prefix.begin(), prefix.end(),
                    [](QChar c) { return c.category() == QChar::Other_Control; }))
        return prefixError(EINVAL,
                           QStringLiteral("Der Prefix darf keine Steuerzeichen und keinen "
                                          "Zeilenumbruch enthalten."),
                           metaLineCount, count);
    if (prefix.contains(QLatin1Char('.')))
        return prefixError(EINVAL,
                           QStringLiteral("Der Prefix darf keinen Punkt enthalten: Der Name "
                                          "eines Bildes gilt für seine Einstellungen und sein "
                                          "Minibild nur bis zum ersten Punkt."),
                           metaLineCount, count);
    for (const QString &name : fileNames) {
        const QString longest =
            numberedFileName(numberedName(prefix, std::max(count, 1)), 0, saveExtension(name));
        if (pathBytes(longest).size() > NAME_MAX)
            return prefixError(ENAMETOOLONG,
                               QStringLiteral("Der Prefix ist zu lang für einen Dateinamen."),
                               metaLineCount, count);
    }
    return std::nullopt;
}

// ---- the plan ---------------------------------------------------------------------------

QString saveExtension(const QString &fileName)
{
    const QString name = fileNameOf(fileName);
    const qsizetype base = FileTitle(name).size();
    if (base >= name.size())
        return QString();
    // The extension is compared whole: "Rom.a.JPG" has the base name "Rom" and the extension
    // "a.JPG", which stays as it is. A name ending in its only dot gives an empty extension, and
    // the new name then has no dot.
    const QString extension = name.sliced(base + 1);
    if (extension == QLatin1String("JPG") || extension == QLatin1String("MPG"))
        return extension.toLower();
    return extension;
}

QStringList metaLinesFor(const QList<PictureEntry> &pictures)
{
    QStringList lines;
    for (const PictureEntry &picture : pictures) {
        if (hasSettings(picture.Settings))
            lines.append(MetaKey(picture.FilePath) + QLatin1Char(' ') + picture.Settings);
    }
    return lines;
}

void FoldedNames::insert(const QString &name)
{
    ++m_entries[name.toCaseFolded()];
}

void FoldedNames::remove(const QString &name)
{
    const auto entry = m_entries.find(name.toCaseFolded());
    if (entry != m_entries.end() && --*entry == 0)
        m_entries.erase(entry);
}

bool FoldedNames::contains(const QString &name) const
{
    return m_entries.contains(name.toCaseFolded());
}

FolderNames FolderNames::read(const QString &folder)
{
    FolderNames names;
    const FolderListing listing = listFolder(folder, allKindsPattern());
    for (const QString &name : listing.entries)
        names.pictures.insert(name);
    for (const QString &name : listFolder(thumbnailCacheFolder(folder), QString()).entries)
        names.thumbnails.insert(name);
    names.locked = hiddenNames(folder);
    names.clips = liveClips(folder, listing.files);
    return names;
}

void FolderNames::forgetFile(const QString &name)
{
    pictures.remove(name);
    locked.remove(name);
    clips.removeAll(name);
}

namespace {

// The clips that follow the kept entries: each clip goes with the first kept entry of its base
// name, as (index of that entry, clip's name), in the order of the entries.
QList<std::pair<int, QString>> clipsOfKept(const QList<PictureEntry> &kept,
                                           const QStringList &clips)
{
    QHash<QString, QStringList> byBase;
    for (const QString &clip : clips)
        byBase[FileTitle(clip)].append(clip);
    QSet<QString> keptNames;
    for (const PictureEntry &entry : kept)
        keptNames.insert(fileNameOf(entry.FilePath));
    QList<std::pair<int, QString>> assigned;
    for (int i = 0; i < kept.size(); ++i) {
        // take() hands a base name's clips to its first entry only.
        for (const QString &clip : byBase.take(FileTitle(kept[i].FilePath))) {
            if (!keptNames.contains(clip))
                assigned.append({i, clip});
        }
    }
    return assigned;
}

} // namespace

SavePlan planSave(const QString &folder, const QList<PictureEntry> &kept, const QString &prefix,
                  const FolderNames &existing)
{
    SavePlan plan;
    plan.folder = cleanFolderPath(folder);
    plan.prefix = prefix;
    const QList<std::pair<int, QString>> clips = clipsOfKept(kept, existing.clips);
    // One entry per kept picture, then one per clip, each with its number and its file name.
    QList<std::pair<int, QString>> files;
    for (int i = 0; i < kept.size(); ++i)
        files.append({i, fileNameOf(kept[i].FilePath)});
    files.append(clips);
    QStringList finals;
    QSet<QString> finalNames;
    for (const auto &[number, name] : files) {
        finals.append(numberedFileName(numberedName(prefix, number + 1), 0, saveExtension(name)));
        finalNames.insert(finals.last().toCaseFolded());
    }
    const QSet<QString> shared = sharedThumbnailNames(picturePaths(kept, int(kept.size())));
    for (const QString &base : shared)
        plan.sharedThumbnails.append(thumbnailFileName(base));
    // A temporary name must be free now, and it must not be another file's final name, which
    // the second pass fills while later files still wait under their temporary names.
    FoldedNames takenPictures = existing.pictures;
    FoldedNames takenThumbnails = existing.thumbnails;
    for (int k = 0; k < files.size(); ++k) {
        const int i = files[k].first;
        const QString &oldName = files[k].second;
        const bool clip = k >= kept.size();
        const QString extension = saveExtension(oldName);
        SaveRename rename;
        rename.oldName = oldName;
        rename.finalName = finals[k];
        const QString ownFinal = rename.finalName.toCaseFolded();
        rename.temporaryName = firstFreeName(
            [&](int attempt) {
                return numberedFileName(numberedName(QStringLiteral("TMP"), i + 1), attempt,
                                        extension);
            },
            [&](const QString &name) {
                return !takenPictures.contains(name) &&
                       (name == ownFinal || !finalNames.contains(name));
            });
        takenPictures.insert(rename.temporaryName);
        if (!clip && hasOwnThumbnail(oldName, shared)) {
            rename.oldThumbnail = thumbnailFileName(oldName);
            rename.temporaryThumbnail = firstFreeName(
                [&](int attempt) {
                    return numberedFileName(numberedName(prefix, i + 1), attempt,
                                            QStringLiteral("tmp"));
                },
                [&](const QString &name) { return !takenThumbnails.contains(name); });
            takenThumbnails.insert(rename.temporaryThumbnail);
        }
        rename.settings = clip ? QString() : kept[i].Settings;
        rename.locked = existing.locked.contains(rename.oldName) &&
                        !rename.oldName.startsWith(QLatin1Char('.'));
        rename.clip = clip;
        plan.renames.append(rename);
    }
    QList<PictureEntry> finalPictures;
    for (int i = 0; i < kept.size(); ++i)
        finalPictures.append(PictureEntry{joinPath(plan.folder, finals[i]), kept[i].Settings});
    plan.metaLines = metaLinesFor(finalPictures);
    return plan;
}
