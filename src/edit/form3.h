#pragma once

// Form3: the edit window. It carries the pop-up edit menu Mform, whose items the start-up, the
// panel and the overview set; the commands themselves come with the edit window.
//
// The menu pops up over the overview: on a thumbnail (its states from thumbnailMenuPlan, see
// edit/menustate.h) or on the window's background (backgroundMenuPlan). It does not block:
// PopupMenu returns at once and the overview goes on building while the menu is open. Its
// entries react to either mouse button; Mab is the default entry, shown bold.

#include "edit/menustate.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

class Form3 : public QWidget
{
    Q_OBJECT
public:
    // Created hidden on first use and kept for the whole process.
    static Form3 &instance();

    QMenu *Mform = nullptr;
    QAction *Mvor = nullptr;
    QAction *Mfrei = nullptr;
    QAction *Msperr = nullptr;
    QAction *Minf = nullptr;
    QAction *Mdate = nullptr;
    QMenu *MbearMenu = nullptr;
    QAction *Mbear = nullptr;
    QAction *Mauf = nullptr;
    QAction *Mprog = nullptr;
    QAction *Line1 = nullptr;
    QAction *Munt = nullptr;
    QAction *Mopt = nullptr;
    QAction *Mdel = nullptr;
    QAction *Msav = nullptr;
    QAction *Line2 = nullptr;
    QAction *Mmusi = nullptr;
    QAction *Mmin = nullptr;
    QAction *MminL = nullptr;
    QAction *Line3 = nullptr;
    QAction *Mab = nullptr;

    // The entry of a menu item.
    [[nodiscard]] QAction *action(MenuItem item) const;
    // Sets the visibility and the enabled state of the entries the plan names, in its order.
    void applyMenuPlan(const MenuPlan &plan);
    // Pops Mform up at `globalPosition` (screen pixels) and returns at once.
    void PopupMenu(const QPoint &globalPosition);

private:
    Form3();
    QAction *item(const QString &caption, bool enabled = true);
};
