// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/editmenu_x.h"

#include "edit/form3.h"
#include "support/xwindows.h"

#include <QImage>
#include <QMenu>
#include <QThread>

// Drives a menu in another process by working out where an entry lies in the test's own Form3 and
// clicking that spot on the X screen. Two screenshots, before and after the right click, show
// whether a menu opened there. Saving chooses its entry this way first, then waits for the prompt
// window and types into it.
bool chooseInEditMenu(QPoint pressed, const MenuPlan &plan, QAction *entry, const QString &shots)
{
    Form3 &edit = Form3::instance();
    const QImage before = screenshot(shots + "-before-menu.png");
    clickAt(pressed, 3);
    QThread::msleep(400);
    // The plan goes in before the geometry is read, since the entries above decide where this one
    // lies.
    edit.applyMenuPlan(plan);
    const QRect place = edit.Mform->actionGeometry(entry).translated(pressed);
    // The menu is there when the entry's place on the screen has changed.
    if (screenshot(shots + "-menu.png").copy(place) == before.copy(place))
        return false;
    clickAt(place.center(), 1);
    return true;
}

QString saveThroughEditMenu(QPoint pressed, const ThumbnailFacts &facts, const QString &prefix,
                            const QString &shots)
{
    if (!chooseInEditMenu(pressed, thumbnailMenuPlan(facts), Form3::instance().Msav, shots))
        return "no menu at the pointer";

    const QString prompt = waitForWindow("Name$", [](QSize size) { return size.width() < 1000; });
    if (prompt.isEmpty())
        return "no prefix prompt";
    QThread::msleep(300);
    (void)screenshot(shots + "-prompt.png");
    xdotool({"windowfocus", "--sync", prompt});
    // Selecting everything first makes the typed prefix replace the proposal.
    xdotool({"key", "--clearmodifiers", "ctrl+a"});
    xdotool({"type", "--delay", "30", prefix});
    QThread::msleep(200);
    (void)screenshot(shots + "-typed.png");
    xdotool({"key", "Return"});
    return {};
}
