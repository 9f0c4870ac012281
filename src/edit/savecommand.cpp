// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the order from the edit window: the marked pictures deleted and their thumbnails
// moved up, the prefix asked for, the folder renamed by the save's core (edit/saveorder.h) and
// every error shown; and an interrupted save finished when the overview opens its folder.

#include "edit/savecommand.h"
#include "edit/form3.h"
#include "edit/saveorder.h"
#include "meta/metafile.h"
#include "meta/pictures.h"
#include "overview/clstt.h"
#include "overview/form2.h"
#include "panel/controls.h"
#include "panel/form1.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"

#include <QFileInfo>
#include <QHash>

namespace {

void showSaveErrors(const QList<SaveError> &errors)
{
    for (const SaveError &error : errors)
        MsgBox(error.prompt(), vbCritical | vbOKOnly, error.title());
}

// The first entries of Pictures become `entries`; the list keeps its size.
void takeEntries(const QList<PictureEntry> &entries)
{
    for (qsizetype i = 0; i < entries.size() && i < Pictures.size(); ++i)
        Pictures[i] = entries[i];
    PictureCount = static_cast<int>(entries.size());
}

void takeMetaLines(const QStringList &lines)
{
    MetaLines = QStringList{QString()} + lines;
    MetaLineCount = static_cast<int>(lines.size());
}

// Thumbnail `to` takes the image and the tooltips of thumbnail `from`.
void takeThumbnail(Form2 &overview, int to, int from)
{
    PictureBox *target = overview.Pic[to];
    PictureBox *source = overview.Pic[from];
    target->setPicture(source->Image());
    target->setToolTip(source->toolTip());
    clstt *tips = overview.Tips.get();
    if (!tips)
        return;
    const QString rich = tips->ToolText(source);
    if (rich.isEmpty())
        tips->RemoveTool(target);
    else if (!tips->AddTool(target, rich))
        tips->setToolText(target, rich);
}

// The thumbnails behind each removed picture move up one place, the last one is hidden, and
// events run after each picture. `removed` holds ascending indices of the list of `count`
// pictures as it was. False when the overview was unloaded meanwhile.
bool moveThumbnailsUp(Form2 &overview, const QList<int> &removed, int count)
{
    const quint64 generation = overview.generation();
    for (qsizetype n = 0; n < removed.size(); ++n) {
        // Every earlier removal has moved this picture one place up.
        const int i = removed[n] - static_cast<int>(n);
        for (int j = i; j < count - 1; ++j)
            takeThumbnail(overview, j, j + 1);
        PictureBox *last = overview.Pic[count - 1];
        last->hide();
        if (overview.Tips)
            overview.Tips->RemoveTool(last);
        --count;
        DoEvents();
        if (!overview.isCurrent(generation))
            return false;
    }
    return true;
}

// A picture's settings as the metadata file would hold them.
QString storedSettings(const QString &settings)
{
    return hasSettings(settings) ? settings.trimmed() : QString();
}

// Whether the pictures differ from the folder: in another order than the panel's file list
// (the folder's names in order), or with settings other than the metadata file's.
bool hasUnsavedEdits(const QList<PictureEntry> &pictures)
{
    const FileListBox &files = *Form1::instance().File1;
    QHash<QString, int> placeOf;
    for (int i = 0; i < files.ListCount(); ++i)
        placeOf.insert(joinPath(files.Path(), files.List(i)), i);
    int place = -1;
    for (const PictureEntry &entry : pictures) {
        const int listed = placeOf.value(entry.FilePath, -1);
        if (listed <= place)
            return true;
        place = listed;
        if (storedSettings(entry.Settings) != storedSettings(settingsFromMetaLines(entry.FilePath)))
            return true;
    }
    return false;
}

// Each picture's path before the save mapped to the path it has now.
QHash<QString, QString> renamedPaths(const QList<PictureEntry> &before,
                                     const QList<PictureEntry> &after)
{
    QHash<QString, QString> renamed;
    for (qsizetype i = 0; i < before.size() && i < after.size(); ++i)
        renamed.insert(before[i].FilePath, after[i].FilePath);
    return renamed;
}

QStringList fileNames(const QList<PictureEntry> &pictures)
{
    QStringList names;
    for (const PictureEntry &entry : pictures)
        names << QFileInfo(entry.FilePath).fileName();
    return names;
}

// The prefix prompt until a usable prefix or an empty answer (which is also Cancel); a prefix
// the pictures' names cannot take is shown as an error and offered again for correcting.
QString askForPrefix(const QString &firstPath, const QStringList &names)
{
    QString proposal = proposedPrefix(firstPath);
    for (;;) {
        const QString prefix = InputBox("Datei-Prefix:", "  Name", proposal);
        if (prefix.isEmpty())
            return prefix;
        const std::optional<SaveError> refused = checkPrefix(prefix, names, MetaLineCount);
        if (!refused)
            return prefix;
        showSaveErrors({*refused});
        proposal = prefix;
    }
}

} // namespace

// The files change only inside the core's calls; around them the user's input is dropped, so
// that no command runs on the pictures while they are on their way (events still run, so the
// overview repaints). Message boxes open only between those calls.
//
// The panel's file list is read again once files have changed, so that going back to the
// panel shows the folder as it is now, with the selected file under its new name.
//
// Msav is disabled from the start. It is enabled again when edits are still unsaved at the
// end: after a cancelled prompt that left a new order or new settings, or after a save that
// could not complete, so that "Beenden" still asks and nothing is lost without a question.
void Form3::SaveOrder()
{
    Form2 &overview = Form2::instance();
    // The thumbnails still on their way are read from the files the save renames, and those
    // far from the view move with the pictures a deletion removes.
    const Form2::AllThumbnails all(overview);
    if (!all)
        return;
    Msav->setEnabled(false);
    const quint64 generation = overview.generation();
    if (PictureCount < 1 || PictureCount > Pictures.size() || PictureCount > overview.Pic.size())
        return;
    const QList<PictureEntry> before = Pictures.mid(0, PictureCount);

    DeletionOutcome deletion;
    bool overviewStays = true;
    {
        const InputBlocker blocker;
        deletion = deleteMarkedPictures(before, PictureCount, MetaLineCount);
        takeEntries(deletion.kept);
        overviewStays = moveThumbnailsUp(overview, deletion.removed, int(before.size()));
    }
    if (!deletion.removed.isEmpty())
        Form1::instance().followRenamedFiles({});
    showSaveErrors(deletion.errors);
    if (const QString report = deletion.deletedReport(); !report.isEmpty())
        MsgBox(report, vbExclamation | vbOKOnly, " Änderungen speichern");
    if (!overviewStays || !overview.isCurrent(generation))
        return;

    const QString firstPath =
        deletion.kept.isEmpty() ? before.first().FilePath : deletion.kept.first().FilePath;
    const QString prefix = askForPrefix(firstPath, fileNames(deletion.kept));
    if (!overview.isCurrent(generation))
        return;
    if (prefix.isEmpty()) {
        Msav->setEnabled(hasUnsavedEdits(deletion.kept));
        return;
    }

    SaveOutcome outcome;
    {
        const InputBlocker blocker;
        const QString folder = QFileInfo(firstPath).path();
        outcome = applySave(planSave(folder, deletion.kept, prefix, deletion.namesOf(folder)),
                            MetaLineCount);
    }
    takeEntries(outcome.pictures);
    // Everything that shows a picture by its path follows it to the name it has now: the
    // panel's selection and preview, the rich tooltips and the open settings dialog.
    const QHash<QString, QString> renamed = renamedPaths(deletion.kept, outcome.pictures);
    Form1::instance().followRenamedFiles(renamed);
    if (overview.isCurrent(generation))
        overview.renewRichTips();
    m_dialogPath = renamed.value(m_dialogPath, m_dialogPath);
    if (outcome.metaLines)
        takeMetaLines(*outcome.metaLines);
    else if (metaLinesFor(outcome.pictures).isEmpty())
        takeMetaLines({});
    showSaveErrors(outcome.errors);
    if (!outcome.complete && overview.isCurrent(generation))
        Msav->setEnabled(true);
}

bool finishInterruptedSave(const QString &folder)
{
    const bool journal = hasSaveJournal(folder);
    const QString report = recoverInterruptedSave(folder);
    if (!report.isEmpty())
        MsgBox(report, vbInformation | vbOKOnly, " Änderungen speichern");
    return journal;
}
