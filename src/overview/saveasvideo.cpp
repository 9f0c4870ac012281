// The overview's background command "Als Video speichern …" (overview/exportdialog.h).

#include "app/module1.h"
#include "edit/form3.h"
#include "overview/exportdialog.h"
#include "overview/form2.h"
#include "panel/form1.h"
#include "platform/dialogs.h"

#include <QTimer>

void Form2::saveAsVideo()
{
    if (m_export)
        return;
    const quint64 generation = m_generation;
    const QString folder = Form1::instance().Dir1->Path();
    const std::optional<VideoTarget> target = chooseVideoFile(this, defaultVideoPath(folder));
    // The file dialog ran events: the overview may have been left or another export begun.
    if (!target || !isCurrent(generation) || !isVisible() || m_export)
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
        exportArguments(folder, BuildParameterItems(), target->path, target->replace);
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
