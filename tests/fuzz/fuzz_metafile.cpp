// SPDX-License-Identifier: GPL-3.0-or-later
// The metadata file over any content: reading it and every reading of its settings texts
// never crash, the values stay in their ranges, and the lines written back read the same.

#include "fuzzfolder.h"
#include "support/fixtures.h"

#include "meta/metafile.h"

namespace {

void checkSettingsText(const QString &text)
{
    const ShowSettings show = splitForShow(text);
    if (const std::optional<int> pause = show.pauseMilliseconds();
        pause && (*pause < 1000 || *pause > 60000))
        ruleBroken("the show's pause lies within 1 to 60 s", text);
    if (const std::optional<int> effect = show.effectChoice();
        effect && (*effect < 0 || *effect > 26))
        ruleBroken("the show's effect choice lies within 0 to 26", text);
    const PictureSettings dialog = splitForDialog(text);
    if (dialog.pause < 0 || dialog.pause > 60 ||
        (!dialog.effect.isNull() && !isEffectCode(dialog.effect)))
        ruleBroken("the dialog's pause and effect are entries of its lists", text);
    (void)composeSettingsText(dialog);
    (void)splitForDisplay(text);
}

QString describe(const QStringList &lines)
{
    QStringList shown;
    for (const QString &line : lines)
        shown << QString::fromLatin1(line.toUtf8().toPercentEncoding(" "));
    return shown.join(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString folder = freshScratchFolder();
    if (!writeBytes(metaFilePath(folder), inputBytes(data, size)))
        ruleBroken("the file can be written for the reader", folder);
    const QStringList lines = readMetaFile(folder);
    for (const QString &line : lines) {
        const QString key = line.section(QLatin1Char(' '), 0, 0);
        const std::optional<QString> settings = lastSettingsText(lines, key);
        if (!key.isEmpty() && line.size() > key.size() && !settings)
            ruleBroken("a line is found by its own key", line);
        if (settings)
            checkSettingsText(*settings);
        (void)showSettingsFromLines(lines, key);
    }
    // A text that starts with a byte order mark loses it, as every reader of such files does.
    if (!lines.isEmpty() && lines.front().startsWith(QChar(0xFEFF)))
        return 0;
    if (const FileResult written = writeMetaLines(folder, lines); !written)
        ruleBroken("the lines read can be written again", written.error);
    const QStringList again = readMetaFile(folder);
    if (again != lines)
        ruleBroken("the lines written read back unchanged",
                   describe(lines) + QStringLiteral("\n--- read back:\n") + describe(again));
    return 0;
}
