// The real program's options, run with no display at all: --help and --version answer and end
// before any window system is needed; a wrong option ends with its message and 2.

#include <QProcess>
#include <QTest>

class OptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void options_data();
    void options();
};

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
