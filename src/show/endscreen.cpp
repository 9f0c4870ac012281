// SPDX-License-Identifier: GPL-3.0-or-later
// The end screen: "Ende", blue closing in from both sides, a fade from blue to black, and the
// music fading out. It waits for the user afterwards (keys and mouse, show/keys.cpp).

#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"
#include "platform/screen.h"

#include <QScreen>

void Form1::RunEndScreen(quint64 generation)
{
    Timer1->setEnabled(false);
    Timer5->setEnabled(false);
    ShowEnded = 1;
    Text1->hide();
    PlacePointer(showScreen()->geometry().topLeft());
    if (IsVideo == 1) {
        FreezeVideoFrame();
        if (!isCurrent(generation))
            return;
    }
    EOT->show();
    EOT->raise();
    Pic2->setFocus();
    Pic3->setPicture(QImage());
    if (!letEventsRun(generation))
        return;
    Sleep(1000);

    Pic2->setAutoRedraw(false);
    Pic3->setBackColor(QColor(0, 0, 255));
    // The sweep covers the show window itself, whatever screen it is on.
    const int w = twipsToPixelsX(ShowWidth);
    const int h = twipsToPixelsY(ShowHeight);
    const int strip = std::max(1, w / 200);
    for (int i = 0; i <= w / 2; ++i) {
        Pic2->BitBlt(i, 0, strip, h, *Pic3, i, 0);
        Pic2->BitBlt(w - i, 0, strip, h, *Pic3, i, 0);
        Pic2->presentNow();
        Sleep(10);
    }
    Pic3->show();
    EOT->raise();
    Pic2->hide();
    Pic3->setFocus();
    for (int c = 255; c >= 0; --c) {
        Pic3->setBackColor(QColor(0, 0, c));
        Sleep(10);
        if (!letEventsRun(generation))
            return;
    }
    EndPhase = 1;
    Sleep(1000);
    EOT->hide();
    if (!letEventsRun(generation))
        return;
    if (Musik->Value() == 1 && File2->ListCount() >= 1) {
        for (int v = MusicVolume; v >= 0; --v) {
            mciSendString("setaudio AUDIO volume to " + QString::number(v));
            if (!letEventsRun(generation))
                return;
            Sleep(40);
        }
    }
    EndPhase = 2;
}
