// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The in-memory picture list of the open folder, shared by the overview and the edit window.
//
// The overview fills it when it is built (it sets PictureCount, sizes Pictures, stores every
// FilePath and takes each Settings from MetaLines, see meta/metafile.h); the edit window
// changes it in place; the save writes it back to the folder's metadata file. The show never
// uses it: it reads the file afresh for every picture.

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

// One picture or video of the open folder.
struct PictureEntry
{
    // Full path of the file: folder, "/", file name.
    QString FilePath;
    // The picture's settings text (see meta/settingstext.h); "" when it has none, or the
    // DeletionMark when the picture is marked for deletion.
    QString Settings;
};

// The Settings of a picture marked for deletion; the save deletes such pictures, and the
// metadata file never holds the mark.
inline constexpr QLatin1String DeletionMark("XXXXXX");

// The pictures in overview order; index 0 is the first picture of the show. Only the first
// PictureCount entries are valid; the overview keeps two spare entries behind them, the last
// serving as temporary storage while a thumbnail is moved.
extern QList<PictureEntry> Pictures;
// Number of valid entries in Pictures. A plain int, so that no folder size can wrap it.
extern int PictureCount;
// Index into Pictures of the picture the edit window works on.
extern int CurrentPicture;
// The metadata file's lines as last read by the overview or written by the save, in file
// order and used from index 1: MetaLines[1] to MetaLines[MetaLineCount] are the lines, and
// MetaLines[0] is an empty placeholder, so MetaLines.size() is always MetaLineCount + 1.
extern QStringList MetaLines;
// Number of lines in MetaLines.
extern int MetaLineCount;
// 1 when the overview's build could create and delete a file in the picture folder, else 0;
// the commands that change files are offered only when it is 1.
extern int FolderWritable;

// The FilePath of each of the first `count` entries of `pictures`, in order.
[[nodiscard]] QStringList picturePaths(const QList<PictureEntry> &pictures, int count);

// True when a Settings value carries settings worth a line in the metadata file: it is
// neither empty (nor only blanks) nor the deletion mark.
[[nodiscard]] bool hasSettings(const QString &settings);
