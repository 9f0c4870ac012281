// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// clstt: a tooltip window that gives controls multi-line tips.
//
// One instance owns one tooltip window, made by Create() and destroyed with the instance (or
// with its owner window, whichever goes first). Controls are registered as tools with
// AddTool(); each control has at most one tool, keyed by the control itself. The tip of a tool
// appears when the mouse rests over the control for the initial delay, stays until the mouse
// leaves the control, a mouse button is pressed on it, or the automatic-pop delay has run out,
// and does not come back for the same control before the mouse has left it. Moving from one
// tool straight to another (within the initial delay of leaving a shown tip) shows the next
// tip after the reshow delay. The tip stands below the mouse pointer, kept on the screen, and
// is shown whether or not the owner window is active. A tool whose text is empty shows no tip.
//
// Registering a control turns on its mouse tracking (the tip follows the resting pointer, as the
// tooltip window must see every mouse move over a tool); RemoveTool() puts the control's own
// setting back. The tooltip window also watches the moves over each tool's window, because Qt
// does not report every leave to the control. A control that is destroyed loses its tool by
// itself. The controls' own plain
// tooltips (QWidget::setToolTip) are not touched: the overview removes a control's tool before
// it gives the control a plain tooltip.
//
// Text. A tip's lines are broken at "\r", "\n" and "\r\n". Until MaxTipWidth has been set once
// the tip is a single line (its line breaks show as blanks); once set, the tip has several
// lines, and a width of 1 or more also wraps each line at word boundaries to that many pixels
// (a single word longer than the width stays whole, so the tip may be wider). A text is kept
// up to its first NUL character.
//
// Look: the tip is filled with BackColor, framed by a one-pixel line in ForeColor and written
// in ForeColor in the system's tooltip font; Margin gives the space in pixels between the
// frame's inner padding (two pixels) and the text, on each side. Defaults: light yellow
// RGB(255,255,225) on black, margins 0, no width limit, delays from the system's double-click
// time t (initial t, reshow t / 5, automatic pop 10 t).
//
// Without a tooltip window (before Create()) every operation does nothing and returns 0,
// false, an invalid colour or "".
//
// Threads: the window thread only.

#include <QColor>
#include <QPointer>
#include <QString>

class QWidget;
class TipWindow;

class clstt
{
public:
    // Durations of DelayTime; only the lowest two bits of a code count (6 acts as 2).
    enum DelayCode : int
    {
        Automatic = 0, // setting it sets the three others from one time (below)
        Reshow = 1,    // from one tool to the next
        AutoPop = 2,   // how long a tip stays
        Initial = 3,   // how long the mouse must rest before a tip appears
    };
    // Sides of Margin.
    enum Side : int
    {
        Left = 0,
        Top = 1,
        Right = 2,
        Bottom = 3,
    };

    clstt() = default;
    ~clstt();
    clstt(const clstt &) = delete;
    clstt &operator=(const clstt &) = delete;

    // Makes the tooltip window with `owner` as its parent; true when it exists. A second call
    // changes nothing and returns whether the first one succeeded.
    [[nodiscard]] bool Create(QWidget *owner);

    // Registers `control` with the tip `text` (may be empty); false, and nothing changes, when
    // the control already has a tool or is null. TextBufferLen grows to the text's length + 1.
    bool AddTool(QWidget *control, const QString &text);
    // Removes the control's tool; false when it had none.
    bool RemoveTool(QWidget *control);

    [[nodiscard]] QColor BackColor() const;
    void setBackColor(const QColor &color);
    [[nodiscard]] QColor ForeColor() const;
    void setForeColor(const QColor &color);

    // Milliseconds of a duration. Getting Automatic gives the initial delay. Setting Automatic
    // to t sets the initial delay to t, the reshow delay to t / 5 and the automatic pop to
    // 10 t; a negative time sets the duration (or all three) back to the default.
    [[nodiscard]] int DelayTime(int code) const;
    void setDelayTime(int code, int milliseconds);

    // The tooltip window; null before Create().
    [[nodiscard]] QWidget *hWnd() const;
    [[nodiscard]] QWidget *ToolTipHandle() const;

    // The margin of one side in pixels; 0 for a side outside 0 to 3. Setting a side outside 0
    // to 3 leaves the four margins as they are.
    [[nodiscard]] int Margin(int side) const;
    void setMargin(int side, int margin);

    // The width limit in pixels, -1 for none; the value reads back as a signed 16-bit number.
    // A width below 1 is stored as -1 (no limit). Any call makes the tips multi-line.
    [[nodiscard]] int MaxTipWidth() const;
    void setMaxTipWidth(int width);

    // Number of registered tools.
    [[nodiscard]] int ToolCount() const;

    // The tip text of the control's tool; "" when it has none.
    [[nodiscard]] QString ToolText(QWidget *control) const;
    // Sets the tip text of the control's tool (and the shown tip at once); does nothing when the
    // control has no tool. TextBufferLen grows to the text's length + 1.
    void setToolText(QWidget *control, const QString &text);

    // Hides the tip that is up; the next move over a tool starts its wait anew.
    void hideTip();

    // The largest length + 1 of any text given to AddTool or setToolText; 0 before the first.
    [[nodiscard]] int TextBufferLen() const { return m_textBufferLen; }

private:
    void growTextBuffer(const QString &text);

    QPointer<TipWindow> m_tipWindow;
    int m_textBufferLen = 0;
};
