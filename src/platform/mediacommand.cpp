// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mediacommand.h"

#include "platform/files.h"

#include <QDir>
#include <QStringList>

#include <climits>
#include <cmath>

namespace {

using Verb = MediaCommand::Verb;

// Sets just the verb and alias. The other fields keep the defaults of the struct, so "play"
// without "from" leaves fromMs at -1 and "open" without "parent" leaves parentHandle at 0.
MediaCommand command(Verb verb, MediaAlias alias)
{
    MediaCommand c;
    c.verb = verb;
    c.alias = alias;
    return c;
}

// Builds on the two-argument form and then fills one field through the member pointer. The cast
// would narrow an oversized value silently, so callers must bound a number before passing it.
template <typename T, typename V>
MediaCommand command(Verb verb, MediaAlias alias, T MediaCommand::*field, V value)
{
    MediaCommand c = command(verb, alias);
    c.*field = static_cast<T>(value);
    return c;
}

// The whole word has to match, so a prefix or an abbreviation of a keyword is refused.
bool is(const QString &word, QLatin1StringView keyword)
{
    return word.compare(keyword, Qt::CaseInsensitive) == 0;
}

std::optional<MediaAlias> aliasOf(const QString &word)
{
    if (is(word, QLatin1StringView("VIDEO")))
        return MediaAlias::Video;
    if (is(word, QLatin1StringView("AUDIO")))
        return MediaAlias::Audio;
    return std::nullopt;
}

// A whole number written in decimal digits only, within [0, limit].
std::optional<qint64> wholeNumber(const QString &word, qint64 limit)
{
    // Eighteen digits stay below the largest qint64 (about 9.2e18), so toLongLong() cannot
    // overflow. Leading zeros count towards the 18.
    if (word.isEmpty() || word.size() > 18)
        return std::nullopt;
    // Stricter than toLongLong(), which accepts a sign: "+5" and "-1" both fail here, so no text
    // can produce the -1 that marks an absent "from".
    for (const QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 value = word.toLongLong();
    if (value > limit)
        return std::nullopt;
    return value;
}

// A pixel coordinate: decimal, possibly with a fraction (box sizes need not be whole pixels),
// rounded to the nearest pixel.
std::optional<int> pixels(const QString &word)
{
    bool ok = false;
    const double value = word.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 1e6)
        return std::nullopt;
    // Halves round away from zero: 10.5 gives 11, 10.4 gives 10.
    return static_cast<int>(std::lround(value));
}

std::optional<MediaCommand> parseOpen(const QStringList &w)
{
    // open <path> alias <A> [parent <hWnd> [style child]]
    if (w.size() < 4 || !is(w[2], QLatin1StringView("alias")))
        return std::nullopt;
    const auto alias = aliasOf(w[3]);
    if (!alias)
        return std::nullopt;
    MediaCommand open = command(Verb::Open, *alias);
    // Decoding comes after the text was split into words, so a blank written as %20 stays inside
    // the path instead of starting a new word.
    open.path = pathFromBytes(QByteArray::fromPercentEncoding(w[1].toUtf8()));
    // Tested on the decoded form: "%2Ftmp" becomes absolute only once it reads "/tmp".
    if (open.path.isEmpty() || !QDir::isAbsolutePath(open.path))
        return std::nullopt;
    if (w.size() == 4)
        return open;
    // At least five words are present here, so w[4] exists; the size test guards w[5] below. For
    // audio, anything after the alias rejects the command.
    if (*alias != MediaAlias::Video || !is(w[4], QLatin1StringView("parent")) || w.size() < 6)
        return std::nullopt;
    const auto parent = wholeNumber(w[5], INT_MAX);
    if (!parent)
        return std::nullopt;
    // The INT_MAX limit above makes this cast lossless.
    open.parentHandle = static_cast<int>(*parent);
    if (w.size() == 6)
        return open;
    // "style child" is accepted but leaves no trace in the result. Seven words, or more than
    // eight, are refused.
    if (w.size() == 8 && is(w[6], QLatin1StringView("style")) &&
        is(w[7], QLatin1StringView("child")))
        return open;
    return std::nullopt;
}

std::optional<MediaCommand> parsePut(const QStringList &w, MediaAlias alias)
{
    // put VIDEO window at x y w h
    if (alias != MediaAlias::Video || w.size() != 8 || !is(w[2], QLatin1StringView("window")) ||
        !is(w[3], QLatin1StringView("at")))
        return std::nullopt;
    // Each value is rounded on its own: "0 0 320.4 239.6" gives a rectangle of 320 x 240 at the
    // origin. A zero width or height passes.
    const auto x = pixels(w[4]), y = pixels(w[5]), width = pixels(w[6]), height = pixels(w[7]);
    if (!x || !y || !width || !height)
        return std::nullopt;
    return command(Verb::Put, alias, &MediaCommand::rect, QRect(*x, *y, *width, *height));
}

std::optional<MediaCommand> parseSet(const QStringList &w, MediaAlias alias)
{
    // set A audio all on|off   |   set A time format milliseconds|ms
    if (w.size() == 5 && is(w[2], QLatin1StringView("audio")) &&
        is(w[3], QLatin1StringView("all"))) {
        if (is(w[4], QLatin1StringView("on")))
            return command(Verb::SetAudio, alias, &MediaCommand::audioOn, true);
        if (is(w[4], QLatin1StringView("off")))
            return command(Verb::SetAudio, alias, &MediaCommand::audioOn, false);
        return std::nullopt;
    }
    if (w.size() == 5 && is(w[2], QLatin1StringView("time")) &&
        is(w[3], QLatin1StringView("format")) &&
        (is(w[4], QLatin1StringView("milliseconds")) || is(w[4], QLatin1StringView("ms"))))
        return command(Verb::SetTimeFormat, alias);
    return std::nullopt;
}

std::optional<MediaCommand> parsePlay(const QStringList &w, MediaAlias alias)
{
    // play A [from n]
    if (w.size() == 2)
        return command(Verb::Play, alias);
    if (w.size() != 4 || !is(w[2], QLatin1StringView("from")))
        return std::nullopt;
    // The limit is 2^40 ms, roughly 34 years. "from 0" is valid and differs from leaving "from"
    // out: it asks for the start of the file.
    const auto from = wholeNumber(w[3], qint64(1) << 40);
    if (!from)
        return std::nullopt;
    return command(Verb::Play, alias, &MediaCommand::fromMs, *from);
}

std::optional<MediaCommand> parseStatus(const QStringList &w, MediaAlias alias)
{
    if (w.size() != 3)
        return std::nullopt;
    if (is(w[2], QLatin1StringView("length")))
        return command(Verb::StatusLength, alias);
    if (is(w[2], QLatin1StringView("position")))
        return command(Verb::StatusPosition, alias);
    return std::nullopt;
}

std::optional<MediaCommand> parseUpdate(const QStringList &w, MediaAlias alias)
{
    // update VIDEO hdc n
    if (alias != MediaAlias::Video || w.size() != 4 || !is(w[2], QLatin1StringView("hdc")))
        return std::nullopt;
    const auto handle = wholeNumber(w[3], INT_MAX);
    if (!handle)
        return std::nullopt;
    return command(Verb::Update, alias, &MediaCommand::handle, static_cast<int>(*handle));
}

std::optional<MediaCommand> parseSetAudio(const QStringList &w, MediaAlias alias)
{
    // setaudio A volume to n; volumes above the scale are taken as its top.
    if (w.size() != 5 || !is(w[2], QLatin1StringView("volume")) ||
        !is(w[3], QLatin1StringView("to")))
        return std::nullopt;
    // The limit lies far above the scale so that 1500 can be lowered to 1000 rather than refused.
    // Beyond 2^40 the command is rejected.
    const auto volume = wholeNumber(w[4], qint64(1) << 40);
    if (!volume)
        return std::nullopt;
    // The minimum is taken in 64 bits before the cast; cast first, 4294967301 would typically wrap
    // to 5.
    return command(Verb::SetVolume, alias, &MediaCommand::volume,
                   static_cast<int>(std::min<qint64>(*volume, 1000)));
}

} // namespace

// Splits the text, picks a parser by its first word and returns that parser's answer. The parsers
// check the word count before indexing, and one word too many rejects the whole command.
std::optional<MediaCommand> parseMediaCommand(const QString &text)
{
    // Only the space character separates words; a tab stays part of its word.
    const QStringList w = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() < 2)
        return std::nullopt;
    const QString &verb = w[0];
    // Handled before the alias lookup, because the second word of "open" is a path and its alias
    // comes fourth.
    if (is(verb, QLatin1StringView("open")))
        return parseOpen(w);
    const auto alias = aliasOf(w[1]);
    if (!alias)
        return std::nullopt;
    // For verbs that take nothing but an alias: "pause VIDEO" passes, "pause VIDEO now" does not.
    const auto simple = [&](Verb v) -> std::optional<MediaCommand> {
        if (w.size() != 2)
            return std::nullopt;
        return command(v, *alias);
    };
    if (is(verb, QLatin1StringView("put")))
        return parsePut(w, *alias);
    if (is(verb, QLatin1StringView("set")))
        return parseSet(w, *alias);
    if (is(verb, QLatin1StringView("play")))
        return parsePlay(w, *alias);
    if (is(verb, QLatin1StringView("pause")))
        return simple(Verb::Pause);
    if (is(verb, QLatin1StringView("stop")))
        return simple(Verb::Stop);
    if (is(verb, QLatin1StringView("close")))
        return simple(Verb::Close);
    if (is(verb, QLatin1StringView("status")))
        return parseStatus(w, *alias);
    if (is(verb, QLatin1StringView("where"))) {
        if (*alias == MediaAlias::Video && w.size() == 3 && is(w[2], QLatin1StringView("source")))
            return command(Verb::WhereSource, *alias);
        return std::nullopt;
    }
    if (is(verb, QLatin1StringView("update")))
        return parseUpdate(w, *alias);
    if (is(verb, QLatin1StringView("setaudio")))
        return parseSetAudio(w, *alias);
    return std::nullopt;
}
