// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The properties of a file, shown to the user.
//
// showFileProperties asks the desktop's file manager to show its properties window for the
// file (org.freedesktop.FileManager1.ShowItemProperties on the session bus) when a file manager
// is running or can be started there. Otherwise, and when the file manager answers with an
// error, it opens our own properties window. Either way it returns at once; the window is not
// modal and closes itself.
//
// Our window shows name, folder, type, size, picture size (pictures only), the dates of
// creation, last change and last access, and the attributes hidden (locked) and read-only.

class QDialog;
class QString;
class QWidget;

void showFileProperties(const QString &path, QWidget *parent);

// Builds our properties window for `path` without showing it; it deletes itself when closed.
// Its value labels are named "name", "folder", "type", "size", "pictureSize", "created",
// "modified" and "accessed", its check boxes "hidden" and "readOnly".
[[nodiscard]] QDialog *createFilePropertiesDialog(const QString &path, QWidget *parent);

// True when a file manager on the session bus offers ShowItemProperties.
[[nodiscard]] bool fileManagerOffersProperties();

// Shows the file `path` selected in its folder, in the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems); where none is on the session bus, or it answers
// with an error, the folder is opened as the desktop opens folders. Returns at once.
void showInFileManager(const QString &path);
