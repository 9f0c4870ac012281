// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's date and time formats, under the names the program uses for them.
//
//   LongDate     "long Date":  weekday, day, month name and year ("Mittwoch, 24. Dezember 2003")
//   ShortDate    "short date": day, month and year in digits ("24.12.2003")
//   LongTime     "long time":  hours, minutes and seconds ("18:30:00")
//   ShortTime    "short Time": hours and minutes ("18:30")
//   GeneralDate  the general date format: short date, a blank, long time
//
// The formats are those of the system locale (QLocale::system(), which follows LANG and
// LC_TIME), adjusted in two points to the Windows formats the program was written for: a
// two-digit year in the short date becomes four digits (a two-digit year cannot be read back
// unambiguously), and the long time carries no time-zone name.
//
// Tests pin the locale with setDateLocale(); QLocale::setDefault() does not change these
// formats, as it does not change QLocale::system().

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

enum class DateStyle
{
    LongDate,
    ShortDate,
    LongTime,
    ShortTime,
    GeneralDate
};

// The locale whose formats are used: QLocale::system() unless set.
[[nodiscard]] QLocale dateLocale();
void setDateLocale(const QLocale &locale);
// Back to the system locale.
void resetDateLocale();

// The QDateTime format string (see QLocale::toString) of a style in dateLocale().
[[nodiscard]] QString dateFormatPattern(DateStyle style);
// `value` in the given style; the date styles show only the date, the time styles only the
// time.
[[nodiscard]] QString formatDateTime(const QDateTime &value, DateStyle style);

// Reads a date written in one of dateLocale()'s date formats or as d.M.yyyy, d.M.yy or
// yyyy-M-d. A two-digit year is 1930 to 2029, as Windows reads it.
[[nodiscard]] std::optional<QDate> readDate(const QString &text);
// Reads a time written as H:mm:ss, H:mm or in one of dateLocale()'s time formats.
[[nodiscard]] std::optional<QTime> readTime(const QString &text);
// Reads a date, a blank and a time, in local time. The text is split at its first blank where
// the part before reads as a date and the rest as a time, so a short date with blanks of its
// own ("18 Dec 2026 23:30:00") reads as well as "24.12.2003 18:30:00".
[[nodiscard]] std::optional<QDateTime> readDateAndTime(const QString &text);
// Reads a date, optionally followed by a blank and a time (else midnight), in local time.
[[nodiscard]] std::optional<QDateTime> readDateTime(const QString &text);
