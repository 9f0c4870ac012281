// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window side of a save that was cut short (the program killed, the power gone while the
// folder's files were being renamed): the overview finishes it before it reads the folder.

#include <QString>

// Finishes the interrupted save whose journal `folder` holds (recoverInterruptedSave, see
// edit/saveorder.h) and says in a message box what was done. Without a journal it only
// removes the temporary files of the program's killed writes, and returns false; true when it
// held one, whatever came of it (the folder's names may have changed, so its lists must be
// read again).
bool finishInterruptedSave(const QString &folder);
