// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery of an interrupted save over random folders and journals. After every run:
// - every user file's bytes are in the folder exactly once (renamed, perhaps, never lost,
//   never copied over another file);
// - where every entry of the journal identifies its picture, a user file that no entry
//   identifies keeps its name, and one that an entry identifies ends under one of the names
//   of such an entry: the recovery moves only the files the save moved;
// - nothing outside the folder changed;
// - a second recovery changes nothing.
//
// The folder holds pictures, the program's own files (".hidden", "Fotoreel.txt", "Mini" with
// thumbnails, the journal), and user files whose names look like the program's leftovers;
// "Mini" and the program's files may be links out of the folder. The journal is written by
// the save's own writer from fuzzed names drawn from the same names, or is the input's raw
// bytes. An entry identifies one of the user files, a file no longer there, or (as journals
// of earlier versions) nothing. The folder lies beside an "outside" folder whose files must
// stay as they are.

#include "fuzzfolder.h"
#include "support/fixtures.h"
#include "support/savefolder.h"

#include "edit/savejournal.h"
#include "edit/saveorder.h"
#include "meta/metafile.h"
#include "platform/files.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace {

// The user's files: pictures under old, temporary and final names of a save, and files of
// their own that only look like the program's leftovers.
const char *const UserNames[] = {
    "IMG_1.JPG",    "IMG_2.jpg",           "Strand.jpeg",    "Rom001.jpg",
    "Rom002.jpg",   "Rom003.mpg",          "TMP001.jpg",     "TMP002.jpg",
    "TMP001_1.jpg", "Fotoreel.txt.backup", ".hidden.orig01", "Notiz.txt",
};
// The program's own files in a picture folder.
const char *const OwnNames[] = {".hidden", "Fotoreel.txt", "Mini", ".Fotoreel-Speichern.json"};
// Thumbnails in "Mini", under old, final and temporary names.
const char *const ThumbnailNames[] = {"IMG_1.bmp",  "IMG_2.bmp",  "Rom001.bmp",  "Rom002.bmp",
                                      "Rom001.tmp", "Rom002.tmp", "Rom001_1.tmp"};
// The files of the folder beside it; links out of the picture folder point here.
const char *const OutsideNames[] = {"IMG_1.bmp", "Rom001.bmp", "Rom001.tmp", "h.txt", "meta.txt"};

QByteArray outsideBytes(const QString &name)
{
    return "outside " + name.toUtf8();
}

// Every entry below `root` with what it is: a file's bytes, a link's target, or a folder.
// Links are not followed.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(root).relativeFilePath(path);
        if (info.isSymLink())
            entries.insert(name, "link to " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            entries.insert(name, "folder");
        else
            entries.insert(name, "file " + readBytes(path));
    }
    return entries;
}

QString describe(const QMap<QString, QByteArray> &entries)
{
    QStringList lines;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        lines << it.key() + QStringLiteral(": ") + QString::fromUtf8(it.value().left(80));
    return lines.join(QLatin1Char('\n'));
}

QString differences(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList lines;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            lines << QStringLiteral("gone: ") + it.key();
        else if (after.value(it.key()) != it.value())
            lines << QStringLiteral("changed: ") + it.key();
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            lines << QStringLiteral("new: ") + it.key();
    }
    return lines.join(QLatin1Char('\n'));
}

// A name for the journal: one of the folder's names, or a short text of the input's.
QString fuzzedName(FuzzedDataProvider &input)
{
    const std::size_t users = std::size(UserNames), own = std::size(OwnNames);
    const std::size_t thumbnails = std::size(ThumbnailNames);
    const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, users + own + thumbnails);
    if (pick < users)
        return QString::fromLatin1(UserNames[pick]);
    if (pick < users + own)
        return QString::fromLatin1(OwnNames[pick - users]);
    if (pick < users + own + thumbnails)
        return QString::fromLatin1(ThumbnailNames[pick - users - own]);
    return QString::fromStdString(input.ConsumeRandomLengthString(12));
}

// What an entry identifies: nothing, one of the folder's user files (nothing when that one was
// not made), or a file that is gone.
std::optional<FileIdentity> fuzzedIdentity(FuzzedDataProvider &input, const QString &folder)
{
    const std::size_t users = std::size(UserNames);
    const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, users + 1);
    if (pick < users)
        return fileIdentity(joinPath(folder, QString::fromLatin1(UserNames[pick])));
    if (pick == users)
        return std::nullopt;
    return FileIdentity{12, 1'700'000'000'123'456'789, QByteArray(4, 'x')};
}

SaveJournal fuzzedJournal(FuzzedDataProvider &input, const QString &folder)
{
    static const char *const settings[] = {"", "Am Strand *P=5", " *E=C *D", "Rom *M=Walzer"};
    SaveJournal journal;
    journal.step = SaveJournal::Step(input.ConsumeIntegralInRange(0, 2));
    journal.prefix = QStringLiteral("Rom");
    for (int n = input.ConsumeIntegralInRange(0, 5); n > 0; --n) {
        JournalEntry entry;
        SaveRename &names = entry.names;
        names.oldName = fuzzedName(input);
        names.temporaryName = fuzzedName(input);
        names.finalName = fuzzedName(input);
        names.oldThumbnail = fuzzedName(input);
        names.temporaryThumbnail = fuzzedName(input);
        names.settings = QString::fromLatin1(input.PickValueInArray(settings));
        names.locked = input.ConsumeBool();
        entry.place = JournalPlace(input.ConsumeIntegralInRange(0, 5));
        entry.identity = fuzzedIdentity(input, folder);
        journal.entries.append(entry);
    }
    return journal;
}

void makeLink(const QString &target, const QString &link)
{
    if (!QFile::link(target, link))
        ruleBroken("the folder's links can be made", link);
}

void makeFile(const QString &path, const QByteArray &bytes)
{
    if (!writeBytes(path, bytes))
        ruleBroken("the folder's files can be made", path);
}

// The picture folder from the input; returns the user files made, by name, with their bytes.
QMap<QString, QByteArray> makeFolder(FuzzedDataProvider &input, const QString &folder)
{
    QMap<QString, QByteArray> userFiles;
    for (const char *name : UserNames) {
        if (input.ConsumeBool()) {
            const QString fileName = QString::fromLatin1(name);
            makeFile(joinPath(folder, fileName), pictureBytes(fileName));
            userFiles.insert(fileName, pictureBytes(fileName));
        }
    }
    const QString mini = joinPath(folder, QStringLiteral("Mini"));
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 1:
        if (!QDir().mkpath(mini))
            ruleBroken("the thumbnail folder can be made", mini);
        for (const char *name : ThumbnailNames) {
            if (input.ConsumeBool())
                makeFile(joinPath(mini, QString::fromLatin1(name)), thumbnailBytes(name));
        }
        break;
    case 2:
        makeLink(QStringLiteral("../outside"), mini);
        break;
    case 3:
        makeLink(QStringLiteral("."), mini);
        break;
    case 4:
        makeLink(QStringLiteral("../nowhere"), mini);
        break;
    default:
        break;
    }
    const QString hidden = joinPath(folder, QStringLiteral(".hidden"));
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 1: {
        QByteArray lines;
        for (const char *name : UserNames) {
            if (input.ConsumeBool())
                lines += QByteArray(name) + '\n';
        }
        makeFile(hidden, lines);
        break;
    }
    case 2:
        makeLink(QStringLiteral("../outside/h.txt"), hidden);
        break;
    default:
        break;
    }
    const QString meta = metaFilePath(folder);
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 1:
        makeFile(meta, "IMG_1 Am Strand *P=5\r\nRom001 Alt\r\n");
        break;
    case 2:
        makeLink(QStringLiteral("../outside/meta.txt"), meta);
        break;
    default:
        break;
    }
    return userFiles;
}

// For each user file, the names it may have after a recovery led by `journal`: its own, and
// those of the entries that identify it. None when an entry of the journal identifies nothing.
std::optional<QMap<QString, QSet<QString>>> allowedNames(const QString &folder,
                                                         const QMap<QString, QByteArray> &userFiles,
                                                         const std::optional<SaveJournal> &journal)
{
    if (!journal)
        return std::nullopt;
    QMap<QString, QSet<QString>> allowed;
    for (auto it = userFiles.begin(); it != userFiles.end(); ++it)
        allowed[it.key()].insert(it.key());
    for (const JournalEntry &entry : journal->entries) {
        if (!entry.identity)
            return std::nullopt;
        for (auto it = userFiles.begin(); it != userFiles.end(); ++it) {
            if (isSameFile(*entry.identity, fileIdentity(joinPath(folder, it.key()))))
                allowed[it.key()] +=
                    {entry.names.oldName, entry.names.temporaryName, entry.names.finalName};
        }
    }
    return allowed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QString parent = freshScratchFolder();
    const QString folder = joinPath(parent, QStringLiteral("Bilder"));
    const QString outside = joinPath(parent, QStringLiteral("outside"));
    if (!QDir().mkpath(folder) || !QDir().mkpath(outside))
        ruleBroken("the folders can be made", parent);
    for (const char *name : OutsideNames)
        makeFile(joinPath(outside, QString::fromLatin1(name)), outsideBytes(name));

    const bool rawJournal = input.ConsumeBool();
    const QMap<QString, QByteArray> userFiles = makeFolder(input, folder);
    if (rawJournal) {
        const std::string bytes = input.ConsumeRemainingBytesAsString();
        makeFile(saveJournalPath(folder), QByteArray(bytes.data(), qsizetype(bytes.size())));
    } else if (!writeSaveJournal(folder, fuzzedJournal(input, folder))) {
        return 0;
    }
    const std::optional<QMap<QString, QSet<QString>>> allowed =
        allowedNames(folder, userFiles, readSaveJournal(folder));

    const QMap<QString, QByteArray> outsideBefore = snapshot(outside);
    const QMap<QString, QByteArray> before = snapshot(parent);
    (void)recoverInterruptedSave(folder);
    const QMap<QString, QByteArray> after = snapshot(parent);
    const auto fail = [&](const char *rule, const QString &details) {
        ruleBroken(rule, details + QStringLiteral("\n--- before:\n") + describe(before) +
                             QStringLiteral("\n--- after:\n") + describe(after));
    };

    const QMap<QString, QByteArray> inFolder = snapshot(folder);
    for (const QByteArray &bytes : userFiles) {
        const auto copies = std::count(inFolder.begin(), inFolder.end(), "file " + bytes);
        if (copies != 1)
            fail("every user file's bytes are in the folder exactly once",
                 QStringLiteral("%1 times: %2").arg(copies).arg(QString::fromUtf8(bytes)));
    }
    if (allowed) {
        for (auto it = userFiles.begin(); it != userFiles.end(); ++it) {
            const QString now = inFolder.key("file " + it.value());
            if (!allowed->value(it.key()).contains(now))
                fail("a user file moves only under the names of an entry that identifies it",
                     it.key() + QStringLiteral(" is now ") + now);
        }
    }
    if (const QMap<QString, QByteArray> outsideAfter = snapshot(outside);
        outsideAfter != outsideBefore)
        fail("nothing outside the folder changes", differences(outsideBefore, outsideAfter));

    (void)recoverInterruptedSave(folder);
    if (const QMap<QString, QByteArray> again = snapshot(parent); again != after)
        fail("a second recovery changes nothing", differences(after, again));
    return 0;
}
