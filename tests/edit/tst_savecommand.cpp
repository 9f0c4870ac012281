// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the order from the edit menu over a real overview: marked pictures deleted with the
// thumbnails behind them moving up, the prefix prompt answered, cancelled and refused, the
// error boxes, and a save that was cut short finished when the overview opens.

#include "edit/saveorder.h"
#include "meta/metafile.h"
#include "overview/clstt.h"
#include "panel/controls.h"
#include "platform/dialogs.h"
#include "support/overviewfixture.h"

#include <QFileInfo>
#include <QImage>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QColor Colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};

QColor fileColour(const QString &path)
{
    const QImage image(path);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

QStringList pictureNames(const QString &folder)
{
    return QDir(folder).entryList({"*.jpg", "*.JPG"}, QDir::Files, QDir::Name);
}

} // namespace

class SaveCommandTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void deletionsMoveThumbnailsUp();
    void cancelAfterDeletion_data();
    void cancelAfterDeletion();
    void refusedPrefixThenGoodOne();
    void errorsAreShownAndNamesStayReal();
    void allMarkedAndSavedOnLeaving();
    void windowsFollowTheNewNames();
    void interruptedSaveIsFinishedOnOpening();

private:
    // Five pictures 1.jpg to 5.jpg in the colours above, with subtitles for 2 and 4.
    QString fivePictures();
    // Marks picture i for deletion through its menu.
    [[nodiscard]] bool mark(int i);
    // Saves through the menu of thumbnail 0.
    [[nodiscard]] bool save();

    std::optional<OverviewFixture> m_fixture;
    QTemporaryDir m_data;
};

void SaveCommandTest::initTestCase()
{
    // Deleted pictures go to a trash inside the test's own folder.
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    m_fixture.emplace();
}

void SaveCommandTest::cleanup()
{
    m_fixture->close();
}

QString SaveCommandTest::fivePictures()
{
    const QString folder = m_fixture->makeFolder({{"1.jpg", Colours[0]},
                                                  {"2.jpg", Colours[1]},
                                                  {"3.jpg", Colours[2]},
                                                  {"4.jpg", Colours[3]},
                                                  {"5.jpg", Colours[4]}});
    if (folder.isEmpty() || !writeBytes(folder + "/Fotoreel.txt", "2 Zwei\r\n4 Vier\r\n"))
        return {};
    return folder;
}

bool SaveCommandTest::mark(int i)
{
    return m_fixture->popUp(i) && m_fixture->choose(Form3::instance().Mdel);
}

bool SaveCommandTest::save()
{
    return m_fixture->popUp(0) && m_fixture->choose(Form3::instance().Msav);
}

void SaveCommandTest::deletionsMoveThumbnailsUp()
{
    const QString folder = fivePictures();
    QVERIFY(!folder.isEmpty());
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    Form3 &edit = Form3::instance();
    const QString tipOf3 = overview.Tips->ToolText(overview.Pic[2]);
    const QString tipOf5 = overview.Tips->ToolText(overview.Pic[4]);
    QVERIFY(!tipOf3.isEmpty());
    // A picture given a plain tooltip by its menu keeps it as it moves.
    QVERIFY(mark(1));
    QVERIFY(m_fixture->popUp(3));
    edit.Mform->hide();
    const QString plainOf4 = overview.Pic[3]->toolTip();
    QVERIFY(!plainOf4.isEmpty());
    QVERIFY(mark(0));

    DialogScript dialogs;
    dialogs.answerInput("Rom");
    QVERIFY(save());

    const QList<DialogRequest> inputs = dialogs.requests(DialogRequest::Input);
    QCOMPARE(inputs.size(), 1);
    QCOMPARE(inputs[0].prompt, QString("Datei-Prefix:"));
    QCOMPARE(inputs[0].title, QString("  Name"));
    // The proposal comes from the first picture that is left.
    QCOMPARE(inputs[0].defaultText, QString("3"));
    QCOMPARE(dialogs.requests(DialogRequest::Message).size(), 0);

    QCOMPARE(pictureNames(folder), QStringList({"Rom001.jpg", "Rom002.jpg", "Rom003.jpg"}));
    for (int n = 0; n < 3; ++n) {
        const QColor colour = Colours[n + 2];
        QVERIFY2(nearColour(fileColour(folder + QString("/Rom00%1.jpg").arg(n + 1)), colour),
                 qPrintable(QString::number(n)));
        QVERIFY2(nearColour(colourAt(overview.Pic[n]->Image(), 0.5, 0.5), colour),
                 qPrintable(QString::number(n)));
        QVERIFY(overview.Pic[n]->isVisible());
        QCOMPARE(Pictures[n].FilePath, folder + QString("/Rom00%1.jpg").arg(n + 1));
    }
    QVERIFY(overview.Pic[3]->isHidden());
    QVERIFY(overview.Pic[4]->isHidden());
    QCOMPARE(PictureCount, 3);
    // The tooltips travelled with their thumbnails, the rich ones under the new names.
    const auto renamed = [](const QString &tip, const QString &name) {
        return name + tip.mid(tip.indexOf('\r'));
    };
    QCOMPARE(overview.Tips->ToolText(overview.Pic[0]), renamed(tipOf3, "Rom001"));
    QCOMPARE(overview.Pic[1]->toolTip(), plainOf4);
    QCOMPARE(overview.Tips->ToolText(overview.Pic[1]), QString());
    QCOMPARE(overview.Tips->ToolText(overview.Pic[2]), renamed(tipOf5, "Rom003"));
    // The subtitle of 2 went with its picture, the one of 4 follows it to its new name.
    QCOMPARE(readBytes(folder + "/Fotoreel.txt"), QByteArray("Rom002 Vier\r\n"));
    QCOMPARE(MetaLineCount, 1);
    QCOMPARE(MetaLines, QStringList({QString(), "Rom002 Vier"}));
    QVERIFY(!edit.Msav->isEnabled());
    // The panel lists the new names for the way back.
    const FileListBox &list = *Form1::instance().File1;
    QCOMPARE(list.ListCount(), 3);
    QCOMPARE(list.List(0), QString("Rom001.jpg"));
    // The marked pictures are in the trash, not lost.
    const QStringList trashed = QDir(m_data.filePath("Trash/files")).entryList(QDir::Files);
    QVERIFY2(trashed.contains("1.jpg") && trashed.contains("2.jpg"), qPrintable(trashed.join(',')));
}

void SaveCommandTest::cancelAfterDeletion_data()
{
    QTest::addColumn<bool>("reordered");
    QTest::addColumn<bool>("trash");
    QTest::newRow("only a deletion") << false << true;
    QTest::newRow("a new order too") << true << true;
    QTest::newRow("no trash to be had") << false << false;
}

void SaveCommandTest::cancelAfterDeletion()
{
    QFETCH(bool, reordered);
    QFETCH(bool, trash);
    const QString folder = fivePictures();
    QVERIFY(!folder.isEmpty());
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    if (reordered) {
        overview.DragSource = 4;
        overview.Pic_DragDrop(2);
    }
    QVERIFY(mark(1));
    const QByteArray metaFile = readBytes(folder + "/Fotoreel.txt");
    QVERIFY(writeBytes(m_data.filePath("a-file"), "not a folder"));
    if (!trash)
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.filePath("a-file/share")));
    const auto trashBack =
        qScopeGuard([&] { qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path())); });

    DialogScript dialogs;
    dialogs.answerInput(QString());
    QVERIFY(save());

    QCOMPARE(dialogs.requests(DialogRequest::Input).size(), 1);
    // A picture deleted outright is reported before the prompt; one in the trash is not.
    const QList<DialogRequest> messages = dialogs.requests(DialogRequest::Message);
    QCOMPARE(messages.size(), trash ? 0 : 1);
    if (!trash) {
        QCOMPARE(messages[0].title, QString(" Änderungen speichern"));
        QCOMPARE(promptLines(messages[0].prompt).mid(0, 2),
                 (QStringList{"Für dieses Bild gibt es keinen Papierkorb; es wurde endgültig "
                              "gelöscht:",
                              folder + "/2.jpg"}));
    }
    QCOMPARE(pictureNames(folder), QStringList({"1.jpg", "3.jpg", "4.jpg", "5.jpg"}));
    QCOMPARE(readBytes(folder + "/Fotoreel.txt"), metaFile);
    QCOMPARE(PictureCount, 4);
    QVERIFY(overview.Pic[4]->isHidden());
    // Msav is offered again while a new order is still to be saved.
    QCOMPARE(Form3::instance().Msav->isEnabled(), reordered);
}

void SaveCommandTest::refusedPrefixThenGoodOne()
{
    const QString folder = fivePictures();
    QVERIFY(!folder.isEmpty());
    QVERIFY(m_fixture->open(folder));
    Form2::instance().DragSource = 0;
    Form2::instance().Pic_DragDrop(4);

    DialogScript dialogs;
    dialogs.answerInput("Rom/2026");
    dialogs.answerInput("..");
    dialogs.answerInput("Rom");
    QVERIFY(save());

    const QList<DialogRequest> inputs = dialogs.requests(DialogRequest::Input);
    QCOMPARE(inputs.size(), 3);
    // The refused prefix is offered again for correcting.
    QCOMPARE(inputs[1].defaultText, QString("Rom/2026"));
    QCOMPARE(inputs[2].defaultText, QString(".."));
    const QList<DialogRequest> messages = dialogs.requests(DialogRequest::Message);
    QCOMPARE(messages.size(), 2);
    for (const DialogRequest &message : messages) {
        QVERIFY2(message.title.startsWith(" Error "), qPrintable(message.title));
        QCOMPARE(message.buttons, int(vbCritical | vbOKOnly));
    }
    QCOMPARE(pictureNames(folder),
             QStringList({"Rom001.jpg", "Rom002.jpg", "Rom003.jpg", "Rom004.jpg", "Rom005.jpg"}));
    const int order[] = {1, 2, 3, 4, 0};
    for (int n = 0; n < 5; ++n)
        QVERIFY(
            nearColour(fileColour(folder + QString("/Rom00%1.jpg").arg(n + 1)), Colours[order[n]]));
    QCOMPARE(readBytes(folder + "/Fotoreel.txt"), QByteArray("Rom001 Zwei\r\nRom003 Vier\r\n"));
}

void SaveCommandTest::errorsAreShownAndNamesStayReal()
{
    const QString folder = fivePictures();
    QVERIFY(!folder.isEmpty());
    QVERIFY(m_fixture->open(folder));
    Form2::instance().DragSource = 4;
    Form2::instance().Pic_DragDrop(0);
    // The order is 5 1 2 3 4. A file the overview does not know takes the second final name,
    // and picture 3 vanishes behind the overview's back.
    QVERIFY(writeBytes(folder + "/Rom002.jpg", "not ours"));
    QVERIFY(QFile::remove(folder + "/3.jpg"));

    DialogScript dialogs;
    dialogs.answerInput("Rom");
    QVERIFY(save());

    const QList<DialogRequest> messages = dialogs.requests(DialogRequest::Message);
    QVERIFY2(messages.size() >= 2, qPrintable(QString::number(messages.size())));
    for (const DialogRequest &message : messages) {
        QVERIFY2(message.title.startsWith(" Error "), qPrintable(message.title));
        QCOMPARE(message.buttons, int(vbCritical | vbOKOnly));
        // Description, two names, and the three numbers.
        const QStringList lines = message.prompt.split('\r');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[3].split(' ', Qt::SkipEmptyParts).size(), 3);
    }
    QCOMPARE(readBytes(folder + "/Rom002.jpg"), QByteArray("not ours"));
    // Every entry names the file it really is: 1 kept a temporary name, the vanished one its
    // own, the others have their final names.
    QCOMPARE(PictureCount, 5);
    QVERIFY2(QFileInfo(Pictures[1].FilePath).fileName().startsWith("TMP"),
             qPrintable(Pictures[1].FilePath));
    QCOMPARE(Pictures[3].FilePath, folder + "/3.jpg");
    for (const int i : {0, 1, 2, 4})
        QVERIFY2(QFileInfo::exists(Pictures[i].FilePath), qPrintable(Pictures[i].FilePath));
    QCOMPARE(QFileInfo(Pictures[4].FilePath).fileName(), QString("Rom005.jpg"));
    QVERIFY(nearColour(fileColour(Pictures[1].FilePath), Colours[0]));
    // The subtitles follow the names the pictures have now.
    QCOMPARE(readMetaFile(folder), QStringList({"Rom003 Zwei", "Rom005 Vier"}));
    // The save did not complete: it can be tried again.
    QVERIFY(Form3::instance().Msav->isEnabled());
}

void SaveCommandTest::allMarkedAndSavedOnLeaving()
{
    const QString folder = fivePictures();
    QVERIFY(!folder.isEmpty());
    QVERIFY(m_fixture->open(folder));
    Form3 &edit = Form3::instance();
    for (int i = 0; i < 5; ++i) {
        CurrentPicture = i;
        edit.Mdel_Click();
    }
    DialogScript dialogs;
    dialogs.answerMessage(vbYes);
    dialogs.answerInput("Rom");
    m_fixture->process->clear();
    QVERIFY(m_fixture->popUp(0));
    QVERIFY(m_fixture->choose(edit.Mab));

    QCOMPARE(dialogs.requests(DialogRequest::Message).size(), 1);
    const QList<DialogRequest> inputs = dialogs.requests(DialogRequest::Input);
    QCOMPARE(inputs.size(), 1);
    // With no picture left the proposal comes from the first one as it was.
    QCOMPARE(inputs[0].defaultText, QString("1"));
    QCOMPARE(pictureNames(folder), QStringList());
    QVERIFY(!QFileInfo::exists(folder + "/Fotoreel.txt"));
    QCOMPARE(PictureCount, 0);
    for (int i = 0; i < 5; ++i)
        QVERIFY(Form2::instance().Pic[i]->isHidden());
    // Leaving restarts the program, after the save.
    QCOMPARE(m_fixture->process->starts().size(), 1);
    m_fixture->process.emplace();
}

// Two saves in a row: after each one the panel's selection, its preview and the thumbnails'
// rich tooltips belong to the files under the names they have now.
void SaveCommandTest::windowsFollowTheNewNames()
{
    const QString folder = m_fixture->makeFolder({{"Rom001.jpg", Colours[0]},
                                                  {"Rom002.jpg", Colours[1]},
                                                  {"Rom003.jpg", Colours[2]},
                                                  {"Rom004.jpg", Colours[3]},
                                                  {"Rom005.jpg", Colours[4]}});
    QVERIFY(!folder.isEmpty());
    Form1 &panel = panelOn(folder);
    QVERIFY(panel.File1->setListIndex(2));
    const auto preview = [&panel] { return colourAt(panel.Pic2->Image(), 0.5, 0.5); };
    const auto selected = [&panel] {
        return joinPath(panel.File1->Path(), panel.File1->List(panel.File1->ListIndex()));
    };
    QVERIFY(nearColour(preview(), Colours[2]));
    QVERIFY(openOverviewFrom(panel));
    Form2 &overview = Form2::instance();
    const auto checkRichTips = [&overview] {
        int rich = 0;
        for (int i = 0; i < PictureCount; ++i) {
            const QString tip = overview.Tips->ToolText(overview.Pic[i]);
            if (tip.isEmpty())
                continue;
            ++rich;
            QCOMPARE(tip.section('\r', 0, 0), FileTitle(Pictures[i].FilePath));
        }
        QVERIFY(rich >= 2);
    };

    // The settings dialog open on blue during the save stays with it.
    Form3 &edit = Form3::instance();
    QVERIFY(m_fixture->popUp(2));
    QVERIFY(m_fixture->choose(edit.Munt));
    edit.UTT->setText("Neu");

    // The first save deletes red: the selected blue picture becomes Rom002, and the panel's
    // selection goes with it, while the yellow one takes the name Rom003.
    QVERIFY(mark(0));
    {
        DialogScript dialogs;
        dialogs.answerInput("Rom");
        QVERIFY(save());
    }
    QCOMPARE(selected(), folder + "/Rom002.jpg");
    QCOMPARE(panel.CurrentFile, selected());
    QCOMPARE(ListPos, 1);
    QVERIFY(nearColour(fileColour(selected()), Colours[2]));
    QVERIFY(nearColour(preview(), Colours[2]));
    checkRichTips();
    if (QTest::currentTestFailed())
        return;
    QTest::mouseClick(edit.OK, Qt::LeftButton);
    QCOMPARE(Pictures[1].Settings, QString("Neu"));
    QVERIFY(edit.Msav->isEnabled());

    // The second save deletes the selected picture itself: the panel shows the first file
    // once it is back.
    QVERIFY(mark(1));
    {
        DialogScript dialogs;
        dialogs.answerInput("Rom");
        QVERIFY(save());
    }
    QCOMPARE(pictureNames(folder), QStringList({"Rom001.jpg", "Rom002.jpg", "Rom003.jpg"}));
    checkRichTips();
    if (QTest::currentTestFailed())
        return;
    QTest::keyClick(&overview, Qt::Key_Escape);
    QVERIFY(panel.isVisible());
    QCOMPARE(selected(), folder + "/Rom001.jpg");
    QCOMPARE(panel.CurrentFile, selected());
    QTRY_VERIFY(nearColour(preview(), Colours[1]));
    QCOMPARE(panel.File1->toolTip(), QString("3 Dateien (Vorschau: klicken)"));
}

void SaveCommandTest::interruptedSaveIsFinishedOnOpening()
{
    const QString folder = fivePictures();
    QVERIFY(!folder.isEmpty());
    QList<PictureEntry> kept;
    for (const int i : {4, 3, 2, 1, 0})
        kept.append({folder + QString("/%1.jpg").arg(i + 1), QString()});
    const SavePlan plan = planSave(folder, kept, "Rom", FolderNames::read(folder));
    // The save is killed after its journal and two renames, in the first pass.
    const pid_t child = ::fork();
    if (child == 0) {
        int steps = 0;
        SaveHooks hooks;
        hooks.afterStep = [&](const QString &) {
            if (++steps == 3)
                ::kill(::getpid(), SIGKILL);
        };
        (void)applySave(plan, 0, hooks);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QVERIFY(hasSaveJournal(folder));

    DialogScript dialogs;
    QVERIFY(m_fixture->open(folder));
    const QList<DialogRequest> messages = dialogs.requests(DialogRequest::Message);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString(" Änderungen speichern"));
    QVERIFY2(messages[0].prompt.contains("abgeschlossen"), qPrintable(messages[0].prompt));
    QVERIFY(!hasSaveJournal(folder));
    // The overview shows the folder as the save left it.
    QCOMPARE(PictureCount, 5);
    for (int n = 0; n < 5; ++n) {
        QCOMPARE(QFileInfo(Pictures[n].FilePath).fileName(), QString("Rom00%1.jpg").arg(n + 1));
        QVERIFY(nearColour(colourAt(Form2::instance().Pic[n]->Image(), 0.5, 0.5), Colours[4 - n]));
    }
}

QTEST_MAIN(SaveCommandTest)
#include "tst_savecommand.moc"
