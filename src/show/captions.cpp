// SPDX-License-Identifier: GPL-3.0-or-later
// Captions and the information line: what a picture's line of the metadata file does in the
// show, the subtitle bar sliding away, the date line, and the information box.

#include "show/captions.h"

#include "meta/metafile.h"
#include "meta/settingstext.h"
#include "panel/form1.h"
#include "platform/dateformats.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/filetimes.h"
#include "platform/screen.h"

#include <QFontMetrics>

namespace {

// The caption set on screen. Every mode-1 entry (new captions and a new clean copy of the
// screen) takes the next number, so the subtitle slide, which lets events run, can tell that
// a tick replaced its captions meanwhile. The main window is one object for the whole
// process, so one counter serves it.
quint64 g_captionSet = 0;

// The date line: nine black copies around the cyan one give the letters an outline. Offsets
// are in twips, about one and two pixels.
void drawDateLine(PictureBox &box, const QString &text, double x0)
{
    box.setFontSize(16);
    box.setFontBold(true);
    const double offsets[] = {0, 20, 40};
    box.setForeColor(Qt::black);
    for (double dx : offsets) {
        for (double dy : offsets) {
            box.setCurrentX(x0 + dx);
            box.setCurrentY(dy);
            box.Print(text);
        }
    }
    box.setForeColor(QColor(0, 255, 255));
    box.setCurrentX(x0 + 20);
    box.setCurrentY(20);
    box.Print(text);
}

} // namespace

std::optional<QString> dateLineText(const QString &path)
{
    const std::optional<FileTimes> times = readFileTimes(path);
    if (!times || !times->lastWriteTime.isValid())
        return std::nullopt;
    return formatDateTime(times->lastWriteTime, DateStyle::LongDate);
}

void Form1::ApplyPictureEntry(int mode)
{
    const ShowSettings settings = readShowSettings(Dir1->Path(), CurrentFile);
    if (mode == 2 && settings.music)
        MusicRequest = *settings.music;
    // A picture that stopped the music leaves the box grey (2); its request still passes.
    if (!MusicRequest.isEmpty() && Musik->Value() != 0) {
        Timer5->setEnabled(false);
        MusicEndTime = 0;
        Timer5->setInterval(1);
        Timer5->setEnabled(true);
    }
    if (mode == 2)
        return;

    ++g_captionSet;
    if (settings.hasSubtitle()) {
        const int top = twipsToPixelsY(ShowHeight) - 2 * UT->height();
        UT->move(UT->x(), top);
        UT->setText(settings.subtitle);
        // A subtitle wider than the bar shows its beginning.
        UT->setCursorPosition(0);
        UT->show();
        UT->raise();
        Timer3->setEnabled(true);
    }
    if (const std::optional<int> milliseconds = settings.pauseMilliseconds()) {
        Timer1->setEnabled(false);
        if (ShowState == 2) {
            Timer1->setInterval(*milliseconds);
            Timer1->setEnabled(true);
        }
    }
    // A character that is no effect code keeps the current choice.
    if (const std::optional<int> choice = settings.effectChoice())
        EffectChoice = *choice;

    Pic3->setPicture(Pic2->Image());
    if (ShowState >= 1 && (settings.date || ShowFN->Value() == 1)) {
        const std::optional<QString> text = dateLineText(CurrentFile);
        if (!text)
            return;
        Timer3->setEnabled(true);
        // Half the screen minus the width in the window's small font: the 16 pt letters are
        // about twice as wide, so this puts the line roughly in the middle.
        const double x0 =
            ShowWidth / 2.0 - pixelsToTwipsX(QFontMetrics(font()).horizontalAdvance(*text));
        drawDateLine(*Pic2, *text, x0);
    }
}

void Form1::ShowInfoLine()
{
    const QString text = displayName(FileTitle(CurrentFile)) + " (" + QChar(65 + EffectNo) + ")";
    const int width = qRound(QFontMetrics(font()).horizontalAdvance(text) * 1.4);
    Text1->setText(text);
    Text1->setGeometry(twipsToPixelsX(ShowWidth) - width, 0, width, Text1->height());
    Text1->raise();
}

void Form1::Timer3_Timer()
{
    const quint64 generation = m_generation;
    const quint64 captions = g_captionSet;
    // A tick that runs inside the slide's waits hides the bar and lays out its own captions;
    // the slide then leaves them alone, and the screen is the tick's.
    const auto replaced = [&] {
        return !isCurrent(generation) || captions != g_captionSet || !Timer3->Enabled();
    };
    const double barHeight = pixelsToTwipsY(UT->height());
    const double step = ShowHeight / 100.0;
    if (step > 0) {
        for (double y = ShowHeight - 2 * barHeight; y <= ShowHeight; y += step) {
            UT->move(UT->x(), twipsToPixelsY(y));
            if (!letEventsRun(generation) || replaced())
                return;
            Sleep(30);
        }
    }
    UT->hide();
    Timer3->setEnabled(false);
    Pic2->setPicture(Pic3->Image());
}
