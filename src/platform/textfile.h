// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text files in the system code page.
//
// The program's own text files (the settings file, a folder's metadata file) were 8-bit text
// in the Windows ANSI code page, Windows-1252 on German systems. Here they are read and
// written by one rule that keeps such files readable and loses nothing a user types:
//
// - Reading: bytes that form valid UTF-8 are UTF-8 (a leading byte order mark is dropped);
//   anything else is Windows-1252. Pure ASCII is the same either way.
// - Writing: Windows-1252 when every character has a Windows-1252 byte and the bytes would
//   not read back as UTF-8; otherwise UTF-8. So decodeSystemText(encodeSystemText(t)) == t
//   for every text t that does not start with a byte order mark.
// - Line ends: reading accepts CR LF, LF and a lone CR and hands out "\n"; writing puts
//   CR LF at the end of every line, as the Windows program did.
//
// Writing is atomic (writeFileAtomically, platform/atomicfile.h): a crash or a full disk never
// leaves a half-written file, and a failed write leaves the old file as it was and says why.
// An existing file keeps its permissions; a symbolic link is refused, never written through.

#include "platform/files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Windows-1252 for the characters that fit, std::nullopt as soon as one does not.
[[nodiscard]] std::optional<QByteArray> toWindows1252(const QString &text);
// Every byte has a character: the five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the control characters of the same code, as Windows maps them.
[[nodiscard]] QString fromWindows1252(const QByteArray &bytes);

// Whether `text` holds a line end of any kind (LF or CR): such a text cannot stand on one
// line of a text file.
[[nodiscard]] bool hasLineBreak(QStringView text);

// The text up to its first NUL character, the whole text when it has none: a text buffer or a
// media reply ends there.
[[nodiscard]] QString textBeforeNul(const QString &text);

// The read and write rule above for text in memory; line ends are left as they are.
[[nodiscard]] QString decodeSystemText(const QByteArray &bytes);
[[nodiscard]] QByteArray encodeSystemText(const QString &text);

// The bytes of a regular file (or a link to one); std::nullopt for anything else. A pipe,
// socket or device is refused without waiting: opening a pipe for reading would block until
// a writer comes, and a device may never end. Every text file the program reads goes
// through here.
[[nodiscard]] std::optional<QByteArray> readRegularFile(const QString &path);

// Reads a whole file by the rule above, with every line end turned into "\n".
// std::nullopt when the file cannot be opened or read (missing, a folder, no permission, not
// a regular file).
[[nodiscard]] std::optional<QString> readSystemText(const QString &path);
// Writes `text` atomically by the rule above; every line end in it ("\n", "\r\n" or "\r")
// is written as CR LF. On failure the file is unchanged and the result gives the cause.
[[nodiscard]] FileResult writeSystemText(const QString &path, const QString &text);

// The same for a list of lines: reading splits at the line ends (a final line end does not
// start another, empty line); writing ends every line, the last one included, with CR LF.
// A line handed to writeSystemLines must not contain a line end.
[[nodiscard]] std::optional<QStringList> readSystemLines(const QString &path);
[[nodiscard]] FileResult writeSystemLines(const QString &path, const QStringList &lines);
