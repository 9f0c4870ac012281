// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file over any content: a read never crashes and keeps to its buffer, a value
// written reads back exactly, every other key reads as before, and a refused write leaves
// the file as it was.
//
// Input: the section, key and value to write, the buffer size, three more section and key
// names to look at, then the file's content.

#include "fuzzfolder.h"
#include "support/fixtures.h"

#include "platform/files.h"
#include "platform/profile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>
#include <utility>

namespace {

using Name = std::pair<QString, QString>;

QString fuzzedText(FuzzedDataProvider &input, std::size_t maxLength)
{
    return QString::fromStdString(input.ConsumeRandomLengthString(maxLength));
}

// The names a set of the program has, and names the input brings.
QList<Name> namesToLookAt(FuzzedDataProvider &input)
{
    QList<Name> names;
    for (const char *section : {"Set1", "Set2", "Prog"}) {
        for (const char *key : {"Dir", "Delay", "Name"})
            names.append({QString::fromLatin1(section), QString::fromLatin1(key)});
    }
    for (int i = 0; i < 3; ++i) {
        QString section = fuzzedText(input, 12);
        names.append({section, fuzzedText(input, 12)});
    }
    return names;
}

bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

const QString Absent = QStringLiteral("\x01(absent)");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString section = fuzzedText(input, 16);
    const QString key = fuzzedText(input, 16);
    const QString value = fuzzedText(input, 40);
    const int bufferSize = input.ConsumeIntegralInRange(-2, 300);
    const QList<Name> names = namesToLookAt(input);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray content(rest.data(), qsizetype(rest.size()));

    const QString ini = joinPath(freshScratchFolder(), QStringLiteral("Fotoreel.ini"));
    if (!writeBytes(ini, content))
        ruleBroken("the settings file can be written for the reader", ini);
    const QString read = GetPrivateProfileString(section, key, value, bufferSize, ini);
    if (read.size() > std::max(bufferSize - 1, 0))
        ruleBroken("a read keeps to its buffer", read);

    QList<QString> before;
    for (const auto &[s, k] : names)
        before.append(GetPrivateProfileString(s, k, Absent, 1000, ini));
    if (!WritePrivateProfileString(section, key, value, ini)) {
        if (readBytes(ini) != content)
            ruleBroken("a refused write leaves the file as it was", section + "/" + key);
        return 0;
    }
    const QString written = GetPrivateProfileString(section, key, Absent, 1000, ini);
    if (written != value)
        ruleBroken(
            "a value written reads back exactly",
            QStringLiteral("[%1] %2 = \"%3\", read \"%4\"").arg(section, key, value, written));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto &[s, k] = names[i];
        if (sameName(s, section) && sameName(k, key))
            continue;
        const QString after = GetPrivateProfileString(s, k, Absent, 1000, ini);
        if (after != before[i])
            ruleBroken("writing one key keeps every other key",
                       QStringLiteral("writing [%1] %2 = \"%3\" changed [%4] %5 from \"%6\" to "
                                      "\"%7\"")
                           .arg(section, key, value, s, k, before[i], after));
    }
    return 0;
}
