// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which entries of the edit menu are shown and usable before it pops up, as plain values.
//
// The menu keeps the states of its entries between pop-ups; each pop-up changes some of them.
// A plan therefore lists only what it changes, in order: an entry it does not name keeps its
// state (so the divider Line1, which a background menu hides, comes back only when a thumbnail
// of a writable folder is pressed). Form3::applyMenuPlan carries a plan out.

#include <QList>
#include <QString>

enum class MenuItem
{
    Mvor,
    Mfrei,
    Msperr,
    Minf,
    Mdate,
    Mcapt,
    Mbear,
    Mauf,
    Line1,
    Munt,
    Mopt,
    Mdel,
    Msav,
    Mmusi,
    Mmin,
    MminL,
    Mab,
    Line4,
    Mvideo,
};

struct MenuSetting
{
    MenuItem item;
    bool on = false;

    friend bool operator==(const MenuSetting &, const MenuSetting &) = default;
};

struct MenuPlan
{
    QList<MenuSetting> visible;
    QList<MenuSetting> enabled;
};

// What the pop-up on a thumbnail needs to know of its picture.
struct ThumbnailFacts
{
    QString path;
    QString settings;
    bool hidden = false; // a locked picture
    bool folderWritable = false;
};

// The pop-up on a thumbnail: the file commands only in a writable folder, the settings and the
// external editor not for a video, lock or free by the picture's state, and none of the
// changing commands for a picture marked for deletion. Saving the show as a video is a command
// of the whole folder: it is not offered here.
[[nodiscard]] MenuPlan thumbnailMenuPlan(const ThumbnailFacts &facts);

// The pop-up on the window's background: every entry about one picture is hidden; the capture
// dates, a command on the whole folder, are offered as on a thumbnail, only in a writable
// folder; at its end, below a separator, the show is offered as a video file.
[[nodiscard]] MenuPlan backgroundMenuPlan(bool folderWritable);

// The plan's result on a set of states: true for each entry the plan turns on last, false for
// each it turns off last, `before` for the rest. For tests and for reasoning about a plan.
[[nodiscard]] bool settingAfter(const QList<MenuSetting> &settings, MenuItem item, bool before);
