// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/musictitles.h"

namespace {

// Works on strings alone, reading file names as titles and building numbered names from them.
// planMusicRenames pairs lines with files through matchMusicFiles, which compares by musicTitle,
// and joins a prefix to the name without its number; musicRenameOrder then sorts such renames so
// that a name is vacated before another file needs it.
bool startsWithDigit(const QString &name)
{
    return !name.isEmpty() && name.at(0) >= u'0' && name.at(0) <= u'9';
}

QString numberPrefix(int position)
{
    return QString("%1 ").arg(position, 2, 10, QChar(u'0'));
}

} // namespace

QString musicTitle(const QString &fileName)
{
    // chopped() must not be asked for more characters than there are, so a name shorter than four
    // gives an empty title.
    const QString title = fileName.chopped(std::min<qsizetype>(4, fileName.size()));
    // The digit test reads the whole name, but the cut applies to the shortened one: "12.mp3"
    // leaves "12", and mid(3) past its end gives an empty title.
    return startsWithDigit(fileName) ? title.mid(3) : title;
}

bool isLockedMusicFile(const QString &fileName)
{
    return fileName.startsWith(QLatin1String("99 "));
}

QString musicNameWithoutNumber(const QString &fileName)
{
    return startsWithDigit(fileName) ? fileName.mid(3) : fileName;
}

QString musicListEntry(const QString &fileName)
{
    return startsWithDigit(fileName) ? fileName : "   " + fileName;
}

QList<int> matchMusicFiles(const QList<MusicLine> &lines, const QStringList &fileNames)
{
    QList<bool> taken(fileNames.size(), false);
    QList<int> files;
    files.reserve(lines.size());
    for (const MusicLine &line : lines) {
        int found = -1;
        for (int f = 0; f < fileNames.size() && found < 0; ++f)
            if (!taken[f] && musicTitle(fileNames[f]) == line.title)
                found = f;
        if (found >= 0)
            taken[found] = true;
        files.append(found);
    }
    return files;
}

MusicPlan planMusicRenames(const QList<MusicLine> &lines, const QStringList &fileNames)
{
    MusicPlan plan;
    const QList<int> files = matchMusicFiles(lines, fileNames);
    for (int j = 0; j < lines.size(); ++j) {
        // Locked lines use up a position too: active, locked, active gives "01 ", "99 ", "03 ".
        const QString prefix = lines[j].active ? numberPrefix(j + 1) : QStringLiteral("99 ");
        if (files[j] < 0) {
            plan.linesWithoutFile.append(j);
            plan.newNames.append(prefix + lines[j].title + ".mp3");
            continue;
        }
        const QString &from = fileNames[files[j]];
        const QString to = prefix + musicNameWithoutNumber(from);
        plan.newNames.append(to);
        if (to != from)
            plan.renames.append({j, from, to});
    }
    return plan;
}

QList<int> musicRenameOrder(const QList<MusicPlan::Rename> &renames)
{
    // Names are compared without regard to case, as some of the file systems music lives on
    // see them: waiting for a rename that would not have been in the way costs nothing.
    const auto blocks = [&renames](int waiting, int other) {
        return waiting != other &&
               renames[waiting].to.compare(renames[other].from, Qt::CaseInsensitive) == 0;
    };
    QList<int> order;
    QList<bool> done(renames.size(), false);
    // Each pass takes the renames whose target no pending rename still holds. With "01 A" to "02
    // A" and "02 A" to "03 A", the first pass takes only the second, the next pass the first. A
    // pass that takes nothing ends the loop, so cycles cannot keep it running.
    for (bool progress = true; progress;) {
        progress = false;
        for (int r = 0; r < renames.size(); ++r) {
            if (done[r])
                continue;
            bool free = true;
            for (int o = 0; o < renames.size() && free; ++o)
                free = done[o] || !blocks(r, o);
            if (free) {
                order.append(r);
                done[r] = true;
                progress = true;
            }
        }
    }
    // Besides the cycles, this adds renames waiting on one, so every index appears exactly once.
    for (int r = 0; r < renames.size(); ++r)
        if (!done[r])
            order.append(r);
    return order;
}
