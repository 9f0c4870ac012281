// SPDX-License-Identifier: GPL-3.0-or-later
// The control panel's handlers: the window outline, the pause time, the option boxes, the
// buttons beside the preview, and the information text.

#include "panel/form1.h"

#include "app/module1.h"
#include "overview/form2.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/screen.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace {

// The information text, one line per entry.
QStringList helpLines()
{
    return {
        "    Show:",
        "DOWN\t= Pause",
        "UP\t= weiter",
        "LEFT\t= zurück",
        "RIGHT\t= vor",
        "+\t= Musik lauter",
        "-\t= Musik leiser",
        ".\t= Musik stumm",
        "A..Z/#/?\t= Effekt wählen / alle / Infoanzeige",
        "1..9\t= Pausenzeit (Sek)",
        "ESC\t= beenden",
        "Maus links   = Pause + Zeiger ein / nächstes Bild",
        "Maus rechts = automatisch weiter",
        "",
        "    Vorschau:",
        "Maus links    = Bild verschieben (Drag&Drop) ",
        "Maus rechts = Bearbeiten-Menü",
        "",
        "    Hintergrundmusik:",
        "MP3-Dateien in das Bilderverzeichnis kopieren.",
        "Reihenfolge über Bearbeiten-Menü ändern.",
        "",
        QString("Fotoreel V %1.%2 für Linux")
            .arg(FOTOREEL_VERSION_MAJOR)
            .arg(FOTOREEL_VERSION_MINOR),
    };
}

} // namespace

QString Form1::helpText()
{
    return helpLines().join('\r');
}

void Form1::MakePanelRegion()
{
    // The panel has no title bar: the rounded outline is the whole window. On Wayland the mask
    // only limits where the window takes clicks, so the window is translucent there and the
    // panel paints its outline itself (PanelSurface). The attribute applies to the native window
    // made by the change of flags below (a show's window has other flags).
    setAttribute(Qt::WA_TranslucentBackground, isWayland());
    const Qt::WindowFlags panelFlags = Qt::Window | Qt::FramelessWindowHint;
    if (windowFlags() != panelFlags)
        setWindowFlags(panelFlags);
    const QSize size(twipsToPixelsX(PanelWidth), twipsToPixelsY(PanelHeight));
    resize(size);
    if (!m_panelPlaced) {
        // The first panel of the process opens in the middle of the screen.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(0, 0), size);
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        m_panelPlaced = true;
    }
    m_panelGeometry = QRect(pos(), size);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), PanelCornerRadius,
                           PanelCornerRadius);
    PanelRegion = QRegion(outline.toFillPolygon().toPolygon());
    setMask(PanelRegion);
}

void Form1::IntS_Change()
{
    IntT->setText(QString::number(61 - IntS->Value()));
}

void Form1::IntT_Change()
{
    if (IntT->Text().size() >= 3) {
        // Emptying the box runs this handler again, with nothing to take.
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

void Form1::CTRL_Click()
{
    if (File1->ListCount() < 2)
        return;
    for (Timer *timer : {Timer1, Timer2, Timer3, Timer4, Timer5})
        timer->setEnabled(false);
    PictureFolder = joinPath(Dir1->Path(), QString());
    RemoveTrayIcon();
    // The overview's build shows its window at once and hides the panel at its end.
    Form2::instance().Form_Load();
}

void Form1::Help_Click()
{
    (void)MsgBox(helpText(), vbInformation | vbOKOnly, " Fotoreel");
}

void Form1::ENDE_Click()
{
    QuitProgram();
}
