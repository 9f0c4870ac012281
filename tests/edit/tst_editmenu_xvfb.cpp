// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server: a right click on a thumbnail of the overview shows the edit
// menu; "Bild sperren" clicked in it draws the yellow line and lists the file in ".hidden";
// the settings dialog opens above a thumbnail of the lower row, takes a typed subtitle and its
// OK puts the subtitle into the thumbnail's tooltip.

#include "edit/form3.h"
#include "platform/fonts.h"
#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class EditMenuXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void lockAndSubtitle();
};

void EditMenuXvfbTest::lockAndSubtitle()
{
    QTemporaryDir home;
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 30, 220), QColor(30, 200, 30),
                              QColor(220, 30, 220)};
    const QString folder = makeColourFolder(home.path(), colours);
    QVERIFY(!folder.isEmpty());

    // The program's menu has the entries of our own Form3 in the same style and fonts, so
    // its entries lie where ours do.
    installFontSubstitutions();
    QMenu *menu = Form3::instance().Mform;

    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder + " P=5"}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");
    const QRect cells[] = {QRect(0, 0, 960, 540), QRect(960, 0, 960, 540), QRect(0, 540, 960, 540),
                           QRect(960, 540, 960, 540)};
    QImage shot = waitForScreen(
        "fotoreel-edit-overview.png",
        [&](const QImage &image) {
            return nearColour(image.pixelColor(cells[3].center()), colours[3], 50);
        },
        10000, 200);
    QCOMPARE(lockLinePoints(shot, cells[1]), 0);

    // A right click on the second thumbnail, then a click on "Bild sperren".
    const QPoint pressed(1200, 150);
    clickAt(pressed, 3);
    QThread::msleep(400);
    shot = screenshot("fotoreel-edit-menu.png");
    QVERIFY2(!nearColour(shot.pixelColor(pressed + QPoint(20, 10)), colours[1], 50),
             "no menu at the pointer");
    clickAt(pressed + menu->actionGeometry(Form3::instance().Msperr).center());
    shot = waitForScreen(
        "fotoreel-edit-locked.png",
        [&](const QImage &image) { return lockLinePoints(image, cells[1]) >= 17; }, 5000, 200);
    QVERIFY2(lockLinePoints(shot, cells[1]) >= 17, "no yellow line over the thumbnail");
    QFile hidden(folder + "/.hidden");
    QVERIFY(hidden.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(hidden.readAll()).trimmed(), QString("1.jpg"));

    // The settings dialog of the third thumbnail (lower row): above it, at its left edge.
    const QPoint third(300, 700);
    clickAt(third, 3);
    QThread::msleep(400);
    clickAt(third + menu->actionGeometry(Form3::instance().Munt).center());
    QRect dialog;
    const QString window = waitForWindow(
        "Untertitel/Pause/Musik", [](QSize size) { return size.width() > 300; }, &dialog);
    QVERIFY2(!window.isEmpty(), "no settings dialog");
    QVERIFY2(qAbs(dialog.bottom() + 1 - 540) <= 40 && qAbs(dialog.left()) <= 10,
             qPrintable(QString("dialog at %1,%2 %3x%4")
                            .arg(dialog.x())
                            .arg(dialog.y())
                            .arg(dialog.width())
                            .arg(dialog.height())));
    xdotool({"windowfocus", "--sync", window});
    xdotool({"type", "--delay", "20", "Am Meer"});
    QThread::msleep(200);
    (void)screenshot("fotoreel-edit-dialog.png"); // kept to look at
    clickAt(atTwips(dialog, 4560 + 247, 1320 + 247));
    QVERIFY2(waitForWindowGone("Untertitel"), "the dialog stayed open");

    // The tooltip of the thumbnail now holds the subtitle: resting the pointer on it shows a
    // tooltip window where the thumbnail showed its picture.
    const QPoint rest(480, 800);
    xdotool({"mousemove", "--sync", QString::number(rest.x() - 5), QString::number(rest.y())});
    xdotool({"mousemove", "--sync", QString::number(rest.x()), QString::number(rest.y())});
    const auto showsTip = [&](const QImage &image) {
        const QRect below(rest.x(), rest.y() + 10, 60, 40);
        int foreign = 0;
        for (int y = below.top(); y <= below.bottom(); y += 4)
            for (int x = below.left(); x <= below.right(); x += 4)
                foreign += !nearColour(image.pixelColor(x, y), colours[2], 40);
        return foreign > 20;
    };
    shot = waitForScreen("fotoreel-edit-tooltip.png", showsTip, 6000, 250);
    QVERIFY2(showsTip(shot), "no tooltip over the thumbnail");
}

QTEST_MAIN(EditMenuXvfbTest)
#include "tst_editmenu_xvfb.moc"
