// SPDX-License-Identifier: GPL-3.0-or-later
// The edit menu's commands on one picture: enlarge, lock and free, file information, the
// date, the deletion mark, the music panel, saving and ending the editing.

#include "app/module1.h"
#include "edit/capturedates.h"
#include "edit/filedates.h"
#include "edit/form3.h"
#include "edit/thumbfiles.h"
#include "meta/filekinds.h"
#include "meta/pictures.h"
#include "overview/form2.h"
#include "overview/musicpanel.h"
#include "overview/thumbgrid.h"
#include "panel/controls.h"
#include "panel/form1.h"
#include "platform/blocktransfer.h"
#include "platform/dateformats.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "platform/picturebox.h"
#include "platform/properties.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <vector>

namespace {

const QColor DeletionColor(255, 0, 0);
const QString CaptureTitle = " Aufnahmedatum übernehmen";
// The most file names a message lists; the rest are counted.
constexpr int MaxNamesListed = 15;

// The message naming the files whose dates could not be changed.
QString unchangedFilesText(const QStringList &paths)
{
    QString text =
        paths.size() == 1
            ? QString("Das Datum dieser Datei lässt sich nicht ändern:")
            : QString("Das Datum dieser %1 Dateien lässt sich nicht ändern:").arg(paths.size());
    // mid() takes what there is when the list is shorter than the limit.
    for (const QString &path : paths.mid(0, MaxNamesListed))
        text += '\r' + QFileInfo(path).fileName();
    // With 18 paths, 15 are named and the last line counts 3 more.
    if (paths.size() > MaxNamesListed)
        text += QString("\r… und %1 weitere").arg(paths.size() - MaxNamesListed);
    return text;
}

} // namespace

// The check the commands on one picture make before they touch it. The index is used for both
// Pictures and the overview's Pic, so it must lie within both lists as well as below PictureCount;
// -1 means there is nothing to act on.
int Form3::currentIndex() const
{
    const Form2 &overview = Form2::instance();
    if (CurrentPicture < 0 || CurrentPicture >= PictureCount || CurrentPicture >= Pictures.size() ||
        CurrentPicture >= overview.Pic.size() || !overview.isVisible())
        return -1;
    return CurrentPicture;
}

// The generation is noted before the drawing and compared after it, because the index may no
// longer fit the overview by then. The lock line comes last, on top of the fresh thumbnail.
void Form3::redrawThumbnail(int index)
{
    Form2 &overview = Form2::instance();
    const quint64 generation = overview.generation();
    drawThumbnailAnew(index);
    if (overview.isCurrent(generation) && ::isHidden(Pictures[index].FilePath))
        Form2::drawLockLine(overview.Pic[index]);
}

void Form3::Mvor_Click()
{
    Mform->hide();
    if (currentIndex() >= 0)
        ShowEnlarged();
}

void Form3::Msperr_Click()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    const QString path = Pictures[index].FilePath;
    // Locking a picture means hiding its file. The lock line and the menu entry change after this
    // has succeeded, so a failure leaves both as they were.
    if (const FileResult locked = ::setHidden(path, true); !locked) {
        MsgBox("Das Bild kann nicht gesperrt werden:\r" + path + "\r\r" + locked.error,
               vbExclamation, " Bild sperren");
        return;
    }
    Form2::drawLockLine(Form2::instance().Pic[index]);
    Msperr->setEnabled(false);
}

void Form3::Mfrei_Click()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    Form2 &overview = Form2::instance();
    const QString path = Pictures[index].FilePath;
    // The file must be freed before the thumbnail is redrawn: redrawThumbnail asks whether it is
    // hidden and would draw the lock line again.
    if (const FileResult freed = ::setHidden(path, false); !freed) {
        MsgBox("Das Bild kann nicht freigegeben werden:\r" + path + "\r\r" + freed.error,
               vbExclamation, " Bild freigeben");
        return;
    }
    const quint64 generation = overview.generation();
    redrawThumbnail(index);
    // The check inside redrawThumbnail guards its own line alone; this one guards the use of
    // Pic[index] below.
    if (!overview.isCurrent(generation))
        return;
    // The thumbnail is stored where a cache folder already exists, and not when another picture
    // shares its thumbnail name, as one file cannot hold both.
    if (fileStatus(thumbnailCacheFolder(QFileInfo(path).path())).isDir &&
        hasOwnThumbnail(path, sharedThumbnailNames(picturePaths(Pictures, PictureCount)))) {
        const FileResult saved = saveThumbnailFile(*overview.Pic[index], path);
        if (!saved)
            reportUnsavedThumbnails(1, 1, thumbnailCacheFile(path), saved.error);
    }
    Mfrei->setEnabled(false);
}

void Form3::Minf_Click()
{
    const int index = currentIndex();
    if (index >= 0)
        showFileProperties(Pictures[index].FilePath, &Form2::instance());
}

void Form3::Mdel_Click()
{
    const int index = currentIndex();
    // With a single picture in the overview the mark is refused.
    if (index < 0 || PictureCount < 2)
        return;
    PictureBox *box = Form2::instance().Pic[index];
    // Every second pixel row of the thumbnail blanked from an empty box of the overview's
    // drawing colour.
    m_blank->setBackColor(Form2::instance().Pic3->BackColor());
    // The blank box takes the thumbnail's size so that the rows copied from it cover the full
    // width and height.
    m_blank->Move(0, 0, box->Width(), box->Height());
    m_blank->Cls();
    std::vector<BlockTransfer> rows;
    // A thumbnail 5 pixels high has rows 0, 2 and 4 blanked; rows 1 and 3 keep the picture.
    for (int y = 0; y < box->height(); y += 2)
        rows.push_back({0, y, box->width(), 1, 0, y});
    box->BlockTransfers(*m_blank, rows);
    box->Line(0, box->ScaleHeight() - 10, box->ScaleWidth(), 0, DeletionColor);
    Mmin->setEnabled(false);
    // The file itself is not touched here, the mark stands in the list. Enabling Msav lets the
    // user save it and makes Mab_Click ask about unsaved changes.
    Pictures[index].Settings = DeletionMark;
    Msav->setEnabled(true);
}

void Form3::Msav_Click()
{
    SaveOrder();
}

void Form3::Mmusi_Click()
{
    Form2 &overview = Form2::instance();
    if (overview.isVisible())
        overview.Music->Show();
}

void Form3::Mab_Click()
{
    // Stopped before the question, so that the timer does not fire while the message box is open.
    Form2::instance().Timer1->setEnabled(false);
    // Msav being enabled stands for unsaved changes; without them no question appears. Yes and No
    // both end the editing, they differ in whether the order is saved.
    endEditing(Msav->isEnabled() && askToSaveChanges(vbYesNo) == vbYes);
}

void Form3::Mvideo_Click()
{
    Form2 &overview = Form2::instance();
    if (overview.isVisible())
        overview.saveAsVideo();
}

int Form3::askToSaveChanges(int buttons)
{
    return MsgBox("Änderungen speichern ?", buttons | vbQuestion, " Bearbeiten beenden");
}

// The order matters: saving comes before the restart, and so does ListPos, which RestartProgram
// writes into the new parameters.
void Form3::endEditing(bool save)
{
    Form2::instance().Timer1->setEnabled(false);
    if (save)
        SaveOrder();
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    const int selected = Form1::instance().File1->ListIndex();
    // Without a selection the list index is negative and the earlier ListPos stays.
    if (selected >= 0)
        ListPos = selected;
    RestartProgram();
}

void Form3::Mdate_Click()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    Form2 &overview = Form2::instance();
    const quint64 generation = overview.generation();
    const QString path = Pictures[index].FilePath;
    const QString answer = InputBox(
        formatDateTime(QDateTime::currentDateTime(), DateStyle::GeneralDate) +
            "\r\rDatei-Datum ändern :",
        "  " + path, formatDateTime(fileStatus(path).lastModified, DateStyle::GeneralDate));
    // The input box may stay open for long, so the overview and the current picture are checked
    // again afterwards. SetFileDate is given texts and no path, so the current picture must still
    // be the one the user was asked about. An empty answer changes nothing.
    if (answer.isEmpty() || !overview.isCurrent(generation) || currentIndex() != index)
        return;
    const std::optional<QDateTime> value = readDateAndTime(answer);
    if (!value) {
        MsgBox("„" + answer +
                   "“ ist kein Datum mit Uhrzeit.\rBitte Tag, Monat und Jahr, ein "
                   "Leerzeichen und die Uhrzeit eingeben, zum Beispiel\r" +
                   formatDateTime(QDateTime(QDate(2003, 12, 24), QTime(18, 30)),
                                  DateStyle::GeneralDate),
               vbExclamation, " Datum ändern");
        return;
    }
    // The date is written out anew from the value read, so SetFileDate and the tool tip get one
    // form however the user typed it.
    const QString text = formatDateTime(*value, DateStyle::ShortDate) + ' ' +
                         formatDateTime(*value, DateStyle::LongTime);
    if (!SetFileDate(text, text)) {
        MsgBox("Das Datum der Datei lässt sich nicht ändern:\r" + path, vbExclamation,
               " Datum ändern");
        return;
    }
    overview.Pic[index]->setToolTip(text);
}

// Reads the plan, asks, then applies it. After the reading and after the question the generation
// is compared again, since the overview may have changed during either.
void Form3::Mcapt_Click()
{
    Form2 &overview = Form2::instance();
    if (!overview.isVisible() || FolderWritable != 1)
        return;
    const quint64 generation = overview.generation();
    CaptureDatePlan plan;
    {
        // Reading the headers of a large folder on a memory card takes a while: the window
        // repaints meanwhile, and the user's input waits until the question.
        const InputBlocker blocker;
        QElapsedTimer slice;
        slice.start();
        // The last argument includes hidden files, so locked pictures are dated too.
        plan =
            captureDatePlan(PictureFolder, listFiles(PictureFolder, allKindsPattern(), true), [&] {
                // Events are handled after more than 20 ms of reading rather than after each file:
                // at 8 ms a file, that is after the third.
                if (slice.elapsed() > 20) {
                    DoEvents();
                    slice.restart();
                }
                return overview.isCurrent(generation);
            });
    }
    // A reading that was broken off gives an empty plan, which would otherwise be reported below
    // as a folder without capture dates.
    if (!overview.isCurrent(generation))
        return;
    const int count = int(plan.changes.size());
    // No changes can mean two things, and plan.dated tells them apart: 0 when no file has a
    // capture time, more when the files that have one are already dated by it.
    if (count == 0) {
        MsgBox(plan.dated == 0 ? "Keine Datei dieses Ordners trägt ein Aufnahmedatum."
                               : "Alle Dateien tragen ihr Aufnahmedatum schon als Datum.",
               vbInformation, CaptureTitle);
        return;
    }
    const QString question =
        count == 1 ? QString("1 Datei erhält ihr Aufnahmedatum. Fortfahren?")
                   : QString("%1 Dateien erhalten ihr Aufnahmedatum. Fortfahren?").arg(count);
    if (MsgBox(question, vbYesNo | vbQuestion | vbDefaultButton1, CaptureTitle) != vbYes ||
        !overview.isCurrent(generation))
        return;
    const QStringList failed = applyCaptureDates(plan.changes);
    // The tips are renewed even when some files failed, because the others have new dates.
    overview.renewRichTips();
    overview.renewPlainTips();
    if (!failed.isEmpty())
        MsgBox(unchangedFilesText(failed), vbExclamation, CaptureTitle);
}
