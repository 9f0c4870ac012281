// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's enlarged view and player: its geometry and texts as values, then the view in
// a real overview with the mouse: pictures by the aspect rule with their information field, the
// field's round, the player's commands with scripted replies, Ton, the disabled thumbnails,
// and a real video playing in the view.

#include "app/module1.h"
#include "edit/form3.h"
#include "meta/pictures.h"
#include "overview/enlarged.h"
#include "overview/form2.h"
#include "panel/form1.h"
#include "platform/dateformats.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "platform/numberformat.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/overviewfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {

// The colour Pic3 shows where a picture leaves it uncovered. Tests probe for it beside, above and
// below a picture to find where the picture ends.
const QColor DarkBlue(0, 0, 64);

// Gives the date as the information field writes it: the long date, a comma and the short time of
// the file's last change. The tests write their files while they run, so this text can't be a
// constant.
QString dateTextOf(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return formatDateTime(modified, DateStyle::LongDate) + ", " +
           formatDateTime(modified, DateStyle::ShortTime);
}

} // namespace

// Checks first the free functions that turn sizes, replies and clicks into values, then the view
// inside Form2, worked with mouse and keys. One OverviewFixture lives for the whole run, while
// init renews its process and mci members for each test. With the MciRecorder in place, commands
// are logged and answered from setReply; a test that resets it plays real media instead. Form2,
// Pictures, CurrentPicture, InfoMode and VideoLength are global and outlive a test, so a test sets
// the ones it depends on.
class EnlargedTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Plain values.
    void layout();
    void lengthText_data();
    void lengthText();
    void position_data();
    void position();
    void informationRound_data();
    void informationRound();

    // The view in the overview.
    void pictureView();
    void pictureFieldAndClicks_data();
    void pictureFieldAndClicks();
    void undecodablePicture();
    void transparentPictureOverTheViewsColour();
    void playerCommands();
    void positionDisplay_data();
    void positionDisplay();
    void tonKeepsItsState();
    void realVideo();
    void videoWithoutLength();
    void videoThatCannotBeOpened();
    void escClosesThePlayingVideo();
    void phoneVideoPlaysUpright_data();
    void phoneVideoPlaysUpright();

private:
    // Returns the commands recorded from index from on. The caller takes commands().size() before
    // the action; if the action sends nothing, index and size are equal and mid gives an empty
    // list.
    [[nodiscard]] static QStringList sentSince(const MciRecorder &mci, qsizetype from)
    {
        return mci.commands().mid(from);
    }
    void doubleClick(int index);

    // Filled by initTestCase. The tests and helpers use it without checking, so they depend on
    // that having run.
    std::optional<OverviewFixture> m_fixture;
};

void EnlargedTest::initTestCase()
{
    m_fixture.emplace();
    // With this locale 12300 ms reads 12.3. Tests that need another one set it themselves, and
    // cleanup brings this one back.
    setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

// emplace replaces what the former test left, so no recorded command or scripted reply carries
// over.
void EnlargedTest::init()
{
    m_fixture->process.emplace();
    m_fixture->mci.emplace();
}

void EnlargedTest::cleanup()
{
    // The overview is closed while the recorder is still in place, so a command sent during
    // closing is recorded and doesn't go to real media. Where a test has already reset mci, the
    // second reset does nothing.
    m_fixture->close();
    m_fixture->mci.reset();
    m_fixture->process.reset();
    setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The overview has to be open and index has to be one of its thumbnails, as Pic is indexed without
// a check.
void EnlargedTest::doubleClick(int index)
{
    // A corner of the cell, clear of Pic3 in the middle of the window.
    QTest::mouseDClick(Form2::instance().Pic[index], Qt::LeftButton, {}, QPoint(3, 3));
}

void EnlargedTest::layout()
{
    // 1920 x 1080 pixels at 15 twips per pixel.
    const EnlargedLayout layout = enlargedLayout(28800, 16200);
    // A quarter of the window stays free on each side: 28800 / 4 = 7200 and 16200 / 4 = 4050. Pic3
    // gets the half that remains, 14400 by 8100.
    QCOMPARE(layout.pic3, QRectF(7200, 4050, 14400, 8100));
    // The bar lies directly under Pic3, its top at 12150. Its background, command 4, is 10665
    // wide, and the information field, command 5, takes the last 3735 from x 17865 on.
    const double bar = 4050 + 8100;
    QCOMPARE(layout.command[4], QRectF(7200, bar, 14400 - 3735, 375));
    QCOMPARE(layout.command[5], QRectF(7200 + 14400 - 3735, bar, 3735, 375));
    // Four buttons of 615 stand side by side, with one button's width free before the first: x
    // 7815, 8430, 9045 and 9660. Ton follows at 10275 without a gap.
    for (int k = 0; k < 4; ++k)
        QCOMPARE(layout.command[k], QRectF(7200 + 615 * (k + 1), bar, 615, 375));
    QCOMPARE(layout.ton, QRectF(7200 + 615 * 5, bar, 375, 375));
}

// Replies are milliseconds, and the text holds whole seconds with the rest dropped, so 95400 gives
// 95. Below 1000 no whole second is left, and the text is empty, not 0.
void EnlargedTest::lengthText_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("length");
    QTest::newRow("95 400 ms") << "95400"
                               << "95";
    QTest::newRow("one second") << "1000"
                                << "1";
    QTest::newRow("shorter than a second") << "400"
                                           << "";
    QTest::newRow("cut at NUL") << QString("95400") + QChar(0) + "12"
                                << "95";
    QTest::newRow("no reply") << ""
                              << "";
}

void EnlargedTest::lengthText()
{
    QFETCH(QString, reply);
    QFETCH(QString, length);
    QCOMPARE(videoLengthText(reply), length);
    // Only a reply without a length above 0 leaves the length unknown.
    QCOMPARE(videoLengthKnown(reply), !reply.isEmpty());
}

// The reply is divided by 1000 and written in the number locale, so 12300 gives 12.3. With a
// decimal comma the text ends before the comma: German gives 12, and for 11 ms it gives 0 where
// English gives 0.011. No grouping mark appears above a thousand.
void EnlargedTest::position_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("position");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("decimal point") << english << "12300"
                                   << "12.3";
    QTest::newRow("decimal comma") << german << "12300"
                                   << "12";
    QTest::newRow("whole seconds, point") << english << "95000"
                                          << "95";
    QTest::newRow("beyond a thousand seconds, comma") << german << "1234567"
                                                      << "1234";
    QTest::newRow("beyond a thousand seconds, point") << english << "1234567"
                                                      << "1234.567";
    QTest::newRow("first frame, point") << english << "11"
                                        << "0.011";
    QTest::newRow("first frame, comma") << german << "11"
                                        << "0";
    QTest::newRow("start") << german << "0"
                           << "0";
    // The reply ends at the NUL, as a C string does, so the 9 behind it must not count.
    QTest::newRow("cut at NUL") << english << QString("12300") + QChar(0) + "9"
                                << "12.3";
    QTest::newRow("no video") << english << ""
                              << "";
}

void EnlargedTest::position()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, reply);
    QFETCH(QString, position);
    // positionText takes no locale argument and follows this global setting, which must therefore
    // be set before the call.
    setNumberLocale(locale);
    QCOMPARE(positionText(reply), position);
}

// fields and modes hold one entry per click. Mode 1 is the subtitle, 2 the date and 3 the name.
// Without a subtitle mode 1 is passed over, so the round is 2, 3, 2, 3.
void EnlargedTest::informationRound_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<int>>("modes");
    // Each click starts from the mode and field the one before left.
    QTest::newRow("subtitle, date, name")
        << "Urlaub*P12" << QStringList{"date", "name", "Urlaub", "date"} << QList<int>{2, 3, 1, 2};
    QTest::newRow("no subtitle: date and name in turn")
        << "*P12" << QStringList{"date", "name", "date", "name"} << QList<int>{2, 3, 2, 3};
    QTest::newRow("no settings") << "" << QStringList{"date", "name", "date"}
                                 << QList<int>{2, 3, 2};
    QTest::newRow("subtitle without items")
        << "Rom" << QStringList{"date", "name", "Rom"} << QList<int>{2, 3, 1};
}

void EnlargedTest::informationRound()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, modes);
    // The subtitle is the settings text before the first star: Urlaub from Urlaub*P12, nothing
    // from *P12. The round starts in mode 1 with the subtitle on show.
    InfoInput input{1, settings, "date", "name", beforeFirstStar(settings)};
    for (int click = 0; click < fields.size(); ++click) {
        const InfoResult result = nextInfo(input);
        QCOMPARE(result.text, fields[click]);
        QCOMPARE(result.mode, modes[click]);
        // Leaving the name is the step that ends a running position display, whichever mode comes
        // next.
        QCOMPARE(result.stopsPositionDisplay, input.mode == 3);
        // nextInfo is handed the mode and the shown text, so the test has to carry both from one
        // click to the next.
        input.mode = result.mode;
        input.shown = result.text;
    }
    // From 0 (program start) the first click shows the subtitle, or passes on to the date.
    const InfoResult first = nextInfo({0, settings, "date", "name", ""});
    // Urlaub*P12 gives mode 1; an empty text or *P12 has no subtitle and gives 2.
    QCOMPARE(first.mode, settings.isEmpty() || settings.startsWith('*') ? 2 : 1);
    // The date is shown only when the field does not show it yet.
    QCOMPARE(nextInfo({1, "", "date", "name", "date"}).text, QString("name"));
}

void EnlargedTest::pictureView()
{
    const QString folder = m_fixture->makeFolder({});
    // Wider than Pic3 (400 x 400 on the 800 x 800 offscreen screen), taller, and a picture
    // stored lying on its side with an EXIF orientation that turns it upright.
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(300, 100), Qt::red));
    QVERIFY(writeTestJpeg(folder + "/b.jpg", QSize(100, 300), Qt::green));
    // Stored as 300 x 100. Orientation 6 asks for a quarter turn, so upright it is 100 x 300, the
    // same shape as b.jpg.
    QImage lying(300, 100, QImage::Format_RGB32);
    lying.fill(Qt::blue);
    QVERIFY(writeJpegWithOrientation(folder + "/c.jpg", lying, 6));
    QVERIFY(writeTestJpeg(folder + "/d.jpg", QSize(400, 380), Qt::yellow));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    // Pic3 and the bar are placed by the overview's size, so the expected geometry is worked out
    // from it and not from fixed pixels.
    const QSize window = overview.size();

    doubleClick(0);
    QCOMPARE(CurrentPicture, 0);
    QVERIFY(overview.enlargedShown());
    QCOMPARE(overview.Pic3->geometry(), QRect(window.width() / 4, window.height() / 4,
                                              window.width() / 2, window.height() / 2));
    // enlargedLayout works in twips: the window's size is converted on the way in, and each
    // rectangle back to pixels when it is compared below.
    const EnlargedLayout layout =
        enlargedLayout(pixelsToTwipsX(window.width()), pixelsToTwipsY(window.height()));
    // Indexed like Command: 0 to 3 are the buttons, 4 is the bar's background and 5 the
    // information field. With a picture the three player buttons stay hidden, but their caption,
    // font and place are checked as well.
    const struct
    {
        QString caption;
        QColor colour;
        double points;
        bool bold;
        QString tip;
        bool shown;
    } expected[6] = {
        {"X", QColor(255, 0, 0), 8.25, true, "SCHLIESSEN", true},
        {"<<", QColor(255, 128, 0), 9.75, true, "ZURÜCK", false},
        {"| |", QColor(255, 255, 0), 8.25, true, "PAUSE", false},
        {">", QColor(0, 255, 0), 9.75, true, "START", false},
        {"", QColor(128, 128, 128), 8.25, false, "", true},
        {"", QColor(128, 128, 128), 8.25, false, "", true},
    };
    const QImage shot = overview.grab().toImage();
    for (int k = 0; k < 6; ++k) {
        QPushButton *button = overview.Command[k];
        const QRectF twips = layout.command[k];
        QCOMPARE(button->geometry(),
                 QRect(twipsToPixelsX(twips.left()), twipsToPixelsY(twips.top()),
                       twipsToPixelsX(twips.width()), twipsToPixelsY(twips.height())));
        QCOMPARE(button->text(), expected[k].caption);
        QCOMPARE(button->font().family(), QString("MS Sans Serif"));
        QCOMPARE(button->font().pointSizeF(), expected[k].points);
        QCOMPARE(button->font().bold(), expected[k].bold);
        QCOMPARE(button->toolTip(), expected[k].tip);
        QCOMPARE(button->isVisible(), expected[k].shown);
        // A hidden button is not in the grabbed image, so its colour can be checked only when it
        // is shown. The point lies 5 pixels from the left edge, and the tolerance of 10 allows for
        // small differences in drawing.
        if (expected[k].shown)
            QVERIFY2(nearColour(shot.pixelColor(button->geometry().topLeft() + QPoint(5, 12)),
                                expected[k].colour, 10),
                     qPrintable(QString::number(k)));
    }
    // Command 4 serves as a background and takes no clicks, whereas command 5 has to react to
    // them.
    QVERIFY(!overview.Command[4]->isEnabled());
    QVERIFY(overview.Command[5]->isEnabled());
    QVERIFY(!overview.Ton->isVisible());
    QCOMPARE(overview.Ton->geometry().topLeft(),
             QPoint(twipsToPixelsX(layout.ton.left()), twipsToPixelsY(layout.ton.top())));
    // The timer is there to display a video's position, so it stays off for a picture.
    QVERIFY(!overview.Timer1->Enabled());
    for (int i = 0; i < 4; ++i)
        QVERIFY(!overview.Pic[i]->isEnabled());
    // The buttons lie above the bar's background.
    QCOMPARE(overview.childAt(overview.Command[0]->geometry().center()), overview.Command[0]);
    // childAt gives the topmost visible child at a point, disabled ones included. A background
    // lying on top would be found here in place of the field.
    QCOMPARE(overview.childAt(overview.Command[5]->geometry().center()), overview.Command[5]);

    // A picture wider than Pic3: full width, a third of its height, centred vertically.
    const QImage wide = overview.Pic3->Image();
    // 300 x 100 scaled to a width of 400 is 133 high and covers about 0.33 to 0.67 of the height,
    // so 0.3 and 0.7 must show the background. The point at x 0.02 shows that the full width is
    // used.
    QVERIFY(nearColour(colourAt(wide, 0.5, 0.5), Qt::red));
    QVERIFY(nearColour(colourAt(wide, 0.02, 0.5), Qt::red));
    QVERIFY(nearColour(colourAt(wide, 0.5, 0.3), DarkBlue, 8));
    QVERIFY(nearColour(colourAt(wide, 0.5, 0.7), DarkBlue, 8));

    // A double click on another thumbnail while the view is open does nothing.
    const qsizetype sent = m_fixture->mci->commands().size();
    doubleClick(1);
    QCOMPARE(CurrentPicture, 0);
    QCOMPARE(sentSince(*m_fixture->mci, sent), QStringList());
    QVERIFY(nearColour(colourAt(overview.Pic3->Image(), 0.5, 0.5), Qt::red));

    QTest::mouseClick(overview.Command[0], Qt::LeftButton);
    QVERIFY(!overview.enlargedShown());
    QVERIFY(!overview.Command[0]->isVisible());
    QVERIFY(!overview.Command[5]->isVisible());
    // Counted from before the ignored double click, so nothing but these two has been sent since.
    // Closing sends them for a picture too, with no video open.
    QCOMPARE(sentSince(*m_fixture->mci, sent), QStringList({"stop VIDEO", "close VIDEO"}));
    for (int i = 0; i < 4; ++i)
        QVERIFY(overview.Pic[i]->isEnabled());

    // Taller: full height, a third of the width, centred horizontally; the turned picture
    // stands upright, so it is taller too.
    for (const auto &[index, colour] : {std::pair{1, QColor(Qt::green)}, {2, QColor(Qt::blue)}}) {
        doubleClick(index);
        QCOMPARE(CurrentPicture, index);
        // 100 x 300 becomes 133 x 400 and covers about 0.33 to 0.67 of the width. Without its turn
        // c.jpg would be wide and low, and would fail at y 0.02.
        const QImage tall = overview.Pic3->Image();
        QVERIFY(nearColour(colourAt(tall, 0.5, 0.5), colour));
        QVERIFY(nearColour(colourAt(tall, 0.5, 0.02), colour));
        QVERIFY(nearColour(colourAt(tall, 0.3, 0.5), DarkBlue, 8));
        QVERIFY(nearColour(colourAt(tall, 0.7, 0.5), DarkBlue, 8));
        QTest::mouseClick(overview.Command[0], Qt::LeftButton);
    }
    // Near the box's shape: stretched over the whole of Pic3.
    doubleClick(3);
    // With its shape kept, 400 x 380 would leave 10 of the 400 pixels free above and below. The
    // points at 0.01 and 0.99 lie about 4 pixels from the edge and would then be dark blue.
    const QImage filled = overview.Pic3->Image();
    for (const QPointF at : {QPointF(0.01, 0.01), QPointF(0.99, 0.99), QPointF(0.5, 0.5)})
        QVERIFY(nearColour(colourAt(filled, at.x(), at.y()), Qt::yellow));
    // The edit menu's Mvor opens the view the same way, replacing the one that is open.
    CurrentPicture = 0;
    // ShowEnlarged takes the picture from CurrentPicture, which therefore has to be set first. The
    // view still shows d.jpg here, which filled Pic3 with yellow, so dark blue at y 0.3 proves the
    // change.
    ShowEnlarged();
    QVERIFY(nearColour(colourAt(overview.Pic3->Image(), 0.5, 0.3), DarkBlue, 8));
    QVERIFY(nearColour(colourAt(overview.Pic3->Image(), 0.5, 0.5), Qt::red));
}

// field is the text right after opening, clicks the text after each click. plainTip decides
// whether the field starts with a text; the first two rows show that the round of clicks is the
// same either way.
void EnlargedTest::pictureFieldAndClicks_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("plainTip");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("clicks"); // "date" and "name" stand for the picture's
    QTest::newRow("rich tooltip only: empty")
        << "Urlaub*P12" << false << "" << QStringList{"date", "name", "Urlaub", "date"};
    QTest::newRow("plain tooltip with subtitle and pause")
        << "Urlaub*P12" << true << "Urlaub" << QStringList{"date", "name", "Urlaub", "date"};
    QTest::newRow("plain tooltip without subtitle")
        << "*P12" << true << "" << QStringList{"date", "name", "date", "name"};
    // The field starts with the long date without a time. The round's date has the time added and
    // so differs from it, which is why the first click still gives the date and does not pass on
    // to the name.
    QTest::newRow("plain tooltip without settings: the long date")
        << "" << true << "longdate" << QStringList{"date", "name", "date"};
    QTest::newRow("ampersand shown as it is")
        << "Tom & Jerry" << true << "Tom & Jerry" << QStringList{"date", "name", "Tom & Jerry"};
}

void EnlargedTest::pictureFieldAndClicks()
{
    QFETCH(QString, settings);
    QFETCH(bool, plainTip);
    QFETCH(QString, field);
    QFETCH(QStringList, clicks);
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeTestJpeg(folder + "/Rom001.jpg", QSize(40, 30), Qt::red));
    QVERIFY(writeTestJpeg(folder + "/Rom002.jpg", QSize(40, 30), Qt::green));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    const QString path = Pictures[1].FilePath;
    Pictures[1].Settings = settings;
    if (plainTip)
        overview.setPlainTip(1);
    CurrentPicture = 1;
    // Starting from 0 shows that opening a picture sets the mode to 1. The first click then leads
    // on to 2, the date.
    InfoMode = 0;
    ShowEnlarged();
    QCOMPARE(InfoMode, 1);
    // Turns the words date, name and longdate of the rows into real texts, since the path and the
    // file's time are known only at this point. Other texts pass unchanged. The name is the file
    // name without folder and extension.
    const auto resolve = [&](const QString &text) {
        if (text == "date")
            return dateTextOf(path);
        if (text == "name")
            return QString("Rom002");
        if (text == "longdate")
            return formatDateTime(QFileInfo(path).lastModified(), DateStyle::LongDate);
        return text;
    };
    QPushButton *info = overview.Command[5];
    // A button takes a single & as the mark of a shortcut key and && as a plain ampersand, so Tom
    // & Jerry is held as Tom && Jerry. Undoing the doubling gives the text as the user sees it.
    QCOMPARE(info->text().replace("&&", "&"), resolve(field));
    for (const QString &click : clicks) {
        QTest::mouseClick(info, Qt::LeftButton);
        QCOMPARE(info->text().replace("&&", "&"), resolve(click));
        // The field must not keep the focus after a click; it goes back to the close button.
        QCOMPARE(overview.focusWidget(), overview.Command[0]);
        QCOMPARE(overview.ViewFile, path);
    }
}

// A file that can't be decoded still opens the view, which then shows its background alone and can
// be closed as usual.
void EnlargedTest::undecodablePicture()
{
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeBytes(folder + "/a.jpg", "not a picture"));
    QVERIFY(writeTestJpeg(folder + "/b.jpg", QSize(40, 30), Qt::green));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    Pictures[0].Settings = "Urlaub";
    overview.setPlainTip(0);
    doubleClick(0);
    QVERIFY(overview.enlargedShown());
    const QImage image = overview.Pic3->Image();
    for (const QPointF at : {QPointF(0.01, 0.01), QPointF(0.5, 0.5), QPointF(0.99, 0.99)})
        QVERIFY(nearColour(colourAt(image, at.x(), at.y()), DarkBlue, 3));
    // The settings hold the subtitle Urlaub, yet the field is empty: with the plain tip at 0 it
    // starts without a text.
    QCOMPARE(overview.Command[5]->text(), QString());
    QTest::mouseClick(overview.Command[0], Qt::LeftButton);
    QVERIFY(!overview.enlargedShown());
}

void EnlargedTest::transparentPictureOverTheViewsColour()
{
    const QString folder = m_fixture->makeFolder({});
    QImage picture(QSize(400, 400), QImage::Format_ARGB32);
    // The constructor leaves the pixels unset, so the image is filled before half of it is
    // painted. It is saved as PNG because JPEG has no transparency.
    picture.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so it no longer works on the image
    // when save is called.
    QPainter(&picture).fillRect(0, 0, 200, 400, Qt::red);
    QVERIFY(picture.save(folder + "/a.png"));
    QVERIFY(writeTestJpeg(folder + "/b.jpg", QSize(40, 30), Qt::green));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    doubleClick(0);
    QVERIFY(overview.enlargedShown());
    // A square picture fills the square Pic3 completely. The left half is red, and in the right
    // half the view's own colour has to come through, not black or white.
    const QImage image = overview.Pic3->Image();
    QVERIFY(nearColour(colourAt(image, 0.25, 0.5), Qt::red, 3));
    QVERIFY2(nearColour(colourAt(image, 0.75, 0.5), DarkBlue, 3),
             qPrintable(colourAt(image, 0.75, 0.5).name()));
    QTest::mouseClick(overview.Command[0], Qt::LeftButton);
}

void EnlargedTest::playerCommands()
{
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::red));
    // A phone's video plays in the view as an MPG does.
    QVERIFY(writeBytes(folder + "/b.mp4", "a video"));
    m_fixture->mci->setReply("where VIDEO source", "0 0 320 240");
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    // The reply has to be in place before the double click, since the length is asked for while
    // the video opens. 95400 ms gives the 95 checked below.
    m_fixture->mci->setReply("status VIDEO length", "95400");
    // Starting in mode 2 makes the first click on the field lead to 3, the name.
    InfoMode = 2;
    // Drops anything recorded while the overview opened, so that the list compared below begins
    // with the double click.
    m_fixture->mci->clear();
    doubleClick(1);
    const int pic3 = overview.Pic3->hWnd();
    const QSize size = overview.Pic3->size();
    // The order matters: a former VIDEO is closed before its alias is used again, the window is
    // placed after the open that creates it, and milliseconds are chosen before the length is
    // asked for. The sound is off before play. The space in front of put is part of the command
    // and is compared too.
    const QStringList opening = {
        "stop VIDEO",
        "close VIDEO",
        "open " + shortPath(folder + "/b.mp4") + " alias VIDEO parent " + QString::number(pic3) +
            " style child",
        "set VIDEO audio all off",
        QString(" put VIDEO window at 0 0 %1 %2").arg(size.width()).arg(size.height()),
        "set VIDEO time format milliseconds",
        "status VIDEO length",
        "play VIDEO",
    };
    // The thumbnail's drop on itself of the double click's first press sends nothing.
    QCOMPARE(m_fixture->mci->commands(), opening);
    QCOMPARE(VideoLength, QString("95"));
    QCOMPARE(InfoMode, 2); // a video leaves it as it was
    QVERIFY(overview.Timer1->Enabled());
    QCOMPARE(overview.Timer1->Interval(), 100);
    for (QPushButton *button : overview.Command)
        QVERIFY(button->isVisible());
    QVERIFY(overview.Ton->isVisible());
    QVERIFY(!overview.Ton->isChecked());
    // The tip names what a click would do, so it says "ein" while the sound is off.
    QCOMPARE(overview.Ton->toolTip(), QString("Ton ein"));

    // Button 1 goes to the start and stays there, which takes two commands. Button 3 sends play
    // without a from, so the video goes on at its current position, and button 2 pauses it.
    const struct
    {
        int button;
        QStringList sent;
    } clicks[] = {
        {1, {"play VIDEO from 0", "pause VIDEO"}},
        {3, {"play VIDEO"}},
        {2, {"pause VIDEO"}},
        {3, {"play VIDEO"}},
    };
    for (const auto &click : clicks) {
        m_fixture->mci->clear();
        // The focus is taken away first; otherwise the check below would pass even if the click
        // had not moved it.
        overview.Command[0]->clearFocus();
        QTest::mouseClick(overview.Command[click.button], Qt::LeftButton);
        QCOMPARE(m_fixture->mci->commands(), click.sent);
        QCOMPARE(overview.focusWidget(), overview.Command[0]);
    }
    // The bar's background does nothing.
    m_fixture->mci->clear();
    QTest::mouseClick(overview.Command[4], Qt::LeftButton);
    QCOMPARE(m_fixture->mci->commands(), QStringList());

    // The field's clicks go round; the round from the name back to the subtitle stops the
    // position display for good.
    Pictures[1].Settings = "Ferien*P05";
    // The position stays at 12300 ms for each query, so the caption after a tick can be predicted.
    m_fixture->mci->setReply("status VIDEO position", "12300");
    QTest::mouseClick(overview.Command[5], Qt::LeftButton); // 3: the name
    QCOMPARE(overview.Command[5]->text(), QString("b"));
    // Firing by hand spares the wait for a tick. It replaces the name by position and length:
    // 12300 and 95400 ms give 12.3/95 s, and the timer keeps running.
    overview.Timer1->fire();
    QCOMPARE(overview.Command[5]->text(), QString("12.3/95 s"));
    QVERIFY(overview.Timer1->Enabled());
    QTest::mouseClick(overview.Command[5], Qt::LeftButton); // 1: the subtitle
    QCOMPARE(overview.Command[5]->text(), QString("Ferien"));
    // Leaving mode 3 is what stops the timer; informationRound checks the same step as the value
    // stopsPositionDisplay.
    QVERIFY(!overview.Timer1->Enabled());

    m_fixture->mci->clear();
    QTest::mouseClick(overview.Command[0], Qt::LeftButton);
    QCOMPARE(m_fixture->mci->commands(), QStringList({"stop VIDEO", "close VIDEO"}));
    QVERIFY(!overview.enlargedShown());
    QVERIFY(!overview.Ton->isVisible());
    QVERIFY(!overview.Timer1->Enabled());
    QVERIFY(overview.Pic[1]->isEnabled());
}

// The position is 12300 ms in each row, while locale and length vary. 800 ms is a known length
// without a whole second, so nothing stands between the slash and the unit. 0 or an empty reply is
// an unknown length, and the slash goes as well.
void EnlargedTest::positionDisplay_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("field");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("decimal point") << english << "95400"
                                   << "12.3/95 s";
    QTest::newRow("decimal comma") << german << "95400"
                                   << "12/95 s";
    QTest::newRow("shorter than a second") << english << "800"
                                           << "12.3/ s";
    // A file that states no length: the position alone.
    QTest::newRow("length 0") << english << "0"
                              << "12.3 s";
    QTest::newRow("no length") << german << ""
                               << "12 s";
}

void EnlargedTest::positionDisplay()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, length);
    QFETCH(QString, field);
    // Set before the view opens, because the timer's ticks write the caption in the locale that is
    // current then.
    setNumberLocale(locale);
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::red));
    QVERIFY(writeBytes(folder + "/b.mpg", "a video"));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    m_fixture->mci->setReply("status VIDEO length", length);
    m_fixture->mci->setReply("status VIDEO position", "12300");
    doubleClick(1);
    // The display comes with the timer's own ticks.
    QTRY_COMPARE(overview.Command[5]->text(), field);
}

void EnlargedTest::tonKeepsItsState()
{
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::red));
    QVERIFY(writeBytes(folder + "/b.mpg", "a video"));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    QCheckBox *ton = overview.Ton;
    doubleClick(1);
    // The switch as drawn with the sound off, kept for comparison after it has been turned on and
    // off again.
    const QImage off = ton->grab().toImage();

    m_fixture->mci->clear();
    // The whole face is the switch: a tap near its right edge, far from a style's tick square.
    QTest::mouseClick(ton, Qt::LeftButton, {}, QPoint(ton->width() - 3, ton->height() / 2));
    QVERIFY(ton->isChecked());
    QCOMPARE(m_fixture->mci->commands(), QStringList({"set VIDEO audio all on"}));
    QCOMPARE(ton->toolTip(), QString("Ton aus"));
    QCOMPARE(overview.focusWidget(), overview.Command[0]);
    // The state has to show in the drawing too, not just in isChecked and the tooltip.
    QVERIFY(ton->grab().toImage() != off);

    // The next video starts with its sound on.
    QTest::mouseClick(overview.Command[0], Qt::LeftButton);
    m_fixture->mci->clear();
    doubleClick(1);
    QVERIFY(ton->isChecked());
    // The list is cut at play to check how the opening ends: with Ton on, the sound is switched on
    // after play, and nothing else follows.
    QCOMPARE(m_fixture->mci->commands().mid(m_fixture->mci->commands().indexOf("play VIDEO")),
             QStringList({"play VIDEO", "set VIDEO audio all on"}));

    m_fixture->mci->clear();
    QTest::mouseClick(ton, Qt::LeftButton, {}, QPoint(ton->width() - 3, ton->height() - 3));
    QVERIFY(!ton->isChecked());
    QCOMPARE(m_fixture->mci->commands(), QStringList({"set VIDEO audio all off"}));
    QCOMPARE(ton->toolTip(), QString("Ton ein"));
    // Equal pixel for pixel to the first image, so the two clicks leave no trace in the drawing.
    QCOMPARE(ton->grab().toImage(), off);
    QTest::mouseClick(overview.Command[0], Qt::LeftButton);
    m_fixture->mci->clear();
    doubleClick(1);
    // The reverse case: a switch turned off also keeps its state for the next video, which then
    // starts without sound.
    QVERIFY(!m_fixture->mci->commands().contains("set VIDEO audio all on"));
}

void EnlargedTest::realVideo()
{
    m_fixture->mci.reset(); // real media
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::red));
    // 4:3 in the square Pic3: fitted with bars above and below.
    QVERIFY(makeTestVideo(folder + "/b.mpg", 3.0, QSize(320, 240), true));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    // Empties the log, so that the check for errors at the end covers this playback alone.
    mciClearLog();
    doubleClick(1);
    QVERIFY(mciDeviceState("VIDEO").open);
    QVERIFY(!mciDeviceState("VIDEO").paused);
    QCOMPARE(VideoLength, QString("3"));
    // The position in front of the slash changes from tick to tick, so only the length at the end
    // is compared.
    QTRY_VERIFY(overview.Command[5]->text().endsWith("/3 s"));

    // Frames change in the view; the video keeps its shape.
    const auto frame = [&] { return overview.Pic3->grab().toImage(); };
    const QImage first = frame();
    // Each try grabs the view again; a frame that differs from the first shows that the video is
    // running.
    QTRY_VERIFY(frame() != first);
    const QImage shot = frame();
    QVERIFY(!nearColour(colourAt(shot, 0.5, 0.5), Qt::black, 20));
    // 4:3 in a square takes three quarters of the height and leaves an eighth free above and
    // below, so 0.05 and 0.95 lie outside the video. Both black and the view's dark blue are
    // accepted there.
    for (const double y : {0.05, 0.95})
        QVERIFY2(nearColour(colourAt(shot, 0.5, y), Qt::black, 12) ||
                     nearColour(colourAt(shot, 0.5, y), DarkBlue, 12),
                 qPrintable(colourAt(shot, 0.5, y).name()));

    // "<<" shows the start and stays there; ">" plays from the start.
    QTest::qWait(600);
    // The 600 ms before this click take the playback away from the start, so a position under 100
    // afterwards shows that the button went back.
    QTest::mouseClick(overview.Command[1], Qt::LeftButton);
    QTRY_VERIFY(mciDeviceState("VIDEO").paused);
    QString reply;
    // Sends the query on each call, so that QTRY_VERIFY gets a new value at each try. The reply
    // variable is shared with the checks further down.
    const auto position = [&reply] {
        mciSendString("status VIDEO position", &reply);
        return reply.toInt();
    };
    // The seek lands shortly after the command.
    QTRY_VERIFY(position() < 100);
    // A video that was still playing would pass 100 ms during this wait.
    QTest::qWait(300);
    mciSendString("status VIDEO position", &reply);
    QVERIFY2(reply.toInt() < 100, qPrintable(reply));
    QTest::mouseClick(overview.Command[3], Qt::LeftButton);
    QVERIFY(!mciDeviceState("VIDEO").paused);
    QTest::qWait(400);
    mciSendString("status VIDEO position", &reply);
    // More than 150 after a wait of 400 ms shows that the video runs again; the upper bound leaves
    // room for a slow machine.
    QVERIFY2(reply.toInt() > 150 && reply.toInt() < 1500, qPrintable(reply));

    QTest::mouseClick(overview.Command[0], Qt::LeftButton);
    QVERIFY(!mciDeviceState("VIDEO").open);
    // Closing has to remove the last frame from Pic3 as well as close the device.
    QVERIFY(!overview.Pic3->hasVideoFrame());
    QVERIFY2(mciLoggedErrors().isEmpty(), qPrintable(mciLoggedErrors().join('\n')));
}

void EnlargedTest::videoWithoutLength()
{
    m_fixture->mci.reset();
    // The decimal point is needed here: with a comma the field holds whole seconds, and a clip of
    // 1.5 s could not reach the 1.3 asked for at the end.
    setNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::red));
    // A bare MPEG-2 stream states no length; its length is known only once it has been read
    // to its end, which a small file may be before it has been opened.
    QVERIFY(makeColourMpeg2(folder + "/b.mpg", Qt::blue, Mpeg2Form::RawStream, 1.5));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    doubleClick(1);
    QVERIFY(mciDeviceState("VIDEO").open);
    // The position alone, or with the whole seconds of the real length: never an empty length.
    const QRegularExpression caption(R"(^(\d+(\.\d+)?)(/1)? s$)");
    // Reads the position out of the caption, or gives -1 for a caption of another form. "0.4 s"
    // and "0.4/1 s" match, "0.4/ s" does not; the 1 is the whole seconds of the clip's 1.5.
    const auto seconds = [&overview, &caption] {
        const QRegularExpressionMatch match = caption.match(overview.Command[5]->text());
        return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(seconds() > 0.2, qPrintable(overview.Command[5]->text()), 10000);
    // Once it has ended, the time of its last frame.
    QTRY_VERIFY_WITH_TIMEOUT(mciDeviceState("VIDEO").paused, 10000);
    // Three intervals of the 100 ms timer, time enough for the field to be written once more after
    // the end.
    QTest::qWait(300);
    QVERIFY2(seconds() > 1.3, qPrintable(overview.Command[5]->text()));
}

// The device can't be opened here, yet the view has to come up, take clicks and close as it does
// with a video that plays.
void EnlargedTest::videoThatCannotBeOpened()
{
    m_fixture->mci.reset();
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::red));
    QVERIFY(writeBytes(folder + "/b.mpg", "not a video"));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    doubleClick(1);
    QVERIFY(overview.enlargedShown());
    QCOMPARE(VideoLength, QString());
    // One tick by hand, and whatever the timer does by itself in the next 250 ms, must leave the
    // field empty.
    overview.Timer1->fire();
    QTest::qWait(250);
    QCOMPARE(overview.Command[5]->text(), QString());
    // The player buttons are clicked with no video open. Nothing is compared after these clicks,
    // but the view must still close normally below.
    for (int k : {1, 2, 3})
        QTest::mouseClick(overview.Command[k], Qt::LeftButton);
    QTest::mouseClick(overview.Command[0], Qt::LeftButton);
    QVERIFY(!overview.enlargedShown());
    QVERIFY(overview.Pic[1]->isEnabled());
}

void EnlargedTest::escClosesThePlayingVideo()
{
    m_fixture->mci.reset();
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::red));
    QVERIFY(makeTestVideo(folder + "/b.mpg", 3.0));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    doubleClick(1);
    QVERIFY(mciDeviceState("VIDEO").open);
    // Esc meant for the view closes the view alone; the next one leaves the overview.
    QTest::keyClick(overview.Command[0], Qt::Key_Escape);
    QVERIFY(overview.isVisible());
    QVERIFY(!overview.enlargedShown());
    // Esc has to do what the close button does: close the device, stop the timer and enable the
    // thumbnails again.
    QVERIFY(!mciDeviceState("VIDEO").open);
    QVERIFY(!overview.Timer1->Enabled());
    QVERIFY(overview.Pic[0]->isEnabled() && overview.Pic[1]->isEnabled());
    // With the view gone, the key goes to the overview itself and leads back to Form1.
    QTest::keyClick(&overview, Qt::Key_Escape);
    QVERIFY(!overview.isVisible());
    QVERIFY(Form1::instance().isVisible());

    // The next opening starts without a view.
    QVERIFY(m_fixture->open(folder));
    // Form2 is one shared instance, so anything left over from the closed view would show up at
    // this second opening.
    QVERIFY(!overview.enlargedShown());
    QVERIFY(overview.Pic[0]->isEnabled() && overview.Pic[1]->isEnabled());
}

void EnlargedTest::phoneVideoPlaysUpright_data()
{
    // The shared helper has to supply the columns rotation and codec, which the test fetches by
    // these names.
    addQuarterTurnRows();
}

void EnlargedTest::phoneVideoPlaysUpright()
{
    QFETCH(int, rotation);
    QFETCH(PhoneCodec, codec);
    m_fixture->mci.reset(); // real media
    const QString folder = m_fixture->makeFolder({});
    QVERIFY(writeTestJpeg(folder + "/a.jpg", QSize(40, 30), Qt::red));
    // Named as the lists want a video today; libmpv goes by the content.
    QVERIFY(makePhoneVideo(folder + "/b.mpg", rotation, codec, 3.0));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    mciClearLog();
    doubleClick(1);
    QVERIFY(mciDeviceState("VIDEO").open);
    // A frame may arrive some time after the double click has returned, so it is waited for before
    // the view is grabbed.
    QTRY_VERIFY(overview.Pic3->hasVideoFrame());
    // Upright and of the upright shape: fitted to the square view's height.
    const auto shown = [&overview] { return videoPart(overview.Pic3->grab().toImage()); };
    // An empty string means that nothing differs from the upright picture. Each try grabs again,
    // so a frame that isn't ready yet gets another chance.
    QTRY_COMPARE(uprightMismatch(shown(), shown().rect()), QString());
    const QImage frame = shown();
    // Upright, the video is 3:4, so in a view 400 pixels high it is 300 wide, a ratio of 0.75.
    // Lying on its side it would give about 1.33.
    QVERIFY2(std::abs(double(frame.width()) / frame.height() - 0.75) < 0.02,
             qPrintable(QStringLiteral("%1 x %2").arg(frame.width()).arg(frame.height())));
}

QTEST_MAIN(EnlargedTest)
#include "tst_enlarged.moc"
