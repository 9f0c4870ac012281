// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server: four pictures put into a new order by dragging their
// thumbnails with the mouse, the order saved through the edit menu with a click and the prefix
// typed into the prompt; the folder then holds Rom001 to Rom004 in that order, with their
// subtitles under the new names. And a folder whose save journal cannot be read, or was
// edited by hand to rename the user's pictures: opening its overview says so and renames no
// file, not even the user's files named like write leftovers.

#include "edit/savejournal.h"
#include "edit/saveorder.h"
#include "meta/metafile.h"
#include "platform/fonts.h"
#include "support/editmenu_x.h"
#include "support/fixtures.h"
#include "support/savefolder.h"
#include "support/xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class SaveXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void reorderAndSaveAsRom();
    void journalKeepsEveryFile_data();
    void journalKeepsEveryFile();
};

void SaveXvfbTest::reorderAndSaveAsRom()
{
    QTemporaryDir home;
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                              QColor(220, 30, 220)};
    const QString folder = makeColourFolder(home.path(), colours);
    QVERIFY(!folder.isEmpty());
    QVERIFY(writeMetaLines(folder, {"0 Rot", "1 Grün", "2 Blau", "3 Lila"}).ok);

    // The program's menu has the entries of our own Form3 in the same style and fonts, so its
    // entries lie where ours do once ours shows the same ones.
    installFontSubstitutions();

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder + " P=5"},
                         {{"XDG_DATA_HOME", home.filePath(".local/share")}}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");

    // The centres of the 2 × 2 cells of 960 × 540.
    const QPoint centre[] = {QPoint(480, 270), QPoint(1440, 270), QPoint(480, 810),
                             QPoint(1440, 810)};
    const auto waitToShow = [&](const QList<int> &order, const QString &name) {
        return showsInCells(waitForCells(name, colours, order), colours, order);
    };
    QVERIFY2(waitToShow({0, 1, 2, 3}, "fotoreel-save-overview.png"), "no thumbnails");

    // The first onto the last, then that one back onto the second place.
    dragWithMouse(centre[0], centre[3]);
    QVERIFY2(waitToShow({1, 2, 3, 0}, "fotoreel-save-dropped.png"), "the first drop failed");
    dragWithMouse(centre[3], centre[1]);
    QVERIFY2(waitToShow({1, 0, 2, 3}, "fotoreel-save-reordered.png"), "the second drop failed");

    // A right click on the first thumbnail, a click on "Änderungen speichern" and the prefix
    // typed over the prompt's proposal.
    const QString unsaved = saveThroughEditMenu(
        InFourCells[0], {folder + "/1.jpg", "Grün", false, true}, "Rom", "fotoreel-save");
    QVERIFY2(unsaved.isEmpty(), qPrintable(unsaved));

    const QStringList expected = {"Rom001.jpg", "Rom002.jpg", "Rom003.jpg", "Rom004.jpg"};
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 &&
           (QDir(folder).entryList({"*.jpg"}, QDir::Files) != expected || hasSaveJournal(folder)))
        QThread::msleep(100);
    QCOMPARE(QDir(folder).entryList({"*.jpg"}, QDir::Files), expected);
    const int order[] = {1, 0, 2, 3};
    for (int n = 0; n < 4; ++n) {
        const QImage picture(folder + "/" + expected[n]);
        QVERIFY2(nearColour(picture.pixelColor(200, 150), colours[order[n]], 50),
                 qPrintable(expected[n]));
    }
    QThread::msleep(300);
    QCOMPARE(readMetaFile(folder),
             QStringList({"Rom001 Grün", "Rom002 Rot", "Rom003 Blau", "Rom004 Lila"}));
    // No error box, and the overview still shows the order it saved.
    QVERIFY(visibleWindows("Error").isEmpty());
    QVERIFY2(waitToShow({1, 0, 2, 3}, "fotoreel-save-saved.png"), "the overview changed");
}

void SaveXvfbTest::journalKeepsEveryFile_data()
{
    QTest::addColumn<bool>("readable");
    QTest::newRow("unreadable") << false;
    // It names the user's second picture as the first one's temporary name.
    QTest::newRow("edited by hand") << true;
}

void SaveXvfbTest::journalKeepsEveryFile()
{
    QFETCH(bool, readable);
    QTemporaryDir home;
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                              QColor(220, 30, 220)};
    const QString folder = makeColourFolder(home.path(), colours);
    QVERIFY(!folder.isEmpty());
    QVERIFY(writeMetaLines(folder, {"0 Rot", "1 Grün"}).ok);
    QVERIFY(writeBytes(folder + "/Fotoreel.txt.backup", "0 Rot, the user's own copy\r\n"));
    QVERIFY(writeBytes(folder + "/.hidden.orig01", "1.jpg\n"));
    QMap<QString, QByteArray> after;
    if (readable) {
        JournalEntry entry{{"0.jpg", "1.jpg", "Rom001.jpg", "", "", "Am Strand"}};
        entry.identity = fileIdentity(folder + "/0.jpg");
        SaveJournal journal;
        journal.prefix = "Rom";
        journal.entries = {entry};
        QVERIFY(writeSaveJournal(folder, journal));
        after = folderContents(folder);
        after.remove(".Fotoreel-Speichern.json");
        // The first picture keeps its name, and its settings are written under it.
        after["Fotoreel.txt"] = "0 Am Strand\r\n";
    } else {
        QVERIFY(
            writeBytes(folder + "/.Fotoreel-Speichern.json", "{\"format\": \"fotoreel-save-1\""));
        after = folderContents(folder);
    }

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder + " P=5"},
                         {{"XDG_DATA_HOME", home.filePath(".local/share")}}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QRect panel;
    QVERIFY(!waitForPanel(&panel).isEmpty());
    clickOverviewButton(panel);
    const QString box = waitForWindow("Änderungen speichern$");
    QVERIFY2(!box.isEmpty(), "no box about the journal");
    QThread::msleep(300);
    const QString name = readable ? "fotoreel-edited-journal" : "fotoreel-unreadable-journal";
    (void)screenshot(name + ".png");
    QCOMPARE(folderContents(folder), after);

    // Once the box is answered the overview opens on the folder as it is.
    sendKeyTo(box, "Return");
    QVERIFY2(!waitForWindow("Übersicht", isScreenSize).isEmpty(), "no overview after the box");
    QVERIFY2(showsInCells(waitForCells(name + "-overview.png", colours, {0, 1, 2, 3}), colours,
                          {0, 1, 2, 3}),
             "no thumbnails");
    QCOMPARE(folderContents(folder), after);
}

QTEST_MAIN(SaveXvfbTest)
#include "tst_save_xvfb.moc"
