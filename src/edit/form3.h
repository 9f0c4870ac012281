// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Form3: the edit window. It carries the pop-up edit menu Mform, through which every change
// to one picture of the overview is made, and it is the small settings dialog of one picture.
//
// One object lives for the whole process (instance()), created hidden at start-up; its menu
// items keep their captions, enabled states and visibility for the life of the process. The
// start-up, the panel and the overview set some of them (EditorPath and Mauf's caption,
// Mmusi, Msav, Mopt, Mmin and MminL).
//
// The menu pops up over the overview: on a thumbnail (its states from thumbnailMenuPlan, see
// edit/menustate.h) or on the window's background (backgroundMenuPlan). It does not block:
// PopupMenu returns at once and the overview goes on building while the menu is open. Its
// entries react to either mouse button; Mab is the default entry, shown bold.
//
// The commands (edit/editcommands.cpp, edit/editor.cpp, edit/filedates.cpp) work on
// Pictures[CurrentPicture] and its thumbnail Form2::Pic[CurrentPicture]. Locking, freeing,
// the external editor and file dates change files at once; settings, deletion marks and the
// order stay in Pictures until the save (SaveOrder). Mab always restarts the program.
//
// Mcapt, offered on a thumbnail and on the background of a writable folder, dates every
// picture and video of the folder by its capture time (edit/capturedates.h) once the user
// agrees, and renews the tooltips.
//
// The external editor (edit/editor.cpp) gets the picture's path as its one argument, never
// through a shell. While it runs the overview is hidden and the program goes on running its
// events but drops the user's input (runAndWait, platform/process.h). The picture's last-write
// time, the date the overview and the show print, is set back afterwards, to the second.
//
// The settings dialog (edit/settingsdialog.cpp) opens with Munt beside the thumbnail, is not
// modal, and on OK writes the composed settings text into the picture's entry. It remembers
// its picture by path, so a right click on another thumbnail or a drop while it is open does
// not send its OK to another picture. Mopt prints every picture's settings on the thumbnails.
//
// Re-entrancy. Commands that let events run (DoEvents, the external editor, message and input
// boxes) check afterwards that the overview they started on is still there
// (Form2::generation()) and stop otherwise.

#include "edit/menustate.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class PictureBox;

class Form3 : public QWidget
{
    Q_OBJECT
public:
    // Created hidden on first use and kept for the whole process.
    static Form3 &instance();

    // --- Menu ------------------------------------------------------------------------------
    QMenu *Mform = nullptr;
    QAction *Mvor = nullptr;
    QAction *Mfrei = nullptr;
    QAction *Msperr = nullptr;
    QAction *Minf = nullptr;
    QAction *Mdate = nullptr;
    // The folder's pictures and videos dated by the time they were taken
    // (edit/capturedates.h).
    QAction *Mcapt = nullptr;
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
    // Only in the background menu: the show saved as a video file (overview/exportdialog.h).
    QAction *Line4 = nullptr;
    QAction *Mvideo = nullptr;

    // The entry of a menu item.
    [[nodiscard]] QAction *action(MenuItem item) const;
    // Sets the visibility and the enabled state of the entries the plan names, in its order.
    void applyMenuPlan(const MenuPlan &plan);
    // Pops Mform up at `globalPosition` (screen pixels) and returns at once.
    void PopupMenu(const QPoint &globalPosition);

    // --- Settings dialog -------------------------------------------------------------------
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *UTT = nullptr;
    QComboBox *Combo1 = nullptr; // pause: "", "1" to "60"
    QComboBox *Combo2 = nullptr; // effect: "", " #", " A" to " Z"
    QComboBox *Combo3 = nullptr; // music: "", the titles, "<"
    QCheckBox *Check1 = nullptr;
    QPushButton *CANCEL = nullptr;
    QPushButton *OK = nullptr;
    QLabel *Im1 = nullptr; // arrow up, to the thumbnail above the dialog
    QLabel *Im2 = nullptr; // arrow down, to the thumbnail below it

    // The dialog's colour and its client area in twips.
    static inline const QColor BackgroundColor{128, 128, 255};
    static constexpr double ClientWidth = 5145;
    static constexpr double ClientHeight = 2310;

    // --- Commands --------------------------------------------------------------------------
    void Mvor_Click();
    void Msperr_Click();
    void Mfrei_Click();
    void Minf_Click();
    void Mdate_Click();
    void Mcapt_Click();
    void Mauf_Click();
    void Mprog_Click();
    void Munt_Click();
    void Mopt_Click();
    void Mdel_Click();
    void Msav_Click();
    void Mmusi_Click();
    void Mmin_Click();
    void MminL_Click();
    void Mab_Click();
    void Mvideo_Click();
    // The question before the editing ends with unsaved changes: "Änderungen speichern ?",
    // title " Bearbeiten beenden", the question icon and `buttons` (vbYesNo from Mab,
    // vbYesNoCancel from the overview's Esc). The answer.
    [[nodiscard]] int askToSaveChanges(int buttons);
    // Ends the editing as Mab does once it has asked: the player's timer off, the save when
    // `save`, the video closed, then the restart into the panel with " L=" and the selected
    // file, so the panel lists the names the files have now.
    void endEditing(bool save);
    void OK_Click();
    void CANCEL_Click();

    // Saves the order (edit/savecommand.cpp): deletes the marked pictures, moving the
    // thumbnails behind them up, asks for the prefix, renames the folder's files to it in
    // overview order and rewrites the metadata file; errors are shown at the end of each step.
    // Called by Msav and by Mab's "Yes". Lets events run, with the user's input dropped.
    void SaveOrder();

    // Thumbnails drawn anew and the cache of them (edit/thumbfiles.cpp; the files are in
    // edit/thumbfiles.h). DrawThumbnail draws the picture file at `path` anew into the
    // current picture's thumbnail, by the aspect rule of the overview's build; the caller
    // clears the box first. False when the file cannot be decoded.
    [[nodiscard]] bool DrawThumbnail(const QString &path);
    // Draws the first frame of the video at `path` and the red "==>" into thumbnail `index`.
    [[nodiscard]] bool DrawVideoThumbnail(int index, const QString &path);
    // Mmin and MminL as the cache is: ticked and disabled Mmin with MminL enabled while it is
    // in use, the reverse while it is not.
    void showThumbnailCache(bool inUse);

    // Takes `path` as the external editor: EditorPath, Mauf's caption «name» starten and Mauf
    // enabled. An empty path leaves Mauf as it is.
    void setEditor(const QString &path);

    // Prints `text` on thumbnail `index` at the box's current line with a dark grey shadow
    // ten twips to the right, in `colour`, and moves to the next line.
    void PrintShadowed(int index, const QString &text, const QColor &colour);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Form3();
    QAction *item(const QString &caption, bool enabled = true);
    void buildMenu();
    void buildDialog();
    void Form_Load();
    void connectCommands();

    // The current picture's index when it is one of the open overview's, else -1.
    [[nodiscard]] int currentIndex() const;
    // The thumbnail cleared and drawn anew from its file: the picture, or the video frame
    // with its mark. Lets events run.
    void drawThumbnailAnew(int index);
    // drawThumbnailAnew, and the yellow line again when the picture is locked.
    void redrawThumbnail(int index);
    void fillMusicList();
    void placeBesideThumbnail(int index);
    void showSettings(const QString &settings);
    // Hides the dialog and gives the overview the input again.
    void closeDialog();
    [[nodiscard]] QString composedSettings() const;

    // The picture of the open settings dialog.
    QString m_dialogPath;
    // An empty box of the overview's drawing colour, the source of Mdel's blank rows.
    PictureBox *m_blank = nullptr;
};
