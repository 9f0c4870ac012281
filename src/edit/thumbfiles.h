#pragma once

// The thumbnail cache on disk: the bitmaps in "Mini" of the picture folder (the names are in
// overview/thumbgrid.h). Written by the overview's build while the cache is in use, by Mfrei
// and by Mmin; emptied by MminL.
//
// The cache holds only what the program wrote. A bitmap is written as a file of its own in
// "Mini": a symbolic link in its place is replaced by the file, never written through. Emptying
// the cache deletes the entries directly in "Mini" (files, whatever their names, and links,
// never what a link points to); subfolders and their files stay, and a "Mini" that is itself a
// link loses only the link.

#include "platform/files.h"

#include <QString>

class PictureBox;

// Saves the image of `box` as the thumbnail of the picture at `picturePath`. "Mini" must
// exist. On failure the result's error says why (its errorNumber is 0 when the system gave
// none).
[[nodiscard]] FileResult saveThumbnailFile(const PictureBox &box, const QString &picturePath);

// Creates "Mini" in the picture folder when it is missing.
[[nodiscard]] FileResult ensureThumbnailFolder(const QString &pictureFolder);

// Deletes the cache of the picture folder as above; what cannot be deleted stays, silently.
void removeThumbnailCache(const QString &pictureFolder);

// The one report of a command's bitmaps that could not be written: how many of how many, the
// first one's file and why.
void reportUnsavedThumbnails(int failed, int total, const QString &firstFile,
                             const QString &reason);
