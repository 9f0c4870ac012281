// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read by the load sequence, and BuildParams written back from the panel.

#include "support/form1fixture.h"

#include "platform/files.h"
#include "platform/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

// Checks how a parameter line or a list of program arguments becomes panel state, and how
// BuildParams turns that state back into a line. initTestCase builds two picture folders and the
// stored sets, which the tests reuse through one shared fixture. Some tests load the panel and
// compare its controls; others call readArguments or unusableFolder directly and do not touch the
// form. Placeholders such as FOLDER and TRIP in the tables are swapped for real paths inside the
// test functions, since those paths are known only at run time. ListPos, SetName and the working
// directory outlive a row, so several tests set or restore them.
class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test pairs slots by name: markers_data() fills the table once, then markers() runs once
    // for each row of it.
    void markers_data();
    void markers();
    void relativeAndUnusableFolders_data();
    void relativeAndUnusableFolders();
    void buildParams_data();
    void buildParams();
    void roundTrip();
    void tooltipsWithoutSet();
    void arguments_data();
    void arguments();
    void folderWhoseNameIsNotUtf8();
    void fileArgumentSelects_data();
    void fileArgumentSelects();
    void unusableFolderIsNamed_data();
    void unusableFolderIsNamed();

private:
    // The folder "Reise" beside the picture folder, holding what a file manager may hand
    // over (see initTestCase).
    QString trip;
    std::unique_ptr<Form1Fixture> f;
    // Replaces FOLDER in the tables. The blanks in its name mean that a row using it also tests
    // where the path ends and the items begin.
    QString folder;
};

void CommandLineTest::initTestCase()
{
    f = std::make_unique<Form1Fixture>();
    // A folder with blanks and umlauts, holding 14 pictures, and a settings file with sets.
    folder = f->pictures.path() + "/Meine Bilder ä ö";
    QVERIFY(QDir().mkpath(folder));
    // The names run from 10.jpg to 23.jpg. With two digits throughout, name order equals number
    // order, so index 2 is 12.jpg, which fileArgumentSelects() relies on.
    for (int i = 0; i < 14; ++i)
        QVERIFY(writeTestJpeg(folder + QString("/%1.jpg").arg(i + 10), QSize(8, 6), Qt::red));
    // Set1 and Set4 get no entries on purpose: the tests use Set1 as the set without a folder, and
    // tooltipsWithoutSet() expects no tooltip for either.
    const QString ini = SettingsFile();
    QVERIFY(WritePrivateProfileString("Set2", "Dir", folder, ini));
    QVERIFY(WritePrivateProfileString("Set2", "Delay", "9", ini));
    QVERIFY(WritePrivateProfileString("Set2", "Loop", "1", ini));
    // This folder is not created here. The tests need only its path, for the tooltip and to show
    // that a folder given on the line wins over the set's.
    QVERIFY(WritePrivateProfileString("Set3", "Dir", "/tmp/Urlaub", ini));

    // Listed: 1.jpg, 2.jpg, 3.jpg, "R=1 Party.jpg"; not listed: a locked picture, a text file
    // and the subfolders, one of them named like a key item.
    trip = f->pictures.path() + "/Reise";
    // "Reise P=2" contains what would otherwise read as a pause of 2; the argument tests use it to
    // show that an existing path is taken whole.
    QVERIFY(QDir().mkpath(trip + "/Reise P=2") && QDir().mkpath(trip + "/Meine Bilder"));
    for (const QString name : {"1.jpg", "2.jpg", "3.jpg", "R=1 Party.jpg", "gesperrt.jpg"})
        QVERIFY(writeTestJpeg(trip + "/" + name, QSize(8, 6), Qt::green));
    // The .hidden file names gesperrt.jpg, which is what makes that picture the locked one: it
    // exists and is a JPEG, yet the list leaves it out.
    QVERIFY(writeBytes(trip + "/.hidden", "gesperrt.jpg\n"));
    QVERIFY(writeBytes(trip + "/notiz.txt", "Notiz"));
}

// Columns: the parameter text (FOLDER stands for the picture folder) and what the panel then
// shows: folder, IntT, IntS, ShowFN, LoopC, MUTE, Musik, ListPos, selected set (-1 none).
void CommandLineTest::markers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inFolder");
    QTest::addColumn<QString>("intT");
    QTest::addColumn<int>("intS");
    QTest::addColumn<QList<int>>("boxes");
    QTest::addColumn<int>("listPos");
    QTest::addColumn<int>("set");
    // What ShowFN, LoopC, MUTE and Musik show when the line says nothing valid about them.
    const QList<int> design{0, 0, 1, 1};
    // IntS runs opposite to the pause: in all rows it is 61 minus IntT, so P=7 gives 54 and P=60
    // gives 1. L=12 is valid because the folder's 14 pictures have the indices 0 to 13.
    QTest::newRow("full") << "FOLDER P=7 D=1 E=1 V=0 M=2 L=12" << true << "7" << 54
                          << QList<int>{1, 1, 0, 2} << 12 << -1;
    QTest::newRow("R=1 alone") << "R=1" << false << "5" << 56 << design << 0 << -1;
    // The folder stands between items here, so its end has to be found at " D=1" although the name
    // itself has blanks.
    QTest::newRow("any order") << "E=1 P=3 FOLDER D=1" << true << "3" << 58
                               << QList<int>{1, 1, 1, 1} << 0 << -1;
    QTest::newRow("repeated: first counts") << "FOLDER P=8 P=2 D=1 D=0" << true << "8" << 53
                                            << QList<int>{1, 0, 1, 1} << 0 << -1;
    // Set2 stores a pause of 9 and Loop=1. P=4 replaces the 9, while LoopC stays 1 from the set;
    // the folder also comes from the set. The last column counts from 0, so Set2 is 1.
    QTest::newRow("set first, items override") << "S=2 P=4" << true << "4" << 57
                                               << QList<int>{0, 1, 1, 1} << 0 << 1;
    QTest::newRow("bad values ignored") << "/no/such/folder P=ab D=x E=7 S=9 L=-5" << false
                                        << "5" << 56 << design << 0 << -1;
    // 0 and 99 are outside the accepted pauses and leave the 5 in place, whereas 60, in the last
    // row, is still accepted.
    QTest::newRow("P=0") << "FOLDER P=0" << true << "5" << 56 << design << 0 << -1;
    QTest::newRow("P=99") << "FOLDER P=99" << true << "5" << 56 << design << 0 << -1;
    QTest::newRow("L beyond the list") << "FOLDER L=99999" << true << "5" << 56 << design << 0
                                       << -1;
    QTest::newRow("pause 60") << "FOLDER P=60" << true << "60" << 1 << design << 0 << -1;
}

void CommandLineTest::markers()
{
    QFETCH(QString, text);
    QFETCH(bool, inFolder);
    QFETCH(QString, intT);
    QFETCH(int, intS);
    QFETCH(QList<int>, boxes);
    QFETCH(int, listPos);
    QFETCH(int, set);
    // ListPos survives from the row before, and a row without a usable L= expects 0.
    ListPos = 0;
    // Set1 has no folder: a missing folder leaves the panel where it was.
    SetName = "Set1";
    const QString start = QDir::homePath();
    Form1 &form = f->load(start + " P=5");
    QCOMPARE(form.Dir1->Path(), start);
    form.Reload(); // design state with the folder above, then the line under test
    // replace() changes the local copy of the row's text. The new line has no effect until the
    // Reload() that follows reads it.
    setCommandLine(text.replace("FOLDER", folder));
    form.Reload();
    QCOMPARE(form.Dir1->Path() == folder, inFolder);
    QCOMPARE(form.IntT->Text(), intT);
    QCOMPARE(form.IntS->Value(), intS);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    QCOMPARE((QList<int>{form.ShowFN->Value(), form.LoopC->Value(), form.MUTE->Value(),
                         form.Musik->Value()}),
             boxes);
    QCOMPARE(ListPos, listPos);
    // Rows expecting 0 include some that stay in the home directory, where the test does not
    // control what the list holds.
    if (listPos > 0)
        QCOMPARE(form.File1->ListIndex(), listPos);
    // With set at -1 the comparison is false for each i, so all four buttons must be off.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(form.Option1[i]->Value(), i == set);
    QVERIFY(form.isVisible());
}

// Columns: the working directory ("PARENT" of the picture folder or the picture "FOLDER"),
// the parameter text (NAME: the folder's own name), the current set, and the folder the panel
// opens ("FOLDER", or "DEFAULT" for the default folder). A folder named but missing leaves the
// panel on the current set's folder; Set1 has none.
void CommandLineTest::relativeAndUnusableFolders_data()
{
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("setName");
    QTest::addColumn<QString>("opened");
    QTest::newRow("name alone") << "PARENT" << "NAME" << "Set1" << "FOLDER";
    QTest::newRow("name and items") << "PARENT" << "NAME P=7 D=1" << "Set1" << "FOLDER";
    // The panel has to show the full folder path, not one that ends in a dot.
    QTest::newRow("dot") << "FOLDER" << "." << "Set1" << "FOLDER";
    QTest::newRow("dot slash name") << "PARENT" << "./NAME E=1" << "Set1" << "FOLDER";
    // Set2 has a folder, yet the default folder opens: a line that names no folder does not fall
    // back on the set's. Compare the row "missing folder, the set's folder", where a folder is
    // named but absent.
    QTest::newRow("R=1 alone") << "PARENT" << "R=1" << "Set2" << "DEFAULT";
    QTest::newRow("missing folder") << "PARENT" << "nicht da P=5" << "Set1" << "DEFAULT";
    QTest::newRow("missing absolute folder")
        << "PARENT" << "/no/such/folder" << "Set1" << "DEFAULT";
    QTest::newRow("missing folder, the set's folder")
        << "PARENT" << "/nirgends/Bilder P=5" << "Set2" << "FOLDER";
    QTest::newRow("set before an absolute folder")
        << "PARENT" << "S=3 FOLDER P=4" << "Set1" << "FOLDER";
}

void CommandLineTest::relativeAndUnusableFolders()
{
    QFETCH(QString, workingDirectory);
    QFETCH(QString, text);
    QFETCH(QString, setName);
    QFETCH(QString, opened);
    SetName = setName;
    // A failing QCOMPARE or QVERIFY returns from the function at once, so the guard is what puts
    // SetName back for later tests in that case too.
    const auto resetSet = qScopeGuard([] { SetName = "Set1"; });
    const QString parent = QFileInfo(folder).absolutePath();
    const QString saved = QDir::currentPath();
    const auto restore = qScopeGuard([&saved] { QDir::setCurrent(saved); });
    // Must come before load(), which resolves relative names such as "." against the working
    // directory.
    QVERIFY(QDir::setCurrent(workingDirectory == "PARENT" ? parent : folder));
    text.replace("FOLDER", folder).replace("NAME", QFileInfo(folder).fileName());
    Form1 &form = f->load(text);
    const QString expected = opened == "FOLDER" ? folder : cleanFolderPath(DefaultFolder());
    QCOMPARE(form.Dir1->Path(), expected);
    // The drive box has to follow the folder, also when the panel ended up on the default one.
    QCOMPARE(form.Drive1->rootPath(), volumeOf(expected));
    // The default folder may be empty on the machine running the test; the picture folder must
    // list its files.
    QVERIFY(form.File1->ListCount() > 0 || opened == "DEFAULT");
    // A relative name is written back as the absolute path, so the resulting line works from any
    // working directory.
    QVERIFY(BuildParams().startsWith(expected + " P="));
}

void CommandLineTest::buildParams_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("options") << "FOLDER P=5 D=1 E=0 V=1 M=1" << "FOLDER P=5 D=1 E=0 V=1 M=1";
    // E=1 comes from the set's Loop=1, and P=12 overrides its stored 9. S= is written last, and
    // the other rows show that it is left out when no set is selected.
    QTest::newRow("set 2") << "S=2 FOLDER P=12" << "FOLDER P=12 D=0 E=1 V=1 M=1 S=2";
    // The third state of a box, 2, has to survive. E and V were not given and are written with
    // their design values 0 and 1.
    QTest::newRow("grey boxes") << "FOLDER P=1 D=2 M=2" << "FOLDER P=1 D=2 E=0 V=1 M=2";
}

void CommandLineTest::buildParams()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    f->load(text.replace("FOLDER", folder));
    QCOMPARE(BuildParams(), expected.replace("FOLDER", folder));
}

void CommandLineTest::roundTrip()
{
    Form1 &form = f->load(folder + " P=13 D=1 E=1 V=0 M=2 S=3");
    (void)form.Dir1->setPath(folder);
    // Selecting the fifth file is expected to move ListPos to 4 as well, since the next line takes
    // L= from there. BuildParams() itself writes no L=.
    form.File1->setListIndex(4);
    const QString params = BuildParams() + " L=" + QString::number(ListPos);
    // Takes a snapshot of the controls through the reference from the first load, so the second
    // load has to keep the same form object.
    const auto panel = [&form] {
        return QStringList{form.Dir1->Path(), form.IntT->Text(),
                           QString::number(form.IntS->Value()),
                           QString::number(form.ShowFN->Value()),
                           QString::number(form.LoopC->Value()),
                           QString::number(form.MUTE->Value()),
                           QString::number(form.Musik->Value()),
                           QString::number(form.File1->ListIndex())};
    };
    const QStringList before = panel();
    f->load(params);
    QCOMPARE(panel(), before);
    // The reloaded panel must produce the same line again, compared without the L= part added by
    // hand above.
    QCOMPARE(BuildParams(), params.left(params.indexOf(" L=")));
}

void CommandLineTest::tooltipsWithoutSet()
{
    // No S= is given, so the tooltips must come from the stored sets alone: the last part of each
    // set's folder path, or nothing for a set without one.
    Form1 &form = f->load(folder + " P=5");
    QCOMPARE(form.Option1[0]->toolTip(), QString());
    QCOMPARE(form.Option1[1]->toolTip(), QString("Meine Bilder ä ö"));
    QCOMPARE(form.Option1[2]->toolTip(), QString("Urlaub"));
    QCOMPARE(form.Option1[3]->toolTip(), QString());
}

// Program arguments as a file manager, a terminal or a restart passes them, read in the
// picture folder "Reise" (TRIP). Columns: the arguments, then the folder, the file to select,
// the pause, the list position (-1: none) and whether the show starts at once.
void CommandLineTest::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("listPosition");
    QTest::addColumn<bool>("run");
    QTest::newRow("file") << QStringList{"TRIP/2.jpg"} << "TRIP" << "2.jpg" << -1 << -1 << false;
    // The whole argument is tried as a path first. Since this file exists, its "R=1" does not
    // start the show.
    QTest::newRow("file named like items")
        << QStringList{"TRIP/R=1 Party.jpg"} << "TRIP" << "R=1 Party.jpg" << -1 << -1 << false;
    QTest::newRow("folder named like an item")
        << QStringList{"TRIP/Reise P=2"} << "TRIP/Reise P=2" << "" << -1 << -1 << false;
    QTest::newRow("relative file") << QStringList{"3.jpg"} << "TRIP" << "3.jpg" << -1 << -1
                                   << false;
    QTest::newRow("relative folder named like an item")
        << QStringList{"./Reise P=2/"} << "TRIP/Reise P=2" << "" << -1 << -1 << false;
    // A named file decides the selection, so L=0 is dropped and the position stays -1, while P=7
    // and R=1 still count.
    QTest::newRow("file with items, outranking L=")
        << QStringList{"P=7", "TRIP/2.jpg", "L=0", "R=1"} << "TRIP" << "2.jpg" << 7 << -1
        << true;
    QTest::newRow("several paths: the first")
        << QStringList{"TRIP/3.jpg", "TRIP/Reise P=2", "TRIP/R=1 Party.jpg"} << "TRIP"
        << "3.jpg" << -1 << -1 << false;
    // One single argument holds the entire line. No path of that name exists, so it is split into
    // folder and items.
    QTest::newRow("the restart's line")
        << QStringList{"TRIP P=5 D=1 E=0 V=1 M=1 L=3"} << "TRIP" << "" << 5 << 3 << false;
    // The shell has split the path at its blank. The pieces before the first item are joined again
    // with one blank, giving "TRIP/Meine Bilder".
    QTest::newRow("a folder with blanks in pieces")
        << QStringList{"TRIP/Meine", "Bilder", "P=4", "R=1"} << "TRIP/Meine Bilder" << "" << 4
        << -1 << true;
    // A path that does not exist cannot be told to be a file, so all of it lands in the folder
    // field and the file stays unset.
    QTest::newRow("a missing file is text")
        << QStringList{"TRIP/fehlt.jpg", "P=3"} << "TRIP/fehlt.jpg" << "" << 3 << -1 << false;
    QTest::newRow("file URI, percent-encoded")
        << QStringList{"file://TRIP/R=1%20Party.jpg"} << "TRIP" << "R=1 Party.jpg" << -1 << -1
        << false;
    QTest::newRow("file URI of localhost, a folder")
        << QStringList{"file://localhostTRIP/Reise%20P=2", "P=6"} << "TRIP/Reise P=2" << ""
        << 6 << -1 << false;
    QTest::newRow("file URI of another host is text")
        << QStringList{"file://server/x"} << "file://server/x" << "" << -1 << -1 << false;
}

void CommandLineTest::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, opened);
    QFETCH(QString, file);
    QFETCH(int, pause);
    QFETCH(int, listPosition);
    QFETCH(bool, run);
    const QString saved = QDir::currentPath();
    const auto restore = qScopeGuard([&saved] { QDir::setCurrent(saved); });
    QVERIFY(QDir::setCurrent(trip));
    for (QString &argument : arguments)
        argument.replace("TRIP", trip);
    const CommandLineItems items = readArguments(arguments);
    QVERIFY(items.given);
    QCOMPARE(items.folder, opened.replace("TRIP", trip));
    QCOMPARE(items.file, file);
    // value_or(-1) turns an item that was not given into the -1 of the table.
    QCOMPARE(items.pause.value_or(-1), pause);
    QCOMPARE(items.listPosition.value_or(-1), listPosition);
    QCOMPARE(items.run, run);
    // No row contains S=, so a set turning up here would have been misread from a path or another
    // item.
    QVERIFY(!items.set);
    QVERIFY(!readArguments({""}).given && !readArguments({}).given);
}

// The arguments are read by their bytes: a folder from a memory card in Latin-1 is a folder.
void CommandLineTest::folderWhoseNameIsNotUtf8()
{
    // The byte E9 followed by "t" is not valid UTF-8, so a plain conversion to QString would lose
    // it. The hex escape ends at the "t" because that is no hex digit.
    const QByteArray bytes = pathBytes(f->pictures.path()) + "/Karte \xE9t\xE9";
    // The system call takes the bytes as they are, with no file name encoding by Qt in between.
    QCOMPARE(::mkdir(bytes.constData(), 0755), 0);
    const auto remove = qScopeGuard([&] { ::rmdir(bytes.constData()); });
    const CommandLineItems items = readArguments({pathFromBytes(bytes), "P=3"});
    QVERIFY(items.given);
    // Compared as bytes, because the name has to come back unchanged from the trip through
    // QString.
    QCOMPARE(pathBytes(items.folder), bytes);
    QCOMPARE(items.pause.value_or(-1), 3);
}

// A file argument on the panel: its folder opens with the file selected, or with the first
// file when the list does not show it.
void CommandLineTest::fileArgumentSelects_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("selected");
    // The listed files are 1.jpg, 2.jpg, 3.jpg and "R=1 Party.jpg", with indices 0 to 3.
    QTest::newRow("listed") << "2.jpg" << 1;
    QTest::newRow("named like items") << "R=1 Party.jpg" << 3;
    QTest::newRow("locked") << "gesperrt.jpg" << 0;
    QTest::newRow("of an unlisted kind") << "notiz.txt" << 0;
}

void CommandLineTest::fileArgumentSelects()
{
    QFETCH(QString, name);
    QFETCH(int, selected);
    ListPos = 0;
    // Starts from another folder, selection and pause, so that the checks below fail if any of
    // these is left over from the earlier load.
    QCOMPARE(f->load(QStringList{folder + "/12.jpg", "P=7"}).File1->ListIndex(), 2);
    Form1 &form = f->load(QStringList{trip + "/" + name});
    QCOMPARE(form.Dir1->Path(), trip);
    QCOMPARE(form.File1->ListCount(), 4);
    QCOMPARE(form.File1->ListIndex(), selected);
    QCOMPARE(ListPos, selected);
    QCOMPARE(form.CurrentFile, trip + "/" + form.File1->List(selected));
    // The P=7 of the first load must be gone: the second line gives no pause, so the design value
    // 5 applies.
    QCOMPARE(form.IntT->Text(), QString("5"));
    QVERIFY(BuildParams().startsWith(trip + " P=5 "));
}

// Columns: the arguments (read in TRIP) and the folder named that cannot be opened ("" for
// none), and the reason its message gives.
void CommandLineTest::unusableFolderIsNamed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("unusable");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing whole path")
        << QStringList{"/nirgends/Bilder"} << "/nirgends/Bilder" << "gibt es nicht";
    QTest::newRow("missing, in pieces with items")
        << QStringList{"/nirgends/Meine", "Bilder", "P=5", "R=1"} << "/nirgends/Meine Bilder"
        << "gibt es nicht";
    QTest::newRow("missing, as a URI")
        << QStringList{"file:///nirgends/Bilder%20neu"} << "/nirgends/Bilder neu"
        << "gibt es nicht";
    // Here the path is part of a longer text, so it is read as a folder. It exists but is a file,
    // hence the other reason.
    QTest::newRow("a file in the parameter text")
        << QStringList{"TRIP/notiz.txt P=5"} << "TRIP/notiz.txt" << "lässt sich nicht öffnen";
    QTest::newRow("existing folder in pieces")
        << QStringList{"TRIP/Meine", "Bilder", "P=5"} << "" << "";
    QTest::newRow("items only") << QStringList{"P=5", "S=2", "R=1"} << "" << "";
    QTest::newRow("a file") << QStringList{"TRIP/2.jpg"} << "" << "";
}

void CommandLineTest::unusableFolderIsNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, unusable);
    QFETCH(QString, reason);
    for (QString &argument : arguments)
        argument.replace("TRIP", trip);
    unusable.replace("TRIP", trip);
    QCOMPARE(unusableFolder(readArguments(arguments)), unusable);
    // Rows where nothing is unusable have no message to check. The second folder is simply quoted
    // in the text as the one shown instead.
    if (!unusable.isEmpty())
        QCOMPARE(unusableFolderMessage(unusable, "/home/anna/Bilder"),
                 "Den Ordner „" + unusable + "“ " + reason + "; Fotoreel zeigt „/home/anna/Bilder“.");
}

// Provides main() with an application object that can show widgets, which the panel needs, and
// runs the slots with initTestCase() first.
QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
