#pragma once

// Where the settings file Fotoreel.ini lives.
//
// The file belongs beside the program (AppDir). When that folder cannot be written, as with a
// system-wide install, the file lives in the user's configuration folder instead:
// $XDG_CONFIG_HOME/fotoreel/Fotoreel.ini (~/.config/fotoreel when the variable is unset).
// Reading then takes that file, or the one beside the program while only that one exists,
// so settings shipped beside the program still apply. The first write in the configuration
// folder starts from a copy of the file beside the program, so no set stored there is lost.

#include <QString>

// The settings file to read from.
[[nodiscard]] QString SettingsFile();

// The settings file to write to, its folder created and, the first time, seeded as described
// above; "" when no place for it can be made.
[[nodiscard]] QString SettingsFileForWriting();

// The settings file in the user's configuration folder (it need not exist).
[[nodiscard]] QString userSettingsFile();
