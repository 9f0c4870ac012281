// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// PictureBox: the picture box of the classic form designer, as a widget with a persistent
// image.
//
// Units. Position, size, CurrentX/CurrentY and the arguments of PaintPicture, Print and Line are
// in twips, the unit of the form (1440 per inch; see platform/screen.h). The block transfers
// BitBlt and StretchBlt work in pixels. Internally every buffer is kept at the device's pixel
// resolution (devicePixelRatio), so drawing stays sharp on HiDPI screens while the callers
// reason in logical pixels and twips.
//
// Layers, from bottom to top:
//   - the persistent image (`Image()`): what Cls, PaintPicture, Print, Line and block transfers
//     draw into while AutoRedraw is on. It survives hiding, covering and resizing.
//   - the screen layer: with AutoRedraw off, drawing goes "straight to the screen", into a
//     buffer that starts as a copy of the persistent image and is shown at once, while the
//     persistent image stays unchanged and readable. Turning AutoRedraw on again shows the
//     persistent image again.
//   - the video layer: a frame laid over everything else inside a rectangle, set by the media
//     layer (platform/mci.h) while a video plays in this box. It is never part of `Image()`.
//
// No drawing happens in paintEvent: it only copies the dirty part of the visible buffer.
// Repaints after drawing are paced to the display's rate: the first change after a quiet
// spell is painted at the next event processing, further changes within the same frame
// (about 16 ms) together at the end of it. Loops that draw hundreds of small pieces with
// DoEvents in between therefore cost one screen update per frame, not one per piece. On the
// virtual clock (platform/virtualtime.h) nothing is repainted on its own: the frames are
// taken by rendering the window after presentAllPending().

#include "platform/blocktransfer.h"

#include <QColor>
#include <QCursor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <optional>
#include <span>
#include <vector>

class QPainter;
class QTimer;

class PictureBox : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);
    ~PictureBox() override;

    // Handles from the registry of platform/handles.h, valid while the box lives.
    [[nodiscard]] int hWnd() const { return m_hWnd; }
    [[nodiscard]] int hDC() const { return m_hDC; }
    [[nodiscard]] static PictureBox *fromHandle(int handle);

    // Geometry in twips, relative to the parent widget. Values read back exactly as set;
    // the widget is placed at the nearest whole pixels.
    [[nodiscard]] double Left() const { return m_left; }
    [[nodiscard]] double Top() const { return m_top; }
    [[nodiscard]] double Width() const { return m_width; }
    [[nodiscard]] double Height() const { return m_height; }
    void setLeft(double twips);
    void setTop(double twips);
    void setWidth(double twips);
    void setHeight(double twips);
    void Move(double left, double top, double width, double height);
    // Inner drawing area in twips (the whole box: picture boxes here have no border).
    [[nodiscard]] double ScaleWidth() const { return m_width; }
    [[nodiscard]] double ScaleHeight() const { return m_height; }

    [[nodiscard]] bool AutoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool on);

    // With AutoSize on, setting a picture sizes the box to the picture.
    [[nodiscard]] bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    // Setting the back colour erases the drawing, as Cls does: the box shows the new colour
    // with the Picture at its top-left corner.
    [[nodiscard]] QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &color);
    [[nodiscard]] QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor &color);

    // Clears the drawing to the back colour with the Picture at the top-left corner, and
    // sets CurrentX and CurrentY to 0.
    void Cls();

    // The background picture. Setting it replaces the drawing (like Cls with the new
    // picture); an empty image removes it.
    [[nodiscard]] QImage Picture() const { return m_picture; }
    void setPicture(const QImage &picture);

    // The persistent image, at device pixel resolution (its devicePixelRatio is set).
    [[nodiscard]] QImage Image() const;

    // Saves the persistent image as a BMP file, whole or not at all (an earlier file of that
    // name is replaced only by a complete one; platform/atomicfile.h, as a cache file). On
    // failure `error`, when given, gives the cause in German.
    [[nodiscard]] bool SavePicture(const QString &path, QString *error = nullptr) const;

    // Draws `picture` scaled (smoothly) into the rectangle given in twips.
    void PaintPicture(const QImage &picture, double x, double y, double width, double height);

    // Text output at CurrentX/CurrentY (twips) in ForeColor with the box's font; afterwards
    // CurrentX is 0 and CurrentY is one line further down, as in the classic Print.
    [[nodiscard]] double CurrentX() const { return m_currentX; }
    [[nodiscard]] double CurrentY() const { return m_currentY; }
    void setCurrentX(double twips) { m_currentX = twips; }
    void setCurrentY(double twips) { m_currentY = twips; }
    void setFontSize(double points);
    void setFontBold(bool bold);
    void setFontName(const QString &family);
    [[nodiscard]] double FontSize() const { return m_font.pointSizeF(); }
    [[nodiscard]] bool FontBold() const { return m_font.bold(); }
    [[nodiscard]] QString FontName() const { return m_font.family(); }
    void Print(const QString &text);
    [[nodiscard]] double TextWidth(const QString &text) const;
    [[nodiscard]] double TextHeight(const QString &text) const;

    // A line, or with `box` a rectangle (filled with `fill`), from (x1, y1) to (x2, y2) in twips,
    // both end points included. Afterwards CurrentX/CurrentY is (x2, y2), as in the classic Line.
    void Line(double x1, double y1, double x2, double y2, const QColor &color, bool box = false,
              bool fill = false);

    // Block transfers in logical pixels, onto this box from `source`'s persistent image.
    // Both clip to the source picture: the part of the source rectangle outside the image is
    // not drawn and the destination shrinks in proportion. Zero or negative sizes draw nothing.
    // The stretch mode is this (the destination) box's: ColorOnColor repeats or drops whole
    // pixels and never blends, Smooth filters. With AutoRedraw off the result goes to the
    // screen layer; either way the changed rectangle is repainted with the next display frame
    // (see the top). A source rectangle far larger than the image (say 15 times the screen
    // width) costs only the clipped part. `source` may be this box.
    enum class StretchMode
    {
        Smooth,
        ColorOnColor
    };
    void setStretchMode(StretchMode mode) { m_stretchMode = mode; }
    [[nodiscard]] StretchMode stretchMode() const { return m_stretchMode; }
    void BitBlt(int x, int y, int width, int height, const PictureBox &source, int sourceX,
                int sourceY);
    void StretchBlt(int x, int y, int width, int height, const PictureBox &source, int sourceX,
                    int sourceY, int sourceWidth, int sourceHeight);

    // Several block transfers from `source` in one pass, in order, each drawn exactly as the
    // single call would draw it. Plain copies between buffers of the same resolution move
    // whole rows of pixels; large ones are spread over a few threads.
    //
    // With AutoRedraw off the transfers are drawn with the next display frame rather than at
    // once (the screen cannot show them sooner): they are kept in order, together with the
    // source pixels as they are now, and a transfer that a later one covers completely is
    // dropped unseen. Anything that reads or draws the screen layer draws them first; a repaint
    // while repaints are held shows what is drawn so far.
    void BlockTransfers(const PictureBox &source, std::span<const BlockTransfer> transfers);

    // Repaints on the caller's schedule, for loops that pace their own frames: while held,
    // drawing marks what changed (and transfers wait) but nothing is repainted, and a new
    // position or size is noted (Left, Top, Width and Height read it back at once) but the
    // widget is placed there only when the hold ends, or before the box is drawn into, so
    // only the last of several moves within a frame reaches the screen.
    // presentChanges() lifts the hold, places the widget, draws the waiting transfers and
    // repaints what changed with the next event processing.
    void holdRepaints();
    void presentChanges();
    // A frame in two halves, for loops whose steps come faster than a frame can be drawn and
    // repainted in one: drawWaitingTransfers() draws the transfers waiting for the screen
    // layer now, and repaintDrawn() later repaints what is drawn by then, while the hold
    // stays and transfers queued meanwhile keep waiting.
    void drawWaitingTransfers();
    void repaintDrawn();
    // For a rendered frame (platform/virtualtime.h, where boxes repaint nothing on their
    // own): every box draws its waiting transfers and takes its noted placement now, held
    // boxes too (their hold stays), so that rendering the window shows every change so far.
    static void presentAllPending();

    // The custom mouse pointer of the box (MousePointer = custom with MouseIcon).
    void setMouseIcon(const QCursor &cursor) { setCursor(cursor); }

    // The video layer, for the media layer: `frame` is shown above everything inside
    // `rect` (logical pixels, scaled smoothly if the sizes differ) until clearVideoFrame().
    // The box keeps a shallow copy and reads it when painting on the window thread, so the
    // pixels must stay valid and unchanged until the next setVideoFrame or clearVideoFrame.
    void setVideoFrame(const QImage &frame, const QRect &rect);
    void clearVideoFrame();
    [[nodiscard]] bool hasVideoFrame() const { return !m_videoFrame.isNull(); }
    [[nodiscard]] QRect videoFrameRect() const { return m_videoRect; }
    // Paints the visible content now, synchronously, without running other events. Used while
    // the window thread sits in a blocking Sleep.
    void presentNow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A logical rectangle snapped to whole device pixels.
    static QRectF alignToDevice(const QRectF &logical, qreal dpr);
    // Materialises the persistent image, at least as large as the box: the buffer only ever
    // grows, so boxes that effects shrink and grow keep their content. False when there is
    // nothing to draw into (an empty box, or the buffer could not be allocated).
    [[nodiscard]] bool ensureImage() const;
    // The buffer that drawing goes to (persistent image or screen layer, with the transfers
    // still waiting for it drawn), or nullptr.
    [[nodiscard]] QImage *drawingTarget();
    // The screen layer, made from the persistent image when there is none yet.
    [[nodiscard]] QImage *screenLayer();
    // Draws the transfers waiting for the screen layer, in order.
    void runQueuedTransfers();
    // Gives the screen layer pixels of its own (it starts sharing the persistent image).
    void detachScreenLayer();
    // A copy of `image` made on a few threads, into `memory` where that has the same size and
    // format and no other holder; null when no memory could be had.
    [[nodiscard]] static QImage copyOnThreads(const QImage &image, QImage memory = {});
    // Copies `region` of `visible` (32 bits per pixel, one pixel per device pixel) straight
    // into the surface `painter` paints on, on a few threads, keeping to the painter's system
    // clip. False, and nothing drawn, where the surface is no plain image of that format.
    [[nodiscard]] static bool copyToSurface(QPainter &painter, const QRegion &region,
                                            const QImage &visible);
    void dropScreenLayer();
    void queueTransfers(const PictureBox &source, std::span<const BlockTransfer> transfers);
    struct QueuedTransfer;
    // A transfer from `source` clipped to its picture and snapped to this box's device pixels
    // at `targetDpr`; nothing when no pixel of it is drawn.
    [[nodiscard]] std::optional<QueuedTransfer>
    placeTransfer(const PictureBox &source, const BlockTransfer &transfer, qreal targetDpr) const;
    static void drawTransfer(QImage &target, std::optional<QPainter> &painter,
                             const QueuedTransfer &item);
    // Draws `picture` filtered bilinearly into `dest` (logical pixels, on whole device
    // pixels) of `target`; a large destination in bands of rows on a few threads.
    static void drawSmoothly(QImage &target, const QRectF &dest, const QImage &picture);
    // Replaces the drawing by the back colour and the Picture, without painting anything yet.
    void resetDrawing();
    // Places the widget at the geometry, or notes it for later while repaints are held.
    void applyGeometry();
    // Places the widget at the geometry now.
    void placeWidget();
    void fitToPicture();
    [[nodiscard]] QSize deviceSize() const;
    void paintPending(QPainter &painter, const QRect &rect) const;
    // Marks a drawn rectangle for repainting, paced as described at the top.
    void changed(const QRectF &logical);
    // The two halves of changed(): the marking (false when nothing of the box is touched) and
    // the repaint with the next frame, unless held.
    [[nodiscard]] bool markDirty(const QRectF &logical);
    void scheduleFlush();
    void flushChanges();
    // Repaints the marked parts with the next event processing and clears the marks.
    void repaintMarked();
    void clearMarks();

    // Implementation details are the .cpp file's business; members are declared here so the
    // class stays a plain widget.
    int m_hWnd = 0;
    int m_hDC = 0;
    double m_left = 0;
    double m_top = 0;
    double m_width = 0;
    double m_height = 0;
    bool m_autoRedraw = true;
    bool m_autoSize = false;
    QColor m_backColor = Qt::black;
    QColor m_foreColor = Qt::white;
    double m_currentX = 0;
    double m_currentY = 0;
    StretchMode m_stretchMode = StretchMode::Smooth;
    QImage m_picture;
    // The Picture's size in logical pixels; empty when there is none.
    QSize m_pictureSize;
    // m_image holds the persistent image once m_imageValid is set; before that the persistent
    // image is, by definition, the back colour with the Picture at the top-left corner. It
    // may be larger than the box. m_screen is the screen layer while AutoRedraw is off; while
    // it is null the screen shows the persistent image.
    mutable QImage m_image;
    mutable bool m_imageValid = false;
    QFont m_font{QStringLiteral("MS Sans Serif")};
    QImage m_screen;
    // Block transfers waiting for the screen layer: the source pixels (shared, so a later
    // change of the source leaves them as they were), where they go in the screen layer's
    // device pixels and in logical pixels, where they come from in the source's device pixels.
    struct QueuedTransfer
    {
        QImage source;
        QRect deviceTo;
        QRectF to;
        QRectF from;
        bool smooth = false;
        bool dropped = false;
    };
    std::vector<QueuedTransfer> m_queued;
    QImage m_spareScreen;
    QTimer *m_frameTimer = nullptr;
    // The parts to repaint with the next frame, as a grid of tiles (kTile logical pixels
    // square, row by row over the box): marking is constant time however many pieces a loop
    // draws, and the repaint covers only the tiles they touched.
    std::vector<quint8> m_dirtyTiles;
    int m_tileColumns = 0;
    int m_tileRows = 0;
    bool m_anyDirty = false;
    bool m_repaintsHeld = false;
    // A placement noted while repaints were held, not yet given to the widget.
    bool m_placementHeld = false;
    QElapsedTimer m_sinceFlush;
    QImage m_videoFrame;
    QRect m_videoRect;
};
