// SPDX-License-Identifier: GPL-3.0-or-later
// The four settings sets: loading with defaults and bad values, folders that cannot be used,
// the set buttons, saving in one replacement and its failures, the return from a show, and
// where the settings file lives: beside a program that is not installed or that has one there,
// else in the user's configuration folder.

#include "app/settingsfile.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/form1fixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>


// Drives the panel, Form1, against a settings file in a program folder and a home made for the
// test. A test typically writes keys into the file, loads the form through the shared fixture,
// clicks or calls its handlers, and then compares the widgets, the file, the beeps counted by the
// fixture or the recorded message boxes. SetName, ListPos and AppDir are globals that outlast a
// test: init() resets the first two along with the file, and tests that move AppDir put it back
// with a scope guard. The fixture has to exist before ini() or write() is used.
class SettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstStartWithoutFile();
    void badValuesLoadDefaults_data();
    void badValuesLoadDefaults();
    void unusableFolderGivesDefault_data();
    void unusableFolderGivesDefault();
    void folderWithBlanksAtItsEnds();
    void setButtonLoadsOnMouseDown();
    void arrowKeysBetweenSetsLoadNothing();
    void saveWritesSetAndTooltip();
    void saveIsOneReplacement();
    void saveFailureSaysWhy_data();
    void saveFailureSaysWhy();
    void readOnlySettingsFolder();
    void returnFromShowKeepsShowFolder();
    void readOnlyProgramFolder();
    void placeBesideProgramOrInConfig_data();
    void placeBesideProgramOrInConfig();

private:
    // Stays in the fixture's own program folder even while a test points AppDir elsewhere; such
    // tests build their paths themselves.
    [[nodiscard]] QString ini() const { return f->appDir.filePath("Fotoreel.ini"); }
    void write(const QString &section, const QString &key, const QString &value)
    {
        // A failing QVERIFY returns only from this helper: the test is marked as failed, but its
        // remaining lines still run.
        QVERIFY(WritePrivateProfileString(section, key, value, ini()));
    }
    std::unique_ptr<Form1Fixture> f;
    QTemporaryDir home;
    QString pictures;
    QString urlaub;
};

void SettingsTest::initTestCase()
{
    // A home of our own: its Pictures folder is the folder of a first start.
    qputenv("HOME", QFile::encodeName(home.path()));
    // Set as well because a value inherited from the session would take precedence over the
    // .config folder below HOME, and the user's settings file is looked for there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    pictures = home.filePath("Pictures");
    urlaub = home.filePath("Bilder/Urlaub");
    QVERIFY(QDir().mkpath(pictures) && QDir().mkpath(urlaub));
    // One picture here and five in the other folder: the number of files tells which folder the
    // list shows, and index 2 exists only in the second.
    QVERIFY(writeTestJpeg(pictures + "/a.jpg", QSize(40, 30), Qt::red));
    for (int i = 0; i < 5; ++i)
        QVERIFY(writeTestJpeg(urlaub + QString("/%1.jpg").arg(i), QSize(40, 30), Qt::blue));
    // Made last, so that everything it does already sees the home set above.
    f = std::make_unique<Form1Fixture>();
}

// Qt Test calls this before each test function and before each data row, so no row sees the file
// written by the one before it.
void SettingsTest::init()
{
    QFile::remove(ini());
    // Tests leave other sets chosen, for example "Set3" after the save test, and a load reads
    // whichever set is named here.
    SetName = "Set1";
    ListPos = 0;
    Form1 &form = Form1::instance();
    form.SavedDrive.clear();
    form.SavedFolder.clear();
}

void SettingsTest::firstStartWithoutFile()
{
    Form1 &form = f->load("");
    QCOMPARE(form.IntT->Text(), QString("5"));
    // The slider runs against the pause: its value is 61 minus the seconds, here 61 - 5.
    QCOMPARE(form.IntS->Value(), 56);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into more macro arguments.
    QCOMPARE((QList<int>{form.LoopC->Value(), form.ShowFN->Value(), form.MUTE->Value(),
                         form.Musik->Value(), form.Check1->Value()}),
             (QList<int>{0, 0, 1, 1, 1}));
    QCOMPARE(form.Dir1->Path(), pictures);
    QCOMPARE(form.Drive1->rootPath(), volumeOf(pictures));
    QCOMPARE(form.File1->ListIndex(), 0);
    QVERIFY(form.Pic2->isVisibleTo(&form));
    QVERIFY(form.Option1[0]->Value());
    // Loading alone creates no file; only a save does.
    QVERIFY(!QFile::exists(ini()));
}

// Columns: the key, the value in the file, and the expected pause and check boxes
// (Loop, Date, Sound, Music, Effekte).
void SettingsTest::badValuesLoadDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("pause");
    QTest::addColumn<QList<int>>("boxes");
    const QList<int> defaults{0, 0, 1, 1, 1};
    // The text is cut to two characters before it is judged, so 120 becomes a valid 12 instead of
    // falling back to 5.
    QTest::newRow("120 read as 12") << "Delay"
                                    << "120" << 12 << defaults;
    // The upper end of the range: 60 is kept, while 61, 0 and -3 below all give the default of 5.
    QTest::newRow("60") << "Delay"
                        << "60" << 60 << defaults;
    QTest::newRow("empty delay") << "Delay"
                                 << "" << 5 << defaults;
    QTest::newRow("delay not a number") << "Delay"
                                        << "ab" << 5 << defaults;
    QTest::newRow("delay 0") << "Delay"
                             << "0" << 5 << defaults;
    QTest::newRow("delay 61") << "Delay"
                              << "61" << 5 << defaults;
    QTest::newRow("delay -3") << "Delay"
                              << "-3" << 5 << defaults;
    // 2 is the grey third state of a check box and is kept; 7 is no state and gives the default.
    QTest::newRow("loop grey") << "Loop"
                               << "2" << 5 << QList<int>{2, 0, 1, 1, 1};
    QTest::newRow("loop 7") << "Loop"
                            << "7" << 5 << defaults;
    // Sound and music default to 1, so these two rows would notice an unreadable value being taken
    // as the 0 that a failed number conversion returns.
    QTest::newRow("empty sound") << "Sound"
                                 << "" << 5 << defaults;
    QTest::newRow("music x") << "Music"
                             << "x" << 5 << defaults;
    // The reverse case: a valid 0 must not be mistaken for a missing value, although the default
    // is 1.
    QTest::newRow("effects off") << "Effekte"
                                 << "0" << 5 << QList<int>{0, 0, 1, 1, 0};
}

void SettingsTest::badValuesLoadDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, pause);
    QFETCH(QList<int>, boxes);
    write("Set1", key, value);
    Form1 &form = f->load("");
    QCOMPARE(form.IntT->Text(), QString::number(pause));
    // The slider has to follow the pause actually used, not the text in the file: "120" gives 12
    // and so 49, and 60 gives 1.
    QCOMPARE(form.IntS->Value(), 61 - pause);
    QCOMPARE((QList<int>{form.LoopC->Value(), form.ShowFN->Value(), form.MUTE->Value(),
                         form.Musik->Value(), form.Check1->Value()}),
             boxes);
}

// A stored folder the panel cannot open gives the default folder, and a save after it
// stores that folder, never the unusable one.
void SettingsTest::unusableFolderGivesDefault_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty Dir=") << "";
    QTest::newRow("missing folder") << "/no/such/folder";
    QTest::newRow("a file") << "FILE";
}

void SettingsTest::unusableFolderGivesDefault()
{
    QFETCH(QString, stored);
    // "FILE" is only a marker, replaced here by the path of a picture: something that exists but
    // is no folder.
    write("Set2", "Dir", stored == "FILE" ? pictures + "/a.jpg" : stored);
    // A valid pause beside the bad folder shows that only the folder falls back to its default
    // while the rest of the set is still loaded.
    write("Set2", "Delay", "9");
    SetName = "Set2";
    Form1 &form = f->load("");
    QCOMPARE(form.Dir1->Path(), pictures);
    QCOMPARE(form.Drive1->rootPath(), volumeOf(pictures));
    // The one picture of the default folder: the file list has followed the folder.
    QCOMPARE(form.File1->ListCount(), 1);
    QCOMPARE(form.IntT->Text(), QString("9"));
    // The set button of that set leads to the same folder from another one.
    QVERIFY(form.Dir1->setPath(urlaub));
    QTest::mouseClick(form.Option1[1], Qt::LeftButton);
    QCOMPARE(form.Dir1->Path(), pictures);
    form.SAVE_Click();
    // A save that worked beeps once; the failing saves further down expect no beep and a message
    // box instead.
    QCOMPARE(f->beeps, 1);
    QCOMPARE(GetPrivateProfileString("Set2", "Dir", "?", 4096, ini()), pictures);
}

void SettingsTest::folderWithBlanksAtItsEnds()
{
    // Beside each folder the one its trimmed name would open.
    for (const QString &name : {QString("Urlaub "), QString(" Urlaub")}) {
        const QString folder = home.filePath("Bilder/" + name);
        QVERIFY(QDir().mkpath(folder));
        Form1 &form = f->load("");
        QVERIFY(form.Dir1->setPath(folder));
        form.SAVE_Click();
        QCOMPARE(f->beeps, 1);
        // Moves away first, so that only the stored value can bring the folder back.
        QVERIFY(form.Dir1->setPath(pictures));
        QTest::mouseClick(form.Option1[0], Qt::LeftButton);
        QCOMPARE(form.Dir1->Path(), folder);
        // Read a second time through a fresh load, since the set button and the start of the form
        // both have to keep the blanks.
        QCOMPARE(f->load("").Dir1->Path(), folder);
    }
}

void SettingsTest::setButtonLoadsOnMouseDown()
{
    write("Set2", "Dir", urlaub);
    write("Set2", "Delay", "9");
    write("Set2", "Loop", "1");
    Form1 &form = f->load("");
    // Any value but 0 would do: it makes the reset of the list position visible.
    ListPos = 3;
    const auto handler = form.Option1[1]->onMouseDown;
    // Starts as true so that the test also fails if the handler is never called.
    bool checkedWhileLoading = true;
    form.Option1[1]->onMouseDown = [&](int button) {
        checkedWhileLoading = form.Option1[1]->Value();
        handler(button);
    };
    // Sends a press and then a release. Qt checks the button only on release, so the set is loaded
    // while the button still counts as unchecked.
    QTest::mouseClick(form.Option1[1], Qt::LeftButton);
    QVERIFY(!checkedWhileLoading);
    QVERIFY(form.Option1[1]->Value());
    QCOMPARE(SetName, QString("Set2"));
    QCOMPARE(form.Dir1->Path(), urlaub);
    QCOMPARE(form.IntT->Text(), QString("9"));
    QCOMPARE(form.LoopC->Value(), 1);
    QCOMPARE(ListPos, 0);
    QCOMPARE(form.File1->ListIndex(), 0);
    QCOMPARE(form.Option1[1]->toolTip(), QString("Urlaub"));
}

void SettingsTest::arrowKeysBetweenSetsLoadNothing()
{
    write("Set2", "Dir", urlaub);
    write("Set2", "Delay", "9");
    Form1 &form = f->load("");
    // Without an active window the focus set next would not take effect.
    QApplication::setActiveWindow(&form);
    form.Option1[0]->setFocus();
    QVERIFY(form.Option1[0]->Value());
    // An arrow key moves the check mark to the neighbouring button without any mouse press, so the
    // handler that loads a set does not run.
    QTest::keyClick(form.Option1[0], Qt::Key_Right);
    QVERIFY(form.Option1[1]->Value());
    // The check mark and the set in use now differ on purpose: button 2 is checked while SetName,
    // pause and folder are still those of set 1.
    QCOMPARE(SetName, QString("Set1"));
    QCOMPARE(form.IntT->Text(), QString("5"));
    QCOMPARE(form.Dir1->Path(), pictures);
}

void SettingsTest::saveWritesSetAndTooltip()
{
    Form1 &form = f->load("");
    // The file does not exist yet, so this chooses set 3 with default values; the lines below then
    // change some of them.
    QTest::mouseClick(form.Option1[2], Qt::LeftButton);
    QVERIFY(form.Dir1->setPath(urlaub));
    form.IntT->setText("60");
    (void)form.LoopC->setValue(1);
    (void)form.Musik->setValue(2);
    // Drops whatever was counted before, so that the comparison below covers the save alone.
    f->beeps = 0;
    form.SAVE_Click();
    QCOMPARE(f->beeps, 1);
    // The default "?" tells a missing key from one stored with an empty value.
    const auto read = [this](const QString &key) {
        return GetPrivateProfileString("Set3", key, "?", 4096, ini());
    };
    QCOMPARE(read("Dir"), urlaub);
    QCOMPARE(read("Drive"), form.Drive1->Drive());
    QCOMPARE(read("Delay"), QString("60"));
    QCOMPARE(read("Loop"), QString("1"));
    QCOMPARE(read("Music"), QString("2"));
    QCOMPARE(read("Effekte"), QString("1"));
    // Only the chosen set is written; getting the default back proves that set 1 has no such key.
    QCOMPARE(GetPrivateProfileString("Set1", "Dir", "none", 80, ini()), QString("none"));
    QCOMPARE(form.Option1[2]->toolTip(), QString("Urlaub"));

    // Read back: pause 60, and set 3 brings the folder back.
    Form1 &again = f->load("");
    // SetName is a global and keeps its value across the load, which is why the form comes back
    // with set 3 and not with set 1.
    QCOMPARE(SetName, QString("Set3"));
    QCOMPARE(again.IntT->Text(), QString("60"));
    QCOMPARE(again.Dir1->Path(), urlaub);
    QVERIFY(again.Option1[2]->Value());
}

void SettingsTest::saveIsOneReplacement()
{
    Form1 &form = f->load("");
    QVERIFY(form.Dir1->setPath(urlaub));
    // Every replacement of the file is a new name in the program folder: a rename onto it,
    // or a link of a finished file made under no name.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch does not block: once the queue is empty, read() returns -1 and ends the loop below
    // instead of waiting for further events.
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    // Closing after a write is watched too, so that writing the file in place is noticed. Creating
    // it directly under its name would count twice, once for the creation and once for the close.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(f->appDir.path()).constData(),
                              IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE) >= 0);
    form.SAVE_Click();
    QCOMPARE(f->beeps, 1);
    int replacements = 0;
    // The buffer is read through inotify_event pointers, so it needs the alignment of that type.
    alignas(inotify_event) char events[4096];
    // One read can deliver several events, and their lengths differ, so the inner loop steps
    // through them one by one.
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (const char *p = events; p < events + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            // The length is 0 for an event that carries no name. Events for other names, such as a
            // temporary file, are not counted.
            if (event->len > 0 && QByteArray(event->name) == "Fotoreel.ini")
                ++replacements;
            // The length includes the padding after the name, so this lands exactly on the next
            // event.
            p += sizeof(inotify_event) + event->len;
        }
    QCOMPARE(replacements, 1);
    QCOMPARE(GetPrivateProfileString("Set1", "Dir", "", 4096, ini()), urlaub);
    QCOMPARE(GetPrivateProfileString("Set1", "Effekte", "", 4096, ini()), "1");
}

// Columns: how the save is spoiled, and a word of the cause the message must give.
void SettingsTest::saveFailureSaysWhy_data()
{
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("cause");
    QTest::newRow("line break in the folder name") << "line break" << "Zeilenumbruch";
    QTest::newRow("folder removed since it was opened") << "folder gone" << "nicht vorhanden";
    QTest::newRow("settings file is a folder") << "ini is a folder" << "nicht lesbar";
    QTest::newRow("settings file is a pipe") << "ini is a pipe" << "nicht lesbar";
    QTest::newRow("settings file links elsewhere") << "ini is a link" << "symbolische Verknüpfung";
}

void SettingsTest::saveFailureSaysWhy()
{
    QFETCH(QString, spoil);
    QFETCH(QString, cause);
    // The settings path may end up as a folder, a pipe or a link. init() calls only
    // QFile::remove(), which does not delete a folder, so that row would otherwise spoil the tests
    // after it.
    const auto cleanUp = qScopeGuard([this] {
        QDir(ini()).removeRecursively();
        QFile::remove(ini());
    });
    const QString odd = home.filePath(spoil == "line break" ? "zwei\nZeilen" : "bald weg");
    QVERIFY(QDir().mkpath(odd));
    // The file has to exist beforehand: three of the spoiling steps remove or rename it, and its
    // content is what must survive the failed save.
    write("Set1", "Delay", "7");
    Form1 &form = f->load("");
    // The odd folder is opened only where the folder is the problem; in the other rows it is a
    // good one, so that the settings file is the only possible cause.
    QVERIFY(form.Dir1->setPath(spoil == "line break" || spoil == "folder gone" ? odd : urlaub));
    // Removed only after the panel has opened it, since a missing folder could not be chosen in
    // the first place.
    if (spoil == "folder gone")
        QVERIFY(QDir(odd).removeRecursively());
    if (spoil == "ini is a folder")
        QVERIFY(QFile::remove(ini()) && QDir().mkpath(ini()));
    if (spoil == "ini is a pipe")
        QVERIFY(QFile::remove(ini()) && ::mkfifo(QFile::encodeName(ini()).constData(), 0600) == 0);
    if (spoil == "ini is a link") {
        const QString elsewhere = home.filePath("elsewhere.ini");
        // QFile::rename() does not overwrite, so a file left at the target would make the next
        // step fail.
        QVERIFY(QFile::remove(elsewhere) || !QFile::exists(elsewhere));
        QVERIFY(QFile::rename(ini(), elsewhere) && QFile::link(elsewhere, ini()));
    }
    // The pipe is not read here either: nothing writes to it.
    const auto content = [this] { return QFileInfo(ini()).isFile() ? readBytes(ini()) : "-"; };
    // Gives "-" for a folder or a pipe. isFile() follows links, so in the link row this is the
    // content of the linked file, which must stay unchanged as well.
    const QByteArray before = content();
    DialogScript dialogs;
    form.SAVE_Click();
    QCOMPARE(f->beeps, 0);
    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().buttons, int(vbExclamation));
    const QString prompt = dialogs.requests().first().prompt;
    // The message must say both that nothing was saved and why.
    QVERIFY2(prompt.contains("nicht gespeichert") && prompt.contains(cause), qPrintable(prompt));
    QCOMPARE(content(), before);
    QCOMPARE(form.Option1[0]->toolTip(), QString());
}

void SettingsTest::readOnlySettingsFolder()
{
    // The program folder and the user's configuration folder on a read-only mount.
    QTemporaryDir source;
    QTemporaryDir mount;
    QVERIFY(QDir().mkpath(source.filePath("fotoreel")));
    // A mount is used because root may write despite permission bits, but not to a read-only file
    // system.
    if (!bindMount(source.path(), mount.path(), true))
        QSKIP("needs bindfs, /dev/fuse and root");
    // Guards run in reverse order and before the temporary folders are deleted: first the globals
    // are restored, then the mount is released, and only then is its folder removed.
    const auto unmount = qScopeGuard([&mount] { unmountFuse(mount.path()); });
    const QString savedAppDir = AppDir;
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        AppDir = savedAppDir;
        qputenv("XDG_CONFIG_HOME", savedConfig);
    });
    // The slash at the end is needed because the file name is appended directly. With the
    // configuration folder set to the mount itself, both possible places are the same folder,
    // "fotoreel" on the mount, so the message has to name it whichever one is tried.
    AppDir = mount.filePath("fotoreel") + "/";
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(mount.path()));
    Form1 &form = f->load("");
    DialogScript dialogs;
    form.SAVE_Click();
    QCOMPARE(dialogs.requests().size(), 1);
    const QString prompt = dialogs.requests().first().prompt;
    QVERIFY2(prompt.contains("nicht beschreibbar") && prompt.contains(mount.filePath("fotoreel")),
             qPrintable(prompt));
}

void SettingsTest::returnFromShowKeepsShowFolder()
{
    // The stored folder differs on purpose from the one the show starts in, so a return that
    // simply reloaded the set would show up as the wrong folder.
    write("Set1", "Dir", pictures);
    Form1 &form = f->load("");
    QVERIFY(form.Dir1->setPath(urlaub));
    QVERIFY(form.File1->setListIndex(2));
    form.Start_Click();
    // Starting the show notes its folder here, and StopShow() takes the panel back to it and to
    // the picture at index 2.
    QCOMPARE(form.SavedFolder, urlaub);
    form.StopShow();
    QCOMPARE(form.Dir1->Path(), urlaub);
    QCOMPARE(form.File1->ListIndex(), 2);
    QVERIFY(form.Start->isVisible());
    // The show's folder is used once: the list position cleared it.
    QVERIFY(form.SavedFolder.isEmpty());
}

void SettingsTest::readOnlyProgramFolder()
{
    // A read-only mount of a folder holding a settings file, as a system-wide install is.
    QTemporaryDir shipped;
    QTemporaryDir mount;
    // Written through the source folder before mounting, since the mount refuses it afterwards.
    QVERIFY(WritePrivateProfileString("Set2", "Dir", urlaub, shipped.filePath("Fotoreel.ini")));
    if (!bindMount(shipped.path(), mount.path(), true))
        QSKIP("needs bindfs, /dev/fuse and root");
    const auto unmount = qScopeGuard([&mount] { unmountFuse(mount.path()); });
    const QString savedAppDir = AppDir;
    const auto restore = qScopeGuard([&savedAppDir] { AppDir = savedAppDir; });
    AppDir = mount.path() + "/";
    const QString user = home.filePath(".config/fotoreel/Fotoreel.ini");
    // A user's file left by an earlier test would be preferred to the shipped one and spoil the
    // next check.
    QFile::remove(user);
    QCOMPARE(userSettingsFile(), user);

    // Only the shipped file exists: it is read.
    QCOMPARE(SettingsFile(), AppDir + "Fotoreel.ini");
    Form1 &form = f->load("");
    QCOMPARE(form.Option1[1]->toolTip(), QString("Urlaub"));

    // Saving goes to the user's file, which keeps the shipped sets.
    form.IntT->setText("8");
    form.SAVE_Click();
    QVERIFY(QFile::exists(user));
    QCOMPARE(SettingsFile(), user);
    QCOMPARE(GetPrivateProfileString("Set1", "Delay", "", 10, user), QString("8"));
    // Set 2 was never saved in this test; it is in the user's file only because the shipped sets
    // were carried over.
    QCOMPARE(GetPrivateProfileString("Set2", "Dir", "", 4096, user), urlaub);
    // The shipped file still has no pause for set 1, so the save did not reach it.
    QCOMPARE(GetPrivateProfileString("Set1", "Delay", "", 10, AppDir + "Fotoreel.ini"), QString());
}

void SettingsTest::placeBesideProgramOrInConfig_data()
{
    // The parent is where the scratch program folder is made, the second column puts a settings
    // file into it beforehand, and the third says whether the save belongs there or in the user's
    // configuration folder.
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("iniThere");
    QTest::addColumn<bool>("beside");
    // A scratch folder under /usr or /opt stands for an installed program that root runs: it
    // can write there, yet must not. One below the temporary folder is a copy carried on a
    // stick or a build tree.
    QTest::newRow("installed in /usr, no file there") << "/usr/local/lib" << false << false;
    QTest::newRow("installed in /opt, no file there") << "/opt" << false << false;
    // An existing file decides, even in an installed place: settings are then kept beside the
    // program.
    QTest::newRow("installed, a file there") << "/usr/local/lib" << true << true;
    QTest::newRow("carried copy, no file there") << QDir::tempPath() << false << true;
    QTest::newRow("carried copy, a file there") << QDir::tempPath() << true << true;
}

void SettingsTest::placeBesideProgramOrInConfig()
{
    QFETCH(QString, parent);
    QFETCH(bool, iniThere);
    QFETCH(bool, beside);
    // Without the rights for /usr or /opt the row is skipped, not failed.
    if (::access(QFile::encodeName(parent).constData(), W_OK) != 0)
        QSKIP("needs a writable folder under /usr and /opt (root)");
    QTemporaryDir program(parent + "/fotoreel-test-XXXXXX");
    QVERIFY(program.isValid());
    const QString savedAppDir = AppDir;
    const auto restore = qScopeGuard([&savedAppDir] { AppDir = savedAppDir; });
    AppDir = program.path() + "/";
    const QString besides = program.filePath("Fotoreel.ini");
    const QString user = home.filePath(".config/fotoreel/Fotoreel.ini");
    QFile::remove(user);
    // Uses set 2, so that the pause saved later into set 1 can only come from the save.
    if (iniThere)
        QVERIFY(WritePrivateProfileString("Set2", "Dir", urlaub, besides));

    Form1 &form = f->load("");
    form.IntT->setText("9");
    form.SAVE_Click();
    const QString written = beside ? besides : user;
    QCOMPARE(SettingsFile(), written);
    QCOMPARE(GetPrivateProfileString("Set1", "Delay", "", 10, written), QString("9"));
    // The file beside the program exists if it was put there or if the save belongs there; the
    // user's file exists only in the opposite case. In the first row that leaves the user's file
    // alone.
    QCOMPARE(QFile::exists(besides), iniThere || beside);
    QCOMPARE(QFile::exists(user), !beside);
    // In the rows for an installed program without a file, its folder must stay entirely empty, so
    // no trial file or temporary file may be left there either.
    QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(),
             !iniThere && !beside);
}

// The panel is made of widgets, so a full QApplication has to exist before the fixture creates it.
QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
