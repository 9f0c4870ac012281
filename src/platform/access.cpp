// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/access.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace {

QString caption(const QWidget *control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *frame = qobject_cast<const QGroupBox *>(control))
        return frame->title();
    return {};
}

// A caption says something when it holds a digit or a word of two letters: "X" on a close
// button does not.
bool speaks(const QString &text)
{
    int run = 0;
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
        run = c.isLetter() ? run + 1 : 0;
        if (run == 2)
            return true;
    }
    return false;
}

} // namespace

void nameControlsForAccess(QWidget *window)
{
    // A label that names a control (its buddy) gives the control its caption.
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        QWidget *buddy = label->buddy();
        if (buddy && buddy->accessibleName().isEmpty() && speaks(label->text()) &&
            buddy->toolTip().isEmpty())
            buddy->setAccessibleName(QString(label->text()).remove('&').trimmed());
    }
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!control->accessibleName().isEmpty() || speaks(caption(control)))
            continue;
        const QString tips = control->toolTip();
        const QString tip = tips.left(tips.indexOf(QRegularExpression("[\r\n]"))).trimmed();
        if (!tip.isEmpty())
            control->setAccessibleName(tip);
    }
}
