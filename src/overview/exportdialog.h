// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The show saved as a video file, from the overview's background menu: the file dialog, the
// export as a child process, and the progress dialog that watches it.
//
// The export runs as a child process, the program file itself with
//     --export FILE --size WxH --fps N --quality Q [--overwrite] -- FOLDER ITEMS
// where the size, rate and quality are the user's choices (overview/exportchoices.h) and ITEMS
// are the parameter items a restart of this window passes (BuildParameterItems),
// so the child plays the folder with the same set and settings; it reads the folder from
// disk, as the show does. The child keeps the show's global state out of this process and
// needs no screen. Its standard output carries progress lines "Fortschritt: 42 % (35 von
// 83 s)", each ended by "\n" or "\r"; when it fails (exit code not 0) its standard error holds
// the reason in German. --overwrite is passed only when the file dialog's own question allowed
// replacing a file that is there: that question is the only one.
//
// The progress dialog is modal, so neither the overview's order nor its files change while the
// child reads them; the window thread never waits for the child: output, end and cancel come
// as signals. Cancel (also Esc and closing the dialog) sends SIGTERM and lets the dialog wait,
// without blocking, until the child has removed its temporary file and ended (SIGKILL after
// CancelGraceMs). The child never outlives this process: the kernel sends it SIGTERM when this
// process ends, in whatever way, and a dialog that goes away ends its child first.
//
// On success the dialog stays and says where the video went: the file's name, its length and
// size and its folder, the lines of the files the video could not show (the child's standard
// error, exit code 0), and the buttons "Ordner öffnen" (the file shown in the file manager,
// platform/properties.h) and "Schließen". A failure or a child that could not start is told in
// a message box (platform/dialogs.h). The child reads the folder as it is saved, so
// while the overview has unsaved changes the dialog says that they are not in the video.
//
// Test hook: setExportProgram() runs another program in place of the program file.

#include "overview/exportchoices.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The title of the file dialog, the progress dialog and their message boxes.
inline constexpr char ExportTitle[] = " Als Video speichern";

// One progress line of the child: whole percent, and how far it is in the show's seconds.
struct ExportProgress
{
    int percent = 0;
    int showSeconds = 0;
    int showLength = 0;

    friend bool operator==(const ExportProgress &, const ExportProgress &) = default;
};

// The line "Fortschritt: N % (a von b s)" without its line end; nothing for any other text.
[[nodiscard]] std::optional<ExportProgress> parseProgressLine(const QString &line);

// The time left, estimated from the time taken so far and the percentage reached:
// "noch etwa 42 s", above two minutes "noch etwa 3 min"; "Restzeit wird geschätzt …" before
// the estimate means much (no percent yet, or less than a second gone).
[[nodiscard]] QString timeLeftText(qint64 elapsedMs, int percent);

// The file the dialog proposes: "<folder name>.mp4" in the user's videos folder when it is
// there, else in the home folder.
[[nodiscard]] QString defaultVideoPath(const QString &folder);

// The end of a saved export: "„Reise.mp4“ ist gespeichert." and, on the next line, its
// length (from the child's last progress line, in seconds), its size and its folder.
[[nodiscard]] QString savedText(const QString &target, int lengthSeconds, qint64 bytes);

// The file chosen in the file dialog, and whether the user agreed to replace it (the dialog
// asked because it was there).
struct VideoTarget
{
    QString path;
    bool replace = false;
};

// The file dialog, modal over `parent`, proposing `proposal`; MP4 files, ".mp4" added to a
// name without it. Nothing when the user cancelled.
[[nodiscard]] std::optional<VideoTarget> chooseVideoFile(QWidget *parent, const QString &proposal);

// The child's arguments (see above).
[[nodiscard]] QStringList exportArguments(const QString &folder, const QString &items,
                                          const QString &target, bool overwrite,
                                          const VideoChoices &choices);

// What the message box says when the child ended without success: the lines of its standard
// error (the last few), or a general line with its exit code or the word that it crashed.
[[nodiscard]] QString exportFailureText(const QByteArray &standardError, int exitCode,
                                        QProcess::ExitStatus status);

// The program started as the child; "" for the program file itself.
void setExportProgram(const QString &programFile);
[[nodiscard]] QString exportProgram();

// The progress dialog and its child process.
class ExportDialog : public QDialog
{
    Q_OBJECT
public:
    // How long a cancelled child has to end before it is killed.
    static constexpr int CancelGraceMs = 5000;

    ExportDialog(const QString &target, QWidget *parent);
    ~ExportDialog() override;

    // Starts `program` with `arguments` and shows the dialog. False when the child could not
    // be started; the reason is then in startError().
    [[nodiscard]] bool start(const QString &program, const QStringList &arguments);
    [[nodiscard]] QString startError() const { return m_startError; }

    // The message to show once the dialog has ended: "" after a success or a cancel.
    [[nodiscard]] QString failure() const { return m_failure; }
    // The child's process id while it runs, else 0.
    [[nodiscard]] qint64 childPid() const;

    // Ends the child at once: SIGTERM, a short wait, then SIGKILL. For a window that goes away.
    void stopChild();

    // Says that the overview's unsaved changes are not in the video (hidden until shown).
    void showUnsavedNote();

    QLabel *Status = nullptr;
    QLabel *Note = nullptr;
    QProgressBar *Bar = nullptr;
    QLabel *TimeLeft = nullptr;
    QPushButton *Cancel = nullptr;
    // The end: what could not be shown (hidden when nothing), and the two buttons.
    QLabel *Problems = nullptr;
    QPushButton *OpenFolder = nullptr;
    QPushButton *Close = nullptr;

public slots:
    // Cancel, Esc and the window's close button.
    void reject() override;

private:
    void readOutput();
    void readErrors();
    void showProgress(const ExportProgress &progress);
    void childFinished(int exitCode, QProcess::ExitStatus status);
    void showSaved();

    QString m_target;
    int m_lengthSeconds = 0;
    QProcess *m_child = nullptr;
    QTimer *m_killTimer = nullptr;
    QElapsedTimer m_clock;
    QByteArray m_output;
    QByteArray m_errors;
    QString m_startError;
    QString m_failure;
    bool m_cancelled = false;
};
