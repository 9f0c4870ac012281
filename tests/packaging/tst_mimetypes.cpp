// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of file the desktop entry and the metainfo say the program opens: every picture
// extension the lists show has its MIME type in both (so a kind added to the tables and
// forgotten here fails), and the two files name the same types. Videos and folders are claimed
// by neither: the freedesktop specifications give a desktop entry no preference, and a desktop
// without a chosen default takes the first program that claims a type, so a claim would make
// the slideshow the default for every folder and, ahead of the video players, every video.
// Installed into a scratch prefix beside stand-ins of a video player and a file manager, the
// program is the default for pictures only, and "Open with" still lists it.

#include "meta/filekinds.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class MimeTypesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyPictureKindIsOpened_data();
    void everyPictureKindIsOpened();
    void noVideoKindIsClaimed_data();
    void noVideoKindIsClaimed();
    void entryAndMetainfoAgree();
    void installedDefaultsLeaveFoldersAndVideos_data();
    void installedDefaultsLeaveFoldersAndVideos();

private:
    QSet<QString> m_entryTypes;
    QSet<QString> m_metainfoTypes;
    QTemporaryDir m_scratch;
};

namespace {

QString readData(const QString &name)
{
    QFile file(QStringLiteral(FOTOREEL_DATA_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The types of the desktop entry's "MimeType=" line.
QSet<QString> desktopEntryTypes(const QString &text)
{
    const QRegularExpression line("^MimeType=(.*)$", QRegularExpression::MultilineOption);
    const QStringList types = line.match(text).captured(1).split(u';', Qt::SkipEmptyParts);
    return {types.begin(), types.end()};
}

// The types of the metainfo's <mediatype> elements.
QSet<QString> metainfoTypes(const QString &text)
{
    QSet<QString> types;
    const QRegularExpression element("<mediatype>([^<]+)</mediatype>");
    for (auto it = element.globalMatch(text); it.hasNext();)
        types.insert(it.next().captured(1).trimmed());
    return types;
}

// Whether `types` names `mime` by its own name or one of its aliases.
bool names(const QSet<QString> &types, const QMimeType &mime)
{
    if (types.contains(mime.name()))
        return true;
    const QStringList aliases = mime.aliases();
    return std::any_of(aliases.begin(), aliases.end(),
                       [&](const QString &alias) { return types.contains(alias); });
}

void addExtensionRows(const QString &pattern)
{
    QTest::addColumn<QString>("extension");
    for (const QString &wildcard : pattern.split(u';'))
        QTest::newRow(qPrintable(wildcard)) << wildcard.mid(2);
}

// The MIME types of a file name's extension. An extension may stand for several types (".ts"
// for MPEG transport streams and for translation sources). The MIME database knows some
// extensions (".jfif") by their content only, which is a type checked here already.
QList<QMimeType> typesOf(const QString &extension)
{
    return QMimeDatabase().mimeTypesForFileName("name." + extension);
}

bool namesAny(const QSet<QString> &types, const QList<QMimeType> &candidates)
{
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const QMimeType &mime) { return names(types, mime); });
}

// The environment of a desktop that has only the scratch prefix's files: no chosen defaults,
// no desktop of its own (so xdg-mime answers by the freedesktop rules alone).
QProcessEnvironment scratchDesktop(const QString &root)
{
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/home/.config");
    env.insert("XDG_DATA_HOME", root + "/home/.local/share");
    env.insert("XDG_CONFIG_DIRS", root + "/etc/xdg");
    env.insert("XDG_DATA_DIRS", root + "/usr/share");
    return env;
}

QString run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "failed: " + program + " " + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool writeEntry(const QString &path, const QString &name, const QString &types)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name +
                       " %U\nMimeType=" + types + "\n")
                          .toUtf8()) > 0;
}

} // namespace

void MimeTypesTest::initTestCase()
{
    m_entryTypes = desktopEntryTypes(readData("fotoreel.desktop"));
    m_metainfoTypes = metainfoTypes(readData(FOTOREEL_APP_ID ".metainfo.xml"));
    QVERIFY(!m_entryTypes.isEmpty());
    QVERIFY(!m_metainfoTypes.isEmpty());

    // The program installed as the package installs it, beside a video player and a file
    // manager whose names sort after its own, so that a claim of theirs would lose to it.
    const QString root = m_scratch.path();
    const QString installed =
        run("cmake", {"--install", FOTOREEL_BUILD_DIR, "--prefix", root + "/usr"});
    QVERIFY2(!installed.startsWith("failed"), qPrintable(installed));
    const QString applications = root + "/usr/share/applications/";
    QVERIFY(QFile::exists(applications + "fotoreel.desktop"));
    QVERIFY(writeEntry(applications + "mpv.desktop", "mpv", "video/mp4;video/mpeg;"));
    QVERIFY(
        writeEntry(applications + "org.gnome.Nautilus.desktop", "nautilus", "inode/directory;"));
    QVERIFY(QDir().mkpath(root + "/home/.config"));
    QCOMPARE(run("update-desktop-database", {applications}), QString());
}

void MimeTypesTest::everyPictureKindIsOpened_data()
{
    addExtensionRows(picturesPattern());
}

void MimeTypesTest::everyPictureKindIsOpened()
{
    QFETCH(QString, extension);
    const QList<QMimeType> candidates = typesOf(extension);
    if (candidates.isEmpty())
        QSKIP("the MIME database has no name pattern for this extension");
    QVERIFY2(namesAny(m_entryTypes, candidates),
             "none of the extension's types is in the desktop entry");
    QVERIFY2(namesAny(m_metainfoTypes, candidates),
             "none of the extension's types is in the metainfo");
}

void MimeTypesTest::noVideoKindIsClaimed_data()
{
    addExtensionRows(videosPattern());
}

void MimeTypesTest::noVideoKindIsClaimed()
{
    QFETCH(QString, extension);
    QVERIFY(!namesAny(m_entryTypes, typesOf(extension)));
}

void MimeTypesTest::entryAndMetainfoAgree()
{
    QVERIFY(!m_entryTypes.contains("inode/directory"));
    QCOMPARE(m_metainfoTypes, m_entryTypes);
}

void MimeTypesTest::installedDefaultsLeaveFoldersAndVideos_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("program");
    QTest::newRow("folder") << "inode/directory"
                            << "org.gnome.Nautilus.desktop";
    QTest::newRow("video") << "video/mp4"
                           << "mpv.desktop";
    QTest::newRow("picture") << "image/jpeg"
                             << "fotoreel.desktop";
}

void MimeTypesTest::installedDefaultsLeaveFoldersAndVideos()
{
    QFETCH(QString, type);
    QFETCH(QString, program);
    const QProcessEnvironment env = scratchDesktop(m_scratch.path());
    QCOMPARE(run("xdg-mime", {"query", "default", type}, env), program);
    // "Open with" lists every program the desktop shows: the entry hides from no list.
    QFile installed(m_scratch.filePath("usr/share/applications/fotoreel.desktop"));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(installed.readAll());
    QVERIFY(!entry.contains("NoDisplay=true") && !entry.contains("Hidden=true"));
    QVERIFY(entry.contains("Exec=fotoreel %F"));
}

QTEST_GUILESS_MAIN(MimeTypesTest)
#include "tst_mimetypes.moc"
