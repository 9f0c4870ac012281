// SPDX-License-Identifier: GPL-3.0-or-later
// The picture settings dialog over a real overview: where it opens, its controls and lists,
// what it shows of a settings text, what OK stores, CANCEL, and the settings display printed
// on the thumbnails.

#include "edit/dialogplacement.h"
#include "overview/musicpanel.h"
#include "platform/screen.h"
#include "support/overviewfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Each test drives the shared Form3 and reads the global Pictures list. Most of them let m_fixture
// make and open a folder, put a settings text into Pictures, then call popUp(n) and choose(Munt),
// which opens the dialog for picture n. They then read the controls, or press OK or CANCEL and
// look at Pictures, Msav and the thumbnail. Form3::instance() and Form2::instance() outlive a
// single test, so a test that leaves Msav enabled switches it off again at its end. The placement
// test alone needs no window and works purely on numbers.
Q_DECLARE_METATYPE(DialogPlacement)

namespace {

// Places in these tests are given in twips, and each value is converted on its own. The dialog's
// 5145 twips are 343 pixels, so 15 twips make one pixel and a left edge of 120 is pixel 8.
QRect twips(double left, double top, double width, double height)
{
    return {twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width),
            twipsToPixelsY(height)};
}

// The texts come back in list order, so a position in the result is the index that currentIndex()
// and setCurrentIndex() use in the tests below.
QStringList entries(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each one that has a
// "_data" partner once per row. A failed QVERIFY or QCOMPARE leaves only the function it stands
// in, so checks after it in the same row are skipped.
class SettingsDialogTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // the next row starts with the fixture closed.
    void cleanup() { m_fixture.close(); }
    void placement_data();
    void placement();
    void controls();
    void captionsShowWhole();
    void opensBesideTheThumbnail_data();
    void opensBesideTheThumbnail();
    void showsTheSettings_data();
    void showsTheSettings();
    void okStoresTheSettings_data();
    void okStoresTheSettings();
    void withTheMouseAndKeys();
    void cancelAndAnotherPicture();
    void settingsDisplay();
    void okWhileTheDisplayIsOn();

private:
    // A folder of four pictures, with the MP3 files "01 Sommer.mp3" and "Winter.mp3" when
    // `music`; the overview open on it.
    [[nodiscard]] bool openFolder(bool music);

    OverviewFixture m_fixture;
};

// The names are in alphabetical order and the tests rely on it: index 0 is Anfang.jpg and index 2
// is the blue Chalet.jpg. Settings must be put into Pictures after this call and before the dialog
// is opened.
bool SettingsDialogTest::openFolder(bool music)
{
    const QString folder = m_fixture.makeFolder({{"Anfang.jpg", Qt::red},
                                                 {"Berge.jpg", Qt::green},
                                                 {"Chalet.jpg", Qt::blue},
                                                 {"Dorfplatz.jpg", Qt::white}},
                                                QSize(400, 300));
    // The music files have to exist before the overview is opened on the folder. One byte is
    // enough, because the tests compare only the titles taken from the file names. With `music`
    // false nothing is written and the condition ends at once.
    if (music &&
        !(writeBytes(folder + "/01 Sommer.mp3", "x") && writeBytes(folder + "/Winter.mp3", "x")))
        return false;
    return m_fixture.open(folder);
}

// The expected arrow position is the thumbnail's middle, less the dialog's left edge, the frame
// and half the arrow's 480 twips. In the first row that is 4000 + 2000 - 4000 - 0 - 240 = 1760.
void SettingsDialogTest::placement_data()
{
    QTest::addColumn<QRectF>("thumbnail");
    QTest::addColumn<double>("frameLeft");
    // Q_DECLARE_METATYPE above lets a data column carry this struct, so that QFETCH can hand it
    // out again.
    QTest::addColumn<DialogPlacement>("expected");
    // An overview of 20000 × 15000 twips, a dialog of 5145 × 2310, thumbnails 4000 × 3000.
    QTest::newRow("below, at its left edge")
        << QRectF(4000, 3000, 4000, 3000) << 0.0 << DialogPlacement{4000, 6000, 1760, true};
    // The dialog may not reach past the overview's right edge: 20000 - 5145 = 14855 is its
    // furthest left position. The arrow makes up for the shift: 18000 - 14855 - 240 = 2905.
    QTest::newRow("pushed left at the right edge")
        << QRectF(16000, 0, 4000, 3000) << 0.0 << DialogPlacement{14855, 3000, 2905, true};
    // Below the thumbnail the dialog would end at 15000 + 2310 = 17310, past the overview's 15000.
    // It goes above instead, with its top at 12000 - 2310 = 9690.
    QTest::newRow("above near the bottom")
        << QRectF(0, 12000, 4000, 3000) << 0.0 << DialogPlacement{0, 9690, 1760, false};
    QTest::newRow("pushed left and above")
        << QRectF(16000, 12000, 4000, 3000) << 0.0 << DialogPlacement{14855, 9690, 2905, false};
    // The limit itself still counts as fitting: 9690 + 3000 = 12690 for the top, and 12690 + 2310
    // is exactly 15000.
    QTest::newRow("just fits at the bottom")
        << QRectF(0, 9690, 4000, 3000) << 0.0 << DialogPlacement{0, 12690, 1760, true};
    // The thumbnail's middle would put the arrow at 6000 - 240 = 5760, outside the dialog. It is
    // held at 5145 - 480 = 4665, where its right side meets the dialog's edge.
    QTest::newRow("wider than the dialog: the arrow at its right edge")
        << QRectF(0, 0, 12000, 3000) << 0.0 << DialogPlacement{0, 3000, 4665, true};
    // The arrow's position counts from inside the window frame, so a frame of 60 twips takes 60
    // off: 1760 becomes 1700, while the dialog's own left edge stays at 4000.
    QTest::newRow("a window frame")
        << QRectF(4000, 3000, 4000, 3000) << 60.0 << DialogPlacement{4000, 6000, 1700, true};
}

// The last number handed over, 480, is the arrow's width in twips. The fields are compared one by
// one, so a failure names the one that differs.
void SettingsDialogTest::placement()
{
    QFETCH(QRectF, thumbnail);
    QFETCH(double, frameLeft);
    QFETCH(DialogPlacement, expected);
    const DialogPlacement placed =
        placeDialog({thumbnail, QSizeF(20000, 15000), QSizeF(5145, 2310), frameLeft, 480});
    QCOMPARE(placed.left, expected.left);
    QCOMPARE(placed.top, expected.top);
    QCOMPARE(placed.arrowLeft, expected.arrowLeft);
    QCOMPARE(placed.below, expected.below);
}

// No folder is opened here: the dialog is checked as it is built, before it belongs to a picture.
void SettingsDialogTest::controls()
{
    Form3 &edit = Form3::instance();
    QCOMPARE(edit.size(), QSize(twipsToPixelsX(5145), twipsToPixelsY(2310)));
    QCOMPARE(edit.palette().color(QPalette::Window), QColor(128, 128, 255));
    // Opening the dialog for a picture sets a longer title with the picture's number, so this
    // check has to run before the first test that opens it.
    QCOMPARE(edit.windowTitle(), QString("   Untertitel  bearbeiten"));
    const struct
    {
        QWidget *control;
        QRect place;
        QColor colour;
    } expected[] = {
        {edit.Label3, twips(120, 480, 495, 255), {255, 255, 0}},
        {edit.UTT, twips(720, 480, 4335, 285), {255, 255, 192}},
        {edit.Label4, twips(120, 840, 615, 255), {192, 255, 192}},
        {edit.Combo3, twips(720, 840, 4335, 315), {192, 255, 192}},
        {edit.Label1, twips(120, 1320, 615, 495), {192, 255, 255}},
        {edit.Combo1, twips(720, 1320, 615, 315), {128, 255, 255}},
        {edit.Label2, twips(1440, 1320, 735, 375), {255, 192, 255}},
        {edit.Combo2, twips(2280, 1320, 615, 315), {255, 192, 255}},
        {edit.Check1, twips(3000, 1320, 975, 255), {128, 128, 255}},
    };
    for (const auto &[control, place, colour] : expected) {
        QCOMPARE(control->geometry(), place);
        // Which palette role paints the background can differ between kinds of widget, so each
        // control is asked for its own role instead of assuming QPalette::Window.
        QCOMPARE(control->palette().color(control->backgroundRole()), colour);
    }
    QCOMPARE(edit.CANCEL->geometry(), twips(4080, 1320, 495, 495));
    QCOMPARE(edit.OK->geometry(), twips(4560, 1320, 495, 495));
    QVERIFY(edit.CANCEL->styleSheet().contains(QColor(255, 255, 0).name()));
    QVERIFY(edit.OK->styleSheet().contains(QColor(0, 255, 0).name()));
    QCOMPARE(edit.CANCEL->toolTip(), QString("Abbruch"));
    QCOMPARE(edit.OK->toolTip(), QString("OK"));
    QVERIFY(!edit.OK->icon().isNull() && !edit.CANCEL->icon().isNull());
    // Im1 sits at the dialog's top edge and Im2 near its bottom. Only the one facing the thumbnail
    // is shown once the dialog is placed.
    QCOMPARE(edit.Im1->geometry().top(), 0);
    QCOMPARE(edit.Im2->geometry().top(), twipsToPixelsY(1800));
    QCOMPARE(edit.Im1->size(), twips(0, 0, 480, 480).size());
    QCOMPARE(edit.Label3->text(), QString("Titel:"));
    QCOMPARE(edit.Label4->text(), QString("Musik:"));
    QCOMPARE(edit.Label1->text(), QString("Pause: (Sek)  "));
    QCOMPARE(edit.Label2->text(), QString("nächster Effekt:"));
    QCOMPARE(edit.Check1->text(), QString("Datum"));
    QCOMPARE(edit.UTT->font().family(), QFont("Arial").family());

    // The empty entry at index 0 stands for no pause, which makes the index equal to the seconds:
    // index 12 is "12". The list ends at 60.
    QStringList pauses{""};
    for (int i = 1; i <= 60; ++i)
        pauses << QString::number(i);
    QCOMPARE(entries(edit.Combo1), pauses);
    // Every effect but the empty one has a leading blank. With "" at 0 and " #" at 1, the letters
    // start at index 2, so C is at 4 and Z at 27.
    QStringList effects{"", " #"};
    for (char c = 'A'; c <= 'Z'; ++c)
        effects << QString(" ") + c;
    QCOMPARE(entries(edit.Combo2), effects);
    // With lists that cannot be edited, a pause, effect or title can only be one of the entries.
    for (const QComboBox *list : {edit.Combo1, edit.Combo2, edit.Combo3})
        QVERIFY(!list->isEditable());
}

void SettingsDialogTest::captionsShowWhole()
{
    QVERIFY(openFolder(false));
    Form3 &edit = Form3::instance();
    QVERIFY(m_fixture.popUp(1));
    QVERIFY(m_fixture.choose(edit.Munt));
    // The picture is kept in the temporary folder for looking at by eye; no check depends on it
    // being written.
    edit.grab().save(QDir::temp().filePath("fotoreel-settings-dialog.png"));
    // Each caption in its label's own font, wrapped at blanks as the label wraps it.
    for (const QLabel *label : {edit.Label3, edit.Label4, edit.Label1, edit.Label2}) {
        const QRect room = label->contentsRect();
        // boundingRect() lays the text out in the label's width and may return a rectangle larger
        // than `room`. A caption that wraps to one line too many, or has a word too wide,
        // therefore fails the check below.
        const QRect needed = label->fontMetrics().boundingRect(
            room, int(label->alignment()) | Qt::TextWordWrap, label->text());
        QVERIFY2(room.contains(needed), qPrintable(label->text() + QString(": %1 x %2 in %3 x %4")
                                                                   .arg(needed.width())
                                                                   .arg(needed.height())
                                                                   .arg(room.width())
                                                                   .arg(room.height())));
    }
    QTest::mouseClick(edit.CANCEL, Qt::LeftButton);
}

// The columns begin near pixels 0, 267 and 533. From the second column a dialog of 343 pixels ends
// near 610, but from the third it would end near 876 and has to move left. The numbers count row
// by row, so picture 6 is the first of the last row.
void SettingsDialogTest::opensBesideTheThumbnail_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<bool>("pushedLeft");
    QTest::addColumn<bool>("below");
    // Nine pictures in a 3 × 3 grid of the 800 × 800 offscreen screen: a dialog of 343 pixels
    // fits beside the first two columns and below the first two rows.
    QTest::newRow("upper left") << 0 << false << true;
    QTest::newRow("middle") << 4 << false << true;
    QTest::newRow("upper right") << 2 << true << true;
    QTest::newRow("lower left") << 6 << false << false;
    QTest::newRow("lower right") << 8 << true << false;
}

void SettingsDialogTest::opensBesideTheThumbnail()
{
    QFETCH(int, picture);
    QFETCH(bool, pushedLeft);
    QFETCH(bool, below);
    QList<std::pair<QString, QColor>> files;
    for (int i = 0; i < 9; ++i)
        files.append({QString("%1.jpg").arg(i), Qt::gray});
    QVERIFY(m_fixture.open(m_fixture.makeFolder(files)));
    Form3 &edit = Form3::instance();
    Form2 &overview = Form2::instance();
    QVERIFY(m_fixture.popUp(picture));
    QVERIFY(m_fixture.choose(edit.Munt));
    QVERIFY(edit.isVisible());
    QCOMPARE(edit.windowTitle(),
             QString("   Untertitel/Pause/Musik  bearbeiten  (Bild %1)").arg(picture + 1));
    // The thumbnail's geometry is relative to the overview while the dialog's frame is in screen
    // coordinates, so the overview's position is added before the two are compared.
    const QRect thumb = overview.Pic[picture]->geometry().translated(overview.pos());
    const QRect dialog = edit.frameGeometry();
    // The comparisons allow one pixel, since edges converted from twips to pixels can be rounded.
    if (pushedLeft)
        QVERIFY(qAbs(dialog.right() - overview.geometry().right()) <= 1);
    else
        QVERIFY(qAbs(dialog.left() - thumb.left()) <= 1);
    // QRect::bottom() is the last row inside the rectangle, so the edge that touches the next
    // window is bottom() + 1.
    if (below)
        QVERIFY(qAbs(dialog.top() - (thumb.bottom() + 1)) <= 1);
    else
        QVERIFY(qAbs(dialog.bottom() + 1 - thumb.top()) <= 1);
    QCOMPARE(edit.Im1->isVisible(), below);
    QCOMPARE(edit.Im2->isVisible(), !below);
    QCOMPARE(edit.Im2->x(), edit.Im1->x());
    // The arrow's middle at the thumbnail's middle.
    const QLabel *arrow = below ? edit.Im1 : edit.Im2;
    // The arrow's geometry is in the dialog's coordinates, hence the mapping through the dialog.
    // This must hold in the pushed-left rows too, where the arrow moves away from the dialog's
    // left side.
    const int arrowMiddle = edit.mapToGlobal(arrow->geometry().center()).x();
    QVERIFY2(qAbs(arrowMiddle - thumb.center().x()) <= 2,
             qPrintable(QString("%1 %2").arg(arrowMiddle).arg(thumb.center().x())));
}

// Each row gives the folder's music and the settings text, then what the controls must show. An
// unusable value doesn't spoil the rest: a pause above 60 becomes 60, an unknown effect selects
// the empty entry at 0, and a title that matches no file leaves Combo3 at -1.
void SettingsDialogTest::showsTheSettings_data()
{
    QTest::addColumn<bool>("music");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("effect");
    QTest::addColumn<bool>("date");
    QTest::addColumn<int>("title"); // Combo3's index, -1 for none
    QTest::newRow("no settings") << true << ""
                                 << "" << 0 << 0 << false << -1;
    QTest::newRow("blanks at the subtitle's ends") << true << "  Am Strand  *P=5"
                                                   << "Am Strand" << 5 << 0 << false << -1;
    // The effect is expected as a list index, so C is 4. Sommer is 1 because Combo3 holds "",
    // "Sommer", "Winter" and "<" in that order.
    QTest::newRow("every field") << true << "Urlaub *P=12 *E=C *D *M=Sommer"
                                 << "Urlaub" << 12 << 4 << true << 1;
    QTest::newRow("effects in turn") << true << "*E=#"
                                     << "" << 0 << 1 << false << -1;
    QTest::newRow("effect Z") << true << "*E=Z"
                              << "" << 0 << 27 << false << -1;
    QTest::newRow("music stops") << true << "Ende *M=<"
                                 << "Ende" << 0 << 0 << false << 3;
    QTest::newRow("music without a number") << true << "*M=Winter"
                                            << "" << 0 << 0 << false << 2;
    QTest::newRow("music of no file") << true << "*M=Herbst"
                                      << "" << 0 << 0 << false << -1;
    QTest::newRow("no music files") << false << "*M=Sommer"
                                    << "" << 0 << 0 << false << -1;
    QTest::newRow("pause above 60 held") << true << "*P=999"
                                         << "" << 60 << 0 << false << -1;
    QTest::newRow("no such effect") << true << "*E=?"
                                    << "" << 0 << 0 << false << -1;
    QTest::newRow("no asterisk") << true << "Nur Text"
                                 << "Nur Text" << 0 << 0 << false << -1;
}

void SettingsDialogTest::showsTheSettings()
{
    QFETCH(bool, music);
    QFETCH(QString, settings);
    QFETCH(QString, subtitle);
    QFETCH(int, pause);
    QFETCH(int, effect);
    QFETCH(bool, date);
    QFETCH(int, title);
    QVERIFY(openFolder(music));
    Form3 &edit = Form3::instance();
    // A previous opening's choices must not show through.
    edit.Check1->setChecked(true);
    Pictures[0].Settings = settings;
    QVERIFY(m_fixture.popUp(0));
    QVERIFY(m_fixture.choose(edit.Munt));
    // The number before a title is left out, so "01 Sommer.mp3" is listed as "Sommer". "<", which
    // stops the music, comes last. Without music files the list has no entries at all, not even
    // the empty one.
    QCOMPARE(entries(edit.Combo3),
             music ? QStringList({"", "Sommer", "Winter", "<"}) : QStringList());
    QCOMPARE(edit.UTT->text(), subtitle);
    // With the cursor at the end and the focus in the field, typing continues the subtitle instead
    // of going in front of it.
    QCOMPARE(edit.UTT->cursorPosition(), subtitle.size());
    QCOMPARE(edit.focusWidget(), edit.UTT);
    QCOMPARE(edit.Combo1->currentIndex(), pause);
    QCOMPARE(edit.Combo2->currentIndex(), effect);
    QCOMPARE(edit.Check1->isChecked(), date);
    QCOMPARE(edit.Combo3->currentIndex(), title);
}

// The rows give the text before the dialog opens and after OK with nothing changed in between. OK
// builds the text anew from the controls, so whatever they could not show is lost.
void SettingsDialogTest::okStoresTheSettings_data()
{
    QTest::addColumn<bool>("music");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("stored");
    QTest::newRow("no settings") << true << ""
                                 << "";
    QTest::newRow("blanks at the subtitle's ends") << true << "  Am Strand  *P=5"
                                                   << "Am Strand *P=5";
    QTest::newRow("unchanged, in the normal order") << true << "Urlaub *M=Sommer *D *E=C *P=12"
                                                    << "Urlaub *P=12 *E=C *D";
    QTest::newRow("every field") << true << "Urlaub *P=12 *E=C *D *M=Sommer"
                                 << "Urlaub *P=12 *E=C *D *M=Sommer";
    QTest::newRow("music stops") << true << "Ende *M=<"
                                 << "Ende *M=<";
    QTest::newRow("no music files: music dropped") << false << "Meer *M=Sommer"
                                                   << "Meer";
    // A blank goes before each field, even when the subtitle is empty, so the stored text begins
    // with one.
    QTest::newRow("no such effect dropped") << true << " *E=? *D"
                                            << " *D";
}

void SettingsDialogTest::okStoresTheSettings()
{
    QFETCH(bool, music);
    QFETCH(QString, settings);
    QFETCH(QString, stored);
    QVERIFY(openFolder(music));
    Form3 &edit = Form3::instance();
    Form2 &overview = Form2::instance();
    Pictures[2].Settings = settings;
    // This holds only if every earlier test that pressed OK has switched Msav off again, because
    // the dialog's controls are shared by all tests.
    QVERIFY(!edit.Msav->isEnabled());
    QVERIFY(m_fixture.popUp(2));
    QVERIFY(m_fixture.choose(edit.Munt));
    // Text printed on the thumbnail goes with OK, which draws it anew.
    overview.Pic[2]->Line(0, 0, overview.Pic[2]->ScaleWidth(), overview.Pic[2]->ScaleHeight(),
                          Qt::black, true, true);
    edit.OK_Click();
    QCOMPARE(Pictures[2].Settings, stored);
    QCOMPARE(overview.Pic[2]->toolTip(), stored);
    // Saving is offered after OK even if the text is the same as before, as in the row where an
    // empty text is stored over an empty one.
    QVERIFY(edit.Msav->isEnabled());
    QVERIFY(!edit.isVisible());
    // The whole thumbnail was painted black before OK. Blue in its middle, the colour of
    // Chalet.jpg, shows that it was drawn again from the picture.
    const QImage thumbnail = overview.Pic[2]->Image();
    QVERIFY(
        nearColour(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2), Qt::blue));
    edit.Msav->setEnabled(false);
}

void SettingsDialogTest::withTheMouseAndKeys()
{
    QVERIFY(openFolder(true));
    Form3 &edit = Form3::instance();
    QVERIFY(m_fixture.popUp(1));
    // The menu entry is chosen with the right button here, which must open the dialog just as the
    // left one does.
    QVERIFY(m_fixture.choose(edit.Munt, Qt::RightButton));
    QTest::keyClicks(edit.UTT, "  Im Schnee ");
    // Index 7 is a pause of 7 seconds, index 2 of the effects is " A", and index 2 of the music is
    // "Winter". They are stored as *P=7, *E=A and *M=Winter, and the blanks typed around the
    // subtitle are dropped.
    edit.Combo1->setCurrentIndex(7);
    edit.Combo2->setCurrentIndex(2);
    QTest::mouseClick(edit.Check1, Qt::LeftButton);
    edit.Combo3->setCurrentIndex(2);
    QTest::mouseClick(edit.OK, Qt::LeftButton);
    QCOMPARE(Pictures[1].Settings, QString("Im Schnee *P=7 *E=A *D *M=Winter"));
    QVERIFY(!edit.isVisible());
    // Esc in the dialog cancels.
    QVERIFY(m_fixture.popUp(1));
    QVERIFY(m_fixture.choose(edit.Munt));
    QCOMPARE(edit.UTT->text(), QString("Im Schnee"));
    QTest::keyClicks(edit.UTT, " und Eis");
    QTest::keyClick(&edit, Qt::Key_Escape);
    QVERIFY(!edit.isVisible());
    QCOMPARE(Pictures[1].Settings, QString("Im Schnee *P=7 *E=A *D *M=Winter"));
    edit.Msav->setEnabled(false);
}

void SettingsDialogTest::cancelAndAnotherPicture()
{
    QVERIFY(openFolder(false));
    Form3 &edit = Form3::instance();
    Pictures[0].Settings = "Alt";
    QVERIFY(m_fixture.popUp(0));
    QVERIFY(m_fixture.choose(edit.Munt));
    edit.UTT->setText("Neu");
    QTest::mouseClick(edit.CANCEL, Qt::LeftButton);
    QVERIFY(!edit.isVisible());
    QCOMPARE(Pictures[0].Settings, QString("Alt"));
    // Msav was off before the dialog opened, and CANCEL must leave it off since nothing was
    // stored.
    QVERIFY(!edit.Msav->isEnabled());
    // The dialog stays with its picture while another one is pressed.
    QVERIFY(m_fixture.popUp(0));
    QVERIFY(m_fixture.choose(edit.Munt));
    edit.UTT->setText("Neu");
    // The popup for picture 3 moves CurrentPicture while the dialog is still open for picture 0.
    // OK must not use CurrentPicture at that moment, or "Neu" would end up in picture 3.
    QVERIFY(m_fixture.popUp(3));
    edit.Mform->hide();
    QCOMPARE(CurrentPicture, 3);
    edit.OK_Click();
    QCOMPARE(Pictures[0].Settings, QString("Neu"));
    QCOMPARE(Pictures[3].Settings, QString());
    edit.Msav->setEnabled(false);
}

void SettingsDialogTest::settingsDisplay()
{
    // A black picture lets the coloured lines stand out, as none of their colours occurs in it.
    const QString folder = m_fixture.makeFolder({{"Strandbild.jpg", Qt::black}}, QSize(400, 300));
    QVERIFY(writeBytes(folder + "/Urlaubsfilm.mpg", "no video"));
    QVERIFY(m_fixture.open(folder));
    Form3 &edit = Form3::instance();
    Form2 &overview = Form2::instance();
    Pictures[0].Settings = "Urlaub *P=12 *E=C *D *M=Sommer";
    Pictures[1].Settings = "Film *P=3 *M=Winter";
    QVERIFY(edit.Mopt->isEnabled());
    edit.Mopt->trigger();
    QVERIFY(!edit.Mopt->isEnabled());
    // Five lines on the picture, each with its shadow; three on the video.
    const struct
    {
        QColor colour;
        bool onVideo;
    } lines[] = {{{255, 0, 0}, true},
                 {{255, 255, 0}, true},
                 {{0, 255, 0}, true},
                 {{0, 255, 255}, false},
                 {{255, 0, 255}, false}};
    for (int i = 0; i < 2; ++i) {
        const QImage image = overview.Pic[i]->Image();
        const QRect top(0, 0, image.width(), image.height() / 2);
        // The check works in both directions: picture 0 must show all five colours, while the
        // video must show the first three and must not show the other two. More than 5 matching
        // pixels count as a printed line.
        for (const auto &[colour, onVideo] : lines) {
            const int count = countColour(image, top, colour, 30);
            QVERIFY2((count > 5) == (i == 0 || onVideo),
                     qPrintable(QString("%1 %2: %3").arg(i).arg(colour.name()).arg(count)));
        }
        // Dark grey is the colour of the shadow behind the lines and is looked for on the picture
        // and the video alike.
        QVERIFY(countColour(image, top, QColor(50, 50, 50), 8) > 5);
    }
    // The display stays until the overview is built again.
    QVERIFY(m_fixture.popUp(0));
    QVERIFY(!edit.Mopt->isEnabled());
}

// OK draws the changed thumbnail anew, which removes the text printed on it. While the display is
// on, the text has to be printed again afterwards.
void SettingsDialogTest::okWhileTheDisplayIsOn()
{
    QVERIFY(openFolder(false));
    Form3 &edit = Form3::instance();
    Form2 &overview = Form2::instance();
    edit.Mopt->trigger();
    QVERIFY(m_fixture.popUp(2));
    QVERIFY(m_fixture.choose(edit.Munt));
    edit.UTT->setText("Neu");
    edit.OK_Click();
    // Printed again on every thumbnail, the one drawn anew included.
    for (int i = 0; i < 4; ++i) {
        // Only picture 2 has settings, yet the yellow line is expected on all four thumbnails, so
        // it is printed for a picture without settings as well.
        const QImage image = overview.Pic[i]->Image();
        QVERIFY2(countColour(image, QRect(0, 0, image.width(), image.height() / 3),
                             QColor(255, 255, 0), 30) > 5,
                 qPrintable(QString::number(i)));
    }
    QVERIFY(!edit.Mopt->isEnabled());
    edit.Msav->setEnabled(false);
}

// The tests use widgets, so this main function creates a QApplication. The .moc file has to be
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(SettingsDialogTest)
#include "tst_settingsdialog.moc"
