// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's options: arguments that begin with "--". They are read from the raw arguments
// before the application object exists, so --help and --version answer without a display;
// everything else (folders, files, the parameter items) goes on to the load sequence.
//
// An option's value follows as the next argument ("--export show.mp4") or after "="
// ("--export=show.mp4"). "-h" and "-V" are the short forms of --help and --version. A lone "--"
// ends the options: what follows is taken as it is, so a
// file whose name begins with "--" can still be opened. A single "-" begins no option.
//
// A new option is one more row of the table in options.cpp; --help lists every row that has a text.
// A row may check its value; the options of an export are checked together as well
// (export/exportoptions.h).

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

struct ProgramOption
{
    // With its leading "--".
    const char *name;
    // Its short form with its one "-" ("-h"); nullptr for none.
    const char *shortName;
    // The placeholder of its value in the help ("DATEI"); nullptr for an option without one.
    const char *valueName;
    // Its line in the help; nullptr for an option the program passes to itself.
    const char *help;
    // Checks the value of an option that takes one: "" when it is right, else the one-line
    // message. nullptr takes any value.
    QString (*check)(const QString &value) = nullptr;
};

struct ProgramOptions
{
    // The options given, by name with "--", and their values ("" for one without a value).
    QHash<QString, QString> given;
    // The arguments that are no options, in order.
    QStringList arguments;
    // The one-line message of the first wrong option, or of a wrong value or combination ("" when
    // all are right).
    QString error;

    [[nodiscard]] bool has(const char *name) const { return given.contains(QLatin1String(name)); }
};

// Splits the arguments (without the program file) into options and the rest, by the table.
[[nodiscard]] ProgramOptions readOptions(const QStringList &arguments);

// The texts --help and --version print, each ending in a line break; no line of the help is
// wider than 80 columns.
[[nodiscard]] QString helpText();
[[nodiscard]] QString versionText();

// The options that end the program before it starts: a wrong option prints its message and
// the hint to the help on standard error and gives 2; --help and --version print their text on
// standard output and give 0. Nothing when the program goes on.
[[nodiscard]] std::optional<int> answerOptions(const ProgramOptions &options);

// For the program's messages on the terminal: a name in German quotes („name“), and a text
// written in UTF-8 to `stream` at once.
[[nodiscard]] QString quoted(const QString &text);
void print(std::FILE *stream, const QString &text);
