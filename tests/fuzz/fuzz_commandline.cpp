// The command line over any text: its values stay in their ranges, and the parameter string
// the program writes for its restart reads back as the folder and values it was made from.
//
// Input: the values of a parameter string (folder, pause, option boxes, set, list position),
// then any text.

#include "fuzzfolder.h"

#include "app/commandline.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const Params params = fuzzedParams(input);
    const QString text = QString::fromStdString(input.ConsumeRemainingBytesAsString());
    checkRanges(text, parseCommandLine(text));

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
