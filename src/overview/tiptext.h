// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts of the thumbnails' tooltips, as plain values.
//
// The rich tip (while the overview is being looked at) has up to six lines, separated by a
// single "\r", a line being left out when it is empty:
//   1. the base name of the file;
//   2. its date of last change in the long date format, ", ", the short time format;
//   3. the subtitle (overview reading, see meta/settingstext.h), or "[Video]" for a file whose
//      name is a video's (meta/filekinds.h), whatever its settings say;
//   4. "Pause:" with the two characters of the pause item and "s    ", followed on the same
//      line by "nächster Effekt:" and the effect character;
//   5. "Datum anzeigen" for the date item;
//   6. "Musik: " and the music value.
// Lines 4 to 6 come only from a settings text that has a "*".
//
// The plain tip (after a press or a drop the thumbnail's own tooltip) is the settings text, or
// for a picture without settings the date of last change in the long date format.

#include <QDateTime>
#include <QString>

// A date of last change as the tip and the enlarged view's info line show it: the long date,
// ", ", the short time; "" for an invalid date.
[[nodiscard]] QString changeDateText(const QDateTime &modified);
[[nodiscard]] QString thumbnailTipText(const QString &path, const QDateTime &modified,
                                       const QString &settings);
[[nodiscard]] QString plainTipText(const QDateTime &modified, const QString &settings);
