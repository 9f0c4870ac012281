#include "platform/access.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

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

bool speaks(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

void nameControlsForAccess(QWidget *window)
{
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!control->accessibleName().isEmpty() || speaks(caption(control)))
            continue;
        const QString tips = control->toolTip();
        const QString tip = tips.left(tips.indexOf(QRegularExpression("[\r\n]"))).trimmed();
        if (!tip.isEmpty())
            control->setAccessibleName(tip);
    }
}
