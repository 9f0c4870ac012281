// SPDX-License-Identifier: GPL-3.0-or-later
// The overview window: its controls, the build up to the drawing of the thumbnails, its keys,
// the background menu and the unloading.

#include "overview/form2.h"

#include "app/module1.h"
#include "edit/form3.h"
#include "edit/menustate.h"
#include "edit/savecommand.h"
#include "meta/metafile.h"
#include "meta/pictures.h"
#include "overview/clstt.h"
#include "overview/dragmarker.h"
#include "overview/exportdialog.h"
#include "overview/musicpanel.h"
#include "overview/thumbnailloader.h"
#include "overview/thumbnailstore.h"
#include "panel/controls.h"
#include "panel/form1.h"
#include "platform/access.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/look.h"
#include "platform/screen.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace {

// Design sizes in twips.
constexpr double ThumbnailWidth = 1335;
constexpr double ThumbnailHeight = 855;

PictureBox *hiddenBox(QWidget *parent)
{
    auto *box = new PictureBox(parent);
    box->Move(0, 0, ThumbnailWidth, ThumbnailHeight);
    box->hide();
    return box;
}

} // namespace

Form2 &Form2::instance()
{
    static auto *form = new Form2;
    return *form;
}

Form2::Form2()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle("   Übersicht");
    giveProgramLook(this, BackgroundColor);
    setAutoFillBackground(true);
    resize(twipsToPixelsX(11340), twipsToPixelsY(8130));
    m_loader = new ThumbnailLoader(this);
    m_loader->setBackground(BackgroundColor);
    m_loader->onReady = [this](const Thumbnail &thumbnail) { thumbnailReady(thumbnail); };
    buildControls();
    buildEnlargedControls();
    nameControlsForAccess(this);
}

Form2::~Form2() = default;

void Form2::buildControls()
{
    // The thumbnails' content lies below every other control of the window.
    m_content = new QWidget(this);
    m_content->lower();
    Music = new MusicPanel(this);
    Ton = new GraphicalCheckBox(this);
    placeTwips(Ton, 0, 0, 375, 375);
    Ton->setToolTip("Ton ein");
    Ton->hide();
    Pic3 = hiddenBox(this);
    Pic3->setBackColor(QColor(0, 0, 64));
    Pic6 = hiddenBox(this);
    Pic5 = hiddenBox(this);
    Pic2 = hiddenBox(this);
    Pic2->setAutoSize(true);
    Pic.append(newThumbnail());
    Timer1 = new Timer(this, 100);
    Music->raise();
    buildScrolling();
    m_dragMarker = new DragMarker(this);
}

PictureBox *Form2::newThumbnail()
{
    auto *box = new PictureBox(m_content);
    box->setBackColor(BackgroundColor);
    box->Move(0, 0, ThumbnailWidth, ThumbnailHeight);
    box->installEventFilter(this);
    m_indexOf.insert(box, static_cast<int>(Pic.size()));
    return box;
}

void Form2::showMaximisedOnPanelScreen()
{
    QScreen *screen = Form1::instance().screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    create();
    windowHandle()->setScreen(screen);
    // Without a window manager maximising alone keeps the old size: the geometry is set too.
    setGeometry(screen->availableGeometry());
    showMaximized();
    raise();
    activateWindow();
}

void Form2::Form_Load()
{
    if (isVisible())
        return;
    const quint64 generation = m_generation;
    Form1 &panel = Form1::instance();
    const QString folder = panel.Dir1->Path();
    // A save of this folder that was cut short is finished before the folder is read.
    if (finishInterruptedSave(folder)) {
        panel.File1->Refresh();
        if (isVisible() || !isCurrent(generation))
            return;
    }

    Tips = std::make_unique<clstt>();
    (void)Tips->Create(this);
    Tips->setMaxTipWidth(240);
    Tips->setDelayTime(clstt::AutoPop, 10000);

    FolderWritable = probeFolderWritable(folder) ? 1 : 0;
    BuildDone = 0;

    panel.File1Hidden = true;
    panel.File1->setHidden(true);
    loadMetaLines(folder);

    showMaximisedOnPanelScreen();
    Form3 &edit = Form3::instance();
    edit.Msav->setEnabled(false);
    edit.Mopt->setEnabled(true);

    Music->Place(pixelsToTwipsX(width()), pixelsToTwipsY(height()));
    DoEvents();
    if (!isCurrent(generation))
        return;
    layOutThumbnails(generation);
    if (!isCurrent(generation))
        return;

    m_cacheInUse = thumbnailCacheInUse(PictureFolder);
    edit.Mmin->setEnabled(!m_cacheInUse);
    edit.MminL->setEnabled(m_cacheInUse);
    m_cacheWrites = true;
    startDrawing();
}

void Form2::layOutThumbnails(quint64 generation)
{
    const FileListBox &files = *Form1::instance().File1;
    PictureCount = files.ListCount();
    m_offset = 0;
    if (ThumbnailGrid::needsScrolling(PictureCount, size())) {
        m_cellWidth = storedCellWidth();
        m_grid =
            ThumbnailGrid::scrolling(PictureCount, size(), width() - ScrollBarWidth, m_cellWidth);
    } else {
        m_grid = ThumbnailGrid::forCount(PictureCount, size());
    }
    placeContent();
    placeThumbnail(0);
    Pic[0]->show();
    DoEvents();
    if (!isCurrent(generation))
        return;
    // Thousands of boxes take a while to make: events run between batches of them.
    QElapsedTimer batch;
    batch.start();
    for (int i = 1; i < PictureCount; ++i) {
        if (batch.elapsed() >= 12) {
            DoEvents();
            if (!isCurrent(generation))
                return;
            batch.restart();
        }
        Pic.append(newThumbnail());
        placeThumbnail(i);
        if (!m_grid.scrolls)
            Pic[i]->show();
    }
    showNearThumbnails();
    // The model has two spare entries behind the pictures.
    Pictures = QList<PictureEntry>(PictureCount + 2);
    for (int i = 0; i < PictureCount; ++i)
        Pictures[i] = {joinPath(files.Path(), files.List(i)), QString()};
    readSettings();
}

void Form2::placeThumbnail(int index)
{
    const QRect cell = m_grid.cellRect(index);
    Pic[index]->Move(pixelsToTwipsX(cell.x()), pixelsToTwipsY(cell.y()),
                     pixelsToTwipsX(cell.width()), pixelsToTwipsY(cell.height()));
}

void Form2::backToPanel()
{
    BuildDone = 0;
    Form1::instance().show();
    AddTrayIcon();
    unload();
}

void Form2::unload()
{
    ++m_generation;
    m_loader->cancel();
    m_ready.clear();
    m_loaderPaused = false;
    m_places.clear();
    m_held.clear();
    m_releasing = false;
    m_holdAll = false;
    if (m_store)
        m_store->reset(0);
    m_toDraw = 0;
    m_building = false;
    m_drawing = false;
    m_drawQueued = false;
    endDrag();
    BuildDone = 0;
    if (enlargedShown())
        closeEnlarged();
    // An export does not outlive the window it was started from.
    if (m_export) {
        m_export->stopChild();
        m_export->deleteLater();
    }
    Tips.reset();
    Music->Hide();
    hide();
    m_offset = 0;
    m_grid = ThumbnailGrid();
    m_shown = ViewRange();
    placeContent();
    // A box may be inside its own event handler (a menu command of a later release runs
    // there): the boxes go once control is back in the event loop.
    while (Pic.size() > 1) {
        PictureBox *box = Pic.takeLast();
        m_indexOf.remove(box);
        box->hide();
        box->deleteLater();
    }
    // The template keeps nothing of this build: no image a drop gave it, no drawing.
    Pic[0]->setToolTip(QString());
    Pic[0]->setPicture(QImage());
}

void Form2::Form_KeyPress(int keyAscii)
{
    if (keyAscii != 27)
        return;
    if (BuildDone == 0) {
        QuitProgram();
        return;
    }
    // The enlarged view has no key handling of its own: Esc meant for it closes it alone.
    if (enlargedShown()) {
        Command_Click(0);
        return;
    }
    leaveWithEsc();
}

void Form2::leaveWithEsc()
{
    Form3 &edit = Form3::instance();
    if (!edit.Msav->isEnabled()) {
        backToPanel();
        return;
    }
    const quint64 generation = m_generation;
    const int answer = edit.askToSaveChanges(vbYesNoCancel);
    // The box ran events: the overview may have been left meanwhile.
    if (!isCurrent(generation) || BuildDone != 1 || answer == vbCancel)
        return;
    if (answer == vbYes)
        edit.endEditing(true);
    else
        backToPanel();
}

void Form2::Form_MouseDown(int button, const QPoint &globalPosition)
{
    if (button != vbButton(Qt::RightButton))
        return;
    Form3 &edit = Form3::instance();
    // The capture dates wait for the end of the build, whose tips carry the dates it read.
    edit.applyMenuPlan(backgroundMenuPlan(FolderWritable == 1 && BuildDone == 1 && !m_building));
    edit.PopupMenu(globalPosition);
}

void Form2::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Form_KeyPress(27);
        return;
    }
    // The grid that scrolls takes the keys that move through it; all others are ignored.
    if (scrollKey(event))
        return;
    event->ignore();
}

void Form2::mousePressEvent(QMouseEvent *event)
{
    Form_MouseDown(vbButton(event->button()), event->globalPosition().toPoint());
}

void Form2::closeEvent(QCloseEvent *event)
{
    // Closing the window (a window manager's close) leaves it as Esc does.
    event->ignore();
    Form_KeyPress(27);
}
