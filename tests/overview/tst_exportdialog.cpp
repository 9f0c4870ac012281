// SPDX-License-Identifier: GPL-3.0-or-later
// The show saved as a video from the overview: the progress lines read, the time left, the
// child's arguments and the proposed file as values; the progress dialog with script children
// that report progress, fail, or are cancelled; the background menu's entry through the file
// dialog to the child; and a child that ends with the window that started it, also when the
// program ends at once.

#include "app/module1.h"
#include "app/settingsfile.h"
#include "edit/form3.h"
#include "overview/exportdialog.h"
#include "overview/form2.h"
#include "platform/dialogs.h"
#include "platform/profile.h"
#include "platform/process.h"
#include "support/fixtures.h"
#include "support/overviewfixture.h"
#include "support/xwindows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using OptionalProgress = std::optional<ExportProgress>;
Q_DECLARE_METATYPE(OptionalProgress)

namespace {

// Runs `act` on the modal widget of type T as soon as one is open: the dialog runs its own
// event loop, so the test answers it from a timer.
template <typename T> void whenOpen(std::function<void(T *)> act)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *widget = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(widget);
        }
    });
    timer->start();
}

// Types `path` into the file dialog and accepts it with Return; `proposed` gets the name the
// dialog proposed, with its folder.
void answerFileDialog(const QString &path, QString *proposed = nullptr)
{
    whenOpen<QFileDialog>([path, proposed](QFileDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        if (proposed)
            *proposed = QDir(dialog->directory()).filePath(name->text());
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

// Chooses in the video's choices dialog as `choose` does, then goes on with "Weiter …".
void answerChoices(std::function<void(VideoChoicesDialog *)> choose)
{
    whenOpen<VideoChoicesDialog>([choose](VideoChoicesDialog *dialog) {
        choose(dialog);
        QTest::mouseClick(dialog->Next, Qt::LeftButton);
    });
}

// Set in the environment, the test program is a program that starts an export of the script
// at its value and ends at once, as the program quits, while the export runs.
constexpr char DyingParent[] = "FOTOREEL_TEST_EXPORT_PARENT";

// Gone, or a zombie waiting for its new parent to collect it.
bool processGone(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return pid > 0;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class ExportDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void progressLines_data();
    void progressLines();
    void timeLeft_data();
    void timeLeft();
    void argumentsAndProposal();
    void offeredSizes_data();
    void offeredSizes();
    void choicesAreKeptAndEstimated();
    void failureText();

    void progressFromTheChild();
    void savedWithProblems();
    void cancelEndsTheChild();
    void childThatIgnoresCancelIsKilled();

    void menuEntryOnlyOnTheBackground();
    void fromTheMenuToTheChild();
    void childThatCannotStart();
    void leavingTheOverviewEndsTheChild();
    void programEndingAtOnceEndsTheChild();

private:
    // A script in the work folder; "$W" in `body` is that folder.
    QString script(const QString &name, const QByteArray &body);
    // The dialog on `program`, once it shows the child's first progress, `percent`.
    std::unique_ptr<ExportDialog> startDialog(const QString &program, int percent);

    std::optional<OverviewFixture> m_fixture;
    QTemporaryDir m_home;
    QString m_work;
    QString m_folder;
};

void ExportDialogTest::initTestCase()
{
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toLocal8Bit());
    m_work = m_home.filePath("work");
    QVERIFY(QDir().mkpath(m_work));
    m_fixture.emplace();
    m_folder = m_fixture->makeFolder({{"a.jpg", Qt::red}, {"b.jpg", Qt::blue}});
}

void ExportDialogTest::cleanup()
{
    setExportProgram(QString());
    m_fixture->close();
}

QString ExportDialogTest::script(const QString &name, const QByteArray &body)
{
    const QString path = m_work + "/" + name;
    if (!writeScript(path, "W='" + m_work.toUtf8() + "'\n" + body))
        return {};
    return path;
}

std::unique_ptr<ExportDialog> ExportDialogTest::startDialog(const QString &program, int percent)
{
    auto dialog = std::make_unique<ExportDialog>(m_home.filePath("Reise.mp4"), nullptr);
    if (!dialog->start(program, {}))
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    while (dialog->Bar->value() != percent && clock.elapsed() < 5000)
        QTest::qWait(10);
    if (dialog->Bar->value() != percent)
        return nullptr;
    return dialog;
}

void ExportDialogTest::progressLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptionalProgress>("progress");
    QTest::newRow("start") << "Fortschritt: 0 % (0 von 83 s)" << OptionalProgress({0, 0, 83});
    QTest::newRow("on its way") << "Fortschritt: 42 % (35 von 83 s)"
                                << OptionalProgress({42, 35, 83});
    QTest::newRow("done") << "Fortschritt: 100 % (83 von 83 s)" << OptionalProgress({100, 83, 83});
    QTest::newRow("above 100") << "Fortschritt: 101 % (84 von 83 s)" << OptionalProgress();
    QTest::newRow("saved") << "Gespeichert: /home/anna/Reise.mp4" << OptionalProgress();
    QTest::newRow("cut off") << "Fortschritt: 42 % (35 von" << OptionalProgress();
    QTest::newRow("text before") << "x Fortschritt: 42 % (35 von 83 s)" << OptionalProgress();
    QTest::newRow("empty") << "" << OptionalProgress();
}

void ExportDialogTest::progressLines()
{
    QFETCH(QString, line);
    QFETCH(OptionalProgress, progress);
    QCOMPARE(parseProgressLine(line), progress);
}

void ExportDialogTest::timeLeft_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    const QString estimating = "Restzeit wird geschätzt …";
    QTest::newRow("no percent yet") << qint64(5000) << 0 << estimating;
    QTest::newRow("too early") << qint64(900) << 50 << estimating;
    QTest::newRow("half way") << qint64(10000) << 50 << "noch etwa 10 s";
    QTest::newRow("rounded up") << qint64(1000) << 99 << "noch etwa 1 s";
    QTest::newRow("two minutes") << qint64(30000) << 20 << "noch etwa 120 s";
    QTest::newRow("minutes") << qint64(60000) << 20 << "noch etwa 4 min";
}

void ExportDialogTest::timeLeft()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(int, percent);
    QFETCH(QString, text);
    QCOMPARE(timeLeftText(elapsedMs, percent), text);
}

void ExportDialogTest::argumentsAndProposal()
{
    // A folder whose name looks like items and options stays one argument behind "--".
    const QString odd = "/home/anna/--Reise P=2";
    const QStringList standard{"--size", "1920x1080", "--fps", "30", "--quality", "mittel"};
    QCOMPARE(exportArguments(odd, " P=5 D=1 E=0 V=1 M=1 S=2", "/tmp/a.mp4", false, {}),
             QStringList({"--export", "/tmp/a.mp4"}) + standard +
                 QStringList({"--", odd, "P=5 D=1 E=0 V=1 M=1 S=2"}));
    QCOMPARE(exportArguments("/p", " P=5", "/tmp/b.mp4", true,
                             {{3840, 2160}, 60, ExportQuality::Small}),
             QStringList({"--export", "/tmp/b.mp4", "--size", "3840x2160", "--fps", "60",
                          "--quality", "klein", "--overwrite", "--", "/p", "P=5"}));

    // The home folder until there is a videos folder.
    const QString videos = m_home.filePath("Videos");
    QVERIFY(!QFileInfo::exists(videos));
    QCOMPARE(defaultVideoPath("/home/anna/Urlaub 2026"), m_home.filePath("Urlaub 2026.mp4"));
    QVERIFY(QDir().mkdir(videos));
    QCOMPARE(defaultVideoPath("/home/anna/Urlaub 2026/"), videos + "/Urlaub 2026.mp4");
    QCOMPARE(defaultVideoPath("/"), videos + "/Fotoreel.mp4");
    QVERIFY(QDir().rmdir(videos));
}

void ExportDialogTest::offeredSizes_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("own");
    QTest::newRow("full HD screen") << QSize(1920, 1080) << QSize();
    QTest::newRow("1440p screen") << QSize(2560, 1440) << QSize(2560, 1440);
    QTest::newRow("odd laptop screen") << QSize(1365, 767) << QSize(1364, 766);
    QTest::newRow("5K screen, cut to the largest") << QSize(5120, 2880) << QSize();
    QTest::newRow("ultra-wide, cut in width") << QSize(5120, 1440) << QSize(3840, 1440);
}

void ExportDialogTest::offeredSizes()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, own);
    QList<QSize> expected{{1280, 720}, {1920, 1080}, {3840, 2160}};
    if (own.isValid())
        expected.append(own);
    QCOMPARE(offeredVideoSizes(screen), expected);
}

void ExportDialogTest::choicesAreKeptAndEstimated()
{
    // Nothing kept yet: the defaults.
    QCOMPARE(keptVideoChoices(), VideoChoices());
    const VideoChoices chosen{{1280, 720}, 25, ExportQuality::High};
    QVERIFY(keepVideoChoices(chosen));
    QCOMPARE(keptVideoChoices(), chosen);

    VideoChoicesDialog dialog(chosen, {2560, 1440}, 83000, nullptr);
    QCOMPARE(dialog.windowTitle(), QString(" Als Video speichern"));
    QCOMPARE(dialog.Size->count(), 4);
    QCOMPARE(dialog.Size->itemText(3), QString("2560 × 1440 (Bildschirm)"));
    QCOMPARE(dialog.choices(), chosen);
    // 83 s at 1280 × 720, "hoch": about 133 kB/s of picture and 24 kB/s of sound.
    QCOMPARE(dialog.Estimate->text(), QString("Geschätzte Größe: etwa 13 MB"));
    const QString small = estimateText({{1280, 720}, 25, ExportQuality::Small}, 83000);
    const QString large = estimateText({{3840, 2160}, 25, ExportQuality::High}, 83000);
    dialog.Size->setCurrentIndex(2);
    QCOMPARE(dialog.Estimate->text(), large);
    QVERIFY(small != large);
    // A value that is none of the choices counts as not kept.
    const QList<ProfileKey> wrong{{"Size", "4000x3000"}, {"Fps", "24"}, {"Quality", "gut"}};
    QVERIFY(writeProfileStrings("Export", wrong, SettingsFileForWriting()).outcome ==
            ProfileWrite::Written);
    QCOMPARE(keptVideoChoices(), VideoChoices());
}

void ExportDialogTest::failureText()
{
    QCOMPARE(exportFailureText("Die Platte ist voll.\n", 1, QProcess::NormalExit),
             QString("Die Platte ist voll."));
    // A wrong option also prints the hint to the help; both lines are told.
    QCOMPARE(exportFailureText("fotoreel: unbekannte Option „--x“\r\nHilfe: fotoreel --help\n", 2,
                               QProcess::NormalExit),
             QString("fotoreel: unbekannte Option „--x“\rHilfe: fotoreel --help"));
    QCOMPARE(exportFailureText("1\n2\n\n3\n4\n5\n", 1, QProcess::NormalExit),
             QString("2\r3\r4\r5"));
    QCOMPARE(exportFailureText("", 3, QProcess::NormalExit),
             QString("Das Video wurde nicht gespeichert (Fehler 3)."));
    QVERIFY(exportFailureText("", 0, QProcess::CrashExit).contains("brach ab"));
}

void ExportDialogTest::progressFromTheChild()
{
    // Lines ended by "\r" as on a terminal and by "\n", one arriving in two pieces; the child
    // ends when the test says so.
    const QString program = script("progress", R"(
printf 'Fortschritt: 5 %% (0 von 8 s)\r'
sleep 1.2
printf 'Fortschritt: 50 %% (4 von 8 s)\rFortschr'
sleep 0.2
printf 'itt: 60 %% (5 von 8 s)\nGespeichert: /x.mp4\n'
while [ ! -e "$W/go" ]; do sleep 0.05; done
)");
    const auto dialog = startDialog(program, 5);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QString(" Als Video speichern"));
    QCOMPARE(dialog->Status->text(), QString("„Reise.mp4“ wird gespeichert …"));
    QCOMPARE(dialog->Cancel->text(), QString("Abbrechen"));
    QCOMPARE(dialog->TimeLeft->text(), QString("Restzeit wird geschätzt …"));
    QVERIFY(!dialog->Note->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->Bar->value(), 60, 5000);
    QCOMPARE(dialog->Bar->text(), QString("60 %"));
    // About 1.4 s for 60 %: about one more second to go.
    QVERIFY2(QRegularExpression("^noch etwa [12] s$").match(dialog->TimeLeft->text()).hasMatch(),
             qPrintable(dialog->TimeLeft->text()));
    QVERIFY(dialog->isVisible());

    QVERIFY(writeBytes(m_work + "/go", ""));
    // The end says where the video went, and stays until it is closed.
    QTRY_VERIFY(dialog->Close->isVisible());
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->Cancel->isVisible() && dialog->OpenFolder->isVisible());
    QVERIFY(!dialog->Problems->isVisible());
    QCOMPARE(dialog->Bar->value(), 100);
    QCOMPARE(dialog->Status->text(),
             "„Reise.mp4“ ist gespeichert.\n0:08 min, 0 Bytes, im Ordner " + m_home.path());
    QTest::mouseClick(dialog->Close, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->failure(), QString());
    QFile::remove(m_work + "/go");
}

void ExportDialogTest::savedWithProblems()
{
    // The child saves a file of 2.5 MB and names two files it could not show.
    const QString program = script("problems", R"(
head -c 2500000 /dev/zero > "$W/../Reise.mp4"
printf 'Fortschritt: 100 %% (83 von 83 s)\n'
echo '„/x/2.jpg“ ließ sich nicht zeigen: das Bild lässt sich nicht lesen' >&2
echo '„/x/4.mpg“ ließ sich nicht ganz zeigen: Teile der Bilder lassen sich nicht lesen' >&2
printf 'Gespeichert: /x.mp4\n'
)");
    auto dialog = std::make_unique<ExportDialog>(m_home.filePath("Reise.mp4"), nullptr);
    QVERIFY(dialog->start(program, {}));
    QTRY_VERIFY(dialog->Close->isVisible());
    QCOMPARE(dialog->Status->text(),
             "„Reise.mp4“ ist gespeichert.\n1:23 min, 2,5 MB, im Ordner " + m_home.path());
    QVERIFY(dialog->Problems->isVisible());
    QCOMPARE(dialog->Problems->text(),
             QString("„/x/2.jpg“ ließ sich nicht zeigen: das Bild lässt sich nicht lesen\n"
                     "„/x/4.mpg“ ließ sich nicht ganz zeigen: Teile der Bilder lassen sich nicht "
                     "lesen"));
    QCOMPARE(dialog->failure(), QString());
    // Return closes it: the close button is the default one.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QFile::remove(m_home.filePath("Reise.mp4"));
}

void ExportDialogTest::cancelEndsTheChild()
{
    // The child removes its temporary file on SIGTERM and ends, a moment later.
    const QString program = script("cancel", R"(
trap 'sleep 0.3; touch "$W/cleaned"; kill $pid; echo "Abgebrochen: das Video wurde nicht gespeichert." >&2; exit 1' TERM
printf 'Fortschritt: 10 %% (1 von 10 s)\n'
sleep 30 &
pid=$!
wait $pid
)");
    const auto dialog = startDialog(program, 10);
    QVERIFY(dialog);
    const qint64 pid = dialog->childPid();
    QVERIFY(pid > 0);
    // Return, meant for the file dialog before, is no cancel.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    QTest::qWait(100);
    QCOMPARE(dialog->childPid(), pid);
    QVERIFY(dialog->Cancel->isEnabled());

    QTest::mouseClick(dialog->Cancel, Qt::LeftButton);
    // The window goes on while the child ends.
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->Cancel->isEnabled());
    QCOMPARE(dialog->Status->text(), QString("Wird abgebrochen …"));
    QTRY_VERIFY(!dialog->isVisible());
    QVERIFY(QFileInfo::exists(m_work + "/cleaned"));
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // A cancel says nothing more, whatever the child wrote.
    QCOMPARE(dialog->failure(), QString());
    QVERIFY(processGone(pid));
    QVERIFY(processesWith(program).isEmpty());
}

void ExportDialogTest::childThatIgnoresCancelIsKilled()
{
    const QString program = script("deaf", R"(
trap '' TERM
printf 'Fortschritt: 10 %% (1 von 10 s)\n'
while :; do sleep 0.1; done
)");
    const auto dialog = startDialog(program, 10);
    QVERIFY(dialog);
    const qint64 pid = dialog->childPid();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QTest::qWait(ExportDialog::CancelGraceMs / 2);
    QVERIFY(dialog->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), ExportDialog::CancelGraceMs * 2);
    QCOMPARE(dialog->failure(), QString());
    QVERIFY(processGone(pid));
}

void ExportDialogTest::menuEntryOnlyOnTheBackground()
{
    QVERIFY(m_fixture->open(m_folder));
    Form2 &overview = Form2::instance();
    Form3 &edit = Form3::instance();
    QTest::mouseClick(&overview, Qt::RightButton, {},
                      QPoint(overview.width() / 4, overview.height() * 3 / 4));
    QTRY_VERIFY(edit.Mform->isVisible());
    // Below its separator, with a mnemonic no other shown entry has.
    QVERIFY(edit.Mvideo->isVisible() && edit.Line4->isVisible() && edit.Mvideo->isEnabled());
    for (QAction *entry : edit.Mform->actions())
        if (entry != edit.Mvideo && entry->isVisible())
            QVERIFY2(!entry->text().contains("&V", Qt::CaseInsensitive), qPrintable(entry->text()));
    edit.Mform->hide();

    QVERIFY(m_fixture->popUp(0));
    QVERIFY(!edit.Mvideo->isVisible() && !edit.Line4->isVisible());
}

void ExportDialogTest::fromTheMenuToTheChild()
{
    // The child writes down its arguments, then fails as a full disk would.
    const QString program = script("record", R"(
for a in "$@"; do printf '%s\n' "$a"; done > "$W/arguments"
echo 'Die Platte ist voll.' >&2
exit 1
)");
    setExportProgram(program);
    QVERIFY(m_fixture->open(m_folder));
    Form2 &overview = Form2::instance();
    Form3 &edit = Form3::instance();
    const QString target = m_home.filePath("Reise");
    QString proposed;
    {
        DialogScript answers;
        QTest::mouseClick(&overview, Qt::RightButton, {},
                          QPoint(overview.width() / 4, overview.height() * 3 / 4));
        QTRY_VERIFY(edit.Mform->isVisible());
        answerChoices([](VideoChoicesDialog *dialog) {
            dialog->Size->setCurrentIndex(1);
            dialog->Fps->setCurrentIndex(1);
            // From 30 to 50, as the keyboard goes down the list.
            QTest::keyClick(dialog->Fps, Qt::Key_Down);
            dialog->Quality->setCurrentIndex(2);
        });
        answerFileDialog(target, &proposed);
        QVERIFY(m_fixture->choose(edit.Mvideo));
        QTRY_VERIFY(!answers.requests().isEmpty());
        QCOMPARE(proposed, m_home.filePath(QFileInfo(m_folder).fileName() + ".mp4"));
        QTRY_VERIFY(!overview.exportDialog());
        const DialogRequest told = answers.requests().constFirst();
        QCOMPARE(told.prompt, QString("Die Platte ist voll."));
        QCOMPARE(told.title, QString(" Als Video speichern"));
    }
    // The name got its ".mp4"; the choices come along, and the folder and the window's items
    // follow "--". The choices are kept for the next video.
    QCOMPARE(QString::fromUtf8(readBytes(m_work + "/arguments")).split('\n', Qt::SkipEmptyParts),
             QStringList({"--export", target + ".mp4", "--size", "1920x1080", "--fps", "50",
                          "--quality", "hoch", "--", Form1::instance().Dir1->Path(),
                          BuildParameterItems().trimmed()}));
    QCOMPARE(keptVideoChoices(), (VideoChoices{{1920, 1080}, 50, ExportQuality::High}));

    // A file that is there: the file dialog's own question, answered yes, gives --overwrite.
    QVERIFY(writeBytes(target + ".mp4", "old"));
    {
        DialogScript answers;
        answerChoices([](VideoChoicesDialog *) {});
        answerFileDialog(target + ".mp4");
        QString question;
        whenOpen<QMessageBox>([&question](QMessageBox *box) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        overview.saveAsVideo();
        QTRY_VERIFY(!answers.requests().isEmpty());
        // In German, as the rest of the program.
        QVERIFY2(question.contains("Reise.mp4") && question.contains("überschrieben"),
                 qPrintable(question));
    }
    QVERIFY(readBytes(m_work + "/arguments").contains("\n--overwrite\n"));
}

void ExportDialogTest::childThatCannotStart()
{
    setExportProgram(m_work + "/missing");
    QVERIFY(m_fixture->open(m_folder));
    DialogScript answers;
    answerChoices([](VideoChoicesDialog *) {});
    answerFileDialog(m_home.filePath("Nichts.mp4"));
    Form2::instance().saveAsVideo();
    QCOMPARE(answers.requests().size(), 1);
    QVERIFY(answers.requests().constFirst().prompt.contains("ließ sich nicht starten"));
    QVERIFY(!Form2::instance().exportDialog());
}

void ExportDialogTest::leavingTheOverviewEndsTheChild()
{
    const QString program = script("long", R"(
printf 'Fortschritt: 1 %% (0 von 99 s)\n'
while :; do sleep 0.1; done
)");
    setExportProgram(program);
    QVERIFY(m_fixture->open(m_folder));
    Form2 &overview = Form2::instance();
    // With unsaved changes the dialog says that they are not in the video.
    Form3::instance().Msav->setEnabled(true);
    answerChoices([](VideoChoicesDialog *) {});
    answerFileDialog(m_home.filePath("Lang.mp4"));
    overview.saveAsVideo();
    QVERIFY(overview.exportDialog());
    QVERIFY(overview.exportDialog()->Note->isVisible());
    QTRY_COMPARE(overview.exportDialog()->Bar->value(), 1);
    const qint64 pid = overview.exportDialog()->childPid();
    overview.backToPanel();
    QVERIFY(processGone(pid));
    QTRY_VERIFY(!overview.exportDialog());
}

void ExportDialogTest::programEndingAtOnceEndsTheChild()
{
    // The script notes its pid once it runs and a SIGTERM when it gets one.
    const QString program = script("orphan", R"(
trap 'touch "$W/terminated"; exit 1' TERM
echo $$ > "$W/orphan.pid"
while :; do sleep 0.1; done
)");
    QProcess parent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(DyingParent, program);
    parent.setProcessEnvironment(environment);
    parent.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(parent.waitForFinished(10000));
    QCOMPARE(parent.exitCode(), 0);
    const qint64 pid = readBytes(m_work + "/orphan.pid").trimmed().toLongLong();
    QVERIFY(pid > 0);
    QTRY_VERIFY(processGone(pid));
    QVERIFY(QFileInfo::exists(m_work + "/terminated"));
}

// The program with an export running, ended as the program always quits (endProcess).
static int runDyingParent(int argc, char *argv[], const QString &program)
{
    QApplication app(argc, argv);
    ExportDialog dialog("/tmp/nie.mp4", nullptr);
    if (!dialog.start(program, {}))
        return 1;
    const QString pidFile = QFileInfo(program).absolutePath() + "/orphan.pid";
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo(pidFile).size() && clock.elapsed() < 5000)
        QTest::qWait(10);
    endProcess(0);
    return 1;
}

int main(int argc, char *argv[])
{
    const QString program = qEnvironmentVariable(DyingParent);
    if (!program.isEmpty())
        return runDyingParent(argc, argv, program);
    QApplication app(argc, argv);
    ExportDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exportdialog.moc"
