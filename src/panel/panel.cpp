// The panel's own small handlers, in the form the show needs; the panel issue gives them
// their full behaviour (preview, rounded outline details, type-ahead).

#include "panel/form1.h"

#include "app/module1.h"
#include "platform/screen.h"
#include "edit/form3.h"
#include "platform/mci.h"

#include <QPainterPath>
#include <QRegion>

void Form1::MakePanelRegion()
{
    // FIXME: minimal outline; the panel issue sizes and shapes the window fully.
    const QSize size(twipsToPixelsX(PanelWidth), twipsToPixelsY(PanelHeight));
    resize(size);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 25, 25);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void Form1::UpdateFileCount()
{
    File1->Refresh();
    const int n = File1->ListCount();
    if (n == 0)
        File1->setToolTip("keine Bilder");
    else if (n == 1)
        File1->setToolTip("1 Datei (Vorschau: klicken)");
    else
        File1->setToolTip(QString::number(n) + " Dateien (Vorschau: klicken)");
}

void Form1::IntS_Change()
{
    IntT->setText(QString::number(61 - IntS->Value()));
}

void Form1::IntT_Change()
{
    if (IntT->Text().size() >= 3) {
        IntT->setText("");
        return;
    }
    const QString text = IntT->Text().trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit())
        ++digits;
    const int seconds = std::min(60, text.left(digits).toInt());
    // A pause of 0 would give 61, which the scroll bar refuses.
    (void)IntS->setValue(61 - seconds);
}

void Form1::Screen2_Click()
{
    SecondScreen = Screen2->Value();
}

void Form1::Drive1_Change()
{
    const QString root = Drive1->itemData(Drive1->currentIndex()).toString();
    if (!root.isEmpty() && !Dir1->Path().startsWith(root))
        (void)Dir1->setPath(root);
}

void Form1::Dir1_Change()
{
    File1->setPath(Dir1->Path());
    File2->setPath(Dir1->Path());
    MusicIndex = 0;
    Pic2->hide();
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    CurrentFile = Dir1->Path() + "/" + File1->List(0);
    UpdateFileCount();
    const bool any = File1->ListCount() > 0;
    Start->setEnabled(any);
    Run->setEnabled(any);
    if (any)
        File1->setListIndex(0);
    if (File2->ListCount() > 0) {
        Form3::instance().Mmusi->setEnabled(true);
        MusicList.clear();
        for (int i = 0; i < File2->ListCount(); ++i) {
            const QString name = File2->List(i);
            MusicList.append(name.at(0).isDigit() ? name : "   " + name);
        }
        MusicList.append(QString());
    }
}

void Form1::File1_Click()
{
    // FIXME: the preview comes with the panel issue; the show needs only the position.
    CurrentFile = Dir1->Path() + "/" + File1->List(File1->ListIndex());
    ListPos = File1->ListIndex();
    Start->setEnabled(true);
    Run->setEnabled(true);
}

void Form1::ENDE_Click()
{
    QuitProgram();
}
