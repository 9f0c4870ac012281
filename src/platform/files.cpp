// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include "platform/atomicfile.h"
#include "platform/textfile.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lists, inspects, hides, renames and deletes files through direct system calls, holding a path as
// a QString and turning it into bytes with pathBytes() where the system needs it. Listings flow
// from readFolder() through a kind test, NameMatcher and the .hidden list to sortNames(). Hiding
// edits text lines in a folder's .hidden, so the rename and delete calls change the file first and
// then bring that list into step, and renameFile() moves the file back if the list cannot follow.
// No state is kept between calls: the list is read from disk again for each question, and failures
// travel as a FileResult with errno and a German text.
const QString hiddenListName = QStringLiteral(".hidden");

// ---- results ----------------------------------------------------------------------------

QString describeError(int error)
{
    // Several numbers can share one text, as EACCES and EPERM do, so code that must tell causes
    // apart compares errorNumber and not the text. A number without a case gets the C library's
    // own wording, decoded from the locale's encoding.
    switch (error) {
    case EEXIST:
        return QStringLiteral("Eine Datei mit diesem Namen ist schon vorhanden.");
    case ENOENT:
        return QStringLiteral("Datei oder Ordner nicht gefunden.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert.");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    case EXDEV:
        return QStringLiteral("Das Ziel liegt auf einem anderen Datenträger.");
    case ENAMETOOLONG:
        return QStringLiteral("Der Name ist zu lang.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades ist kein Ordner.");
    case EISDIR:
        return QStringLiteral("Das ist ein Ordner, keine Datei.");
    case ENOTEMPTY:
        return QStringLiteral("Der Ordner ist nicht leer.");
    case EBUSY:
        return QStringLiteral("Die Datei ist in Gebrauch.");
    case EINVAL:
        return QStringLiteral("Ungültiger Name.");
    case EIO:
        return QStringLiteral("Lese- oder Schreibfehler auf dem Datenträger.");
    case ELOOP:
        return QStringLiteral("Die Datei ist eine symbolische Verknüpfung; durch sie wird "
                              "nicht geschrieben.");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

FileResult success()
{
    return FileResult{};
}

// ---- names that are not UTF-8 -----------------------------------------------------------

constexpr char16_t firstByteEscape = 0xDC80;
// The range has 128 codes, one for each byte from 0x80 to 0xFF. Bytes below 0x80 are valid UTF-8
// by themselves and need no escape.
constexpr char16_t lastByteEscape = 0xDCFF;

// The default bounds fit an ordinary continuation byte. validSequenceLength() passes narrower ones
// for the second byte, where certain lead bytes allow only part of the range.
bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// The length of the valid UTF-8 sequence that starts at bytes[0] (no overlong forms, no
// surrogates, nothing above U+10FFFF), 0 when none starts there.
int validSequenceLength(const unsigned char *bytes, qsizetype left)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The gaps between the three ranges are deliberate: 0x80 to 0xBF are continuation bytes, 0xC0
    // and 0xC1 could only start overlong forms, and 0xF5 upwards would lie above U+10FFFF. They
    // end in the last branch with 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
        // would encode a surrogate. ED A0 80 therefore yields 0, and its three bytes are escaped
        // one by one.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would be overlong. F4 8F BF BF is U+10FFFF, so after
        // 0xF4 anything above 0x8F is out of range.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test has to come first, as it keeps bytes[1] and the loop below inside the
    // buffer. With E2 82 at the very end, left is 2 and length 3, so E2 counts as a stray byte,
    // and 82 does too on the next call.
    if (left < length || !isContinuation(bytes[1], low, high))
        return 0;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(bytes[i]))
            return 0;
    }
    return length;
}

// The unit before decides, because the second half of an ordinary surrogate pair can fall into the
// same range. U+1F480 is stored as D83D DC80: its DC80 follows a high surrogate and is text, while
// a DC80 standing alone is the byte 0x80.
bool isByteEscapeAt(QStringView text, qsizetype i)
{
    const char16_t unit = text[i].unicode();
    return unit >= firstByteEscape && unit <= lastByteEscape &&
           (i == 0 || !text[i - 1].isHighSurrogate());
}

// ---- sorting and names ------------------------------------------------------------------

void sortNames(QStringList &names)
{
    // The collation sees what the user sees; two names that look alike keep a fixed order.
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Each name is paired with its displayed form once, up front, so that the comparison need not
    // build it again for each pair it looks at.
    QList<std::pair<QString, QString>> keyed;
    keyed.reserve(names.size());
    for (const QString &name : names)
        keyed.append({displayName(name), name});
    std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        const int order = collator.compare(a.first, b.first);
        // When the collator finds two names equal, the stored text decides by code unit: if
        // "A.jpg" and "a.jpg" tie, "A.jpg" comes first. Without this the result could depend on
        // the order in which the folder was read.
        return order != 0 ? order < 0 : a.second < b.second;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[i].second);
}

// The folder and the name of a path; a trailing "/" names the folder itself.
QString folderOf(const QString &path)
{
    // Works on the text of the path alone: a relative path is taken from the current folder, and
    // "/a/b/" gives "/a". cleanPath() drops the trailing slash first, since QFileInfo would
    // otherwise take "/a/b" as the folder and leave the name empty.
    return QFileInfo(QDir::cleanPath(path)).absolutePath();
}

QString nameOf(const QString &path)
{
    // The root has no name, so "/" gives an empty text; the .hidden functions test for that before
    // they compare or write anything.
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

bool startsWithDot(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// ---- the .hidden list -------------------------------------------------------------------

// The lines of a folder's .hidden as raw bytes: the names in it need not be valid UTF-8.
QList<QByteArray> hiddenListLines(const QString &folder)
{
    // A list that cannot be read gives no lines, just as a missing one does.
    const std::optional<QByteArray> bytes = readRegularFile(joinPath(folder, hiddenListName));
    if (!bytes)
        return {};
    QList<QByteArray> lines = bytes->split('\n');
    // The final line break leaves an empty piece behind: "a\nb\n" splits into "a", "b" and "".
    // Dropping it keeps writeHiddenList(), which ends each line with a break, from adding a blank
    // line on every save.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Lets a list with Windows line ends match: "a.jpg\r" compares equal to "a.jpg". It is used for
// comparing only; the stored line keeps its "\r" and is written back with it.
QByteArray withoutCarriageReturn(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool isListedHidden(const QString &path)
{
    const QByteArray name = pathBytes(nameOf(path));
    // An empty name comes from the root or from a path with a NUL in it. Without this test it
    // would match a blank line in the list.
    if (name.isEmpty())
        return false;
    const QList<QByteArray> lines = hiddenListLines(folderOf(path));
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QByteArray &line) { return withoutCarriageReturn(line) == name; });
}

// .hidden is one of the program's own files: never written or deleted through a link.
FileResult writeHiddenList(const QString &folder, const QList<QByteArray> &lines)
{
    const QString path = joinPath(folder, hiddenListName);
    // Blank lines do not count as content, and all_of() is true for a list without lines, so
    // taking out the last name leads to the file being deleted instead of an empty one being
    // written.
    const bool empty = std::all_of(lines.begin(), lines.end(), [](const QByteArray &line) {
        return withoutCarriageReturn(line).isEmpty();
    });
    if (empty)
        return removeOwnFile(path);
    QByteArray bytes;
    for (const QByteArray &line : lines)
        bytes += line + '\n';
    // The complete new content is handed over at once. A list whose last line had no line break
    // gains one here.
    return writeFileAtomically(path, bytes);
}

FileResult lineBreakFailure(const QString &message)
{
    return FileResult{false, EINVAL, message};
}

// The cause of a failed write of .hidden, with the list named.
FileResult hiddenListFailure(const FileResult &cause, const QString &consequence = QString())
{
    QString text = QStringLiteral("Die Liste der gesperrten Dateien (.hidden) lässt sich nicht "
                                  "ändern: ") +
                   cause.error;
    if (!consequence.isEmpty())
        text += QLatin1Char(' ') + consequence;
    // The number of the original cause is kept, so a caller can still tell a full disk from a
    // denied access although the text now speaks of the list.
    return FileResult{false, cause.errorNumber, text};
}

// Lists `path` in its folder's .hidden or takes it out, touching no other line.
FileResult setListedHidden(const QString &path, bool listed)
{
    const QString folder = folderOf(path);
    const QByteArray name = pathBytes(nameOf(path));
    // A name with a line break would be read back as other names, here and by file managers,
    // so it is never a line of .hidden.
    if (name.isEmpty() || (listed && hasLineBreak(nameOf(path))))
        return fileFailure(EINVAL);
    // The list is read afresh here, so the change applies to what is on disk now and not to what
    // an earlier question saw.
    QList<QByteArray> lines = hiddenListLines(folder);
    const auto isName = [&](const QByteArray &line) { return withoutCarriageReturn(line) == name; };
    const bool present = std::any_of(lines.begin(), lines.end(), isName);
    // With nothing to change the list is not written, so unlisting a name that is not there
    // succeeds even in a folder that cannot be written. removeFile() and removeFolder() come
    // through here for files that were never hidden.
    if (present == listed)
        return success();
    if (listed)
        lines.append(name);
    else
        lines.removeIf(isName);
    return writeHiddenList(folder, lines);
}

// ---- renaming ---------------------------------------------------------------------------

bool sameFile(const QByteArray &a, const QByteArray &b)
{
    // lstat() looks at the entries themselves, so a link and its target are two files here. If
    // either path is missing the answer is false. Two hard links to one file do count as the same,
    // which renameCaseOnly() has to cope with.
    struct stat first = {};
    struct stat second = {};
    return ::lstat(a.constData(), &first) == 0 && ::lstat(b.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// On a file system without RENAME_NOREPLACE: a hard link cannot replace a file either. Where
// there are no hard links, a check just before rename() is the best there is.
FileResult moveByLink(const QByteArray &from, const QByteArray &to)
{
    if (::link(from.constData(), to.constData()) == 0) {
        // For a moment the file has both names. If the old one cannot be removed, the new one is
        // taken away again, so that a failed move does not leave the file under two names.
        if (::unlink(from.constData()) == 0)
            return success();
        // errno is saved before the second unlink(), which may overwrite it.
        const int error = errno;
        ::unlink(to.constData());
        return fileFailure(error);
    }
    const int error = errno;
    // Only these three are taken to mean that hard links are not to be had here; link() also gives
    // EPERM for a folder, which then goes on to rename(). Other errors, such as EEXIST for a taken
    // name or EXDEV for another volume, are the final answer.
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
        return fileFailure(error);
    struct stat target = {};
    // lstat() also finds a broken link under the target name, which rename() would replace just as
    // it would a file.
    if (::lstat(to.constData(), &target) == 0)
        return fileFailure(EEXIST);
    if (::rename(from.constData(), to.constData()) != 0)
        return fileFailure(errno);
    return success();
}

FileResult moveNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return success();
    const int error = errno;
    // These errors can mean that the kernel or the file system does not know the flag. EINVAL has
    // other causes too, but then the fallback meets the same obstacle and reports it. EEXIST is
    // not among them, so a taken name ends the attempt here.
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
        return moveByLink(from, to);
    return fileFailure(error);
}

// A name that differs only in case is the same entry on a file system that ignores case, so
// the file goes through a free temporary name first.
FileResult renameCaseOnly(const QString &from, const QString &to)
{
    const QByteArray source = pathBytes(from);
    const QByteArray target = pathBytes(to);
    // A random name that is already taken costs one attempt and a new one is drawn; the limit
    // keeps the loop finite. Any other error on the first step ends it at once, with the file
    // still under its old name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary name lies in the file's own folder, so both steps stay on one file system.
        // The number is padded to eight hex digits: 255 gives ".rename-000000ff.tmp".
        const QString temporary =
            joinPath(folderOf(from),
                     QStringLiteral(".rename-%1.tmp")
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const QByteArray middle = pathBytes(temporary);
        FileResult first = moveNoReplace(source, middle);
        if (!first.ok && first.errorNumber == EEXIST)
            continue;
        if (!first.ok)
            return first;
        FileResult second = moveNoReplace(middle, target);
        // The second step can fail although the first went through, for instance when "A.jpg" and
        // "a.jpg" are two hard links to one file and the target really is taken. The file then
        // goes back to its old name, and the caller gets the error of the second step.
        if (!second.ok)
            (void)moveNoReplace(middle, source);
        return second;
    }
    return fileFailure(EEXIST);
}

// On a file system that tells case apart, "a.jpg" to "A.jpg" normally finds no target, sameFile()
// is false and the plain move is used. Where case is ignored, both names lead to the same inode,
// and the plain move would fail because the target exists.
bool isCaseOnlyRenameOfOneFile(const QString &from, const QString &to)
{
    return folderOf(from) == folderOf(to) && nameOf(from) != nameOf(to) &&
           nameOf(from).compare(nameOf(to), Qt::CaseInsensitive) == 0 &&
           sameFile(pathBytes(from), pathBytes(to));
}

FileResult moveFile(const QString &from, const QString &to)
{
    if (isCaseOnlyRenameOfOneFile(from, to))
        return renameCaseOnly(from, to);
    return moveNoReplace(pathBytes(from), pathBytes(to));
}

// After a rename: the new name is listed exactly when the old one was, the old one no longer.
FileResult moveHiddenEntry(const QString &from, const QString &to, bool wasListed)
{
    // Within one folder both changes go into a single write, so the list on disk never shows the
    // old name gone and the new one still missing.
    if (folderOf(from) == folderOf(to)) {
        const QString folder = folderOf(from);
        const QByteArray oldName = pathBytes(nameOf(from));
        const QByteArray newName = pathBytes(nameOf(to));
        QList<QByteArray> lines = hiddenListLines(folder);
        const qsizetype before = lines.size();
        // The new name is taken out as well: an entry left from an earlier file would hide a file
        // that was visible, or stand twice if the file was hidden. Unlisted "a.jpg" renamed to
        // listed "b.jpg" thus removes the line "b.jpg" and adds none.
        lines.removeIf([&](const QByteArray &line) {
            const QByteArray name = withoutCarriageReturn(line);
            return name == oldName || name == newName;
        });
        // A name that starts with a dot is hidden without an entry, so none is added for it.
        if (wasListed && !startsWithDot(nameOf(to)))
            lines.append(newName);
        else if (lines.size() == before)
            return success();
        return writeHiddenList(folder, lines);
    }
    // Between two folders the target's list comes first: if it cannot be written, the source's
    // list is still untouched when renameFile() moves the file back. For a file that was not
    // listed, this call removes a leftover entry of the new name.
    if (FileResult added = setListedHidden(to, wasListed && !startsWithDot(nameOf(to))); !added)
        return added;
    return setListedHidden(from, false);
}

// ---- volumes ----------------------------------------------------------------------------

bool isPseudoFileSystem(const QByteArray &type)
{
    // Asked only about mounts below the user's mount places. "/" and the home volume are listed
    // whatever their type.
    static const QSet<QByteArray> pseudo = {
        "proc",     "sysfs",    "devtmpfs", "devpts",      "tmpfs",       "ramfs",
        "cgroup",   "cgroup2",  "autofs",   "securityfs",  "debugfs",     "tracefs",
        "configfs", "fusectl",  "mqueue",   "hugetlbfs",   "pstore",      "bpf",
        "nsfs",     "efivarfs", "squashfs", "binfmt_misc", "fuse.portal", "fuse.gvfsd-fuse"};
    return pseudo.contains(type);
}

bool isUserMountPath(const QString &root)
{
    static const QStringList places = {QStringLiteral("/home"), QStringLiteral("/media"),
                                       QStringLiteral("/mnt"), QStringLiteral("/run/media")};
    return std::any_of(places.begin(), places.end(), [&](const QString &place) {
        // The added slash makes the match end at a whole folder name: "/mnt/usb" is below "/mnt",
        // "/mntold" is not.
        return root == place || root.startsWith(place + QLatin1Char('/'));
    });
}

} // namespace

FileResult fileFailure(int error)
{
    return FileResult{false, error, describeError(error)};
}

// ---- names that are not UTF-8 -----------------------------------------------------------

QString pathFromBytes(const QByteArray &bytes)
{
    // The bytes are read as unsigned because char may be signed, and a byte such as 0xE9 would
    // then be negative in the range tests.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    QString text;
    text.reserve(size);
    qsizetype valid = 0; // the start of the valid run not yet copied
    qsizetype i = 0;
    while (i < size) {
        const int length = validSequenceLength(data + i, size - i);
        if (length > 0) {
            i += length;
            continue;
        }
        // The valid run before the stray byte is converted in one piece. For "ab\xFFc" this
        // appends "ab", then U+DCFF (0xDC80 + 0x7F), and the next run starts at "c". A sequence
        // length of 0 implies a byte of at least 0x80, so the subtraction cannot go below zero.
        text += QString::fromUtf8(bytes.constData() + valid, i - valid);
        text += QChar(char16_t(firstByteEscape + (data[i] - 0x80)));
        valid = ++i;
    }
    text += QString::fromUtf8(bytes.constData() + valid, size - valid);
    return text;
}

QByteArray pathBytes(const QString &path)
{
    // The system reads a path only up to its first NUL: such a text names no file at all (a
    // "file:" URI with "%00" in it, say), rather than the folder the NUL cuts it down to.
    if (path.contains(QChar(0)))
        return {};
    // Ordinary names take this short way; the loop below is needed only when at least one escape
    // is present.
    if (!hasNonUtf8Bytes(path))
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype valid = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isByteEscapeAt(path, i))
            continue;
        // The text between two escapes is encoded as a whole, so surrogate pairs in it stay
        // together, and the escape then becomes its single byte again: U+DCE9 − U+DC80 + 0x80 is
        // 0xE9.
        bytes += QStringView(path).sliced(valid, i - valid).toUtf8();
        bytes += char(path[i].unicode() - firstByteEscape + 0x80);
        valid = i + 1;
    }
    bytes += QStringView(path).sliced(valid).toUtf8();
    return bytes;
}

bool hasNonUtf8Bytes(QStringView path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isByteEscapeAt(path, i))
            return true;
    }
    return false;
}

QString displayName(const QString &path)
{
    return replaceNonUtf8Bytes(path,
                               [](unsigned char) { return QChar(QChar::ReplacementCharacter); });
}

QString replaceNonUtf8Bytes(const QString &path,
                            const std::function<QChar(unsigned char)> &byteCharacter)
{
    if (!hasNonUtf8Bytes(path))
        return path;
    QString replaced = path;
    for (qsizetype i = 0; i < replaced.size(); ++i) {
        // The test reads `path` and not `replaced`, because a character already put in could
        // change how the next one is judged. One unit replaces one unit, so the same index fits
        // both texts.
        if (isByteEscapeAt(path, i))
            replaced[i] = byteCharacter(
                static_cast<unsigned char>(path[i].unicode() - firstByteEscape + 0x80));
    }
    return replaced;
}

bool openFile(QFile &file, const QString &path, QIODevice::OpenMode mode)
{
    // Only the access direction is taken from `mode`. Neither O_CREAT nor O_TRUNC is passed, so a
    // missing file is an error and existing content is not cut off by open().
    const int flags = (mode & QIODevice::WriteOnly)
                          ? ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY)
                          : O_RDONLY;
    const int fd = ::open(pathBytes(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    // AutoCloseHandle makes the QFile close the descriptor later. If it does not accept the
    // descriptor, it has to be closed here or it would leak.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

namespace {

QDateTime timeOf(const timespec &time)
{
    // Nanoseconds are cut to whole milliseconds: 5 s and 250,999,999 ns give 5250. Two changes
    // within the same millisecond therefore look alike.
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

FileStatus statusOf(const struct stat &status)
{
    FileStatus result;
    result.exists = true;
    result.isLink = S_ISLNK(status.st_mode);
    result.isFile = S_ISREG(status.st_mode);
    result.isDir = S_ISDIR(status.st_mode);
    result.ownerWritable = (status.st_mode & S_IWUSR) != 0;
    result.size = status.st_size;
    result.lastModified = timeOf(status.st_mtim);
    result.statusChanged = timeOf(status.st_ctim);
    return result;
}

} // namespace

FileStatus fileStatus(const QString &path)
{
    struct stat status = {};
    // A broken link counts as not existing here, because stat() looks for its target; linkStatus()
    // reports the same path as an existing link.
    if (path.isEmpty() || ::stat(pathBytes(path).constData(), &status) != 0)
        return {};
    return statusOf(status);
}

FileStatus linkStatus(const QString &path)
{
    struct stat status = {};
    if (path.isEmpty() || ::lstat(pathBytes(path).constData(), &status) != 0)
        return {};
    return statusOf(status);
}

// ---- lists ------------------------------------------------------------------------------

namespace {

// The wildcards of a pattern list ("*.jpg;*.mpg"), matched against the names as the user
// sees them.
class NameMatcher
{
public:
    explicit NameMatcher(const QString &patterns)
    {
        // Blank parts are dropped, so "*.jpg; ;*.mpg" gives two wildcards. A list made only of
        // separators and spaces gives none and then matches every name, like an empty one.
        for (QString filter : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            filter = filter.trimmed();
            // fromWildcard() anchors the expression at both ends by default, so "*.jpg" does not
            // match "a.jpg.bak".
            if (!filter.isEmpty())
                m_wildcards.append(QRegularExpression::fromWildcard(filter, Qt::CaseInsensitive));
        }
    }

    bool matches(const QString &name) const
    {
        const QString shown = displayName(name);
        return m_wildcards.isEmpty() || std::any_of(m_wildcards.begin(), m_wildcards.end(),
                                                    [&](const QRegularExpression &re) {
                                                        return re.match(shown).hasMatch();
                                                    });
    }

private:
    QList<QRegularExpression> m_wildcards;
};

enum class EntryKind
{
    File,   // a regular file or a link to one
    Folder, // a folder or a link to one
    Other,  // a broken link, a device, a pipe, a socket
};

struct FolderEntry
{
    QString name;
    EntryKind kind;
};

EntryKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::File;
    return S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

// Every entry of `folder` but "." and "..", in the order of the folder, read by its bytes so
// that no name is left out; empty when the folder cannot be read. A link counts as what it
// points to.
QList<FolderEntry> readFolder(const QString &folder)
{
    QList<FolderEntry> entries;
    DIR *dir = ::opendir(pathBytes(folder).constData());
    if (!dir)
        return entries;
    // The descriptor belongs to `dir` and is closed by closedir(); closing it separately would be
    // a mistake.
    const int fd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        EntryKind kind = EntryKind::Other;
        // The type that readdir() delivers saves a stat() per file. Some file systems leave it at
        // DT_UNKNOWN, and a link says nothing about its target, so those two are looked up.
        if (entry->d_type == DT_REG) {
            kind = EntryKind::File;
        } else if (entry->d_type == DT_DIR) {
            kind = EntryKind::Folder;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status = {};
            // The flag 0 makes fstatat() follow links, and the name is resolved relative to the
            // open folder. If the lookup fails, as for a broken link, the entry stays Other.
            if (::fstatat(fd, name, &status, 0) == 0)
                kind = kindOf(status.st_mode);
        }
        // The name is converted into a string of its own at once, since the next readdir() may
        // overwrite the buffer behind `entry`.
        entries.append(FolderEntry{pathFromBytes(QByteArray(name)), kind});
    }
    ::closedir(dir);
    return entries;
}

// The names of `folder`'s entries of one kind, hidden ones left out unless `includeHidden`.
QStringList namesOfKind(const QString &folder, EntryKind kind, const NameMatcher &matcher,
                        bool includeHidden)
{
    if (folder.isEmpty())
        return {};
    QStringList names;
    for (const FolderEntry &entry : readFolder(folder)) {
        if (entry.kind == kind && (includeHidden || !startsWithDot(entry.name)) &&
            matcher.matches(entry.name))
            names.append(entry.name);
    }
    // .hidden is read once, and only when some name is left to check. With `includeHidden` it is
    // not read at all.
    if (!includeHidden && !names.isEmpty()) {
        const QSet<QString> hidden = hiddenNames(folder);
        if (!hidden.isEmpty())
            names.removeIf([&](const QString &name) { return hidden.contains(name); });
    }
    sortNames(names);
    return names;
}

} // namespace

QStringList listFiles(const QString &folder, const QString &patterns, bool includeHidden)
{
    return namesOfKind(folder, EntryKind::File, NameMatcher(patterns), includeHidden);
}

FolderListing listFolder(const QString &folder, const QString &patterns)
{
    FolderListing listing;
    if (folder.isEmpty())
        return listing;
    const NameMatcher matcher(patterns);
    // `entries` takes each name before any test, so a caller can look there for names already in
    // use, including folders and hidden files; only `files` is filtered and sorted.
    for (const FolderEntry &entry : readFolder(folder)) {
        listing.entries.append(entry.name);
        if (entry.kind == EntryKind::File && matcher.matches(entry.name))
            listing.files.append(entry.name);
    }
    sortNames(listing.files);
    return listing;
}

QStringList listSubfolders(const QString &folder)
{
    return namesOfKind(folder, EntryKind::Folder, NameMatcher(QString()), false);
}

bool isUsableFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // For a folder, R_OK allows reading the names and X_OK reaching the entries behind them. With
    // only the first, names could be listed but not opened.
    return fileStatus(folder).isDir && ::access(pathBytes(folder).constData(), R_OK | X_OK) == 0;
}

QString cleanFolderPath(const QString &folder)
{
    // An empty text means the current folder, which is why callers that treat "" as no folder test
    // for it beforehand. ".." is resolved in the text alone: "/a/b/../c/" becomes "/a/c".
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString parentFolder(const QString &folder)
{
    const QString clean = cleanFolderPath(folder);
    if (clean == QLatin1String("/"))
        return clean;
    return QFileInfo(clean).absolutePath();
}

QStringList folderChain(const QString &folder)
{
    QStringList chain;
    QString current = cleanFolderPath(folder);
    // Ends for any input, because cleanFolderPath() gives an absolute path and each step takes one
    // part off until "/" is left.
    while (current != QLatin1String("/")) {
        chain.prepend(current);
        current = parentFolder(current);
    }
    chain.prepend(current);
    return chain;
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// ---- volumes ----------------------------------------------------------------------------

QString Volume::displayText() const
{
    if (label.isEmpty())
        return rootPath;
    return rootPath + QStringLiteral(" [") + label + QLatin1Char(']');
}

QList<Volume> listVolumes()
{
    const QString home = volumeOf(QDir::homePath());
    QList<Volume> volumes;
    QSet<QString> seen;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        const QString root = storage.rootPath();
        // A path can be mounted more than once; the first usable entry wins. Only roots that are
        // taken into the list are entered in `seen`.
        if (!storage.isValid() || !storage.isReady() || seen.contains(root))
            continue;
        const bool wanted =
            root == QLatin1String("/") || root == home ||
            (isUserMountPath(root) && !isPseudoFileSystem(storage.fileSystemType()));
        if (!wanted)
            continue;
        seen.insert(root);
        volumes.append(Volume{root, storage.name()});
    }
    // Keeps the list from ever being empty, even when the system reports no usable root volume.
    if (!seen.contains(QStringLiteral("/")))
        volumes.append(Volume{QStringLiteral("/"), QString()});
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(volumes.begin(), volumes.end(), [&](const Volume &a, const Volume &b) {
        // The first test settles pairs in which just one side is "/"; the collator decides the
        // rest.
        if ((a.rootPath == QLatin1String("/")) != (b.rootPath == QLatin1String("/")))
            return a.rootPath == QLatin1String("/");
        return collator.compare(a.rootPath, b.rootPath) < 0;
    });
    return volumes;
}

QString volumeOf(const QString &path)
{
    QString existing = cleanFolderPath(path);
    // Climbs to the nearest folder that exists, so a path about to be created can be asked about
    // too: for a missing "/mnt/usb/new/a" the search goes on from "/mnt/usb". The loop stops at
    // "/" at the latest.
    while (existing != QLatin1String("/") && !fileStatus(existing).exists)
        existing = parentFolder(existing);
    const QStorageInfo storage(existing);
    if (!storage.isValid() || storage.rootPath().isEmpty())
        return QStringLiteral("/");
    return storage.rootPath();
}

QString volumeRootFromText(const QString &text)
{
    // The exact comparison comes first because a mount path may itself contain " [": an unlabelled
    // "/mnt/a [b]" is found whole here, whereas the cut below would shorten it to "/mnt/a".
    for (const Volume &volume : listVolumes()) {
        if (volume.displayText() == text)
            return volume.rootPath;
    }
    // Serves texts whose volume is no longer in the list, for example one that has been unmounted:
    // "/mnt/usb [DATEN]" gives "/mnt/usb". The last " [" is used, and a text without a closing
    // bracket comes back unchanged.
    const qsizetype labelStart = text.lastIndexOf(QStringLiteral(" ["));
    if (labelStart > 0 && text.endsWith(QLatin1Char(']')))
        return text.left(labelStart);
    return text;
}

// ---- attributes -------------------------------------------------------------------------

QSet<QString> hiddenNames(const QString &folder)
{
    QSet<QString> names;
    // The names get the same text form as those from readFolder(), escapes included, so the two
    // can be compared directly. A blank line gives an empty text, which matches no file.
    for (const QByteArray &line : hiddenListLines(folder))
        names.insert(pathFromBytes(withoutCarriageReturn(line)));
    return names;
}

bool isHiddenName(const QString &name, const QSet<QString> &listed)
{
    return startsWithDot(name) || listed.contains(name);
}

bool isHidden(const QString &path)
{
    return startsWithDot(nameOf(path)) || isListedHidden(path);
}

FileResult setHidden(const QString &path, bool hidden)
{
    // linkStatus() is used so that a broken link can be hidden or shown as well; fileStatus()
    // would call it missing.
    if (!linkStatus(path).exists)
        return fileFailure(ENOENT);
    const QString name = nameOf(path);
    if (startsWithDot(name)) {
        if (hidden)
            return success();
        return FileResult{false, EPERM,
                          QStringLiteral("Ein Name, der mit einem Punkt beginnt, bleibt "
                                         "verborgen.")};
    }
    // Tested before setListedHidden(), which would refuse with the general text for EINVAL.
    // Showing a file again is not blocked here, since it adds no line.
    if (hidden && hasLineBreak(name))
        return lineBreakFailure(QStringLiteral("Der Dateiname enthält einen Zeilenumbruch; "
                                               "die Datei lässt sich nicht sperren."));
    if (FileResult changed = setListedHidden(path, hidden); !changed)
        return hiddenListFailure(changed);
    return success();
}

bool unlistHidden(const QString &path)
{
    return setListedHidden(path, false).ok;
}

bool isReadOnly(const QString &path)
{
    const FileStatus status = fileStatus(path);
    // A path that cannot be examined counts as not read-only.
    return status.exists && !status.ownerWritable;
}

bool setReadOnly(const QString &path, bool readOnly)
{
    const QByteArray bytes = pathBytes(path);
    struct stat status = {};
    if (::stat(bytes.constData(), &status) != 0)
        return false;
    // Keeps the permission bits together with set-user-ID, set-group-ID and sticky, and leaves out
    // the file type, which is no part of what chmod() sets.
    mode_t mode = status.st_mode & 07777;
    // Setting and clearing are not exact opposites: 0664 becomes 0444 and then 0644, because only
    // the owner gets the write bit back.
    if (readOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return ::chmod(bytes.constData(), mode) == 0;
}

// ---- changes ----------------------------------------------------------------------------

FileResult renameFile(const QString &from, const QString &to)
{
    // Source and target being the same path is no rename. The move would fail because the target
    // exists, so it only checks that the entry is there; a broken link passes, as lstat() does not
    // follow it.
    if (QDir::cleanPath(QFileInfo(from).absoluteFilePath()) ==
        QDir::cleanPath(QFileInfo(to).absoluteFilePath())) {
        struct stat status = {};
        return ::lstat(pathBytes(from).constData(), &status) == 0 ? success() : fileFailure(errno);
    }
    const bool wasListed = isListedHidden(from);
    // The target name can still be listed from an earlier file. That matters even for a file that
    // is not hidden, which would otherwise vanish from the lists after the rename.
    const bool targetListed = isListedHidden(to);
    // Checked before the move: a locked file must keep its lock under its new name.
    if (wasListed && !startsWithDot(nameOf(to)) && hasLineBreak(nameOf(to)))
        return lineBreakFailure(QStringLiteral("Der neue Name enthält einen Zeilenumbruch; "
                                               "eine gesperrte Datei lässt sich nicht so "
                                               "umbenennen."));
    FileResult moved = moveFile(from, to);
    // After a failed move the list must stay as it is. If neither name was listed there is nothing
    // to adjust, and .hidden is not read again.
    if (!moved.ok || (!wasListed && !targetListed))
        return moved;
    const FileResult listed = moveHiddenEntry(from, to, wasListed);
    if (listed)
        return moved;
    // A locked file must not come out unlocked under its new name: undo the rename.
    (void)moveFile(to, from);
    return hiddenListFailure(listed, QStringLiteral("Die Datei behält ihren Namen."));
}

FileResult removeFile(const QString &path)
{
    if (::unlink(pathBytes(path).constData()) != 0)
        return fileFailure(errno);
    // The entry must not hide a later file of the same name. Deleting needed write access to
    // the folder, which is all that rewriting .hidden needs.
    (void)setListedHidden(path, false);
    return success();
}

FileResult makeFolder(const QString &path)
{
    // The process's umask takes bits away from 0777; with a umask of 022 the folder gets 0755.
    if (::mkdir(pathBytes(path).constData(), 0777) != 0)
        return fileFailure(errno);
    return success();
}

FileResult removeFolder(const QString &path)
{
    // rmdir() refuses a folder that still has entries, so the list is changed only once the folder
    // is really gone. A list that cannot be written does not turn the removal into a failure.
    if (::rmdir(pathBytes(path).constData()) != 0)
        return fileFailure(errno);
    (void)setListedHidden(path, false);
    return success();
}

bool probeFolderWritable(const QString &folder)
{
    // A name of random letters, created exclusively; the leading dot keeps it out of every
    // file list while it exists.
    const auto probeName = [] {
        return QStringLiteral(".fotoreel-probe-%1")
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    };
    QByteArray path;
    int error = 0;
    // `path` receives the bytes of the name that was created, and the probe is deleted by exactly
    // that name.
    const int fd = createUniqueFile(folder, probeName, path, error);
    if (fd < 0)
        return false;
    // Deleting is part of the test: a folder in which the probe can be created but not removed
    // again counts as not writable.
    return closeFile(fd, false) == 0 && ::unlink(path.constData()) == 0;
}
