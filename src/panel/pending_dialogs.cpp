// FIXME: stand-in for platform/dialogs.cpp until it is merged.

#include "panel/pending_dialogs.h"

#include <QMessageBox>

namespace {
DialogScript *g_script = nullptr;
}

// Scripts nest: each remembers the one before it and puts it back, so they must end in reverse
// order.
DialogScript::DialogScript() : m_previous(g_script) { g_script = this; }
DialogScript::~DialogScript() { g_script = m_previous; }
DialogScript *DialogScript::active() { return g_script; }

int MsgBox(const QString &prompt, int buttons, const QString &title)
{
    // An active script records the request and answers OK without opening a box.
    if (DialogScript *script = DialogScript::active()) {
        script->record({DialogRequest::Message, prompt, title, buttons, {}});
        return vbOK;
    }
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(QString(prompt).replace('\r', '\n'));
    // The mask keeps only the icon bits: 64 means information, 48 ends up as a warning.
    box.setIcon((buttons & 0x70) == vbInformation ? QMessageBox::Information
                                                  : QMessageBox::Warning);
    box.exec();
    return vbOK;
}
