// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file's kind, decided by its name alone: the one rule for the lists, the show, the
// overview, the enlarged view, the edit menu and the save.
//
// A picture or a video is known by its extension (the text after the last "." of the file
// name), in any letter case:
//   pictures  jpg jpeg jpe jfif png webp heic heif avif tif tiff bmp gif
//   videos    mpg mpeg mpe vob mp4 m4v mov qt mkv webm avi mts m2ts ts 3gp wmv
// Any other file is neither and is not listed. The lists' patterns are built from the same
// tables, so a name the lists show always has a kind.
//
// Live Photos: phones write a picture and a short motion clip under one base name
// ("IMG_1.HEIC" and "IMG_1.MOV"). Such a clip, a video of at most LiveClipMilliseconds beside
// a picture of the same base name (FileTitle, meta/settingstext.h), is not a file of the show
// of its own: the lists leave it out, and the save renames it along with its picture.

#include <QString>
#include <QStringList>

#include <optional>

[[nodiscard]] bool isPicturePath(const QString &path);
[[nodiscard]] bool isVideoPath(const QString &path);

// The file list's patterns for its three type choices: every picture and video ("alle"), the
// pictures ("jpg"), the videos ("mpg"); wildcards separated by ";" (platform/files.h).
[[nodiscard]] QString allKindsPattern();
[[nodiscard]] QString picturesPattern();
[[nodiscard]] QString videosPattern();

// The longest video that counts as a picture's motion clip.
inline constexpr qint64 LiveClipMilliseconds = 3000;

// The Live Photo clips among `files`, the names of `folder`'s files as listFiles() lists them
// with the hidden ones (as a locked picture keeps its clip), in their order; `files` must hold
// the pictures as well as the videos, for their base names. Only a video that shares a
// picture's base name has its length read; one whose length cannot be read is a video of its
// own.
[[nodiscard]] QStringList liveClips(const QString &folder, const QStringList &files);
// `names` (file names in `folder`) without the folder's Live Photo clips, in their order.
[[nodiscard]] QStringList withoutLiveClips(const QString &folder, const QStringList &names);
