// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line as values: what the load sequence reads from it before it applies it to the
// panel (Form1::ApplyCommandLine).
//
// The program's arguments come from two sides. A restart passes its parameter string as one
// argument ("/home/anna/Meine Bilder P=5 D=1 E=0 V=1 M=1 L=3"), a user may type the same
// text into a terminal or a launcher in pieces, and a file manager passes the paths of the
// files or folders it opens with the program, one per argument, whatever their names hold
// ("R=1 Party.jpg", "Reise P=2"). So an argument that names an existing file or folder as a
// whole is that path and nothing else; the other arguments, joined by single blanks, are the
// parameter text. In the parameter text each marker is found by a plain, case-sensitive
// search over the whole text; only its first occurrence counts. A "file:" URI, as some file
// managers pass, stands for its local path (percent-decoded), when its host is empty or
// "localhost"; any other URI stays as written.
//
// A folder that is named but cannot be opened ("/nirgends/Bilder", mistyped) does not end the
// program: the parameter text may hold it in pieces or beside other items, and a restart's
// folder may have gone with its stick. The panel says so and opens the set's folder instead.

#include <QString>
#include <QStringList>

#include <optional>

struct CommandLineItems
{
    // "S=": the settings set 1 to 4.
    std::optional<int> set;
    // The folder as written: the text before the first key item (the blank and the one-letter
    // key before the first "="), or from the first "/" on when the text starts with a key
    // item; "" for none. The caller decides whether it is a usable folder.
    QString folder;
    // "P=": the two characters after the marker as seconds, rounded, when 1 to 60.
    std::optional<int> pause;
    // "D=", "E=", "V=", "M=": the digit 0 to 2 after the marker.
    std::optional<int> showName;
    std::optional<int> loop;
    std::optional<int> mute;
    std::optional<int> music;
    // "L=": the decimal number after the marker, when it is one.
    std::optional<int> listPosition;
    // The name of the file to select in the folder (a file argument), "" for none. It is
    // selected when the file list shows it; otherwise the folder's first file stays selected.
    QString file;
    // "R=1" anywhere: the show starts at once.
    bool run = false;
    // Whether there is a command line at all (else the load sequence loads the settings set).
    bool given = false;
};

// The parameter text alone.
[[nodiscard]] CommandLineItems parseCommandLine(const QString &text);

// The program's arguments. Each "file:" URI is read as its path first. The first that names an
// existing file or folder (relative to the working directory) gives the folder: a folder itself, a
// file its folder and the file's name to select, which outranks "L="; the folder of the parameter
// text then counts no more. Further paths are left out, and the parameter text is made of the other
// arguments.
[[nodiscard]] CommandLineItems readArguments(const QStringList &arguments);

// The local path of a "file:" URI with an empty or "localhost" host; anything else as it is.
[[nodiscard]] QString argumentPath(const QString &argument);

// The folder the items name that cannot be opened, "" when they name none or one that can.
[[nodiscard]] QString unusableFolder(const CommandLineItems &items);

// The one line that says so: why `folder` cannot be opened, and which folder `shown` the
// panel shows instead.
[[nodiscard]] QString unusableFolderMessage(const QString &folder, const QString &shown);
