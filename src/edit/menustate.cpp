// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit/menustate.h"

#include "meta/filekinds.h"
#include "meta/pictures.h"

namespace {

// Appends without looking for an earlier entry of the same item, so one plan may hold
// contradicting settings and the order of the calls decides.
void set(QList<MenuSetting> &settings, std::initializer_list<MenuItem> items, bool on)
{
    for (MenuItem item : items)
        settings.append({item, on});
}

} // namespace

MenuPlan thumbnailMenuPlan(const ThumbnailFacts &facts)
{
    using enum MenuItem;
    MenuPlan plan;
    set(plan.visible, {Minf, Mvor, Mmin}, true);
    // Mmin, turned on just above, is turned off again here for a read-only folder; in a writable
    // one it stays on.
    if (!facts.folderWritable)
        set(plan.visible, {Mauf, Mbear, Mdel, Mfrei, Msperr, Mdate, Mcapt, Mmusi, MminL, Mmin},
            false);
    else
        set(plan.visible, {Mauf, Mbear, Mdel, Mfrei, Msperr, Mdate, Mcapt, Line1, Mmusi, MminL},
            true);
    // Has to follow the branch above: for a video in a writable folder Mbear goes true there, then
    // false here.
    const bool settingsOffered = !isVideoPath(facts.path) && facts.folderWritable;
    set(plan.visible, {Munt, Mbear}, settingsOffered);
    set(plan.visible, {Line4, Mvideo}, false);

    set(plan.enabled, {Msperr}, !facts.hidden);
    set(plan.enabled, {Mfrei}, facts.hidden);
    // Comes after the lock states so that the mark overrides them; the other branch needs to
    // restore only Mdel and Munt.
    if (facts.settings == DeletionMark)
        set(plan.enabled, {Mdel, Munt, Msperr, Mfrei}, false);
    else
        set(plan.enabled, {Mdel, Munt}, true);
    return plan;
}

MenuPlan backgroundMenuPlan(bool folderWritable)
{
    using enum MenuItem;
    MenuPlan plan;
    set(plan.visible, {Mauf, Mbear, Mdel, Mfrei, Minf, Msperr, Mvor, Munt, Line1, Mdate}, false);
    set(plan.visible, {Mcapt}, folderWritable);
    set(plan.visible, {Line4, Mvideo}, true);
    return plan;
}

bool settingAfter(const QList<MenuSetting> &settings, MenuItem item, bool before)
{
    bool state = before;
    // No early exit, since a later setting overrules an earlier one.
    for (const MenuSetting &setting : settings)
        if (setting.item == item)
            state = setting.on;
    return state;
}
