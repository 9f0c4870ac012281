// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's boxes far from the view let go of their images, which the store keeps
// compact, and take them back when they come near again.

#include "meta/pictures.h"
#include "overview/form2.h"
#include "overview/thumbnailloader.h"
#include "overview/thumbnailstore.h"

void Form2::startHolding()
{
    const QSize cell = cellDevicePixels();
    const qint64 bytes = qint64(PictureCount) * cell.width() * cell.height() * 4;
    m_releasing = m_grid.scrolls && bytes > ThumbnailMemoryBudget;
    m_held = QList<bool>(PictureCount, true);
    if (!m_store) {
        m_store = new ThumbnailStore(this);
        m_store->onRestored = [this](int index) {
            if (m_releasing && nearRange().contains(index) && !thumbnailHeld(index))
                restoreThumbnail(index);
        };
    }
    m_store->reset(m_releasing ? PictureCount : 0);
    updateHeld();
}

ViewRange Form2::nearRange() const
{
    if (m_holdAll)
        return {0, PictureCount - 1};
    return thumbnailsInView().widenedByPages(ThumbnailLoader::PagesAround, PictureCount);
}

void Form2::showNearThumbnails()
{
    const int count = std::min(PictureCount, int(Pic.size()));
    ViewRange shown{0, count - 1};
    if (m_grid.scrolls) {
        const ViewRange view = thumbnailsInView();
        shown = view.isEmpty() ? view
                               : ViewRange{std::max(0, view.first - m_grid.columns),
                                           std::min(count - 1, view.last + m_grid.columns)};
    }
    // Every box shown on a visible parent looks for the widget under the pointer, through
    // every box, and asks the display where the pointer is. Behind the hidden content a
    // scroll's boxes change at once; the content shown again looks once. Not so during a
    // drag: hiding the content would take the mouse from the box that holds it.
    const bool batch = shown != m_shown && !m_dragging && m_content->isVisible();
    if (batch)
        m_content->hide();
    for (int i = 0; i < count; ++i) {
        // The box being dragged keeps the mouse until its release.
        const bool show = shown.contains(i) || (m_dragging && i == DragSource);
        if (show == Pic[i]->isHidden())
            Pic[i]->setVisible(show);
    }
    if (batch)
        m_content->show();
    m_shown = shown;
}

void Form2::updateHeld()
{
    if (!m_releasing)
        return;
    const ViewRange view = m_holdAll ? ViewRange{0, PictureCount - 1} : thumbnailsInView();
    m_store->setView(view.first, view.last);
    const ViewRange near = nearRange();
    for (int i = 0; i < PictureCount && i < m_held.size(); ++i) {
        if (!near.contains(i)) {
            if (m_held[i] && m_places.value(i).drawn)
                releaseThumbnail(i);
        } else if (!m_held[i]) {
            restoreThumbnail(i);
        }
    }
}

void Form2::releaseThumbnail(int index)
{
    m_store->put(index, Pic[index]->Image());
    // The box lets go of its buffer (the store holds the only copy) and shows the window's
    // grey until it comes near again.
    Pic[index]->setPicture(QImage());
    m_held[index] = false;
}

void Form2::restoreThumbnail(int index)
{
    const QImage image = m_store->image(index);
    if (image.isNull())
        return; // still compact: onRestored comes once it is decoded
    Pic[index]->setPicture(image);
    m_held[index] = true;
}

void Form2::keepDrawn(int index)
{
    if (!m_releasing)
        return;
    if (nearRange().contains(index)) {
        // The store is told again when the box goes far, with what it shows by then.
        m_held[index] = true;
        return;
    }
    releaseThumbnail(index);
}

void Form2::dropThroughStore(const QList<int> &order, int first, int last)
{
    // What the held boxes show goes into the store, which moves every image with its picture;
    // the held boxes then show what their places hold now.
    for (int k = first; k <= last; ++k) {
        if (m_held[k] && m_places.value(k).drawn)
            m_store->put(k, Pic[k]->Image());
    }
    m_store->reorder(order);
    for (int k = first; k <= last; ++k) {
        if (!m_held[k])
            continue;
        const QImage image = m_store->image(k);
        Pic[k]->setPicture(image);
        // A picture that comes from far is still compact: its box waits for onRestored.
        if (image.isNull() && m_store->contains(k))
            m_held[k] = false;
    }
}

bool Form2::holdAll()
{
    if (!finishThumbnails())
        return false;
    if (!m_releasing)
        return true;
    m_holdAll = true;
    updateHeld();
    return waitBusy([this] {
        for (int i = 0; i < m_held.size(); ++i) {
            if (!m_held[i] && m_store->contains(i))
                return true;
        }
        return false;
    });
}

void Form2::endHoldAll()
{
    if (!m_holdAll)
        return;
    m_holdAll = false;
    if (!m_releasing)
        return;
    // A save may have removed pictures: the store starts afresh from what the boxes show.
    if (m_store->count() != PictureCount) {
        m_store->reset(PictureCount);
        m_held.resize(PictureCount);
    }
    updateHeld();
}

Form2::AllThumbnails::AllThumbnails(Form2 &overview) : m_overview(overview)
{
    m_held = overview.holdAll();
}

Form2::AllThumbnails::~AllThumbnails()
{
    m_overview.endHoldAll();
}
