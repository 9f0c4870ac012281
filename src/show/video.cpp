// SPDX-License-Identifier: GPL-3.0-or-later
// Video in the show surface.

#include "panel/form1.h"
#include "platform/mci.h"
#include "platform/screen.h"

// Plays a video in the show surface through command strings sent to the alias VIDEO. OpenVideo
// opens it as a child window of Pic2 and starts it, StartVideoTiming turns its length into the
// interval of Timer1, and FreezeVideoFrame puts the current frame into the picture boxes and
// closes the alias, so the last two need OpenVideo first. Where events are let run, the
// m_generation taken at entry is passed along, and a false answer keeps the method from touching
// the boxes again.
void Form1::OpenVideo()
{
    const quint64 generation = m_generation;
    // Frees the alias if an earlier video still holds it.
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    mciSendString("open " + shortPath(CurrentFile) + " alias VIDEO parent " +
                  QString::number(Pic2->hWnd()) + " style child");
    // Silent until StartVideoTiming, which turns the sound on if MUTE is 1.
    mciSendString("set VIDEO audio all off");
    const int w = twipsToPixelsX(Pic2->Width());
    const int h = twipsToPixelsY(Pic2->Height());
    mciSendString(" put VIDEO window at 0 0 " + QString::number(w) + " " + QString::number(h));
    if (!letEventsRun(generation))
        return;
    mciSendString("play VIDEO");
    (void)letEventsRun(generation);
}

void Form1::StartVideoTiming()
{
    mciSendString("set VIDEO time format milliseconds");
    QString reply;
    mciSendString("status VIDEO length", &reply);
    bool ok = false;
    const long length = reply.trimmed().toLong(&ok);
    // Without a length (the file did not open) the step keeps the pause it has.
    if (ok && length > 0)
        Timer1->setInterval(static_cast<int>(std::min<long>(length, 24L * 3600 * 1000)));
    if (MUTE->Value() == 1)
        mciSendString("set VIDEO audio all on");
}

void Form1::FreezeVideoFrame()
{
    const quint64 generation = m_generation;
    IsVideo = 0;
    QString reply;
    mciSendString("where VIDEO source", &reply);
    const QStringList numbers = reply.trimmed().split(' ');
    const int width = numbers.size() >= 4 ? numbers[2].toInt() : 0;
    const int height = numbers.size() >= 4 ? numbers[3].toInt() : 0;
    if (width > 0 && height > 0) {
        Pic1->Move(Pic1->Left(), Pic1->Top(), pixelsToTwipsX(width), pixelsToTwipsY(height));
        mciSendString("update VIDEO hdc " + QString::number(Pic1->hDC()));
        if (!letEventsRun(generation))
            return;
        // The frame keeps the shape the playing video had: fitted and centred in Pic2, on
        // black, as the media layer shows it.
        const QSizeF fitted = QSizeF(pixelsToTwipsX(width), pixelsToTwipsY(height))
                                  .scaled(QSizeF(Pic2->Width(), Pic2->Height()), Qt::KeepAspectRatio);
        // The picture before the video lies under the frame that covers the whole box and is
        // not seen again. Both boxes let go of it first, so the black is not drawn into a copy
        // of it and its memory is free while the still frame is made.
        Pic3->setPicture(QImage());
        Pic2->setPicture(QImage());
        Pic2->Line(0, 0, Pic2->Width(), Pic2->Height(), Qt::black, true, true);
        Pic2->PaintPicture(Pic1->Image(), (Pic2->Width() - fitted.width()) / 2,
                           (Pic2->Height() - fitted.height()) / 2, fitted.width(), fitted.height());
        if (!letEventsRun(generation))
            return;
    }
    Pic3->setPicture(Pic2->Image());
    Pic3->show();
    Pic2->hide();
    if (!letEventsRun(generation))
        return;
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    Pic2->show();
    Pic3->hide();
    (void)letEventsRun(generation);
}
