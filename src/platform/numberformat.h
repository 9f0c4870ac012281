// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's number format, as the program writes numbers for the user.
//
// formatNumber() writes a number the way the classic runtime turns a floating-point value into
// text: its shortest digits up to 15 significant ones, ASCII digits, no group separators, and
// the decimal separator of the system's locale (QLocale::system(), which follows LC_ALL,
// LC_NUMERIC and LANG): "12.3" on English systems, "12,3" on German ones.
//
// Tests pin the locale with setNumberLocale(); QLocale::setDefault() does not change it.

#include <QLocale>
#include <QString>

// The locale whose decimal separator is used from now on, instead of QLocale::system().
void setNumberLocale(const QLocale &locale);

[[nodiscard]] QString formatNumber(double value);
