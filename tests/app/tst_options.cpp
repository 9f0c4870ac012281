// SPDX-License-Identifier: GPL-3.0-or-later
// The program's options: how they are told from the other arguments, and the real program run
// with no display at all: --help and --version answer and end before any window system is
// needed; a wrong option ends with its message and 2.

#include "app/options.h"
#include "export/exportoptions.h"

#include <QProcess>
#include <QTest>

// Checks how the command line is read, partly by calling the reading functions directly and partly
// by starting the built program. Test functions that have a _data partner run once for each of its
// rows. In the direct tests the arguments go through the free function readOptions(), and a result
// without error goes on to the free function exportOptions(). The started program is judged by its
// exit code and by what it writes to standard output and standard error. The help text is also
// measured line by line.
class OptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void readOptions_data();
    void readOptions();
    void exportOptions_data();
    void exportOptions();
    void exportQuality_data();
    void exportQuality();
    void options_data();
    void options();
    void helpFitsEightyColumns();
};

// Columns: the arguments, the options found, the other arguments.
void OptionsTest::readOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("others");
    QTest::newRow("among the others") << QStringList{"/a b", "--version", "P=5"}
                                      << QStringList{"--version"} << QStringList{"/a b", "P=5"};
    // The "--" itself belongs to neither list: it ends the options and is dropped, so only
    // "--help" and "x" remain as other arguments.
    QTest::newRow("after --: no option")
        << QStringList{"--", "--help", "x"} << QStringList{} << QStringList{"--help", "x"};
    QTest::newRow("one dash: no option") << QStringList{"-x.jpg"} << QStringList{}
                                         << QStringList{"-x.jpg"};
    // The options appear here under their long names and in alphabetical order, not in the order
    // given, because the test sorts the keys it found.
    QTest::newRow("short forms") << QStringList{"-V", "/a", "-h"}
                                 << QStringList{"--help", "--version"} << QStringList{"/a"};
    QTest::newRow("short forms after --")
        << QStringList{"--", "-h", "-V"} << QStringList{} << QStringList{"-h", "-V"};
    // Case matters, and short letters cannot be joined: "-hV" is not split into "-h" and "-V" but
    // stays an ordinary argument.
    QTest::newRow("other short letters are no option")
        << QStringList{"-v", "-H", "-hV"} << QStringList{} << QStringList{"-v", "-H", "-hV"};
    QTest::newRow("the clipboard holder") << QStringList{"--clipboard-holder"}
                                          << QStringList{"--clipboard-holder"} << QStringList{};
}

void OptionsTest::readOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, options);
    QFETCH(QStringList, others);
    // The "::" is needed: inside the class the plain name means the test function, which hides the
    // free function of the same name. The same holds for exportOptions() below.
    const ProgramOptions read = ::readOptions(arguments);
    QCOMPARE(read.error, QString());
    QStringList given = read.given.keys();
    // Sorting makes the comparison independent of the order in which the keys come; the rows list
    // their options sorted for that reason.
    given.sort();
    QCOMPARE(given, options);
    QCOMPARE(read.arguments, others);
}

// Columns: the arguments; the error's beginning ("" for none); the export read from them.
void OptionsTest::exportOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("overwrite");
    // Only the beginning of the message; the program may go on with the values it allows, as the
    // "wrong export value" row further down shows in full.
    const QString badSize = "fotoreel: „%1“ ist keine Bildgröße für „--size“";
    const QString badFps = "fotoreel: „%1“ ist keine Bildrate für „--fps“";
    QTest::newRow("defaults") << QStringList{"/a", "--export", "s.mp4"} << ""
                              << "s.mp4" << QSize(1920, 1080) << 30 << false;
    QTest::newRow("all, with =") << QStringList{"--export=s.mp4", "--size=3840x2160", "--fps=60",
                                                "--overwrite"}
                                 << ""
                                 << "s.mp4" << QSize(3840, 2160) << 60 << true;
    // The argument after an option that takes a value is its value even if it starts with two
    // dashes, so "--x.mp4" becomes the target and no unknown option.
    QTest::newRow("smallest size, value as next argument")
        << QStringList{"--size", "320x240", "--fps", "25", "--export", "--x.mp4"} << ""
        << "--x.mp4" << QSize(320, 240) << 25 << false;
    // An empty target means that no export is expected at all; size, fps and overwrite are then
    // only fillers that the test does not compare.
    QTest::newRow("no export") << QStringList{"/a", "P=5"} << ""
                               << "" << QSize() << 0 << false;
    QTest::newRow("empty file") << QStringList{"--export="}
                                << "fotoreel: die Option „--export“ braucht einen Dateinamen"
                                << "" << QSize() << 0 << false;
    // 320x240 and 3840x2160 pass in the rows above, so 319 is just too narrow, while 3842 and 2162
    // are even numbers just above the limits. 321x241 lies inside the limits and is refused with
    // both numbers odd. The rest are malformed: no height, a wrong separator, a sign, a trailing
    // character.
    for (const char *size : {"319x240", "3842x2160", "3840x2162", "321x241", "640x", "640*480",
                             "+640x480", "1920x1080x"})
        QTest::addRow("size %s", size) << QStringList{"--export", "s.mp4", "--size", size}
                                       << badSize.arg(size) << "" << QSize() << 0 << false;
    // "30.0" and "0x1e" both amount to 30, which is an allowed rate, yet they are refused: the
    // spelling counts, not just the number.
    for (const char *fps : {"24", "30.0", "", "0x1e"})
        QTest::addRow("fps '%s'", fps) << QStringList{"--export", "s.mp4", QString("--fps=") + fps}
                                       << badFps.arg(fps) << "" << QSize() << 0 << false;
    // "Hoch" fails although "hoch" is accepted, so the names are compared with their case.
    for (const char *quality : {"gut", "Hoch", ""})
        QTest::addRow("quality '%s'", quality)
            << QStringList{"--export", "s.mp4", QString("--quality=") + quality}
            << QString("fotoreel: „%1“ ist keine Qualität für „--quality“").arg(quality) << ""
            << QSize() << 0 << false;
    // These options need --export beside them. The rows check just the shared start of the
    // message, since the option named after it differs from row to row.
    for (const char *alone : {"--size=640x480", "--fps=25", "--quality=hoch", "--overwrite"})
        QTest::addRow("%s without --export", alone)
            << QStringList{"/a", alone} << "fotoreel: die Option „"
            << "" << QSize() << 0 << false;
}

void OptionsTest::exportQuality_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("rateFactor");
    // The rate factor falls as the quality rises: 26 for small, 20 for medium, 16 for high.
    QTest::newRow("default") << QStringList{"--export", "s.mp4"} << int(ExportQuality::Medium)
                             << 20;
    QTest::newRow("klein") << QStringList{"--export", "s.mp4", "--quality", "klein"}
                           << int(ExportQuality::Small) << 26;
    QTest::newRow("hoch") << QStringList{"--export", "s.mp4", "--quality=hoch"}
                          << int(ExportQuality::High) << 16;
}

void OptionsTest::exportQuality()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, quality);
    QFETCH(int, rateFactor);
    const ProgramOptions read = ::readOptions(arguments);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    // The optional is dereferenced without a check, so every row of this test has to contain
    // --export.
    const ExportQuality chosen = ::exportOptions(read)->quality;
    QCOMPARE(int(chosen), quality);
    QCOMPARE(qualityRateFactor(chosen), rateFactor);
    // Name and quality must convert into each other without loss.
    QCOMPARE(qualityNamed(qualityName(chosen)), chosen);
}

void OptionsTest::exportOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QString, target);
    const ProgramOptions read = ::readOptions(arguments);
    // An empty expected error needs its own branch: every string starts with the empty string, so
    // startsWith() alone would let an unexpected error pass.
    QVERIFY2(error.isEmpty() ? read.error.isEmpty() : read.error.startsWith(error),
             qPrintable(read.error));
    if (!error.isEmpty()) {
        // The message is a single line here; the hint at --help on a second line appears only in
        // the output of the program itself.
        QVERIFY(!read.error.contains('\n'));
        return;
    }
    const std::optional<ExportOptions> chosen = ::exportOptions(read);
    QCOMPARE(chosen.has_value(), !target.isEmpty());
    if (!chosen)
        return;
    QCOMPARE(chosen->target, target);
    // QTEST takes the expected value from the column of that name, so these three need no QFETCH.
    QTEST(chosen->size, "size");
    QTEST(chosen->fps, "fps");
    QTEST(chosen->overwrite, "overwrite");
}

// Columns: the arguments, the exit code, and texts standard output and standard error hold.
void OptionsTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QString>("errors");
    const QStringList help{"Aufruf: fotoreel", " P=", " S=", " L=", " R=1", "Pfeil links",
                           "Esc", "  -h, --help", "  -V, --version", "  file://"};
    // The version macro is a string literal joined at compile time; the line break behind it makes
    // sure that nothing follows the number on its line.
    const QStringList version{"fotoreel " FOTOREEL_VERSION "\n", "GPL-3.0-or-later",
                              "Version 3 oder neuer"};
    QTest::newRow("version") << QStringList{"--version"} << 0 << version << "";
    QTest::newRow("version, short") << QStringList{"-V"} << 0 << version << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << help << "";
    QTest::newRow("help, short") << QStringList{"/tmp", "-h"} << 0 << help << "";
    QTest::newRow("help among arguments") << QStringList{"/tmp", "P=5", "--help"} << 0 << help
                                          << "";
    QTest::newRow("unknown") << QStringList{"--x"} << 2 << QStringList{}
                             << "fotoreel: unbekannte Option „--x“\nHilfe: fotoreel --help\n";
    // A wrong option wins even when --help stands before it, so the arguments are all read before
    // any of them is acted on.
    QTest::newRow("unknown outranks help")
        << QStringList{"--help", "--x=1"} << 2 << QStringList{}
        << "fotoreel: unbekannte Option „--x“\nHilfe: fotoreel --help\n";
    QTest::newRow("value for an option without one")
        << QStringList{"--version=2"} << 2 << QStringList{}
        << "fotoreel: die Option „--version“ nimmt keinen Wert\nHilfe: fotoreel --help\n";
    QTest::newRow("wrong export value")
        << QStringList{"--export", "s.mp4", "--fps", "24"} << 2 << QStringList{}
        << "fotoreel: „24“ ist keine Bildrate für „--fps“ (25, 30, 50 oder 60)\n"
           "Hilfe: fotoreel --help\n";
    // Refused before anything else: the program file itself stands for any existing file.
    QTest::newRow("existing file without --overwrite")
        << QStringList{"--export", FOTOREEL_BINARY} << 1 << QStringList{}
        << QString("Die Datei „%1“ gibt es schon; --overwrite ersetzt sie.\n").arg(FOTOREEL_BINARY);
    QTest::newRow("export options in the help")
        << QStringList{"--help"} << 0
        << QStringList{"  --export DATEI", "  --size BxH", "  --fps N", "  --quality Q",
                       "  --overwrite"}
        << "";
}

void OptionsTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, output);
    QFETCH(QString, errors);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variables are removed from the copy handed to the program, so it inherits neither a
    // display nor a chosen Qt platform from the session running the test.
    for (const QString name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(FOTOREEL_BINARY, arguments);
    // False after five seconds, and also if the program could not be started.
    QVERIFY(program.waitForFinished(5000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Compared as a whole, unlike standard output, so even one stray warning fails the row. It
    // comes before the exit code so that a failure shows the program's own message.
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), errors);
    QCOMPARE(program.exitCode(), exitCode);
    // With an empty list the loop below checks nothing, so this line demands that standard output
    // stayed empty.
    if (output.isEmpty())
        QCOMPARE(out, QString());
    for (const QString &text : output)
        QVERIFY2(out.contains(text), qPrintable(text + " not in:\n" + out));
}

void OptionsTest::helpFitsEightyColumns()
{
    // Columns of a terminal: characters, not bytes ("ä", "„" take one each).
    const QStringList lines = helpText().split('\n');
    // Keeps the width check from passing on an empty or cut-off text.
    QVERIFY(lines.size() > 40);
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 80, qPrintable(QString::number(line.size()) + ": " + line));
    // A broken option text goes on below the texts' column.
    QVERIFY(helpText().contains("\n                     "
                                "speichern\n") ||
            helpText().contains("\n                     (Vorgabe 30)\n"));
}

// Creates only a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(OptionsTest)
#include "tst_options.moc"
