// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exportoptions.h"

#include "app/options.h"

#include <QRegularExpression>

namespace {

// Both limits are inclusive, and width and height are held to them separately: 1080x1920 fits,
// 2160x3840 is too high.
constexpr QSize SmallestSize{320, 240};
constexpr QSize LargestSize{3840, 2160};

// The size of "WIDTHxHEIGHT"; an empty size when the text is none.
QSize parseSize(const QString &value)
{
    // At most five digits a side keep toInt() far from overflowing. Without a match the returned
    // QSize is -1 by -1, which checkExportSize() turns down as too small.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

// One row ties together the name on the command line, the encoder's rate factor and the size
// estimate. A lower rate factor goes with a larger file: 26 with 0.44, 16 with 1.6.
struct QualityStep
{
    ExportQuality quality;
    const char *name;
    int rateFactor;
    // The video's bytes against those of "mittel", measured on the same show.
    double sizeFactor;
};

constexpr QualityStep QualitySteps[] = {
    {ExportQuality::Small, "klein", 26, 0.44},
    {ExportQuality::Medium, "mittel", 20, 1.0},
    {ExportQuality::High, "hoch", 16, 1.6},
};

// A show of 12-megapixel photographs with a wipe every 3 s at 1920 x 1080 and "mittel" took
// 1.5 Mbit/s, about as much at 25, 30 and 60 frames a second (the pictures stand still between
// the effects), and in proportion to the pixels at 1280 x 720 and 3840 x 2160.
constexpr double kVideoBytesPerSecondAt1080 = 1.5e6 / 8;
constexpr double kPixelsOf1080 = 1920.0 * 1080.0;
// The sound's bit rate (export/mp4encoder.cpp).
constexpr double kSoundBytesPerSecond = 192e3 / 8;

// A value missing from the table falls back to the row at index 1, "mittel"; reordering the rows
// would change that fallback.
const QualityStep &stepOf(ExportQuality quality)
{
    for (const QualityStep &step : QualitySteps)
        if (step.quality == quality)
            return step;
    return QualitySteps[1];
}

} // namespace

QString qualityName(ExportQuality quality)
{
    return QLatin1String(stepOf(quality).name);
}

// The comparison is exact, capitals included: "mittel" is found, "Mittel" is not.
std::optional<ExportQuality> qualityNamed(const QString &name)
{
    for (const QualityStep &step : QualitySteps)
        if (name == QLatin1String(step.name))
            return step.quality;
    return std::nullopt;
}

int qualityRateFactor(ExportQuality quality)
{
    return stepOf(quality).rateFactor;
}

qint64 estimatedVideoBytes(QSize size, ExportQuality quality, qint64 lengthMs)
{
    const double pixels = double(size.width()) * size.height();
    const double videoPerSecond =
        kVideoBytesPerSecondAt1080 * (pixels / kPixelsOf1080) * stepOf(quality).sizeFactor;
    return qint64((videoPerSecond + kSoundBytesPerSecond) * double(lengthMs) / 1000.0);
}

// Like the other checks below, it returns an empty string for an accepted value and otherwise the
// complete message for the user.
QString checkExportTarget(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("fotoreel: die Option „--export“ braucht einen Dateinamen");
    return {};
}

QString checkExportSize(const QString &value)
{
    const QSize size = parseSize(value);
    const bool fits = size.width() >= SmallestSize.width() &&
                      size.height() >= SmallestSize.height() &&
                      size.width() <= LargestSize.width() && size.height() <= LargestSize.height();
    // Odd sides are refused even within the limits: 641x480 fails, 640x480 passes.
    if (fits && size.width() % 2 == 0 && size.height() % 2 == 0)
        return {};
    return QStringLiteral("fotoreel: %1 ist keine Bildgröße für „--size“ (BREITExHÖHE, gerade "
                          "Zahlen von 320x240 bis 3840x2160)")
        .arg(quoted(value));
}

QString checkExportFps(const QString &value)
{
    // The text itself is compared, so "025" or "25.0" is refused, and toInt() in exportOptions()
    // gets nothing but plain numbers from checked input.
    for (const char *rate : {"25", "30", "50", "60"})
        if (value == QLatin1String(rate))
            return {};
    return QStringLiteral("fotoreel: %1 ist keine Bildrate für „--fps“ (25, 30, 50 oder 60)")
        .arg(quoted(value));
}

QString checkExportQuality(const QString &value)
{
    if (qualityNamed(value))
        return {};
    return QStringLiteral("fotoreel: %1 ist keine Qualität für „--quality“ (klein, mittel oder "
                          "hoch)")
        .arg(quoted(value));
}

// Only the first stray option is named, in the order of the list below, not in the order they were
// typed.
QString checkExportCombination(const ProgramOptions &options)
{
    if (options.has("--export"))
        return {};
    for (const char *name : {"--size", "--fps", "--quality", "--overwrite", "--keep-levels"})
        if (options.has(name))
            return QStringLiteral("fotoreel: die Option %1 gilt nur zusammen mit „--export“")
                .arg(quoted(QLatin1String(name)));
    return {};
}

// Relies on the values having passed the checks above, as it reports no errors itself. Options not
// given keep the defaults of ExportOptions.
std::optional<ExportOptions> exportOptions(const ProgramOptions &options)
{
    if (!options.has("--export"))
        return std::nullopt;
    ExportOptions chosen;
    chosen.target = options.given.value(QStringLiteral("--export"));
    if (options.has("--size"))
        chosen.size = parseSize(options.given.value(QStringLiteral("--size")));
    if (options.has("--fps"))
        chosen.fps = options.given.value(QStringLiteral("--fps")).toInt();
    // Dereferenced without a test: a name that checkExportQuality() would refuse must not get this
    // far, since reading an empty optional is undefined.
    if (options.has("--quality"))
        chosen.quality = *qualityNamed(options.given.value(QStringLiteral("--quality")));
    chosen.overwrite = options.has("--overwrite");
    chosen.keepLevels = options.has("--keep-levels");
    return chosen;
}
