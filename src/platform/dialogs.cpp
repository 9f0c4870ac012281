// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dialogs.h"

#include "platform/files.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include <utility>
#include <vector>

namespace {

// Shows message and input boxes, or answers them from a script without showing anything. MsgBox
// and InputBox first ask for the active script, which this pointer holds; only when it is null do
// they build a real box and run it modally. The buttons argument is taken apart by the three masks
// below, and the button table drives the real box, the default answer and the check of scripted
// answers alike, so that all three agree on what a box offers.
DialogScript *g_activeScript = nullptr;

// The three fields do not overlap: vbYesNo | vbQuestion | vbDefaultButton2 is 4 + 32 + 256 = 292,
// which the masks split into 4, 32 and 256 again.
constexpr int ButtonSetMask = 0x7;
constexpr int IconMask = 0x70;
constexpr int DefaultButtonMask = 0x300;

// A message box that, for a button set without Cancel, No or OK, ignores Escape and the close
// button (QMessageBox would pick a button for them on its own).
class MessageBox : public QMessageBox
{
public:
    // Whether the box is escapable is fixed here, so the button set must be known before the box
    // is created.
    MessageBox(QWidget *parent, bool escapable) : QMessageBox(parent), m_escapable(escapable) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!m_escapable && event->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (m_escapable)
            QMessageBox::closeEvent(event);
        else
            event->ignore();
    }

private:
    bool m_escapable = true;
};

// Ties the value MsgBox returns to the Qt button that stands for it and to its label.
struct ButtonSpec
{
    int result;
    QMessageBox::StandardButton standard;
    const char *text;
};

// The order within a set matters: defaultIndex counts along it, and its first entry is the default
// when no flag is given. Values without a set of their own, such as 6, give a lone OK.
std::vector<ButtonSpec> buttonSet(int buttons)
{
    const ButtonSpec ok{vbOK, QMessageBox::Ok, "OK"};
    const ButtonSpec cancel{vbCancel, QMessageBox::Cancel, "Abbrechen"};
    const ButtonSpec abort{vbAbort, QMessageBox::Abort, "&Abbrechen"};
    const ButtonSpec retry{vbRetry, QMessageBox::Retry, "&Wiederholen"};
    const ButtonSpec ignore{vbIgnore, QMessageBox::Ignore, "&Ignorieren"};
    const ButtonSpec yes{vbYes, QMessageBox::Yes, "&Ja"};
    const ButtonSpec no{vbNo, QMessageBox::No, "&Nein"};
    switch (buttons & ButtonSetMask) {
    case vbOKCancel:
        return {ok, cancel};
    case vbAbortRetryIgnore:
        return {abort, retry, ignore};
    case vbYesNoCancel:
        return {yes, no, cancel};
    case vbYesNo:
        return {yes, no};
    case vbRetryCancel:
        return {retry, cancel};
    default:
        return {ok};
    }
}

// The button that answers Escape and the close button, or -1 when there is none.
int escapeResult(const std::vector<ButtonSpec> &set)
{
    // The order of the candidates is the precedence: Yes/No/Cancel gives vbCancel, Yes/No gives
    // vbNo, and Abort/Retry/Ignore has none of them and gives -1.
    for (const int candidate : {int(vbCancel), int(vbNo), int(vbOK)}) {
        for (const ButtonSpec &button : set) {
            if (button.result == candidate)
                return candidate;
        }
    }
    return -1;
}

// vbDefaultButton2 is 256, and 256 >> 8 is index 1. An index beyond the set falls back to the
// first button: vbDefaultButton3 gives 2, which a set of two does not have.
std::size_t defaultIndex(int buttons, std::size_t count)
{
    const auto index = static_cast<std::size_t>((buttons & DefaultButtonMask) >> 8);
    return index < count ? index : 0;
}

QMessageBox::Icon messageIcon(int buttons)
{
    // The icon values are not single bits: vbExclamation (48) is vbCritical (16) plus vbQuestion
    // (32), so the whole field is compared.
    switch (buttons & IconMask) {
    case vbCritical:
        return QMessageBox::Critical;
    case vbQuestion:
        return QMessageBox::Question;
    case vbExclamation:
        return QMessageBox::Warning;
    case vbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QString windowTitle(const QString &title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Boxes are parented to the active window so that they stay above a full-screen show.
QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

int showMessageBox(const QString &prompt, int buttons, const QString &title)
{
    const std::vector<ButtonSpec> set = buttonSet(buttons);
    const int onEscape = escapeResult(set);
    // The QPointer turns null if the box is destroyed during exec(), for instance along with its
    // parent window. Button results are positive, so "> 0" tells them from the -1 of escapeResult.
    QPointer<QMessageBox> box = new MessageBox(dialogParent(), onEscape > 0);
    box->setIcon(messageIcon(buttons));
    box->setWindowTitle(windowTitle(title));
    // Keeps Qt from reading a prompt that contains tags as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setText(promptLines(prompt).join('\n'));
    std::vector<std::pair<QPushButton *, int>> results;
    for (const ButtonSpec &choice : set) {
        QPushButton *button = box->addButton(choice.standard);
        // Replaces the label that Qt gives the standard button.
        button->setText(QString::fromUtf8(choice.text));
        results.emplace_back(button, choice.result);
    }
    box->setDefaultButton(results[defaultIndex(buttons, set.size())].first);
    for (const auto &[button, result] : results) {
        if (result == onEscape)
            box->setEscapeButton(button);
    }
    box->exec();
    // Stands when the box is gone or no button was clicked: the Escape answer, or the first button
    // of a set without one, which is vbAbort for Abort/Retry/Ignore.
    int answer = onEscape > 0 ? onEscape : set.front().result;
    if (!box)
        return answer;
    for (const auto &[button, result] : results) {
        if (box->clickedButton() == button)
            answer = result;
    }
    delete box;
    return answer;
}

QString showInputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    QPointer<QInputDialog> dialog = new QInputDialog(dialogParent());
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(windowTitle(title));
    dialog->setLabelText(promptLines(prompt).join('\n'));
    dialog->setTextValue(defaultText);
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The dialog may have been destroyed during exec(); this must be checked before its text is
    // read, and counts as Cancel.
    if (!dialog)
        return QString();
    const QString answer = accepted ? dialog->textValue() : QString();
    delete dialog;
    return answer;
}

bool offersResult(int buttons, int result)
{
    for (const ButtonSpec &button : buttonSet(buttons)) {
        if (button.result == result)
            return true;
    }
    return false;
}

} // namespace

bool useGermanQtTexts()
{
    // The first call decides for the whole run, a failed load included. The application object
    // must exist by then, as it becomes the translator's parent.
    static const bool loaded = [] {
        auto *catalogue = new QTranslator(qApp);
        if (catalogue->load(QStringLiteral("qtbase_de"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(catalogue))
            return true;
        delete catalogue;
        return false;
    }();
    return loaded;
}

QStringList promptLines(const QString &prompt)
{
    // "\r\n" has to come first, or "a\r\nb" would split into three lines with an empty one in the
    // middle. Empty lines between separators are kept.
    static const QRegularExpression separator(QStringLiteral("\r\n|\r|\n"));
    return prompt.split(separator);
}

int MsgBox(const QString &text, int buttons, const QString &title)
{
    // Converted before the branch, so a script records the same prompt that a box would show.
    const QString prompt = displayName(text);
    if (DialogScript *script = DialogScript::active()) {
        const std::vector<ButtonSpec> set = buttonSet(buttons);
        // With vbYesNo | vbDefaultButton2 the index is 1, so an unscripted answer is vbNo.
        const int defaultResult = set[defaultIndex(buttons, set.size())].result;
        return script->takeMessageAnswer({DialogRequest::Message, prompt, title, buttons, {}},
                                         defaultResult);
    }
    return showMessageBox(prompt, buttons, title);
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    if (DialogScript *script = DialogScript::active())
        return script->takeInputAnswer({DialogRequest::Input, prompt, title, 0, defaultText});
    return showInputBox(prompt, title, defaultText);
}

DialogScript::DialogScript() : m_previous(g_activeScript)
{
    g_activeScript = this;
}

// Puts back the script that was active at construction, so scripts must end in the reverse order
// of their creation.
DialogScript::~DialogScript()
{
    g_activeScript = m_previous;
}

QList<DialogRequest> DialogScript::requests(DialogRequest::Kind kind) const
{
    QList<DialogRequest> matching;
    for (const DialogRequest &request : m_requests) {
        if (request.kind == kind)
            matching.append(request);
    }
    return matching;
}

DialogScript *DialogScript::active()
{
    return g_activeScript;
}

int DialogScript::takeMessageAnswer(const DialogRequest &request, int defaultResult)
{
    // Recorded before the queue is looked at, so requests() also lists boxes that had no answer
    // queued.
    m_requests.append(request);
    if (m_messageAnswers.empty())
        return defaultResult;
    const int answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    if (!offersResult(request.buttons, answer))
        qWarning("DialogScript: answer %d is not a button of the box \"%s\"", answer,
                 qPrintable(request.prompt));
    return answer;
}

QString DialogScript::takeInputAnswer(const DialogRequest &request)
{
    m_requests.append(request);
    if (m_inputAnswers.empty())
        return QString();
    const QString answer = m_inputAnswers.front();
    m_inputAnswers.pop_front();
    return answer;
}
