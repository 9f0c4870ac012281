// SPDX-License-Identifier: GPL-3.0-or-later
// Presses on the overview's thumbnails: the edit menu, the drag and its drop, the double
// click.

#include "app/module1.h"
#include "edit/form3.h"
#include "edit/menustate.h"
#include "meta/pictures.h"
#include "overview/clstt.h"
#include "overview/dragmarker.h"
#include "overview/droporder.h"
#include "overview/form2.h"
#include "overview/tiptext.h"
#include "panel/controls.h"
#include "platform/events.h"
#include "platform/files.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    const auto found = m_indexOf.constFind(watched);
    if (found == m_indexOf.constEnd())
        return QWidget::eventFilter(watched, event);
    const int index = found.value();
    // A disabled thumbnail (while the enlarged view is open) takes no press, drag or double
    // click; the event goes on to the window, as for any disabled control.
    if (!static_cast<QWidget *>(watched)->isEnabled())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        Pic_MouseDown(index, vbButton(mouse->button()), mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonDblClick:
        Pic_DblClick(index);
        return true;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragging && (mouse->buttons() & Qt::LeftButton))
            dragMoved(mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_dragging || mouse->button() != Qt::LeftButton)
            return true;
        endDrag();
        // The drag counts as a drop only over a thumbnail (the box under the pointer, not the
        // box that holds the mouse since the press).
        const int target = thumbnailAt(mouse->globalPosition().toPoint());
        if (target >= 0)
            Pic_DragDrop(target);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void Form2::Pic_MouseDown(int index, int button, const QPoint &globalPosition)
{
    if (BuildDone != 1 || index < 0 || index >= PictureCount)
        return;
    CurrentPicture = index;
    if (button == vbButton(Qt::LeftButton)) {
        DragSource = index;
        m_dragging = true;
        m_dragOrigin = globalPosition;
        m_dragPointer = globalPosition;
        m_dragGrab = Pic[index]->mapFromGlobal(globalPosition);
        Pic[index]->setCursor(Qt::DragMoveCursor);
        return;
    }
    const quint64 generation = m_generation;
    DoEvents();
    if (!isCurrent(generation) || BuildDone != 1)
        return;
    const PictureEntry &entry = Pictures[index];
    Form3 &edit = Form3::instance();
    edit.applyMenuPlan(thumbnailMenuPlan(
        {entry.FilePath, entry.Settings, ::isHidden(entry.FilePath), FolderWritable == 1}));
    setPlainTip(index);
    edit.PopupMenu(globalPosition);
}

int Form2::thumbnailAt(QPoint global) const
{
    const auto found = m_indexOf.constFind(childAt(mapFromGlobal(global)));
    return found == m_indexOf.constEnd() ? -1 : found.value();
}

void Form2::dragMoved(QPoint global)
{
    const int source = DragSource;
    if (source < 0 || source >= PictureCount)
        return;
    // A press that has hardly moved is a click: it shows nothing.
    if (m_dragMarker->isHidden()) {
        if ((global - m_dragOrigin).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragMarker->begin(Pic[source]->Image(), Pic[source]->size(), m_dragGrab);
    }
    const int target = thumbnailAt(global);
    const bool moves = target >= 0 && target < PictureCount && target != source;
    m_dragMarker->follow(mapFromGlobal(global), moves ? thumbnailRect(target) : QRect());
    autoScrollFor(global);
}

void Form2::endDrag()
{
    if (m_dragging && DragSource >= 0 && DragSource < Pic.size())
        Pic[DragSource]->unsetCursor();
    m_dragging = false;
    m_dragMarker->end();
    m_autoStep = 0;
    m_autoScroll->stop();
}

void Form2::setPlainTip(int index)
{
    PictureBox *box = Pic[index];
    if (Tips)
        Tips->RemoveTool(box);
    const PictureEntry &entry = Pictures[index];
    box->setToolTip(plainTipText(fileStatus(entry.FilePath).lastModified, entry.Settings));
}

void Form2::Pic_DragDrop(int target)
{
    const int source = DragSource;
    // A release over its own place (a click, a double click) moves nothing and changes
    // nothing else either.
    if (source < 0 || source >= PictureCount || target < 0 || target >= PictureCount ||
        target == source)
        return;
    const QList<int> order = dropOrder(PictureCount, source, target);
    // Only the places between source and target change; their images and entries are taken
    // before any of them is overwritten.
    const int first = std::min(source, target);
    const int last = std::max(source, target);
    const QList<PictureEntry> entries = Pictures.mid(first, last - first + 1);
    for (int k = first; k <= last; ++k)
        Pictures[k] = entries[order[k] - first];
    if (holdsFarThumbnails())
        dropThroughStore(order, first, last);
    else
        moveThumbnailImages(order, first, last);
    followDrop(order);
    for (int k = 0; k < PictureCount; ++k)
        setPlainTip(k);
    Form3::instance().Msav->setEnabled(true);
}

void Form2::moveThumbnailImages(const QList<int> &order, int first, int last)
{
    QList<QImage> images;
    for (int k = first; k <= last; ++k)
        images << Pic[k]->Image();
    for (int k = first; k <= last; ++k)
        Pic[k]->setPicture(images[order[k] - first]);
}

void Form2::Pic_DblClick(int index)
{
    if (BuildDone != 1 || index < 0 || index >= PictureCount)
        return;
    CurrentPicture = index;
    ShowEnlarged();
}
