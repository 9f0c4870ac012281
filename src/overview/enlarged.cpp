// SPDX-License-Identifier: GPL-3.0-or-later
// The enlarged view and player of the overview: opening it, its buttons, the sound switch and
// the position display.

#include "overview/enlarged.h"

#include "app/module1.h"
#include "meta/filekinds.h"
#include "meta/pictures.h"
#include "meta/settingstext.h"
#include "overview/form2.h"
#include "overview/musicpanel.h"
#include "overview/thumbgrid.h"
#include "overview/tiptext.h"
#include "pictures/picturedecoder.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "platform/screen.h"

#include <QCheckBox>
#include <qdrawutil.h>
#include <QPainter>
#include <QPainterPath>

namespace {

// Carries out the enlarged view on the controls of Form2: it builds the bar, opens a picture or a
// video, answers clicks and closes the view. Opening first takes down the previous video and bar,
// then lays the controls out and either paints the decoded picture or drives a video with MCI
// commands under the alias VIDEO, which the buttons, Ton and Timer1 address too. m_viewSerial
// rises with every opening and closing, so an opening that finds it changed after DoEvents() gives
// up. buildEnlargedControls() has to run first, because the other methods use the entries of
// Command unchecked.
struct ButtonDesign
{
    const char *caption;
    QColor colour;
    double points;
    const char *tip;
};

// Indexed like Command: 0 to 3 are the player's buttons, 4 is the bar's background and 5 the
// information field, whose text setField() writes later.
const ButtonDesign Buttons[6] = {
    {"X", QColor(255, 0, 0), 8.25, "SCHLIESSEN"}, {"<<", QColor(255, 128, 0), 9.75, "ZURÜCK"},
    {"| |", QColor(255, 255, 0), 8.25, "PAUSE"},  {">", QColor(0, 255, 0), 9.75, "START"},
    {"", QColor(128, 128, 128), 8.25, ""},        {"", QColor(128, 128, 128), 8.25, ""},
};

const QColor TonColour(192, 192, 192);

// A graphical button: its background colour shows, raised, and sunken while pressed.
QString graphicalStyle(const QColor &colour)
{
    return QString("QPushButton { background-color: %1; color: black; border: 2px outset %2; }"
                   "QPushButton:pressed { border-style: inset; }"
                   "QPushButton:disabled { color: black; }")
        .arg(colour.name(), colour.lighter(130).name());
}

void applyFont(QWidget *widget, double points, bool bold)
{
    QFont font("MS Sans Serif");
    font.setPointSizeF(points);
    font.setBold(bold);
    widget->setFont(font);
}

// The images of Ton, 19 pixels square: a loudspeaker, with sound waves when the sound is on
// and crossed out when it is off.
void drawTonImage(QPainter &painter, bool soundOn)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath speaker;
    speaker.moveTo(2, 7);
    speaker.lineTo(5, 7);
    speaker.lineTo(10, 3);
    speaker.lineTo(10, 16);
    speaker.lineTo(5, 12);
    speaker.lineTo(2, 12);
    speaker.closeSubpath();
    painter.fillPath(speaker, Qt::black);
    if (soundOn) {
        painter.setPen(QPen(QColor(0, 96, 0), 1.6, Qt::SolidLine, Qt::RoundCap));
        // Angles count in sixteenths of a degree, anticlockwise from three o'clock: each arc runs
        // from -60 to +60 degrees and so opens away from the loudspeaker.
        painter.drawArc(QRectF(8, 6, 6, 7), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(7, 3, 10, 13), -60 * 16, 120 * 16);
    } else {
        painter.setPen(QPen(QColor(200, 0, 0), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(12, 6), QPointF(17, 13));
        painter.drawLine(QPointF(17, 6), QPointF(12, 13));
    }
}

// Paints Ton as a graphical check box: a button in its colour, raised when unchecked, sunken
// while checked or pressed, with the image of its state in the middle. The box keeps its own
// behaviour (clicks on its whole face, keys, tooltip); only its look is replaced.
class TonLook : public QObject
{
public:
    // The box is also the parent, so the filter is deleted together with the box it points to.
    explicit TonLook(QCheckBox *box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::Paint)
            return false;
        QPainter painter(m_box);
        const bool sunken = m_box->isChecked() || m_box->isDown();
        const QBrush face(TonColour);
        qDrawShadePanel(&painter, m_box->rect(), QPalette(TonColour), sunken, 2, &face);
        // Centres the 19-pixel image; the extra pixel right and down while sunken makes the image
        // move with the pressed face.
        const QPoint corner((m_box->width() - 19) / 2, (m_box->height() - 19) / 2);
        painter.translate(corner + (sunken ? QPoint(1, 1) : QPoint()));
        drawTonImage(painter, m_box->isChecked());
        // Reporting the paint event as handled keeps the box from drawing its normal look over
        // this one.
        return true;
    }

private:
    QCheckBox *m_box;
};

void placeAt(QWidget *widget, const QRectF &twips)
{
    placeTwips(widget, twips.left(), twips.top(), twips.width(), twips.height());
}

} // namespace

void ShowEnlarged()
{
    Form2::instance().showEnlargedView();
}

// Meant to run once, with Ton, Timer1 and Music already made: every run appends six buttons, and a
// button's place in Command is the index its click passes to Command_Click().
void Form2::buildEnlargedControls()
{
    for (int k = 0; k < 6; ++k) {
        auto *button = new CommandButton(QString::fromUtf8(Buttons[k].caption), this);
        button->setStyleSheet(graphicalStyle(Buttons[k].colour));
        applyFont(button, Buttons[k].points, k < 4);
        button->setToolTip(QString::fromUtf8(Buttons[k].tip));
        button->onClick = [this, k] { Command_Click(k); };
        button->hide();
        Command.append(button);
    }
    // The background takes no clicks; it only fills the bar behind the buttons.
    Command[4]->setEnabled(false);
    new TonLook(Ton);
    QObject::connect(Ton, &QCheckBox::clicked, this, [this] { Ton_Click(); });
    Timer1->onTick([this] { Timer1_Timer(); });
    // Above Pic3: the bar's background, then the buttons and Ton; the music panel stays on top.
    Command[4]->raise();
    for (int k : {0, 1, 2, 3, 5})
        Command[k]->raise();
    Ton->raise();
    Music->raise();
}

bool Form2::enlargedShown() const
{
    return !Pic3->isHidden();
}

// Opens the view for CurrentPicture, also over a view that is already open. Nothing happens while
// the window is hidden or when CurrentPicture lies outside the pictures.
void Form2::showEnlargedView()
{
    if (!isVisible() || CurrentPicture < 0 || CurrentPicture >= PictureCount)
        return;
    // Taken before any event can run: the later checks compare against these values, and the view
    // keeps its picture even if CurrentPicture changes meanwhile.
    const quint64 generation = m_generation;
    const quint64 view = ++m_viewSerial;
    const int index = CurrentPicture;
    const QString path = Pictures[index].FilePath;

    // The alias VIDEO has to be free before the next open. With no video open the commands have
    // nothing to act on, and their result is not looked at.
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    Timer1->setEnabled(false);
    for (CommandButton *button : Command)
        button->hide();
    Ton->hide();
    Pic3->Cls();
    setField(QString());

    const EnlargedLayout layout = enlargedLayout(pixelsToTwipsX(width()), pixelsToTwipsY(height()));
    const QRectF &pic3 = layout.pic3;
    Pic3->Move(pic3.left(), pic3.top(), pic3.width(), pic3.height());
    Pic3->show();
    // Lets the placed Pic3 appear before the decoding or the opening of the video takes its time.
    DoEvents();
    if (!isCurrent(generation) || view != m_viewSerial)
        return;
    for (int k = 0; k < 6; ++k)
        placeAt(Command[k], layout.command[k]);
    placeAt(Ton, layout.ton);
    // Common to both kinds of view; playEnlargedVideo() shows the remaining buttons and Ton once
    // the video has been started.
    for (int k : {0, 4, 5})
        Command[k]->show();

    if (isPicturePath(path))
        drawEnlargedPicture(index);
    else if (!playEnlargedVideo(path, generation, view))
        return;
    // Reached only by an opening that is still current. One that was given up must not disable the
    // thumbnails again after closeEnlarged() has enabled them.
    setThumbnailsEnabled(false);
}

void Form2::drawEnlargedPicture(int index)
{
    // Decoded straight at the size of Pic3 in device pixels, upright, by the aspect rule.
    const qreal dpr = Pic3->devicePixelRatioF();
    const QSize box = QSize(twipsToPixelsX(Pic3->Width()), twipsToPixelsY(Pic3->Height())) * dpr;
    const QImage picture = decodeForBox(Pictures[index].FilePath, box, Pic3->BackColor());
    // Set even when the decoding fails, so the next click on the field goes on to the file date.
    InfoMode = 1;
    if (picture.isNull())
        return;
    const QRect placed = pictureInCell(picture.size(), box);
    // The placement is in device pixels while PaintPicture() takes twips, hence the division: at a
    // ratio of 1.5, device pixel 30 is pixel 20 before the conversion to twips.
    Pic3->PaintPicture(
        picture, pixelsToTwipsX(1) * placed.x() / dpr, pixelsToTwipsY(1) * placed.y() / dpr,
        pixelsToTwipsX(1) * placed.width() / dpr, pixelsToTwipsY(1) * placed.height() / dpr);
    setField(beforeFirstStar(Pic[index]->toolTip()));
}

// Returns false only when the view was closed or replaced while events ran, and the caller must
// then leave the controls alone. A video that fails to open still gives true, so the bar with its
// close button appears.
bool Form2::playEnlargedVideo(const QString &path, quint64 generation, quint64 view)
{
    mciSendString("open " + shortPath(path) + " alias VIDEO parent " +
                  QString::number(Pic3->hWnd()) + " style child");
    // The video starts silent; the sound comes on at the end, and only if Ton is checked.
    mciSendString("set VIDEO audio all off");
    // The whole of Pic3; the media layer fits the picture in it, keeping the video's shape.
    const int w = twipsToPixelsX(Pic3->Width());
    const int h = twipsToPixelsY(Pic3->Height());
    mciSendString(" put VIDEO window at 0 0 " + QString::number(w) + " " + QString::number(h));
    DoEvents();
    if (!isCurrent(generation) || view != m_viewSerial)
        return false;
    // Must come before the length and position are asked for, since the texts made from both
    // replies assume milliseconds.
    mciSendString("set VIDEO time format milliseconds");
    QString reply;
    mciSendString("status VIDEO length", &reply);
    VideoLength = videoLengthText(reply);
    m_videoLengthKnown = videoLengthKnown(reply);
    mciSendString("play VIDEO");
    DoEvents();
    if (!isCurrent(generation) || view != m_viewSerial)
        return false;
    for (CommandButton *button : Command)
        button->show();
    Ton->show();
    Timer1->setEnabled(true);
    if (Ton->isChecked())
        mciSendString("set VIDEO audio all on");
    return true;
}

// ViewFile is brought up to date first, because switchInformation() reads the file's date and name
// from it. Index 4, the background, has no action.
void Form2::Command_Click(int index)
{
    if (CurrentPicture >= 0 && CurrentPicture < PictureCount)
        ViewFile = Pictures[CurrentPicture].FilePath;
    switch (index) {
    case 0:
        closeEnlarged();
        return;
    case 1:
        // Playing from 0 jumps to the start, and the pause right after it holds the video there.
        mciSendString("play VIDEO from 0");
        mciSendString("pause VIDEO");
        break;
    case 2:
        mciSendString("pause VIDEO");
        break;
    case 3:
        mciSendString("play VIDEO");
        break;
    case 5:
        switchInformation();
        break;
    default:
        break;
    }
    // Every click but the one on "X" ends with the focus on "X"; closing returns earlier because
    // it hides that button.
    Command[0]->setFocus();
}

// Gathers the input for nextInfo() and writes its mode and text back. Without a valid
// CurrentPicture the settings are empty, so the round passes over the subtitle.
void Form2::switchInformation()
{
    const QString settings = CurrentPicture >= 0 && CurrentPicture < PictureCount
                                 ? Pictures[CurrentPicture].Settings
                                 : QString();
    const InfoResult result =
        nextInfo({InfoMode, settings, changeDateText(fileStatus(ViewFile).lastModified),
                  displayName(FileTitle(ViewFile)), field()});
    InfoMode = result.mode;
    if (result.stopsPositionDisplay)
        Timer1->setEnabled(false);
    setField(result.text);
}

// The tip names what the next click will do, not the present state: "Ton aus" while the sound is
// on. The accessible name follows it.
void Form2::Ton_Click()
{
    if (Ton->isChecked()) {
        mciSendString("set VIDEO audio all on");
        Ton->setToolTip("Ton aus");
    } else {
        mciSendString("set VIDEO audio all off");
        Ton->setToolTip("Ton ein");
    }
    Ton->setAccessibleName(Ton->toolTip());
    Command[0]->setFocus();
}

void Form2::Timer1_Timer()
{
    QString reply;
    mciSendString("status VIDEO position", &reply);
    const QString position = positionText(reply);
    // No position without an open video: the field keeps what it shows.
    if (!position.isEmpty())
        setField(positionCaption(position, VideoLength, m_videoLengthKnown));
}

void Form2::setField(const QString &text)
{
    // A caption's "&" would mark a mnemonic; the field shows the text as it is.
    Command[5]->setText(QString(text).replace('&', "&&"));
}

// Undoes the doubling of setField(), so that nextInfo() can compare the shown text with the plain
// date text.
QString Form2::field() const
{
    return Command[5]->text().replace("&&", "&");
}

// Stops at the shorter of PictureCount and Pic, so a difference between the two does no harm.
void Form2::setThumbnailsEnabled(bool enabled)
{
    for (int i = 0; i < PictureCount && i < Pic.size(); ++i)
        Pic[i]->setEnabled(enabled);
}

void Form2::closeEnlarged()
{
    // Makes an opening that is still waiting in DoEvents() give up instead of showing its controls
    // again.
    ++m_viewSerial;
    Timer1->setEnabled(false);
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    for (CommandButton *button : Command)
        button->hide();
    Ton->hide();
    Pic3->hide();
    setThumbnailsEnabled(true);
}
