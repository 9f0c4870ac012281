// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Form1: the control panel, and the show surface while a show runs.
//
// One object lives for the whole process (instance()). Its member functions are defined in the
// files of the subsystem they belong to: the load sequence and the panel in panel/, the
// command line in app/, the show, its keys and its mouse in show/.
//
// Close and open again. Returning from a show "closes and opens" the window: Reload() throws
// the controls away, builds them anew in their design state, resets the timers to theirs and
// runs Form_Load again. The object itself and its show-state members stay.
//
// Re-entrancy. Long handlers (the show tick, the transition, the end screen) let events run,
// so other handlers run inside them, and one of those may reload the window, quit or restart.
// Every such handler takes the generation() when it starts and asks isCurrent(generation)
// after each wait; once that is false the window it worked on is gone (or the program is
// leaving) and the handler returns at once, touching no control. Controls of a reloaded
// window are deleted only when control is back in the outermost event loop, so a pointer
// read before the wait stays valid until the handler has returned. Timers are never deleted:
// they may be inside their own tick.

#include "app/commandline.h"
#include "panel/controls.h"
#include "platform/picturebox.h"
#include "platform/timer.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>

class PicturePreparer;
class ScreenSaverInhibitor;

// The radius of the panel's rounded corners, in pixels.
inline constexpr int PanelCornerRadius = 25;

// The window's background: the panel colour and font, and a rim along the rounded outline.
class PanelSurface : public QWidget
{
    Q_OBJECT
public:
    explicit PanelSurface(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Restarting a timer: off, the new interval, on; the next tick comes one interval later.
void restartTimer(Timer *timer, int interval);

class Form1 : public QWidget
{
    Q_OBJECT
public:
    static Form1 &instance();
    ~Form1() override;

    // --- Load sequence and panel (panel/form1.cpp, panel/panel.cpp, app/) -----------------
    void Form_Load();
    void Form_Activate();
    // Closes the window and opens it again: new controls in design state, then Form_Load.
    void Reload();
    void MakePanelRegion();
    void UpdateFileCount();
    void LoadSettingsSet();
    // Opens `folder` in the drive and folder lists, on the volume that holds it.
    void openFolder(const QString &folder);
    void Option1_MouseDown(int index);
    // Applies a given command line to the panel (S=, the folder, P=, D=, E=, V=, M=, L=, the
    // file to select); an item that the controls cannot take is left out.
    void ApplyCommandLine(const CommandLineItems &items);
    void IntS_Change();
    void IntT_Change();
    void Screen2_Click();
    void Drive1_Change();
    void Dir1_Click();
    void Dir1_Change();
    void File1_Click();
    // The files of the folder were renamed or deleted while the panel was hidden (a save of
    // the overview); `renamed` maps each old path to the path its file has now. The file list
    // is read again and the selection follows the selected file to its new name, so that the
    // preview still shows the selected file. When that file is gone, the first file is
    // selected and previewed as soon as the panel shows again (a preview opens media, which
    // the overview may be using meanwhile).
    void followRenamedFiles(const QHash<QString, QString> &renamed);
    void Typ_Click(int index);
    void CTRL_Click();
    void Help_Click();
    void SAVE_Click();
    void ENDE_Click();
    // The panel part of Form_KeyDown: scrolls the first subfolder whose name begins with the
    // key's letter (either case) to the top of the folder list.
    void FolderTypeAhead(int keyCode);
    // The information text of Help_Click, lines separated by "\r".
    [[nodiscard]] static QString helpText();

    // --- The show (show/) -----------------------------------------------------------------
    void Start_Click();
    void Run_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();
    void Musik_Click();
    void StopShow();
    void SwitchPointer(int mode);
    void ApplyPictureEntry(int mode);
    void ShowInfoLine();
    void OpenVideo();
    void StartVideoTiming();
    void FreezeVideoFrame();
    void FadeToVideoSound();
    void FadeToMusic();
    // A show rendered into a video file (export/showexport.h): while `end` is set, the show
    // starts at the first file of the list, makes one pass whatever LoopC says, and where it
    // would run its end screen calls `end` instead and stops there. An empty function ends it.
    void setRenderedShowEnd(std::function<void()> end) { m_renderedShowEnd = std::move(end); }
    [[nodiscard]] bool isRenderedShow() const { return bool(m_renderedShowEnd); }
    // Told the path of every picture of the show that cannot be decoded (it shows black); the
    // live show tells no one.
    void setUnreadablePictureSink(std::function<void(const QString &path)> sink)
    {
        m_unreadablePicture = std::move(sink);
    }

    // --- Keys and mouse (show/keys.cpp) ---------------------------------------------------
    void Form_KeyPress(int keyAscii);
    void Form_KeyDown(int keyCode, int shift);
    void Pic2_MouseDown(int button);
    void EOT_MouseDown(int button);
    void Pic3_Click();
    void Pic3_MouseMove();
    void Form_MouseMove();

    // --- Re-entrancy ----------------------------------------------------------------------
    [[nodiscard]] quint64 generation() const { return m_generation; }
    [[nodiscard]] bool isCurrent(quint64 generation) const
    {
        return generation == m_generation && !m_leaving;
    }
    // Called by quitting and restarting: every outer handler stops at its next check.
    void markLeaving() { m_leaving = true; }
    // Lets pending events run; false when the window was reloaded or the program is leaving.
    [[nodiscard]] bool letEventsRun(quint64 generation);

    // --- Controls, rebuilt by every reload ------------------------------------------------
    Label *Label1 = nullptr;
    PictureBox *Pic1 = nullptr;
    PictureBox *Pic2 = nullptr;
    PictureBox *Pic3 = nullptr;
    DriveListBox *Drive1 = nullptr;
    DirListBox *Dir1 = nullptr;
    FileListBox *File1 = nullptr;
    FileListBox *File2 = nullptr;
    QList<OptionButton *> Typ;
    ScrollBar *IntS = nullptr;
    TextBox *IntT = nullptr;
    Label *Label2 = nullptr;
    CheckBox *Check1 = nullptr;
    CheckBox *ShowFN = nullptr;
    CheckBox *LoopC = nullptr;
    CheckBox *MUTE = nullptr;
    CheckBox *Musik = nullptr;
    CheckBox *Screen2 = nullptr;
    CommandButton *Help = nullptr;
    CommandButton *CTRL = nullptr;
    CommandButton *Start = nullptr;
    CommandButton *Run = nullptr;
    Frame *Frame1 = nullptr;
    QList<OptionButton *> Option1;
    CommandButton *SAVE = nullptr;
    CommandButton *ENDE = nullptr;
    TextBox *UT = nullptr;
    TextBox *EOT = nullptr;
    TextBox *Text1 = nullptr;

    // --- Timers: kept across reloads, set back to their design state ----------------------
    Timer *Timer1 = nullptr;
    Timer *Timer2 = nullptr;
    Timer *Timer3 = nullptr;
    Timer *Timer4 = nullptr;
    Timer *Timer5 = nullptr;

    // --- Show state, kept across reloads --------------------------------------------------
    // Widths and heights in twips; int because a 4K screen has more twips than 16 bits hold.
    int ShowWidth = 0;
    int ShowHeight = 0;
    int ShowPos = 0;
    int EffectNo = 0;
    int EffectChoice = 0;
    int Paused = 0;
    QString CurrentFile;
    int IsVideo = 0;
    int MusicVolume = 200;
    int StopRequest = 0;
    int ShowEnded = 0;
    int ShowState = 0;
    int EndPhase = 0;
    int PointerHidden = 0;
    long MusicEndTime = 0;
    QString MusicRequest;
    QString SavedDrive;
    QString SavedFolder;
    int PreviewW = 0;
    int PreviewH = 0;
    int PreviewLeft = 0;
    int PreviewTop = 0;
    // The window outline of the panel, in pixels.
    QRegion PanelRegion;
    // Whether File1 lists hidden files (locked pictures): off until the first overview turns
    // it on for the rest of the run, reloads included.
    bool File1Hidden = false;

    // Panel size in twips.
    static constexpr double PanelWidth = 8535;
    static constexpr double PanelHeight = 4275;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Form1();
    void buildControls();
    void buildPanelControls(QWidget *surface);
    void buildShowControls(QWidget *surface);
    void connectHandlers();
    void resetTimers();
    // panel/lists.cpp: the preview of a picture in the saved box, fitted to its shape.
    [[nodiscard]] bool showPicturePreview(quint64 generation);
    void showNoPreview();
    bool handleKey(QObject *watched, QKeyEvent *key);
    bool handleMouse(QObject *watched, QEvent *event);
    [[nodiscard]] bool overProgramPicture(QPoint global) const;

    // show/sequence.cpp
    void enterShowWindow();
    void leaveShowWindow();
    [[nodiscard]] QScreen *showScreen() const;
    [[nodiscard]] QPoint showCentre() const;
    // Puts the mouse pointer at `at` on the screen. Wayland lets no program move the pointer:
    // there it is hidden instead (as SwitchPointer(0) hides it, without letting events run), so
    // it is out of the way as the move would have put it, and shows again where the user left
    // it when the show shows it.
    void PlacePointer(const QPoint &at);
    void setPointerHidden(bool hidden);
    [[nodiscard]] bool showPicture(quint64 generation);
    [[nodiscard]] bool showVideo();
    // show/picture.cpp: the picture preparation and the transition. PreparePicture takes the
    // frame of CurrentFile for the box (prepared in the background when it was asked for);
    // requestNextPicture asks for the next picture of the list while this one is on screen.
    void PreparePicture(PictureBox *target);
    void requestNextPicture();
    [[nodiscard]] PicturePreparer &preparer();
    [[nodiscard]] bool RunTransition(quint64 generation);
    // show/endscreen.cpp
    void RunEndScreen(quint64 generation);

    QPointer<QWidget> m_surface;
    quint64 m_generation = 0;
    bool m_leaving = false;
    bool m_inStopShow = false;
    bool m_firstLoad = true;
    // The preview shows a file that is gone: the selected file is shown when the panel shows.
    bool m_previewStale = false;
    QRect m_panelGeometry;
    bool m_panelPlaced = false;
    std::unique_ptr<ScreenSaverInhibitor> m_screenSaver;
    // Kept across reloads, with the window as its parent.
    PicturePreparer *m_preparer = nullptr;
    std::function<void()> m_renderedShowEnd;
    std::function<void(const QString &path)> m_unreadablePicture;
};
