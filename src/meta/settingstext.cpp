// SPDX-License-Identifier: GPL-3.0-or-later
#include "meta/settingstext.h"

#include "platform/files.h"
#include "platform/textfile.h"

#include <algorithm>
#include <cmath>

namespace {

// Translates between settings text, a subtitle followed by items that start with "*", and the
// structures used by the show, the edit dialog and the overview. Each of the three split functions
// cuts the text at the first "*" and looks for its markers behind it, but they differ in how
// strictly they take the values. composeSettingsText() goes the other way. The functions on lines
// put a picture's key and a blank in front of such a text, and find it again by that key.
constexpr int MinPause = 1;
constexpr int MaxPause = 60;

// Where the items begin: the first "*", or the end when there is none.
qsizetype itemsStart(QStringView text)
{
    const qsizetype star = text.indexOf(u'*');
    // Returning the size lets callers cut without a special case: the subtitle is then the whole
    // text and the items are empty.
    return star < 0 ? text.size() : star;
}

// The text that follows a marker in the items: from the first occurrence of the marker, the
// rest after skip characters (counted from the marker's "*"); none without the marker.
std::optional<QStringView> afterMarker(QStringView items, QStringView marker, qsizetype skip)
{
    const qsizetype at = items.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    // The limit matters when the text ends right after a short marker: "*P" with a skip of 3 would
    // otherwise slice past the end.
    return items.sliced(std::min(at + skip, items.size()));
}

// Line breaks become blanks: a settings text and a key are each part of one line.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

void mergeInto(ShowSettings &merged, ShowSettings line)
{
    // The subtitle is replaced even by an empty one; the other items change only when the later
    // line states them. "a *P=5" followed by "b *E=C" gives subtitle b, pause 5 and effect C.
    merged.subtitle = std::move(line.subtitle);
    if (line.pause)
        merged.pause = std::move(line.pause);
    if (line.effect)
        merged.effect = line.effect;
    merged.date = merged.date || line.date;
    if (line.music)
        merged.music = std::move(line.music);
}

} // namespace

QString FileTitle(const QString &path)
{
    // Leading dots stay part of the title, and the first dot after them ends it: ".IMG_1.edit.jpg"
    // gives ".IMG_1".
    const QStringView name = QStringView(path).sliced(path.lastIndexOf(u'/') + 1);
    qsizetype leadingDots = 0;
    while (leadingDots < name.size() && name[leadingDots] == u'.')
        ++leadingDots;
    const qsizetype dot = name.indexOf(u'.', leadingDots);
    return (dot < 0 ? name : name.first(dot)).toString();
}

QString MetaKey(const QString &path)
{
    // Bytes that are not UTF-8 become their Windows-1252 characters, the same reading the metadata
    // file falls back to, so key and line can match.
    return replaceNonUtf8Bytes(FileTitle(path), [](unsigned char byte) {
        return fromWindows1252(QByteArray(1, char(byte))).at(0);
    });
}

double decimalValue(QStringView text)
{
    double value = 0;
    double scale = 1;
    bool digits = false;
    bool fraction = false;
    for (const QChar c : text) {
        if (c == u' ')
            continue;
        // A point counts only after a digit and only once: ".5" gives 0 and "1.2.3" gives 1.2. A
        // comma ends the number, so "2,5" gives 2.
        if (c == u'.' && digits && !fraction) {
            fraction = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        const int digit = c.unicode() - u'0';
        digits = true;
        // The scale shrinks before it is used: "1.25" adds 2 * 0.1, then 5 * 0.01.
        if (fraction)
            value += digit * (scale /= 10);
        else
            value = value * 10 + digit;
    }
    return value;
}

int numericValue(QStringView text)
{
    constexpr double Saturation = 1'000'000;
    // The cap comes before the cast, since converting a double beyond int's range is undefined.
    // Fractions are cut off: 2.9 gives 2.
    return static_cast<int>(std::min(decimalValue(text), Saturation));
}

bool isEffectCode(QChar code)
{
    return code == u'#' || (code >= u'A' && code <= u'Z');
}

std::optional<int> effectChoiceFromCode(QChar code)
{
    if (!isEffectCode(code))
        return std::nullopt;
    // "A" is 65 in Unicode, so A to Z give 1 to 26.
    return code == u'#' ? 0 : code.unicode() - 64;
}

bool ShowSettings::hasSubtitle() const
{
    // A lone blank is what remains when a line holds the key, its blank and a composed text
    // without subtitle, which starts with " *".
    return !subtitle.isEmpty() && subtitle != QLatin1String(" ");
}

std::optional<int> ShowSettings::pauseMilliseconds() const
{
    if (!pause)
        return std::nullopt;
    // "2.5" gives 2500; "0.5" and text without a number are raised to 1000, and "90" is lowered to
    // 60000.
    const double seconds = std::clamp(decimalValue(*pause), double(MinPause), double(MaxPause));
    return static_cast<int>(std::lround(seconds * 1000));
}

std::optional<int> ShowSettings::effectChoice() const
{
    return effect ? effectChoiceFromCode(*effect) : std::nullopt;
}

ShowSettings splitForShow(QStringView settingsText)
{
    const qsizetype start = itemsStart(settingsText);
    const QStringView items = settingsText.sliced(start);
    ShowSettings result;
    result.subtitle = settingsText.first(start).toString();
    // The value ends at the first blank and stays text, so that "2.5" keeps its fraction until
    // pauseMilliseconds().
    if (const auto pause = afterMarker(items, u"*P=", 3)) {
        const qsizetype blank = pause->indexOf(u' ');
        result.pause = (blank < 0 ? *pause : pause->first(blank)).toString();
    }
    if (const auto effect = afterMarker(items, u"*E=", 3); effect && !effect->isEmpty())
        result.effect = effect->front();
    result.date = items.contains(u"*D");
    // Music takes everything to the end of the text, so blanks in a file name survive.
    if (const auto music = afterMarker(items, u"*M=", 3))
        result.music = music->toString();
    return result;
}

PictureSettings splitForDialog(const QString &settingsText)
{
    const qsizetype start = itemsStart(settingsText);
    const QStringView items = QStringView(settingsText).sliced(start);
    PictureSettings result;
    result.subtitle = settingsText.first(start).trimmed();
    if (const auto pause = afterMarker(items, u"*P=", 3)) {
        const qsizetype star = pause->indexOf(u'*');
        // Here the value runs to the next "*" and becomes a whole number: "2.5 " gives 2, "90"
        // gives 60.
        result.pause = std::min(numericValue(star < 0 ? *pause : pause->first(star)), MaxPause);
    }
    if (const auto effect = afterMarker(items, u"*E=", 3);
        effect && !effect->isEmpty() && isEffectCode(effect->front()))
        result.effect = effect->front();
    result.date = items.contains(u"*D");
    if (const auto music = afterMarker(items, u"*M=", 3))
        result.music = music->toString();
    return result;
}

QString composeSettingsText(const PictureSettings &settings)
{
    QString text = oneLine(settings.subtitle).trimmed();
    // A pause below 1 writes no item.
    if (settings.pause >= MinPause)
        text += QLatin1String(" *P=") + QString::number(std::min(settings.pause, MaxPause));
    if (isEffectCode(settings.effect))
        text += QLatin1String(" *E=") + settings.effect;
    if (settings.date)
        text += QLatin1String(" *D");
    // Music must come last, because reading takes all text behind its marker.
    if (const QString music = oneLine(settings.music).trimmed(); !music.isEmpty())
        text += QLatin1String(" *M=") + music;
    return text;
}

OverviewDisplay splitForDisplay(const QString &settingsText)
{
    const qsizetype start = itemsStart(settingsText);
    const QStringView items = QStringView(settingsText).sliced(start);
    OverviewDisplay result;
    result.subtitle = settingsText.first(start).trimmed();
    // The marker is sought without its "=", but the skip of 3 still passes over that character. At
    // most two characters are shown.
    if (const auto pause = afterMarker(items, u"*P", 3))
        result.pause = pause->first(std::min<qsizetype>(2, pause->size())).toString();
    if (const auto effect = afterMarker(items, u"*E", 3))
        result.effect = effect->first(std::min<qsizetype>(1, effect->size())).toString();
    result.date = items.contains(u"*D");
    if (const auto music = afterMarker(items, u"*M", 3))
        result.music = music->toString();
    return result;
}

bool lineMatchesKey(QStringView line, QStringView key)
{
    // The blank after the key keeps "IMG_1" from matching a line for "IMG_10". The size test must
    // precede the index.
    return !key.isEmpty() && line.size() > key.size() && line.startsWith(key) &&
           line[key.size()] == u' ';
}

std::optional<QString> lastSettingsText(const QStringList &lines, const QString &key)
{
    // Searching from the end makes the last matching line win.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (lineMatchesKey(*line, key))
            return line->sliced(key.size() + 1);
    }
    return std::nullopt;
}

ShowSettings showSettingsFromLines(const QStringList &lines, const QString &key)
{
    ShowSettings merged;
    for (const QString &line : lines) {
        // Lines merge in file order, so later ones take precedence.
        if (lineMatchesKey(line, key))
            mergeInto(merged, splitForShow(QStringView(line).sliced(key.size() + 1)));
    }
    return merged;
}

QString numberedName(const QString &prefix, int number)
{
    // Pads to at least three digits: 7 gives "007", 1234 stays whole.
    return prefix + QStringLiteral("%1").arg(number, 3, 10, QChar(u'0'));
}

QStringList composeMetaLines(const QList<PictureEntry> &pictures, int count, const QString &prefix)
{
    const QString cleanPrefix = oneLine(prefix);
    const int valid = std::clamp(count, 0, int(pictures.size()));
    QStringList lines;
    for (int i = 0; i < valid; ++i) {
        const QString &settings = pictures[i].Settings;
        // Skipped entries still use up their number: if only the third picture has settings, its
        // line starts with the prefix and "003".
        if (hasSettings(settings))
            lines += numberedName(cleanPrefix, i + 1) + u' ' + oneLine(settings);
    }
    return lines;
}
