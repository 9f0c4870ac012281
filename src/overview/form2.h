// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Form2: the overview window, one thumbnail per file of the panel's file list, in its order.
//
// One object lives for the whole process (instance()); every opening builds it anew and
// leaving it (Esc) unloads it: the thumbnails go, the module's picture list stays.
//
// The build (Form_Load) runs when the panel's CTRL opens the window. It first finishes a save
// of the folder that was cut short (edit/savecommand.h). It probes whether the folder is
// writable, lets the panel's file list show hidden (locked) files from then on, reads the
// metadata file into MetaLines, shows the window borderless and maximised on the panel's
// screen, places the music panel, lays out the grid of thumbnails (overview/thumbgrid.h) and
// then draws the thumbnails as they come, those in view first: each from its cached
// bitmap in "Mini", from its JPEG, or for a video from its first frame with the red "==>";
// a locked picture gets a yellow diagonal; each gets its rich tooltip (overview/tiptext.h).
// While the cache is in use, every thumbnail that had to be drawn from its file is saved into
// it. Once every thumbnail is drawn the panel is hidden, BuildDone becomes 1 and the music panel
// is filled.
//
// The grid that scrolls. While the c × c grid has cells of ReadableCellWidth or more the
// window is that grid and nothing scrolls. For more pictures the thumbnails lie in a content
// widget that scrolls vertically under the window's other controls (the music panel, the
// enlarged view and the drag's marker stay placed over the window), with a slim scroll bar on
// the right, the mouse wheel and touchpad, Page Up, Page Down, Home and End; Ctrl with the
// wheel, "+" or "-" zooms the cells from MinCellWidth to MaxCellWidth, and the chosen width is
// kept in the settings file ([Overview] CellWidth). A zoom draws every thumbnail anew for its
// new size. Scrolling closes a tooltip that is up; nothing scrolls while the enlarged view is
// open. A drag near the top or bottom edge scrolls, the faster the nearer the edge.
// There the build hands the window over as soon as the thumbnails in view are drawn
// (BuildDone 1, the panel hidden, the music panel filled); the others keep arriving in the
// background and follow their pictures through drops. A save first waits for them
// (finishThumbnails), as it renames the files they are read from; leaving drops them.
//
// Responsiveness. Pictures are read on all cores (overview/thumbnailloader.h) while the window
// thread draws them as they come, in list order, a slice of about a frame's time at a time,
// so the window repaints, and Esc and the background menu work, all through the build. The
// loader pauses while more results wait than fit in a few tens of MB, so that pictures read
// faster than they are drawn (a camera's embedded thumbnails) do not pile up in memory.
// Videos take their first frame through the media commands, one at a time on the window
// thread. A thumbnail whose file cannot be read stays empty (a video keeps its "==>"), nothing
// is saved for it, and the build goes on.
//
// Mouse and keys. A press on a thumbnail (only once BuildDone is 1) makes its picture the
// CurrentPicture; the left button drags it (a release over another thumbnail drops it there,
// overview/droporder.h; a release over its own place changes nothing, so a click or a double
// click keeps the tooltips and leaves nothing to save). Once the pointer has moved, the drag
// shows a translucent copy of the thumbnail under it and frames the thumbnail it would land
// on (overview/dragmarker.h). Any other button opens the edit menu of Form3 with the states of
// edit/menustate.h. A double click opens the enlarged view (ShowEnlarged). The right button on
// the background opens the edit menu without the entries about one picture.
//
// Esc. During the build it quits the program. While the enlarged view is open it closes the
// view alone. Otherwise it goes back to the panel; with unsaved changes ("Änderungen
// speichern" enabled) it first asks "Änderungen speichern ?" with Yes, No and Cancel: Yes
// saves and ends the editing as the edit menu's "Beenden (zurück)" does, No goes back to the
// panel without saving, and Cancel (also Esc or closing the box) stays in the overview.
//
// Re-entrancy. The build lets events run; one of them may unload the window (Esc) or quit.
// Every step of the build takes the generation() when it starts and stops as soon as it has
// changed. Thumbnail boxes of an unloaded build are deleted only once control is back in the
// event loop.

#include "overview/thumbgrid.h"
#include "panel/controls.h"
#include "platform/picturebox.h"
#include "platform/timer.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class clstt;
class DragMarker;
class ExportDialog;
class MusicPanel;
class QScrollBar;
class QTimer;
class ThumbnailLoader;
class ThumbnailStore;
struct Thumbnail;

class Form2 : public QWidget
{
    Q_OBJECT
public:
    // Created hidden on first use and kept for the whole process.
    static Form2 &instance();
    ~Form2() override;

    // --- Build (overview/form2.cpp, overview/thumbnails.cpp) -----------------------------
    // Opens the overview of the panel's folder and starts its build; returns once the window
    // shows and the thumbnails are on their way. Does nothing while the window is open.
    void Form_Load();
    // Goes back to the panel: BuildDone 0, the panel shown again as it was, the window
    // unloaded.
    void backToPanel();
    // The character of a key pressed in the window: Esc (27) as above; all other keys are
    // ignored.
    void Form_KeyPress(int keyAscii);
    // A mouse button pressed on the window's background (vbButton values).
    void Form_MouseDown(int button, const QPoint &globalPosition);

    // --- Thumbnails (overview/thumbpress.cpp) ---------------------------------------------
    void Pic_MouseDown(int index, int button, const QPoint &globalPosition);
    void Pic_DragDrop(int target);
    void Pic_DblClick(int index);
    // The thumbnail's rich tooltip replaced by the plain one (overview/tiptext.h).
    void setPlainTip(int index);
    // After the pictures got new names (a save): every thumbnail that still has its rich
    // tooltip gets it anew from the name, date and Settings its picture has now.
    void renewRichTips();
    // After the files got new dates: every thumbnail that shows its plain tooltip gets it anew
    // from the date and Settings its picture has now.
    void renewPlainTips();

    // --- The show as a video file (overview/saveasvideo.cpp, overview/exportdialog.h) -----
    // The background menu's "Als Video speichern …": asks for the file, then runs the export
    // with its progress dialog; returns while it runs. Does nothing while one runs.
    void saveAsVideo();
    // The running export's dialog, or nullptr.
    [[nodiscard]] ExportDialog *exportDialog() const;

    // --- One thumbnail drawn anew, for the edit window (overview/thumbnails.cpp) ----------
    // The size of a cell in device pixels: what a picture is decoded for.
    [[nodiscard]] QSize cellDevicePixels() const;
    // Paints a picture decoded for the cell into the box by the aspect rule; the rest of the
    // box keeps what it shows.
    void paintCellPicture(PictureBox *box, const QImage &picture);
    // The yellow diagonal of a locked picture, from the lower left to the upper right corner.
    static void drawLockLine(PictureBox *box);
    // The first frame of the video at `path` over thumbnail `index`, then the red "==>". Lets
    // events run; false when no frame could be taken (the mark is drawn all the same) or the
    // window was unloaded meanwhile.
    [[nodiscard]] bool drawVideoThumbnail(int index, const QString &path);

    // --- Re-entrancy ----------------------------------------------------------------------
    [[nodiscard]] quint64 generation() const { return m_generation; }
    [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == m_generation; }

    // --- Controls -------------------------------------------------------------------------
    // Thumbnails; Pic[0] is the template the others are made like.
    QList<PictureBox *> Pic;
    PictureBox *Pic2 = nullptr; // hidden scratch box: a dragged image
    PictureBox *Pic3 = nullptr; // the enlarged view
    PictureBox *Pic5 = nullptr; // hidden parent of a video while its frame is taken
    PictureBox *Pic6 = nullptr; // hidden buffer of a video's frame
    QCheckBox *Ton = nullptr;
    MusicPanel *Music = nullptr; // List1, OK, CAN and Timer2
    Timer *Timer1 = nullptr;     // the enlarged view's position display
    // The thumbnails' tooltip window, made by every build.
    std::unique_ptr<clstt> Tips;

    // --- Window state ---------------------------------------------------------------------
    int BuildDone = 0;
    QString ViewFile;
    int DragSource = 0;

    // The window colour and the thumbnails' background.
    static inline const QColor BackgroundColor{64, 64, 64};

    // The grid of the current build, in pixels.
    [[nodiscard]] const ThumbnailGrid &grid() const { return m_grid; }
    // Test hook: true while thumbnails are still to be drawn.
    [[nodiscard]] bool building() const { return m_building; }
    // Test hook: the loader of the thumbnails, for a decoder of the test's own.
    [[nodiscard]] ThumbnailLoader &thumbnailLoader() { return *m_loader; }

    // --- The grid that scrolls (overview/thumbscroll.cpp) ---------------------------------
    // How far the content is scrolled down, in pixels; 0 for a grid that does not scroll.
    [[nodiscard]] int scrollOffset() const { return m_offset; }
    // Scrolls to `offset`, kept within the content; does nothing while the grid does not
    // scroll or the enlarged view is open.
    void scrollTo(int offset);
    // The thumbnails with a part in view.
    [[nodiscard]] ViewRange thumbnailsInView() const;
    // Where thumbnail `index` is in the window, in pixels (outside it when scrolled away).
    [[nodiscard]] QRect thumbnailRect(int index) const;
    // The chosen cell width of the grid that scrolls.
    [[nodiscard]] int cellWidth() const { return m_cellWidth; }
    // Zooms the cells `steps` steps larger (smaller when negative).
    void zoom(int steps);
    // Waits, input blocked, until every thumbnail of the build is drawn; false when the
    // window was left meanwhile.
    [[nodiscard]] bool finishThumbnails();

    // --- Thumbnails far from the view (overview/thumbhold.cpp) ----------------------------
    // A grid that scrolls over more thumbnails than ThumbnailMemoryBudget bytes of cells
    // keeps only the boxes near the view (the view and ThumbnailLoader::PagesAround pages
    // around it) drawn; the others give their image to the ThumbnailStore, which keeps it
    // compact, and get it back when they come near again. Every box shows what it showed:
    // drawn marks and edits travel with the image.
    [[nodiscard]] bool holdsFarThumbnails() const { return m_releasing; }
    // Whether box `index` holds its image now.
    [[nodiscard]] bool thumbnailHeld(int index) const { return m_held.value(index, true); }
    // A grid that scrolls shows only the boxes in view and a row above and below it; the others
    // are hidden, so that the window's repaints and its mouse handling do not go through
    // thousands of boxes. A hidden box is drawn all the same and shows what it holds as soon as
    // a scroll brings it near. The grid that fills the window shows every box.
    [[nodiscard]] ViewRange thumbnailsShown() const { return m_shown; }
    // For commands that read every box (saving the cache, the save): while one lives, the
    // build is finished and every box holds its image again (input blocked while they come
    // back); false when the window was left meanwhile. When it ends, the far boxes let go.
    class AllThumbnails
    {
    public:
        explicit AllThumbnails(Form2 &overview);
        ~AllThumbnails();
        AllThumbnails(const AllThumbnails &) = delete;
        AllThumbnails &operator=(const AllThumbnails &) = delete;
        explicit operator bool() const { return m_held; }

    private:
        Form2 &m_overview;
        bool m_held = false;
    };
    // The bytes of cells above which far boxes let go of their images; a test hook may set
    // it lower.
    static inline qint64 ThumbnailMemoryBudget = 96ll << 20;
    QScrollBar *ScrollBar = nullptr;
    static constexpr int ScrollBarWidth = 12;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    Form2();
    void buildControls();
    [[nodiscard]] PictureBox *newThumbnail();
    void showMaximisedOnPanelScreen();
    void layOutThumbnails(quint64 generation);
    // The Settings of every picture, from MetaLines.
    void readSettings();
    // Puts thumbnail `index` in its cell.
    void placeThumbnail(int index);
    void unload();
    // Esc once the build is done and no enlarged view is open: asks about unsaved changes.
    void leaveWithEsc();

    // overview/thumbpress.cpp
    // The index of the thumbnail under the global point `global`, -1 over anything else.
    [[nodiscard]] int thumbnailAt(QPoint global) const;
    void dragMoved(QPoint global);
    void endDrag();
    // A drop's images moved box to box over places `first` to `last`.
    void moveThumbnailImages(const QList<int> &order, int first, int last);

    // overview/thumbscroll.cpp
    void buildScrolling();
    [[nodiscard]] static int storedCellWidth();
    static void storeCellWidth(int width);
    // The content and the scroll bar fitted to the grid and the offset.
    void placeContent();
    [[nodiscard]] bool scrollKey(const QKeyEvent *event);
    // A drag at `global`: scrolls while it is near the top or bottom edge.
    void autoScrollFor(QPoint global);
    void autoScrollTick();
    void afterScroll();
    // Waits with the wait cursor, input blocked, while busy() holds; false when the window
    // was left meanwhile.
    [[nodiscard]] bool waitBusy(const std::function<bool()> &busy);

    // overview/thumbnails.cpp
    void startDrawing();
    // Every thumbnail loaded and drawn anew for its cell (a zoom).
    void redrawAll();
    // Loads the thumbnails of the places not drawn yet, those in view first.
    void loadThumbnails();
    void thumbnailReady(const Thumbnail &thumbnail);
    // How many results may wait to be drawn before the loader pauses; it goes on once half of
    // them are drawn, or at a scroll, whose new view may wait behind them.
    [[nodiscard]] int readyLimit() const;
    void resumeLoader();
    // Draws the thumbnails that are ready, those in view first, for about one frame's time.
    void drawReady();
    // drawReady() once the events that are waiting now have run.
    void queueDrawing();
    [[nodiscard]] std::map<int, Thumbnail>::iterator nextReady();
    void drawThumbnail(int place, const Thumbnail &thumbnail);
    // Once the thumbnails in view are drawn the window is handed over to the user.
    void handOverWhenViewDrawn();
    void handOver();
    // The drawing state follows a drop: `order` as dropOrder gives it.
    void followDrop(const QList<int> &order);

    // overview/thumbhold.cpp
    // Decides for a new build (or a zoom) whether far boxes let go of their images.
    void startHolding();
    // Far boxes let go of their images and near ones take theirs back.
    void updateHeld();
    [[nodiscard]] ViewRange nearRange() const;
    // The boxes of the range to show shown, those that left it hidden.
    void showNearThumbnails();
    void releaseThumbnail(int index);
    void restoreThumbnail(int index);
    // After box `index` was drawn: its image into the store, and let go when it is far.
    void keepDrawn(int index);
    // A drop over places `first` to `last` with far boxes: the images travel in the store.
    void dropThroughStore(const QList<int> &order, int first, int last);
    [[nodiscard]] bool holdAll();
    void endHoldAll();
    // A video's first frame into the thumbnail; false when none could be taken.
    [[nodiscard]] bool drawVideoFrame(PictureBox *box, const QString &path, quint64 generation);
    void finishBuild();

    quint64 m_generation = 0;
    ThumbnailGrid m_grid;
    bool m_cacheInUse = false;
    bool m_building = false;
    bool m_drawing = false;
    bool m_drawQueued = false;
    // Of each place of the grid: whether it is drawn and whether it still gets its rich
    // tooltip when it is.
    struct Place
    {
        bool drawn = true;
        bool tipDue = false;
    };
    QList<Place> m_places;
    int m_toDraw = 0;
    // Whether thumbnails drawn now are saved into the cache (not after a zoom).
    bool m_cacheWrites = true;
    std::map<int, Thumbnail> m_ready;
    bool m_loaderPaused = false;
    // The settings text of each base name, as its metadata line holds it.
    QHash<QString, QString> m_settingsTexts;
    QWidget *m_content = nullptr;
    ThumbnailStore *m_store = nullptr;
    bool m_releasing = false;
    bool m_holdAll = false;
    // Whether each box holds its image (a far one may have given it to the store).
    QList<bool> m_held;
    ViewRange m_shown;
    int m_offset = 0;
    int m_cellWidth = DefaultCellWidth;
    int m_zoomAngle = 0;
    QTimer *m_autoScroll = nullptr;
    int m_autoStep = 0;
    QPoint m_dragPointer;
    ThumbnailLoader *m_loader = nullptr;
    QHash<const QObject *, int> m_indexOf;
    // A left press on a thumbnail started a drag that its release ends; where it was pressed
    // (global, and in the thumbnail).
    bool m_dragging = false;
    QPoint m_dragOrigin;
    QPoint m_dragGrab;
    DragMarker *m_dragMarker = nullptr;
    QPointer<ExportDialog> m_export;

    // --- Enlarged view and player (overview/enlarged.h, overview/enlarged.cpp) -------
public:
    // Command(0) to Command(5): close, back, pause, play, the bar's background and the
    // information field.
    QList<CommandButton *> Command;
    // ShowEnlarged() for this window: the view of Pictures(CurrentPicture).
    void showEnlargedView();
    void Command_Click(int index);
    void Ton_Click();
    void Timer1_Timer();
    [[nodiscard]] bool enlargedShown() const;

private:
    void buildEnlargedControls();
    void drawEnlargedPicture(int index);
    // False when the view was left or opened anew while events ran.
    [[nodiscard]] bool playEnlargedVideo(const QString &path, quint64 generation, quint64 view);
    void switchInformation();
    void setField(const QString &text);
    [[nodiscard]] QString field() const;
    void setThumbnailsEnabled(bool enabled);
    // Ends the view and its video: Command(0), and Esc on the overview.
    void closeEnlarged();
    // Counts openings of the view, so that an opening overtaken by a newer one stops.
    quint64 m_viewSerial = 0;
    // The video in the view states its length (VideoLength may still be "", below a second).
    bool m_videoLengthKnown = false;
};
