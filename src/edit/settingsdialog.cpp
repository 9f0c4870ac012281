// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog of one picture (Munt, OK, CANCEL) and the settings display on the
// thumbnails (Mopt).

#include "edit/dialogplacement.h"
#include "edit/form3.h"
#include "meta/filekinds.h"
#include "meta/pictures.h"
#include "meta/settingstext.h"
#include "overview/form2.h"
#include "overview/musictitles.h"
#include "panel/controls.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>

namespace {

// Serves both as the last entry of Combo3 and as the music value that showSettings compares
// against, so the two cannot drift apart.
const QString MusicStop = QStringLiteral("<");

const QColor ShadowColor(50, 50, 50);
const QColor DateColor(255, 0, 0);
const QColor NameColor(255, 255, 0);
const QColor SubtitleColor(0, 255, 0);
const QColor FieldsColor(0, 255, 255);
const QColor MusicColor(255, 0, 255);

// Placement is computed in twips; the width and height are converted with the same per-axis
// factors as the position.
QRectF twipsRect(const QRect &pixels)
{
    return {pixelsToTwipsX(pixels.x()), pixelsToTwipsY(pixels.y()), pixelsToTwipsX(pixels.width()),
            pixelsToTwipsY(pixels.height())};
}

// The line of pause, effect and date flag the display prints: the raw characters the text
// holds, as the tooltips show them.
QString fieldsLine(const OverviewDisplay &display)
{
    // An unset part adds neither text nor gap: pause 5, effect A and the date flag give "5  A *D",
    // the date flag alone gives "*D".
    QString line;
    if (display.pause)
        line += *display.pause + QLatin1String("  ");
    if (display.effect)
        line += *display.effect + QLatin1Char(' ');
    if (display.date)
        line += QLatin1String("*D");
    return line;
}

// Returns the first match, or -1 if the path is no longer in the list. The loop stops at the
// smaller of PictureCount and the array size, so a difference between the two cannot read past the
// end.
int indexOfPicture(const QString &path)
{
    for (int i = 0; i < PictureCount && i < Pictures.size(); ++i)
        if (Pictures[i].FilePath == path)
            return i;
    return -1;
}

} // namespace

// Combo3 must be filled before showSettings selects an entry in it, which is why the settings are
// loaded last.
void Form3::Munt_Click()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    Check1->setChecked(false);
    fillMusicList();
    placeBesideThumbnail(index);
    setWindowTitle("   Untertitel/Pause/Musik  bearbeiten  (Bild " + QString::number(index + 1) +
                   ")");
    // The path is kept rather than the index, so that OK_Click can look the picture up again if
    // the list has changed meanwhile.
    m_dialogPath = Pictures[index].FilePath;
    show();
    raise();
    activateWindow();
    showSettings(Pictures[index].Settings);
}

// Entry 0 is blank for no music, file i sits at entry i + 1, and "<" comes last. showSettings
// relies on this offset.
void Form3::fillMusicList()
{
    const FileListBox &file2 = *Form1::instance().File2;
    // A folder without music offers none, not the titles of a folder opened before.
    Combo3->clear();
    if (file2.ListCount() < 1)
        return;
    Combo3->addItem(QString());
    for (int i = 0; i < file2.ListCount(); ++i)
        Combo3->addItem(musicTitle(file2.List(i)));
    Combo3->addItem(MusicStop);
}

void Form3::placeBesideThumbnail(int index)
{
    Form2 &overview = Form2::instance();
    // Above the overview: its window is this dialog's transient parent.
    winId();
    // Calling winId() first forces the native window to exist; before the first show,
    // windowHandle() could otherwise be null and the parent would not be set.
    if (QWindow *window = windowHandle(); window && overview.windowHandle())
        window->setTransientParent(overview.windowHandle());
    // The frame includes the window borders, the client area does not; the difference of their
    // left edges is the border width, for example 108 - 100 = 8 pixels.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    DialogPlacementInput input;
    input.thumbnail = twipsRect(overview.thumbnailRect(index));
    input.overview = {pixelsToTwipsX(overview.width()), pixelsToTwipsY(overview.height())};
    input.dialog = {pixelsToTwipsX(frame.width()), pixelsToTwipsY(frame.height())};
    input.frameLeft = pixelsToTwipsX(client.x() - frame.x());
    input.arrowWidth = pixelsToTwipsX(Im1->width());
    const DialogPlacement placement = placeDialog(input);
    // The placement is relative to the overview's client area, so its screen position is added
    // before moving.
    const QPoint origin = overview.geometry().topLeft();
    move(origin + QPoint(twipsToPixelsX(placement.left), twipsToPixelsY(placement.top)));
    Im1->move(twipsToPixelsX(placement.arrowLeft), Im1->y());
    Im2->move(Im1->x(), Im2->y());
    // Exactly one of the two arrows shows, both at the same horizontal position.
    Im1->setVisible(placement.below);
    Im2->setVisible(!placement.below);
}

void Form3::showSettings(const QString &settings)
{
    const PictureSettings values = splitForDialog(settings);
    UTT->setText(values.subtitle);
    UTT->setCursorPosition(UTT->text().size());
    UTT->setFocus();
    Combo1->setCurrentIndex(values.pause);
    // Entry 0 is no effect, entry 1 is '#', and letters follow from entry 2: 'A' has code 65, and
    // 65 - 63 = 2. composedSettings reverses this, so both must change together.
    if (values.effect.isNull())
        Combo2->setCurrentIndex(0);
    else
        Combo2->setCurrentIndex(values.effect == u'#' ? 1 : values.effect.unicode() - 63);
    Check1->setChecked(values.date);
    // The music entry of the last file whose name holds the value, or "<"; none without a
    // match, so that no other picture's choice stays selected.
    Combo3->setCurrentIndex(-1);
    if (values.music.isEmpty())
        return;
    if (values.music == MusicStop) {
        Combo3->setCurrentIndex(Combo3->findText(MusicStop));
        return;
    }
    const FileListBox &file2 = *Form1::instance().File2;
    // There is no break, so a later match replaces an earlier one. The count check covers a file
    // list that has grown since Combo3 was filled.
    for (int i = 0; i < file2.ListCount(); ++i)
        if (file2.List(i).contains(values.music) && i + 1 < Combo3->count())
            Combo3->setCurrentIndex(i + 1);
}

// Counterpart of showSettings: reads the controls back into one settings text and changes nothing
// itself.
QString Form3::composedSettings() const
{
    PictureSettings values;
    values.subtitle = UTT->text();
    // A combo box without a selection reports -1, which is stored as pause 0.
    values.pause = std::max(0, Combo1->currentIndex());
    const int effect = Combo2->currentIndex();
    if (effect == 1)
        values.effect = u'#';
    else if (effect >= 2)
        values.effect = QChar(effect + 63);
    values.date = Check1->isChecked();
    values.music = Combo3->currentText().trimmed();
    return composeSettingsText(values);
}

// The index and the text are taken before closeDialog, which clears m_dialogPath. If the picture
// is gone from the list or has no thumbnail, the dialog closes without storing anything.
void Form3::OK_Click()
{
    const int index = indexOfPicture(m_dialogPath);
    const QString settings = composedSettings();
    Form2 &overview = Form2::instance();
    if (index < 0 || index >= overview.Pic.size()) {
        closeDialog();
        return;
    }
    // DoEvents can run handlers that rebuild the overview, so the generation is noted first and
    // compared after each step that may let this happen; a stale index is then never used for
    // drawing.
    const quint64 generation = overview.generation();
    overview.Pic[index]->setToolTip(settings);
    Pictures[index].Settings = settings;
    Msav->setEnabled(true);
    closeDialog();
    DoEvents();
    if (!overview.isCurrent(generation))
        return;
    redrawThumbnail(index);
    if (!overview.isCurrent(generation))
        return;
    // Mopt_Click disables its own button, so a disabled Mopt means the settings display is on, and
    // it is printed again with the new text.
    if (!Mopt->isEnabled())
        Mopt_Click();
}

void Form3::CANCEL_Click()
{
    closeDialog();
}

void Form3::closeDialog()
{
    // The path is cleared even when the dialog is already hidden, but in that case the overview is
    // not activated.
    m_dialogPath.clear();
    if (!isVisible())
        return;
    hide();
    // The overview takes the input again (and shows its tooltips, which only an active window
    // does).
    Form2 &overview = Form2::instance();
    if (overview.isVisible())
        overview.activateWindow();
}

// Prints from the top of each thumbnail downwards; the order of the PrintShadowed calls is the
// order of the lines.
void Form3::Mopt_Click()
{
    Mopt->setEnabled(false);
    Form2 &overview = Form2::instance();
    for (int i = 0; i < PictureCount && i < overview.Pic.size(); ++i) {
        PictureBox *box = overview.Pic[i];
        box->setCurrentY(0);
        box->setFontBold(false);
        const QString &path = Pictures[i].FilePath;
        const OverviewDisplay display = splitForDisplay(Pictures[i].Settings);
        PrintShadowed(i, QString(10, u' ') + fileStatus(path).lastModified.toString("dd.MM.yy"),
                      DateColor);
        PrintShadowed(i, displayName(FileTitle(path)), NameColor);
        PrintShadowed(i, display.subtitle, SubtitleColor);
        // Videos get only date, name and subtitle; pause, effect, date flag and music are left
        // out.
        if (isVideoPath(path))
            continue;
        PrintShadowed(i, fieldsLine(display), FieldsColor);
        if (display.music)
            PrintShadowed(i, *display.music, MusicColor);
    }
}

// Prints the text twice, first dark and shifted by 10, then in colour at 0 on top of it.
void Form3::PrintShadowed(int index, const QString &text, const QColor &colour)
{
    PictureBox *box = Form2::instance().Pic[index];
    const double line = box->CurrentY();
    box->setCurrentX(10);
    box->setForeColor(ShadowColor);
    box->Print(text);
    // Print moves on to the next line, so the saved position is restored for the second pass. That
    // pass leaves CurrentY below the text, where the next call continues.
    box->setCurrentY(line);
    box->setCurrentX(0);
    box->setForeColor(colour);
    box->Print(text);
}
