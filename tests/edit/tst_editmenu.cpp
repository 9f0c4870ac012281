// SPDX-License-Identifier: GPL-3.0-or-later
// The edit menu over a real overview: its entries, choosing with either mouse button, locking
// and freeing with the ".hidden" file and the thumbnail, the deletion mark, the file date,
// choosing and running the external editor, and ending the editing with its restart.

#include "app/settingsfile.h"
#include "edit/filedates.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/filetimes.h"
#include "platform/profile.h"
#include "platform/properties.h"
#include "support/overviewfixture.h"

#include "overview/clstt.h"
#include "overview/musicpanel.h"
#include "overview/tiptext.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimeZone>

#include <cstdio>

namespace {

// Compares whole lines, so "b.jpg" is not found in a line "ab.jpg". A missing file counts as not
// listed.
bool listedInHidden(const QString &folder, const QString &name)
{
    QFile file(folder + "/.hidden");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(file.readAll()).split('\n').contains(name);
}

// Gives false for a tool that is missing, crashes, takes longer than 60 s or ends with a code
// other than 0.
[[nodiscard]] bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// With an empty `offset` the file gets a time without a zone, which the program reads as local
// time; the tests use both forms.
[[nodiscard]] bool setTakenTime(const QString &path, const QString &taken, const QString &offset)
{
    QStringList arguments{"-q", "-overwrite_original", "-DateTimeOriginal=" + taken};
    if (!offset.isEmpty())
        arguments << "-OffsetTimeOriginal=" + offset;
    return runTool("exiftool", arguments << path);
}

// The mnemonic letters of the menu's visible entries, lower case, in menu order.
QString mnemonics(const QMenu *menu)
{
    QString letters;
    for (const QAction *action : menu->actions()) {
        // Takes the letter after the first ampersand: "Bild &vergrößern" gives "v". Entries
        // without one, separators among them, give -1 and add nothing, and the length check keeps
        // an ampersand at the very end from reading past the text.
        const qsizetype at = action->text().indexOf('&');
        if (action->isVisible() && at >= 0 && at + 1 < action->text().size())
            letters += action->text().at(at + 1).toLower();
    }
    return letters;
}

} // namespace

// The tests share the single instances of Form1, Form2 and Form3 and globals such as EditorPath,
// Pictures and PictureCount, so what one test changes is still there for the next. A test that
// alters such state beyond its own overview puts it back, as deletionMark does with PictureCount.
class EditMenuTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this after each test and each data row, also after a failed or skipped one.
    // Tests that end without closing the overview rely on it; after the others it is a second
    // close, which must do no harm.
    void cleanup() { fixture().close(); }
    // QtTest runs the slots in the order of their declaration, so this one comes before the tests
    // that set an editor of their own.
    void editorAtStart();
    void entries();
    void lockAndFreeWithEitherButton_data();
    void lockAndFreeWithEitherButton();
    void freeSavesIntoTheCache();
    void lockOfANameHiddenCannotHold();
    void fileInformationAndMusic();
    void deletionMark_data();
    void deletionMark();
    void fileDate_data();
    void fileDate();
    void fileDateTakesTheTextsItOffers_data();
    void fileDateTakesTheTextsItOffers();
    void captureDates_data();
    void captureDates();
    void captureDatesReportWhatStays();
    void acceleratorOfCaptureDates();
    void chooseEditor_data();
    void chooseEditor();
    void runEditorKeepsTheDate();
    void editorThatDoesNotStart();
    void editorIsNotGivenNameThatIsNotUtf8();
    void endEditing_data();
    void endEditing();

private:
    // Filled by the constructor and not by a default member value. QTEST_MAIN creates the
    // QApplication before the test object, so the application exists by the time the fixture is
    // built.
    std::optional<OverviewFixture> m_fixture;
    // Does not check for a value: the constructor has filled the optional before QtTest calls a
    // slot.
    OverviewFixture &fixture() { return *m_fixture; }

public:
    EditMenuTest() { m_fixture.emplace(); }
};

// Checks what Reload makes of the editor named in the settings file: the path, whether the entry
// can be chosen, and its caption.
void EditMenuTest::editorAtStart()
{
    // A settings file naming a program that is not there: no editor. Then one that is.
    Form3 &edit = Form3::instance();
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    QVERIFY(
        WritePrivateProfileString("Prog", "Name", "/nicht/da/zeichnen", SettingsFileForWriting()));
    setCommandLine(folder + " P=5");
    // Reload reads the settings again within the same process. The path to the missing program is
    // dropped, so the entry is disabled and its caption names no program.
    Form1::instance().Reload();
    QCOMPARE(EditorPath, QString());
    QVERIFY(!edit.Mauf->isEnabled());
    QCOMPARE(edit.Mauf->text(), QString("Programm starten"));

    const QString editor = fixture().appDir.filePath("mal.prog");
    QVERIFY(writeScript(editor, "exit 0\n"));
    QVERIFY(WritePrivateProfileString("Prog", "Name", editor, SettingsFileForWriting()));
    // The second Reload has to replace the empty path of the first. The caption then takes the
    // file name without folder and suffix: mal.prog becomes «mal».
    Form1::instance().Reload();
    QCOMPARE(EditorPath, editor);
    QVERIFY(edit.Mauf->isEnabled());
    QCOMPARE(edit.Mauf->text(), QString("«mal» starten"));
}

// Pins the texts, their order and their mnemonics. A new or moved entry must be entered here as
// well, and its letter checked against the others.
void EditMenuTest::entries()
{
    Form3 &edit = Form3::instance();
    QStringList captions;
    // Separators have no text of their own and are written as "|", so that their places are
    // compared too.
    for (QAction *action : edit.Mform->actions())
        captions << (action->isSeparator() ? QString("|") : action->text());
    QCOMPARE(captions, QStringList({"Bild &vergrößern",
                                    "Bild &freigeben",
                                    "Bild &sperren",
                                    "Datei-&Info",
                                    "&Datum ändern",
                                    "&Aufnahmedatum übernehmen",
                                    "Bild &bearbeiten",
                                    QString(36, '-'),
                                    "&Titel / Pause / n.Effekt / Musik",
                                    "Bild-&Einstellungen anzeigen",
                                    "Bild &löschen",
                                    "Änderungen speichern",
                                    "|",
                                    "Musik bearbeiten",
                                    "Minibilder speichern",
                                    "Minibilder löschen",
                                    "|",
                                    "B&eenden (zurück)",
                                    "|",
                                    "Als &Video speichern …"}));
    QCOMPARE(edit.MbearMenu->actions(), (QList<QAction *>{edit.Mauf, edit.Mprog}));
    // The row of 36 dashes is an ordinary entry that is disabled, not a Qt separator, which is why
    // it stands in the list with its text.
    QVERIFY(!edit.Line1->isSeparator());
    QVERIFY(!edit.Line1->isEnabled());
    // The default entry is the one that ends the editing; endEditing chooses it.
    QCOMPARE(edit.Mform->defaultAction(), edit.Mab);
    QCOMPARE(edit.Mform->title(), QString("Menü"));
}

void EditMenuTest::lockAndFreeWithEitherButton_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
}

// Locks and frees the same picture, and checks after each step the ".hidden" file, the thumbnail
// and the two entries, which must agree. Both mouse buttons have to give the same result.
void EditMenuTest::lockAndFreeWithEitherButton()
{
    QFETCH(Qt::MouseButton, button);
    const QString folder =
        fixture().makeFolder({{"a.jpg", Qt::blue}, {"b.jpg", Qt::blue}}, QSize(400, 300));
    QVERIFY(fixture().open(folder));
    Form3 &edit = Form3::instance();
    Form2 &overview = Form2::instance();
    // Shows that the plain blue picture yields no points of the lock line, so that those counted
    // later come from the line.
    QCOMPARE(lockLinePoints(overview.Pic[1]->Image()), 0);

    QVERIFY(fixture().popUp(1));
    // Of the two entries just one can be chosen, according to the picture's present state.
    QVERIFY(edit.Msperr->isEnabled() && !edit.Mfrei->isEnabled());
    QVERIFY(fixture().choose(edit.Msperr, button));
    QVERIFY(listedInHidden(folder, "b.jpg"));
    QVERIFY(isHidden(folder + "/b.jpg"));
    QVERIFY(lockLinePoints(overview.Pic[1]->Image()) >= 17);
    // The neighbour's thumbnail stays without a line: the lock concerns the picture under the menu
    // alone.
    QCOMPARE(lockLinePoints(overview.Pic[0]->Image()), 0);
    // The entry goes off as soon as it has been carried out, before another pop-up sets the states
    // anew.
    QVERIFY(!edit.Msperr->isEnabled());

    // The next pop-up offers freeing, which takes the line and the entry away.
    QVERIFY(fixture().popUp(1));
    QVERIFY(!edit.Msperr->isEnabled() && edit.Mfrei->isEnabled());
    QVERIFY(fixture().choose(edit.Mfrei, button));
    QVERIFY(!isHidden(folder + "/b.jpg"));
    // b.jpg was the only name in it, so freeing removes the file instead of leaving an empty one
    // behind.
    QVERIFY(!QFile::exists(folder + "/.hidden"));
    QCOMPARE(lockLinePoints(overview.Pic[1]->Image()), 0);
    // The middle of the thumbnail is blue again: the picture itself is back, not merely an empty
    // cell without a line.
    QVERIFY(nearColour(overview.Pic[1]->Image().pixelColor(overview.Pic[1]->Image().width() / 2,
                                                           overview.Pic[1]->Image().height() / 2),
                       Qt::blue));
    QVERIFY(!edit.Mfrei->isEnabled());
    // Freeing does not create the cache folder where there was none. freeSavesIntoTheCache covers
    // a folder that has one.
    QVERIFY(!QDir(folder + "/Mini").exists());
    fixture().close();
}

void EditMenuTest::freeSavesIntoTheCache()
{
    const QString folder =
        fixture().makeFolder({{"a.jpg", Qt::green}, {"b.jpg", Qt::green}}, QSize(400, 300));
    // Locked before the overview opens, so the line is drawn while the thumbnails are built and
    // not by the menu entry.
    QVERIFY(setHidden(folder + "/a.jpg", true));
    // An empty folder is enough: its presence decides that freeing saves the new thumbnail.
    QVERIFY(QDir().mkpath(folder + "/Mini"));
    QVERIFY(fixture().open(folder));
    Form2 &overview = Form2::instance();
    QVERIFY(lockLinePoints(overview.Pic[0]->Image()) >= 17);
    QVERIFY(fixture().popUp(0));
    QVERIFY(fixture().choose(Form3::instance().Mfrei));
    const QImage saved(folder + "/Mini/a.bmp");
    QVERIFY(!saved.isNull());
    // The bitmap has the cell's size in device pixels, so on a scaled screen it is larger than the
    // cell's logical size.
    QCOMPARE(saved.size(), overview.cellDevicePixels());
    // The saved bitmap must be the picture without its line, or the cache would go on showing the
    // picture as locked.
    QCOMPARE(lockLinePoints(saved), 0);
    QVERIFY(nearColour(saved.pixelColor(saved.width() / 2, saved.height() / 2), Qt::green));
    // Only the freed picture's bitmap: the cache was not in use.
    QCOMPARE(QDir(folder + "/Mini").entryList(QDir::Files), QStringList{"a.bmp"});
    fixture().close();
}

// The ".hidden" file holds one name to a line, so "b\nc.jpg" would turn into two entries, "b" and
// "c.jpg", and hide the wrong files. The lock has to be refused with a message and leave the state
// as it was.
void EditMenuTest::lockOfANameHiddenCannotHold()
{
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b\nc.jpg", Qt::red}});
    QVERIFY(fixture().open(folder));
    Form3 &edit = Form3::instance();
    DialogScript dialogs;
    // Looks the picture up instead of assuming where a name with a line break is sorted.
    const int index = Pictures[0].FilePath.endsWith("b\nc.jpg") ? 0 : 1;
    QVERIFY(fixture().popUp(index));
    QVERIFY(fixture().choose(edit.Msperr));
    QCOMPARE(dialogs.requests(DialogRequest::Message).size(), 1);
    QVERIFY(dialogs.requests()[0].prompt.startsWith("Das Bild kann nicht gesperrt werden:"));
    QVERIFY(!isHidden(Pictures[index].FilePath));
    QVERIFY(!QFile::exists(folder + "/.hidden"));
    QCOMPARE(lockLinePoints(Form2::instance().Pic[index]->Image()), 0);
    // Stays enabled, because the picture is still free.
    QVERIFY(edit.Msperr->isEnabled());
    fixture().close();
}

void EditMenuTest::fileInformationAndMusic()
{
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    // One byte is enough, as the entry depends on the file being there and the test plays nothing.
    QVERIFY(writeBytes(folder + "/01 Sommer.mp3", "x"));
    QVERIFY(fixture().open(folder));
    Form3 &edit = Form3::instance();
    // The music panel, offered because the folder holds an MP3 file.
    QVERIFY(fixture().popUp(0));
    QVERIFY(edit.Mmusi->isEnabled());
    QVERIFY(!Form2::instance().Music->isShown());
    QVERIFY(fixture().choose(edit.Mmusi));
    QVERIFY(Form2::instance().Music->isShown());
    Form2::instance().Music->CAN_Click();
    // Without a file manager on a session bus: our own properties window, no keystrokes.
    if (fileManagerOffersProperties())
        QSKIP("a file manager shows the properties here");
    QVERIFY(fixture().popUp(1));
    QVERIFY(fixture().choose(edit.Minf, Qt::RightButton));
    QDialog *properties = nullptr;
    // Looks again and again until a visible dialog is among the top-level windows, since the
    // window need not be there when choose returns. The assignment keeps the dialog found for the
    // checks below.
    QTRY_VERIFY((properties = [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
                return dialog;
        return static_cast<QDialog *>(nullptr);
    }()));
    // The label is found by its object name, so renaming it in the properties window breaks this
    // test.
    const auto *name = properties->findChild<QLabel *>("name");
    QVERIFY(name);
    QVERIFY(name->text().contains("b.jpg"));
    properties->close();
}

void EditMenuTest::deletionMark_data()
{
    QTest::addColumn<int>("pictures");
    QTest::newRow("two pictures") << 2;
    QTest::newRow("the only picture") << 1;
}

// Marks the second picture for deletion and checks the drawing pixel by pixel. With a single
// picture the same choice must change neither the settings, nor the thumbnail, nor the entries.
void EditMenuTest::deletionMark()
{
    QFETCH(int, pictures);
    const QString folder =
        fixture().makeFolder({{"a.jpg", Qt::white}, {"b.jpg", Qt::white}}, QSize(400, 300));
    QVERIFY(fixture().open(folder));
    Form3 &edit = Form3::instance();
    Form2 &overview = Form2::instance();
    // Settings of its own show that the mark replaces the whole text instead of being added to it.
    Pictures[1].Settings = "Strand *P=5";
    QVERIFY(fixture().popUp(1));
    // The starting point: the thumbnails can be saved and there are no changes to save. The mark
    // turns both round.
    QVERIFY(edit.Mmin->isEnabled() && !edit.Msav->isEnabled());
    const QImage before = overview.Pic[1]->Image();
    // The overview always has two files or more; a folder of one stands in by its count.
    PictureCount = pictures;
    QVERIFY(fixture().choose(edit.Mdel));
    // Put back before anything else reads it, as the overview really holds two pictures.
    PictureCount = 2;
    const QImage after = overview.Pic[1]->Image();
    if (pictures == 1) {
        QCOMPARE(after, before);
        QCOMPARE(Pictures[1].Settings, QString("Strand *P=5"));
        QVERIFY(edit.Mmin->isEnabled() && !edit.Msav->isEnabled());
        fixture().close();
        return;
    }
    QCOMPARE(Pictures[1].Settings, QString(DeletionMark));
    QVERIFY(edit.Msav->isEnabled());
    QVERIFY(!edit.Mmin->isEnabled());
    // Every second pixel row dark blue, the others still the picture's white.
    const qreal dpr = after.devicePixelRatio();
    // The column lies a quarter from the left, so the diagonal from the lower left corner crosses
    // it at three quarters of the height; the rows near there are passed over below.
    const int x = after.width() / 4;
    // Goes from one dark row to the next, 0, 2, 4 and so on. The bound of height - 1 keeps the row
    // after it inside the image.
    for (int row = 0; row < overview.Pic[1]->height() - 1; row += 2) {
        // Turns logical rows into device rows. At a ratio of 2, row 4 is read at 8 and the row
        // after it at 10.
        const int y = int(row * dpr);
        const int next = int((row + 1) * dpr);
        // The red line crosses the column about three quarters down.
        if (std::abs(row - overview.Pic[1]->height() * 3 / 4) < 4)
            continue;
        QVERIFY2(nearColour(after.pixelColor(x, y), QColor(0, 0, 64), 10),
                 qPrintable(QString::number(row)));
        // Compared exactly with the image from before, without tolerance: the rows between the
        // dark ones must not be touched at all.
        QVERIFY2(after.pixelColor(x, next) == before.pixelColor(x, next),
                 qPrintable(QString::number(row + 1)));
    }
    // The red line from the lower left to the upper right corner.
    QVERIFY(countColour(after, QRect(after.width() / 2 - 3, after.height() / 2 - 3, 7, 7),
                        QColor(255, 0, 0), 60) > 0);
    // A marked picture offers nothing that changes it.
    QVERIFY(fixture().popUp(1));
    // Lock and free are both off here, though one of them can be chosen for a picture without the
    // mark.
    for (QAction *action : {edit.Mdel, edit.Munt, edit.Msperr, edit.Mfrei})
        QVERIFY(!action->isEnabled());
    fixture().close();
}

// Both accepted rows mean the same moment, 24.12.2003 18:30:00. The empty answer stands for
// Cancel; the other refused rows each break one rule of the text.
void EditMenuTest::fileDate_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("date and time") << "24.12.2003 18:30:00" << true;
    QTest::newRow("short year, no seconds") << "24.12.03 18:30" << true;
    QTest::newRow("cancel") << "" << false;
    QTest::newRow("no blank") << "24.12.2003" << false;
    QTest::newRow("a word") << "gestern" << false;
    QTest::newRow("no such day") << "31.02.2003 10:00:00" << false;
    QTest::newRow("no such hour") << "24.12.2003 25:00:00" << false;
}

// Gives the date box an answer and follows it through: an accepted one changes the file, the
// tooltip and the kept time record, a refused one changes none of the file's date and tooltip.
void EditMenuTest::fileDate()
{
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    const QString path = folder + "/b.jpg";
    const QDateTime old(QDate(2020, 5, 1), QTime(9, 15, 42));
    QVERIFY(setFileTimes(path, old, old));
    QVERIFY(fixture().open(folder));
    Form2 &overview = Form2::instance();
    DialogScript dialogs;
    dialogs.answerInput(answer);
    QVERIFY(fixture().popUp(1));
    // Read after the pop-up, because the press on the thumbnail already replaces its tooltip;
    // taken earlier it would differ even when the date stays.
    const QString tipBefore = overview.Pic[1]->toolTip();
    QVERIFY(fixture().choose(Form3::instance().Mdate));
    // value(0) gives an empty request when no box appeared, so the comparisons below fail instead
    // of reading past the list.
    const DialogRequest asked = dialogs.requests(DialogRequest::Input).value(0);
    QCOMPARE(asked.title, "  " + path);
    QCOMPARE(asked.defaultText, QString("01.05.2020 09:15:42"));
    QVERIFY(asked.prompt.endsWith("\r\rDatei-Datum ändern :"));
    // The prompt's lines are separated by \r, and the first must itself be a date and time that
    // the program can read.
    QVERIFY(readDateTime(asked.prompt.section('\r', 0, 0)).has_value());
    const FileTimes times = *readFileTimes(path);
    const QList<DialogRequest> messages = dialogs.requests(DialogRequest::Message);
    if (!accepted) {
        QCOMPARE(times.lastWriteTime, old);
        QCOMPARE(overview.Pic[1]->toolTip(), tipBefore);
        // Cancel is silent, while a text that is not a date brings exactly one message.
        QCOMPARE(messages.size(), answer.isEmpty() ? 0 : 1);
        fixture().close();
        return;
    }
    QVERIFY(messages.isEmpty());
    const QDateTime set(QDate(2003, 12, 24), QTime(18, 30));
    QCOMPARE(times.lastWriteTime, set);
    // The access time is not taken from the answer but set to the present.
    QVERIFY(qAbs(times.lastAccessTime.secsTo(QDateTime::currentDateTime())) < 5);
    QCOMPARE(overview.Pic[1]->toolTip(), QString("24.12.2003 18:30:00"));
    // The record of file times has to follow as well; otherwise it would still hold the old date
    // after the change.
    QCOMPARE(fileDateText(fileTimeToDateTime(fileTimeRecord().lastWrite)),
             QString("24.12.2003 18:30:00"));
    fixture().close();
}

void EditMenuTest::fileDateTakesTheTextsItOffers_data()
{
    QTest::addColumn<QLocale>("locale");
    // The C locale's short date holds blanks ("1 May 2020"), the American long time one
    // ("9:15:42 PM").
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
}

// Each text the program shows the user as a date must also be accepted as an answer: the default
// of the box, the present date in its prompt and the example in the refusal. The locales differ in
// blanks and in the order of the parts.
void EditMenuTest::fileDateTakesTheTextsItOffers()
{
    QFETCH(QLocale, locale);
    setDateLocale(locale);
    // The other tests expect German dates, so the locale goes back even when a check ends this
    // test early.
    const auto german =
        qScopeGuard([] { setDateLocale(QLocale(QLocale::German, QLocale::Germany)); });
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    const QString path = folder + "/b.jpg";
    // An evening hour, 21:15:42, which the American form writes as 9:15:42 PM: losing the PM would
    // move the file by twelve hours.
    const QDateTime old(QDate(2020, 5, 1), QTime(21, 15, 42));
    QVERIFY(setFileTimes(path, old, old));
    QVERIFY(fixture().open(folder));
    DialogScript dialogs;
    // The answer has to be queued before the entry is chosen, since the box opens and is answered
    // while choose is still running.
    const auto changeDate = [&](const QString &answer) {
        dialogs.answerInput(answer);
        return fixture().popUp(1) && fixture().choose(Form3::instance().Mdate);
    };

    // The default text as it is offered, taken unchanged; the present date of the prompt reads
    // back too.
    const QString offered = formatDateTime(old, DateStyle::GeneralDate);
    QVERIFY(changeDate(offered));
    const DialogRequest asked = dialogs.requests(DialogRequest::Input).value(0);
    QCOMPARE(asked.defaultText, offered);
    QVERIFY(dialogs.requests(DialogRequest::Message).isEmpty());
    FileTimes times = *readFileTimes(path);
    // Taking the offered text unchanged gives the same second again; nothing is lost between
    // writing and reading it.
    QCOMPARE(times.lastWriteTime, old);
    QVERIFY(qAbs(times.lastAccessTime.secsTo(QDateTime::currentDateTime())) < 5);
    QVERIFY(readDateAndTime(asked.prompt.section('\r', 0, 0)).has_value());

    // The example of the box that refuses a text.
    QVERIFY(changeDate("gestern"));
    // The first refusal of this test. The count stays at 1 further down, which shows that the
    // example was taken without a second one.
    QCOMPARE(dialogs.requests(DialogRequest::Message).size(), 1);
    // The example stands in the last line of the refusal and is fed back as it is, so a change to
    // that message has to keep it there.
    const QString example =
        promptLines(dialogs.requests(DialogRequest::Message).value(0).prompt).last();
    QVERIFY(changeDate(example));
    QCOMPARE(dialogs.requests(DialogRequest::Message).size(), 1);
    const QDateTime christmas(QDate(2003, 12, 24), QTime(18, 30));
    times = *readFileTimes(path);
    QCOMPARE(times.lastWriteTime, christmas);
    QCOMPARE(Form2::instance().Pic[1]->toolTip(),
             formatDateTime(christmas, DateStyle::ShortDate) + ' ' +
                 formatDateTime(christmas, DateStyle::LongTime));
    fixture().close();
}

void EditMenuTest::captureDates_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fromBackground");
    QTest::newRow("yes, from a thumbnail") << int(vbYes) << false;
    QTest::newRow("yes, from the background") << int(vbYes) << true;
    QTest::newRow("no") << int(vbNo) << false;
}

// Three pictures, two with a capture time. The question must name the right number, a yes dates
// just those two, a no dates none, and the tooltips agree with the files afterwards without
// reopening the overview.
void EditMenuTest::captureDates()
{
    QFETCH(int, answer);
    QFETCH(bool, fromBackground);
    const QString folder =
        fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}, {"c.jpg", Qt::green}});
    // a.jpg has a time with an offset and b.jpg one without, which counts as local time; c.jpg has
    // none.
    QVERIFY(setTakenTime(folder + "/a.jpg", "2026:07:14 18:30:05", "+02:00"));
    QVERIFY(setTakenTime(folder + "/b.jpg", "2025:12:24 09:15:00", ""));
    const QDateTime copied(QDate(2027, 1, 4), QTime(10, 0));
    QByteArray before[3];
    for (int i = 0; i < 3; ++i) {
        const QString path = folder + "/" + QChar('a' + i) + ".jpg";
        // Done after exiftool, which rewrites the files and so changes their dates and bytes. The
        // digest is taken from the finished file for the same reason.
        QVERIFY(setFileTimes(path, copied, copied));
        before[i] = fileDigest(path);
    }
    QVERIFY(fixture().open(folder));
    Form2 &overview = Form2::instance();
    Form3 &edit = Form3::instance();
    // b's tooltip is the plain one after a press, a's and c's the rich ones.
    QVERIFY(fixture().popUp(1));
    if (fromBackground) {
        // The menu of the thumbnail is closed first, so that the check for a visible menu below
        // can only be met by the click on the background.
        edit.Mform->hide();
        // Five pixels from the right and upper edges, where no thumbnail lies.
        QTest::mouseClick(&overview, Qt::RightButton, {}, QPoint(overview.width() - 5, 5));
        QTRY_VERIFY(edit.Mform->isVisible());
        // The entry for a single file's date is missing here, which tells this menu from that of a
        // thumbnail.
        QVERIFY(!edit.Mdate->isVisible());
    }
    QVERIFY(edit.Mcapt->isVisible());
    DialogScript dialogs;
    dialogs.answerMessage(answer);
    QVERIFY(fixture().choose(edit.Mcapt));
    const QList<DialogRequest> asked = dialogs.requests(DialogRequest::Message);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].prompt, QString("2 Dateien erhalten ihr Aufnahmedatum. Fortfahren?"));
    // The default is Yes, so Return alone starts the change.
    QCOMPARE(asked[0].buttons, int(vbYesNo | vbQuestion | vbDefaultButton1));
    QCOMPARE(asked[0].title, QString(" Aufnahmedatum übernehmen"));
    // The third value is the date the files already had: c.jpg keeps it even after a yes.
    const QDateTime taken[] = {QDateTime(QDate(2026, 7, 14), QTime(18, 30, 5), QTimeZone(7200)),
                               QDateTime(QDate(2025, 12, 24), QTime(9, 15)), copied};
    for (int i = 0; i < 3; ++i) {
        const QString path = folder + "/" + QChar('a' + i) + ".jpg";
        const QDateTime expected = answer == vbYes ? taken[i] : copied;
        // Compares instants, because a.jpg's expected time has an offset of +02:00 while the
        // file's time may be given in another zone.
        QCOMPARE(readFileTimes(path)->lastWriteTime.toMSecsSinceEpoch(),
                 expected.toMSecsSinceEpoch());
        QCOMPARE(fileDigest(path), before[i]);
    }
    // The tips follow at once: a's rich one and b's plain one.
    const QDateTime a = (answer == vbYes ? taken[0] : copied).toLocalTime();
    QVERIFY2(overview.Tips->ToolText(overview.Pic[0]).contains(changeDateText(a)),
             qPrintable(overview.Tips->ToolText(overview.Pic[0])));
    const QDateTime b = (answer == vbYes ? taken[1] : copied).toLocalTime();
    QCOMPARE(overview.Pic[1]->toolTip(), plainTipText(b, QString()));
    fixture().close();
}

void EditMenuTest::captureDatesReportWhatStays()
{
    // A link to a picture on a read-only file system: its date cannot change, the other's does.
    QTemporaryDir elsewhere;
    QTemporaryDir view;
    const QString source = elsewhere.filePath("source");
    QVERIFY(QDir().mkpath(source));
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    QVERIFY(setTakenTime(folder + "/a.jpg", "2026:07:14 18:30:05", ""));
    // Copied after exiftool has written the date, so that c.jpg has the same capture time and is
    // counted in the question.
    QVERIFY(QFile::copy(folder + "/a.jpg", source + "/c.jpg"));
    // The last argument asks for a read-only view of the folder, through which the file can be
    // read but not dated.
    if (!bindMount(source, view.path(), true))
        QSKIP("bindfs with /dev/fuse and root rights is needed for a read-only file system");
    // Declared after the temporary folders and therefore run before they are removed, so the view
    // is no longer mounted when its folder is deleted.
    const auto unmount = qScopeGuard([&] { unmountFuse(view.path()); });
    // The link lies in the opened folder, but its target is on the read-only view. Setting the
    // date through the link fails there.
    QVERIFY(QFile::link(view.filePath("c.jpg"), folder + "/c.jpg"));
    QVERIFY(fixture().open(folder));
    QVERIFY(fixture().popUp(0));
    DialogScript dialogs;
    QVERIFY(fixture().choose(Form3::instance().Mcapt));
    const QList<DialogRequest> asked = dialogs.requests(DialogRequest::Message);
    // The question comes first and the report second. b.jpg has no capture time and appears in
    // neither: the 2 files are a.jpg and c.jpg.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].prompt, QString("2 Dateien erhalten ihr Aufnahmedatum. Fortfahren?"));
    // Names the file as it is called in the opened folder, without the path of the link's target.
    QCOMPARE(asked[1].prompt, QString("Das Datum dieser Datei lässt sich nicht ändern:\rc.jpg"));
    QCOMPARE(asked[1].buttons, int(vbExclamation));
    // The failure of c.jpg does not keep a.jpg from getting its date.
    QCOMPARE(readFileTimes(folder + "/a.jpg")->lastWriteTime,
             QDateTime(QDate(2026, 7, 14), QTime(18, 30, 5)));
    fixture().close();
}

void EditMenuTest::acceleratorOfCaptureDates()
{
    // "A" belongs to the capture dates alone, on a thumbnail and on the background.
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    QVERIFY(fixture().open(folder));
    Form3 &edit = Form3::instance();
    QVERIFY(fixture().popUp(0));
    // Exactly one: if two visible entries shared the letter, pressing it would only move the
    // selection between them instead of carrying one out.
    QCOMPARE(mnemonics(edit.Mform).count('a'), 1);
    edit.Mform->hide();
    Form2 &overview = Form2::instance();
    QTest::mouseClick(&overview, Qt::RightButton, {}, QPoint(overview.width() - 5, 5));
    QTRY_VERIFY(edit.Mform->isVisible());
    QVERIFY(edit.Mcapt->isVisible());
    QCOMPARE(mnemonics(edit.Mform).count('a'), 1);
    fixture().close();
}

// Each answer that is refused costs one beep and brings the box again, so the beeps equal the
// answers that were neither accepted nor a cancel.
void EditMenuTest::chooseEditor_data()
{
    QTest::addColumn<QStringList>("answers"); // with "{editor}" for the script's path
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<int>("beeps");
    QTest::newRow("plain path") << QStringList{"{editor}"} << true << 0;
    QTest::newRow("quoted path") << QStringList{"\"{editor}\""} << true << 0;
    QTest::newRow("missing, then good") << QStringList{"/nicht/da", "{editor}"} << true << 1;
    QTest::newRow("not a program, then cancel") << QStringList{"{plain}", ""} << false << 1;
    QTest::newRow("cancel") << QStringList{""} << false << 0;
}

// Answers the box for the editor's path, where needed several times, and checks that an accepted
// path is kept, saved and used at once, and that a cancel leaves all as it was.
void EditMenuTest::chooseEditor()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, chosen);
    QFETCH(int, beeps);
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    // The name holds a blank and a number, so a path split at blanks or a caption cut too early
    // would show.
    const QString editor =
        fixture().root.filePath(QString("Zeichner %1.bin").arg(fixture().folders));
    QVERIFY(writeScript(editor, "exit 0\n"));
    // An existing file that is no program: being there is not enough for a path to be accepted.
    const QString plain = folder + "/notiz.txt";
    QVERIFY(writeBytes(plain, "text"));
    QVERIFY(fixture().open(folder));
    Form3 &edit = Form3::instance();
    const QString before = EditorPath;
    const QString captionBefore = edit.Mauf->text();
    // Empties the recorder, so that the runs counted below are those of this choice alone.
    fixture().process->clear();
    fixture().beeps = 0;
    DialogScript dialogs;
    // Takes a copy of each answer because replace changes the string it is called on.
    for (QString answer : answers)
        dialogs.answerInput(answer.replace("{editor}", editor).replace("{plain}", plain));
    QVERIFY(fixture().popUp(1));
    edit.Mprog->trigger();
    QVERIFY(Form2::instance().isVisible());
    const QList<DialogRequest> asked = dialogs.requests(DialogRequest::Input);
    QCOMPARE(asked.size(), answers.size());
    QCOMPARE(asked[0].title, QString("  Bearbeiten"));
    QCOMPARE(asked[0].prompt.split('\r'),
             QStringList({"Programm zum Bearbeiten der Bilder", " (vollständiger Pfad)", "",
                          "Mit rechter Maustaste Eigenschaften des gewünschten",
                          "Programms anzeigen und Ziel mit kopieren (Strg-c)",
                          "und einfügen (Strg-v) übernehmen"}));
    QCOMPARE(asked[0].defaultText, before);
    // After a refusal the box offers "?" instead of the path it began with.
    if (asked.size() > 1)
        QCOMPARE(asked[1].defaultText, QString("?"));
    QCOMPARE(fixture().beeps, beeps);
    if (!chosen) {
        // The refused answers before the cancel must not have left a trace either, and no program
        // was run.
        QCOMPARE(EditorPath, before);
        QCOMPARE(edit.Mauf->text(), captionBefore);
        QVERIFY(fixture().process->runs().isEmpty());
        fixture().close();
        return;
    }
    QCOMPARE(EditorPath, editor);
    // Just the suffix .bin is left out; the blank and the number stay in the caption.
    QCOMPARE(edit.Mauf->text(), QString("«Zeichner %1» starten").arg(fixture().folders));
    QVERIFY(edit.Mauf->isEnabled());
    // Reads the settings file itself: the choice has to outlast this process.
    QCOMPARE(GetPrivateProfileString("Prog", "Name", "", 4096, SettingsFile()), editor);
    // The chosen program edits the current picture at once, its path one argument.
    QCOMPARE(fixture().process->runs().size(), 1);
    QCOMPARE(fixture().process->runs()[0].program, editor);
    QCOMPARE(fixture().process->runs()[0].argument, folder + "/b.jpg");
    fixture().close();
}

// Runs a real script as the editor. While it works the program has to keep handling events but
// ignore the user's input; afterwards the file has its old date and new contents, and the
// thumbnail shows the new picture.
void EditMenuTest::runEditorKeepsTheDate()
{
    const QString folder =
        fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}}, QSize(400, 300));
    const QString path = folder + "/b.jpg";
    const QString green = fixture().root.filePath("green.jpg");
    QVERIFY(writeTestJpeg(green, QSize(400, 300), Qt::green));
    // The 456 ms show how exact the date is after the editing: it comes back in whole seconds.
    const QDateTime taken(QDate(2019, 7, 14), QTime(11, 22, 33, 456));
    QVERIFY(setFileTimes(path, taken, taken));
    QVERIFY(QDir().mkpath(folder + "/Mini"));
    // Stands for a cached bitmap of the old picture. It has to go, or a later overview could show
    // the picture from before the editing.
    QVERIFY(writeBytes(folder + "/Mini/b.bmp", "BM"));
    // The stand-in editor takes its time, then saves a green picture over the file.
    const QString editor = fixture().root.filePath("editor.sh");
    // The script gets the picture as its first argument and overwrites it. The quotes around $1
    // keep a path with blanks in one piece.
    QVERIFY(writeScript(editor, "sleep 0.4\ncat '" + green.toUtf8() + "' > \"$1\"\n"));
    QVERIFY(fixture().open(folder));
    Form3 &edit = Form3::instance();
    Form2 &overview = Form2::instance();
    edit.setEditor(editor);
    QVERIFY(fixture().popUp(1));
    edit.Mform->hide();

    // The real program runs: no recorder. While it runs, a timer still fires, and Esc on the
    // overview (which would leave it) is dropped.
    fixture().process.reset();
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    // Fires after 150 ms, well within the 400 ms the script sleeps, so both the key and the click
    // arrive while the editor is running.
    QTimer::singleShot(150, this, [&overview] {
        QTest::keyClick(&overview, Qt::Key_Escape);
        // A right click opens the edit menu at other times; that the menu is not visible
        // afterwards shows that it was dropped.
        QTest::mouseClick(overview.Pic[0], Qt::RightButton);
    });
    QElapsedTimer clock;
    clock.start();
    // Returns only when the editor has ended, though events are handled meanwhile; the time it
    // takes is measured for that reason.
    edit.Mauf->trigger();
    const qint64 waited = clock.elapsed();
    // Put back before the first check that could end the test, so that later tests find a recorder
    // and do not start real programs.
    fixture().process.emplace();
    QVERIFY2(waited >= 400, "returned before the editor ended");
    // A tick every 20 ms gives about 20 in 400 ms; half of them are enough, so that a busy machine
    // does not fail the test.
    QVERIFY2(ticks >= 10, qPrintable(QString("%1 timer ticks while waiting").arg(ticks)));
    QVERIFY(overview.isVisible());
    QCOMPARE(overview.BuildDone, 1);
    QVERIFY(!edit.Mform->isVisible());

    const FileTimes times = *readFileTimes(path);
    QCOMPARE(times.lastWriteTime, taken.addMSecs(-456));
    // The editor's result is kept byte for byte; only the date is set back.
    QCOMPARE(readBytes(path), readBytes(green));
    QVERIFY(!QFile::exists(folder + "/Mini/b.bmp"));
    const QImage thumbnail = overview.Pic[1]->Image();
    QVERIFY(
        nearColour(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2), Qt::green));
    fixture().close();
}

void EditMenuTest::editorThatDoesNotStart()
{
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    const QString path = folder + "/a.jpg";
    const QDateTime taken(QDate(2018, 2, 3), QTime(4, 5, 6));
    QVERIFY(setFileTimes(path, taken, taken));
    QVERIFY(fixture().open(folder));
    Form3 &edit = Form3::instance();
    const QString editor = fixture().root.filePath("weg.sh");
    QVERIFY(writeScript(editor, "exit 0\n"));
    edit.setEditor(editor);
    // The script exists and could run, so the path passes as an editor; the recorder reports the
    // start as failed, which is the case wanted here.
    fixture().process->onRun([](const ProcessRecorder::Run &) { return false; });
    DialogScript dialogs;
    QVERIFY(fixture().popUp(0));
    edit.Mform->hide();
    edit.Mauf->trigger();
    // Takes the failing answer away at once, before a check can end the test and leave it to the
    // following ones.
    fixture().process->onRun({});
    // The overview comes back, the thumbnail and the date are as they were, and the user is told.
    QVERIFY(Form2::instance().isVisible());
    QCOMPARE(readFileTimes(path)->lastWriteTime, taken);
    const QImage thumbnail = Form2::instance().Pic[0]->Image();
    QVERIFY(
        nearColour(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2), Qt::red));
    QCOMPARE(dialogs.requests(DialogRequest::Message).size(), 1);
    QVERIFY(dialogs.requests()[0].prompt.contains(editor));
}

// The editor would get the name with the replacement character, another file's name.
void EditMenuTest::editorIsNotGivenNameThatIsNotUtf8()
{
    const QString folder = fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
    // The byte E9 is é in Latin-1 but not valid UTF-8 when a dot follows it. The path is built
    // from bytes, as a plain QString could not hold it.
    const QString latin = joinPath(folder, pathFromBytes("caf\xE9.jpg"));
    // Renamed by the C function with the raw bytes, so that exactly this name gets onto the disk.
    QCOMPARE(std::rename(pathBytes(folder + "/a.jpg").constData(), pathBytes(latin).constData()),
             0);
    QVERIFY(fixture().open(folder));
    Form3 &edit = Form3::instance();
    const QString editor = fixture().root.filePath("bearbeiten.sh");
    QVERIFY(writeScript(editor, "exit 0\n"));
    edit.setEditor(editor);
    fixture().process->clear();
    DialogScript dialogs;
    // The renamed file comes after b.jpg and so stands at position 1.
    QVERIFY(fixture().popUp(1));
    edit.Mform->hide();
    edit.Mauf->trigger();
    QVERIFY(fixture().process->runs().isEmpty());
    QCOMPARE(dialogs.requests(DialogRequest::Message).size(), 1);
    // For display the unreadable byte becomes U+FFFD, so the user can still tell which file is
    // meant.
    QVERIFY2(dialogs.requests()[0].prompt.contains(u"caf\uFFFD.jpg"_qs),
             qPrintable(dialogs.requests()[0].prompt));
    QVERIFY(Form2::instance().isVisible());
}

void EditMenuTest::endEditing_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<int>("answer");
    QTest::newRow("nothing to save") << false << 0;
    QTest::newRow("unsaved, no") << true << int(vbNo);
    QTest::newRow("unsaved, yes") << true << int(vbYes);
}

// Leaving the overview starts the program anew with the same folder and list position, and ends
// this process. Before that come the question about unsaved changes, if there are any, and the end
// of timer and video.
void EditMenuTest::endEditing()
{
    QFETCH(bool, unsaved);
    QFETCH(int, answer);
    const QString folder =
        fixture().makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}});
    QVERIFY(fixture().open(folder));
    Form1 &panel = Form1::instance();
    // The third entry of the list, counted from 0; the new command line has to end in " L=2"
    // because of it.
    QVERIFY(panel.File1->setListIndex(2));
    Form3 &edit = Form3::instance();
    // Whether this entry is enabled is what tells the program that there are unsaved changes, so
    // no real change is needed.
    edit.Msav->setEnabled(unsaved);
    // Switched on so that the check after the choice shows that leaving stops it.
    Form2::instance().Timer1->setEnabled(true);
    DialogScript dialogs;
    if (unsaved)
        dialogs.answerMessage(answer);
    fixture().process->clear();
    fixture().mci->clear();
    QVERIFY(fixture().popUp(0));
    QVERIFY(fixture().choose(edit.Mab, Qt::RightButton));
    QVERIFY(!Form2::instance().Timer1->Enabled());
    const QList<DialogRequest> asked = dialogs.requests(DialogRequest::Message);
    QCOMPARE(asked.size(), unsaved ? 1 : 0);
    if (unsaved) {
        QCOMPARE(asked[0].prompt, QString("Änderungen speichern ?"));
        QCOMPARE(asked[0].title, QString(" Bearbeiten beenden"));
        // The lowest three bits hold the set of buttons; the mask leaves out the icon and the
        // default button.
        QCOMPARE(asked[0].buttons & 7, int(vbYesNo));
    }
    const QStringList commands = fixture().mci->commands();
    QVERIFY(commands.contains("stop VIDEO") && commands.contains("close VIDEO"));
    // Exactly one new process, whether the changes were saved or not: neither answer keeps the
    // user in the overview.
    QCOMPARE(fixture().process->starts().size(), 1);
    QVERIFY(fixture().process->starts()[0].startsWith(folder));
    QVERIFY(fixture().process->starts()[0].endsWith(" L=2"));
    QVERIFY(fixture().process->ended());
    // A new recorder forgets that the process was ended, so the next row and the closing of the
    // overview begin afresh.
    fixture().process.emplace();
    // The form outlives the test, so the mark of unsaved changes is taken away before the overview
    // is closed.
    edit.Msav->setEnabled(false);
    fixture().close();
}

QTEST_MAIN(EditMenuTest)
#include "tst_editmenu.moc"
