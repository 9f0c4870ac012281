// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The enlarged view of the overview and its small video player.
//
// ShowEnlarged() (app/module1.h) opens the view for Pictures(CurrentPicture) in Form2: Pic3 at
// half the window's size in its middle, and under it a bar of six buttons, Command(0) to
// Command(5), and the sound switch Ton. For a picture the bar shows the close button "X" and
// the information field Command(5); the picture is decoded at the size of Pic3, upright, and
// placed by the aspect rule (pictures/picturedecoder.h). For a video the bar is a player: "<<"
// back to the start and paused, "| |" pause, ">" play, Ton for the sound, and Timer1 writes
// the position "position/length s" into the field every 100 ms ("position s" for a video that
// states no length; at its end it shows the time of its last frame). A click on the field switches
// it between the subtitle, the file date and the file name (InfoMode); the round from the
// file name back to the subtitle stops the position display for good in this view.
//
// While the view is open the thumbnails are disabled. "X" closes it (and the video), and so
// does leaving the overview with Esc, so no video plays on behind the panel. Ton keeps its
// state from one view to the next: a video starts with the sound chosen last (silent at
// program start).
//
// Failures are quiet: a picture that cannot be decoded leaves Pic3 dark blue and the field
// empty; a video that cannot be opened shows no length and no position, and "X" still closes
// the view.
//
// Re-entrancy. Opening the view lets events run (after placing Pic3, and around the start of
// a video); Esc may unload the overview meanwhile. The opening stops as soon as the window's
// generation has changed, or a newer opening has begun.
//
// The plain values below (overview/enlargedplan.cpp) are what the view computes; Form2 carries
// them out (overview/enlarged.cpp).

#include <QRectF>
#include <QString>

#include <array>

// What Command(5) shows: 1 the subtitle, 2 the file date, 3 the file name; 0 at program
// start. A picture sets it to 1; a video leaves it as it was.
extern int InfoMode;
// The length of the video in the view in whole seconds, as text; "" below one second.
extern QString VideoLength;

// The view's geometry in twips, for a window of `width` x `height` twips: Pic3 at half the
// window's size in its middle, the bar along the bottom edge of Pic3.
struct EnlargedLayout
{
    QRectF pic3;
    std::array<QRectF, 6> command;
    QRectF ton;
};
[[nodiscard]] EnlargedLayout enlargedLayout(double width, double height);

// The length of "status VIDEO length" (milliseconds, cut at its first NUL) in whole seconds:
// the reply without its last three characters.
[[nodiscard]] QString videoLengthText(const QString &lengthReply);
// Whether that reply holds a length at all: a number above 0. A video shorter than a second
// has a length (and an empty VideoLength); a file that states none, or no open video, has not.
[[nodiscard]] bool videoLengthKnown(const QString &lengthReply);

// The position of "status VIDEO position" (milliseconds) in seconds, written in the system's
// number format (platform/numberformat.h) and cut to its leading digits and ".", without
// blanks: "12.3" with a decimal point, "12" with a decimal comma. Empty when the reply holds
// no number (no video open).
[[nodiscard]] QString positionText(const QString &positionReply);

// The caption of the field while the position display runs: position, "/", length, " s"; for
// a video whose length is not known the position alone, with " s".
[[nodiscard]] QString positionCaption(const QString &position, const QString &length,
                                      bool lengthKnown);

// The part of `text` before its first "*" (all of it when it has none).
[[nodiscard]] QString beforeFirstStar(const QString &text);

// One click on the information field, as a value.
struct InfoInput
{
    int mode = 0;     // InfoMode before the click
    QString settings; // Settings of the picture in the view
    QString dateText; // its date of last change: long date, ", ", short time
    QString fileName; // its file name without folder and extension
    QString shown;    // what the field shows now
};
struct InfoResult
{
    int mode = 1;
    QString text;
    bool stopsPositionDisplay = false; // the click went round from 3 to 1
};
[[nodiscard]] InfoResult nextInfo(const InfoInput &input);
