// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/savejournal.h"

#include "meta/metafile.h"
#include "meta/settingstext.h"
#include "overview/thumbgrid.h"
#include "platform/atomicfile.h"
#include "platform/textfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Compared exactly on reading, so a journal carrying another format name is refused.
const QLatin1String formatName("fotoreel-save-1");

// The positions in both tables are the numeric values of SaveJournal::Step and JournalPlace, cast
// in both directions. Reordering a table or its enum alone would change the meaning of journals
// already on disk.
constexpr std::array<const char *, 3> stepNames = {"temporary", "final", "metadata"};
constexpr std::array<const char *, 6> placeNames = {"",      "old",  "temporary",
                                                    "final", "back", "missing"};

// The same word can have different positions: "final" is 1 among the steps and 3 among the places.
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

constexpr qint64 IdentityHeadBytes = 64 * 1024;

// The first bytes of the regular file `path`, which lstat() found as `expected`; none when
// the entry under the name has changed meanwhile.
std::optional<QByteArray> headOfFile(const QByteArray &path, const struct stat &expected)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat opened {};
    QByteArray head(qsizetype(std::min<qint64>(expected.st_size, IdentityHeadBytes)), '\0');
    qsizetype filled = 0;
    bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                opened.st_ino == expected.st_ino && opened.st_dev == expected.st_dev;
    while (same && filled < head.size()) {
        const ssize_t got = ::read(fd, head.data() + filled, std::size_t(head.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    ::close(fd);
    if (!same)
        return std::nullopt;
    head.truncate(filled);
    return head;
}

QJsonObject identityObject(const FileIdentity &identity)
{
    // 64-bit numbers as text: JSON numbers are read as doubles.
    return {{"size", QString::number(identity.size)},
            {"modifiedNs", QString::number(identity.modifiedNs)},
            {"crc32", QString::fromLatin1(identity.digest.toHex())}};
}

// None for a missing field; false in `valid` for one that is not an identity.
std::optional<FileIdentity> identityFromValue(const QJsonValue &value, bool *valid)
{
    *valid = true;
    if (value.isUndefined())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    FileIdentity identity;
    bool sizeOk = false;
    bool timeOk = false;
    identity.size = object.value("size").toString().toLongLong(&sizeOk);
    identity.modifiedNs = object.value("modifiedNs").toString().toLongLong(&timeOk);
    const QByteArray hex = object.value("crc32").toString().toLatin1();
    identity.digest = QByteArray::fromHex(hex);
    *valid = sizeOk && timeOk && identity.size >= 0 && hex.size() == 8 &&
             identity.digest.toHex() == hex.toLower();
    if (!*valid)
        return std::nullopt;
    return identity;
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
    if (entry.identity)
        object.insert("identity", identityObject(*entry.identity));
    return object;
}

// A name of the journal must be a plain file name of the folder: a journal edited by hand or
// by another program must not move files anywhere else.
bool isPlainName(const QString &name)
{
    // An empty name would join to the folder itself, a slash or ".." could lead out of it, and a
    // null character would cut the path short in system calls.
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
    bool identityValid = true;
    entry.identity = identityFromValue(object.value("identity"), &identityValid);
    if (!identityValid)
        return std::nullopt;
    return entry;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    const QByteArray native = pathBytes(path);
    struct stat entry {};
    if (::lstat(native.constData(), &entry) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.size = entry.st_size;
    identity.modifiedNs = qint64(entry.st_mtim.tv_sec) * 1'000'000'000 + entry.st_mtim.tv_nsec;
    std::optional<QByteArray> head;
    if (S_ISLNK(entry.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), target.size());
        if (length >= 0)
            head = target.left(length);
    } else if (S_ISREG(entry.st_mode)) {
        head = headOfFile(native, entry);
    }
    if (!head)
        return std::nullopt;
    // The checksum is the digest: with the size and the time beside it, a file that is not the
    // picture cannot match by chance, and it costs a seventh of a cryptographic hash (10 µs for
    // 64 KiB against 75 for SHA-1), which a save pays for every picture.
    const uLong crc =
        ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(head->constData()),
                uInt(head->size()));
    identity.digest = QByteArray(4, '\0');
    qToBigEndian(quint32(crc), identity.digest.data());
    return identity;
}

bool isSameFile(const FileIdentity &recorded, const std::optional<FileIdentity> &now)
{
    constexpr qint64 quarterHourNs = 15LL * 60 * 1'000'000'000;
    constexpr qint64 dayNs = 24LL * 3600 * 1'000'000'000;
    if (!now || now->size != recorded.size || now->digest != recorded.digest)
        return false;
    const qint64 shift = now->modifiedNs - recorded.modifiedNs;
    return shift == 0 || (shift % quarterHourNs == 0 && shift >= -dayNs && shift <= dayNs);
}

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
    // Bytes that are not valid JSON give an empty object, which the format check then refuses.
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
        // One bad entry refuses the whole journal, so the caller does not get a list with pictures
        // left out.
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
