// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/tiptext.h"

#include "meta/filekinds.h"
#include "meta/settingstext.h"
#include "platform/dateformats.h"
#include "platform/files.h"

#include <QStringList>

QString changeDateText(const QDateTime &modified)
{
    // The empty text for an invalid date makes thumbnailTipText() leave the line out.
    if (!modified.isValid())
        return {};
    return formatDateTime(modified, DateStyle::LongDate) + ", " +
           formatDateTime(modified, DateStyle::ShortTime);
}

QString thumbnailTipText(const QString &path, const QDateTime &modified, const QString &settings)
{
    QStringList lines;
    lines << displayName(FileTitle(path));
    lines << changeDateText(modified);
    const OverviewDisplay display = splitForDisplay(settings);
    lines << (isVideoPath(path) ? QStringLiteral("[Video]") : display.subtitle);
    // Only settings with a '*' get the lines on timing, date and music.
    if (settings.contains('*')) {
        QString timing;
        if (display.pause)
            timing = "Pause:" + *display.pause + "s    ";
        // Appended, so both share one line: pause 5 and effect 3 give "Pause:5s    nächster
        // Effekt:3". With neither, the line is empty.
        if (display.effect)
            timing += "nächster Effekt:" + *display.effect;
        lines << timing;
        if (display.date)
            lines << QStringLiteral("Datum anzeigen");
        if (display.music)
            lines << "Musik: " + *display.music;
    }
    // Empty lines go here in one step, whichever part above left them, so the tip shows no gaps.
    lines.removeAll(QString());
    return lines.join('\r');
}

QString plainTipText(const QDateTime &modified, const QString &settings)
{
    // The settings text takes precedence; the date appears only when there is none.
    if (!settings.isEmpty())
        return settings;
    return modified.isValid() ? formatDateTime(modified, DateStyle::LongDate) : QString();
}
