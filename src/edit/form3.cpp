// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/form3.h"

#include "edit/dialogicons.h"
#include "panel/controls.h"
#include "platform/access.h"
#include "platform/look.h"
#include "platform/picturebox.h"
#include "platform/screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Sets three palette roles because widgets paint their background from different ones: labels and
// the form from Window, the text field from Base, buttons from Button. Labels paint no background
// by themselves, hence the auto fill.
void colour(QWidget *widget, const QColor &background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Button, background);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Lowers the label's font size in small steps until its caption, wrapped at blanks, fits the
// label: its size in twips was made for narrower fonts than the ones found here. A caption
// that fits keeps the window's font.
void fitCaption(QLabel *label)
{
    constexpr qreal Step = 0.25;
    constexpr qreal Smallest = 6;
    QFont font = label->font();
    // A font sized in pixels reports -1 points; the steps below count in points, so such a label
    // is left alone.
    if (font.pointSizeF() <= 0)
        return;
    const QRect room = label->contentsRect();
    const int flags = int(label->alignment()) | Qt::TextWordWrap;
    // Captures the font by reference, so every call measures the size the loop has reached.
    const auto fits = [&] {
        return room.contains(QFontMetrics(font).boundingRect(room, flags, label->text()));
    };
    if (fits())
        return;
    // The size is tested before each step, so it never drops below Smallest: 9 points go down to 6
    // in at most twelve steps. A caption too long even then keeps the last size tried.
    while (!fits() && font.pointSizeF() - Step >= Smallest)
        font.setPointSizeF(font.pointSizeF() - Step);
    label->setFont(font);
}

QLabel *label(QWidget *parent, const QString &caption, const QColor &background, double left,
              double top, double width, double height)
{
    auto *control = new QLabel(caption, parent);
    colour(control, background);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    control->setWordWrap(true);
    placeTwips(control, left, top, width, height);
    // Comes last because the fitting measures against the label's room and alignment, which the
    // lines above set.
    fitCaption(control);
    return control;
}

// A drop-down list that accepts only its entries.
QComboBox *list(QWidget *parent, const QColor &background, double left, double top, double width,
                double height)
{
    auto *control = new QComboBox(parent);
    control->setEditable(false);
    control->setMaxVisibleItems(16);
    colour(control, background);
    placeTwips(control, left, top, width, height);
    return control;
}

QPushButton *iconButton(QWidget *parent, const QIcon &icon, const QString &tip,
                        const QColor &background, double left, double top)
{
    auto *button = new QPushButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(twipsToPixelsX(480), twipsToPixelsY(480)));
    button->setToolTip(tip);
    colourButton(button, background);
    placeTwips(button, left, top, 495, 495);
    return button;
}

QLabel *arrow(QWidget *parent, const QPixmap &picture, double top)
{
    auto *image = new QLabel(parent);
    image->setPixmap(picture);
    // Lets clicks on the picture go through to the dialog beneath it.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeTwips(image, 0, top, 480, 480);
    return image;
}

} // namespace

Form3 &Form3::instance()
{
    // A pointer that is never deleted: the window is built once, on the first call, and no
    // destructor runs at process exit, when the application object may already be gone.
    static auto *form = new Form3;
    return *form;
}

// The order matters: the lists must exist before Form_Load fills them, and connectCommands needs
// the finished actions, buttons and title field. The null parent makes the form a window of its
// own.
Form3::Form3() : QWidget(nullptr, Qt::Tool)
{
    buildMenu();
    buildDialog();
    Form_Load();
    connectCommands();
}

void Form3::buildMenu()
{
    // Each entry is appended, so the order of the calls below is the order on screen. The menu is
    // a child of the form and goes with it.
    Mform = new QMenu("Menü", this);
    Mform->setPalette(programPalette());
    Mvor = item("Bild &vergrößern");
    Mfrei = item("Bild &freigeben", false);
    Msperr = item("Bild &sperren");
    Minf = item("Datei-&Info");
    Mdate = item("&Datum ändern");
    Mcapt = item("&Aufnahmedatum übernehmen");
    MbearMenu = Mform->addMenu("Bild &bearbeiten");
    // The submenu's own entry in Mform; hiding or disabling it does so for the whole submenu.
    Mbear = MbearMenu->menuAction();
    // A submenu is a separate window, and windows do not take over their parent's palette by
    // default, so it is set again here.
    MbearMenu->setPalette(programPalette());
    Mauf = MbearMenu->addAction("Programm starten");
    // Stays disabled until setEditor is given a path.
    Mauf->setEnabled(false);
    Mprog = MbearMenu->addAction("Programm auswählen");
    // A disabled line of hyphens, not a separator.
    Line1 = item(QString(36, '-'), false);
    Munt = item("&Titel / Pause / n.Effekt / Musik");
    Mopt = item("Bild-&Einstellungen anzeigen");
    Mdel = item("Bild &löschen");
    Msav = item("Änderungen speichern", false);
    Line2 = Mform->addSeparator();
    Mmusi = item("Musik bearbeiten", false);
    Mmin = item("Minibilder speichern");
    MminL = item("Minibilder löschen");
    Line3 = Mform->addSeparator();
    Mab = item("B&eenden (zurück)");
    Mform->setDefaultAction(Mab);
    Line4 = Mform->addSeparator();
    Mvideo = item("Als &Video speichern …");
}

QAction *Form3::item(const QString &caption, bool enabled)
{
    QAction *action = Mform->addAction(caption);
    action->setEnabled(enabled);
    return action;
}

void Form3::buildDialog()
{
    setWindowTitle("   Untertitel  bearbeiten");
    giveProgramLook(this, BackgroundColor);
    colour(this, BackgroundColor);
    setFixedSize(twipsToPixelsX(ClientWidth), twipsToPixelsY(ClientHeight));
    Label3 = label(this, "Titel:", {255, 255, 0}, 120, 480, 495, 255);
    UTT = new QLineEdit(this);
    UTT->setFont(QFont("Arial"));
    colour(UTT, {255, 255, 192});
    placeTwips(UTT, 720, 480, 4335, 285);
    Label4 = label(this, "Musik:", {192, 255, 192}, 120, 840, 615, 255);
    Combo3 = list(this, {192, 255, 192}, 720, 840, 4335, 315);
    Label1 = label(this, "Pause: (Sek)  ", {192, 255, 255}, 120, 1320, 615, 495);
    Combo1 = list(this, {128, 255, 255}, 720, 1320, 615, 315);
    Label2 = label(this, "nächster Effekt:", {255, 192, 255}, 1440, 1320, 735, 375);
    Combo2 = list(this, {255, 192, 255}, 2280, 1320, 615, 315);
    Check1 = new QCheckBox("Datum", this);
    colour(Check1, BackgroundColor);
    placeTwips(Check1, 3000, 1320, 975, 255);
    const qreal dpr = devicePixelRatioF();
    const int iconSize = twipsToPixelsX(480);
    CANCEL = iconButton(this, crossIcon(iconSize, dpr), "Abbruch", {255, 255, 0}, 4080, 1320);
    OK = iconButton(this, tickIcon(iconSize, dpr), "OK", {0, 255, 0}, 4560, 1320);
    Im1 = arrow(this, arrowPicture(iconSize, dpr, ArrowDirection::Up), 0);
    // The arrows use the strips above and below the fields: the upper one ends at 480 twips, where
    // the title row starts, and this one ends at 1800 + 480 = 2280, within the 2310 of
    // ClientHeight.
    Im2 = arrow(this, arrowPicture(iconSize, dpr, ArrowDirection::Down), 1800);
    m_blank = new PictureBox(this);
    // Hidden explicitly, as a child would otherwise appear together with the dialog.
    m_blank->hide();
    // The captions contain no ampersand, so the buddies add no shortcut keys; they tie each
    // caption to its field for assistive tools.
    Label3->setBuddy(UTT);
    Label4->setBuddy(Combo3);
    Label1->setBuddy(Combo1);
    Label2->setBuddy(Combo2);
    nameControlsForAccess(this);
}

void Form3::Form_Load()
{
    // With the blank entry first, an entry's index equals its seconds: "15" is at index 15, and
    // index 0 means no pause is chosen.
    Combo1->addItem(QString());
    for (int seconds = 1; seconds <= 60; ++seconds)
        Combo1->addItem(QString::number(seconds));
    // Index 0 is blank, 1 is " #" and the letters follow from 2, so " C" is at index 4. The
    // leading blank belongs to the entry's text, and a search by text has to include it.
    Combo2->addItem(QString());
    Combo2->addItem(" #");
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        Combo2->addItem(QString(" ") + QChar(letter));
}

void Form3::connectCommands()
{
    // The handlers take no argument, so the checked flag that triggered carries is dropped. Mbear
    // and the lines are left out, since they only open the submenu or divide the menu.
    const auto on = [this](QAction *action, void (Form3::*handler)()) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(Mvor, &Form3::Mvor_Click);
    on(Msperr, &Form3::Msperr_Click);
    on(Mfrei, &Form3::Mfrei_Click);
    on(Minf, &Form3::Minf_Click);
    on(Mdate, &Form3::Mdate_Click);
    on(Mcapt, &Form3::Mcapt_Click);
    on(Mauf, &Form3::Mauf_Click);
    on(Mprog, &Form3::Mprog_Click);
    on(Munt, &Form3::Munt_Click);
    on(Mopt, &Form3::Mopt_Click);
    on(Mdel, &Form3::Mdel_Click);
    on(Msav, &Form3::Msav_Click);
    on(Mmusi, &Form3::Mmusi_Click);
    on(Mmin, &Form3::Mmin_Click);
    on(MminL, &Form3::MminL_Click);
    on(Mab, &Form3::Mab_Click);
    on(Mvideo, &Form3::Mvideo_Click);
    connect(OK, &QPushButton::clicked, this, &Form3::OK_Click);
    connect(CANCEL, &QPushButton::clicked, this, &Form3::CANCEL_Click);
    // Return in the title field acts as OK. The form is a plain QWidget, which has no default
    // button as a QDialog does.
    connect(UTT, &QLineEdit::returnPressed, this, &Form3::OK_Click);
}

// Without a default branch the compiler can warn when a new MenuItem has no case. Each one needs
// its case, because applyMenuPlan uses the result without testing for null. Mprog, Line2 and Line3
// have none, so a plan cannot change them.
QAction *Form3::action(MenuItem item) const
{
    switch (item) {
    case MenuItem::Mvor:
        return Mvor;
    case MenuItem::Mfrei:
        return Mfrei;
    case MenuItem::Msperr:
        return Msperr;
    case MenuItem::Minf:
        return Minf;
    case MenuItem::Mdate:
        return Mdate;
    case MenuItem::Mcapt:
        return Mcapt;
    case MenuItem::Mbear:
        return Mbear;
    case MenuItem::Mauf:
        return Mauf;
    case MenuItem::Line1:
        return Line1;
    case MenuItem::Munt:
        return Munt;
    case MenuItem::Mopt:
        return Mopt;
    case MenuItem::Mdel:
        return Mdel;
    case MenuItem::Msav:
        return Msav;
    case MenuItem::Mmusi:
        return Mmusi;
    case MenuItem::Mmin:
        return Mmin;
    case MenuItem::MminL:
        return MminL;
    case MenuItem::Mab:
        return Mab;
    case MenuItem::Line4:
        return Line4;
    case MenuItem::Mvideo:
        return Mvideo;
    }
    return nullptr;
}

// Entries the plan does not name keep the state of the previous popup, so a plan must name
// whatever differs between the menus. If it names an entry twice, the later setting wins.
void Form3::applyMenuPlan(const MenuPlan &plan)
{
    for (const MenuSetting &setting : plan.visible)
        action(setting.item)->setVisible(setting.on);
    for (const MenuSetting &setting : plan.enabled)
        action(setting.item)->setEnabled(setting.on);
}

void Form3::PopupMenu(const QPoint &globalPosition)
{
    Mform->popup(globalPosition);
}

void Form3::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget does nothing on Escape, so the cancel is made here. Returning without the
    // base class leaves the event accepted, and it goes no further; other keys are passed on
    // below.
    if (event->key() == Qt::Key_Escape) {
        CANCEL_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form3::closeEvent(QCloseEvent *event)
{
    // Closing the dialog's window is its cancel; the window itself stays for the next use.
    closeDialog();
    // The base class accepts the event, so the close goes ahead after closeDialog has run.
    QWidget::closeEvent(event);
}
