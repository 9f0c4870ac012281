// SPDX-License-Identifier: GPL-3.0-or-later
// The panel window: pause time in step, the overview button, the information text, the title,
// the rounded outline, the panel's pictures, and set buttons tapped quickly.

#include "overview/form2.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "support/form1fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

// Drives the panel as a user would, with keys, clicks and pointer moves, and compares its controls
// and globals with the expected state. initTestCase builds one shared fixture and a folder of two
// pictures, and each test then has the fixture load a form with its own command line, so no test
// relies on the pause or folder left by another. The _data methods supply rows for the test of the
// same name. The pause is checked in two places that must agree: the box IntT shows it in plain
// form, while the bar IntS holds 61 minus the pause.
class PanelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pauseTyped_data();
    void pauseTyped();
    void scrollBarArrows_data();
    void scrollBarArrows();
    void overviewNeedsTwoFiles();
    void helpText();
    void titleShowsVersion();
    void roundedOutline();
    void picturesArePainted();
    void setButtonTapKeepsSelection_data();
    void setButtonTapKeepsSelection();

private:
    std::unique_ptr<Form1Fixture> f;
    // Path without a trailing slash, so that " P=5" can be appended to it; the overview test
    // expects PictureFolder to be this path plus "/".
    QString folder;
};

// Qt Test runs this before the other tests and skips them if it fails, so they can use f and
// folder without checking them.
void PanelTest::initTestCase()
{
    f = std::make_unique<Form1Fixture>();
    folder = f->makePictures(2);
    QVERIFY(!folder.isEmpty());
}

// Columns: the text typed into an empty box after the pause 5, and the pause and box text
// that result.
void PanelTest::pauseTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("intS");
    QTest::addColumn<QString>("text");
    // The bar runs against the pause: 61 - 7 = 54.
    QTest::newRow("7") << "7" << 54 << "7";
    // Above 60 the pause is cut to 60 and the box rewritten, which puts the bar at 61 - 60 = 1.
    QTest::newRow("75 gives 60") << "75" << 1 << "60";
    // The keys arrive one by one: "1", then "12", which sets the bar to 61 - 12 = 49. The third
    // digit clears the box, but the pause of 12 stays.
    QTest::newRow("a third digit empties") << "123" << 49 << "";
    // A refused entry stays visible in the box while the bar keeps 61 - 5 = 56, the pause from the
    // command line.
    QTest::newRow("0 is refused") << "0" << 56 << "0";
    QTest::newRow("letters") << "x" << 56 << "x";
}

void PanelTest::pauseTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, intS);
    QFETCH(QString, text);
    Form1 &form = f->load(folder + " P=5");
    QApplication::setActiveWindow(&form);
    form.IntT->setFocus();
    form.IntT->selectAll();
    // Empties the box first, so that the typed digits are not appended to the "5" already there.
    QTest::keyClick(form.IntT, Qt::Key_Delete);
    QTest::keyClicks(form.IntT, typed);
    QCOMPARE(form.IntS->Value(), intS);
    QCOMPARE(form.IntT->Text(), text);
}

void PanelTest::scrollBarArrows_data()
{
    QTest::addColumn<int>("pause");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<int>("after");
    // The upper arrow lowers the bar's value and so lengthens the pause: 56 becomes 55, and 61 -
    // 55 = 6. At pause 60 the bar already stands at 1 and the click changes nothing.
    QTest::newRow("up at 5") << 5 << true << 6;
    QTest::newRow("up at 60") << 60 << true << 60;
    QTest::newRow("down at 5") << 5 << false << 4;
    QTest::newRow("down at 1") << 1 << false << 1;
}

void PanelTest::scrollBarArrows()
{
    QFETCH(int, pause);
    QFETCH(bool, upper);
    QFETCH(int, after);
    Form1 &form = f->load(folder + " P=" + QString::number(pause));
    QCOMPARE(form.IntS->Value(), 61 - pause);
    // The option is filled by hand because QScrollBar::initStyleOption is protected. The style
    // needs range, position and orientation to work out where the arrows lie.
    QStyleOptionSlider option;
    option.initFrom(form.IntS);
    option.orientation = Qt::Vertical;
    option.minimum = form.IntS->minimum();
    option.maximum = form.IntS->maximum();
    option.sliderPosition = form.IntS->value();
    option.sliderValue = form.IntS->value();
    const QRect arrow = form.IntS->style()->subControlRect(
        QStyle::CC_ScrollBar, &option,
        upper ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, form.IntS);
    // A style without arrow buttons gives an empty rectangle; the click would then miss the arrow
    // and the rows for the end stops would pass for the wrong reason.
    QVERIFY(!arrow.isEmpty());
    QTest::mouseClick(form.IntS, Qt::LeftButton, {}, arrow.center());
    QCOMPARE(form.IntT->Text(), QString::number(after));
    QCOMPARE(form.IntS->Value(), 61 - after);
}

void PanelTest::overviewNeedsTwoFiles()
{
    const QString single = f->pictures.filePath("single");
    QVERIFY(QDir().mkpath(single));
    QVERIFY(writeTestJpeg(single + "/a.jpg", QSize(40, 30), Qt::red));
    Form1 &form = f->load(single + " P=5");
    // Switched on by hand, so that the check after the click shows whether the refused overview
    // left the timer alone. With two pictures the same timer must be off afterwards.
    form.Timer5->setEnabled(true);
    QTest::mouseClick(form.CTRL, Qt::LeftButton);
    QVERIFY(form.isVisible());
    QVERIFY(!Form2::instance().isVisible());
    QVERIFY(form.Timer5->Enabled());

    Form1 &two = f->load(folder + " P=5");
    two.Timer5->setEnabled(true);
    QTest::mouseClick(two.CTRL, Qt::LeftButton);
    QVERIFY(Form2::instance().isVisible());
    // The overview's build hides the panel at its end.
    QTRY_VERIFY(!two.isVisible());
    QCOMPARE(Form2::instance().BuildDone, 1);
    QVERIFY(!two.Timer5->Enabled());
    QCOMPARE(PictureFolder, folder + "/");
    // ESC in the overview brings the panel back as it was.
    QTest::keyClick(&Form2::instance(), Qt::Key_Escape);
    QVERIFY(two.isVisible());
    QVERIFY(!Form2::instance().isVisible());
}

void PanelTest::helpText()
{
    Form1 &form = f->load(folder + " P=5");
    DialogScript dialogs;
    QTest::mouseClick(form.Help, Qt::LeftButton);
    // Checked before first() is called, which must not be used on an empty list.
    QCOMPARE(dialogs.requests().size(), 1);
    const DialogRequest box = dialogs.requests().first();
    QCOMPARE(box.title, QString(" Fotoreel"));
    QCOMPARE(box.buttons, int(vbInformation | vbOKOnly));
    // Lines are parted by a lone carriage return; a line feed would survive the split below and
    // spoil the comparisons.
    QVERIFY(!box.prompt.contains('\n'));
    const QStringList lines = box.prompt.split('\r');
    QCOMPARE(lines.size(), 23);
    QCOMPARE(lines[0], QString("    Show:"));
    QCOMPARE(lines[1], QString("DOWN\t= Pause"));
    QCOMPARE(lines[8], QString("A..Z/#/?\t= Effekt wählen / alle / Infoanzeige"));
    QCOMPARE(lines[11], QString("Maus links   = Pause + Zeiger ein / nächstes Bild"));
    QCOMPARE(lines[12], QString("Maus rechts = automatisch weiter"));
    QCOMPARE(lines[15], QString("Maus links    = Bild verschieben (Drag&Drop) "));
    for (const int empty : {13, 17, 21})
        QCOMPARE(lines[empty], QString());
    QVERIFY(lines[22].contains("1.17"));
}

void PanelTest::titleShowsVersion()
{
    Form1 &form = f->load(folder + " P=5");
    QCOMPARE(form.Label1->font().family(), QString("Comic Sans MS"));
    // The pointer's moves as the window system reports them: from the panel's background left
    // of the program picture across the picture in small steps, then back.
    QWindow *window = form.windowHandle();
    // Four pixels from the left edge, level with the middle of the picture, so that the sweep
    // changes x alone.
    const QPoint background(4, form.Pic3->y() + form.Pic3->height() / 2);
    const auto titleIs = [&form](const QString &caption, int points) {
        return form.Label1->Caption() == caption && form.Label1->font().pointSize() == points;
    };
    const QString version("Fotoreel\r\nV 1.17");
    QTest::mouseMove(window, background);
    QVERIFY(titleIs("Fotoreel", 36));
    // Steps of 4 pixels cover both the approach and the picture itself; the loop ends short of the
    // picture's right edge, so the move back starts from inside it.
    for (int x = background.x(); x < form.Pic3->geometry().right(); x += 4) {
        QTest::mouseMove(window, QPoint(x, background.y()));
        const bool onPicture = form.Pic3->geometry().contains(QPoint(x, background.y()));
        QVERIFY2(titleIs(onPicture ? version : QString("Fotoreel"), onPicture ? 18 : 36),
                 qPrintable(QString("x %1: %2").arg(x).arg(form.Label1->Caption())));
    }
    QTest::mouseMove(window, background);
    QVERIFY(titleIs("Fotoreel", 36));
}

void PanelTest::roundedOutline()
{
    Form1 &form = f->load(folder + " P=5");
    const QSize size = form.size();
    QCOMPARE(size, QSize(twipsToPixelsX(Form1::PanelWidth), twipsToPixelsY(Form1::PanelHeight)));
    // The points (5, 5) outside and (25, 25) inside bracket the rounding: for a circular corner
    // they allow a radius of roughly 17 to 85 pixels.
    const QRegion &outline = form.PanelRegion;
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
          QPoint(size.width() - 1, size.height() - 1), QPoint(5, 5)})
        QVERIFY2(!outline.contains(corner), "a square corner");
    for (const QPoint inside : {QPoint(size.width() / 2, 0), QPoint(0, size.height() / 2),
                                QPoint(25, 25), QPoint(size.width() / 2, size.height() / 2)})
        QVERIFY(outline.contains(inside));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
}

void PanelTest::picturesArePainted()
{
    Form1 &form = f->load(folder + " P=5");
    const QImage program = form.Pic3->Image();
    // The corner pixel must match the colour behind the picture, so that no square edge shows; a
    // differing centre proves that something was drawn.
    QCOMPARE(program.pixelColor(1, 1),
             form.Pic3->parentWidget()->palette().color(QPalette::Window));
    QVERIFY(program.pixelColor(program.width() / 2, program.height() / 2) !=
            program.pixelColor(1, 1));
    QVERIFY(!form.CTRL->icon().isNull());
    QVERIFY(!form.SAVE->icon().isNull());
    QVERIFY(!form.ENDE->icon().isNull());
    QVERIFY(!form.windowIcon().isNull());
}

// Columns: what reaches the window after the press of a left-button click on set button "2"
// while the set still loads (the press handler lets events run): nothing (a slow click), its
// release (a tap: press and release arrive together), or release, press and release (a quick
// double tap).
void PanelTest::setButtonTapKeepsSelection_data()
{
    QTest::addColumn<int>("during");
    QTest::newRow("release after the load") << 0;
    QTest::newRow("tap: release during the load") << 1;
    QTest::newRow("double tap during the load") << 2;
}

void PanelTest::setButtonTapKeepsSelection()
{
    QFETCH(int, during);
    const QString ini = f->appDir.filePath("Fotoreel.ini");
    const QString second = f->pictures.filePath("zwei");
    QVERIFY(QDir().mkpath(second));
    QVERIFY(writeTestJpeg(second + "/a.jpg", QSize(40, 30), Qt::blue));
    QVERIFY(WritePrivateProfileString("Set2", "Dir", second, ini));
    QVERIFY(WritePrivateProfileString("Set2", "Delay", "9", ini));
    // A failing check returns from the test at once; the guard still deletes the file, so Set2
    // does not leak into later rows or tests.
    const auto removeIni = qScopeGuard([&ini] { QFile::remove(ini); });
    Form1 &form = f->load(folder + " P=5");
    // The array counts from 0, so index 1 is the button for section Set2.
    OptionButton *button = form.Option1[1];
    int loads = 0;
    bool selectedWhileLoading = false;
    // The wrapper below replaces this handler and must pass the press on to it, or the set would
    // not load.
    const auto handler = button->onMouseDown;
    button->onMouseDown = [&](int mouseButton) {
        ++loads;
        // Read before the real handler runs: the button must not yet be selected when the load
        // begins.
        selectedWhileLoading = button->Value();
        handler(mouseButton);
    };
    // Real window-system events, delivered to the window as the pointer's events are.
    QWindow *window = form.windowHandle();
    const QPoint at = window->mapFromGlobal(button->mapToGlobal(QPoint(8, button->height() / 2)));
    if (during > 0) {
        // Queued before the press, because mousePress returns only after the handler has finished.
        // The zero timer fires as soon as events are processed, which the handler does during its
        // load.
        QTimer::singleShot(0, &form, [window, at, during] {
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            if (during > 1)
                QTest::mouseClick(window, Qt::LeftButton, {}, at);
        });
    }
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    if (during == 0)
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    // Holds for the double tap too: the second press, arriving during the load, must not start
    // another one.
    QCOMPARE(loads, 1);
    QVERIFY(!selectedWhileLoading);
    QVERIFY(button->Value());
    QVERIFY2(!button->isDown(), "the button stays pressed");
    QCOMPARE(SetName, QString("Set2"));
    QCOMPARE(form.Dir1->Path(), second);
    // Comes from the Delay entry of Set2 and replaces the 5 of the command line, which shows that
    // the set was really applied.
    QCOMPARE(form.IntT->Text(), QString("9"));
}

QTEST_MAIN(PanelTest)
#include "tst_panel.moc"
