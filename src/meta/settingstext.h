// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings text of a picture and the lines of the metadata file "Fotoreel.txt": pure text
// functions, no file access (meta/metafile.h reads and writes the file).
//
// A line of the file is: key, one blank, settings text. The key is the picture's base name
// (FileTitle). The settings text is the subtitle followed by the items that are set, always
// in this order:
//     subtitle " *P=" pause " *E=" effect " *D" " *M=" music
// for example "Am Strand *P=5 *E=C *D *M=Sommer", or " *P=5" when the subtitle is empty.
// The subtitle is everything before the first "*"; the items are searched from that "*" on,
// and the first occurrence of a marker counts. The music value runs to the end of the line.
//
// Each reader takes the values in its own way (show, settings dialog, overview display); the
// differences are documented at each split function. Values that only a hand-edited file can
// hold are handled like this:
// - a pause outside 1 to 60 is held to that range where it is used as a time (the show) or
//   selects a list entry (the dialog; there a value of 0, which "-3" and a text without
//   digits also have, means no pause, as the list's empty entry does);
// - an effect code other than "#" and "A" to "Z" counts as no effect: the show keeps its
//   current effect choice, the dialog shows no effect;
// - an item at the very end of the line without its value ("*E=", "*P=") counts as absent
//   for the effect, and as the shortest pause (1 s) for the show, so that the show never
//   stops on a timer of 0 ms.

#include "meta/pictures.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The base name of a file: the file name after the last "/" of the path, up to but not
// including the first "." that follows; the whole file name when it has no such dot. Dots
// that start a file name (Linux's hidden files, ".Strand.jpg") belong to the base name, so
// such files do not all share the empty key. Dots in folder names do not matter.
[[nodiscard]] QString FileTitle(const QString &path);
// The key of a file in its folder's metadata file: its base name, where every byte of a name
// that is not valid UTF-8 stands as its Windows-1252 character. The metadata file is written
// in Windows-1252 whenever it can be, so the key of a Latin-1 name is then its very bytes
// ("caf\xe9"), and otherwise the same characters in UTF-8; either way it reads back as the
// same key. Two names that differ only in such bytes and their UTF-8 reading ("caf\xe9" and
// "café") share a key.
[[nodiscard]] QString MetaKey(const QString &path);

// The numeric value of a text: the decimal number its leading characters form (digits, then
// at most one "." and the digits of the fraction: "2.5" is 2.5), blanks among them skipped;
// 0 when the text does not start with a digit ("-3", ".5" and "" give 0).
[[nodiscard]] double decimalValue(QStringView text);
// The whole part of decimalValue(); very long digit runs saturate instead of overflowing.
[[nodiscard]] int numericValue(QStringView text);

// True for the effect codes of the file: "#" (effects in turn) and "A" to "Z".
[[nodiscard]] bool isEffectCode(QChar code);
// The show's effect choice for a code: "#" gives 0, "A" to "Z" give 1 to 26; none for any
// other character.
[[nodiscard]] std::optional<int> effectChoiceFromCode(QChar code);

// The values the show takes from a picture's settings text. Fields are absent when the text
// does not carry them; the caller decides what each one changes (the music request only in
// the tick's first call, the date line also when the panel's date option is on).
struct ShowSettings
{
    // The text before the first "*", unchanged: a trailing blank stays part of it.
    QString subtitle;
    // The text after "*P=" up to the next blank or the end of the line.
    std::optional<QString> pause;
    // The character right after "*E=".
    std::optional<QChar> effect;
    // Set when "*D" occurs.
    bool date = false;
    // Everything after "*M=" to the end of the line: a music title, or "<" to stop the music.
    std::optional<QString> music;

    // False for an empty subtitle and for a single blank (the text before " *P=" when the
    // subtitle is empty): no subtitle bar is shown then.
    [[nodiscard]] bool hasSubtitle() const;
    // The picture's own pause in milliseconds: its seconds (a decimal number, "2.5") times
    // 1000 to the nearest millisecond, held to 1 to 60 s; none without a pause item.
    [[nodiscard]] std::optional<int> pauseMilliseconds() const;
    // The effect choice of the effect item (see effectChoiceFromCode); none without an effect
    // item or with a character that is no effect code.
    [[nodiscard]] std::optional<int> effectChoice() const;
};

// Splits one settings text the show's way.
[[nodiscard]] ShowSettings splitForShow(QStringView settingsText);

// The settings of a picture as the settings dialog shows them and as composeSettingsText
// writes them. Each field has a "none" value.
struct PictureSettings
{
    // Without blanks at either end.
    QString subtitle;
    // Whole seconds 1 to 60; 0 for none. The dialog's pause list has this value as its index.
    int pause = 0;
    // "#" or "A" to "Z"; a null QChar for none. The dialog's effect list has "#" at index 1
    // and the letter L at index L.unicode() - 63.
    QChar effect;
    bool date = false;
    // The value after "*M=" as it stands; "" for none. The dialog selects the title of the
    // last music file whose name contains it, or the entry "<".
    QString music;

    friend bool operator==(const PictureSettings &, const PictureSettings &) = default;
};

// Splits a settings text the settings dialog's way: the subtitle without blanks at its ends
// (all of the text when it has no "*"); the pause from the text after "*P=" up to the next
// "*" (0 stays 0, above 60 is held to 60); the character after "*E=" if it is an effect code;
// "*D"; everything after "*M=".
[[nodiscard]] PictureSettings splitForDialog(const QString &settingsText);

// Composes a settings text from the dialog's values: the subtitle without blanks at its ends,
// then " *P=n" (pause 1 to 60, more is held to 60), " *E=c" (an effect code), " *D",
// " *M=music" (without blanks at its ends), each only when set. Line breaks become blanks,
// since a settings text is one line of the file. All fields unset give "" (no line). A "*"
// typed into the subtitle is kept; reading the text back cuts the subtitle there.
[[nodiscard]] QString composeSettingsText(const PictureSettings &settings);

// A settings text as the overview's tooltips and the settings display on the thumbnails
// show it. Raw texts, not values: the display shows what the file holds.
struct OverviewDisplay
{
    // The text before the first "*" without blanks at its ends, or all of the text (without
    // them) when it has no "*".
    QString subtitle;
    // For the markers "*P", "*E" and "*M" (first occurrence): the text starting three
    // characters after the marker's "*": two characters for the pause (the digit 5 and the
    // following blank for " *P=5 *E=C"), one for the effect, the rest of the text for the
    // music; shorter, even empty, at the end of the text.
    std::optional<QString> pause;
    std::optional<QString> effect;
    bool date = false;
    std::optional<QString> music;
};

[[nodiscard]] OverviewDisplay splitForDisplay(const QString &settingsText);

// True when a line of the file belongs to the key: it starts with the key, followed by the
// blank separator. Keys compare exactly and case-sensitively; an empty key matches nothing.
[[nodiscard]] bool lineMatchesKey(QStringView line, QStringView key);

// The overview's look-up: the settings text (everything after the blank) of the last line
// that matches the key, unchanged; none when no line matches.
[[nodiscard]] std::optional<QString> lastSettingsText(const QStringList &lines, const QString &key);

// The show's look-up over all matching lines: the subtitle from the last matching line, and
// each item from the last matching line that carries it ("*D" when any line carries it).
// No matching line gives empty settings.
[[nodiscard]] ShowSettings showSettingsFromLines(const QStringList &lines, const QString &key);

// The base name of the picture at 1-based position number after a save: the prefix and the
// number with at least three digits ("Urlaub" and 4 give "Urlaub004", 1000 gives
// "Urlaub1000").
[[nodiscard]] QString numberedName(const QString &prefix, int number);

// The lines of the metadata file for the first count entries of pictures after a save with
// the given prefix: for each entry i that has settings (see hasSettings) the line
// numberedName(prefix, i + 1), one blank, its Settings. Entries without settings and marked
// entries get no line, but still use up their number. Line breaks in a prefix or a Settings
// value become blanks, so every entry stays one line.
[[nodiscard]] QStringList composeMetaLines(const QList<PictureEntry> &pictures, int count,
                                           const QString &prefix);
