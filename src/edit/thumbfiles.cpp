// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnail files: one thumbnail drawn anew from its file, the cache's bitmaps written and
// deleted, and the edit menu's "Minibilder speichern" and "Minibilder löschen".

#include "edit/thumbfiles.h"

#include "app/module1.h"
#include "edit/form3.h"
#include "edit/saveorder.h"
#include "meta/filekinds.h"
#include "meta/pictures.h"
#include "overview/form2.h"
#include "overview/thumbgrid.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/picturebox.h"
#include "pictures/picturedecoder.h"

#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace {

FileResult linkedCacheFailure()
{
    return {false, ELOOP,
            QStringLiteral("„Mini“ ist eine Verknüpfung auf einen anderen Ordner; darin wird "
                           "nichts geschrieben oder gelöscht.")};
}

} // namespace

bool thumbnailCacheWritable(const QString &pictureFolder)
{
    struct stat status = {};
    const QByteArray folder = pathBytes(thumbnailCacheFolder(pictureFolder));
    if (::lstat(folder.constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISDIR(status.st_mode);
}

FileResult saveThumbnailFile(const PictureBox &box, const QString &picturePath)
{
    if (!thumbnailCacheWritable(QFileInfo(picturePath).path()))
        return linkedCacheFailure();
    const QString file = thumbnailCacheFile(picturePath);
    const FileStatus entry = linkStatus(file);
    if (entry.isLink) {
        if (!removeFile(file))
            return {false, EACCES,
                    QStringLiteral("Die Verknüpfung an seiner Stelle lässt sich "
                                   "nicht ersetzen.")};
    } else if (entry.exists && !entry.isFile) {
        return {false, EISDIR, QStringLiteral("An seiner Stelle liegt ein Ordner.")};
    }
    QString error;
    if (!box.SavePicture(file, &error))
        return {false, 0, error};
    return {};
}

FileResult removeThumbnailFile(const QString &picturePath)
{
    const QString file = thumbnailCacheFile(picturePath);
    if (!thumbnailCacheWritable(QFileInfo(picturePath).path()) || !entryExists(file))
        return {};
    return removeFile(file);
}

FileResult ensureThumbnailFolder(const QString &pictureFolder)
{
    if (!thumbnailCacheWritable(pictureFolder))
        return linkedCacheFailure();
    const QString folder = thumbnailCacheFolder(pictureFolder);
    if (fileStatus(folder).isDir)
        return {};
    return makeFolder(folder);
}

void removeThumbnailCache(const QString &pictureFolder)
{
    const QString folder = thumbnailCacheFolder(pictureFolder);
    const FileStatus cache = linkStatus(folder);
    if (cache.isLink) {
        (void)removeFile(folder);
        return;
    }
    if (!cache.isDir)
        return;
    for (const QString &name : listFolder(folder, QString()).entries) {
        // A link goes itself, whatever it points to; a real subfolder stays with its files.
        const QString entry = joinPath(folder, name);
        if (!linkStatus(entry).isDir)
            (void)removeFile(entry);
    }
    (void)removeFolder(folder);
}

void reportUnsavedThumbnails(int failed, int total, const QString &firstFile, const QString &reason)
{
    if (failed < 1)
        return;
    const QString count = failed == 1 && total == 1
                              ? QStringLiteral("Das Minibild lässt sich nicht speichern:")
                              : QStringLiteral("%1 von %2 Minibildern lassen sich nicht "
                                               "speichern, zuerst:")
                                    .arg(failed)
                                    .arg(total);
    MsgBox(count + "\r" + firstFile + "\r" + reason, vbExclamation, " Minibilder speichern");
}

bool Form3::DrawThumbnail(const QString &path)
{
    Form2 &overview = Form2::instance();
    if (CurrentPicture < 0 || CurrentPicture >= overview.Pic.size())
        return false;
    const QImage picture = decodeForBox(path, overview.cellDevicePixels(), Form2::BackgroundColor);
    if (picture.isNull())
        return false;
    overview.paintCellPicture(overview.Pic[CurrentPicture], picture);
    return true;
}

bool Form3::DrawVideoThumbnail(int index, const QString &path)
{
    return Form2::instance().drawVideoThumbnail(index, path);
}

void Form3::drawThumbnailAnew(int index)
{
    Form2 &overview = Form2::instance();
    const QString path = Pictures[index].FilePath;
    overview.Pic[index]->setPicture(QImage());
    if (isPicturePath(path)) {
        const int current = CurrentPicture;
        CurrentPicture = index;
        (void)DrawThumbnail(path);
        CurrentPicture = current;
        DoEvents();
    } else {
        (void)DrawVideoThumbnail(index, path);
    }
}

void Form3::showThumbnailCache(bool inUse)
{
    // The tick says that the cache is in use; without it the entry shows no check box.
    Mmin->setCheckable(inUse);
    Mmin->setChecked(inUse);
    Mmin->setEnabled(!inUse);
    MminL->setEnabled(inUse);
}

// Every box disappears while its bitmap is saved, which shows how far the command has come.
// A locked picture is saved without its yellow line, which comes back afterwards. Events run
// for the repaints, with the user's input dropped, so that no drop or deletion mark changes a
// thumbnail on its way into the cache. Bitmaps that cannot be written are reported once at
// the end.
void Form3::Mmin_Click()
{
    Form2 &overview = Form2::instance();
    if (overview.BuildDone != 1)
        return;
    // Thumbnails still to be drawn, or given to the store far from the view, would be saved
    // empty: they are waited for.
    const Form2::AllThumbnails all(overview);
    if (!all)
        return;
    const quint64 generation = overview.generation();
    const int count = std::min<int>(PictureCount, int(overview.Pic.size()));
    int failed = 0;
    QString firstFailed;
    QString reason;
    // The pictures share one folder: its ".hidden" is read and its "Mini" made once, for the
    // first picture; with input blocked neither changes under the loop.
    std::optional<QSet<QString>> listed;
    std::optional<FileResult> folderMade;
    const QSet<QString> shared = sharedThumbnailNames(picturePaths(Pictures, count));
    std::optional<InputBlocker> blocker(std::in_place);
    for (int i = 0; i < count; ++i) {
        PictureBox *box = overview.Pic[i];
        box->hide();
        DoEvents();
        if (!overview.isCurrent(generation))
            return;
        const QString path = Pictures[i].FilePath;
        const QFileInfo info(path);
        if (!folderMade) {
            folderMade = ensureThumbnailFolder(info.path());
            listed = hiddenNames(info.path());
        }
        FileResult saved = *folderMade;
        const bool locked = isHiddenName(info.fileName(), *listed);
        if (locked) {
            drawThumbnailAnew(i);
            if (!overview.isCurrent(generation))
                return;
        }
        if (saved && hasOwnThumbnail(path, shared))
            saved = saveThumbnailFile(*box, path);
        if (!saved && failed++ == 0) {
            firstFailed = thumbnailCacheFile(path);
            reason = saved.error;
        }
        if (locked)
            Form2::drawLockLine(box);
        box->show();
        DoEvents();
        if (!overview.isCurrent(generation))
            return;
    }
    blocker.reset();
    showThumbnailCache(thumbnailCacheInUse(PictureFolder));
    reportUnsavedThumbnails(failed, count, firstFailed, reason);
}

// The thumbnails in the overview stay as they are.
void Form3::MminL_Click()
{
    Form2 &overview = Form2::instance();
    overview.Pic2->setPicture(QImage());
    removeThumbnailCache(PictureFolder);
    showThumbnailCache(thumbnailCacheInUse(PictureFolder));
}
