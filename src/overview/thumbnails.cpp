// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// How long one slice of drawing may keep the window thread before events run again.
constexpr int SliceMilliseconds = 12;

// How many bytes of results may wait to be drawn before the loader pauses: a camera's embedded
// thumbnails come far faster than the window draws them.
constexpr qint64 ReadyBytes = 32ll << 20;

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
    m_places = QList<Place>(PictureCount, Place{false, true});
    loadThumbnails();
}

void Form2::redrawAll()
{
    // A picture marked for deletion keeps its marked image: it counts as drawn.
    m_places.resize(PictureCount);
    for (int i = 0; i < PictureCount; ++i)
        m_places[i].drawn = Pictures[i].Settings == DeletionMark;
    loadThumbnails();
}

void Form2::loadThumbnails()
{
    m_building = true;
    m_ready.clear();
    m_loaderPaused = false;
    m_toDraw = int(std::count_if(m_places.cbegin(), m_places.cend(),
                                 [](const Place &place) { return !place.drawn; }));
    startHolding();
    const ViewRange view = thumbnailsInView();
    // The scrolling grid's bitmaps in "Mini" are of its default size: a zoom beyond it draws
    // them anew from their files. The files go as they are named now: a save may have renamed
    // them since the build.
    m_loader->setRedrawSmallerBitmaps(m_grid.scrolls);
    m_loader->start(picturePaths(Pictures, PictureCount), cellDevicePixels(), view.first,
                    view.last);
    if (m_toDraw == 0)
        finishBuild();
}

void Form2::thumbnailReady(const Thumbnail &thumbnail)
{
    if (thumbnail.index < 0 || thumbnail.index >= m_places.size())
        return;
    m_ready.insert_or_assign(thumbnail.index, thumbnail);
    if (!m_loaderPaused && int(m_ready.size()) >= readyLimit()) {
        m_loaderPaused = true;
        m_loader->setPaused(true);
    }
    // Drawn after the results that came with it are all taken up: a result drawn at once would
    // keep the window thread through every result waiting behind it.
    if (!m_drawing)
        queueDrawing();
}

void Form2::queueDrawing()
{
    if (m_drawQueued)
        return;
    m_drawQueued = true;
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (isCurrent(generation))
            drawReady();
    });
}

int Form2::readyLimit() const
{
    const QSize cell = cellDevicePixels();
    const qint64 bytes = std::max<qint64>(1, qint64(cell.width()) * cell.height() * 4);
    return int(std::clamp<qint64>(ReadyBytes / bytes, 64, 4096));
}

void Form2::resumeLoader()
{
    if (!m_loaderPaused)
        return;
    m_loaderPaused = false;
    m_loader->setPaused(false);
}

std::map<int, Thumbnail>::iterator Form2::nextReady()
{
    // What is in view comes first; the rest in the order it came.
    const ViewRange view = thumbnailsInView();
    const auto inView = m_ready.lower_bound(view.first);
    if (inView != m_ready.end() && view.contains(inView->first))
        return inView;
    return m_ready.begin();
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
    while (isCurrent(generation) && !m_ready.empty() && slice.elapsed() < SliceMilliseconds) {
        const auto next = nextReady();
        const Thumbnail thumbnail = std::move(next->second);
        m_ready.erase(next);
        // The loader gives the place the picture stands at now, after any drop.
        const int place = thumbnail.index;
        if (m_places[place].drawn)
            continue;
        drawThumbnail(place, thumbnail);
        if (!isCurrent(generation))
            break;
        keepDrawn(place);
        m_places[place].drawn = true;
        --m_toDraw;
    }
    m_drawing = false;
    if (!isCurrent(generation))
        return;
    if (int(m_ready.size()) <= readyLimit() / 2)
        resumeLoader();
    if (m_toDraw <= 0) {
        finishBuild();
        return;
    }
    handOverWhenViewDrawn();
    // More is ready: the rest after the window has repainted and handled its input.
    if (!m_ready.empty())
        queueDrawing();
}

void Form2::drawThumbnail(int place, const Thumbnail &thumbnail)
{
    const quint64 generation = m_generation;
    PictureBox *box = Pic[place];
    const QString &path = Pictures[place].FilePath;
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
        drawnFromFile = drawVideoThumbnail(place, path);
        if (!isCurrent(generation))
            return;
        break;
    }
    // The cache fills itself while it is in use; a thumbnail that could not be drawn from its
    // file leaves it as it is.
    if (m_cacheInUse && m_cacheWrites && drawnFromFile && thumbnail.cacheable)
        (void)saveThumbnailFile(*box, path);
    if (thumbnail.hidden)
        drawLockLine(box);
    // The rich tip comes with the first drawing, unless a drop has given every thumbnail its
    // plain one meanwhile.
    if (!m_places[place].tipDue)
        return;
    m_places[place].tipDue = false;
    // The tip's markers are read from the text as the file's line holds it: the two characters
    // of a pause at its end keep the blank that follows them there.
    const QString settingsText = m_settingsTexts.value(MetaKey(path));
    Tips->AddTool(box, QString());
    Tips->setToolText(box, thumbnailTipText(path, thumbnail.modified, settingsText));
}

void Form2::readSettings()
{
    // Every picture has its Settings before the first thumbnail is drawn, so that what is
    // saved or edited before the last one arrives is complete. The settings text of a key is
    // that of the last line that starts with the key and a blank (lastSettingsText), found for
    // all keys in one pass over the lines. Settings has no blanks at its ends.
    QSet<QString> keys;
    for (int i = 0; i < PictureCount; ++i)
        keys.insert(MetaKey(Pictures[i].FilePath));
    m_settingsTexts.clear();
    for (const QString &line : std::as_const(MetaLines)) {
        for (qsizetype blank = line.indexOf(' '); blank > 0; blank = line.indexOf(' ', blank + 1)) {
            const QString key = line.left(blank);
            if (keys.contains(key))
                m_settingsTexts.insert(key, line.sliced(blank + 1));
        }
    }
    for (int i = 0; i < PictureCount; ++i)
        Pictures[i].Settings = m_settingsTexts.value(MetaKey(Pictures[i].FilePath)).trimmed();
}

void Form2::followDrop(const QList<int> &order)
{
    const QList<Place> before = m_places;
    for (int k = 0; k < m_places.size() && k < order.size(); ++k)
        m_places[k] = before[order[k]];
    // A drop gives every thumbnail its plain tip.
    for (Place &place : m_places)
        place.tipDue = false;
    // Results still on their way land on the pictures' new places.
    std::map<int, Thumbnail> ready;
    QList<int> placeOf(order.size());
    for (int k = 0; k < order.size(); ++k)
        placeOf[order[k]] = k;
    for (auto &[index, thumbnail] : m_ready) {
        thumbnail.index = placeOf.value(index, index);
        ready.emplace(thumbnail.index, std::move(thumbnail));
    }
    m_ready = std::move(ready);
    if (m_building)
        m_loader->reorder(order);
}

void Form2::handOverWhenViewDrawn()
{
    if (BuildDone == 1 || !m_grid.scrolls)
        return;
    const ViewRange view = thumbnailsInView();
    for (int i = view.first; i <= view.last; ++i) {
        if (!m_places.value(i).drawn)
            return;
    }
    handOver();
}

void Form2::handOver()
{
    Form3::instance().showThumbnailCache(m_cacheInUse);
    Form1 &panel = Form1::instance();
    panel.hide();
    BuildDone = 1;
    Music->Fill(*panel.File2);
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

void Form2::renewPlainTips()
{
    for (int i = 0; i < PictureCount && i < Pic.size(); ++i) {
        // A thumbnail not drawn yet has no tip at all; its build gives it the rich one.
        if (Pic[i]->toolTip().isEmpty())
            continue;
        const PictureEntry &entry = Pictures[i];
        Pic[i]->setToolTip(plainTipText(fileStatus(entry.FilePath).lastModified, entry.Settings));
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
    if (BuildDone != 1)
        handOver();
}
