#include "edit/saveorder.h"

#include "edit/thumbfiles.h"
#include "meta/settingstext.h"
#include "overview/thumbgrid.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

QString fileNameOf(const QString &path)
{
    return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The first of `candidate(0)`, `candidate(1)`, ... for which `isFree` holds.
template <typename Candidate, typename Free> QString firstFreeName(Candidate candidate, Free isFree)
{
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
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// ---- the error box ----------------------------------------------------------------------

QString SaveError::title() const
{
    return QStringLiteral(" Error ") + QString::number(number);
}

QString SaveError::prompt() const
{
    return description + QLatin1Char('\r') + firstName + QLatin1Char('\r') + secondName +
           QLatin1Char('\r') +
           QStringLiteral(" %1 %2 %3").arg(index).arg(metaLineCount).arg(pictureCount);
}

// ---- deleting ---------------------------------------------------------------------------

DeletionOutcome deleteMarkedPictures(const QList<PictureEntry> &pictures, int count,
                                     int metaLineCount)
{
    DeletionOutcome outcome;
    const int valid = std::clamp(count, 0, int(pictures.size()));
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
            // The picture stays, and so does its lock.
            if (locked)
                (void)setHidden(path, true);
            report(gone, path);
            continue;
        }
        if (trashed.outcome == TrashResult::Trashed) {
            ++outcome.trashed;
        } else {
            outcome.deleted.append(path);
            if (outcome.noTrashReason.isEmpty())
                outcome.noTrashReason = trashed.failure.error;
        }
        if (const FileResult removed = removeThumbnailFile(path); !removed)
            report(removed, thumbnailCacheFile(path));
    }
    return outcome;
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
        if (QFile::encodeName(longest).size() > NAME_MAX)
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
            lines.append(FileTitle(picture.FilePath) + QLatin1Char(' ') + picture.Settings);
    }
    return lines;
}

FolderNames FolderNames::read(const QString &folder)
{
    const auto namesIn = [](const QString &path) {
        QSet<QString> names;
        const QDir dir(path);
        for (const QString &name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            names.insert(name.toCaseFolded());
        return names;
    };
    return FolderNames{namesIn(folder), namesIn(thumbnailCacheFolder(folder)),
                       hiddenNames(folder)};
}

SavePlan planSave(const QString &folder, const QList<PictureEntry> &kept, const QString &prefix,
                  const FolderNames &existing)
{
    SavePlan plan;
    plan.folder = cleanFolderPath(folder);
    plan.prefix = prefix;
    QList<PictureEntry> finals;
    QSet<QString> finalNames;
    for (int i = 0; i < kept.size(); ++i) {
        const QString name =
            numberedFileName(numberedName(prefix, i + 1), 0, saveExtension(kept[i].FilePath));
        finals.append(PictureEntry{joinPath(plan.folder, name), kept[i].Settings});
        finalNames.insert(name.toCaseFolded());
    }
    // A temporary name must be free now, and it must not be another picture's final name,
    // which the second pass fills while later pictures still wait under their temporary names.
    QSet<QString> takenPictures = existing.pictures;
    QSet<QString> takenThumbnails = existing.thumbnails;
    for (int i = 0; i < kept.size(); ++i) {
        const PictureEntry &entry = kept[i];
        const QString extension = saveExtension(entry.FilePath);
        SaveRename rename;
        rename.oldName = fileNameOf(entry.FilePath);
        rename.finalName = fileNameOf(finals[i].FilePath);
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
        takenPictures.insert(rename.temporaryName.toCaseFolded());
        rename.oldThumbnail = FileTitle(entry.FilePath) + QStringLiteral(".bmp");
        rename.temporaryThumbnail = firstFreeName(
            [&](int attempt) {
                return numberedFileName(numberedName(prefix, i + 1), attempt,
                                        QStringLiteral("tmp"));
            },
            [&](const QString &name) { return !takenThumbnails.contains(name); });
        takenThumbnails.insert(rename.temporaryThumbnail.toCaseFolded());
        rename.settings = entry.Settings;
        rename.locked = existing.locked.contains(rename.oldName) &&
                        !rename.oldName.startsWith(QLatin1Char('.'));
        plan.renames.append(rename);
    }
    plan.metaLines = metaLinesFor(finals);
    return plan;
}
