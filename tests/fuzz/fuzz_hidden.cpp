// SPDX-License-Identifier: GPL-3.0-or-later
// The lock list ".hidden" over any file content: reading it never crashes, and locking or
// unlocking one file changes its own line and keeps every other line of the list as it was.
//
// Input: one byte that picks the action, the name of the file (up to its first NUL byte), then
// the content of ".hidden".

#include "fuzzfolder.h"
#include "support/fixtures.h"

#include "platform/files.h"
#include "platform/textfile.h"

#include <QDir>

namespace {

// The lines of the list as a reader of the file format sees them: one name a line, LF-ended,
// a CR before the LF not part of the name.
QList<QByteArray> listedLines(const QByteArray &content)
{
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QString describe(const QList<QByteArray> &lines)
{
    QStringList shown;
    for (const QByteArray &line : lines)
        shown << QString::fromLatin1(line.toPercentEncoding(" "));
    return shown.join(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool lock = data[0] & 1;
    const QByteArray rest = inputBytes(data + 1, size - 1);
    const qsizetype end = rest.indexOf('\0');
    if (end < 0)
        return 0;
    const QString name = QFile::decodeName(rest.left(end));
    const QByteArray content = rest.mid(end + 1);

    const QString folder = freshScratchFolder();
    const QString list = joinPath(folder, QStringLiteral(".hidden"));
    if (!writeBytes(list, content))
        ruleBroken("the list can be written", folder);
    (void)hiddenNames(folder);
    // Only a file the folder can hold is locked or unlocked.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        hasLineBreak(name) || QFile::encodeName(name).size() > 255 ||
        QFile::decodeName(QFile::encodeName(name)) != name)
        return 0;
    const QString file = joinPath(folder, name);
    if (!writeBytes(file, "picture"))
        return 0;

    const QByteArray encoded = QFile::encodeName(name);
    QList<QByteArray> expected = listedLines(content);
    if (lock && !expected.contains(encoded))
        expected.append(encoded);
    if (!lock)
        expected.removeAll(encoded);
    if (!setHidden(file, lock))
        ruleBroken("a plain file of the folder can be locked and unlocked", name);

    QList<QByteArray> after = listedLines(readBytes(list));
    expected.removeAll(QByteArray());
    after.removeAll(QByteArray());
    if (after != expected)
        ruleBroken(lock ? "locking a file adds its line and keeps the others"
                        : "unlocking a file removes its lines and keeps the others",
                   QStringLiteral("name %1\n--- expected:\n%2\n--- found:\n%3")
                       .arg(name, describe(expected), describe(after)));
    if (isHidden(file) != lock || (lock && !hiddenNames(folder).contains(name)))
        ruleBroken("the list answers for the file as it was set", name);
    return 0;
}
