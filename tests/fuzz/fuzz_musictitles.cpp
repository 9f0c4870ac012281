// SPDX-License-Identifier: GPL-3.0-or-later
// The music titles over any folder of file names and any panel lines: every line finds a file
// of its own title, the plan numbers the lines in order, and the renames in their order never
// fail where an order exists that lets them all succeed, never replacing a file.
//
// Input: the file names and the lines, each built from a few numbers, titles and endings
// (so that names meet) or taken as text.

#include "fuzzfolder.h"

#include "overview/musictitles.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QSet>

namespace {

QString fuzzedTitle(FuzzedDataProvider &input)
{
    static const char *const titles[] = {"Sonne", "sonne", "Abendsonne", "Walzer", "", "Ende"};
    const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, std::size(titles));
    if (pick == std::size(titles))
        return QString::fromStdString(input.ConsumeRandomLengthString(8));
    return QString::fromLatin1(titles[pick]);
}

QString fuzzedFileName(FuzzedDataProvider &input)
{
    static const char *const numbers[] = {"", "01 ", "02 ", "03 ", "99 ", "1234 ", "7"};
    static const char *const endings[] = {".mp3", ".MP3", ".mp3.mp3", ""};
    const QString number = QString::fromLatin1(input.PickValueInArray(numbers));
    const QString title = fuzzedTitle(input);
    return number + title + QString::fromLatin1(input.PickValueInArray(endings));
}

QString describe(const QList<MusicLine> &lines, const QStringList &files)
{
    QStringList shown;
    for (const MusicLine &line : lines)
        shown << QStringLiteral("line \"%1\"%2").arg(line.title, line.active ? "" : " locked");
    for (const QString &file : files)
        shown << QStringLiteral("file \"%1\"").arg(file);
    return shown.join(QLatin1Char('\n'));
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether following "waits for" (a rename's new name is another's old name) from a rename
// comes back to a rename already on the way.
bool reachesCycle(const QList<MusicPlan::Rename> &renames, int start)
{
    QList<bool> seen(renames.size(), false);
    QList<int> pending{start};
    while (!pending.isEmpty()) {
        const int r = pending.takeLast();
        if (seen[r])
            return true;
        seen[r] = true;
        for (int o = 0; o < renames.size(); ++o) {
            if (o != r && sameName(renames[r].to, renames[o].from))
                pending.append(o);
        }
    }
    return false;
}

// Whether every rename can succeed in some order: no two take one name, none takes the name of
// a file that keeps it, and none waits in a cycle. Names that differ only in case count as the
// same here, so that the answer is "yes" only where it holds on any file system.
bool allCanSucceed(const QList<MusicPlan::Rename> &renames, const QStringList &files)
{
    QSet<QString> renamed;
    for (const MusicPlan::Rename &rename : renames)
        renamed.insert(rename.from);
    QSet<QString> targets;
    for (int r = 0; r < renames.size(); ++r) {
        const QString to = renames[r].to.toCaseFolded();
        if (targets.contains(to) || reachesCycle(renames, r))
            return false;
        targets.insert(to);
        for (const QString &file : files) {
            if (sameName(file, renames[r].to) && !renamed.contains(file))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    QStringList files;
    for (int n = input.ConsumeIntegralInRange(0, 8); n > 0; --n) {
        const QString name = fuzzedFileName(input);
        if (!name.isEmpty() && !files.contains(name))
            files << name;
    }
    QList<MusicLine> lines;
    for (int n = input.ConsumeIntegralInRange(0, 8); n > 0; --n)
        lines << MusicLine{fuzzedTitle(input), input.ConsumeBool()};
    for (const QString &file : files)
        (void)musicListEntry(file);
    const auto fail = [&](const char *rule) { ruleBroken(rule, describe(lines, files)); };

    const QList<int> matches = matchMusicFiles(lines, files);
    QSet<int> taken;
    for (int j = 0; j < lines.size(); ++j) {
        const int m = matches.value(j, -2);
        if (m == -1)
            continue;
        if (m < 0 || m >= files.size() || taken.contains(m) ||
            musicTitle(files[m]) != lines[j].title)
            fail("each line takes a file of its own title, or none");
        taken.insert(m);
    }

    const MusicPlan plan = planMusicRenames(lines, files);
    if (plan.newNames.size() != lines.size())
        fail("the plan names every line");
    for (int j = 0; j < lines.size() && j < plan.newNames.size(); ++j) {
        const QString number = lines[j].active ? QStringLiteral("%1 ").arg(j + 1, 2, 10, QChar('0'))
                                               : QStringLiteral("99 ");
        if (matches[j] >= 0 && !plan.newNames[j].startsWith(number))
            fail("an active line is numbered by its place, a locked one 99");
    }
    for (const MusicPlan::Rename &rename : plan.renames) {
        if (rename.from == rename.to || rename.line < 0 || rename.line >= lines.size() ||
            matches[rename.line] < 0 || files[matches[rename.line]] != rename.from)
            fail("a rename moves a line's own file to another name");
    }

    const QList<int> order = musicRenameOrder(plan.renames);
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    bool permutation = sorted.size() == plan.renames.size();
    for (int i = 0; i < sorted.size(); ++i)
        permutation = permutation && sorted[i] == i;
    if (!permutation)
        fail("the order holds every rename once");
    // Carried out on a file system that tells cases apart, as renameFile does: never over a
    // file.
    QSet<QString> folder(files.begin(), files.end());
    QStringList steps;
    bool failed = false;
    for (const int r : order) {
        const MusicPlan::Rename &rename = plan.renames[r];
        const bool blocked = folder.contains(rename.to);
        steps << QStringLiteral("\"%1\" -> \"%2\"%3")
                     .arg(rename.from, rename.to, blocked ? " fails" : "");
        failed = failed || blocked;
        if (!blocked) {
            folder.remove(rename.from);
            folder.insert(rename.to);
        }
    }
    if (failed && allCanSucceed(plan.renames, files))
        ruleBroken("the renames are ordered so that they all succeed where they can",
                   describe(lines, files) + QStringLiteral("\n--- renames in order:\n") +
                       steps.join(QLatin1Char('\n')));
    return 0;
}
