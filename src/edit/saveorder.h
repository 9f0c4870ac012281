// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Saving the order: the core of the edit window's SaveOrder, without any window.
//
// The save is the one place where the program renames and deletes a user's photographs, so it
// is built to never lose or replace a file:
// - every move goes through renameFile() (platform/files.h), which never replaces a file;
// - every picture first gets a temporary name and only then its final name; a temporary name
//   that exists already (a user's own "TMP003.jpg") is passed over for another one of ours;
// - a picture whose final name exists already keeps its temporary name, and a picture whose
//   rename fails keeps the name it has: the result always holds the names the files really
//   have, and the metadata file's lines follow those names;
// - a journal in the folder (see edit/savejournal.h) records the planned names before the
//   first rename, so that a save that was cut short (the program killed, the power gone) can
//   be finished by recoverInterruptedSave(), which the overview runs when it opens a folder
//   that holds a journal.
//
// SaveOrder uses it in this order, with PictureFolder, Pictures and PictureCount:
//   1. deleteMarkedPictures(): the marked pictures go to the desktop's trash (or are deleted)
//      with their thumbnails; the boxes of outcome.removed move up, and Pictures takes
//      outcome.kept.
//   2. The prompt "Datei-Prefix:", title "  Name", with proposedPrefix() of the first kept
//      picture (of the first entry when none is kept); an empty answer ends the save. A
//      prefix for which checkPrefix() gives an error shows that error and asks again.
//   3. applySave(planSave(..., outcome.namesOf(folder))) with the deletion's outcome: both
//      renaming passes with the thumbnails, the 200 ms pause
//      between them, the metadata file. Pictures takes outcome.pictures, and MetaLines takes
//      outcome.metaLines when they were written.
//   4. Every SaveError of steps 1 to 3 in one message box each (vbCritical, title() and
//      prompt()), in order.
// The core only collects the errors; the window shows them, after each step rather than in
// the middle of one, so that no box opens while files are on their way.
//
// Paths use "/"; a folder may be given with or without its trailing "/". Thumbnails are the
// files "Mini/" + base name + ".bmp" of the folder (FileTitle, meta/settingstext.h).

#include "meta/pictures.h"
#include "platform/files.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One message of the save's " Error " box: the system's error number and description, the
// two file names of the failed step, and the three numbers of the box's last line (the index
// in the current pass, MetaLineCount and PictureCount at that moment). An error that stops the
// save says in its description, after the system's text, what the save leaves behind.
struct SaveError
{
    int number = 0;
    QString description;
    QString firstName;
    QString secondName;
    int index = 0;
    int metaLineCount = 0;
    int pictureCount = 0;

    // " Error " and the number.
    [[nodiscard]] QString title() const;
    // The description, the two names and " index metaLineCount pictureCount", separated by
    // carriage returns.
    [[nodiscard]] QString prompt() const;
};

// Whether the folder holds an entry of that path (a broken symbolic link counts).
[[nodiscard]] bool entryExists(const QString &path);

// ---- the folder's names -----------------------------------------------------------------

// File names compared without regard to case, as the file systems of memory cards compare
// them. A name that several entries share (on a file system that tells case) stays until the
// last of them is removed.
class FoldedNames
{
public:
    void insert(const QString &name);
    void remove(const QString &name);
    [[nodiscard]] bool contains(const QString &name) const;

private:
    QHash<QString, int> m_entries; // case-folded name: how many entries have it
};

// The names in the folder, for choosing temporary names that do not exist already: every
// entry of the folder and of its "Mini", hidden ones too; the names listed in the folder's
// ".hidden", for carrying each picture's lock over to its new name; and the folder's Live
// Photo clips (meta/filekinds.h), which follow their pictures. read() lists the folder once
// and reads each clip's length once; the deletion keeps what it read up to date, so that the
// whole save lists the folder once.
struct FolderNames
{
    FoldedNames pictures;
    FoldedNames thumbnails;
    QSet<QString> locked; // as listed, not case-folded
    QStringList clips;    // as named, sorted as the lists sort them

    [[nodiscard]] static FolderNames read(const QString &folder);
    // Takes out the file `name` of the folder, which the save has removed.
    void forgetFile(const QString &name);
};

// ---- deleting the marked pictures -------------------------------------------------------

// The outcome of deleting the pictures marked with DeletionMark.
struct DeletionOutcome
{
    // The entries that were not marked, in overview order.
    QList<PictureEntry> kept;
    // The indices of the marked entries in the list as it was, ascending.
    QList<int> removed;
    // How many marked pictures went to the trash; the paths of those deleted outright, as no
    // trash could be had for them, and why not (for the first of them).
    int trashed = 0;
    QStringList deleted;
    QString noTrashReason;
    // One per picture that could not be removed; it stays in the folder under its name.
    QList<SaveError> errors;

    // The folder's names once the marked files are gone, read when a picture was marked (for
    // the clips that go with it) and kept up to date with what was removed.
    std::optional<FolderNames> names;

    // The save's report of the pictures deleted outright (lines separated by "\r"); "" when
    // every removed picture went to the trash.
    [[nodiscard]] QString deletedReport() const;
    // The names of `folder`, the pictures' folder, for the plan: `names`, else read now.
    [[nodiscard]] FolderNames namesOf(const QString &folder) const;
};

// Removes every marked picture of the first `count` entries: into the desktop's trash
// (platform/trash.h), so that a mistaken mark can be undone; deleted outright only where no
// trash can be had. A lock (Hidden) is cleared first. The picture's thumbnail is deleted, and
// its Live Photo clip (meta/filekinds.h) goes the same way once no picture of its base name is
// kept. The entry leaves the list whether or not its file could be removed. `metaLineCount` is
// MetaLineCount, for the error box.
[[nodiscard]] DeletionOutcome deleteMarkedPictures(const QList<PictureEntry> &pictures, int count,
                                                   int metaLineCount);

// ---- the prefix -------------------------------------------------------------------------

// The prefix the prompt proposes for the first picture's path: its base name up to, not
// including, its first "0"; the whole base name when it holds none ("Urlaub017.jpg" gives
// "Urlaub", "Bild10.jpg" "Bild1", "007.jpg" "").
[[nodiscard]] QString proposedPrefix(const QString &firstPath);

// An error for a prefix that cannot make the pictures' names, before anything moves; none for
// a good one. Refused are: "/" and control characters (NUL, line breaks), which no file name
// or metadata line can hold; "." anywhere, since the base name ends at the first "." and a
// picture's settings and thumbnail would then no longer find it (this also refuses "." and
// ".."); and a prefix that makes a name longer than the file system allows with one of the
// `fileNames`' extensions. The empty prefix ends the save and is not checked here.
[[nodiscard]] std::optional<SaveError> checkPrefix(const QString &prefix,
                                                   const QStringList &fileNames, int metaLineCount);

// ---- the plan ---------------------------------------------------------------------------

// The extension of a file name as the final name takes it: everything after the first "." of
// the name (dots that start it belong to the base name), "JPG" and "MPG" in small letters,
// every other extension unchanged ("Jpg", "jpeg", "avi", "JPEG"); "" without a dot.
[[nodiscard]] QString saveExtension(const QString &fileName);

// The names of one picture in a save, as file names in the folder (thumbnails: in "Mini").
// Both thumbnail names are empty for a file without a bitmap of its own (a clip, or a picture
// whose base name another picture has, overview/thumbgrid.h): no bitmap travels with it.
struct SaveRename
{
    QString oldName;            // "IMG_4711.JPG"
    QString temporaryName;      // "TMP001.jpg", or "TMP001_1.jpg" when that one exists
    QString finalName;          // "Rom001.jpg"
    QString oldThumbnail;       // "IMG_4711.bmp"
    QString temporaryThumbnail; // "Rom001.tmp", or "Rom001_1.tmp" when that one exists
    QString settings;           // the entry's Settings
    bool locked = false;        // the picture is hidden (locked) before the save
    // A Live Photo's motion clip (meta/filekinds.h): not a picture of the list, it takes the
    // final name of its picture's number with its own extension ("Rom001.MOV" beside
    // "Rom001.HEIC"), has no settings and no thumbnail of its own.
    bool clip = false;
};

struct SavePlan
{
    QString folder; // without a trailing "/"
    QString prefix;
    // The kept pictures in overview order (a picture's number is its index + 1), then the Live
    // Photo clips that follow them.
    QList<SaveRename> renames;
    // The bitmaps of base names that several pictures share: they belong to none of them and
    // are removed, so that neither picture finds the other's under its new name.
    QStringList sharedThumbnails;
    // The metadata file's lines under the final names; none deletes the file.
    QStringList metaLines;
};

// The metadata file's lines for pictures under the names they have: for each entry that has
// settings (hasSettings), its base name, one blank and its Settings, in list order.
[[nodiscard]] QStringList metaLinesFor(const QList<PictureEntry> &pictures);

// The plan of the renaming passes for the kept entries (none of them marked) in overview
// order. Temporary names avoid every name in `existing` and every other name of the plan.
// The entries' files lie in `folder`. Each of `existing.clips` follows the first kept entry
// of its base name; a clip whose picture is not kept keeps its name.
[[nodiscard]] SavePlan planSave(const QString &folder, const QList<PictureEntry> &kept,
                                const QString &prefix, const FolderNames &existing);

// ---- carrying it out --------------------------------------------------------------------

// Seams for tests: every rename of the save and of the recovery goes through `rename`
// (renameFile when empty), and `afterStep` is called after each rename and each file write
// (journal, metadata file, removing the journal), with a short description of the step, so
// that a test can stop the save at any of them.
struct SaveHooks
{
    std::function<FileResult(const QString &from, const QString &to)> rename;
    std::function<void(const QString &step)> afterStep;
};

struct SaveOutcome
{
    // The kept pictures in overview order (no clips), each with the name its file really has:
    // its final name, or the name it kept when a rename failed.
    QList<PictureEntry> pictures;
    // The lines the metadata file was written with; none when it was deleted (no picture has
    // settings) or could not be written.
    std::optional<QStringList> metaLines;
    // In the order they happened.
    QList<SaveError> errors;
    // Every file has its final name and the metadata file was written; the journal is gone.
    bool complete = false;
};

// Carries out the plan: writes the journal, renames every picture (and thumbnail) to its
// temporary name, waits 200 ms (Sleep, scaled in tests) and lets pending events run, renames
// to the final names, writes the metadata file from the pictures' real names and removes the
// journal. When the journal cannot be written nothing moves. A journal left by an earlier
// save whose metadata file could not be written is replaced; one of a save that was cut short
// must be recovered first (the save refuses then). `metaLineCount` is MetaLineCount, for the
// error box.
[[nodiscard]] SaveOutcome applySave(const SavePlan &plan, int metaLineCount,
                                    const SaveHooks &hooks = {});

// ---- an interrupted save ----------------------------------------------------------------

// Whether the folder holds the journal of an unfinished save.
[[nodiscard]] bool hasSaveJournal(const QString &folder);

// Finishes the save whose journal the folder holds, as the save itself would have finished
// it: every picture still on its way gets its temporary, then its final name, its thumbnail
// follows, and the metadata file is written from the journal under the names the pictures
// have. A picture whose final name cannot be taken now is put back under its old name where
// that is free, else it keeps its temporary name; what the save had already settled (a
// picture that kept its old or temporary name) stays. Locks are put right, and the journal
// goes. A name is taken for a picture only when the file under it is that picture
// (FileIdentity, edit/savejournal.h), so that a journal edited by hand or left from long ago
// never renames another file; a picture found under none of its names counts as gone. The
// entries of earlier journals carry no identity: their names are trusted only where a save
// can have left them (a temporary name of the save's own form, and not both the old and the
// temporary name taken in the first pass), and any other such entry is left alone.
// Returns a text for the user (lines separated by "\r") that says what was done, with one line
// per picture that did not get its final name; "" when there is no journal. A journal that
// cannot be read (edit/savejournal.h) is left in place, nothing at all is changed, and the
// text says so. A recovery cut short is finished by the next.
//
// The temporary files of the program's own writes that were killed (isAtomicWriteLeftover(),
// in the folder and in a "Mini" that may be written) are removed once the journal has been
// read, and also when the folder holds no journal; no other file is ever removed for looking
// like one. Nothing is written, renamed or deleted in a "Mini" that is a symbolic link
// (thumbnailCacheWritable(), edit/thumbfiles.h): its bitmaps then keep their names.
[[nodiscard]] QString recoverInterruptedSave(const QString &folder, const SaveHooks &hooks = {});
