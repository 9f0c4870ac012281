// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile.h"

#include "platform/textfile.h"

#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <optional>

namespace {

// Reads and changes single keys of an INI file held as a list of lines. sectionOf and keyOf
// classify one line each, findSection and sectionEnd turn that into a range of lines, and both the
// reading function and setKey search this range from the top. Writing runs in a fixed order: check
// all names and values, read the old lines, change them in memory, then write the whole list once.
// storable and storedValue have to match what sectionOf, keyOf and unquoted accept, because a
// written line is found again only through them.
struct KeyLine
{
    QString key;
    QString value;
};

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a section line, else nothing.
std::optional<QString> sectionOf(const QString &line)
{
    const QString text = line.trimmed();
    if (!text.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // The last bracket counts, so "[a]b]" gives "a]b" and text behind it is ignored. Without a
    // closing bracket the rest of the line is the name: for "[abc" end is 4 and mid(1, 3) gives
    // "abc".
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    const qsizetype end = close > 0 ? close : text.size();
    return text.mid(1, end - 1).trimmed();
}

QString unquoted(const QString &value)
{
    // The length check keeps a lone quote character, which is its own front and back, as a value.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

// The key and value of a key line, else nothing (comments, blank lines, text without "=").
std::optional<KeyLine> keyOf(const QString &line)
{
    const QString text = line.trimmed();
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0 || text.startsWith(QLatin1Char(';')))
        return std::nullopt;
    // Blanks are trimmed before the quotes come off, so blanks inside the quotes survive. Only the
    // first "=" splits the line: "a=b=c" is key "a" with value "b=c".
    return KeyLine{text.left(equals).trimmed(), unquoted(text.mid(equals + 1).trimmed())};
}

// Index of the first line of the first section named `section`, else nothing.
std::optional<qsizetype> findSection(const QStringList &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = sectionOf(lines[i]);
        if (name && sameName(*name, section))
            return i;
    }
    return std::nullopt;
}

// One past the last line that belongs to the section whose header is at `header`.
qsizetype sectionEnd(const QStringList &lines, qsizetype header)
{
    qsizetype i = header + 1;
    // The header line itself is skipped, so the range is header + 1 up to, but not including, the
    // next section line or the end of the list. An empty section gives header + 1.
    while (i < lines.size() && !sectionOf(lines[i]))
        ++i;
    return i;
}

bool storable(const QString &section, const QString &key, const QString &value)
{
    // Expects section and key already trimmed. Each test bars a text that would be read back as
    // something else: a key "a=b" would return as key "a", and one starting with ";" as a comment.
    return !section.isEmpty() && !key.isEmpty() && !hasLineBreak(section) && !hasLineBreak(key) &&
           !hasLineBreak(value) && !section.contains(QLatin1Char(']')) &&
           !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char('[')) &&
           !key.startsWith(QLatin1Char(';'));
}

// The value as it stands in the file. A value that the read would change (blanks at either
// end, or enclosing quotes of its own) is put in double quotes, so it reads back whole.
QString storedValue(const QString &value)
{
    // A value that is itself quoted gets a second pair: "x" with its quotes is stored as ""x"",
    // and the read drops only the outer pair.
    if (value == value.trimmed() && unquoted(value) == value)
        return value;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// Sets the key in the lines of an INI file, keeping every other line.
void setKey(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    const QString keyLine = key + QLatin1Char('=') + storedValue(value);
    const std::optional<qsizetype> header = findSection(lines, section);
    if (!header) {
        // A blank line separates the new section from the text before it, unless the file is empty
        // or already ends with one.
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(keyLine);
        return;
    }
    const qsizetype end = sectionEnd(lines, *header);
    qsizetype insertAt = *header + 1;
    for (qsizetype i = *header + 1; i < end; ++i) {
        const std::optional<KeyLine> line = keyOf(lines[i]);
        if (!line)
            continue;
        if (sameName(line->key, key)) {
            // The whole line is replaced, so the key takes the caller's spelling and the old
            // spacing around "=" goes. Later duplicates stay, but reads stop at this first one.
            lines[i] = keyLine;
            return;
        }
        // Remembers the place behind the last key seen, so comments and blank lines that close the
        // section stay below the new key. With the header at 0, a key at 1 and a blank line at 2,
        // the new key goes in at 2; without keys it goes right below the header.
        insertAt = i + 1;
    }
    lines.insert(insertAt, keyLine);
}

} // namespace

QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, int bufferSize, const QString &iniPath)
{
    // Small and negative sizes must become 0, because left() with a negative length returns the
    // whole string.
    const qsizetype maxLength = bufferSize > 1 ? bufferSize - 1 : 0;
    const std::optional<QStringList> lines = readSystemLines(iniPath);
    if (lines) {
        if (const std::optional<qsizetype> header = findSection(*lines, section.trimmed())) {
            const qsizetype end = sectionEnd(*lines, *header);
            for (qsizetype i = *header + 1; i < end; ++i) {
                const std::optional<KeyLine> line = keyOf((*lines)[i]);
                if (line && sameName(line->key, key.trimmed()))
                    return line->value.left(maxLength);
            }
        }
    }
    // Reached for an unreadable file, a missing section and a missing key alike. Only the first
    // section of that name is searched, so a key that stands only in a second one also ends here.
    return defaultValue.left(maxLength);
}

FileResult WritePrivateProfileString(const QString &section, const QString &key,
                                     const QString &value, const QString &iniPath)
{
    return writeProfileStrings(section, {{key, value}}, iniPath).cause;
}

ProfileWriteResult writeProfileStrings(const QString &section, const QList<ProfileKey> &keys,
                                       const QString &iniPath)
{
    const QString sectionName = section.trimmed();
    // All keys are checked before the file is touched, so one bad entry stops the whole set. Names
    // are trimmed as in the search, but the value is passed as it is because its outer blanks are
    // kept by quoting.
    for (const ProfileKey &key : keys)
        if (!storable(sectionName, key.name.trimmed(), key.value))
            return {ProfileWrite::NotStorable,
                    FileResult{false, EINVAL,
                               QStringLiteral("Ein Name oder Wert lässt sich nicht als eine "
                                              "Zeile der Einstellungsdatei schreiben.")}};
    QStringList lines;
    // A missing file starts from no lines, but one that exists and cannot be read must stop the
    // write: going on would replace its contents with just the new keys.
    if (QFileInfo::exists(iniPath)) {
        std::optional<QStringList> existing = readSystemLines(iniPath);
        if (!existing)
            return {ProfileWrite::NotReadable,
                    FileResult{false, EIO,
                               QStringLiteral("Die Einstellungsdatei ist nicht lesbar.")}};
        lines = std::move(*existing);
    }
    // Keys are applied in list order to the same lines, so of two entries with the same name the
    // later value wins.
    for (const ProfileKey &key : keys)
        setKey(lines, sectionName, key.name.trimmed(), key.value);
    if (FileResult written = writeSystemLines(iniPath, lines); !written)
        return {ProfileWrite::NotWritten, written};
    return {};
}
