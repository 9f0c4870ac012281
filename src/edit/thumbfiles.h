// SPDX-License-Identifier: GPL-3.0-or-later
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
//
// A "Mini" that is a symbolic link leads into another folder: its bitmaps are read, but
// nothing is ever written, renamed or deleted in it. thumbnailCacheWritable() is the one test
// for that; every writer of the cache (these functions, the save and its recovery) asks it.

#include "platform/files.h"

#include <QString>

class PictureBox;

// Whether the program may write, rename and delete files in the thumbnail cache of the
// picture folder: its "Mini" is a real folder, or missing (so that it can be made). False for
// a "Mini" that is a symbolic link, or a file.
[[nodiscard]] bool thumbnailCacheWritable(const QString &pictureFolder);

// Saves the image of `box` as the thumbnail of the picture at `picturePath`. "Mini" must
// exist. On failure the result's error says why (its errorNumber is 0 when the system gave
// none).
[[nodiscard]] FileResult saveThumbnailFile(const PictureBox &box, const QString &picturePath);

// Deletes the thumbnail of the picture at `picturePath` if there is one; a cache that may not
// be written keeps it, without an error.
[[nodiscard]] FileResult removeThumbnailFile(const QString &picturePath);

// Creates "Mini" in the picture folder when it is missing.
[[nodiscard]] FileResult ensureThumbnailFolder(const QString &pictureFolder);

// Deletes the cache of the picture folder as above; what cannot be deleted stays, silently.
void removeThumbnailCache(const QString &pictureFolder);

// The one report of a command's bitmaps that could not be written: how many of how many, the
// first one's file and why.
void reportUnsavedThumbnails(int failed, int total, const QString &firstFile,
                             const QString &reason);
