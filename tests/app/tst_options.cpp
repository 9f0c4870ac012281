// The program's options: how they are told from the other arguments, and the real program run
// with no display at all: --help and --version answer and end before any window system is
// needed; a wrong option ends with its message and 2.

#include "app/options.h"

#include <QProcess>
#include <QTest>

class OptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void readOptions_data();
    void readOptions();
    void options_data();
    void options();
};

// Columns: the arguments, the options found, the other arguments.
void OptionsTest::readOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("others");
    QTest::newRow("among the others") << QStringList{"/a b", "--version", "P=5"}
                                      << QStringList{"--version"} << QStringList{"/a b", "P=5"};
    QTest::newRow("after --: no option")
        << QStringList{"--", "--help", "x"} << QStringList{} << QStringList{"--help", "x"};
    QTest::newRow("one dash: no option") << QStringList{"-x.jpg"} << QStringList{}
                                         << QStringList{"-x.jpg"};
    QTest::newRow("the clipboard holder") << QStringList{"--clipboard-holder"}
                                          << QStringList{"--clipboard-holder"} << QStringList{};
}

void OptionsTest::readOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, options);
    QFETCH(QStringList, others);
    const ProgramOptions read = ::readOptions(arguments);
    QCOMPARE(read.error, QString());
    QStringList given = read.given.keys();
    given.sort();
    QCOMPARE(given, options);
    QCOMPARE(read.arguments, others);
}

// Columns: the arguments, the exit code, and texts standard output and standard error hold.
void OptionsTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QString>("errors");
    const QStringList help{"Aufruf: fotoreel", " P=", " S=", " L=", " R=1", "Pfeil links",
                           "Esc", "  --help", "  --version"};
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QStringList{"fotoreel " FOTOREEL_VERSION "\n"} << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << help << "";
    QTest::newRow("help among arguments") << QStringList{"/tmp", "P=5", "--help"} << 0 << help
                                          << "";
    QTest::newRow("unknown") << QStringList{"--x"} << 2 << QStringList{}
                             << "fotoreel: unbekannte Option „--x“\nHilfe: fotoreel --help\n";
    QTest::newRow("unknown outranks help")
        << QStringList{"--help", "--x=1"} << 2 << QStringList{}
        << "fotoreel: unbekannte Option „--x“\nHilfe: fotoreel --help\n";
    QTest::newRow("value for an option without one")
        << QStringList{"--version=2"} << 2 << QStringList{}
        << "fotoreel: die Option „--version“ nimmt keinen Wert\nHilfe: fotoreel --help\n";
}

void OptionsTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, output);
    QFETCH(QString, errors);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(FOTOREEL_BINARY, arguments);
    QVERIFY(program.waitForFinished(5000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), errors);
    QCOMPARE(program.exitCode(), exitCode);
    if (output.isEmpty())
        QCOMPARE(out, QString());
    for (const QString &text : output)
        QVERIFY2(out.contains(text), qPrintable(text + " not in:\n" + out));
}

QTEST_GUILESS_MAIN(OptionsTest)
#include "tst_options.moc"
