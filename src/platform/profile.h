// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Profile strings: the settings file in INI form.
//
// The file is plain INI text: section lines "[name]", then lines "key=value". It is text in
// the system code page (platform/textfile.h): read in UTF-8 or Windows-1252, written with
// CR LF line ends. The functions keep the semantics of the Windows profile-string calls:
//
// - Section and key names are compared without regard to case, after blanks at both ends
//   are removed; the first matching section and, in it, the first matching key count.
// - A value is the text after the first "=", with blanks at both ends removed and one pair
//   of enclosing quotes (" or ') dropped. A write puts a value in double quotes when that
//   rule would change it (blanks at either end, enclosing quotes), so every value written
//   reads back exactly: a folder named "Urlaub " stays that folder.
// - Lines starting with ";" are comments; lines before the first section and lines without
//   "=" hold no keys.
// - A read never fails: a missing file, section or key gives the default.
// - A write changes one key: an existing key's line is replaced, a new key goes after the
//   last key of its section, a new section is added at the end of the file, a missing file
//   is created. Every other line (sections, keys, comments, blank lines, their order) stays.
//   The file is replaced atomically (platform/atomicfile.h), so a crash or a full disk never
//   leaves half a settings file; a settings file that is a symbolic link is not written
//   through.

#include "platform/files.h"

#include <QList>
#include <QString>

// The value of `key` in `section` of the file `iniPath`, else `defaultValue`; either is cut
// to at most bufferSize - 1 characters (nothing for a bufferSize below 2), as a value read
// into a buffer of that size would be.
[[nodiscard]] QString GetPrivateProfileString(const QString &section, const QString &key,
                                              const QString &defaultValue, int bufferSize,
                                              const QString &iniPath);

// Sets `key` in `section` of the file `iniPath` to `value`. Fails, and leaves the file as it
// was, when the file cannot be read or written, or when a name or the value cannot be stored
// as one INI line: an empty section or key, a line break anywhere, "]" in the section, "=" in
// the key or a key starting with "[" or ";". (A folder name may hold a line break; written as
// is, it would add keys of its own to the file.) The result gives the cause in German.
[[nodiscard]] FileResult WritePrivateProfileString(const QString &section, const QString &key,
                                             const QString &value, const QString &iniPath);

// One key and its value for writeProfileStrings.
struct ProfileKey
{
    QString name;
    QString value;
};

// The outcome of writeProfileStrings.
enum class ProfileWrite {
    Written,
    // A name or value cannot be one INI line (see WritePrivateProfileString); nothing written.
    NotStorable,
    // The existing file cannot be read, so it cannot be kept; nothing written.
    NotReadable,
    // The new file could not be written; the old one is unchanged.
    NotWritten,
};

struct [[nodiscard]] ProfileWriteResult
{
    ProfileWrite outcome = ProfileWrite::Written;
    // Why it failed; for NotWritten the cause the file system gave.
    FileResult cause;
};

// Sets several keys of `section` in one replacement of the file: either every key is written
// or, on any failure, none. Each key is set as WritePrivateProfileString sets it.
[[nodiscard]] ProfileWriteResult writeProfileStrings(const QString &section,
                                               const QList<ProfileKey> &keys,
                                               const QString &iniPath);
