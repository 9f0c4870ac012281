// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small fixtures made at test time.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <span>
#include <utility>

// Writes a JPEG of `size` filled with `color` (quality 95); returns false on failure.
[[nodiscard]] bool writeTestJpeg(const QString &path, QSize size, const QColor &color);
// The same as a PNG.
[[nodiscard]] bool writeTestPng(const QString &path, QSize size, const QColor &color);
// Makes the folder `folder` with a JPEG of `size` for each file, filled with its colour; the
// folder's path, or "" on failure.
[[nodiscard]] QString makeJpegFolder(const QString &folder,
                                     const QList<std::pair<QString, QColor>> &files, QSize size);
// Makes the folder "Bilder" in `home` with a 400 x 300 JPEG of each colour, named 0.jpg, 1.jpg
// and so on; the folder's path, or "" on failure.
[[nodiscard]] QString makeColourFolder(const QString &home, std::span<const QColor> colours);
// Whether each channel of `a` lies within `tolerance` of `b`'s: colours come back from a JPEG,
// a scaled drawing or a screenshot close, not exact.
[[nodiscard]] bool nearColour(const QColor &a, const QColor &b, int tolerance = 40);
// How many pixels of `image` in `area` are near `colour`.
// The permission bits of `path` itself (a link is not followed); -1 when it does not exist.
[[nodiscard]] int fileMode(const QString &path);
[[nodiscard]] int countColour(const QImage &image, const QRect &area, const QColor &colour,
                              int tolerance = 40);
// How many of 19 points along the rising diagonal of `box` in `image` (the whole image when no
// box is given) have yellow within 2 pixels: the lock line over a thumbnail shows on nearly all.
[[nodiscard]] int lockLinePoints(const QImage &image, const QRect &box = {});

// The whole content of a file; empty when it cannot be read.
[[nodiscard]] QByteArray readBytes(const QString &path);
// The SHA-256 of a file's content, to show that no byte of it changed.
[[nodiscard]] QByteArray fileDigest(const QString &path);
// Writes `bytes` as the whole content of a file; returns false on failure.
[[nodiscard]] bool writeBytes(const QString &path, const QByteArray &bytes);
// Writes a shell script of `body` that its owner may run; returns false on failure.
[[nodiscard]] bool writeScript(const QString &path, const QByteArray &body);

// A picture of `size` in `rest` with its top-left quarter in `corner`: any wrong turn or mirror
// moves the corner elsewhere, so a check of the colour at the four corners shows it.
[[nodiscard]] QImage pictureWithCorner(QSize size, const QColor &rest, const QColor &corner);

// Writes `stored` as a JPEG (quality 95) that carries the EXIF orientation tag `orientation`
// (1 to 8), the way cameras mark a picture to be shown turned or mirrored.
[[nodiscard]] bool writeJpegWithOrientation(const QString &path, const QImage &stored,
                                            int orientation);

// Writes a valid baseline greyscale JPEG of `width` x `height` in mid grey without ever
// holding the picture, so a 20000 x 20000 file costs a couple of megabytes to make.
[[nodiscard]] bool writeGreyJpeg(const QString &path, int width, int height);

// The peak resident memory of this process so far, in KiB; -1 when it cannot be read.
[[nodiscard]] qint64 peakResidentKiB();

// Mounts `source` on `mountPoint` with bindfs (with `readOnly`, as a read-only view). Returns
// false when bindfs, /dev/fuse or root rights are missing, or the mount fails.
[[nodiscard]] bool bindMount(const QString &source, const QString &mountPoint, bool readOnly);
// Unmounts a FUSE mount made by bindMount. A mount that stays busy for a few seconds (another
// test process looking at it) is detached lazily, so no mount outlives the test.
void unmountFuse(const QString &mountPoint);
