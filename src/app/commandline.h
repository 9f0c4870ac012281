#pragma once

// The parameter text of the command line as values: what the load sequence reads from it
// before it applies it to the panel (Form1::ApplyCommandLine). Each marker is found by a plain,
// case-sensitive search over the whole text; only its first occurrence counts.

#include <QString>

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
};

[[nodiscard]] CommandLineItems parseCommandLine(const QString &text);
