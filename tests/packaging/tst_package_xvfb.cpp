// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package the build writes (the fixture runs cpack first): it holds the program and
// the files a desktop finds it by (icons at every size, the manual page in English and German),
// its fields name the libraries and fonts the program needs and the project's version, its
// copyright file and metainfo name the licence, the program is linked to bind at start ("-z now")
// and holds no name of the folders it was built in, and the program unpacked from it starts and
// shows its panel.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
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
    void licenceAndReleaseNamed();
    void programIsHardened();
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
          "usr/share/icons/hicolor/scalable/apps/fotoreel-symbolic.svg",
          "usr/share/icons/hicolor/48x48/apps/fotoreel.png",
          "usr/share/icons/hicolor/64x64/apps/fotoreel.png",
          "usr/share/icons/hicolor/128x128/apps/fotoreel.png",
          "usr/share/icons/hicolor/256x256/apps/fotoreel.png",
          "usr/share/metainfo/" FOTOREEL_APP_ID ".metainfo.xml", "usr/share/man/man1/fotoreel.1.gz",
          "usr/share/man/de/man1/fotoreel.1.gz", "usr/share/doc/fotoreel/copyright",
          "usr/share/doc/fotoreel/changelog.gz"})
        QTest::newRow(path) << QString(path);
}

void PackageTest::holdsTheInstalledFiles()
{
    QFETCH(QString, path);
    const QFileInfo file(QDir(m_root.path()).filePath(path));
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path + " is missing or empty"));
    if (path.startsWith("usr/bin/"))
        QVERIFY(file.isExecutable());
    // A PNG icon is a picture of its folder's size.
    if (path.endsWith(".png")) {
        const QImage icon(file.filePath());
        const int size = path.section('/', 4, 4).section('x', 0, 0).toInt();
        QCOMPARE(icon.size(), QSize(size, size));
    }
    // The English page is English, the German one German.
    if (path.contains("/man/"))
        QVERIFY(runTool("sh", {"-c", "zcat '" + file.filePath() + "' | head -n 12"})
                    .contains(path.contains("/de/") ? ".SH BEZEICHNUNG" : ".SH NAME"));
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

void PackageTest::licenceAndReleaseNamed()
{
    const QDir root(m_root.path());
    QFile copyright(root.filePath("usr/share/doc/fotoreel/copyright"));
    QVERIFY(copyright.open(QIODevice::ReadOnly));
    const QByteArray text = copyright.readAll();
    QVERIFY(text.startsWith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
    QVERIFY(text.contains("\nLicense: GPL-3.0-or-later\n"));
    QVERIFY(text.contains("/usr/share/common-licenses/GPL-3"));
    QFile metainfo(root.filePath("usr/share/metainfo/" FOTOREEL_APP_ID ".metainfo.xml"));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QByteArray xml = metainfo.readAll();
    QVERIFY(xml.contains("<project_license>GPL-3.0-or-later</project_license>"));
    // The newest release is this version: a version raised in CMakeLists.txt alone fails here.
    QVERIFY2(xml.contains("<release version=\"" FOTOREEL_VERSION "\""),
             "the metainfo's releases do not name " FOTOREEL_VERSION);
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">fotoreel.desktop</launchable>"));
    QVERIFY(xml.contains("<content_rating type=\"oars-1.1\""));
    QCOMPARE(runTool("appstreamcli", {"validate", "--no-net", "--pedantic", metainfo.fileName()})
                 .contains("Validation was successful"),
             true);
}

void PackageTest::programIsHardened()
{
    const QString program = QDir(m_root.path()).filePath("usr/bin/fotoreel");
    const QString dynamic = runTool("readelf", {"--dynamic", program});
    QVERIFY2(dynamic.contains("BIND_NOW") && dynamic.contains(QRegularExpression("FLAGS_1.*NOW")),
             qPrintable(dynamic));
    QVERIFY(runTool("readelf", {"--file-header", program}).contains("Position-Independent"));
    QVERIFY(runTool("readelf", {"--program-headers", program}).contains("GNU_RELRO"));
    // Fortified calls and the stack protector leave their functions' names in the program.
    const QString symbols = runTool("readelf", {"--dyn-syms", "--wide", program});
    QVERIFY(symbols.contains("__stack_chk_fail"));
    QVERIFY(symbols.contains(QRegularExpression("__\\w+_chk@")));
    // The folders of the build are mapped out of the program before it is stripped too (its
    // build id is a checksum of all of it): the same commit built elsewhere gives the same
    // program. tools/check-reproducible builds the package twice and compares.
    QFile file(FOTOREEL_BINARY);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains(".debug_info"));
    for (const char *folder : {FOTOREEL_SOURCE_DIR, FOTOREEL_BUILD_DIR})
        QVERIFY2(!bytes.contains(folder), folder);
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
