// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picturebox.h"

#include "platform/atomicfile.h"
#include "platform/handles.h"
#include "platform/screen.h"
#include "platform/virtualtime.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The pacing of repaints after drawing: about one display frame.
constexpr qint64 kFrameMs = 16;

// The side of a tile of the repaint grid, in logical pixels.
constexpr int kTile = 64;

// Pixel values beyond what a widget can be; keeps the rounding of absurd twips well defined.
constexpr double kPixelLimit = 16777215.0;

int toWholePixels(double pixels)
{
    return qRound(std::clamp(pixels, -kPixelLimit, kPixelLimit));
}

void setScreenResolution(QImage &image)
{
    image.setDotsPerMeterX(qRound(1440.0 / TwipsPerPixelX() / 0.0254));
    image.setDotsPerMeterY(qRound(1440.0 / TwipsPerPixelY() / 0.0254));
}

} // namespace

// A logical rectangle snapped to whole device pixels, so that drawing never produces
// half-covered (blended) edge pixels.
QRectF PictureBox::alignToDevice(const QRectF &logical, qreal dpr)
{
    const auto snap = [dpr](double v) {
        return std::round(std::clamp(v * dpr, -kPixelLimit, kPixelLimit)) / dpr;
    };
    const double left = snap(logical.left());
    const double top = snap(logical.top());
    return {left, top, snap(logical.right()) - left, snap(logical.bottom()) - top};
}

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent), m_hWnd(registerHandle(this)), m_hDC(registerHandle(this)),
      m_frameTimer(new QTimer(this))
{
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, &PictureBox::flushChanges);
    // paintEvent covers every pixel itself, and the content is anchored at the top-left
    // corner: a box that grows repaints only its new part (the window effects grow boxes
    // every step).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_StaticContents);
    m_font.setPointSizeF(8.25);
}

PictureBox::~PictureBox()
{
    unregisterHandle(m_hWnd);
    unregisterHandle(m_hDC);
}

PictureBox *PictureBox::fromHandle(int handle)
{
    return lookupHandle(handle);
}

// Geometry.

void PictureBox::setLeft(double twips)
{
    m_left = twips;
    applyGeometry();
}

void PictureBox::setTop(double twips)
{
    m_top = twips;
    applyGeometry();
}

void PictureBox::setWidth(double twips)
{
    m_width = twips;
    applyGeometry();
}

void PictureBox::setHeight(double twips)
{
    m_height = twips;
    applyGeometry();
}

void PictureBox::Move(double left, double top, double width, double height)
{
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    applyGeometry();
}

void PictureBox::applyGeometry()
{
    if (m_repaintsHeld)
        m_placementHeld = true;
    else
        placeWidget();
}

void PictureBox::placeWidget()
{
    m_placementHeld = false;
    const double tx = TwipsPerPixelX();
    const double ty = TwipsPerPixelY();
    setGeometry(toWholePixels(m_left / tx), toWholePixels(m_top / ty),
                std::max(0, toWholePixels(m_width / tx)),
                std::max(0, toWholePixels(m_height / ty)));
}

void PictureBox::fitToPicture()
{
    if (!m_autoSize || m_pictureSize.isEmpty())
        return;
    m_width = m_pictureSize.width() * TwipsPerPixelX();
    m_height = m_pictureSize.height() * TwipsPerPixelY();
    applyGeometry();
}

QSize PictureBox::deviceSize() const
{
    const qreal dpr = devicePixelRatioF();
    return {int(std::ceil(width() * dpr - 1e-6)), int(std::ceil(height() * dpr - 1e-6))};
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    // A drawn box that grows gets its larger buffer now, so that painting only copies.
    if (m_imageValid)
        (void)ensureImage();
    QWidget::resizeEvent(event);
}

// Properties.

void PictureBox::setAutoRedraw(bool on)
{
    if (on == m_autoRedraw)
        return;
    m_autoRedraw = on;
    // Either way the screen shows the persistent image again: when switching off, the screen
    // layer starts as (a shared copy of) it; when switching on, the screen layer is dropped.
    dropScreenLayer();
    update();
}

void PictureBox::setAutoSize(bool on)
{
    m_autoSize = on;
    fitToPicture();
}

void PictureBox::setBackColor(const QColor &color)
{
    // The persistent drawing goes as well, even with AutoRedraw off.
    m_backColor = color;
    resetDrawing();
    m_currentX = 0;
    m_currentY = 0;
}

void PictureBox::setForeColor(const QColor &color)
{
    m_foreColor = color;
}

void PictureBox::setFontSize(double points)
{
    if (points > 0)
        m_font.setPointSizeF(points);
}

void PictureBox::setFontBold(bool bold)
{
    m_font.setBold(bold);
}

void PictureBox::setFontName(const QString &family)
{
    m_font.setFamily(family);
}

// The persistent image.

void PictureBox::resetDrawing()
{
    m_imageValid = false;
    // A buffer someone else still shares is let go rather than overwritten, which would copy
    // it first.
    if (!m_image.isDetached())
        m_image = QImage();
    dropScreenLayer();
    update();
}

void PictureBox::Cls()
{
    if (m_autoRedraw) {
        resetDrawing();
    } else {
        // Drawing that went straight to the screen goes; the persistent image stays.
        dropScreenLayer();
        update();
    }
    m_currentX = 0;
    m_currentY = 0;
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_pictureSize = picture.isNull() ? QSize() : picture.deviceIndependentSize().toSize();
    resetDrawing();
    fitToPicture();
}

void PictureBox::paintPending(QPainter &painter, const QRect &rect) const
{
    const QRectF placed(QPointF(0, 0), QSizeF(m_pictureSize));
    if (m_picture.isNull() || !placed.intersects(rect)) {
        painter.fillRect(rect, m_backColor);
        return;
    }
    // An opaque picture covers its part itself: only the rest gets the back colour (a
    // full-screen box repainted every display frame would otherwise fill the screen twice).
    const QRegion background = m_picture.hasAlphaChannel()
                                   ? QRegion(rect)
                                   : QRegion(rect).subtracted(QRegion(placed.toAlignedRect()));
    for (const QRect &part : background)
        painter.fillRect(part, m_backColor);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // A picture with transparency lies over the back colour, as it does once drawn.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          m_picture.deviceIndependentSize() != placed.size());
    painter.drawImage(placed, m_picture);
    painter.restore();
}

bool PictureBox::ensureImage() const
{
    const QSize need = deviceSize();
    if (!m_imageValid && m_picture.size() == need && m_picture.format() == QImage::Format_RGB32 &&
        m_picture.devicePixelRatio() == devicePixelRatioF()) {
        // A picture that fills the box exactly is the image itself, shared until the first
        // stroke: handing a prepared full-screen frame from box to box copies nothing.
        m_image = m_picture;
        m_imageValid = true;
        return true;
    }
    const QSize have = m_image.size();
    if (m_image.isNull() || have.width() < need.width() || have.height() < need.height()) {
        const QSize capacity = need.expandedTo(have);
        if (capacity.isEmpty())
            return false;
        QImage grown(capacity, QImage::Format_RGB32);
        if (grown.isNull())
            return false;
        grown.setDevicePixelRatio(devicePixelRatioF());
        setScreenResolution(grown);
        if (m_imageValid) {
            grown.fill(m_backColor);
            QPainter painter(&grown);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPointF(0, 0), m_image);
        }
        m_image = std::move(grown);
    }
    if (!m_imageValid) {
        m_image.fill(m_backColor);
        QPainter painter(&m_image);
        paintPending(painter, QRect(QPoint(0, 0), m_image.deviceIndependentSize().toSize()));
        m_imageValid = true;
    }
    return true;
}

QImage *PictureBox::drawingTarget()
{
    // Drawing goes to the box as it stands: a placement held back for the frame comes first.
    if (m_placementHeld)
        placeWidget();
    if (!ensureImage())
        return nullptr;
    if (m_autoRedraw) {
        // Shared still (with the picture it was made from, or with a box that took it): the
        // image gets pixels of its own before the first stroke, copied on a few threads, as a
        // full-screen frame is megabytes of fresh memory.
        if (!m_image.isDetached()) {
            QImage own = copyOnThreads(m_image);
            if (!own.isNull())
                m_image = std::move(own);
        }
        return &m_image;
    }
    runQueuedTransfers();
    return screenLayer();
}

QImage *PictureBox::screenLayer()
{
    if (m_screen.isNull()) {
        // Shared until the first stroke, which copies it once.
        m_screen = m_image;
    } else if (m_screen.width() < m_image.width() || m_screen.height() < m_image.height()) {
        QImage grown = m_image.copy();
        QPainter painter(&grown);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), m_screen);
        painter.end();
        m_screen = std::move(grown);
    }
    return &m_screen;
}

QImage PictureBox::Image() const
{
    if (!ensureImage())
        return {};
    const QSize need = deviceSize();
    if (m_image.size() == need)
        return m_image;
    return m_image.copy(QRect(QPoint(0, 0), need));
}

bool PictureBox::SavePicture(const QString &path, QString *error) const
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QImage image = Image();
    if (image.isNull())
        return fail(QStringLiteral("Das Bild ist leer."));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP"))
        return fail(QStringLiteral("Das Bild lässt sich nicht als Bitmap umwandeln."));
    // The thumbnails are a cache that can be drawn again: not worth waiting for the disk.
    const FileResult written = writeFileAtomically(path, bytes, WriteDurability::Cache);
    return written.ok || fail(written.error);
}

void PictureBox::changed(const QRectF &logical)
{
    if (markDirty(logical))
        scheduleFlush();
}

bool PictureBox::markDirty(const QRectF &logical)
{
    const QRect dirty = logical.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
    if (dirty.isEmpty())
        return false;
    const int columns = (width() + kTile - 1) / kTile;
    const int rows = (height() + kTile - 1) / kTile;
    if (columns != m_tileColumns || rows != m_tileRows) {
        // The box changed its size since the last marks: what was marked is repainted whole.
        m_dirtyTiles.assign(std::size_t(columns) * std::size_t(rows), m_anyDirty ? 1 : 0);
        m_tileColumns = columns;
        m_tileRows = rows;
    }
    const int right = dirty.right() / kTile;
    for (int row = dirty.top() / kTile; row <= dirty.bottom() / kTile; ++row) {
        quint8 *tiles = m_dirtyTiles.data() + std::size_t(row) * std::size_t(columns);
        std::fill(tiles + dirty.left() / kTile, tiles + right + 1, quint8(1));
    }
    m_anyDirty = true;
    return true;
}

void PictureBox::scheduleFlush()
{
    // Rendered frames are drawn when they are taken (presentAllPending), not paced.
    if (m_repaintsHeld || m_frameTimer->isActive() || VirtualTime::isRendering())
        return;
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : kFrameMs;
    if (since >= kFrameMs)
        flushChanges();
    else
        m_frameTimer->start(int(kFrameMs - since));
}

void PictureBox::flushChanges()
{
    runQueuedTransfers();
    repaintDrawn();
}

void PictureBox::repaintMarked()
{
    if (!m_anyDirty)
        return;
    if (VirtualTime::isRendering()) {
        // A rendered frame paints every box whole: nothing is repainted on its own.
        clearMarks();
        return;
    }
    // Runs of marked tiles, row by row: sorted and banded as QRegion wants them.
    std::vector<QRect> runs;
    for (int row = 0; row < m_tileRows; ++row) {
        const quint8 *tiles = m_dirtyTiles.data() + std::size_t(row) * std::size_t(m_tileColumns);
        for (int column = 0; column < m_tileColumns;) {
            if (!tiles[column]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < m_tileColumns && tiles[column])
                ++column;
            runs.emplace_back(first * kTile, row * kTile, (column - first) * kTile, kTile);
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    update(region & rect());
    clearMarks();
}

void PictureBox::clearMarks()
{
    std::fill(m_dirtyTiles.begin(), m_dirtyTiles.end(), quint8(0));
    m_anyDirty = false;
}

void PictureBox::presentAllPending()
{
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *box = qobject_cast<PictureBox *>(widget)) {
            box->runQueuedTransfers();
            if (box->m_placementHeld)
                box->placeWidget();
            box->clearMarks();
        }
}

void PictureBox::holdRepaints()
{
    m_repaintsHeld = true;
    m_frameTimer->stop();
}

void PictureBox::presentChanges()
{
    m_repaintsHeld = false;
    m_frameTimer->stop();
    if (m_placementHeld)
        placeWidget();
    flushChanges();
}

void PictureBox::drawWaitingTransfers()
{
    runQueuedTransfers();
}

void PictureBox::repaintDrawn()
{
    repaintMarked();
    m_sinceFlush.start();
}

// Drawing.

void PictureBox::PaintPicture(const QImage &picture, double x, double y, double width,
                              double height)
{
    if (picture.isNull() || !(width > 0) || !(height > 0))
        return;
    QImage *target = drawingTarget();
    if (!target)
        return;
    const qreal dpr = target->devicePixelRatio();
    const QRectF dest = alignToDevice(QRectF(x / TwipsPerPixelX(), y / TwipsPerPixelY(),
                                             width / TwipsPerPixelX(), height / TwipsPerPixelY()),
                                      dpr);
    if (dest.isEmpty())
        return;
    const QSizeF deviceDest = dest.size() * dpr;
    if (deviceDest.width() * 2 < picture.width() || deviceDest.height() * 2 < picture.height()) {
        // The painter filters bilinearly, which turns strong reductions grainy; scale these
        // properly first (the result is no larger than the picture).
        const QImage reduced = picture.scaled(deviceDest.toSize().expandedTo(QSize(1, 1)),
                                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter(target).drawImage(dest, reduced);
    } else {
        drawSmoothly(*target, dest, picture);
    }
    changed(dest);
}

void PictureBox::Print(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    const QStringList lines = plain.split(QLatin1Char('\n'));
    const QFontMetricsF metrics(m_font, this);
    double x = m_currentX / TwipsPerPixelX();
    double y = m_currentY / TwipsPerPixelY();
    if (QImage *target = drawingTarget()) {
        QPainter painter(target);
        painter.setFont(m_font);
        painter.setPen(m_foreColor);
        for (const QString &line : lines) {
            const QPointF origin(x, y + metrics.ascent());
            painter.drawText(origin, line);
            changed(metrics.boundingRect(line).translated(origin).adjusted(-2, -2, 2, 2));
            x = 0;
            y += metrics.height();
        }
    }
    m_currentX = 0;
    m_currentY += lines.size() * metrics.height() * TwipsPerPixelY();
}

double PictureBox::TextWidth(const QString &text) const
{
    const QFontMetricsF metrics(m_font, this);
    double widest = 0;
    for (const QString &line : QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest * TwipsPerPixelX();
}

double PictureBox::TextHeight(const QString &text) const
{
    const QFontMetricsF metrics(m_font, this);
    return (text.count(QLatin1Char('\n')) + 1) * metrics.height() * TwipsPerPixelY();
}

void PictureBox::Line(double x1, double y1, double x2, double y2, const QColor &color, bool box,
                      bool fill)
{
    m_currentX = x2;
    m_currentY = y2;
    QImage *target = drawingTarget();
    if (!target)
        return;
    const double tx = TwipsPerPixelX();
    const double ty = TwipsPerPixelY();
    const QPoint from(toWholePixels(x1 / tx), toWholePixels(y1 / ty));
    const QPoint to(toWholePixels(x2 / tx), toWholePixels(y2 / ty));
    // Both end points belong to the figure.
    const QRect covered = QRect(from, to).normalized();
    QPainter painter(target);
    if (box && fill) {
        painter.fillRect(covered, color);
    } else if (box) {
        painter.setPen(QPen(color, 1));
        painter.drawRect(covered.adjusted(0, 0, -1, -1));
    } else {
        painter.setPen(QPen(color, 1));
        painter.drawLine(from, to);
        painter.drawPoint(to);
    }
    painter.end();
    changed(covered);
}

// Video layer and painting.

void PictureBox::setVideoFrame(const QImage &frame, const QRect &rect)
{
    if (rect != m_videoRect)
        update(m_videoRect);
    // The memory of the last screen layer is kept for the next copy effect; while a video's
    // frames are alive, it is worth more to them.
    m_spareScreen = QImage();
    m_videoFrame = frame;
    m_videoRect = rect;
    update(rect);
}

void PictureBox::clearVideoFrame()
{
    update(m_videoRect);
    m_videoFrame = QImage();
    m_videoRect = QRect();
}

void PictureBox::presentNow()
{
    // The whole box is painted now, including any change still waiting for its frame.
    runQueuedTransfers();
    m_frameTimer->stop();
    clearMarks();
    m_sinceFlush.start();
    repaint();
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    // A paint before the frame (an expose, a grab) shows the transfers made so far too; while
    // repaints are held, it shows what is drawn, and the transfers wait for their frame.
    if (!m_repaintsHeld)
        runQueuedTransfers();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const bool screenLayer = !m_autoRedraw && !m_screen.isNull();
    const QImage &visible = screenLayer ? m_screen : m_image;
    const bool pending = !screenLayer && !m_imageValid;
    const QRect extent(QPoint(0, 0), visible.deviceIndependentSize().toSize());
    const qreal dpr = visible.devicePixelRatio();
    const QRegion region = event->region();
    if (pending) {
        for (const QRect &rect : region)
            paintPending(painter, rect);
    } else {
        for (const QRect &rect : region.subtracted(extent))
            painter.fillRect(rect, m_backColor);
        // A full-screen repaint is megabytes: copied straight into the window's surface on a
        // few threads where it is a plain image, else drawn by the painter.
        const QRegion inside = region & extent;
        if (!copyToSurface(painter, inside, visible))
            for (const QRect &part : inside)
                painter.drawImage(QRectF(part), visible,
                                  QRectF(part.x() * dpr, part.y() * dpr, part.width() * dpr,
                                         part.height() * dpr));
    }
    if (!m_videoFrame.isNull() && event->region().intersects(m_videoRect)) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform,
                              m_videoFrame.deviceIndependentSize() != QSizeF(m_videoRect.size()));
        painter.drawImage(QRectF(m_videoRect), m_videoFrame);
    }
}
