// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/exportdialog.h"

#include "platform/access.h"
#include "platform/dialogs.h"
#include "platform/look.h"
#include "platform/process.h"
#include "platform/properties.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Turns a child process that writes a video into a dialog the user can watch and cancel. The free
// functions around the dialog propose and ask for the target file, build the child's arguments and
// word its messages. start() launches the child; from then on its signals drive everything:
// standard output goes through readOutput() and parseProgressLine() to the bar, while standard
// error is collected for the end. childFinished() then chooses between three endings: closed after
// a cancel, closed with a failure text, or kept open by showSaved(). The flag m_cancelled, set by
// reject() and stopChild(), decides the first of these.
QString g_exportProgram;

// What is kept of the child's standard error: its end, enough for several lines.
constexpr qsizetype KeptErrorBytes = 16 * 1024;
// A progress line is short; output without a line end for this long is no progress line.
constexpr qsizetype LongestLine = 4 * 1024;
// The lines of standard error a failure shows at most.
constexpr qsizetype ShownErrorLines = 4;
// The files that could not be shown the end names at most.
constexpr qsizetype ShownProblemLines = 10;

} // namespace

std::optional<ExportProgress> parseProgressLine(const QString &line)
{
    // Built once and anchored at both ends, so a line with other text around the progress gives
    // nothing.
    static const QRegularExpression pattern(
        QStringLiteral("^Fortschritt: (\\d{1,3}) % \\((\\d+) von (\\d+) s\\)$"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const ExportProgress progress{match.captured(1).toInt(), match.captured(2).toInt(),
                                  match.captured(3).toInt()};
    // Three digits also let 101 to 999 through the pattern; the bar's range ends at 100.
    if (progress.percent > 100)
        return std::nullopt;
    return progress;
}

QString timeLeftText(qint64 elapsedMs, int percent)
{
    // Also keeps the division below from meeting a zero percentage, as in the constructor's first
    // call.
    if (percent <= 0 || elapsedMs < 1000)
        return QStringLiteral("Restzeit wird geschätzt …");
    // Multiplied before dividing, to keep the precision of whole numbers: 30000 ms at 25 % give
    // 30000 * 75 / 25 = 90000 ms, shown as 90 s.
    const qint64 leftMs = elapsedMs * (100 - percent) / percent;
    // Rounded up, so 0 s appears only when nothing is left: 1 ms still counts as 1 s.
    const qint64 seconds = (leftMs + 999) / 1000;
    if (seconds <= 120)
        return QStringLiteral("noch etwa %1 s").arg(seconds);
    // Rounded to the nearest minute: 121 s give 2 min, 150 s give 3 min.
    return QStringLiteral("noch etwa %1 min").arg((seconds + 30) / 60);
}

QString savedText(const QString &target, int lengthSeconds, qint64 bytes)
{
    const QFileInfo file(target);
    // The seconds are padded to two digits: 125 s become "2:05 min".
    const QString length = QStringLiteral("%1:%2 min")
                               .arg(lengthSeconds / 60)
                               .arg(lengthSeconds % 60, 2, 10, QLatin1Char('0'));
    const QString size = QLocale(QLocale::German).formattedDataSize(bytes, 1,
                                                                   QLocale::DataSizeSIFormat);
    // The "\r" parts the lines for promptLines(), which showSaved() applies. All four texts go
    // into one arg() call, so a "%2" within a file name is not taken for a placeholder.
    return QStringLiteral("„%1“ ist gespeichert.\r%2, %3, im Ordner %4")
        .arg(file.fileName(), length, size, file.absolutePath());
}

QString defaultVideoPath(const QString &folder)
{
    QString name = QDir(folder).dirName();
    // The root folder has no name of its own, and a relative "." would give a hidden-looking
    // "..mp4".
    if (name.isEmpty() || name == QLatin1String("."))
        name = QStringLiteral("Fotoreel");
    QString place = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (place.isEmpty() || !QFileInfo(place).isDir())
        place = QDir::homePath();
    return QDir(place).filePath(name + QStringLiteral(".mp4"));
}

std::optional<VideoTarget> chooseVideoFile(QWidget *parent, const QString &proposal)
{
    (void)useGermanQtTexts();
    QFileDialog dialog(parent, QString::fromUtf8(ExportTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("MP4-Video (*.mp4)"));
    dialog.setDefaultSuffix(QStringLiteral("mp4"));
    dialog.setDirectory(QFileInfo(proposal).absolutePath());
    dialog.selectFile(QFileInfo(proposal).fileName());
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Ordner:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Dateiname:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Dateityp:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Speichern"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    // The dialog accepts a file that is there only after its own question was answered yes.
    return VideoTarget{path, QFileInfo::exists(path)};
}

QStringList exportArguments(const QString &folder, const QString &items, const QString &target,
                            bool overwrite, const VideoChoices &choices)
{
    // The target must directly follow --export as its value; the choices' options come after the
    // pair.
    QStringList arguments = QStringList{QStringLiteral("--export"), target} +
                            videoChoiceArguments(choices);
    if (overwrite)
        arguments.append(QStringLiteral("--overwrite"));
    // After "--" nothing is an option, whatever the folder's name.
    arguments << QStringLiteral("--") << folder;
    // The items travel as a single argument, spaces included; when there are none, no empty
    // argument is passed.
    if (!items.trimmed().isEmpty())
        arguments.append(items.trimmed());
    return arguments;
}

QString exportFailureText(const QByteArray &standardError, int exitCode,
                          QProcess::ExitStatus status)
{
    QStringList lines;
    for (const QString &line : promptLines(QString::fromUtf8(standardError)))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    // Keeps the end, where the latest messages are: of 7 lines, mid(3) leaves the last 4.
    if (lines.size() > ShownErrorLines)
        lines = lines.mid(lines.size() - ShownErrorLines);
    if (!lines.isEmpty())
        return lines.join('\r');
    // Reached only when the child wrote nothing readable. After a crash the exit code means
    // nothing, so it is not shown.
    if (status == QProcess::CrashExit)
        return QStringLiteral("Das Video wurde nicht gespeichert: das Speichern brach ab.");
    return QStringLiteral("Das Video wurde nicht gespeichert (Fehler %1).").arg(exitCode);
}

void setExportProgram(const QString &programFile)
{
    g_exportProgram = programFile;
}

QString exportProgram()
{
    return g_exportProgram.isEmpty() ? programFilePath() : g_exportProgram;
}

ExportDialog::ExportDialog(const QString &target, QWidget *parent)
    : QDialog(parent), m_target(target)
{
    setWindowTitle(QString::fromUtf8(ExportTitle));
    giveProgramLook(this);
    auto *layout = new QVBoxLayout(this);
    Status = new QLabel(QStringLiteral("„%1“ wird gespeichert …").arg(QFileInfo(target).fileName()),
                        this);
    Note = new QLabel(QStringLiteral("Das Video zeigt den Ordner, wie er gespeichert ist: Die "
                                     "ungespeicherten Änderungen der Übersicht fehlen darin."),
                      this);
    Note->setWordWrap(true);
    Note->hide();
    Bar = new QProgressBar(this);
    Bar->setRange(0, 100);
    Bar->setValue(0);
    Bar->setFormat(QStringLiteral("%p %"));
    TimeLeft = new QLabel(timeLeftText(0, 0), this);
    Problems = new QLabel(this);
    Problems->setTextFormat(Qt::PlainText);
    Problems->setWordWrap(true);
    Problems->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Problems->hide();
    auto *buttons = new QDialogButtonBox(this);
    Cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    // Return typed while the dialog comes up (meant for the file dialog) cancels nothing.
    Cancel->setAutoDefault(false);
    OpenFolder = buttons->addButton(QStringLiteral("&Ordner öffnen"), QDialogButtonBox::ActionRole);
    OpenFolder->setAutoDefault(false);
    OpenFolder->hide();
    Close = buttons->addButton(QStringLiteral("&Schließen"), QDialogButtonBox::AcceptRole);
    Close->hide();
    layout->addWidget(Status);
    layout->addWidget(Note);
    layout->addWidget(Bar);
    layout->addWidget(TimeLeft);
    layout->addWidget(Problems);
    layout->addWidget(buttons);
    connect(Cancel, &QPushButton::clicked, this, &ExportDialog::reject);
    connect(Close, &QPushButton::clicked, this, &ExportDialog::accept);
    connect(OpenFolder, &QPushButton::clicked, this, [this] { showInFileManager(m_target); });
    setMinimumWidth(420);
    nameControlsForAccess(this);

    m_child = new QProcess(this);
    // The child reads end of file at once instead of waiting for input nobody can give.
    m_child->setStandardInputFile(QProcess::nullDevice());
    // Set up here, before start() runs the child.
    endWithThisProcess(*m_child);
    connect(m_child, &QProcess::readyReadStandardOutput, this, &ExportDialog::readOutput);
    connect(m_child, &QProcess::readyReadStandardError, this, &ExportDialog::readErrors);
    connect(m_child, &QProcess::finished, this, &ExportDialog::childFinished);
    m_killTimer = new QTimer(this);
    m_killTimer->setSingleShot(true);
    m_killTimer->setInterval(CancelGraceMs);
    connect(m_killTimer, &QTimer::timeout, m_child, &QProcess::kill);
}

ExportDialog::~ExportDialog()
{
    // The child's end no longer reaches a dialog that is going.
    disconnect(m_child, nullptr, this, nullptr);
    stopChild();
}

bool ExportDialog::start(const QString &program, const QStringList &arguments)
{
    m_child->start(program, arguments, QIODevice::ReadOnly);
    // Only the launch is waited for. On failure the dialog has not been shown yet, so the caller
    // has just startError() to report.
    if (!m_child->waitForStarted()) {
        m_startError = QStringLiteral("Das Programm „%1“ ließ sich nicht starten.").arg(program);
        return false;
    }
    // Started once the child runs, so the time for launching it does not enter the estimate of the
    // time left.
    m_clock.start();
    // Must come before show(): a change of modality has no effect on a window already visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    return true;
}

void ExportDialog::showUnsavedNote()
{
    Note->show();
    adjustSize();
}

qint64 ExportDialog::childPid() const
{
    return m_child->state() == QProcess::NotRunning ? 0 : m_child->processId();
}

void ExportDialog::stopChild()
{
    if (m_child->state() == QProcess::NotRunning)
        return;
    // Set before the child is ended: waitForFinished() can emit finished() from inside this call,
    // and childFinished() must then see a cancel, not a failure.
    m_cancelled = true;
    m_child->terminate();
    // This blocks the calling thread, for up to 2 s and then 1 s more after the kill, unlike
    // reject(), which leaves the waiting to m_killTimer.
    if (!m_child->waitForFinished(2000)) {
        m_child->kill();
        (void)m_child->waitForFinished(1000);
    }
}

void ExportDialog::reject()
{
    // With no child running there is nothing to wait for, so Esc after a saved video simply closes
    // the dialog.
    if (m_child->state() == QProcess::NotRunning) {
        QDialog::reject();
        return;
    }
    // A second Esc neither signals again nor restarts the grace period.
    if (m_cancelled)
        return;
    m_cancelled = true;
    Status->setText(QStringLiteral("Wird abgebrochen …"));
    TimeLeft->clear();
    Cancel->setEnabled(false);
    m_child->terminate();
    // The dialog stays open here; childFinished() closes it once the child has ended, by itself or
    // killed by this timer.
    m_killTimer->start();
}

void ExportDialog::readOutput()
{
    // A read can end in the middle of a line, so new bytes join the unfinished rest of the last
    // one: "Fortschritt: 4" waits until "2 % (35 von 83 s)" and a line end arrive.
    m_output += m_child->readAllStandardOutput();
    std::optional<ExportProgress> latest;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_output.size(); ++i) {
        if (m_output[i] != '\n' && m_output[i] != '\r')
            continue;
        if (const auto progress =
                parseProgressLine(QString::fromUtf8(m_output.mid(start, i - start))))
            latest = progress;
        // For "\r\n" the next piece is empty, which parseProgressLine() turns down.
        start = i + 1;
    }
    // Drops the finished lines; what follows the last line end stays for the next read.
    m_output.remove(0, start);
    if (m_output.size() > LongestLine)
        m_output.clear();
    // Of several lines in one read only the newest reaches the bar. After a cancel none does, or
    // the cleared time left would reappear.
    if (latest && !m_cancelled)
        showProgress(*latest);
}

void ExportDialog::readErrors()
{
    m_errors += m_child->readAllStandardError();
    // Cuts from the front, since the reason of a failure is looked for at the end: of 20000 bytes
    // the first 3616 go.
    if (m_errors.size() > KeptErrorBytes)
        m_errors.remove(0, m_errors.size() - KeptErrorBytes);
}

void ExportDialog::showProgress(const ExportProgress &progress)
{
    // Kept for savedText(), which names the video's length at the end.
    m_lengthSeconds = progress.showLength;
    Bar->setValue(progress.percent);
    TimeLeft->setText(timeLeftText(m_clock.elapsed(), progress.percent));
}

void ExportDialog::childFinished(int exitCode, QProcess::ExitStatus status)
{
    m_killTimer->stop();
    // Fetches what is still buffered before the text is judged below.
    readErrors();
    // Asked before the exit code, so a child ended by the cancel's signal is not reported as a
    // failure.
    if (m_cancelled) {
        QDialog::reject();
        return;
    }
    if (status == QProcess::NormalExit && exitCode == 0) {
        showSaved();
        return;
    }
    // Filled before the dialog closes, so code that reacts to its end already finds the text in
    // failure().
    m_failure = exportFailureText(m_errors, exitCode, status);
    QDialog::reject();
}

void ExportDialog::showSaved()
{
    // The last progress line may have come with the end.
    readOutput();
    Bar->setValue(100);
    Status->setText(
        promptLines(savedText(m_target, m_lengthSeconds, QFileInfo(m_target).size())).join('\n'));
    TimeLeft->hide();
    Note->hide();
    QStringList problems;
    for (const QString &line : promptLines(QString::fromUtf8(m_errors)))
        if (!line.trimmed().isEmpty())
            problems.append(line.trimmed());
    if (problems.size() > ShownProblemLines) {
        // The closing line takes one of the ten places, hence the + 1: of 25 lines, 9 stay and "…
        // und 16 weitere" stands for the rest.
        const qsizetype more = problems.size() - ShownProblemLines + 1;
        problems = problems.first(ShownProblemLines - 1);
        problems.append(QStringLiteral("… und %1 weitere").arg(more));
    }
    Problems->setText(problems.join('\n'));
    Problems->setVisible(!problems.isEmpty());
    Cancel->hide();
    OpenFolder->show();
    Close->show();
    Close->setDefault(true);
    Close->setFocus();
    adjustSize();
}
