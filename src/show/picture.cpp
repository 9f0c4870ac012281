// SPDX-License-Identifier: GPL-3.0-or-later
// Picture preparation and the frame of every transition: set-up, effect choice, the effect
// itself (show/transition.h), the advance of EffectNo and the common finish.

#include "app/module1.h"
#include "meta/filekinds.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/screen.h"
#include "platform/timeline.h"
#include "show/pictureprep.h"
#include "show/pointers.h"
#include "show/transition.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The size of a show box in device pixels, which the prepared frames are made for.
QSize deviceBox(const PictureBox *box, int showWidth, int showHeight)
{
    const qreal dpr = box->devicePixelRatioF();
    return {int(std::ceil(twipsToPixelsX(showWidth) * dpr - 1e-6)),
            int(std::ceil(twipsToPixelsY(showHeight) * dpr - 1e-6))};
}

} // namespace

PicturePreparer &Form1::preparer()
{
    if (!m_preparer)
        m_preparer = new PicturePreparer(this);
    return *m_preparer;
}

void Form1::PreparePicture(PictureBox *target)
{
    Pic1->Move(Pic1->Left(), Pic1->Top(), ShowWidth, ShowHeight);
    target->Move(target->Left(), target->Top(), ShowWidth, ShowHeight);
    // The frame is black with the picture placed by the aspect rule of the box's own shape;
    // usually it was prepared in the background while the previous picture was on screen. A
    // file that cannot be read gives no frame: the box shows its black background.
    // The panel gives the buffer box its own colour; in the show every box is black.
    if (target->BackColor() != QColor(Qt::black))
        target->setBackColor(Qt::black);
    const qreal dpr = target->devicePixelRatioF();
    const QImage frame = preparer().take(CurrentFile, deviceBox(target, ShowWidth, ShowHeight), dpr);
    if (frame.isNull() && m_unreadablePicture)
        m_unreadablePicture(CurrentFile);
    target->setPicture(frame);
}

void Form1::requestNextPicture()
{
    const int count = File1->ListCount();
    int next = ShowPos + 1;
    if (next >= count) {
        if (LoopC->Value() != 1 || isRenderedShow() || count == 0)
            return;
        next = 0;
    }
    const QString path = PictureFolder + File1->List(next);
    if (isVideoPath(path))
        return;
    preparer().request(path, deviceBox(Pic3, ShowWidth, ShowHeight), Pic3->devicePixelRatioF());
}

bool Form1::RunTransition(quint64 generation)
{
    // Pic3 goes above Pic2; a window effect shows it once it has its start geometry.
    Pic3->raise();
    Pic2->setMouseIcon(cursorResource101());
    Timer2->setInterval(10);
    if (EffectChoice != 0)
        EffectNo = EffectChoice - 1;
    if (Check1->Value() != 1)
        EffectNo = 0;
    ShowInfoLine();
    recordTimeline(TimelineEvent::Kind::Picture, QFileInfo(CurrentFile).fileName());
    const bool copyEffect = isCopyEffect(EffectNo);
    if (copyEffect) {
        // The copies go straight to the screen; the hidden buffer stays their source.
        Pic2->setAutoRedraw(false);
        Pic3->hide();
        Pic2->setStretchMode(PictureBox::StretchMode::ColorOnColor);
    }
    const QSize screen(twipsToPixelsX(ShowWidth), twipsToPixelsY(ShowHeight));
    const EffectFrame frame = effectFrame(ShowWidth, ShowHeight, screen.width(), screen.height());
    if (!runEffect(EffectNo, frame, {Pic1, Pic2, Pic3}, *Timer2,
                   [this, generation] { return isCurrent(generation); }))
        return false;
    EffectNo = (EffectNo + 1) % 26;
    Pic3->Move(Pic3->Left(), Pic3->Top(), ShowWidth, ShowHeight);
    Pic2->Move(Pic2->Left(), 0, ShowWidth, Pic2->Height());
    Pic3->setTop(0);
    if (copyEffect) {
        Pic2->setAutoRedraw(true);
    } else {
        Pic2->hide();
        if (!letEventsRun(generation))
            return false;
    }
    Pic2->setPicture(Pic3->Image());
    return true;
}
