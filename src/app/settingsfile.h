// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the settings file Fotoreel.ini lives.
//
// The file belongs beside the program (AppDir) where one lies there that can be written, or
// where the program is not installed (its folder lies outside /usr, /opt and /snap: a build
// tree, a copy carried on a stick) and may make one there. An installed program never makes
// files beside itself: its settings live in the user's configuration folder,
// $XDG_CONFIG_HOME/fotoreel/Fotoreel.ini (~/.config/fotoreel when the variable is unset), as
// they do where the program folder cannot be written. Reading then takes that file, or the one
// beside the program while only that one exists, so settings shipped beside the program still
// apply. The first write in the configuration folder starts from a copy of the file beside the
// program, so no set stored there is lost.

#include <QString>

// The settings file to read from.
[[nodiscard]] QString SettingsFile();

// The settings file to write to, its folder created and, the first time, seeded as described
// above; "" when no place for it can be made.
[[nodiscard]] QString SettingsFileForWriting();

// The settings file in the user's configuration folder (it need not exist).
[[nodiscard]] QString userSettingsFile();
