#pragma once

// The program's module of globals and its entry.

#include <QString>

// Program directory, always ending in "/".
extern QString AppDir;
// Current settings section: "Set" followed by a digit 1 to 4.
extern QString SetName;

// The program's entry after the application object exists: sets the globals and loads Form1.
void Main();
