// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's background command "Als Video speichern …": the video's choices
// (overview/exportchoices.h), its file, then the export (overview/exportdialog.h).

#include "app/module1.h"
#include "edit/form3.h"
#include "export/showexport.h"
#include "overview/exportdialog.h"
#include "overview/form2.h"
#include "panel/form1.h"
#include "platform/dialogs.h"

#include <QScreen>
#include <QTimer>

void Form2::saveAsVideo()
{
    if (m_export)
        return;
    const quint64 generation = m_generation;
    const QString folder = Form1::instance().Dir1->Path();
    // Each dialog runs events: the overview may have been left or another export begun.
    const auto stillWanted = [&] { return isCurrent(generation) && isVisible() && !m_export; };
    VideoChoicesDialog choicesDialog(keptVideoChoices(),
                                     screen()->size() * screen()->devicePixelRatio(),
                                     estimatedShowMs(Form1::instance()), this);
    if (choicesDialog.exec() != QDialog::Accepted || !stillWanted())
        return;
    const VideoChoices choices = choicesDialog.choices();
    // The choice counts for this video even where the settings file cannot be written.
    (void)keepVideoChoices(choices);
    const std::optional<VideoTarget> target = chooseVideoFile(this, defaultVideoPath(folder));
    if (!target || !stillWanted())
        return;
    auto *dialog = new ExportDialog(target->path, this);
    if (Form3::instance().Msav->isEnabled())
        dialog->showUnsavedNote();
    connect(dialog, &QDialog::finished, this, [dialog] {
        const QString failure = dialog->failure();
        dialog->deleteLater();
        // The box waits for the dialog's own handlers to have returned.
        if (!failure.isEmpty())
            QTimer::singleShot(
                0, [failure] { MsgBox(failure, vbExclamation, QString::fromUtf8(ExportTitle)); });
    });
    const QStringList arguments =
        exportArguments(folder, BuildParameterItems(), target->path, target->replace, choices);
    if (!dialog->start(exportProgram(), arguments)) {
        const QString reason = dialog->startError();
        delete dialog;
        MsgBox(reason, vbExclamation, QString::fromUtf8(ExportTitle));
        return;
    }
    m_export = dialog;
}

ExportDialog *Form2::exportDialog() const
{
    return m_export;
}
