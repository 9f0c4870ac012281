#pragma once

// FIXME: stand-in for platform/dialogs.h until it is merged; the same names and behaviour for
// the part the panel uses (MsgBox and its test script). Delete this file with the merge.

#include <QList>
#include <QString>

#include <deque>

enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbExclamation = 48,
    vbInformation = 64,
};

enum MsgBoxResult : int {
    vbOK = 1,
};

int MsgBox(const QString &prompt, int buttons = vbOKOnly, const QString &title = QString());

struct DialogRequest
{
    enum Kind { Message, Input };

    Kind kind = Message;
    QString prompt;
    QString title;
    int buttons = 0;
    QString defaultText;
};

class DialogScript
{
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    [[nodiscard]] const QList<DialogRequest> &requests() const { return m_requests; }
    [[nodiscard]] static DialogScript *active();
    void record(const DialogRequest &request) { m_requests.append(request); }

private:
    DialogScript *m_previous = nullptr;
    QList<DialogRequest> m_requests;
};
