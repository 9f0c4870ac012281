// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's grid that scrolls: the content and its scroll bar, the wheel and the keys,
// the zoom and its setting, the scrolling of a drag near an edge, and the wait of a save for
// the thumbnails still on their way.

#include "app/settingsfile.h"
#include "meta/pictures.h"
#include "overview/clstt.h"
#include "overview/form2.h"
#include "overview/thumbnailloader.h"
#include "platform/events.h"
#include "platform/profile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The setting of the chosen cell width, in a section of its own.
const QString SettingsSection = QStringLiteral("Overview");
const QString CellWidthKey = QStringLiteral("CellWidth");

// How often a drag near an edge scrolls.
constexpr int AutoScrollMilliseconds = 16;

// The scroll bar in the window's dark grey: a darker groove and a light grey handle, no
// arrows.
const char *const ScrollBarStyle = R"(
QScrollBar:vertical { background: rgb(44, 44, 44); width: 12px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: rgb(128, 128, 128); min-height: 40px;
                              border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed {
    background: rgb(176, 176, 176); }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)";

} // namespace

void Form2::buildScrolling()
{
    ScrollBar = new QScrollBar(Qt::Vertical, this);
    ScrollBar->setAccessibleName(QStringLiteral("Bildlauf"));
    ScrollBar->setStyleSheet(ScrollBarStyle);
    ScrollBar->setFocusPolicy(Qt::NoFocus);
    ScrollBar->hide();
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int value) { scrollTo(value); });
    m_autoScroll = new QTimer(this);
    m_autoScroll->setInterval(AutoScrollMilliseconds);
    connect(m_autoScroll, &QTimer::timeout, this, &Form2::autoScrollTick);
}

int Form2::storedCellWidth()
{
    bool ok = false;
    const int width =
        GetPrivateProfileString(SettingsSection, CellWidthKey, QString(), 8, SettingsFile())
            .toInt(&ok);
    return validCellWidth(ok ? width : 0);
}

void Form2::storeCellWidth(int width)
{
    // A preference: a settings file that cannot be written keeps the width for this opening.
    const QString file = SettingsFileForWriting();
    if (!file.isEmpty())
        (void)WritePrivateProfileString(SettingsSection, CellWidthKey, QString::number(width),
                                        file);
}

void Form2::placeContent()
{
    if (!m_grid.scrolls) {
        m_content->setGeometry(rect());
        ScrollBar->hide();
        return;
    }
    const int viewHeight = height();
    m_offset = std::clamp(m_offset, 0, m_grid.maxOffset(viewHeight));
    m_content->setGeometry(0, -m_offset, width() - ScrollBarWidth,
                           std::max(m_grid.contentHeight(), viewHeight));
    const QSignalBlocker blocker(ScrollBar);
    ScrollBar->setGeometry(width() - ScrollBarWidth, 0, ScrollBarWidth, viewHeight);
    ScrollBar->setRange(0, m_grid.maxOffset(viewHeight));
    ScrollBar->setPageStep(viewHeight);
    ScrollBar->setSingleStep(std::max(1, m_grid.cell.height()));
    ScrollBar->setValue(m_offset);
    ScrollBar->show();
    ScrollBar->raise();
}

ViewRange Form2::thumbnailsInView() const
{
    return m_grid.inView(m_offset, height());
}

QRect Form2::thumbnailRect(int index) const
{
    if (index < 0 || index >= Pic.size())
        return {};
    return QRect(Pic[index]->mapTo(this, QPoint(0, 0)), Pic[index]->size());
}

void Form2::scrollTo(int offset)
{
    if (!m_grid.scrolls || enlargedShown())
        return;
    offset = std::clamp(offset, 0, m_grid.maxOffset(height()));
    if (offset == m_offset)
        return;
    m_offset = offset;
    m_content->move(0, -m_offset);
    {
        const QSignalBlocker blocker(ScrollBar);
        ScrollBar->setValue(m_offset);
    }
    afterScroll();
}

void Form2::afterScroll()
{
    // The boxes that come into view first: the drag finds the one under the pointer among
    // them.
    showNearThumbnails();
    // A tip belongs to the thumbnail that was under the pointer: it goes with the scroll, also
    // one the boxes just shown would bring up for the thumbnail now under it.
    if (Tips)
        Tips->hideTip();
    QToolTip::hideText();
    if (m_dragging)
        dragMoved(m_dragPointer);
    updateHeld();
    if (m_building) {
        const ViewRange view = thumbnailsInView();
        m_loader->setView(view.first, view.last);
        resumeLoader();
        handOverWhenViewDrawn();
    }
}

void Form2::wheelEvent(QWheelEvent *event)
{
    if (!m_grid.scrolls) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->modifiers() & Qt::ControlModifier) {
        // A wheel of fine steps zooms once its steps add up to one notch.
        m_zoomAngle += event->angleDelta().y();
        const int steps = m_zoomAngle / 120;
        if (steps != 0) {
            m_zoomAngle -= steps * 120;
            zoom(steps);
        }
        return;
    }
    // A touchpad says how many pixels it moved; a wheel's notch scrolls one row.
    const QPoint pixels = event->pixelDelta();
    const int delta =
        !pixels.isNull() ? pixels.y() : event->angleDelta().y() * m_grid.cell.height() / 120;
    scrollTo(m_offset - delta);
}

bool Form2::scrollKey(const QKeyEvent *event)
{
    if (!m_grid.scrolls)
        return false;
    const int page = std::max(m_grid.cell.height(),
                              height() / std::max(1, m_grid.cell.height()) * m_grid.cell.height());
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
        scrollTo(m_offset - page);
        return true;
    case Qt::Key_PageDown:
        scrollTo(m_offset + page);
        return true;
    case Qt::Key_Home:
        scrollTo(0);
        return true;
    case Qt::Key_End:
        scrollTo(m_grid.maxOffset(height()));
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (!control)
            return false;
        zoom(1);
        return true;
    case Qt::Key_Minus:
        if (!control)
            return false;
        zoom(-1);
        return true;
    default:
        return false;
    }
}

void Form2::zoom(int steps)
{
    if (!m_grid.scrolls || enlargedShown() || m_dragging || BuildDone != 1)
        return;
    const int width = zoomedCellWidth(m_cellWidth, steps);
    if (width == m_cellWidth)
        return;
    // The picture at the top left of the view stays at the top.
    const int anchor = thumbnailsInView().first;
    m_cellWidth = width;
    storeCellWidth(width);
    m_grid =
        ThumbnailGrid::scrolling(PictureCount, size(), this->width() - ScrollBarWidth, m_cellWidth);
    for (int i = 0; i < PictureCount; ++i) {
        // A picture marked for deletion keeps its marked image, made to fit; the others are
        // drawn anew for their new size.
        const QImage marked = Pictures[i].Settings == DeletionMark ? Pic[i]->Image() : QImage();
        placeThumbnail(i);
        Pic[i]->setPicture(QImage());
        if (!marked.isNull())
            Pic[i]->PaintPicture(marked, 0, 0, Pic[i]->ScaleWidth(), Pic[i]->ScaleHeight());
    }
    m_offset = m_grid.cellRect(anchor).top();
    placeContent();
    // The cache keeps the thumbnails of the size it was made for.
    m_cacheWrites = false;
    redrawAll();
    afterScroll();
}

void Form2::autoScrollFor(QPoint global)
{
    m_dragPointer = global;
    m_autoStep = m_grid.scrolls && !enlargedShown()
                     ? dragScrollStep(mapFromGlobal(global).y(), height(), m_grid.cell.height())
                     : 0;
    if (m_autoStep == 0)
        m_autoScroll->stop();
    else if (!m_autoScroll->isActive())
        m_autoScroll->start();
}

void Form2::autoScrollTick()
{
    if (!m_dragging || m_autoStep == 0) {
        m_autoScroll->stop();
        return;
    }
    scrollTo(m_offset + m_autoStep);
}

bool Form2::finishThumbnails()
{
    if (!m_building)
        return true;
    return waitBusy([this] { return m_building; });
}

bool Form2::waitBusy(const std::function<bool()> &busy)
{
    const quint64 generation = m_generation;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        const InputBlocker blocker;
        waitWhile([this, generation, &busy] { return isCurrent(generation) && busy(); });
    }
    QApplication::restoreOverrideCursor();
    return isCurrent(generation);
}
