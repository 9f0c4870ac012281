// SPDX-License-Identifier: GPL-3.0-or-later
// The music panel: the title rules and renaming plans as values, then the list driven by real
// mouse events, listening, OK and CAN over real files.

#include "overview/musicpanel.h"
#include "overview/musictitles.h"

#include "app/module1.h"
#include "overview/dragmarker.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "platform/screen.h"
#include "support/media_fixtures.h"
#include "support/overviewfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using Renames = QList<MusicPlan::Rename>;
// Qt Test carries column values in QVariant, so the element type must be declared. Qt then derives
// the metatype of QList<MusicPlan::Rename>, which the Renames columns use, by itself.
Q_DECLARE_METATYPE(MusicPlan::Rename)

class MusicPanelTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared, and a slot ending in _data fills the table
    // for the slot of the same name. Down to renameOrder no window is built; the tests work on
    // plain names and plans.
    void titles_data();
    void titles();
    void plan_data();
    void plan();
    void theNinetyNinthTitleReadsLocked();
    void renameOrder_data();
    void renameOrder();

    void placeAndLook();
    void fillMarksLockedTitles();
    void drags_data();
    void drags();
    void dragShowsWhereTheLineGoes_data();
    void dragShowsWhereTheLineGoes();
    void dragBelowTheListScrollsIt();
    void clickToggles();
    void doubleClickTogglesTwiceAndListens();
    void listeningPlaysTheExactTitle();
    void okUnchangedAndUnlocked();
    void okFourDigitsAndEndingTitles();
    void okSkipsWhatFailsAndSaysSo();
    void cancelRenamesNothing();
};

// A window with the panel over a folder of MP3 files, every media command recorded.
struct PanelFixture
{
    // Members are built in this order and destroyed in reverse. The recorder and the dialog script
    // therefore exist before the panel can send a command or ask something, and the window goes
    // before them and before the folder.
    QTemporaryDir folder;
    MciRecorder mci;
    DialogScript dialogs;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    FileListBox *file2 = new FileListBox("*.mp3", host.get());
    MusicPanel *panel = new MusicPanel(host.get());

    // Creates an empty file for each name, points the hidden list at the folder and fills the
    // panel from it, all before the window shows. The panel's order is that of the sorted file
    // list, not that of `files`.
    explicit PanelFixture(const QStringList &files)
    {
        for (const QString &name : files) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The global PictureFolder ends in "/", unlike the path given to the list. It is set anew
        // here because each fixture has a temporary folder of its own.
        PictureFolder = folder.path() + "/";
        host->resize(756, 542);
        file2->hide();
        file2->setPath(folder.path());
        // Place takes twips, not pixels, so the window's size is converted first; 756 × 542 must
        // stay the same as in resize above.
        panel->Place(pixelsToTwipsX(756), pixelsToTwipsY(542));
        panel->Fill(*file2);
        panel->Show();
        host->show();
        // The mouse events of the tests go to the native window, which exists only once the host
        // is shown, so the constructor waits until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }

    [[nodiscard]] QWindow *window() const { return host->windowHandle(); }
    // The centre of row j in the window's coordinates, where the mouse helpers need it. The
    // rectangle comes in the viewport's coordinates, and it moves when the list scrolls, so a
    // point must be taken for the scroll position in use.
    [[nodiscard]] QPoint line(int j) const
    {
        const QRect rect = panel->List1->visualItemRect(panel->List1->item(j));
        return panel->List1->viewport()->mapTo(host.get(), rect.center());
    }
    // Reads the panel's own lines rather than the text of the list's items, so it tells the order
    // from which OK works.
    [[nodiscard]] QStringList titles() const
    {
        QStringList result;
        for (const MusicLine &l : panel->lines())
            result.append(l.title);
        return result;
    }
    // Item data and the marks on screen, as "1" and "0" per line.
    [[nodiscard]] QString states() const
    {
        QString result;
        for (const MusicLine &l : panel->lines())
            result += l.active ? '1' : '0';
        return result;
    }
    // Reads the selection of the list widget, not the panel's lines. The two may differ while a
    // button is down and until Timer2 has run, so a test that compares marks after a click or drag
    // calls waitForMarks first.
    [[nodiscard]] QString marks() const
    {
        QString result;
        for (int j = 0; j < panel->List1->count(); ++j)
            result += panel->List1->item(j)->isSelected() ? '1' : '0';
        return result;
    }
    // Hidden files are listed too, so a test sees whatever a renaming leaves behind, sorted by
    // name.
    [[nodiscard]] QStringList files() const
    {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // A touchpad tap: press and release back to back.
    void click(int j) const { QTest::mouseClick(window(), Qt::LeftButton, {}, line(j)); }
    // A press on one line and small moves to another, the button still down.
    void pressAndMove(int from, int to) const
    {
        const QPoint start = line(from);
        const QPoint end = line(to);
        QTest::mousePress(window(), Qt::LeftButton, {}, start);
        // Eight steps of an eighth of the way each; at step 8 the offset is the whole distance, so
        // the last move ends exactly on `end`.
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(window(), start + (end - start) * step / 8);
    }
    // A drag in small moves from one line to another.
    void drag(int from, int to) const
    {
        pressAndMove(from, to);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, line(to));
    }
    // Timer2 re-marks the lines 100 ms after the last mouse up.
    void waitForMarks() const
    {
        // The timer must already be running, so this belongs right after a mouse up. Called once
        // the marks are set again, it fails instead of passing without having waited.
        QVERIFY(panel->Timer2->Enabled());
        QTRY_VERIFY(!panel->Timer2->Enabled());
    }
};

// A name that starts with a number loses its first three characters, whatever they are; the title
// then also loses the four of the ending. The list entry keeps the number.
void MusicPanelTest::titles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("withoutNumber");
    QTest::addColumn<QString>("entry");
    QTest::newRow("numbered") << "03 Sonne.mp3"
                              << "Sonne" << false << "Sonne.mp3"
                              << "03 Sonne.mp3";
    QTest::newRow("locked") << "99 Regen.mp3"
                            << "Regen" << true << "Regen.mp3"
                            << "99 Regen.mp3";
    // Without a number nothing is cut, and the list entry gets three blanks, the width of two
    // digits and a blank, so the names line up.
    QTest::newRow("no number") << "Sonne.mp3"
                               << "Sonne" << false << "Sonne.mp3"
                               << "   Sonne.mp3";
    // Three characters go, not the whole number: "123" is cut from "1234 Lied.mp3" and the 4 stays
    // as part of the title.
    QTest::newRow("four digits") << "1234 Lied.mp3"
                                 << "4 Lied" << false << "4 Lied.mp3"
                                 << "1234 Lied.mp3";
    // The lock is "99" followed by a blank. Here the third character is "-", so the title is
    // active, though the three characters are cut all the same.
    QTest::newRow("99 without blank is active") << "99-Ballons.mp3"
                                                << "Ballons" << false << "Ballons.mp3"
                                                << "99-Ballons.mp3";
    QTest::newRow("upper-case extension") << "02 Abend.MP3"
                                          << "Abend" << false << "Abend.MP3"
                                          << "02 Abend.MP3";
    // Cutting "7.m" leaves "p3", which is shorter than an ending of four characters, so the title
    // comes out empty instead of failing.
    QTest::newRow("short name") << "7.mp3"
                                << "" << false << "p3"
                                << "7.mp3";
}

void MusicPanelTest::titles()
{
    QFETCH(QString, name);
    QTEST(musicTitle(name), "title");
    QTEST(isLockedMusicFile(name), "locked");
    QTEST(musicNameWithoutNumber(name), "withoutNumber");
    QTEST(musicListEntry(name), "entry");
}

// The number of a new name is the line's position counted from 1, or 99 for a locked line. A file
// whose name stays the same gets no entry in `renames`, while newNames has one name for each line,
// in the order of the lines.
void MusicPanelTest::plan_data()
{
    QTest::addColumn<QList<MusicLine>>("lines");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<Renames>("renames");
    QTest::addColumn<QList<int>>("withoutFile");
    QTest::addColumn<QStringList>("newNames");

    QTest::newRow("unchanged") << QList<MusicLine>{{"A", true}, {"B", false}}
                               << QStringList{"01 A.mp3", "99 B.mp3"} << Renames{} << QList<int>{}
                               << QStringList{"01 A.mp3", "99 B.mp3"};
    QTest::newRow("second unlocked")
        << QList<MusicLine>{{"A", true}, {"B", true}} << QStringList{"01 A.mp3", "99 B.mp3"}
        << Renames{{1, "99 B.mp3", "02 B.mp3"}} << QList<int>{}
        << QStringList{"01 A.mp3", "02 B.mp3"};
    QTest::newRow("moved and locked")
        << QList<MusicLine>{{"C", true}, {"A", false}, {"B", true}}
        << QStringList{"01 A.mp3", "02 B.mp3", "03 C.mp3"}
        << Renames{{0, "03 C.mp3", "01 C.mp3"},
                   {1, "01 A.mp3", "99 A.mp3"},
                   {2, "02 B.mp3", "03 B.mp3"}}
        << QList<int>{} << QStringList{"01 C.mp3", "99 A.mp3", "03 B.mp3"};
    QTest::newRow("unnumbered files")
        << QList<MusicLine>{{"Regen", true}, {"Wind", false}}
        << QStringList{"Regen.mp3", "Wind.mp3"}
        << Renames{{0, "Regen.mp3", "01 Regen.mp3"}, {1, "Wind.mp3", "99 Wind.mp3"}} << QList<int>{}
        << QStringList{"01 Regen.mp3", "99 Wind.mp3"};
    QTest::newRow("four digits") << QList<MusicLine>{{"4 Lied", true}}
                                 << QStringList{"1234 Lied.mp3"}
                                 << Renames{{0, "1234 Lied.mp3", "01 4 Lied.mp3"}} << QList<int>{}
                                 << QStringList{"01 4 Lied.mp3"};
    // "Sonne" is the end of "Abendsonne" (and of "02 Abendsonne.mp3"): only exact titles match.
    QTest::newRow("a title that ends another")
        << QList<MusicLine>{{"Sonne", true}, {"Abendsonne", true}}
        << QStringList{"02 Abendsonne.mp3", "03 Sonne.mp3"}
        << Renames{{0, "03 Sonne.mp3", "01 Sonne.mp3"}} << QList<int>{}
        << QStringList{"01 Sonne.mp3", "02 Abendsonne.mp3"};
    QTest::newRow("line without a file")
        << QList<MusicLine>{{"Weg", true}, {"A", true}} << QStringList{"01 A.mp3"}
        << Renames{{1, "01 A.mp3", "02 A.mp3"}} << QList<int>{0}
        << QStringList{"01 Weg.mp3", "02 A.mp3"};
    // A file is used up once a line has taken it. The first "A" takes "01 A.mp3" and becomes 99;
    // the second is left with "02 A.mp3", which already has the right number.
    QTest::newRow("one title twice takes two files")
        << QList<MusicLine>{{"A", false}, {"A", true}} << QStringList{"01 A.mp3", "02 A.mp3"}
        << Renames{{0, "01 A.mp3", "99 A.mp3"}} << QList<int>{}
        << QStringList{"99 A.mp3", "02 A.mp3"};
}

void MusicPanelTest::plan()
{
    QFETCH(QList<MusicLine>, lines);
    QFETCH(QStringList, files);
    const MusicPlan plan = planMusicRenames(lines, files);
    QTEST(plan.renames, "renames");
    QTEST(plan.linesWithoutFile, "withoutFile");
    QTEST(plan.newNames, "newNames");
}

// Plans 100 active titles. The 99th gets "99" and a blank, the very prefix that marks a locked
// file, so its new name reads as locked when it is parsed again; the 98th is still active, and the
// 100th gets three digits.
void MusicPanelTest::theNinetyNinthTitleReadsLocked()
{
    QList<MusicLine> lines;
    QStringList files;
    for (int j = 1; j <= 100; ++j) {
        lines.append({QString("Titel %1").arg(j), true});
        files.append(QString("Titel %1.mp3").arg(j));
    }
    const MusicPlan plan = planMusicRenames(lines, files);
    QCOMPARE(plan.newNames[0], QString("01 Titel 1.mp3"));
    QCOMPARE(plan.newNames[98], QString("99 Titel 99.mp3"));
    QVERIFY(isLockedMusicFile(plan.newNames[98]));
    QCOMPARE(musicTitle(plan.newNames[98]), QString("Titel 99"));
    QVERIFY(!isLockedMusicFile(plan.newNames[97]));
    QCOMPARE(plan.newNames[99], QString("100 Titel 100.mp3"));
}

// A rename whose target is still the present name of another file has to wait until that file has
// moved. The result is the order in which to carry out the renames.
void MusicPanelTest::renameOrder_data()
{
    QTest::addColumn<Renames>("renames");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("independent") << Renames{{0, "03 C.mp3", "01 C.mp3"},
                                            {1, "01 A.mp3", "02 A.mp3"}}
                                 << QList<int>{0, 1};
    // "02 A.mp3" is the target of the first rename and the source of the second, so the second
    // runs first and frees the name.
    QTest::newRow("chain waits") << Renames{{0, "01 A.mp3", "02 A.mp3"},
                                            {1, "02 A.mp3", "03 A.mp3"}}
                                 << QList<int>{1, 0};
    // "02 A.mp3" and "02 a.mp3" count as the same name, so the first rename waits here as well.
    QTest::newRow("chain ignores case")
        << Renames{{0, "01 a.mp3", "02 A.mp3"}, {1, "02 a.mp3", "03 a.mp3"}} << QList<int>{1, 0};
    // The first two swap their names, so neither can wait for the other to finish. The independent
    // third one goes ahead, and the two follow in the order given.
    QTest::newRow("cycle comes last") << Renames{{0, "01 A.mp3", "02 A.mp3"},
                                                 {1, "02 A.mp3", "01 A.mp3"},
                                                 {2, "B.mp3", "03 B.mp3"}}
                                      << QList<int>{2, 0, 1};
    // Source and target are the same when case is ignored; a rename must not wait for itself.
    QTest::newRow("case only") << Renames{{0, "01 a.mp3", "01 A.mp3"}} << QList<int>{0};
}

void MusicPanelTest::renameOrder()
{
    QFETCH(Renames, renames);
    QTEST(musicRenameOrder(renames), "order");
}

// Expected places are worked out in twips and converted with the same functions as the panel's
// measures. At 15 twips a pixel the list's 4575 × 4650 are the 305 × 310 pixels checked below.
void MusicPanelTest::placeAndLook()
{
    PanelFixture f({"01 A.mp3", "99 B.mp3"});
    MusicPanel &p = *f.panel;
    // Twips of the window and of the list's place: centred.
    const double left = (pixelsToTwipsX(756) - 4575) / 2;
    // With 15 twips a pixel, top is (8130 - 4650) / 2 = 1740 twips, or 116 pixels. Left is 3382.5
    // twips, or 225.5 pixels, which is why the checks leave the rounding to twipsToPixelsX.
    const double top = (pixelsToTwipsY(542) - 4650) / 2;
    QCOMPARE(p.List1->geometry(), QRect(twipsToPixelsX(left), twipsToPixelsY(top), 305, 310));
    // OK is 495 twips, 33 pixels, wide and high, and sits flush in the lower right corner of the
    // list.
    QCOMPARE(p.OK->geometry(),
             QRect(twipsToPixelsX(left + 4575 - 495), twipsToPixelsY(top + 4650 - 495), 33, 33));
    // CAN is 255 twips, 17 pixels, wide and high. Starting one and a half widths from the right
    // edge leaves half a width free beside it, the same as above it.
    QCOMPARE(p.CAN->geometry(), QRect(twipsToPixelsX(left + 4575 - 1.5 * 255),
                                      twipsToPixelsY(top + 255 / 2.0), 17, 17));
    QCOMPARE(p.CAN->text(), QString("X"));
    QVERIFY(p.CAN->font().bold());
    QCOMPARE(p.CAN->font().pointSizeF(), 9.75);
    QCOMPARE(p.List1->toolTip(),
             QString("Reihenfolge ändern: Ziehen / Titel sperren: Klick / Anhören: Doppelklick"));
    QCOMPARE(p.OK->toolTip(), QString("OK"));
    QCOMPARE(p.CAN->toolTip(), QString("Abbruch"));
    QVERIFY(!p.Timer2->Enabled());
    QCOMPARE(p.Timer2->Interval(), 100);

    // The buttons lie above the list; the list is blue with yellow text.
    QCOMPARE(f.host->childAt(p.OK->geometry().center()), p.OK);
    QCOMPARE(f.host->childAt(p.CAN->geometry().center()), p.CAN);
    const QImage image = f.host->grab().toImage();
    // With two titles the middle of the list is empty, so its background shows there. The buttons
    // are probed two pixels in from their corner, clear of their text.
    QCOMPARE(image.pixelColor(p.List1->geometry().center()), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(p.CAN->geometry().topLeft() + QPoint(2, 2)), QColor(255, 255, 0));
    QCOMPARE(image.pixelColor(p.OK->geometry().topLeft() + QPoint(2, 2)), QColor(0, 255, 0));
    // Counts pixels of pure yellow in the top 40 rows. Smoothed edges of letters have mixed
    // colours and do not count, so the limit is low.
    int yellow = 0;
    const QRect firstLine(p.List1->mapTo(f.host.get(), QPoint(0, 0)), QSize(p.List1->width(), 40));
    for (int y = firstLine.top(); y < firstLine.bottom(); ++y)
        for (int x = firstLine.left(); x < firstLine.right(); ++x)
            yellow += image.pixelColor(x, y) == QColor(255, 255, 0);
    QVERIFY(yellow > 5); // the locked second title in yellow on blue
    image.save(QDir::temp().filePath("fotoreel_musicpanel.png"));

    p.Hide();
    QVERIFY(!p.isShown());
    QVERIFY(p.List1->isHidden() && p.OK->isHidden() && p.CAN->isHidden());
}

// "1234 D.mp3" sorts between "01" and "99" and shows as "4 D", so the locked B is the third line.
// Item data and marks must agree right after filling, without waiting for Timer2.
void MusicPanelTest::fillMarksLockedTitles()
{
    PanelFixture f({"01 A.mp3", "99 B.mp3", "C.mp3", "1234 D.mp3"});
    // In the order of the MP3 file list, which is sorted by name.
    QCOMPARE(f.titles(), (QStringList{"A", "4 D", "B", "C"}));
    QCOMPARE(f.states(), QString("1101"));
    QCOMPARE(f.marks(), QString("1101"));
}

// A title dragged down lands below the line it is dropped on, one dragged up lands above it;
// either way it ends at the index `to`. The states are those after the drag, with A locked: "1101"
// for B, C, A, D has its 0 at A.
void MusicPanelTest::drags_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("states");
    QTest::newRow("A onto C") << 0 << 2 << QStringList{"B", "C", "A", "D"} << "1101";
    QTest::newRow("D onto B") << 3 << 1 << QStringList{"A", "D", "B", "C"} << "0111";
    QTest::newRow("A onto D") << 0 << 3 << QStringList{"B", "C", "D", "A"} << "1110";
    QTest::newRow("C onto A (locked)") << 2 << 0 << QStringList{"C", "A", "B", "D"} << "1011";
}

void MusicPanelTest::drags()
{
    QFETCH(int, from);
    QFETCH(int, to);
    // A is locked first, so each case shows that a moved title keeps its state.
    PanelFixture f({"01 A.mp3", "02 B.mp3", "03 C.mp3", "04 D.mp3"});
    f.click(0);
    f.waitForMarks();
    QCOMPARE(f.marks(), QString("0111"));
    // Forgets the commands of the click before, so the check at the end sees those of the drag
    // alone: the press stops the listening once, and neither the moves nor the release add a
    // command.
    f.mci.clear();
    f.drag(from, to);
    QTEST(f.titles(), "titles");
    QTEST(f.states(), "states");
    f.waitForMarks();
    QTEST(f.marks(), "states");
    QCOMPARE(f.mci.commands(), (QStringList{"stop AUDIO", "close AUDIO"}));
}

// For a drag down the gap is to + 1, for a drag up it is `to`, matching where the title lands; -1
// stands for no bar.
void MusicPanelTest::dragShowsWhereTheLineGoes_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The gap the bar marks: 0 above the first line, k between lines k - 1 and k.
    QTest::addColumn<int>("gap");
    QTest::newRow("A onto C: below C") << 0 << 2 << 3;
    QTest::newRow("D onto B: above B") << 3 << 1 << 1;
    QTest::newRow("A onto D: below the last") << 0 << 3 << 4;
    QTest::newRow("over itself: none") << 1 << 1 << -1;
}

void MusicPanelTest::dragShowsWhereTheLineGoes()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, gap);
    PanelFixture f({"01 A.mp3", "02 B.mp3", "03 C.mp3", "04 D.mp3"});
    QListWidget *list = f.panel->List1;
    // The viewport's area in the window's coordinates. Counting is clipped to it, so the band
    // around a gap at the edge takes in nothing outside the list.
    const QRect inList = QRect(list->viewport()->mapTo(f.host.get(), QPoint()),
                               list->viewport()->size());
    const auto marked = [&](const QImage &shot, const QRect &area) {
        return countColour(shot, area & inList, DropMarkColor, 30);
    };
    // The button stays down until the picture has been taken, because the bar is there only during
    // a drag.
    f.pressAndMove(from, to);
    // The lines passed keep their marks; the pressed one shows the list's own toggle until
    // Timer2 marks it again.
    QString marks = "1111";
    marks[from] = '0';
    QCOMPARE(f.marks(), marks);
    QImage shot = f.host->grab().toImage();
    shot.save(QDir::temp().filePath(QString("fotoreel-music-middrag-%1.png").arg(from * 10 + to)));
    if (gap < 0) {
        QCOMPARE(marked(shot, inList), 0);
    } else {
        const QRect above = list->visualItemRect(list->item(std::min(gap, 3)));
        const int y = list->viewport()->mapTo(f.host.get(), QPoint(0, gap < 4 ? above.top()
                                                                     : above.bottom() + 1)).y();
        const QRect band(inList.left(), y - 2, inList.width(), 5);
        // A bar across the list at the gap, nothing of it elsewhere.
        QVERIFY2(marked(shot, band) > inList.width() * 2, qPrintable(QString::number(y)));
        // Widening the band by four pixels up and down allows for the whole thickness of the bar.
        // If the two counts are equal, no bar is left over from a gap passed on the way.
        QCOMPARE(marked(shot, inList), marked(shot, band.adjusted(0, -4, 0, 4)));
    }
    QTest::mouseRelease(f.window(), Qt::LeftButton, {}, f.line(to));
    shot = f.host->grab().toImage();
    QCOMPARE(marked(shot, inList), 0);
}

// The button is released four pixels below the viewport, so the target line depends on how far the
// moves have scrolled the list.
void MusicPanelTest::dragBelowTheListScrollsIt()
{
    QStringList files;
    for (int j = 1; j <= 60; ++j)
        files.append(QString("%1 T%1.mp3").arg(j, 2, 10, QChar('0')));
    PanelFixture f(files);
    QListWidget *list = f.panel->List1;
    const int lastInView = list->indexAt(QPoint(1, list->viewport()->height() - 1)).row();
    // Row 59 is the last of the 60 titles. Were it in view already there would be nothing to
    // scroll; indexAt gives row -1 where there is no line, which fails here too.
    QVERIFY2(lastInView > 0 && lastInView < 59, "the list must show only part of the titles");
    const QPoint start = f.line(0);
    const QPoint below = list->viewport()->mapTo(f.host.get(),
                                                 QPoint(start.x(), list->viewport()->height() + 4));
    QTest::mousePress(f.window(), Qt::LeftButton, {}, start);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(f.window(), start + (below - start) * step / 8);
    // The x position alternates by one pixel, so successive moves in this loop differ while the
    // pointer stays below the list.
    for (int move = 0; move < 10; ++move)
        QTest::mouseMove(f.window(), below + QPoint(move % 2, 0));
    QTest::mouseRelease(f.window(), Qt::LeftButton, {}, below);
    // The title lands on the last line in view, which the drag scrolled past the first view.
    QVERIFY(f.titles().indexOf("T01") > lastInView);
}

// B goes from active to locked and C from locked to active: "110" becomes "101". The second click
// comes without waiting for the marks, so item data must be right before Timer2 has run.
void MusicPanelTest::clickToggles()
{
    PanelFixture f({"01 A.mp3", "02 B.mp3", "99 C.mp3"});
    f.click(1);
    f.click(2);
    QCOMPARE(f.states(), QString("101"));
    f.waitForMarks();
    QCOMPARE(f.marks(), QString("101"));
    QCOMPARE(f.titles(), (QStringList{"A", "B", "C"}));

    // A release below the last line counts as over it: a press there and a drag down moves.
    f.drag(0, 2);
    QCOMPARE(f.titles(), (QStringList{"B", "C", "A"}));
    // Five pixels above the lower edge of the list widget: inside the list, but below its three
    // lines.
    const QPoint below =
        f.panel->List1->mapTo(f.host.get(), QPoint(20, f.panel->List1->height() - 5));
    QTest::mousePress(f.window(), Qt::LeftButton, {}, f.line(0));
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(f.window(), f.line(0) + (below - f.line(0)) * step / 8);
    QTest::mouseRelease(f.window(), Qt::LeftButton, {}, below);
    QCOMPARE(f.titles(), (QStringList{"C", "A", "B"}));
    // A tap where there is no line changes nothing.
    QTest::mouseClick(f.window(), Qt::LeftButton, {}, below);
    QCOMPARE(f.titles(), (QStringList{"C", "A", "B"}));
    // The states have moved with their titles: C and A are active, and B, locked by the first
    // click, is now last.
    QCOMPARE(f.states(), QString("110"));
}

// A double click holds two presses and two releases, so C is unlocked and locked again and ends as
// it began, while its file starts to play.
void MusicPanelTest::doubleClickTogglesTwiceAndListens()
{
    PanelFixture f({"01 A.mp3", "02 B.mp3", "99 C.mp3"});
    f.mci.clear();
    QTest::mouseDClick(f.window(), Qt::LeftButton, {}, f.line(2));
    QCOMPARE(f.states(), QString("110"));
    f.waitForMarks();
    QCOMPARE(f.marks(), QString("110"));
    const QString path = shortPath(QDir(f.folder.path()).filePath("99 C.mp3"));
    const QStringList played{"stop AUDIO", "close AUDIO", "open " + path + " alias AUDIO",
                             "setaudio AUDIO volume to 300", "play AUDIO"};
    // Compares just the end of the recording, since the presses of the double click send their own
    // stop and close before the playing starts.
    QCOMPARE(f.mci.commands().mid(f.mci.commands().size() - played.size()), played);
    // The next press in the list ends the listening.
    f.mci.clear();
    f.click(0);
    QCOMPARE(f.mci.commands(), (QStringList{"stop AUDIO", "close AUDIO"}));
}

// Does without PanelFixture, whose recorder stands in for the media commands; here they have to
// reach the player. The null output lets it play without a sound device.
void MusicPanelTest::listeningPlaysTheExactTitle()
{
    // Real files through the media layer: "Sonne" must play its own file, not the other one
    // that ends in its title.
    QTemporaryDir folder;
    QVERIFY(makeTestMp3(folder.filePath("02 Abendsonne.mp3"), 3));
    QVERIFY(makeTestMp3(folder.filePath("03 Sonne.mp3"), 3));
    mciSetAudioOutput("null");
    QWidget host;
    host.resize(756, 542);
    FileListBox file2("*.mp3", &host);
    file2.hide();
    file2.setPath(folder.path());
    PictureFolder = folder.path() + "/";
    MusicPanel panel(&host);
    panel.Place(pixelsToTwipsX(756), pixelsToTwipsY(542));
    panel.Fill(file2);
    panel.Show();
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The files sort as "02 Abendsonne.mp3", "03 Sonne.mp3", so row 1 is "Sonne"; the text is
    // checked before the double click relies on it.
    const QRect rect = panel.List1->visualItemRect(panel.List1->item(1));
    QCOMPARE(panel.List1->item(1)->text(), QString("Sonne"));
    QTest::mouseDClick(host.windowHandle(), Qt::LeftButton, {},
                       panel.List1->viewport()->mapTo(&host, rect.center()));
    const MpvDeviceState audio = mciDeviceState("AUDIO");
    QVERIFY(audio.open);
    QVERIFY(!audio.paused);
    QCOMPARE(QFileInfo(audio.path).fileName(), QString("03 Sonne.mp3"));
    QVERIFY(audio.volume > 0 && audio.volume < 100);
    // Leaving the panel closes the device, so no music goes on playing behind it.
    panel.CAN_Click();
    QVERIFY(!mciDeviceState("AUDIO").open);
    QVERIFY2(mciLoggedErrors().isEmpty(), qPrintable(mciLoggedErrors().join("\n")));
}

// OK first on an untouched list, then again after one title is unlocked. MusicIndex starts at 5 to
// show that OK sets it back to 0, and MusicList ends with an empty entry after the names.
void MusicPanelTest::okUnchangedAndUnlocked()
{
    PanelFixture f({"01 A.mp3", "99 B.mp3"});
    MusicIndex = 5;
    f.panel->OK_Click();
    QCOMPARE(f.files(), (QStringList{"01 A.mp3", "99 B.mp3"}));
    QCOMPARE(MusicList, (QStringList{"01 A.mp3", "99 B.mp3", ""}));
    QCOMPARE(MusicIndex, 0);
    QVERIFY(!f.panel->isShown());
    QVERIFY(f.dialogs.requests().isEmpty());
    QCOMPARE(f.mci.commands().mid(f.mci.commands().size() - 2),
             (QStringList{"stop AUDIO", "close AUDIO"}));

    // The panel is shown again without Fill, so it still has the lines from before. Unlocking B,
    // the second line, turns "99 B.mp3" into "02 B.mp3".
    f.panel->Show();
    f.click(1);
    f.waitForMarks();
    f.panel->OK_Click();
    QCOMPARE(f.files(), (QStringList{"01 A.mp3", "02 B.mp3"}));
    QCOMPARE(MusicList, (QStringList{"01 A.mp3", "02 B.mp3", ""}));
    // The panel's MP3 list shows the new names.
    QCOMPARE(f.file2->List(1), QString("02 B.mp3"));
    QVERIFY(f.dialogs.requests().isEmpty());
}

// Sonne moves to the top and becomes 01, Abendsonne is second and keeps its 02. "1234 Lied.mp3" is
// found by its title "4 Lied" and becomes "03 4 Lied.mp3".
void MusicPanelTest::okFourDigitsAndEndingTitles()
{
    PanelFixture f({"02 Abendsonne.mp3", "03 Sonne.mp3", "1234 Lied.mp3"});
    QCOMPARE(f.titles(), (QStringList{"Abendsonne", "Sonne", "4 Lied"}));
    f.drag(1, 0);
    QCOMPARE(f.titles(), (QStringList{"Sonne", "Abendsonne", "4 Lied"}));
    f.panel->OK_Click();
    QCOMPARE(f.files(), (QStringList{"01 Sonne.mp3", "02 Abendsonne.mp3", "03 4 Lied.mp3"}));
    QCOMPARE(MusicList, (QStringList{"01 Sonne.mp3", "02 Abendsonne.mp3", "03 4 Lied.mp3", ""}));
    QVERIFY(f.dialogs.requests().isEmpty());
}

void MusicPanelTest::okSkipsWhatFailsAndSaysSo()
{
    // B's new name "03 B.mp3" is taken by a hidden file the list does not show; C's file has
    // gone since the list was filled. Both are skipped, A is renamed, and no file is lost.
    PanelFixture f({"03 A.mp3", "99 B.mp3", "01 C.mp3"});
    {
        // The inner block closes the file, and so writes its content out, before it is hidden and
        // OK runs. It is created after the fixture has filled the list, so the panel has no line
        // for it.
        QFile hidden(f.folder.filePath("03 B.mp3"));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.write("fremd");
    }
    QVERIFY(setHidden(f.folder.filePath("03 B.mp3"), true));
    QVERIFY(QFile::remove(f.folder.filePath("01 C.mp3")));
    QCOMPARE(f.titles(), (QStringList{"C", "A", "B"}));
    f.click(2); // unlock B
    f.waitForMarks();
    f.panel->OK_Click();

    // A is the second line and becomes 02, although C above it has no file. B would become "03
    // B.mp3" but keeps its old name; ".hidden" comes from setHidden.
    QCOMPARE(f.files(), (QStringList{".hidden", "02 A.mp3", "03 B.mp3", "99 B.mp3"}));
    QFile hidden(f.folder.filePath("03 B.mp3"));
    QVERIFY(hidden.open(QIODevice::ReadOnly));
    QCOMPARE(hidden.readAll(), QByteArray("fremd"));
    // The list holds the planned name for C, whose file is missing, the new name for A, and for B
    // the name its file still has.
    QCOMPARE(MusicList, (QStringList{"01 C.mp3", "02 A.mp3", "99 B.mp3", ""}));

    const QList<DialogRequest> boxes = f.dialogs.requests();
    QCOMPARE(boxes.size(), 1);
    // One box tells of both failures: a first line, then a line for each. C is named by its title
    // since it has no file, B by its file name.
    const QStringList lines = promptLines(boxes[0].prompt);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[1].startsWith("C: "));
    QVERIFY(lines[2].startsWith("99 B.mp3: "));
    QCOMPARE(boxes[0].title, QString(" Musik bearbeiten"));
}

void MusicPanelTest::cancelRenamesNothing()
{
    PanelFixture f({"01 A.mp3", "02 B.mp3", "03 C.mp3"});
    f.drag(0, 2);
    f.click(0);
    f.waitForMarks();
    f.mci.clear();
    f.panel->CAN_Click();
    QCOMPARE(f.mci.commands(), (QStringList{"stop AUDIO", "close AUDIO"}));
    QVERIFY(!f.panel->isShown());
    QCOMPARE(f.files(), (QStringList{"01 A.mp3", "02 B.mp3", "03 C.mp3"}));
    f.panel->Show();
    QCOMPARE(f.titles(), (QStringList{"B", "C", "A"}));
    QCOMPARE(f.states(), QString("011"));
    QCOMPARE(f.marks(), QString("011"));
}

// QTEST_MAIN creates the application object that the widgets need before it runs the slots. The
// .moc file is included because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(MusicPanelTest)
#include "tst_musicpanel.moc"
