// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Message boxes and input boxes with the classic calling convention.
//
// MsgBox(prompt, buttons, title) shows a modal QMessageBox and returns the value of the button
// pressed. `buttons` adds one button set, one icon and optionally one default-button flag, as
// in MsgBox("Änderungen speichern ?", vbYesNo | vbQuestion, " Bearbeiten beenden"). Lines of a
// prompt are separated by "\r" (a lone carriage return), "\r\n" or "\n"; a tab inside a line
// aligns what follows it in a column, so a table of keys and meanings reads as one. The title is
// used as given, leading blanks included. Escape and the window's close button give Cancel
// where the set has it, else No, else OK; Abort, Retry and Ignore must be answered with a
// button. Button texts are German, as the rest of the program. A file name in the prompt whose
// bytes are not UTF-8 shows them as the replacement character (displayName, platform/files.h).
//
// InputBox(prompt, title, defaultText) shows a modal QInputDialog with one line of text and
// returns what was typed; Cancel, Escape or closing give "".
//
// Both run a nested event loop: handlers of timers and input run while the box is open, as with
// every modal box.
//
// Test hook: while a DialogScript lives, no box is shown. Each request is recorded, and the
// answer is taken from the script's queue of answers for its kind. With no answer queued, MsgBox
// returns the value of the default button and InputBox returns "", so a test never blocks.

#include <QList>
#include <QString>

#include <deque>

enum MsgBoxStyle : int
{
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,

    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,

    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum MsgBoxResult : int
{
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

int MsgBox(const QString &prompt, int buttons = vbOKOnly, const QString &title = QString());
QString InputBox(const QString &prompt, const QString &title = QString(),
                 const QString &defaultText = QString());

// What a dialog was asked to show.
struct DialogRequest
{
    enum Kind
    {
        Message,
        Input
    };

    Kind kind = Message;
    QString prompt;
    QString title;
    int buttons = 0;     // MsgBox: the buttons argument as given; InputBox: 0.
    QString defaultText; // InputBox: the default text; MsgBox: "".
};

// Answers dialogs in tests (see above). Scripts do not nest: a second one replaces the first
// until it ends.
class DialogScript
{
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    // Queues the result of the next MsgBox (vbYes, vbNo, ...). A result that is not one of the
    // box's buttons is still returned, with a warning, so a wrong script shows in the log.
    void answerMessage(int result) { m_messageAnswers.push_back(result); }
    // Queues the text the next InputBox returns ("" stands for Cancel).
    void answerInput(const QString &text) { m_inputAnswers.push_back(text); }

    [[nodiscard]] const QList<DialogRequest> &requests() const { return m_requests; }
    [[nodiscard]] QList<DialogRequest> requests(DialogRequest::Kind kind) const;

    // Used by MsgBox and InputBox: the active script, or nullptr.
    [[nodiscard]] static DialogScript *active();
    [[nodiscard]] int takeMessageAnswer(const DialogRequest &request, int defaultResult);
    [[nodiscard]] QString takeInputAnswer(const DialogRequest &request);

private:
    DialogScript *m_previous = nullptr;
    std::deque<int> m_messageAnswers;
    std::deque<QString> m_inputAnswers;
    QList<DialogRequest> m_requests;
};

// Qt's own texts in its standard dialogs (a file dialog's buttons, headers and its question
// before a file is replaced) in German, from Qt's German catalogue where it is installed
// (Debian: qt6-translations-l10n); without it they stay English. Loaded once, for the rest of
// the run; returns whether the catalogue is in use.
bool useGermanQtTexts();

// Prompt lines with "\r", "\r\n" or "\n" separators, as a list.
[[nodiscard]] QStringList promptLines(const QString &prompt);
