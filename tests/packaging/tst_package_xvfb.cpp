// The Debian package the build writes (the fixture runs cpack first): it holds the program and
// the files a desktop finds it by, its fields name the libraries and fonts the program needs and
// the project's version, and the program unpacked from it starts and shows its panel.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class PackageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void holdsTheInstalledFiles_data();
    void holdsTheInstalledFiles();
    void fieldsNameVersionAndDependencies();
    void unpackedProgramShowsPanel();

private:
    QString m_package;
    QTemporaryDir m_root;
};

namespace {

// One field of the package's control file.
QString packageField(const QString &package, const QString &field)
{
    return runTool("dpkg-deb", {"--field", package, field});
}

} // namespace

void PackageTest::initTestCase()
{
    const QDir out(qEnvironmentVariable("FOTOREEL_PACKAGE_DIR"));
    const QStringList packages = out.entryList({"fotoreel_*.deb"}, QDir::Files);
    QVERIFY2(packages.size() == 1, qPrintable("no single package in " + out.path()));
    m_package = out.filePath(packages.first());
    QProcess unpack;
    unpack.start("dpkg-deb", {"-x", m_package, m_root.path()});
    QVERIFY(unpack.waitForFinished(30000));
    QCOMPARE(unpack.exitCode(), 0);
}

void PackageTest::holdsTheInstalledFiles_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path :
         {"usr/bin/fotoreel", "usr/share/applications/fotoreel.desktop",
          "usr/share/icons/hicolor/scalable/apps/fotoreel.svg",
          "usr/share/metainfo/" FOTOREEL_APP_ID ".metainfo.xml", "usr/share/man/man1/fotoreel.1.gz",
          "usr/share/doc/fotoreel/copyright", "usr/share/doc/fotoreel/changelog.gz"})
        QTest::newRow(path) << QString(path);
}

void PackageTest::holdsTheInstalledFiles()
{
    QFETCH(QString, path);
    const QFileInfo file(QDir(m_root.path()).filePath(path));
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path + " is missing or empty"));
    if (path.startsWith("usr/bin/"))
        QVERIFY(file.isExecutable());
}

void PackageTest::fieldsNameVersionAndDependencies()
{
    QCOMPARE(packageField(m_package, "Package"), QString("fotoreel"));
    QCOMPARE(packageField(m_package, "Version"), QString(FOTOREEL_VERSION));
    // The scan of the program file adds the libraries; the fonts are named by hand.
    const QStringList depends = packageField(m_package, "Depends").split(", ");
    for (const char *name : {"libmpv2", "libqt6widgets6", "libjpeg62-turbo", "libheif1",
                                "fonts-comic-neue", "fonts-liberation2"}) {
        const bool named = std::any_of(depends.begin(), depends.end(), [&](const QString &d) {
            return d == QLatin1String(name) || d.startsWith(name + QLatin1Char(' '));
        });
        QVERIFY2(named, qPrintable(name + (" is not in Depends: " + depends.join(", "))));
    }
}

void PackageTest::unpackedProgramShowsPanel()
{
    QTemporaryDir folder;
    QTemporaryDir home;
    QVERIFY(writeTestJpeg(folder.filePath("1.jpg"), QSize(400, 300), QColor(220, 30, 30)));
    QProcess program;
    QVERIFY(startProgram(program, QDir(m_root.path()).filePath("usr/bin/fotoreel"), home.path(),
                         {folder.path()}));
    const QString panel = waitForPanel();
    const bool running = program.state() == QProcess::Running;
    stopProgram(program);
    QVERIFY2(!panel.isEmpty(), "the unpacked program showed no panel");
    QVERIFY(running);
}

QTEST_GUILESS_MAIN(PackageTest)
#include "tst_package_xvfb.moc"
