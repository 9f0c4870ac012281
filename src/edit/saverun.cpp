// SPDX-License-Identifier: GPL-3.0-or-later
// Carrying out a save plan, and finishing a save that was cut short: one engine for both, led
// by the journal (edit/savejournal.h).

#include "edit/savejournal.h"
#include "edit/saveorder.h"
#include "edit/thumbfiles.h"

#include "meta/metafile.h"
#include "meta/settingstext.h"
#include "overview/thumbgrid.h"
#include "platform/atomicfile.h"
#include "platform/events.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace {

class SaveRun
{
public:
    SaveRun(QString folder, SaveJournal journal, const SaveHooks &hooks, int metaLineCount,
            bool recovering)
        : m_folder(std::move(folder)), m_mini(thumbnailCacheFolder(m_folder)),
          m_cacheWritable(thumbnailCacheWritable(m_folder)), m_journal(std::move(journal)),
          m_hooks(hooks), m_metaLineCount(metaLineCount), m_recovering(recovering)
    {
        const qsizetype count = m_journal.entries.size();
        m_at.fill(JournalPlace::Old, count);
        m_reasons.fill(QString(), count);
        m_untouched.fill(QString(), count);
        for (const JournalEntry &entry : m_journal.entries)
            m_names.append(entry.names.oldName);
    }

    // Recovery: where each picture is, by the journal's step and the names in the folder.
    void locate();
    // A new save: writes its journal before anything moves; false when it cannot.
    [[nodiscard]] bool start() { return writeJournal(); }
    // Removes these bitmaps of the cache, where it may be written.
    void removeThumbnails(const QStringList &bitmaps) const
    {
        for (const QString &bitmap : bitmaps) {
            if (m_cacheWritable)
                (void)removeFile(thumbnail(bitmap));
        }
    }
    // Runs the passes still to do from the journal's step on, then the metadata file.
    void carryOut(bool pause);

    // The pictures under the names they have now, without the clips.
    [[nodiscard]] QList<PictureEntry> pictures() const;
    [[nodiscard]] const QList<SaveError> &errors() const { return m_errors; }
    [[nodiscard]] const std::optional<QStringList> &metaLines() const { return m_metaLines; }
    [[nodiscard]] bool complete() const { return m_complete; }
    [[nodiscard]] QString report() const;

private:
    [[nodiscard]] QString path(const QString &name) const { return joinPath(m_folder, name); }
    [[nodiscard]] QString thumbnail(const QString &name) const { return joinPath(m_mini, name); }
    [[nodiscard]] const SaveRename &names(int i) const { return m_journal.entries[i].names; }
    [[nodiscard]] bool exists(const QString &name) const { return entryExists(path(name)); }
    // Whether the file under `name` is picture i, as far as its entry can tell.
    [[nodiscard]] bool holds(int i, const QString &name) const;
    // Whether the recovery may act on the names of entry i (see locate()).
    [[nodiscard]] bool trusted(int i) const;
    // For the report: which other file lies under a name of the missing picture i.
    void noteStranger(int i);
    // The thumbnail named after the picture file `name`.
    [[nodiscard]] QString bitmapOf(const QString &name) const
    {
        return thumbnail(thumbnailFileName(name));
    }

    FileResult rename(const QString &from, const QString &to);
    void step(const QString &what) const;
    // Writes the journal; a failure stops the save, which is reported.
    [[nodiscard]] bool writeJournal();
    // What a save that stops now leaves: nothing renamed, or pictures under temporary names
    // that the next opening of the folder takes on.
    [[nodiscard]] QString stopNote() const;
    // Writes the journal where it only adds to what the names tell.
    bool recordJournal();
    void settle(int i, JournalPlace place, const QString &name);
    void report(const FileResult &result, const QString &first, const QString &second, int i);

    void firstPass();
    void removeStrangeThumbnails();
    void secondPass();
    void putBack(int i, const FileResult &failure);
    void settleThumbnail(int i);
    void restoreLocks();
    void writeMetadata();

    QString m_folder;
    QString m_mini;
    // False for a "Mini" that leads elsewhere: the thumbnails then stay as they are.
    bool m_cacheWritable = false;
    SaveJournal m_journal;
    const SaveHooks &m_hooks;
    int m_metaLineCount = 0;
    bool m_recovering = false;

    QList<JournalPlace> m_at; // where each picture is now
    QStringList m_names;      // the name each picture has now (or had last, when missing)
    QStringList m_reasons;    // why a picture did not get its final name
    QStringList m_untouched;  // why the recovery left a picture's names alone
    QList<SaveError> m_errors;
    std::optional<QStringList> m_metaLines;
    QString m_stopped; // why the save could not go on, for the report
    QString m_metaFailure;
    bool m_complete = false;
};

FileResult SaveRun::rename(const QString &from, const QString &to)
{
    const FileResult result = m_hooks.rename ? m_hooks.rename(from, to) : renameFile(from, to);
    step(QStringLiteral("rename %1 -> %2").arg(from, to));
    return result;
}

void SaveRun::step(const QString &what) const
{
    if (m_hooks.afterStep)
        m_hooks.afterStep(what);
}

bool SaveRun::writeJournal()
{
    const FileResult written = writeSaveJournal(m_folder, m_journal);
    step(QStringLiteral("journal"));
    if (!written) {
        report(written, saveJournalPath(m_folder), QString(), 0);
        m_errors.last().description += QStringLiteral("\r\r") + stopNote();
        m_stopped = written.error;
    }
    return written.ok;
}

QString SaveRun::stopNote() const
{
    const auto waiting = std::count(m_at.begin(), m_at.end(), JournalPlace::Temporary);
    if (waiting == 0)
        return QStringLiteral("Das Speichern wurde abgebrochen; keine Datei wurde umbenannt.");
    const int first = int(std::find(m_at.begin(), m_at.end(), JournalPlace::Temporary) -
                          m_at.begin());
    return QStringLiteral("Das Speichern wurde abgebrochen: %1 von %2 Dateien tragen noch "
                          "einen vorläufigen Namen (wie „%3“). Das Speichern wird "
                          "abgeschlossen, wenn die Übersicht den Ordner wieder öffnet.")
        .arg(waiting)
        .arg(m_at.size())
        .arg(names(first).temporaryName);
}

bool SaveRun::recordJournal()
{
    const bool written = writeSaveJournal(m_folder, m_journal).ok;
    step(QStringLiteral("journal"));
    return written;
}

void SaveRun::settle(int i, JournalPlace place, const QString &name)
{
    m_at[i] = place;
    m_names[i] = name;
}

void SaveRun::report(const FileResult &result, const QString &first, const QString &second, int i)
{
    m_errors.append(SaveError{result.errorNumber, result.error, first, second, i, m_metaLineCount,
                              int(m_at.size())});
}

bool SaveRun::holds(int i, const QString &name) const
{
    const std::optional<FileIdentity> &identity = m_journal.entries[i].identity;
    if (!identity)
        return exists(name);
    return isSameFile(*identity, fileIdentity(path(name)));
}

namespace {

// Whether `n.temporaryName` is a name the save gives: "TMP" and a number of at least three
// digits, perhaps "_" and another number, then the old name's extension as the save takes it.
bool isSavesTemporaryName(const SaveRename &n)
{
    static const QRegularExpression form(QStringLiteral("^TMP[0-9]{3,}(_[0-9]+)?$"));
    const QString extension = saveExtension(n.oldName);
    QString stem = n.temporaryName;
    if (!extension.isEmpty()) {
        if (!stem.endsWith(QLatin1Char('.') + extension))
            return false;
        stem.chop(extension.size() + 1);
    }
    return form.match(stem).hasMatch();
}

} // namespace

bool SaveRun::trusted(int i) const
{
    const JournalEntry &entry = m_journal.entries[i];
    if (entry.identity)
        return true;
    const SaveRename &n = entry.names;
    const bool bothTaken = exists(n.oldName) && exists(n.temporaryName);
    return isSavesTemporaryName(n) && !(m_journal.step == SaveJournal::Temporary && bothTaken);
}

// Where each picture is. An entry that identifies its picture is found only under a name whose
// file is that picture; when none of its names holds it, it counts as missing and no file
// under its names is touched. An entry of an earlier journal, without identity, is taken by
// its names as those versions took it, but only where a save can have left them: its
// temporary name must be one the save gives ("TMP" and a number), and in the first pass its
// old and its temporary name must not both be taken (a save never leaves both). Any other such
// entry is left alone: none of its names moves, and the report says so.
void SaveRun::locate()
{
    const SaveJournal::Step current = m_journal.step;
    for (int i = 0; i < m_at.size(); ++i) {
        const JournalEntry &entry = m_journal.entries[i];
        const SaveRename &n = entry.names;
        if (!trusted(i)) {
            settle(i, JournalPlace::Missing, n.oldName);
            m_untouched[i] = QStringLiteral("Das Protokoll einer früheren Version sagt nicht, "
                                            "welche Datei das Bild ist; die Dateien bleiben, "
                                            "wie sie sind");
            continue;
        }
        const auto here = [&](const QString &name, JournalPlace place) {
            settle(i, holds(i, name) ? place : JournalPlace::Missing, name);
        };
        if (current == SaveJournal::Metadata) {
            const JournalPlace place =
                entry.place == JournalPlace::Unsettled ? JournalPlace::Final : entry.place;
            here(place == JournalPlace::Final       ? n.finalName
                 : place == JournalPlace::Temporary ? n.temporaryName
                                                    : n.oldName,
                 place);
        } else if (entry.place == JournalPlace::Missing) {
            settle(i, JournalPlace::Missing, n.oldName);
        } else if (entry.place == JournalPlace::Old) {
            here(n.oldName, JournalPlace::Old);
        } else if (entry.place == JournalPlace::Temporary) {
            here(n.temporaryName, JournalPlace::Temporary);
        } else if (holds(i, n.temporaryName)) {
            settle(i, JournalPlace::Temporary, n.temporaryName);
        } else if (entry.place == JournalPlace::Back || current == SaveJournal::Temporary) {
            here(n.oldName,
                 entry.place == JournalPlace::Back ? JournalPlace::Back : JournalPlace::Old);
        } else {
            here(n.finalName, JournalPlace::Final);
        }
        if (m_at[i] == JournalPlace::Missing && entry.identity)
            noteStranger(i);
    }
}

void SaveRun::noteStranger(int i)
{
    const SaveRename &n = names(i);
    for (const QString &name : {n.temporaryName, n.oldName, n.finalName}) {
        if (exists(name)) {
            m_untouched[i] =
                QStringLiteral("Unter „%1“ liegt eine andere Datei, die bleibt, wie sie ist")
                    .arg(name);
            return;
        }
    }
}

void SaveRun::carryOut(bool pause)
{
    if (m_journal.step == SaveJournal::Temporary) {
        firstPass();
        removeStrangeThumbnails();
        m_journal.step = SaveJournal::Final;
        for (int i = 0; i < m_at.size(); ++i) {
            if (m_at[i] == JournalPlace::Missing)
                m_journal.entries[i].place = JournalPlace::Missing;
        }
        if (!writeJournal())
            return;
        if (pause) {
            Sleep(200);
            DoEvents();
        }
    }
    if (m_journal.step == SaveJournal::Final)
        secondPass();
    if (m_recovering)
        restoreLocks();
    writeMetadata();
}

// Old names to temporary names. A picture that cannot move stays where it is, and the journal
// of the second pass says so.
void SaveRun::firstPass()
{
    for (int i = 0; i < m_at.size(); ++i) {
        const SaveRename &n = names(i);
        JournalEntry &entry = m_journal.entries[i];
        if (m_at[i] == JournalPlace::Temporary) {
            // Cut short between a picture and its thumbnail.
            if (m_cacheWritable && !n.oldThumbnail.isEmpty() &&
                !entryExists(thumbnail(n.temporaryThumbnail)) &&
                entryExists(thumbnail(n.oldThumbnail)))
                (void)rename(thumbnail(n.oldThumbnail), thumbnail(n.temporaryThumbnail));
            continue;
        }
        if (m_at[i] != JournalPlace::Old || entry.place != JournalPlace::Unsettled)
            continue;
        const FileResult moved = rename(path(n.oldName), path(n.temporaryName));
        if (!moved) {
            report(moved, path(n.oldName), path(n.temporaryName), i);
            m_reasons[i] = moved.error;
            entry.place = moved.errorNumber == ENOENT ? JournalPlace::Missing : JournalPlace::Old;
            m_at[i] = entry.place;
            continue;
        }
        settle(i, JournalPlace::Temporary, n.temporaryName);
        if (m_cacheWritable && !n.oldThumbnail.isEmpty() &&
            entryExists(thumbnail(n.oldThumbnail))) {
            const FileResult thumb =
                rename(thumbnail(n.oldThumbnail), thumbnail(n.temporaryThumbnail));
            if (!thumb) {
                report(thumb, thumbnail(n.oldThumbnail), thumbnail(n.temporaryThumbnail), i);
                // Left under its old name it would show for the picture that gets that name;
                // the overview draws the picture anew instead.
                (void)removeFile(thumbnail(n.oldThumbnail));
            }
        }
    }
}

// After the first pass every picture that moved has its own thumbnail under its temporary
// thumbnail name, so a bitmap under a name it is about to take (its final one, or its
// temporary one should it keep that) is a stranger: a bitmap left from elsewhere, which the
// overview would show for it. Those go, except the bitmap of a picture that stays under its
// old name. This runs before the journal of the second pass is written, so that a recovery
// never takes a bitmap that the second pass has put in place for a stranger.
void SaveRun::removeStrangeThumbnails()
{
    if (!m_cacheWritable)
        return;
    QSet<QString> staying;
    for (int i = 0; i < m_at.size(); ++i) {
        if (m_at[i] == JournalPlace::Old)
            staying.insert(bitmapOf(m_names[i]).toCaseFolded());
    }
    for (int i = 0; i < m_at.size(); ++i) {
        if (m_at[i] != JournalPlace::Temporary)
            continue;
        for (const QString &name : {names(i).finalName, names(i).temporaryName}) {
            const QString bitmap = bitmapOf(name);
            if (!staying.contains(bitmap.toCaseFolded()))
                (void)removeFile(bitmap);
        }
    }
}

// Temporary names to final names. A picture whose final name is taken keeps its temporary
// name; a recovery puts it back under its old name where that is free.
void SaveRun::secondPass()
{
    QList<int> kept;
    for (int i = 0; i < m_at.size(); ++i) {
        const SaveRename &n = names(i);
        if (m_at[i] == JournalPlace::Temporary &&
            m_journal.entries[i].place == JournalPlace::Unsettled) {
            const FileResult moved = rename(path(n.temporaryName), path(n.finalName));
            if (!moved) {
                report(moved, path(n.finalName), path(n.temporaryName), i);
                m_reasons[i] = moved.error;
                putBack(i, moved);
                kept.append(i);
                continue;
            }
            settle(i, JournalPlace::Final, n.finalName);
        }
        settleThumbnail(i);
    }
    // The save records the pictures that kept their temporary names once for all; until then
    // a recovery would only try their final names again. Their thumbnails follow after that,
    // so that a recovery still finds them on their way.
    if (!kept.isEmpty() && !m_recovering)
        recordJournal();
    for (const int i : kept)
        settleThumbnail(i);
}

// A picture that cannot get its final name keeps its temporary one; a recovery puts it back
// under its old name where that is free. The journal learns it before the move back, as a
// picture not under its temporary name would otherwise count as under its final one.
void SaveRun::putBack(int i, const FileResult &failure)
{
    const SaveRename &n = names(i);
    JournalEntry &entry = m_journal.entries[i];
    if (failure.errorNumber == ENOENT) {
        entry.place = JournalPlace::Missing;
        m_at[i] = JournalPlace::Missing;
    } else if (m_recovering && !exists(n.oldName)) {
        entry.place = JournalPlace::Back;
        if (recordJournal() && rename(path(n.temporaryName), path(n.oldName))) {
            settle(i, JournalPlace::Back, n.oldName);
            return;
        }
        entry.place = JournalPlace::Temporary;
    } else {
        entry.place = JournalPlace::Temporary;
    }
    if (m_recovering)
        recordJournal();
}

// A thumbnail on its way takes the base name of its picture's real name, in place of any
// bitmap found there: the picture's own is the one on its way. It is only a copy of what the
// overview draws, so one that cannot get that name is removed.
void SaveRun::settleThumbnail(int i)
{
    if (!m_cacheWritable || names(i).temporaryThumbnail.isEmpty())
        return;
    const QString temporary = thumbnail(names(i).temporaryThumbnail);
    if (!entryExists(temporary))
        return;
    if (m_at[i] != JournalPlace::Missing) {
        const QString bitmap = bitmapOf(m_names[i]);
        (void)removeFile(bitmap);
        if (rename(temporary, bitmap))
            return;
    }
    (void)removeFile(temporary);
}

void SaveRun::writeMetadata()
{
    QList<PictureEntry> withFiles;
    for (int i = 0; i < m_at.size(); ++i) {
        if (m_at[i] != JournalPlace::Missing && !names(i).clip)
            withFiles.append(PictureEntry{path(m_names[i]), names(i).settings});
    }
    const QStringList lines = metaLinesFor(withFiles);
    const FileResult written = writeMetaLines(m_folder, lines);
    step(QStringLiteral("metadata"));
    if (!written) {
        // The file is written whole once the pass has gone through every picture, counting
        // its lines; a deletion leaves MetaLineCount as it was. The box names the last
        // picture's two names, unless the cause is the metadata file's own: a link in its
        // place, which the cause's text calls "the file".
        const int count = int(m_at.size());
        const SaveRename &last = names(count - 1);
        const bool ownCause = written.errorNumber == ELOOP;
        m_errors.append(SaveError{written.errorNumber, written.error,
                                  ownCause ? metaFilePath(m_folder) : path(last.finalName),
                                  ownCause ? QString() : path(last.temporaryName), count - 1,
                                  lines.isEmpty() ? m_metaLineCount : int(lines.size()), count});
        m_metaFailure = written.error;
        // The pictures' settings are kept in the journal until the file can be written.
        m_journal.step = SaveJournal::Metadata;
        for (int i = 0; i < m_at.size(); ++i)
            m_journal.entries[i].place = m_at[i];
        recordJournal();
        return;
    }
    if (!lines.isEmpty())
        m_metaLines = lines;
    const FileResult removed = removeSaveJournal(m_folder);
    step(QStringLiteral("journal removed"));
    if (!removed) {
        report(removed, saveJournalPath(m_folder), QString(), 0);
        return;
    }
    m_complete = std::all_of(m_at.begin(), m_at.end(),
                             [](JournalPlace place) { return place == JournalPlace::Final; });
}

// A save cut short inside renameFile() can leave a lock behind under the old name, or none
// under the new one.
void SaveRun::restoreLocks()
{
    if (!entryExists(path(QStringLiteral(".hidden"))))
        return;
    for (int i = 0; i < m_at.size(); ++i) {
        const SaveRename &n = names(i);
        for (const QString &name : {n.oldName, n.temporaryName, n.finalName}) {
            if (!entryExists(path(name)))
                (void)unlistHidden(path(name));
        }
    }
    for (int i = 0; i < m_at.size(); ++i) {
        if (m_at[i] == JournalPlace::Missing)
            continue;
        const QString current = path(m_names[i]);
        if (isHidden(current) != names(i).locked)
            (void)setHidden(current, names(i).locked);
    }
}

QList<PictureEntry> SaveRun::pictures() const
{
    QList<PictureEntry> list;
    for (int i = 0; i < m_at.size(); ++i) {
        if (!names(i).clip)
            list.append(PictureEntry{path(m_names[i]), names(i).settings});
    }
    return list;
}

QString SaveRun::report() const
{
    QStringList lines;
    if (!m_stopped.isEmpty()) {
        lines << QStringLiteral("Ein unterbrochenes Speichern der Reihenfolge ließ sich nicht "
                                "abschließen: %1")
                     .arg(m_stopped)
              << QStringLiteral("Es wird beim nächsten Öffnen des Ordners noch einmal "
                                "versucht; keine Datei ist verloren.");
        return lines.join(QLatin1Char('\r'));
    }
    const auto finals = std::count(m_at.begin(), m_at.end(), JournalPlace::Final);
    lines << QStringLiteral("Ein unterbrochenes Speichern der Reihenfolge wurde abgeschlossen.")
          << QStringLiteral("%1 von %2 Dateien haben ihren neuen Namen.")
                 .arg(finals)
                 .arg(m_at.size());
    for (int i = 0; i < m_at.size(); ++i) {
        const SaveRename &n = names(i);
        const QString reason =
            m_reasons[i].isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_reasons[i]);
        switch (m_at[i]) {
        case JournalPlace::Final:
        case JournalPlace::Unsettled:
            break;
        case JournalPlace::Temporary:
            lines << QStringLiteral("„%1“ heißt jetzt „%2“, weil „%3“ nicht frei ist%4.")
                         .arg(n.oldName, n.temporaryName, n.finalName, reason);
            break;
        case JournalPlace::Old:
        case JournalPlace::Back:
            lines << QStringLiteral("„%1“ behält seinen alten Namen statt „%2“%3.")
                         .arg(n.oldName, n.finalName, reason);
            break;
        case JournalPlace::Missing:
            if (m_untouched[i].isEmpty())
                lines << QStringLiteral("„%1“ ist nicht mehr im Ordner.").arg(n.oldName);
            else
                lines << QStringLiteral("„%1“ wurde nicht umbenannt: %2.")
                             .arg(n.oldName, m_untouched[i]);
            break;
        }
    }
    if (!m_metaFailure.isEmpty())
        lines << QStringLiteral("Die Einstellungen der Bilder ließen sich nicht in „%1“ "
                                "schreiben (%2); es wird beim nächsten Öffnen noch einmal "
                                "versucht.")
                     .arg(MetaFileName, m_metaFailure);
    return lines.join(QLatin1Char('\r'));
}

// The temporary files that killed writes of the program left in the folder and in its
// cache (writeFileAtomically() gives them names of its own); never any other file, whatever
// its name looks like.
void removeWriteLeftovers(const QString &folder)
{
    QStringList folders{folder};
    if (thumbnailCacheWritable(folder))
        folders.append(thumbnailCacheFolder(folder));
    for (const QString &where : folders) {
        for (const QString &name : listFolder(where, QString()).entries) {
            if (isAtomicWriteLeftover(name))
                (void)removeOwnFile(joinPath(where, name));
        }
    }
}

// The journal of a save that is about to start, with each picture's identity read now.
SaveJournal journalOf(const SavePlan &plan)
{
    SaveJournal journal;
    journal.prefix = plan.prefix;
    for (const SaveRename &rename : plan.renames)
        journal.entries.append(JournalEntry{rename, JournalPlace::Unsettled,
                                            fileIdentity(joinPath(plan.folder, rename.oldName))});
    return journal;
}

} // namespace

bool hasSaveJournal(const QString &folder)
{
    return entryExists(saveJournalPath(folder));
}

SaveOutcome applySave(const SavePlan &plan, int metaLineCount, const SaveHooks &hooks)
{
    SaveRun run(plan.folder, journalOf(plan), hooks, metaLineCount, false);
    SaveOutcome outcome;
    if (hasSaveJournal(plan.folder)) {
        const std::optional<SaveJournal> earlier = readSaveJournal(plan.folder);
        if (!earlier || earlier->step != SaveJournal::Metadata) {
            outcome.pictures = run.pictures();
            outcome.errors.append(SaveError{
                EEXIST,
                QStringLiteral("Ein früheres Speichern in diesem Ordner ist nicht "
                               "abgeschlossen; es wird abgeschlossen, wenn die Übersicht den "
                               "Ordner wieder öffnet. Bis dahin wird nichts umbenannt."),
                saveJournalPath(plan.folder), QString(), 0, metaLineCount,
                int(plan.renames.size())});
            return outcome;
        }
    }
    if (plan.renames.isEmpty()) {
        // Every picture was deleted: only the metadata file goes.
        if (const FileResult removed = writeMetaLines(plan.folder, {}); !removed)
            outcome.errors.append(SaveError{removed.errorNumber, removed.error,
                                            metaFilePath(plan.folder), QString(), 0, metaLineCount,
                                            0});
        outcome.complete = outcome.errors.isEmpty();
        return outcome;
    }
    // Only copies of what the overview draws: they go before anything moves, so that no
    // recovery finds one of them.
    run.removeThumbnails(plan.sharedThumbnails);
    if (!run.start()) {
        outcome.pictures = run.pictures();
        outcome.errors = run.errors();
        return outcome;
    }
    run.carryOut(true);
    outcome.pictures = run.pictures();
    outcome.metaLines = run.metaLines();
    outcome.errors = run.errors();
    outcome.complete = run.complete();
    return outcome;
}

QString recoverInterruptedSave(const QString &folder, const SaveHooks &hooks)
{
    // A write killed before a save's first journal, or one of the lock list, leaves only its
    // temporary file: the file it was to replace is as it was.
    if (!hasSaveJournal(folder)) {
        removeWriteLeftovers(folder);
        return QString();
    }
    std::optional<SaveJournal> journal = readSaveJournal(folder);
    if (!journal)
        return QStringLiteral("Im Ordner liegt das Protokoll eines unterbrochenen Speicherns "
                              "(„%1“), das sich nicht lesen lässt. Es bleibt liegen; keine "
                              "Datei wurde verändert.")
            .arg(SaveJournalName);
    removeWriteLeftovers(folder);
    if (journal->entries.isEmpty()) {
        if (const FileResult removed = removeSaveJournal(folder); !removed)
            return QStringLiteral("Das leere Protokoll eines Speicherns („%1“) lässt sich nicht "
                                  "entfernen: %2")
                .arg(SaveJournalName, removed.error);
        return QString();
    }
    SaveRun run(cleanFolderPath(folder), std::move(*journal), hooks, 0, true);
    run.locate();
    run.carryOut(false);
    return run.report();
}
