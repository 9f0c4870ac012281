// Picture preparation and the transition.
// FIXME: the transition is minimal until the effects issue: every change is a cut, paced by
// one step of Timer2, whatever effect letter is chosen; the pointer images are stock shapes.

#include "platform/screen.h"
#include "panel/form1.h"
#include "platform/events.h"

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
    Pic2->setMouseIcon(QCursor(Qt::SizeAllCursor));
    Timer2->setInterval(10);
    if (EffectChoice != 0)
        EffectNo = EffectChoice - 1;
    if (Check1->Value() != 1)
        EffectNo = 0;
    ShowInfoLine();
    // One paced step: wait for the pacing timer, "draw" (the full-size buffer already covers
    // the screen), arm the timer again.
    waitWhile([&] { return isCurrent(generation) && Timer2->Enabled(); });
    if (!isCurrent(generation))
        return false;
    Timer2->setEnabled(true);
    waitWhile([&] { return isCurrent(generation) && Timer2->Enabled(); });
    if (!isCurrent(generation))
        return false;
    EffectNo = (EffectNo + 1) % 26;
    Pic3->Move(0, 0, ShowWidth, ShowHeight);
    Pic2->Move(0, 0, ShowWidth, Pic2->Height());
    Pic2->hide();
    if (!letEventsRun(generation))
        return false;
    Pic2->setPicture(Pic3->Image());
    return true;
}
