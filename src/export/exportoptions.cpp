#include "export/exportoptions.h"

#include "app/options.h"

#include <QRegularExpression>

namespace {

constexpr QSize SmallestSize{320, 240};
constexpr QSize LargestSize{3840, 2160};

// The size of "WIDTHxHEIGHT"; an empty size when the text is none.
QSize parseSize(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt()};
}

} // namespace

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
    if (fits && size.width() % 2 == 0 && size.height() % 2 == 0)
        return {};
    return QStringLiteral("fotoreel: %1 ist keine Bildgröße für „--size“ (BREITExHÖHE, gerade "
                          "Zahlen von 320x240 bis 3840x2160)")
        .arg(quoted(value));
}

QString checkExportFps(const QString &value)
{
    for (const char *rate : {"25", "30", "50", "60"})
        if (value == QLatin1String(rate))
            return {};
    return QStringLiteral("fotoreel: %1 ist keine Bildrate für „--fps“ (25, 30, 50 oder 60)")
        .arg(quoted(value));
}

QString checkExportCombination(const ProgramOptions &options)
{
    if (options.has("--export"))
        return {};
    for (const char *name : {"--size", "--fps", "--overwrite", "--keep-levels"})
        if (options.has(name))
            return QStringLiteral("fotoreel: die Option %1 gilt nur zusammen mit „--export“")
                .arg(quoted(QLatin1String(name)));
    return {};
}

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
    chosen.overwrite = options.has("--overwrite");
    chosen.keepLevels = options.has("--keep-levels");
    return chosen;
}
