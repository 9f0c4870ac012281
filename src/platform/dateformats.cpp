// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dateformats.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Turns dates and times into text and back in the formats of one locale, the system's unless a
// pinned one replaces it. Patterns are derived afresh from dateLocale() on each call, so pinning
// or resetting the locale takes effect at once. The readers try their patterns in order and take
// the first valid result, and the combined readers build on readDate and readTime.
std::optional<QLocale> &pinnedLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}

// Removes the time-zone field "t" (outside quoted text) and the blanks before it.
QString withoutTimeZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        // A doubled quote, which stands for a literal one, toggles twice and so leaves the state
        // unchanged.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            while (result.endsWith(QLatin1Char(' ')))
                result.chop(1);
            continue;
        }
        result.append(c);
    }
    // A zone at the front, as in "t HH:mm", leaves the blank after it, which only this trim
    // removes.
    return result.trimmed();
}

QString withFourDigitYear(QString format)
{
    // Matches a run of exactly two: "dd.MM.yy" becomes "dd.MM.yyyy", while "yyyy" stays as it is.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    return format.replace(twoDigitYear, QStringLiteral("yyyy"));
}

// Windows reads two-digit years as 1930 to 2029; Qt as 1900 to 1999.
QDate withWindowsCentury(QDate date, const QString &format)
{
    // With d.M.yy, "24.12.03" arrives as 1903 and becomes 2003, while "24.12.45" stays 1945. A
    // year read with a four-digit pattern is taken literally.
    if (!date.isValid() || format.contains(QLatin1String("yyyy")) || date.year() >= 1930)
        return date;
    return date.addYears(100);
}

} // namespace

QLocale dateLocale()
{
    return pinnedLocale().value_or(QLocale::system());
}

void setDateLocale(const QLocale &locale)
{
    pinnedLocale() = locale;
}

void resetDateLocale()
{
    pinnedLocale().reset();
}

QString dateFormatPattern(DateStyle style)
{
    const QLocale locale = dateLocale();
    switch (style) {
    case DateStyle::LongDate:
        return locale.dateFormat(QLocale::LongFormat);
    case DateStyle::ShortDate:
        return withFourDigitYear(locale.dateFormat(QLocale::ShortFormat));
    case DateStyle::LongTime:
        return withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    case DateStyle::ShortTime:
        return withoutTimeZone(locale.timeFormat(QLocale::ShortFormat));
    case DateStyle::GeneralDate:
        return dateFormatPattern(DateStyle::ShortDate) + QLatin1Char(' ') +
               dateFormatPattern(DateStyle::LongTime);
    }
    return {};
}

QString formatDateTime(const QDateTime &value, DateStyle style)
{
    return dateLocale().toString(value, dateFormatPattern(style));
}

std::optional<QDate> readDate(const QString &text)
{
    const QLocale locale = dateLocale();
    const QString trimmed = text.trimmed();
    const QStringList formats = {dateFormatPattern(DateStyle::ShortDate),
                                 locale.dateFormat(QLocale::ShortFormat),
                                 locale.dateFormat(QLocale::LongFormat),
                                 QStringLiteral("d.M.yyyy"),
                                 QStringLiteral("d.M.yy"),
                                 QStringLiteral("yyyy-M-d")};
    for (const QString &format : formats) {
        const QDate date = withWindowsCentury(locale.toDate(trimmed, format), format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

std::optional<QTime> readTime(const QString &text)
{
    const QLocale locale = dateLocale();
    const QString trimmed = text.trimmed();
    // "18:30" fails the first pattern for want of seconds and is read by the second.
    const QStringList formats = {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"),
                                 dateFormatPattern(DateStyle::LongTime),
                                 dateFormatPattern(DateStyle::ShortTime)};
    for (const QString &format : formats) {
        const QTime time = locale.toTime(trimmed, format);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

std::optional<QDateTime> readDateAndTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (qsizetype blank = trimmed.indexOf(u' '); blank >= 0;
         blank = trimmed.indexOf(u' ', blank + 1)) {
        // A date without a valid time after it does not end the search; the next blank is tried.
        // Extra blanks before the time do no harm, as readTime trims its text.
        const std::optional<QDate> date = readDate(trimmed.left(blank));
        if (!date)
            continue;
        if (const std::optional<QTime> time = readTime(trimmed.mid(blank + 1)))
            return QDateTime(*date, *time);
    }
    return std::nullopt;
}

std::optional<QDateTime> readDateTime(const QString &text)
{
    // The whole text is tried as a date first, so a date with blanks of its own is not split.
    if (const std::optional<QDate> date = readDate(text))
        return QDateTime(*date, QTime(0, 0));
    return readDateAndTime(text);
}
