// SPDX-License-Identifier: GPL-3.0-or-later
// The command line over any text: its values stay in their ranges, the parameter string the
// program writes for its restart reads back as the folder and values it was made from, and a
// file named after the text, given beside the text, is only that file: it opens its folder,
// is selected, and sets nothing of its own.
//
// Input: the values of a parameter string (folder, pause, option boxes, set, list position),
// then any text.

#include "fuzzfolder.h"

#include "app/commandline.h"

#include <QFile>
#include <QFileInfo>

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>

namespace {

bool within(const std::optional<int> &value, int low, int high)
{
    return !value || (*value >= low && *value <= high);
}

void checkRanges(const QString &text, const CommandLineItems &items)
{
    if (!within(items.set, 1, 4) || !within(items.pause, 1, 60) || !within(items.showName, 0, 2) ||
        !within(items.loop, 0, 2) || !within(items.mute, 0, 2) || !within(items.music, 0, 2) ||
        !within(items.listPosition, 0, INT_MAX))
        ruleBroken("every value of the command line lies in its range", text);
}

struct Params
{
    QString folder;
    int pause = 5;
    int boxes[4] = {};
    std::optional<int> set;
    int listPosition = 0;

    // As the program writes it for its restart.
    [[nodiscard]] QString text() const
    {
        QString params = folder + " P=" + QString::number(pause);
        const char *markers[] = {" D=", " E=", " V=", " M="};
        for (int i = 0; i < 4; ++i)
            params += markers[i] + QString::number(boxes[i]);
        if (set)
            params += " S=" + QString::number(*set);
        return params + " L=" + QString::number(listPosition);
    }
};

Params fuzzedParams(FuzzedDataProvider &input)
{
    Params params;
    params.folder = QString::fromStdString(input.ConsumeRandomLengthString(40));
    params.pause = input.ConsumeIntegralInRange(1, 60);
    for (int &box : params.boxes)
        box = input.ConsumeIntegralInRange(0, 2);
    if (input.ConsumeBool())
        params.set = input.ConsumeIntegralInRange(1, 4);
    params.listPosition = input.ConsumeIntegralInRange(0, 32767);
    return params;
}

bool sameItems(const CommandLineItems &a, const CommandLineItems &b)
{
    return a.set == b.set && a.pause == b.pause && a.showName == b.showName &&
           a.loop == b.loop && a.mute == b.mute && a.music == b.music && a.run == b.run;
}

// A file name made of the text: no "/" or NUL, at most 60 characters, whole characters only.
QString fileNameOf(const QString &text)
{
    QString name = text.left(60);
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    return name;
}

void checkFileArgument(const QString &text)
{
    const QString name = fileNameOf(text);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    const QString folder = freshScratchFolder();
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly))
        ruleBroken("a file of any name can be made", name);
    file.close();
    const CommandLineItems alone = readArguments({file.fileName()});
    if (alone.folder != folder || alone.file != name || !sameItems(alone, CommandLineItems{}) ||
        alone.listPosition)
        ruleBroken("a file argument is its folder and its name, and sets nothing", name);
    // The text beside it is the parameter text, unless it names a path itself.
    const QFileInfo textPath(text);
    const bool textIsPath = !text.isEmpty() && (textPath.isFile() || textPath.isDir());
    const CommandLineItems both = readArguments({text, file.fileName()});
    const CommandLineItems expected = parseCommandLine(textIsPath ? QString() : text);
    if (!textIsPath && (both.folder != folder || both.file != name || !sameItems(both, expected)))
        ruleBroken("the items come from the arguments that are no paths",
                   text + QStringLiteral("\nfile: \"%1\"").arg(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const Params params = fuzzedParams(input);
    const QString text = QString::fromStdString(input.ConsumeRemainingBytesAsString());
    checkRanges(text, parseCommandLine(text));
    checkFileArgument(text);

    // A folder with a "=" in its name is cut before its key-like part by the reading rule
    // itself; a folder of blanks alone is no folder.
    if (params.folder.contains(QLatin1Char('=')) || params.folder.trimmed().isEmpty())
        return 0;
    const QString written = params.text();
    const CommandLineItems items = parseCommandLine(written);
    checkRanges(written, items);
    const bool same = items.folder == params.folder && items.pause == params.pause &&
                      items.showName == params.boxes[0] && items.loop == params.boxes[1] &&
                      items.mute == params.boxes[2] && items.music == params.boxes[3] &&
                      items.set == params.set && items.listPosition == params.listPosition;
    if (!same)
        ruleBroken("the restart's parameter string reads back as it was written",
                   written + QStringLiteral("\nfolder read: \"%1\"").arg(items.folder));
    return 0;
}
