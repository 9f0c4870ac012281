// The overview's thumbnails drawn as their pictures arrive, in list order, and the end of the
// build.

#include "edit/form3.h"
#include "edit/thumbfiles.h"
#include "meta/metafile.h"
#include "meta/pictures.h"
#include "overview/clstt.h"
#include "overview/form2.h"
#include "overview/musicpanel.h"
#include "overview/thumbnailloader.h"
#include "overview/tiptext.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "platform/screen.h"
#include "platform/textfile.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <cmath>

namespace {

// How long one slice of drawing may keep the window thread before events run again.
constexpr int SliceMilliseconds = 12;

const QColor LockColor(255, 255, 0);
const QColor VideoMarkColor(255, 0, 0);

// The width and height of the "where VIDEO source" reply "x y w h"; empty when it has none.
QSize sourceSize(const QString &reply)
{
    const QStringList words = textBeforeNul(reply).split(' ', Qt::SkipEmptyParts);
    if (words.size() < 4)
        return {};
    bool okWidth = false;
    bool okHeight = false;
    const QSize size(words[2].toInt(&okWidth), words[3].toInt(&okHeight));
    return okWidth && okHeight && !size.isEmpty() ? size : QSize();
}

void markVideo(PictureBox *box)
{
    box->setForeColor(VideoMarkColor);
    box->setFontBold(true);
    box->setCurrentX(0);
    box->setCurrentY(0);
    box->Print("==>");
}

} // namespace

void Form2::startDrawing()
{
    m_building = true;
    m_nextToDraw = 0;
    m_ready.clear();
    m_loader->start(picturePaths(Pictures, PictureCount), cellDevicePixels());
    if (PictureCount == 0)
        finishBuild();
}

void Form2::thumbnailReady(const Thumbnail &thumbnail)
{
    m_ready.emplace(thumbnail.index, thumbnail);
    if (thumbnail.index == m_nextToDraw && !m_drawQueued && !m_drawing)
        drawReady();
}

void Form2::drawReady()
{
    m_drawQueued = false;
    // Drawing a video lets events run, and with them the next results: those wait for the
    // slice that is drawing.
    if (m_drawing || !m_building)
        return;
    m_drawing = true;
    const quint64 generation = m_generation;
    QElapsedTimer slice;
    slice.start();
    while (isCurrent(generation) && slice.elapsed() < SliceMilliseconds) {
        const auto next = m_ready.find(m_nextToDraw);
        if (next == m_ready.end())
            break;
        const Thumbnail thumbnail = std::move(next->second);
        m_ready.erase(next);
        drawThumbnail(thumbnail);
        if (!isCurrent(generation))
            break;
        ++m_nextToDraw;
    }
    m_drawing = false;
    if (!isCurrent(generation))
        return;
    if (m_nextToDraw >= PictureCount) {
        finishBuild();
    } else if (m_ready.contains(m_nextToDraw)) {
        // More is ready: the rest after the window has repainted and handled its input.
        m_drawQueued = true;
        QTimer::singleShot(0, this, [this, generation] {
            if (isCurrent(generation))
                drawReady();
        });
    }
}

void Form2::drawThumbnail(const Thumbnail &thumbnail)
{
    const quint64 generation = m_generation;
    const int i = thumbnail.index;
    PictureBox *box = Pic[i];
    const QString &path = Pictures[i].FilePath;
    ViewFile = path;
    bool drawnFromFile = false;
    switch (thumbnail.source) {
    case Thumbnail::Source::Cache:
        box->PaintPicture(thumbnail.image, 0, 0, box->ScaleWidth(), box->ScaleHeight());
        break;
    case Thumbnail::Source::Picture:
        if (!thumbnail.image.isNull()) {
            paintCellPicture(box, thumbnail.image);
            drawnFromFile = true;
        }
        break;
    case Thumbnail::Source::Video:
        drawnFromFile = drawVideoThumbnail(i, path);
        if (!isCurrent(generation))
            return;
        break;
    }
    // The cache fills itself while it is in use; a thumbnail that could not be drawn from its
    // file leaves it as it is.
    if (m_cacheInUse && drawnFromFile && thumbnail.cacheable)
        (void)saveThumbnailFile(*box, path);
    if (thumbnail.hidden)
        drawLockLine(box);
    // The tip's markers are read from the text as the file's line holds it: the two characters
    // of a pause at its end keep the blank that follows them there. Settings has no blanks at
    // its ends.
    const QString settingsText = lastSettingsText(MetaLines, MetaKey(path)).value_or(QString());
    Pictures[i].Settings = settingsText.trimmed();
    Tips->AddTool(box, QString());
    Tips->setToolText(box, thumbnailTipText(path, thumbnail.modified, settingsText));
}

void Form2::renewRichTips()
{
    if (!Tips)
        return;
    for (int i = 0; i < PictureCount && i < Pic.size(); ++i) {
        if (Tips->ToolText(Pic[i]).isEmpty())
            continue;
        const QString &path = Pictures[i].FilePath;
        Tips->setToolText(
            Pic[i], thumbnailTipText(path, fileStatus(path).lastModified, Pictures[i].Settings));
    }
}

void Form2::drawLockLine(PictureBox *box)
{
    box->Line(0, box->ScaleHeight(), box->ScaleWidth(), 0, LockColor);
}

void Form2::paintCellPicture(PictureBox *box, const QImage &picture)
{
    // The picture comes at the size of its place in the cell (pictureInCell), in device
    // pixels; that place is centred.
    const qreal dpr = devicePixelRatioF();
    const QSizeF cell = QSizeF(m_grid.cell) * dpr;
    const QSizeF size = picture.size();
    const double twipsX = pixelsToTwipsX(1) / dpr;
    const double twipsY = pixelsToTwipsY(1) / dpr;
    box->PaintPicture(picture, twipsX * std::floor((cell.width() - size.width()) / 2),
                      twipsY * std::floor((cell.height() - size.height()) / 2),
                      twipsX * size.width(), twipsY * size.height());
}

QSize Form2::cellDevicePixels() const
{
    return m_grid.cell * devicePixelRatioF();
}

bool Form2::drawVideoThumbnail(int index, const QString &path)
{
    if (index < 0 || index >= Pic.size())
        return false;
    const quint64 generation = m_generation;
    PictureBox *box = Pic[index];
    const bool drawn = drawVideoFrame(box, path, generation);
    if (!isCurrent(generation))
        return false;
    markVideo(box);
    return drawn;
}

bool Form2::drawVideoFrame(PictureBox *box, const QString &path, quint64 generation)
{
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    mciSendString("open " + shortPath(path) + " alias VIDEO parent " +
                  QString::number(Pic5->hWnd()) + " style child");
    DoEvents();
    if (!isCurrent(generation))
        return false;
    QString reply;
    mciSendString("where VIDEO source", &reply);
    const QSize source = sourceSize(reply);
    if (source.isEmpty())
        return false;
    Pic5->Move(0, 0, pixelsToTwipsX(source.width()), pixelsToTwipsY(source.height()));
    Pic6->Move(0, 0, pixelsToTwipsX(source.width()), pixelsToTwipsY(source.height()));
    Pic6->Cls();
    if (mciSendString("update VIDEO hdc " + QString::number(Pic6->hDC())) != MciOk)
        return false;
    DoEvents();
    if (!isCurrent(generation))
        return false;
    box->PaintPicture(Pic6->Image(), 0, 0, box->ScaleWidth(), box->ScaleHeight());
    return true;
}

void Form2::finishBuild()
{
    m_building = false;
    Form3::instance().showThumbnailCache(m_cacheInUse);
    Form1 &panel = Form1::instance();
    panel.hide();
    BuildDone = 1;
    Music->Fill(*panel.File2);
}
