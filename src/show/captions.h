// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Captions of the show: the subtitle bar, the date line and the information box. The
// handlers themselves are members of Form1 (ApplyPictureEntry, ShowInfoLine, Timer3_Timer in
// show/captions.cpp); this header holds what they compute from outside data.

#include <QString>

#include <optional>

// The text of the date line for a picture file: its last-change date in the long date
// format of dateLocale() (platform/dateformats.h), for example "Mittwoch, 24. Dezember 2003".
// None when the file cannot be examined (it vanished meanwhile): the picture then gets no
// date line.
[[nodiscard]] std::optional<QString> dateLineText(const QString &path);
