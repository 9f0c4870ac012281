// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Parsing of media command texts (see platform/mci.h for the vocabulary).
//
// A text is parsed once into a MediaCommand; nothing of the text is passed on to the engine
// as text, so no part of a command (a file name least of all) can turn into another command.
// Words are separated by one or more blanks; keywords and aliases are matched without regard
// to case. The path of "open" is a short path (percent-encoded, see shortPath()): it is
// decoded here into the program's form of a path (pathFromBytes, platform/files.h) and must
// then be an absolute path.

#include <QRect>
#include <QString>

#include <optional>

enum class MediaAlias
{
    Video,
    Audio
};

struct MediaCommand
{
    enum class Verb
    {
        Open,          // path, parentHandle (0: none)
        Put,           // rect: "put VIDEO window at x y w h"
        SetAudio,      // audioOn: "set A audio all on|off"
        SetTimeFormat, // "set A time format milliseconds": replies are always milliseconds
        Play,          // fromMs (-1: from the current position)
        Pause,
        Stop,
        Close,
        StatusLength,
        StatusPosition,
        WhereSource,
        Update,    // handle: "update VIDEO hdc n"
        SetVolume, // volume, 0 to 1000
    };
    Verb verb = Verb::Close;
    MediaAlias alias = MediaAlias::Video;
    QString path;
    int parentHandle = 0;
    QRect rect;
    bool audioOn = true;
    qint64 fromMs = -1;
    int handle = 0;
    int volume = 0;
};

// The command a text stands for, or nothing when the text is not part of the vocabulary
// (unknown verb or alias, missing or extra words, malformed numbers, a relative path).
[[nodiscard]] std::optional<MediaCommand> parseMediaCommand(const QString &text);
