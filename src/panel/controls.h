// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small stand-ins for the classic form controls the main window is built from. They carry the
// properties the program reads and writes (Value, Text, Caption, Path, List(i), ...) and call
// one handler per event. Geometry is set in twips with placeTwips().
//
// Handlers run for changes made by the program as well as by the user, as the classic
// controls report every change of their value; setting the value a control already has runs
// no handler.

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <functional>
#include <memory>

// Mouse buttons as the handlers receive them: 1 left, 2 right, 4 middle.
[[nodiscard]] int vbButton(Qt::MouseButton button);

// A check box with the values 0 (off), 1 (on) and 2 (grey). A click by the user toggles
// between 0 and 1; a grey box becomes 1.
class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    CheckBox(const QString &caption, QWidget *parent);
    [[nodiscard]] int Value() const;
    // Values outside 0 to 2 are refused (false) and change nothing.
    bool setValue(int value);
    std::function<void()> onClick;

protected:
    void nextCheckState() override;
};

// A vertical scroll bar from Min (top) to Max (bottom). A value outside that range is refused
// and the bar keeps its value.
class ScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    ScrollBar(int min, int max, int value, QWidget *parent);
    [[nodiscard]] int Value() const { return value(); }
    bool setValue(int value);
    std::function<void()> onChange;
};

class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent);
    [[nodiscard]] QString Text() const { return text(); }
    void setText(const QString &text) { QLineEdit::setText(text); }
    std::function<void()> onChange;
};

class Label : public QLabel
{
    Q_OBJECT
public:
    Label(const QString &caption, QWidget *parent) : QLabel(caption, parent) {}
    [[nodiscard]] QString Caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }
};

class OptionButton : public QRadioButton
{
    Q_OBJECT
public:
    OptionButton(const QString &caption, QWidget *parent);
    [[nodiscard]] bool Value() const { return isChecked(); }
    void setValue(bool on) { setChecked(on); }
    // Makes each button of the group that is marked so a stop of Tab, not only the chosen one:
    // for buttons whose choice the arrow keys do not carry out.
    void setEveryTabStop(bool on) { m_everyTabStop = on; }
    // Called on a mouse press, before the button changes its selection. The handler may let
    // events run: the release of the same press, which can arrive inside its waits (a quick
    // tap sends both at once), is held until the button has seen its press, so the button
    // takes the selection whatever the gap. Presses that arrive meanwhile belong to the same
    // choice and are dropped.
    std::function<void(int button)> onMouseDown;
    // Called when the button becomes the selected one, by the user or by the program.
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Space and the button's mnemonic press it as the mouse does: onMouseDown runs (with the
    // button 0) before the selection changes. The arrow keys move the selection between the
    // buttons without running it.
    void keyReleaseEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void keyDown();

    bool m_inMouseDown = false;
    bool m_everyTabStop = false;
    std::unique_ptr<QMouseEvent> m_heldRelease;
};

// A button that Tab reaches; Space, Return and Enter press it, as a click does.
class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    CommandButton(const QString &caption, QWidget *parent);
    std::function<void()> onClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Gives a button the look of the dialogs' OK and Abbruch: filled with `colour` in a thin dark
// frame that sinks while the button is pressed.
void colourButton(QPushButton *button, const QColor &colour);

class Frame : public QGroupBox
{
    Q_OBJECT
public:
    Frame(const QString &caption, QWidget *parent) : QGroupBox(caption, parent) {}
};

// A graphical check box, drawn by its owner: the whole face is the button, so a click anywhere
// on it toggles the box (a plain check box takes clicks only on the style's tick square and
// its caption).
class GraphicalCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit GraphicalCheckBox(QWidget *parent) : QCheckBox(parent) {}

protected:
    [[nodiscard]] bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// The drive list: one entry per mounted volume, its text the volume's display text and its
// data the mount path. Opening the list reads the mounted volumes again, so a stick plugged
// in meanwhile appears; the current entry stays even when its volume has gone.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent);
    // The current entry's text (the mount path, maybe followed by " [label]").
    [[nodiscard]] QString Drive() const { return currentText(); }
    // The current entry's mount path.
    [[nodiscard]] QString rootPath() const { return currentData().toString(); }
    // Selects the volume whose mount path `drive` starts with; false when there is none.
    bool setDrive(const QString &drive);
    // Selects the volume named exactly by a drive text (display text or mount path); false,
    // and nothing changes, when no such volume is listed.
    [[nodiscard]] bool selectVolume(const QString &text);
    // Reads the mounted volumes again without reporting a change.
    void refreshVolumes();
    std::function<void()> onChange;

protected:
    void showPopup() override;
};

// The folder list: the folders from the root down to Path, each indented one step further
// and drawn open, then the subfolders of Path, drawn closed. As in the classic control the
// subfolders have the indices 0 to ListCount - 1 and the folders above them negative ones:
// List(-1) is Path itself, List(-2) its parent, and so on up to the root.
class DirListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit DirListBox(QWidget *parent);
    [[nodiscard]] QString Path() const { return m_path; }
    // Opens the folder; false, and the list keeps its folder, when it does not exist.
    [[nodiscard]] bool setPath(const QString &path);
    // The number of subfolders.
    [[nodiscard]] int ListCount() const { return static_cast<int>(m_subfolders.size()); }
    // Full path of entry i (see above); "" outside the list.
    [[nodiscard]] QString List(int i) const;
    // The index of the chosen entry (see above); ListCount() when nothing is chosen.
    [[nodiscard]] int ListIndex() const;
    // The entry in the top line (see above), and scrolling subfolder i to the top line.
    [[nodiscard]] int TopIndex() const;
    void setTopIndex(int i);
    // A click on an entry, or Enter on it.
    std::function<void()> onClick;
    std::function<void()> onChange;

    // Letters scroll the list through the window's type-ahead, not through the list's own
    // search, which would move the selection and scroll back to it.
    void keyboardSearch(const QString &) override {}

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill();

    QString m_path;
    QStringList m_chain;
    QStringList m_subfolders;
};

// The file list: the files of Path matching Pattern (a list of wildcards, meta/filekinds.h),
// sorted by name; hidden files only while Hidden is on (it starts off). A Live Photo's motion
// clip is never listed: it belongs to its picture (meta/filekinds.h). A click on an entry and
// moving the selection with the keys report a click.
class FileListBox : public QListWidget
{
    Q_OBJECT
public:
    FileListBox(const QString &pattern, QWidget *parent);
    [[nodiscard]] QString Path() const { return m_path; }
    void setPath(const QString &path);
    [[nodiscard]] QString Pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);
    // Turning it on or off reads the folder again.
    [[nodiscard]] bool Hidden() const { return m_hidden; }
    void setHidden(bool on);
    // Reads the folder again; the selected name stays selected while it is listed.
    void Refresh();
    [[nodiscard]] int ListCount() const { return count(); }
    // The i-th file name; "" outside the list.
    [[nodiscard]] QString List(int i) const;
    [[nodiscard]] int ListIndex() const { return currentRow(); }
    // Selects entry i and runs onClick; an index outside the list is refused.
    bool setListIndex(int i);
    std::function<void()> onClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_path;
    QString m_pattern;
    bool m_hidden = false;
    QStringList m_names;
};
