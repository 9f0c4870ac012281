// SPDX-License-Identifier: GPL-3.0-or-later
// The media command text over any text: parsing never crashes, a parsed command holds values
// the engine can take, and a file name, whatever it holds, comes back from the command text
// as the file it names.
//
// Input: the path of a file to open (up to the first NUL byte), then a command text.

#include "fuzzfolder.h"

#include "platform/mci.h"
#include "platform/mediacommand.h"

#include <QDir>
#include <QFileInfo>

namespace {

void checkValues(const QString &text, const MediaCommand &command)
{
    using Verb = MediaCommand::Verb;
    const bool ok = [&] {
        switch (command.verb) {
        case Verb::Open:
            return QDir::isAbsolutePath(command.path) && command.parentHandle >= 0;
        case Verb::Put:
            return command.rect.x() >= 0 && command.rect.y() >= 0 && command.rect.width() >= 0 &&
                   command.rect.height() >= 0;
        case Verb::Play:
            return command.fromMs >= -1;
        case Verb::Update:
            return command.handle >= 0;
        case Verb::SetVolume:
            return command.volume >= 0 && command.volume <= 1000;
        default:
            return true;
        }
    }();
    if (!ok)
        ruleBroken("a parsed command holds values the engine can take", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = inputBytes(data, size);
    const qsizetype end = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? bytes : bytes.mid(end + 1));
    if (const std::optional<MediaCommand> command = parseMediaCommand(text))
        checkValues(text, *command);
    if (end < 0)
        return 0;

    const QString path = QStringLiteral("/") + QString::fromUtf8(bytes.left(end));
    for (const QString &open : {QStringLiteral("open %1 alias AUDIO"),
                                QStringLiteral("open %1 alias VIDEO parent 7 style child")}) {
        const QString command = open.arg(shortPath(path));
        const std::optional<MediaCommand> parsed = parseMediaCommand(command);
        if (!parsed || parsed->verb != MediaCommand::Verb::Open ||
            parsed->path != QFileInfo(path).absoluteFilePath())
            ruleBroken("a file name comes back from its command text", command);
    }
    return 0;
}
