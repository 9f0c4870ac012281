// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnails' tooltip texts over any file name, date and settings text: they never
// crash, and the rich tip has its lines in place: the base name first, "[Video]" for a video,
// no empty line and at most six.
//
// Input: a date of last change (milliseconds since 1970, any), the file name, then the
// settings text.

#include "fuzzfolder.h"

#include "meta/filekinds.h"
#include "meta/settingstext.h"
#include "overview/tiptext.h"
#include "platform/textfile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDateTime>
#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(input.ConsumeIntegral<qint64>(),
                                                              QTimeZone::systemTimeZone());
    const QString path =
        "/home/anna/Bilder/" + QString::fromStdString(input.ConsumeRandomLengthString(40));
    const QString settings = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    (void)plainTipText(modified, settings);
    const QString tip = thumbnailTipText(path, modified, settings);
    // A name or text with a line break of its own makes more lines; the program writes none.
    if (hasLineBreak(path) || hasLineBreak(settings))
        return 0;
    const QStringList lines = tip.split(QLatin1Char('\r'));
    const QString title = FileTitle(path);
    const auto fail = [&](const char *rule) {
        ruleBroken(rule, QStringLiteral("%1 | %2\n--- tip:\n%3").arg(path, settings, tip));
    };
    if (tip.isEmpty())
        return 0;
    if (lines.size() > 6 || lines.contains(QString()))
        fail("the tip has at most six lines and none of them empty");
    if (!title.isEmpty() && lines.front() != title)
        fail("the tip starts with the base name");
    if (isVideoPath(path) && !lines.contains(QStringLiteral("[Video]")))
        fail("a video's tip says so");
    return 0;
}
