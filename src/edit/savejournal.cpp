#include "edit/savejournal.h"

#include "meta/metafile.h"
#include "meta/settingstext.h"
#include "overview/thumbgrid.h"
#include "platform/atomicfile.h"
#include "platform/textfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace {

const QLatin1String formatName("fotoreel-save-1");

constexpr std::array<const char *, 3> stepNames = {"temporary", "final", "metadata"};
constexpr std::array<const char *, 6> placeNames = {"",      "old",  "temporary",
                                                    "final", "back", "missing"};

template <std::size_t N>
std::optional<int> indexOfName(const std::array<const char *, N> &names, const QString &name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i]))
            return int(i);
    }
    return std::nullopt;
}

// A file name as JSON: a string while it is valid UTF-8, else {"bytes": its bytes in base64},
// since JSON text cannot carry other bytes.
QJsonValue nameValue(const QString &name)
{
    if (!hasNonUtf8Bytes(name))
        return name;
    return QJsonObject{{"bytes", QString::fromLatin1(pathBytes(name).toBase64())}};
}

// The name of nameValue(); "" (no name) for anything else, a base64 text that does not decode
// included.
QString nameFromValue(const QJsonValue &value)
{
    if (!value.isObject())
        return value.toString();
    const QByteArray base64 = value.toObject().value("bytes").toString().toLatin1();
    const QByteArray::FromBase64Result bytes =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    return bytes ? pathFromBytes(*bytes) : QString();
}

QJsonObject entryObject(const JournalEntry &entry)
{
    const SaveRename &names = entry.names;
    QJsonObject object{{"old", nameValue(names.oldName)},
                       {"temporary", nameValue(names.temporaryName)},
                       {"final", nameValue(names.finalName)},
                       {"oldThumbnail", nameValue(names.oldThumbnail)},
                       {"temporaryThumbnail", nameValue(names.temporaryThumbnail)},
                       {"settings", names.settings},
                       {"locked", names.locked}};
    if (entry.place != JournalPlace::Unsettled)
        object.insert("place", QLatin1String(placeNames[std::size_t(entry.place)]));
    if (names.clip)
        object.insert("clip", true);
    return object;
}

// A name of the journal must be a plain file name of the folder: a journal edited by hand or
// by another program must not move files anywhere else.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// The program's own files in the picture folder: the lock list, the metadata file, the
// thumbnail cache, the journal itself and the temporary files of its writes. No picture of a
// journal may have one of these names, or the recovery would move a picture over one of them
// or take one of them for a picture. Memory cards ignore case, and so does the comparison.
bool isProgramFileName(const QString &name)
{
    const QString folded = name.toCaseFolded();
    for (const QLatin1String own : {QLatin1String(".hidden"), MetaFileName,
                                    QLatin1String(ThumbnailFolderName), SaveJournalName}) {
        if (folded == QString(own).toCaseFolded())
            return true;
    }
    return isAtomicWriteLeftover(folded);
}

bool isPictureName(const QString &name)
{
    return isPlainName(name) && !isProgramFileName(name);
}

// The thumbnails of a journal are the ones a save plans: none for a clip; for a picture none,
// or the old one named after the old picture and the temporary one a visible ".tmp" file. Any
// other name could make the recovery rename or delete some other file of "Mini".
bool hasPlannedThumbnails(const SaveRename &names)
{
    const QString &temporary = names.temporaryThumbnail;
    if (names.oldThumbnail.isEmpty() && temporary.isEmpty())
        return true;
    if (names.clip)
        return false;
    return names.oldThumbnail == thumbnailFileName(names.oldName) &&
           isPlainName(temporary) && !temporary.startsWith(QLatin1Char('.')) &&
           temporary.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive);
}

std::optional<JournalEntry> entryFromObject(const QJsonObject &object)
{
    JournalEntry entry;
    SaveRename &names = entry.names;
    names.oldName = nameFromValue(object.value("old"));
    names.temporaryName = nameFromValue(object.value("temporary"));
    names.finalName = nameFromValue(object.value("final"));
    names.oldThumbnail = nameFromValue(object.value("oldThumbnail"));
    names.temporaryThumbnail = nameFromValue(object.value("temporaryThumbnail"));
    names.settings = object.value("settings").toString();
    names.locked = object.value("locked").toBool();
    names.clip = object.value("clip").toBool();
    for (const QString *name : {&names.oldName, &names.temporaryName, &names.finalName}) {
        if (!isPictureName(*name))
            return std::nullopt;
    }
    if (!hasPlannedThumbnails(names))
        return std::nullopt;
    const std::optional<int> place = indexOfName(placeNames, object.value("place").toString());
    if (!place)
        return std::nullopt;
    entry.place = JournalPlace(*place);
    return entry;
}

} // namespace

QString saveJournalPath(const QString &folder)
{
    return joinPath(folder, SaveJournalName);
}

FileResult writeSaveJournal(const QString &folder, const SaveJournal &journal)
{
    QJsonArray entries;
    for (const JournalEntry &entry : journal.entries)
        entries.append(entryObject(entry));
    const QJsonObject root{{"format", formatName},
                           {"step", QLatin1String(stepNames[std::size_t(journal.step)])},
                           {"prefix", journal.prefix},
                           {"entries", entries}};
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    return writeFileAtomically(saveJournalPath(folder), bytes);
}

std::optional<SaveJournal> readSaveJournal(const QString &folder)
{
    const std::optional<QByteArray> bytes = readRegularFile(saveJournalPath(folder));
    if (!bytes)
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(*bytes).object();
    if (root.value("format").toString() != formatName)
        return std::nullopt;
    const std::optional<int> step = indexOfName(stepNames, root.value("step").toString());
    if (!step)
        return std::nullopt;
    SaveJournal journal;
    journal.step = SaveJournal::Step(*step);
    journal.prefix = root.value("prefix").toString();
    for (const QJsonValue &value : root.value("entries").toArray()) {
        std::optional<JournalEntry> entry = entryFromObject(value.toObject());
        if (!entry)
            return std::nullopt;
        journal.entries.append(std::move(*entry));
    }
    return journal;
}

FileResult removeSaveJournal(const QString &folder)
{
    return removeFile(saveJournalPath(folder));
}
