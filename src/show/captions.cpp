// Captions and the information line.
// FIXME: ApplyPictureEntry and Timer3_Timer are minimal until the captions and metadata
// issues: no metadata file is read yet, so a picture brings no subtitle, pause, effect, music
// request or date line.

#include "meta/settingstext.h"

#include "platform/screen.h"
#include "panel/form1.h"

#include <QFontMetrics>

void Form1::ApplyPictureEntry(int mode)
{
    if (mode == 2)
        return;
    // Keeps a clean copy of the screen, which the caption timer restores.
    Pic3->setPicture(Pic2->Image());
}

void Form1::ShowInfoLine()
{
    const QString text = FileTitle(CurrentFile) + " (" + QChar(65 + EffectNo) + ")";
    const int width = qRound(QFontMetrics(font()).horizontalAdvance(text) * 1.4);
    Text1->setText(text);
    Text1->setGeometry(twipsToPixelsX(ShowWidth) - width, 0, width, Text1->height());
    Text1->raise();
}

void Form1::Timer3_Timer()
{
    UT->hide();
    Timer3->setEnabled(false);
    Pic2->setPicture(Pic3->Image());
}
