// Picture preparation and the frame of every transition: set-up, effect choice, the effect
// itself (show/transition.h), the advance of EffectNo and the common finish.

#include "platform/screen.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "show/pointers.h"
#include "show/transition.h"

void Form1::PreparePicture(PictureBox *target)
{
    Pic1->Move(Pic1->Left(), Pic1->Top(), ShowWidth, ShowHeight);
    target->Move(target->Left(), target->Top(), ShowWidth, ShowHeight);
    const QSize limit(twipsToPixelsX(ShowWidth), twipsToPixelsY(ShowHeight));
    const bool loaded = Pic1->LoadPicture(CurrentFile, limit);
    target->setPicture(QImage());
    const QSize natural = Pic1->PictureSize();
    if (!loaded || natural.isEmpty())
        return;
    // The aspect value compares the picture with the box it goes into: 1 when they match,
    // smaller for a wider picture, larger for a taller one.
    const double width = target->Width();
    const double height = target->Height();
    const double a = (double(natural.height()) / natural.width()) * (width / height);
    if (a < 0.9)
        target->PaintPicture(Pic1->Picture(), 0, (height - a * height) / 2, width, a * height);
    else if (a > 1.1)
        target->PaintPicture(Pic1->Picture(), (width - width / a) / 2, 0, width / a, height);
    else
        target->PaintPicture(Pic1->Picture(), 0, 0, width, height);
}

bool Form1::RunTransition(quint64 generation)
{
    Pic3->show();
    Pic3->raise();
    Pic2->setMouseIcon(cursorResource101());
    Timer2->setInterval(10);
    if (EffectChoice != 0)
        EffectNo = EffectChoice - 1;
    if (Check1->Value() != 1)
        EffectNo = 0;
    ShowInfoLine();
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
