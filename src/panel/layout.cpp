// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the main window at their design positions (twips).

#include "panel/form1.h"

#include "meta/filekinds.h"
#include "panel/artwork.h"
#include "panel/paneldrag.h"
#include "platform/look.h"
#include "platform/screen.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <type_traits>

namespace {

// Takes twips, sets the tip and hands the same control back, so creating, placing and storing it
// fit in one expression. The type is kept, so the result can go straight into the typed members of
// Form1.
template <typename Control>
Control *placed(Control *control, double left, double top, double width, double height,
                const QString &tip = {})
{
    // Decided at compile time: the other branch is not instantiated, so only a picture box needs
    // to have Move().
    if constexpr (std::is_base_of_v<PictureBox, Control>)
        control->Move(left, top, width, height);
    else
        placeTwips(control, left, top, width, height);
    control->setToolTip(tip);
    return control;
}

// A text box used as a display: it starts hidden, cannot be edited, and neither Tab nor a click
// gives it the keyboard focus. The caller still has to place it.
TextBox *showText(QWidget *surface, const QString &family, double points, const QColor &back,
                  const QColor &fore)
{
    auto *box = new TextBox(surface);
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(true);
    box->setFont(font);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignCenter);
    box->setFrame(false);
    box->setFocusPolicy(Qt::NoFocus);
    // name() yields the "#rrggbb" form a style sheet takes: QColor(64, 64, 64) becomes #404040 and
    // QColor(255, 255, 0) becomes #ffff00.
    box->setStyleSheet(
        QString("QLineEdit { background: %1; color: %2; }").arg(back.name(), fore.name()));
    box->hide();
    return box;
}

} // namespace

PanelSurface::PanelSurface(QWidget *parent) : QWidget(parent)
{
    giveProgramLook(this);
}

// Three cases: without a mask the whole widget is filled and gets no rim; with a mask on an opaque
// window it is filled too, since the mask cuts the corners; on a translucent window only the
// rounded shape is filled. The last two then get the rim.
void PanelSurface::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // A show clears the outline: the background then fills the window.
    const bool outlined = !window()->mask().isEmpty();
    if (!outlined || !window()->testAttribute(Qt::WA_TranslucentBackground)) {
        painter.fillRect(rect(), palette().window());
        if (!outlined)
            return;
    } else {
        // Where the mask does not cut the window (Wayland), the window is translucent and the
        // background is painted inside the rounded outline only.
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), PanelCornerRadius, PanelCornerRadius);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outline, palette().window());
    }
    // The rounded outline gets a thin rim, so the panel stands out from what lies behind it.
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 2 wide reaches 1 to either side of its path. Moving the path in by 1 keeps the whole
    // rim inside the widget, and the radius shrinks with it, from 25 to 24.
    painter.setPen(QPen(QColor(0x1d, 0x2b, 0x4f), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 24, 24);
}

// By default Qt's Tab order follows the order of creation, so moving a block here also changes how
// the keyboard walks through the panel.
void Form1::buildPanelControls(QWidget *s)
{
    auto *drag = new PanelDrag(this, s);
    s->installEventFilter(drag);
    Label1 = placed(new Label("Fotoreel", s), 1080, 120, 3345, 1005);
    QFont title("Comic Sans MS");
    title.setPointSize(36);
    title.setBold(true);
    Label1->setFont(title);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet("color: #1d2b4f;");
    // The label covers part of the surface and receives the mouse there first, so it needs the
    // filter as well.
    Label1->installEventFilter(drag);
    Pic3 = placed(new PictureBox(s), 240, 240, 720, 720);
    // The picture box keeps no transparency: the picture is laid onto the panel colour.
    const QColor panelColour = s->palette().color(QPalette::Window);
    QImage program = programPicture(Pic3->width(), devicePixelRatioF());
    QImage flat(program.size(), QImage::Format_RGB32);
    // size() counts device pixels, so the copy needs the same ratio: at ratio 2 a picture 96
    // pixels wide is drawn 48 units wide and would otherwise fill only a quarter of the copy.
    flat.setDevicePixelRatio(program.devicePixelRatio());
    flat.fill(panelColour);
    // The temporary painter ends with this statement, so the image is finished before it is handed
    // on.
    QPainter(&flat).drawImage(QPointF(0, 0), program);
    Pic3->setBackColor(panelColour);
    Pic3->setPicture(flat);
    Pic3->setMouseTracking(true);
    Pic3->setAccessibleName("Fotoreel");
    Drive1 = placed(new DriveListBox(s), 240, 1200, 2175, 315, "Laufwerk");
    Dir1 = placed(new DirListBox(s), 240, 1560, 2175, 1440, "Ordner");
    File1 = placed(new FileListBox(allKindsPattern(), s), 2520, 1200, 2175, 1650, "Bilder");
    File1->setHidden(File1Hidden);
    const QString types[] = {"&alle", "&jpg", "m&pg"};
    const QString typeTips[] = {"Bilder und Videos", "nur Bilder", "nur Videos"};
    // After a reload the list still holds the buttons of the previous window; index i must mean
    // the new ones, as Typ_Click picks its pattern by it.
    Typ.clear();
    for (int i = 0; i < 3; ++i)
        Typ.append(
            placed(new OptionButton(types[i], s), 2760 + 600 * i, 2880, 615, 255, typeTips[i]));
    Typ[0]->setValue(true);
    // While PreviewW is still 0, File1_Click takes the preview box from this geometry. Those
    // values outlive a reload, and later previews are fitted into them.
    Pic2 = placed(new PictureBox(s), 4800, 360, 3495, 2775);
    Pic2->hide();
    Pic2->setAccessibleName("Vorschau");
    // The bar runs opposite to the pause: IntS_Change shows 61 minus the value, so 56 here belongs
    // to the "5" in IntT below.
    IntS = placed(new ScrollBar(1, 60, 56, s), 240, 3240, 255, 255);
    IntS->setAccessibleName("Pausenzeit");
    IntT = placed(new TextBox(s), 480, 3240, 375, 285, "Pausenzeit");
    IntT->setText("5");
    Label2 = placed(new Label("&Sek", s), 885, 3240, 375, 255);
    Label2->setBuddy(IntT);
    Check1 =
        placed(new CheckBox("&Effekte", s), 240, 3600, 1335, 255, "Überblend-Effekte wechseln");
    Check1->setValue(1);
    ShowFN =
        placed(new CheckBox("&Datum", s), 1560, 3360, 855, 255, "Datum und Zeit bei Show anzeigen");
    LoopC = placed(new CheckBox("E&ndlos", s), 1560, 3600, 1095, 255, "Diashow wiederholen");
    MUTE = placed(new CheckBox("&Video-Ton", s), 2760, 3360, 1095, 255, "Ton bei Videos");
    MUTE->setValue(1);
    Musik = placed(new CheckBox("&Musik", s), 2760, 3600, 735, 255, "Hintergrund-Musik");
    Musik->setValue(1);
    Screen2 = placed(new CheckBox("=>", s), 3960, 3600, 615, 255, "Diashow auf 2. Schirm starten");
    Help = placed(new CommandButton("?", s), 3960, 3240, 255, 255, "Info");
    CTRL = placed(new CommandButton("", s), 4320, 3240, 255, 255, "Übersicht / beearbeiten");
    Start = placed(new CommandButton("&Load", s), 4800, 3240, 1095, 375,
                   "Bild laden (weiter mit <SPACE>)");
    Run = placed(new CommandButton("&Run", s), 4800, 3600, 1095, 375, "Dia-Show starten");
    Start->setEnabled(false);
    Run->setEnabled(false);
    CTRL->setIcon(QIcon(QPixmap::fromImage(overviewPicture(13, devicePixelRatioF()))));
    CTRL->setIconSize(QSize(13, 13));
    Frame1 = placed(new Frame("Se&t", s), 5985, 3165, 1170, 795);
    Option1.clear();
    // Two columns and two rows, counted from the corner of Frame1: i = 3 is the button "4" at 90 +
    // 540 = 630 and 240 + 255 = 495.
    for (int i = 0; i < 4; ++i)
        Option1.append(placed(new OptionButton("&" + QString::number(i + 1), Frame1),
                              90 + 540 * (i % 2), 240 + 255 * (i / 2), 495, 255));
    for (OptionButton *button : std::as_const(Option1))
        button->setEveryTabStop(true);
    SAVE = placed(new CommandButton("", s), 7200, 3360, 495, 495, "Einstellungen speichern");
    SAVE->setIcon(QIcon(QPixmap::fromImage(savePicture(24, devicePixelRatioF()))));
    SAVE->setIconSize(QSize(24, 24));
    // The quit image is a flat button, so that the keyboard reaches it as well.
    ENDE = placed(new CommandButton("", s), 7800, 3360, 495, 495, "Programm beenden");
    ENDE->setFlat(true);
    // The picture is drawn as wide as the button, so the button must have been placed before.
    ENDE->setIcon(QIcon(QPixmap::fromImage(quitPicture(ENDE->width(), devicePixelRatioF()))));
    ENDE->setIconSize(ENDE->size());
    ENDE->setCursor(Qt::PointingHandCursor);
}

// Runs after buildPanelControls, because the loop at its end uses Pic2 and Pic3.
void Form1::buildShowControls(QWidget *s)
{
    // Also serves the panel: showPicturePreview puts the decoded picture here and paints Pic2 from
    // it.
    Pic1 = new PictureBox(s);
    Pic1->hide();
    File2 = new FileListBox("*.mp3", s);
    File2->hide();
    UT = placed(showText(s, "Comic Sans MS", 18, QColor(64, 64, 64), QColor(255, 255, 0)), 0, 0,
                9000, 495, "Untertitel");
    Text1 = placed(showText(s, "MS Sans Serif", 8.25, QColor(255, 0, 0), QColor(255, 255, 0)), 0, 0,
                   3000, 285);
    EOT = placed(showText(s, "Comic Sans MS", 48, QColor(0, 0, 0), QColor(255, 0, 0)), 0, 0, 3495,
                 1215);
    QFont ende = EOT->font();
    ende.setItalic(true);
    EOT->setFont(ende);
    EOT->setText("Ende");
    EOT->setCursor(Qt::ArrowCursor);
    for (QWidget *box : {static_cast<QWidget *>(Pic2), static_cast<QWidget *>(Pic3)})
        box->setFocusPolicy(Qt::StrongFocus);
}

// Needs every control to exist already. The handlers sit on the controls themselves, so newly
// built controls have to be connected again.
void Form1::connectHandlers()
{
    Start->onClick = [this] { Start_Click(); };
    Run->onClick = [this] { Run_Click(); };
    // This handler and the next set each other's control and settle on the same value: 56 writes
    // "5", and "5" gives 61 - 5 = 56 again.
    IntS->onChange = [this] { IntS_Change(); };
    IntT->onChange = [this] { IntT_Change(); };
    Screen2->onClick = [this] { Screen2_Click(); };
    Musik->onClick = [this] { Musik_Click(); };
    Drive1->onChange = [this] { Drive1_Change(); };
    Dir1->onClick = [this] { Dir1_Click(); };
    Dir1->onChange = [this] { Dir1_Change(); };
    File1->onClick = [this] { File1_Click(); };
    // The index is captured by value, so each button keeps its own number after the loop has
    // ended.
    for (int i = 0; i < Typ.size(); ++i)
        Typ[i]->onClick = [this, i] { Typ_Click(i); };
    Help->onClick = [this] { Help_Click(); };
    CTRL->onClick = [this] { CTRL_Click(); };
    SAVE->onClick = [this] { SAVE_Click(); };
    ENDE->onClick = [this] { ENDE_Click(); };
    for (int i = 0; i < Option1.size(); ++i)
        Option1[i]->onMouseDown = [this, i](int) { Option1_MouseDown(i); };
}
