// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's thumbnails made for what is seen: the loader's view-first order and how a
// scroll moves its work, with a counting stand-in decoder; the cached bitmaps it takes or
// leaves; and the store letting go of far thumbnails and handing them back near the view.

#include "overview/droporder.h"
#include "overview/thumbgrid.h"
#include "overview/thumbnailloader.h"
#include "overview/thumbnailstore.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>
#include <set>

namespace {

const QSize Cell(120, 67);

// Paths of `count` pictures that need not exist: the stand-in decoder never opens them.
QStringList picturePaths(int count, const QString &folder = "/nonexistent")
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QString("%1/p%2.jpg").arg(folder).arg(i, 4, 10, QChar('0'));
    return paths;
}

// The file number of a stand-in path ("…/p0042.jpg" is 42).
int fileNumber(const QString &path)
{
    return path.section('/', -1).mid(1, 4).toInt();
}

// A stand-in decoder: records each call's file and box, optionally waits at a gate, and
// returns an image one pixel high whose width tells the file (number + 1).
struct CountingDecoder
{
    std::mutex mutex;
    QList<int> calls;
    QList<QSize> boxes;
    // When set, every call waits for one release of it.
    QSemaphore *gate = nullptr;
    QSemaphore started;

    ThumbnailDecoder function()
    {
        return [this](const QString &path, QSize box) {
            {
                const std::lock_guard lock(mutex);
                calls << fileNumber(path);
                boxes << box;
            }
            started.release();
            if (gate)
                gate->acquire();
            QImage image(fileNumber(path) + 1, 1, QImage::Format_RGB32);
            image.fill(Qt::gray);
            return image;
        };
    }
    QList<int> callsSoFar()
    {
        const std::lock_guard lock(mutex);
        return calls;
    }
};

// A loader on one worker whose decodes wait at a gate, and the places it delivered.
struct GatedLoad
{
    QSemaphore gate;
    CountingDecoder decoder;
    ThumbnailLoader loader{nullptr};
    QList<int> delivered;

    GatedLoad()
    {
        decoder.gate = &gate;
        loader.setThreadCount(1);
        loader.setDecoder(decoder.function());
        loader.onReady = [this](const Thumbnail &thumbnail) { delivered << thumbnail.index; };
    }
    // Starts a load and waits until the worker holds its first file.
    [[nodiscard]] bool startHeld(const QStringList &paths, int first, int last)
    {
        loader.start(paths, Cell, first, last);
        return decoder.started.tryAcquire(1, 5000);
    }
};

QList<int> range(int first, int last)
{
    QList<int> values;
    for (int i = first; first <= last ? i <= last : i >= last; i += first <= last ? 1 : -1)
        values << i;
    return values;
}

// A photo-like image: smooth gradients with a little noise.
QImage photoLike(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int noise = random.bounded(8);
            image.setPixel(x, y,
                           qRgb((x * 2 + seed) % 256, (y * 3 + noise) % 256, (seed * 7) % 256));
        }
    return image;
}

// The mean difference per channel of two images of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

class ThumbnailStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void viewFirstOrder_data();
    void viewFirstOrder();
    void scrollMovesTheWork();
    void pauseHoldsTheWorkers();
    void dropMovesResults();
    void zoomLoadsAnew();
    void cachedBitmaps_data();
    void cachedBitmaps();
    void storeLetsGoOfFarThumbnails();
    void storeKeepsTheNewerImageAndFollowsDrops();
};

void ThumbnailStoreTest::viewFirstOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("order");
    // One thread takes the files one after the other: the view, the page below, the page above
    // (nearest first), the second page below and above, then the rest in list order.
    QTest::newRow("middle") << 100 << 40 << 49
                            << range(40, 49) + range(50, 59) + range(39, 30) + range(60, 69) +
                                   range(29, 20) + range(0, 19) + range(70, 99);
    QTest::newRow("top") << 60 << 0 << 9 << range(0, 29) + range(30, 59);
    QTest::newRow("bottom") << 50 << 45 << 49 << range(45, 49) + range(44, 35) + range(0, 34);
    QTest::newRow("no view") << 20 << 0 << -1 << range(0, 19);
    QTest::newRow("view beyond the list")
        << 20 << 15 << 40 << range(15, 19) + range(14, 5) + range(0, 4);
}

void ThumbnailStoreTest::viewFirstOrder()
{
    QFETCH(int, count);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, order);
    CountingDecoder decoder;
    ThumbnailLoader loader(nullptr);
    loader.setThreadCount(1);
    loader.setDecoder(decoder.function());
    QList<int> delivered;
    loader.onReady = [&](const Thumbnail &thumbnail) {
        QCOMPARE(thumbnail.source, Thumbnail::Source::Picture);
        QCOMPARE(thumbnail.image.width(), thumbnail.index + 1);
        delivered << thumbnail.index;
    };
    loader.start(picturePaths(count), Cell, first, last);
    QTRY_COMPARE(delivered.size(), count);
    QVERIFY(!loader.loading());
    QCOMPARE(decoder.callsSoFar(), order);
    // Each place once.
    QCOMPARE(std::set<int>(delivered.begin(), delivered.end()).size(), size_t(count));
}

void ThumbnailStoreTest::pauseHoldsTheWorkers()
{
    // Paused while the worker holds its first file: that one comes, no other starts, until the
    // pause ends; a cancel ends a pause too, and the next load starts unpaused.
    GatedLoad load;
    QVERIFY(load.startHeld(picturePaths(20), 0, 4));
    load.loader.setPaused(true);
    load.gate.release(20);
    QTRY_COMPARE(load.delivered.size(), 1);
    QTest::qWait(100);
    QCOMPARE(load.decoder.callsSoFar().size(), 1);
    QVERIFY(load.loader.loading());
    load.loader.setPaused(false);
    QTRY_COMPARE(load.delivered.size(), 20);
    QCOMPARE(load.decoder.callsSoFar(), range(0, 19));

    QVERIFY(load.startHeld(picturePaths(20), 0, 4));
    load.loader.setPaused(true);
    load.loader.cancel();
    load.gate.release(1);
    QVERIFY(load.startHeld(picturePaths(5), 0, 4));
    load.gate.release(5);
    QTRY_COMPARE(load.delivered.size(), 25);
}

void ThumbnailStoreTest::scrollMovesTheWork()
{
    GatedLoad load;
    // The worker holds the first file when the scroll to the end comes.
    QVERIFY(load.startHeld(picturePaths(1000), 0, 9));
    load.loader.setView(990, 999);
    load.gate.release(1000);
    QTRY_COMPARE(load.delivered.size(), 1000);
    // The new view before anything else, then the pages above it, then the rest: nothing of
    // the old view's pages comes before them.
    QCOMPARE(load.decoder.callsSoFar(),
             QList<int>{0} + range(990, 999) + range(989, 970) + range(1, 969));
    QCOMPARE(std::set<int>(load.delivered.begin(), load.delivered.end()).size(), size_t(1000));
}

void ThumbnailStoreTest::dropMovesResults()
{
    GatedLoad load;
    QStringList paths = picturePaths(30);
    load.loader.onReady = [&](const Thumbnail &thumbnail) {
        // The file a result is for stands at its place now.
        QCOMPARE(thumbnail.image.width(), fileNumber(paths[thumbnail.index]) + 1);
        load.delivered << thumbnail.index;
    };
    QVERIFY(load.startHeld(paths, 0, 9));
    // File 0 is in the worker's hands, and file 25 is yet to come, when the drop moves 25 to
    // the front.
    const QList<int> order = dropOrder(30, 25, 0);
    QStringList moved;
    for (int place : order)
        moved << paths[place];
    paths = moved;
    load.loader.reorder(order);
    load.gate.release(30);
    QTRY_COMPARE(load.delivered.size(), 30);
    QCOMPARE(std::set<int>(load.delivered.begin(), load.delivered.end()).size(), size_t(30));
    // The view (places 0 to 9) holds file 25 now: it comes right after the file in hand.
    QCOMPARE(load.decoder.callsSoFar().mid(0, 2), QList<int>({0, 25}));
}

void ThumbnailStoreTest::zoomLoadsAnew()
{
    GatedLoad load;
    QVERIFY(load.startHeld(picturePaths(40), 0, 9));
    const QSize larger(240, 135);
    load.loader.restart(larger, 20, 23);
    QCOMPARE(load.loader.cellDevicePixels(), larger);
    load.gate.release(100);
    QTRY_COMPARE(load.delivered.size(), 40);
    QTest::qWait(50);
    // The old load's file in hand is dropped; the new one takes every file at the new size,
    // the new view first.
    QCOMPARE(load.delivered.size(), 40);
    const std::lock_guard lock(load.decoder.mutex);
    QCOMPARE(load.decoder.calls.size(), 41);
    QCOMPARE(load.decoder.boxes.mid(1), QList<QSize>(40, larger));
    QCOMPARE(load.decoder.calls.mid(1, 8), range(20, 27));
}

void ThumbnailStoreTest::cachedBitmaps_data()
{
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<bool>("redrawSmaller");
    QTest::addColumn<bool>("fromCache");
    QTest::newRow("the cell's size") << QSize(120, 67) << QSize(120, 67) << true << true;
    QTest::newRow("larger: brought down") << QSize(240, 134) << QSize(120, 67) << true << true;
    QTest::newRow("smaller after a zoom") << QSize(120, 67) << QSize(240, 134) << true << false;
    QTest::newRow("narrower") << QSize(100, 67) << QSize(120, 67) << true << false;
    QTest::newRow("smaller, few pictures") << QSize(60, 40) << QSize(480, 270) << false << true;
}

void ThumbnailStoreTest::cachedBitmaps()
{
    QFETCH(QSize, bitmap);
    QFETCH(QSize, cell);
    QFETCH(bool, redrawSmaller);
    QFETCH(bool, fromCache);
    QTemporaryDir folder;
    const QStringList paths = picturePaths(2, folder.path());
    QVERIFY(QDir(folder.path()).mkdir(ThumbnailFolderName));
    QImage cached(bitmap, QImage::Format_RGB32);
    cached.fill(Qt::red);
    QVERIFY(cached.save(thumbnailCacheFile(paths[0]), "BMP"));
    CountingDecoder decoder;
    ThumbnailLoader loader(nullptr);
    loader.setDecoder(decoder.function());
    loader.setRedrawSmallerBitmaps(redrawSmaller);
    std::map<int, Thumbnail> results;
    loader.onReady = [&](const Thumbnail &thumbnail) { results[thumbnail.index] = thumbnail; };
    loader.start(paths, cell, 0, 1);
    QTRY_COMPARE(results.size(), size_t(2));
    const Thumbnail &first = results[0];
    QCOMPARE(first.source, fromCache ? Thumbnail::Source::Cache : Thumbnail::Source::Picture);
    if (fromCache) {
        QCOMPARE(first.image.size(), cell);
        QCOMPARE(first.image.pixel(cell.width() / 2, cell.height() / 2), qRgb(255, 0, 0));
    }
    // The other file has no bitmap: it is always decoded.
    QCOMPARE(results[1].source, Thumbnail::Source::Picture);
    QCOMPARE(decoder.callsSoFar().size(), fromCache ? 1 : 2);
}

void ThumbnailStoreTest::storeLetsGoOfFarThumbnails()
{
    constexpr int Count = 1000;
    ThumbnailStore store(nullptr);
    QList<int> restored;
    store.onRestored = [&](int index) { restored << index; };
    store.reset(Count);
    // A page of ten: the view and two pages either side are near.
    store.setView(0, 9);
    QList<QImage> originals;
    for (int i = 0; i < Count; ++i) {
        originals << photoLike(Cell, i);
        store.put(i, originals.last());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!store.busy(), 20000);
    ThumbnailStore::Usage usage = store.usage();
    QCOMPARE(usage.full, 30);
    QCOMPARE(usage.compact, Count - 30);
    QCOMPARE(usage.fullBytes, 30 * originals[0].sizeInBytes());
    // A compact thumbnail takes a fraction of its pixels.
    QVERIFY2(usage.compactBytes < (Count - 30) * originals[0].sizeInBytes() / 3,
             qPrintable(QString::number(usage.compactBytes)));
    QVERIFY(store.image(500).isNull());
    QVERIFY(store.contains(500));

    // The scroll to the end: the last pages come back, the first ones are let go.
    store.setView(990, 999);
    QVERIFY(store.image(995).isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!store.busy(), 20000);
    usage = store.usage();
    QCOMPARE(usage.full, 30);
    QCOMPARE(usage.compact, Count);
    std::sort(restored.begin(), restored.end());
    QCOMPARE(restored, range(970, 999));
    for (int i : {970, 995, 999}) {
        QCOMPARE(store.image(i).size(), Cell);
        QVERIFY2(meanDifference(store.image(i), originals[i]) < 4, qPrintable(QString::number(i)));
    }
    QVERIFY(store.image(0).isNull());
    // Back at the top: those were compact already and come back at once.
    store.setView(0, 9);
    QTRY_COMPARE(store.usage().full, 30);
    QVERIFY(!store.image(29).isNull());
    QVERIFY(store.image(970).isNull());
}

void ThumbnailStoreTest::storeKeepsTheNewerImageAndFollowsDrops()
{
    ThumbnailStore store(nullptr);
    store.reset(100);
    store.setView(0, 9);
    const QImage older = photoLike(Cell, 1);
    const QImage newer = photoLike(Cell, 200);
    // Far: the older image's encode may still run when the newer one replaces it.
    store.put(80, older);
    store.put(80, newer);
    store.put(81, older);
    QTRY_VERIFY(!store.busy());
    QCOMPARE(store.usage().compact, 2);
    // Drop 80 onto 0: its image travels to place 0, the one of 81 moves to place 81 still.
    store.reorder(dropOrder(100, 80, 0));
    QTRY_VERIFY(!store.busy());
    QVERIFY(!store.image(0).isNull());
    QVERIFY(meanDifference(store.image(0), newer) < 4);
    QVERIFY(!store.contains(80));
    QVERIFY(store.contains(81));
    QVERIFY(store.image(81).isNull());
    // A new build empties the store.
    store.reset(10);
    QCOMPARE(store.usage().compact, 0);
    QVERIFY(!store.contains(0));
}

QTEST_MAIN(ThumbnailStoreTest)
#include "tst_thumbnailstore.moc"
