// SPDX-License-Identifier: GPL-3.0-or-later
// The system's number format.

#include "platform/numberformat.h"

#include <optional>

namespace {

std::optional<QLocale> &pinnedLocale()
{
    static std::optional<QLocale> locale;
    return locale;
}

// The locale whose decimal separator is used: QLocale::system() unless set.
QLocale numberLocale()
{
    return pinnedLocale().value_or(QLocale::system());
}

} // namespace

void setNumberLocale(const QLocale &locale)
{
    pinnedLocale() = locale;
}

QString formatNumber(double value)
{
    // The C locale gives ASCII digits without grouping; only the separator is the system's.
    QString text = QString::number(value, 'g', 15);
    const QString separator = numberLocale().decimalPoint();
    if (separator != QLatin1String("."))
        text.replace(QLatin1Char('.'), separator);
    return text;
}
