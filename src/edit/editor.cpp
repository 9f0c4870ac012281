// SPDX-License-Identifier: GPL-3.0-or-later
// The external image editor: choosing it (Mprog) and handing it the current picture (Mauf).

#include "app/module1.h"
#include "app/settingsfile.h"
#include "edit/filedates.h"
#include "edit/form3.h"
#include "edit/thumbfiles.h"
#include "meta/pictures.h"
#include "meta/settingstext.h"
#include "overview/form2.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/profile.h"

#include <QFileInfo>

namespace {

const QString ChooseEditorPrompt = QStringLiteral(
    "Programm zum Bearbeiten der Bilder\r (vollständiger Pfad)\r\rMit rechter Maustaste "
    "Eigenschaften des gewünschten\rProgramms anzeigen und Ziel mit kopieren (Strg-c)\rund "
    "einfügen (Strg-v) übernehmen");

// A path copied with its quotes, as a shortcut's target field shows it, loses them.
QString withoutQuotes(QString path)
{
    if (path.startsWith(u'"')) {
        path.remove(0, 1);
        if (path.endsWith(u'"'))
            path.chop(1);
    }
    return path;
}

bool isProgram(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

void Form3::setEditor(const QString &path)
{
    if (path.isEmpty())
        return;
    EditorPath = path;
    Mauf->setText("«" + displayName(FileTitle(path)) + "» starten");
    Mauf->setEnabled(true);
}

void Form3::Mauf_Click()
{
    const int index = currentIndex();
    if (index < 0 || EditorPath.isEmpty())
        return;
    Form2 &overview = Form2::instance();
    const quint64 generation = overview.generation();
    const QString path = Pictures[index].FilePath;
    // A program's arguments are text: such a name would reach the editor as another file's
    // name (the replacement character's), so the editor is not started for it.
    if (hasNonUtf8Bytes(path)) {
        MsgBox("Der Dateiname ist kein UTF-8; das Programm kann die Datei nicht öffnen:\r" + path,
               vbExclamation, "  Bearbeiten");
        return;
    }
    // The date the user sees is the last-write time; the editor's save must not change it.
    (void)GetFileDate();
    const QString kept = fileDateText(fileTimeToDateTime(fileTimeRecord().lastWrite));
    (void)removeThumbnailFile(path);
    overview.Pic[index]->setPicture(QImage());
    overview.hide();
    DoEvents();
    const bool ran = runAndWait(EditorPath, path);
    if (processEnding() || !overview.isCurrent(generation))
        return;
    overview.show();
    overview.raise();
    overview.activateWindow();
    DoEvents();
    if (!overview.isCurrent(generation))
        return;
    redrawThumbnail(index);
    if (!kept.isEmpty() && !SetFileDate(kept, kept))
        MsgBox("Das Datum der Datei ließ sich nicht wiederherstellen:\r" + path, vbExclamation,
               " Bearbeiten");
    if (!ran)
        MsgBox("Das Programm ließ sich nicht starten:\r" + EditorPath, vbExclamation,
               "  Bearbeiten");
}

void Form3::Mprog_Click()
{
    Form2 &overview = Form2::instance();
    const quint64 generation = overview.generation();
    overview.hide();
    // The proposal shows "?" after a path that is no program; EditorPath itself keeps the
    // last good one, so a cancel changes nothing.
    QString proposal = EditorPath;
    QString answer;
    for (;;) {
        answer = withoutQuotes(InputBox(ChooseEditorPrompt, "  Bearbeiten", proposal));
        if (answer.isEmpty() || isProgram(answer))
            break;
        proposal = "?";
        Beep();
    }
    if (!overview.isCurrent(generation))
        return;
    overview.show();
    overview.raise();
    overview.activateWindow();
    if (answer.isEmpty())
        return;
    setEditor(answer);
    const QString settings = SettingsFileForWriting();
    if (const FileResult written = WritePrivateProfileString("Prog", "Name", EditorPath, settings);
        !written)
        MsgBox("Das Programm lässt sich nicht in den Einstellungen speichern:\r" + settings +
                   "\r" + written.error,
               vbExclamation, "  Bearbeiten");
    Mauf_Click();
}
