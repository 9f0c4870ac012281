#pragma once

// The options of an export (app/options.h): `--export FILE` renders the show into a video file
// instead of showing it, `--size WIDTHxHEIGHT` and `--fps N` give the file's picture, and
// `--overwrite` lets it replace an existing FILE, `--keep-levels` keeps the sound at the show's
// own levels.

#include <QSize>
#include <QString>

#include <optional>

struct ProgramOptions;

struct ExportOptions
{
    QString target;
    QSize size{1920, 1080};
    int fps = 30;
    bool overwrite = false;
    // The show's own levels, instead of the loudness of a video (export/loudness.h).
    bool keepLevels = false;
};

// The checks of the option values for the options table: "" when the value is right, else the
// one-line message.
[[nodiscard]] QString checkExportTarget(const QString &value);
[[nodiscard]] QString checkExportSize(const QString &value);
[[nodiscard]] QString checkExportFps(const QString &value);

// The message when --size, --fps, --overwrite or --keep-levels is given without --export; "" otherwise.
[[nodiscard]] QString checkExportCombination(const ProgramOptions &options);

// The export the options ask for, read from options that passed the checks above; nothing
// without --export.
[[nodiscard]] std::optional<ExportOptions> exportOptions(const ProgramOptions &options);
