// SPDX-License-Identifier: GPL-3.0-or-later
// The journal reader over any file content: it never crashes, every name it hands out is a
// plain name of the folder, and a journal it accepts is written and read back unchanged. The
// same input, cut into file names of any bytes, is written as a journal and read back with
// every name's bytes kept.

#include "fuzzfolder.h"
#include "support/fixtures.h"

#include "edit/savejournal.h"
#include "overview/thumbgrid.h"
#include "platform/textfile.h"

namespace {

// Decides whether a name stays directly inside the folder. The empty name, "." and ".." stand for
// folders, a slash would lead into another one, and a NUL would end the name early in a system
// call. Names such as ".hidden" or "a..b" pass.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString describe(const SaveJournal &journal)
{
    // The first line holds the step and prefix, followed by one line per entry in journal order,
    // so two descriptions can be compared line by line.
    QStringList lines{
        QStringLiteral("step %1 prefix \"%2\"").arg(journal.step).arg(journal.prefix)};
    for (const JournalEntry &entry : journal.entries) {
        const SaveRename &n = entry.names;
        const std::optional<FileIdentity> &id = entry.identity;
        // An entry without an identity gets no identity part, which tells it apart from one whose
        // size is 0.
        lines << QStringLiteral("%1 | %2 | %3 | %4 | %5 | \"%6\" locked %7 place %8 clip %9")
                         .arg(n.oldName, n.temporaryName, n.finalName, n.oldThumbnail,
                              n.temporaryThumbnail, n.settings)
                         .arg(n.locked)
                         .arg(int(entry.place))
                         .arg(n.clip) +
                     (id ? QStringLiteral(" identity %1 %2 %3")
                               .arg(id->size)
                               .arg(id->modifiedNs)
                               .arg(QString::fromLatin1(id->digest.toHex()))
                         : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

// Compares field by field, with entries in the same order. A field added to the journal's types
// must be added here too, or its loss in writing or reading goes unnoticed.
bool sameEntries(const SaveJournal &a, const SaveJournal &b)
{
    // The sizes must match before the loop, which uses one index for both lists.
    if (a.step != b.step || a.prefix != b.prefix || a.entries.size() != b.entries.size())
        return false;
    for (qsizetype i = 0; i < a.entries.size(); ++i) {
        const SaveRename &x = a.entries[i].names;
        const SaveRename &y = b.entries[i].names;
        if (a.entries[i].place != b.entries[i].place || x.oldName != y.oldName ||
            x.temporaryName != y.temporaryName || x.finalName != y.finalName ||
            x.oldThumbnail != y.oldThumbnail || x.temporaryThumbnail != y.temporaryThumbnail ||
            x.settings != y.settings || x.locked != y.locked || x.clip != y.clip ||
            a.entries[i].identity != b.entries[i].identity)
            return false;
    }
    return true;
}

// Names of any bytes but "/" and NUL (which no file name holds), each after an "x" so that
// none is one of the program's own names.
void byteNamesRoundTrip(const QString &folder, const QByteArray &input)
{
    SaveJournal journal;
    journal.prefix = QStringLiteral("Rom");
    QList<QByteArray> names;
    // Empty parts count too: "a//b" gives the names "xa", "x" and "xb", and an empty input still
    // gives one entry, "x".
    for (QByteArray part : input.split('/')) {
        part.replace('\0', 'x');
        names.append("x" + part);
        JournalEntry entry;
        entry.names.oldName = pathFromBytes(names.back());
        entry.names.temporaryName = pathFromBytes(names.back() + ".tmp");
        // The name is already appended, so numbering starts at 1: Rom1.jpg goes with TMP1.tmp.
        // Equal parts give equal old names but different final ones.
        entry.names.finalName = QStringLiteral("Rom%1.jpg").arg(names.size());
        entry.names.oldThumbnail = thumbnailFileName(entry.names.oldName);
        entry.names.temporaryThumbnail = QStringLiteral("TMP%1.tmp").arg(names.size());
        journal.entries.append(entry);
    }
    if (!writeSaveJournal(folder, journal))
        ruleBroken("a journal of names of any bytes can be written", describe(journal));
    const std::optional<QByteArray> text = readRegularFile(saveJournalPath(folder));
    // Decoding turns an invalid byte into U+FFFD, which encodes as three other bytes, so the
    // comparison fails for any text that is not valid UTF-8.
    if (!text || QString::fromUtf8(*text).toUtf8() != *text)
        ruleBroken("the journal is UTF-8 whatever bytes its names have", describe(journal));
    const std::optional<SaveJournal> again = readSaveJournal(folder);
    if (!again || !sameEntries(journal, *again))
        ruleBroken("a journal of names of any bytes reads back the same", describe(journal));
    // The comparison above sees only decoded strings and would miss bytes already lost in
    // pathFromBytes. This one goes back to the input's own bytes.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (pathBytes(again->entries[i].names.oldName) != names[i])
            ruleBroken("every name keeps its bytes", describe(*again));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    byteNamesRoundTrip(freshScratchFolder(), inputBytes(data, size));
    // A second fresh folder keeps the journal of the round trip above away from the raw input.
    const QString folder = freshScratchFolder();
    if (!writeBytes(saveJournalPath(folder), inputBytes(data, size)))
        ruleBroken("the journal can be written for the reader", folder);
    const std::optional<SaveJournal> journal = readSaveJournal(folder);
    // Refusing the input is a valid result; the rules below bind only accepted journals.
    if (!journal)
        return 0;
    for (const JournalEntry &entry : journal->entries) {
        const SaveRename &n = entry.names;
        for (const QString &name : {n.oldName, n.temporaryName, n.finalName}) {
            if (!isPlainFileName(name))
                ruleBroken("every name of an accepted journal is a plain file name", name);
        }
        // A file without a bitmap of its own has no thumbnail names at all.
        const bool noThumbnail = n.oldThumbnail.isEmpty() && n.temporaryThumbnail.isEmpty();
        // One thumbnail name without the other breaks the rule: "a.bmp" with an empty temporary
        // name is not the empty pair, and the empty name is not plain.
        if (!noThumbnail &&
            (n.clip || !isPlainFileName(n.oldThumbnail) || !isPlainFileName(n.temporaryThumbnail)))
            ruleBroken("a journal's thumbnails are both plain file names, or none (always none "
                       "for a clip)",
                       n.oldThumbnail + QStringLiteral(" | ") + n.temporaryThumbnail);
    }
    // This replaces the raw input in the same folder, so the next read sees the writer's text.
    if (!writeSaveJournal(folder, *journal))
        ruleBroken("an accepted journal can be written again", describe(*journal));
    const std::optional<SaveJournal> again = readSaveJournal(folder);
    if (!again || !sameEntries(*journal, *again))
        ruleBroken("a journal written from an accepted one reads back the same",
                   describe(*journal) + QStringLiteral("\n--- read back:\n") +
                       (again ? describe(*again) : QStringLiteral("(not accepted)")));
    return 0;
}
