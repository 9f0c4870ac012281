// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The options of an export (app/options.h): `--export FILE` renders the show into a video file
// instead of showing it, `--size WIDTHxHEIGHT` and `--fps N` give the file's picture,
// `--quality klein|mittel|hoch` its quality, `--overwrite` lets it replace an existing FILE, and
// `--keep-levels` keeps the sound at the show's own levels.
//
// The quality is one of three steps of x264's constant rate factor: "klein" 26 (a file about
// half the size, fine details softened), "mittel" 20 (the default), "hoch" 16 (about 1.6 times
// the size, next to nothing lost).

#include <QSize>
#include <QString>

#include <optional>

struct ProgramOptions;

enum class ExportQuality
{
    Small,
    Medium,
    High,
};

// The option's word for a quality ("klein", "mittel", "hoch"), and the quality of a word.
[[nodiscard]] QString qualityName(ExportQuality quality);
[[nodiscard]] std::optional<ExportQuality> qualityNamed(const QString &name);
// x264's constant rate factor for a quality.
[[nodiscard]] int qualityRateFactor(ExportQuality quality);

struct ExportOptions
{
    QString target;
    QSize size{1920, 1080};
    int fps = 30;
    ExportQuality quality = ExportQuality::Medium;
    bool overwrite = false;
    // The show's own levels, instead of the loudness of a video (export/loudness.h).
    bool keepLevels = false;
};

// About how many bytes a video of the show takes: `lengthMs` of a slide show at `size` and
// `quality`, with its sound, at any of the frame rates. Measured on shows of detailed photographs
// with effects; a show of plain pictures comes out smaller.
[[nodiscard]] qint64 estimatedVideoBytes(QSize size, ExportQuality quality, qint64 lengthMs);

// The checks of the option values for the options table: "" when the value is right, else the
// one-line message.
[[nodiscard]] QString checkExportTarget(const QString &value);
[[nodiscard]] QString checkExportSize(const QString &value);
[[nodiscard]] QString checkExportFps(const QString &value);
[[nodiscard]] QString checkExportQuality(const QString &value);

// The message when --size, --fps, --quality, --overwrite or --keep-levels is given without
// --export; "" otherwise.
[[nodiscard]] QString checkExportCombination(const ProgramOptions &options);

// The export the options ask for, read from options that passed the checks above; nothing
// without --export.
[[nodiscard]] std::optional<ExportOptions> exportOptions(const ProgramOptions &options);
