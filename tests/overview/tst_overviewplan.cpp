// The overview's plain values: the grid, a picture's place in its cell, the tooltip texts, the
// order after a drop and the edit menu's states.

#include "edit/menustate.h"
#include "meta/filekinds.h"
#include "meta/pictures.h"
#include "overview/droporder.h"
#include "overview/thumbgrid.h"
#include "overview/tiptext.h"
#include "platform/dateformats.h"

#include <QTest>

class OverviewPlanTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setDateLocale(QLocale(QLocale::German, QLocale::Germany)); }
    void grid_data();
    void grid();
    void pictureInCell_data();
    void pictureInCell();
    void cacheFile();
    void tipText_data();
    void tipText();
    void plainTip();
    void drop_data();
    void drop();
    void thumbnailMenu_data();
    void thumbnailMenu();
    void backgroundMenuKeepsTheRest_data();
    void backgroundMenuKeepsTheRest();
};

void OverviewPlanTest::grid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("lastIndex");
    QTest::addColumn<QRect>("lastCell");
    // A window of 1800 × 1080 pixels.
    QTest::newRow("2 files: 2 x 2, one row") << 2 << 2 << 1 << QRect(900, 0, 900, 540);
    QTest::newRow("4 files: 2 x 2") << 4 << 2 << 3 << QRect(900, 540, 900, 540);
    QTest::newRow("5 files: 3 x 3, two rows") << 5 << 3 << 4 << QRect(600, 360, 600, 360);
    QTest::newRow("9 files") << 9 << 3 << 8 << QRect(1200, 720, 600, 360);
    QTest::newRow("1000 files: 32 x 32") << 1000 << 32 << 999 << QRect(7 * 56, 31 * 33, 56, 33);
    QTest::newRow("1024 files") << 1024 << 32 << 1023 << QRect(31 * 56, 31 * 33, 56, 33);
    QTest::newRow("1025 files") << 1025 << 33 << 1024 << QRect(1 * 54, 31 * 32, 54, 32);
    QTest::newRow("2000 files") << 2000 << 45 << 1999 << QRect(19 * 40, 44 * 24, 40, 24);
}

void OverviewPlanTest::grid()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, lastIndex);
    QFETCH(QRect, lastCell);
    const ThumbnailGrid grid = ThumbnailGrid::forCount(count, QSize(1800, 1080));
    QCOMPARE(grid.columns, columns);
    QCOMPARE(grid.cellRect(0), QRect(QPoint(0, 0), lastCell.size()));
    QCOMPARE(grid.cellRect(lastIndex), lastCell);
    // No cell leaves the window.
    QVERIFY(QRect(0, 0, 1800, 1080).contains(grid.cellRect(lastIndex)));
}

void OverviewPlanTest::pictureInCell_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<QRect>("placed");
    const QSize cell(400, 300); // 4:3
    QTest::newRow("3000 x 1000: full width, 44 % high, centred")
        << QSize(3000, 1000) << cell << QRect(0, 83, 400, 133);
    QTest::newRow("1000 x 3000: a quarter wide, centred")
        << QSize(1000, 3000) << cell << QRect(150, 0, 100, 300);
    QTest::newRow("1024 x 768 fills") << QSize(1024, 768) << cell << QRect(0, 0, 400, 300);
    QTest::newRow("1024 x 720 (r = 0.94) fills")
        << QSize(1024, 720) << cell << QRect(0, 0, 400, 300);
    // The cell's own shape counts, not 4:3: a 16:9 picture fills a 16:9 cell.
    QTest::newRow("16:9 in a 16:9 cell")
        << QSize(1920, 1080) << QSize(320, 180) << QRect(0, 0, 320, 180);
    QTest::newRow("4:3 in a 16:9 cell is pillarboxed")
        << QSize(1024, 768) << QSize(320, 180) << QRect(40, 0, 240, 180);
}

void OverviewPlanTest::pictureInCell()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, cell);
    QFETCH(QRect, placed);
    QCOMPARE(::pictureInCell(picture, cell), placed);
}

void OverviewPlanTest::cacheFile()
{
    QCOMPARE(thumbnailCacheFile("/p/Rom001.jpg"), QString("/p/Mini/Rom001.bmp"));
    QCOMPARE(thumbnailCacheFile("/p/Film.MPG"), QString("/p/Mini/Film.bmp"));
    QCOMPARE(thumbnailCacheFile("/p.q/a.b.jpg"), QString("/p.q/Mini/a.bmp"));
    QVERIFY(isVideoPath("/p/x.MpG"));
    QVERIFY(!isPicturePath("/p/x.MpG"));
    QVERIFY(isPicturePath("/p/x.JPG"));
}

void OverviewPlanTest::tipText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("text");
    const QString head = "Bild\rMittwoch, 24. Dezember 2003, 18:30";
    QTest::newRow("no settings") << "/p/Bild.jpg"
                                 << "" << head;
    QTest::newRow("no \"*\": the subtitle unchanged") << "/p/Bild.jpg"
                                                      << "Am Strand" << head + "\rAm Strand";
    QTest::newRow("pause 12 and effect C, no subtitle")
        << "/p/Bild.jpg"
        << "*P=12 *E=C" << head + "\rPause:12s    nächster Effekt:C";
    QTest::newRow("pause 5 takes the blank after it")
        << "/p/Bild.jpg"
        << "*P=5 *E=C" << head + "\rPause:5 s    nächster Effekt:C";
    QTest::newRow("effect alone") << "/p/Bild.jpg"
                                  << "*E=#" << head + "\rnächster Effekt:#";
    QTest::newRow("subtitle and music") << "/p/Bild.jpg"
                                        << "Urlaub *M=Sommer" << head + "\rUrlaub\rMusik: Sommer";
    QTest::newRow("date") << "/p/Bild.jpg"
                          << "Fest *D" << head + "\rFest\rDatum anzeigen";
    QTest::newRow("everything")
        << "/p/Bild.jpg"
        << "Fest *P=7 *E=A *D *M=Lied 2"
        << head + "\rFest\rPause:7 s    nächster Effekt:A\rDatum anzeigen\rMusik: Lied 2";
    QTest::newRow("a video shows [Video], not its subtitle")
        << "/p/Bild.MPG"
        << "Am Strand *P=4" << head + "\r[Video]\rPause:4s    ";
    QTest::newRow("a phone's video too") << "/p/Bild.mov"
                                          << "Am Strand" << head + "\r[Video]";
    QTest::newRow("a PNG shows its subtitle") << "/p/Bild.png"
                                              << "Am Strand" << head + "\rAm Strand";
}

void OverviewPlanTest::tipText()
{
    QFETCH(QString, path);
    QFETCH(QString, settings);
    QFETCH(QString, text);
    const QDateTime modified(QDate(2003, 12, 24), QTime(18, 30, 12));
    QCOMPARE(thumbnailTipText(path, modified, settings), text);
}

void OverviewPlanTest::plainTip()
{
    const QDateTime modified(QDate(2003, 12, 24), QTime(18, 30, 12));
    QCOMPARE(plainTipText(modified, "Fest *D"), QString("Fest *D"));
    QCOMPARE(plainTipText(modified, ""), QString("Mittwoch, 24. Dezember 2003"));
}

void OverviewPlanTest::drop_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("0 onto 3 of five") << 0 << 3 << QList<int>{1, 2, 3, 0, 4};
    QTest::newRow("4 onto 1") << 4 << 1 << QList<int>{0, 4, 1, 2, 3};
    QTest::newRow("onto itself") << 2 << 2 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("first onto last") << 0 << 4 << QList<int>{1, 2, 3, 4, 0};
    QTest::newRow("outside the list") << 5 << 0 << QList<int>{0, 1, 2, 3, 4};
}

void OverviewPlanTest::drop()
{
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(QList<int>, order);
    QCOMPARE(dropOrder(5, source, target), order);
}

void OverviewPlanTest::thumbnailMenu_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QString>("enabled");
    // Letters: v Mvor, f Mfrei, s Msperr, i Minf, d Mdate, c Mcapt, b Mbear, a Mauf, 1 Line1, u
    // Munt, l Mdel, m Mmusi, n Mmin, N MminL. Entries a plan does not name start shown and enabled.
    QTest::newRow("picture, writable") << "/p/a.jpg"
                                       << "" << false << true << "vfsidcba1ulmnN"
                                       << "vsidcba1ulmnN";
    QTest::newRow("video: no settings, no editor") << "/p/a.mpg"
                                                   << "" << false << true << "vfsidca1lmnN"
                                                   << "vsidcba1ulmnN";
    QTest::newRow("phone video: no settings, no editor") << "/p/a.MP4"
                                                         << "" << false << true << "vfsidca1lmnN"
                                                         << "vsidcba1ulmnN";
    QTest::newRow("HEIC picture") << "/p/a.heic"
                                  << "" << false << true << "vfsidcba1ulmnN"
                                  << "vsidcba1ulmnN";
    QTest::newRow("read-only folder") << "/p/a.jpg"
                                      << "" << false << false << "vi1"
                                      << "vsidcba1ulmnN";
    QTest::newRow("locked picture") << "/p/a.jpg"
                                    << "" << true << true << "vfsidcba1ulmnN"
                                    << "vfidcba1ulmnN";
    QTest::newRow("marked for deletion") << "/p/a.jpg"
                                         << "XXXXXX" << false << true << "vfsidcba1ulmnN"
                                         << "vidcba1mnN";
}

void OverviewPlanTest::thumbnailMenu()
{
    QFETCH(QString, path);
    QFETCH(QString, settings);
    QFETCH(bool, hidden);
    QFETCH(bool, writable);
    QFETCH(QString, visible);
    QFETCH(QString, enabled);
    const MenuPlan plan = thumbnailMenuPlan({path, settings, hidden, writable});
    using enum MenuItem;
    const std::pair<QChar, MenuItem> letters[] = {
        {'v', Mvor},  {'f', Mfrei}, {'s', Msperr}, {'i', Minf},  {'d', Mdate},
        {'c', Mcapt}, {'b', Mbear}, {'a', Mauf},   {'1', Line1}, {'u', Munt},
        {'l', Mdel},  {'m', Mmusi}, {'n', Mmin},   {'N', MminL}};
    QString shown;
    QString usable;
    for (const auto &[letter, item] : letters) {
        if (settingAfter(plan.visible, item, true))
            shown += letter;
        if (settingAfter(plan.enabled, item, true))
            usable += letter;
    }
    QCOMPARE(shown, visible);
    QCOMPARE(usable, enabled);
}

void OverviewPlanTest::backgroundMenuKeepsTheRest_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable folder") << true;
    QTest::newRow("read-only folder") << false;
}

void OverviewPlanTest::backgroundMenuKeepsTheRest()
{
    QFETCH(bool, writable);
    const MenuPlan plan = backgroundMenuPlan(writable);
    using enum MenuItem;
    // The capture dates act on the whole folder.
    QCOMPARE(settingAfter(plan.visible, Mcapt, !writable), writable);
    for (MenuItem item : {Mauf, Mbear, Mdel, Mfrei, Minf, Msperr, Mvor, Munt, Line1, Mdate})
        QVERIFY(!settingAfter(plan.visible, item, true));
    for (MenuItem item : {Mopt, Msav, Mmusi, Mmin, MminL, Mab})
        QVERIFY(settingAfter(plan.visible, item, true));
    QVERIFY(plan.enabled.isEmpty());
}

QTEST_MAIN(OverviewPlanTest)
#include "tst_overviewplan.moc"
