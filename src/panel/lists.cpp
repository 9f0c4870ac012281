// SPDX-License-Identifier: GPL-3.0-or-later
// The drive, folder and file lists of the panel, the preview of the chosen file and the
// type-ahead in the folder list.

#include "panel/form1.h"

#include "app/module1.h"
#include "edit/form3.h"
#include "meta/filekinds.h"
#include "meta/pictures.h"
#include "pictures/picturedecoder.h"
#include "platform/dateformats.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "platform/screen.h"
#include "show/music.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The date of a file's last change, whole, in the locale's short date format. (A fixed number of
// characters of the date and time would cut the year or take part of the time in many locales.)
QString fileDateTip(const QString &path)
{
    const FileStatus status = fileStatus(path);
    if (!status.exists)
        return {};
    return formatDateTime(status.lastModified, DateStyle::ShortDate);
}

} // namespace

void Form1::Drive1_Change()
{
    const QString root = Drive1->rootPath();
    if (Dir1->setPath(root)) {
        Dir1->setFocus();
        return;
    }
    // The volume has gone (a stick pulled out) or cannot be read: the folder list stays.
    (void)MsgBox("Laufwerk nicht bereit: " + root, vbExclamation, " Fehler");
}

void Form1::Dir1_Click()
{
    const QString folder = Dir1->List(Dir1->ListIndex());
    if (folder.isEmpty() || folder == Dir1->Path())
        return;
    if (!Dir1->setPath(folder))
        (void)MsgBox("Ordner nicht gefunden: " + folder, vbExclamation, " Fehler");
}

void Form1::Dir1_Change()
{
    const quint64 generation = m_generation;
    File1->setPath(Dir1->Path());
    File2->setPath(Dir1->Path());
    MusicIndex = 0;
    if (PreviewLeft != 0)
        Pic2->Move(PreviewLeft, PreviewTop, PreviewW, PreviewH);
    Pic2->hide();
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    CurrentFile = joinPath(Dir1->Path(), File1->List(0));
    UpdateFileCount();
    if (File1->ListCount() > 0) {
        // Selecting the first file shows it in the preview (File1_Click).
        Pic2->setToolTip(fileDateTip(CurrentFile));
        Start->setEnabled(true);
        Run->setEnabled(true);
        (void)File1->setListIndex(0);
        if (!isCurrent(generation))
            return;
    } else {
        Start->setEnabled(false);
        Run->setEnabled(false);
    }
    if (File2->ListCount() > 0)
        Form3::instance().Mmusi->setEnabled(true);
    RebuildMusicList(*File2);
}

void Form1::File1_Click()
{
    const quint64 generation = m_generation;
    Start->setEnabled(false);
    Run->setEnabled(false);
    if (PreviewW == 0) {
        PreviewW = static_cast<int>(std::lround(Pic2->Width()));
        PreviewH = static_cast<int>(std::lround(Pic2->Height()));
        PreviewLeft = static_cast<int>(std::lround(Pic2->Left()));
        PreviewTop = static_cast<int>(std::lround(Pic2->Top()));
    }
    CurrentFile = joinPath(Dir1->Path(), File1->List(File1->ListIndex()));
    Pic2->hide();
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    if (isPicturePath(CurrentFile)) {
        if (!showPicturePreview(generation))
            return;
    } else {
        // A video plays in the whole preview box, whatever shape the last picture gave it.
        Pic2->Move(PreviewLeft, PreviewTop, PreviewW, PreviewH);
        Pic2->setPicture(QImage());
        Pic2->setToolTip(fileDateTip(CurrentFile));
        OpenVideo();
        if (!isCurrent(generation))
            return;
    }
    Pic2->show();
    ListPos = File1->ListIndex();
    Start->setEnabled(true);
    Run->setEnabled(true);
}

void Form1::followRenamedFiles(const QHash<QString, QString> &renamed)
{
    UpdateFileCount();
    const QString current = renamed.value(CurrentFile, CurrentFile);
    const bool exists = fileStatus(current).exists;
    for (int i = 0; exists && i < File1->ListCount(); ++i) {
        if (File1->List(i) != QFileInfo(current).fileName())
            continue;
        File1->setCurrentRow(i);
        CurrentFile = joinPath(File1->Path(), File1->List(i));
        ListPos = i;
        return;
    }
    ListPos = 0;
    if (File1->ListCount() == 0) {
        Pic2->hide();
        Start->setEnabled(false);
        Run->setEnabled(false);
        return;
    }
    File1->setCurrentRow(0);
    CurrentFile = joinPath(File1->Path(), File1->List(0));
    m_previewStale = true;
}

bool Form1::showPicturePreview(quint64 generation)
{
    Pic2->Move(PreviewLeft, PreviewTop, PreviewW, PreviewH);
    if (!letEventsRun(generation))
        return false;
    // The picture is decoded upright and only as large as the preview box can show it.
    const qreal dpr = Pic1->devicePixelRatioF();
    const QSize box(twipsToPixelsX(PreviewW), twipsToPixelsY(PreviewH));
    PictureDecoder decoder;
    QImage picture = decoder.decodeForBox(CurrentFile, box * dpr, Pic2->BackColor());
    picture.setDevicePixelRatio(dpr);
    Pic1->setPicture(picture);
    Pic2->setPicture(QImage());
    if (picture.isNull()) {
        showNoPreview();
        Pic2->setToolTip(fileDateTip(CurrentFile));
        return true;
    }
    const QSize size = decoder.lastUprightSize();
    const double v = (4.0 * size.height()) / (3.0 * size.width());
    if (v < 0.9) {
        Pic2->setTop(PreviewTop + (PreviewH - PreviewH * v) / 2);
        Pic2->setHeight(PreviewH * v);
    } else if (v > 1.1) {
        Pic2->setLeft(PreviewLeft + (PreviewW - PreviewW / v) / 2);
        Pic2->setWidth(PreviewW / v);
    }
    Pic2->PaintPicture(Pic1->Picture(), 0, 0, Pic2->Width(), Pic2->Height());
    Pic2->setToolTip(fileDateTip(CurrentFile));
    return true;
}

void Form1::showNoPreview()
{
    // A file that is not a readable picture: a quiet grey box says so instead of a black one.
    // The back colour stays black, as the show expects of this box.
    Pic2->Line(0, 0, Pic2->ScaleWidth(), Pic2->ScaleHeight(), QColor(96, 96, 96), true, true);
    Pic2->setForeColor(QColor(230, 230, 230));
    Pic2->setFontName("MS Sans Serif");
    Pic2->setFontSize(10);
    const QString text = "keine Vorschau";
    Pic2->setCurrentX((Pic2->ScaleWidth() - Pic2->TextWidth(text)) / 2);
    Pic2->setCurrentY((Pic2->ScaleHeight() - Pic2->TextHeight(text)) / 2);
    Pic2->Print(text);
    Pic2->setForeColor(Qt::white);
}

void Form1::Typ_Click(int index)
{
    // "jpg" lists every picture and "mpg" every video, whatever their extensions.
    const QString patterns[] = {allKindsPattern(), picturesPattern(), videosPattern()};
    if (index < 0 || index > 2)
        return;
    File1->setPattern(patterns[index]);
    UpdateFileCount();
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

void Form1::FolderTypeAhead(int keyCode)
{
    if (keyCode == 13)
        return;
    for (int i = 0; i < Dir1->ListCount(); ++i) {
        const QString entry = Dir1->List(i);
        const QString name = entry.mid(entry.lastIndexOf('/') + 1);
        if (name.isEmpty())
            continue;
        const char16_t first = name[0].unicode();
        if (first == keyCode || first == keyCode + 32) {
            Dir1->setTopIndex(i);
            return;
        }
    }
}
