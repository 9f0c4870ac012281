// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The overview's music panel: the list List1 of the folder's MP3 titles with the buttons OK and
// CAN, and the timer Timer2 that re-marks the list after a mouse up.
//
// The owner window (Form2) makes one MusicPanel with itself as parent; the three controls are
// its children, hidden until Show(). The owner places them with Place() once its size is
// known, fills the list with Fill() at the end of its build, keeps them above its thumbnails
// with raise(), and shows the panel from the edit menu's "Musik bearbeiten".
//
// The list. Each line shows a title (overview/musictitles.h) and carries its state as item
// data, 1 active, 0 locked; a line is shown selected exactly when it is active. Pressing a
// mouse button on a line notes that line (and stops a title being listened to); releasing it
// over the same line switches its state, over another line moves the noted line there with its
// state. The list marks lines by itself as it is clicked; 100 ms after the release Timer2 sets
// the marks back to the lines' states. A double click on a line plays its title
// ("setaudio AUDIO volume to 300"); its second release switches the state back, so the state
// stays. A release below the last line counts as over the last line; a press where there is no
// line notes nothing. While a noted line is dragged over another, a bar between the lines shows
// where it will go: below the line under the pointer when that is further down, above it when
// further up; above or below the list the drag scrolls it. The list takes no keyboard focus: it is worked with the mouse only.
//
// OK renames the folder's MP3 files so that their names carry the order and the states, sets
// MusicList (one entry per line, then one empty entry) and MusicIndex 0, hides the panel,
// refreshes the MP3 file list given to Fill() and stops the title being listened to. A line's
// file is the one whose title equals the line's title; a rename never replaces a file. Lines
// without a file and renames that fail are skipped, and all of them are named in one message
// box (" Musik bearbeiten") at the end. CAN stops listening and hides the panel; the list keeps
// its lines as the user left them.
//
// Files are looked up in PictureFolder, among its MP3 files that are not hidden, when the
// user listens or presses OK, so renames made meanwhile by other programs are seen.

#include "panel/controls.h"
#include "platform/timer.h"

#include <QList>
#include <QListWidget>
#include <QObject>
#include <QPointer>

#include <functional>

struct MusicLine;

// The list box of the panel: reports presses, releases, moves with a button held and double
// clicks, each with the button (vbButton()) and the position in the list's viewport. A double
// click arrives as press, release, press, double click, release. It draws the insertion bar
// of a drag at a height of its viewport.
class MusicListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit MusicListBox(QWidget *parent);
    std::function<void(int button, QPoint position)> onMouseDown;
    std::function<void(int button, QPoint position)> onMouseUp;
    std::function<void(QPoint position)> onMouseMove;
    std::function<void()> onDblClick;

    // The insertion bar centred on the viewport's row `y`; -1 for none.
    void setInsertionBar(int y);
    [[nodiscard]] int insertionBar() const { return m_insertionBar; }
    static constexpr int InsertionBarHeight = 4;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QRect insertionBarRect(int y) const;
    void scrollTowards(int y);

    int m_insertionBar = -1;
};

class MusicPanel : public QObject
{
    Q_OBJECT
public:
    // The controls are made as children of `parent`, in their design state: hidden, Timer2
    // off with an interval of 100 ms.
    explicit MusicPanel(QWidget *parent);

    MusicListBox *List1 = nullptr;
    CommandButton *OK = nullptr;
    CommandButton *CAN = nullptr;
    Timer *Timer2 = nullptr;

    // Places the controls for a window of that client size in twips: List1 centred, OK in its
    // lower right corner, CAN near its upper right corner.
    void Place(double windowWidth, double windowHeight);
    // Keeps the three controls above the window's other children (CAN on top).
    void raise();
    void Show();
    void Hide();
    [[nodiscard]] bool isShown() const;

    // Fills List1 with one line per entry of the MP3 file list, in its order: the title,
    // active unless the name starts with "99 ". OK refreshes this list.
    void Fill(FileListBox &file2);

    // The lines as they stand: title and item data.
    [[nodiscard]] QList<MusicLine> lines() const;

    // Event handlers, called by the controls; any mouse button counts. Positions are in the
    // list's viewport.
    void List1_MouseDown(QPoint position);
    void List1_MouseUp(QPoint position);
    // A move with a button held: the insertion bar where the noted line would go.
    void List1_MouseMove(QPoint position);
    void List1_DblClick();
    void Timer2_Timer();
    void OK_Click();
    void CAN_Click();

    // Noted by the last mouse down on List1: the line (-1 for none), its title and its state.
    int DownIndex = -1;
    QString DownTitle;
    int DownActive = 0;

private:
    [[nodiscard]] int lineAt(QPoint position) const;
    [[nodiscard]] int releaseLineAt(QPoint position) const;
    void addLine(const QString &title, int active, int row);

    QPointer<FileListBox> m_file2;
};
