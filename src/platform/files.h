// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The file system as the program's lists and edit commands see it.
//
// Paths use "/"; a folder path has no trailing "/" except the root "/". All names and lists
// are compared and sorted without regard to case, like the Windows lists the program was
// built around, in the collation of the system locale; names that differ only in case keep
// a fixed order among themselves.
//
// Hidden files. A file is hidden when its name starts with "." or is listed in the ".hidden"
// file of its folder (one name per line, the convention that GNOME and KDE file managers
// honour). The program locks a picture by hiding it. setHidden() adds or removes one line and
// keeps every other line of ".hidden" byte for byte; renameFile() and removeFile() keep the
// list in step with the file, so a renamed file stays hidden, a file renamed onto a name that
// was listed does not become hidden, and a deleted file leaves no entry behind.
//
// Names that are not valid UTF-8. Linux file names are bytes; memory cards and old archives
// carry names in Latin-1 and other code pages, and a QString holds no bytes. The program
// keeps every path as a QString in one reversible form: the parts that are valid UTF-8 are
// their characters, and every byte that is not part of a valid UTF-8 sequence is the lone
// surrogate U+DC80 + (byte − 0x80), a code that valid text never holds ("caf\xe9.jpg" is
// "caf" U+DCE9 ".jpg"). pathFromBytes() and pathBytes() turn one form into the other without
// loss either way, so two different names are two different texts: "\xff.jpg" and the valid
// "\xef\xbf\xbd.jpg" (the replacement character itself) stay two files. The listings read the
// folder with readdir() and hand out such names; every call that reaches the system takes
// pathBytes() of the path (Qt would encode the surrogates as "?", so a path with such a name is
// never given to QFile, QFileInfo or QDir by name: openFile() opens it by its bytes).
// displayName() shows each such byte as the replacement character U+FFFD.
//
// Renames never replace a file. Where POSIX rename() silently overwrites an existing target,
// renameFile() fails with "already exists", as the Windows rename did.

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QFile;

// The program's text form of a file name or path read from the system (see above).
[[nodiscard]] QString pathFromBytes(const QByteArray &bytes);
// The bytes of `path` for the system: the inverse of pathFromBytes(). A lone surrogate that
// stands for no byte (none is ever made here) becomes the replacement character. A path with
// a NUL character names no file: its bytes are empty.
[[nodiscard]] QByteArray pathBytes(const QString &path);
// Whether `path` holds a byte that is not part of valid UTF-8.
[[nodiscard]] bool hasNonUtf8Bytes(QStringView path);
// `path` for the user's eyes: every byte that is not valid UTF-8 shown as U+FFFD.
[[nodiscard]] QString displayName(const QString &path);
// `path` with every byte that is not valid UTF-8 replaced by the character `byteCharacter`
// gives for it.
[[nodiscard]] QString replaceNonUtf8Bytes(const QString &path,
                                          const std::function<QChar(unsigned char)> &byteCharacter);
// Opens `file` on `path` by the path's bytes (read only, or for writing without creating the
// file); false when the file cannot be opened. file.fileName() stays empty.
[[nodiscard]] bool openFile(QFile &file, const QString &path,
                            QIODevice::OpenMode mode = QIODevice::ReadOnly);

// What stat() says of a path (links followed; lstat() for linkStatus()). `exists` is false
// when the path cannot be examined; the other fields are then empty.
struct FileStatus
{
    bool exists = false;
    bool isLink = false; // linkStatus() only
    bool isFile = false; // a regular file
    bool isDir = false;
    bool ownerWritable = false;
    qint64 size = 0;
    QDateTime lastModified;
    QDateTime statusChanged;
};
[[nodiscard]] FileStatus fileStatus(const QString &path);
[[nodiscard]] FileStatus linkStatus(const QString &path);

// The outcome of a file operation: on failure the system's error number (errno) and a German
// description for the user.
struct [[nodiscard]] FileResult
{
    bool ok = true;
    int errorNumber = 0;
    QString error;

    explicit operator bool() const { return ok; }
};

// The failure of a system call with the error number `error`, with the German description
// the program shows for it ("Auf dem Datenträger ist kein Platz mehr frei." for ENOSPC, …).
[[nodiscard]] FileResult fileFailure(int error);

// The file names (no folder) of `folder` that match one of `patterns`, sorted. Patterns are
// wildcards ("*", "?") separated by ";", e.g. "*.jpg;*.mpg", matched without regard to case;
// an empty pattern list matches every file. Only regular files and links to them are listed,
// no folders, devices, pipes or broken links; hidden files only with `includeHidden`.
// An unreadable or missing folder gives an empty list.
[[nodiscard]] QStringList listFiles(const QString &folder, const QString &patterns,
                                    bool includeHidden);

// One reading of `folder` for a caller that needs both lists: every entry (hidden ones,
// folders, broken links and other special files too), unsorted; and among them the files that
// listFiles(folder, patterns, true) lists, sorted as it sorts them.
struct FolderListing
{
    QStringList entries;
    QStringList files;
};
[[nodiscard]] FolderListing listFolder(const QString &folder, const QString &patterns);

// The names of the subfolders of `folder` (links to folders included), sorted; hidden
// folders are left out. An unreadable or missing folder gives an empty list.
[[nodiscard]] QStringList listSubfolders(const QString &folder);

// Whether `folder` is a folder whose entries can be listed and opened (read and search
// permission); false for "", a missing path, a file and a folder the user may not read.
[[nodiscard]] bool isUsableFolder(const QString &folder);
// `folder` made absolute and clean: no "." or ".." parts, no trailing "/" except for "/".
[[nodiscard]] QString cleanFolderPath(const QString &folder);
// The folder that holds `folder`; the root is its own parent.
[[nodiscard]] QString parentFolder(const QString &folder);
// The folders from the root down to `folder`: "/", "/home", "/home/anna" for "/home/anna".
[[nodiscard]] QStringList folderChain(const QString &folder);
// `folder` + "/" + `name`, without doubling the "/" of the root.
[[nodiscard]] QString joinPath(const QString &folder, const QString &name);

// A mounted volume as the drive list shows it.
struct Volume
{
    QString rootPath; // the mount path, e.g. "/" or "/media/anna/KAMERA"
    QString label;    // the volume label, may be empty

    // The mount path, followed by " [label]" when the volume has a label.
    [[nodiscard]] QString displayText() const;
};

// The volumes a user keeps files on: "/", the volume of the home folder, a separate /home,
// and whatever is mounted under /media, /mnt and /run/media, all ready to use. System and
// pseudo file systems (/proc, /sys, /run, /dev, tmpfs and the like) are left out. "/" comes
// first, the others follow sorted by mount path.
[[nodiscard]] QList<Volume> listVolumes();
// The mount path of the volume that holds `path` (or its nearest existing parent); "/" when
// nothing better is known.
[[nodiscard]] QString volumeOf(const QString &path);
// The mount path named by a drive list text: the entry of listVolumes() with that display
// text, else the text without a trailing " [label]".
[[nodiscard]] QString volumeRootFromText(const QString &text);

// Whether `path` is hidden: its name starts with "." or is listed in its folder's ".hidden".
[[nodiscard]] bool isHidden(const QString &path);
// The names listed in `folder`'s ".hidden", read once for asking about many files of the
// folder; empty when there is no list. isHiddenName() asks it about one file's name, with the
// rule of isHidden(): a name that starts with "." is hidden whether it is listed or not.
[[nodiscard]] QSet<QString> hiddenNames(const QString &folder);
[[nodiscard]] bool isHiddenName(const QString &name, const QSet<QString> &listed);
// Lists or unlists the existing file `path` in its folder's ".hidden". A name starting with
// "." stays hidden whatever is asked: setHidden(path, false) fails for it. ".hidden" is
// written atomically and removed when its last name goes. Fails, changing nothing, when the
// file does not exist, when its name holds a line break (it cannot be one line of the list)
// or when ".hidden" cannot be written; the result then names the list and the cause. A
// ".hidden" that is a symbolic link is never written or removed (its target may lie outside
// the folder): locking and freeing in such a folder fail, saying so.
[[nodiscard]] FileResult setHidden(const QString &path, bool hidden);
// Takes the name of `path` out of its folder's ".hidden", whether or not such a file exists
// (a lock left behind by a rename that was cut short). Returns false when ".hidden" cannot be
// written.
[[nodiscard]] bool unlistHidden(const QString &path);

// Read-only means that the owner has no write permission.
[[nodiscard]] bool isReadOnly(const QString &path);
// Read-only removes every write permission; clearing it gives the owner write permission
// back. Returns false when the permissions cannot be changed (or the file does not exist).
[[nodiscard]] bool setReadOnly(const QString &path, bool readOnly);

// Whether files can be created and deleted in `folder`: a probe file of a unique name of our
// own is created exclusively (so it can never be a file that was there before), closed and
// deleted. Nothing else in the folder is touched; any failure gives false.
[[nodiscard]] bool probeFolderWritable(const QString &folder);

// Renames or moves the file `from` to `to`, never replacing an existing file: an existing
// `to` fails with "already exists" (EEXIST) and both files stay as they were. A rename that
// changes only the case of the name works also on file systems that ignore case. The file's
// place in ".hidden" moves with it (see above); if ".hidden" cannot be written, the rename is
// undone and the result says so. A listed file is not renamed to a name with a line break.
FileResult renameFile(const QString &from, const QString &to);
// Deletes the file `path` (not a folder) and its entry in ".hidden". A read-only file is
// deleted too, as the program clears its attributes before it deletes.
FileResult removeFile(const QString &path);
// Creates the folder `path`; its parent must exist. An existing folder is an error.
FileResult makeFolder(const QString &path);
// Removes the empty folder `path` and its entry in its parent's ".hidden".
FileResult removeFolder(const QString &path);
