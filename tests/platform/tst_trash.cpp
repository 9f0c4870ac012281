// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's trash: the home trash made where the desktop has none yet, and the trash of
// another volume (a tmpfs mounted by the test) in its top folder, by the rules of the trash
// layout that file managers follow; and where no trash can be had, the file stays.

#include "platform/trash.h"
#include "support/fixtures.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Path= of a ".trashinfo", checked to be the whole file as the layout wants it.
QString infoPath(const QString &infoFile)
{
    // The path group stops at the line end, so a further line between Path and DeletionDate makes
    // the match fail.
    static const QRegularExpression info(
        "^\\[Trash Info\\]\nPath=([^\n]+)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$");
    const QRegularExpressionMatch match = info.match(QString::fromUtf8(readBytes(infoFile)));
    // An empty result means the file did not match. The pattern wants at least one character after
    // "Path=", so a matching file can't give an empty string.
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// The tests share m_root and the process environment. Each points XDG_DATA_HOME at a folder of its
// own below m_root before it calls moveToTrash(), because the value set by an earlier test stays
// in force.
class TrashTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void homeTrashIsMadeWhenMissing();
    void homeTrashThatCannotBeMade();
    void volumeTrash_data();
    void volumeTrash();

private:
    QTemporaryDir m_root;
};

void TrashTest::initTestCase()
{
    // A failure here makes Qt Test leave out the other tests, which all build paths below this
    // folder.
    QVERIFY(m_root.isValid());
}

void TrashTest::homeTrashIsMadeWhenMissing()
{
    // None of these folders exists yet, so moveToTrash() has to make the whole chain, not just
    // "Trash".
    const QString data = m_root.filePath("home/.local/share");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    const QString pictures = m_root.filePath("Bilder");
    QVERIFY(QDir().mkpath(pictures + "/Rom"));
    // The umlaut and the blank are there for the encoding check below: in Path= they become
    // "%C3%BC" and "%20".
    QVERIFY(writeBytes(pictures + "/Rom/Süd strand.jpg", "first"));

    const TrashResult first = moveToTrash(pictures + "/Rom/Süd strand.jpg");
    QCOMPARE(first.outcome, TrashResult::Trashed);
    const QString trash = data + "/Trash";
    QCOMPARE(first.trashedPath, trash + "/files/Süd strand.jpg");
    QCOMPARE(readBytes(first.trashedPath), QByteArray("first"));
    QVERIFY(!QFile::exists(pictures + "/Rom/Süd strand.jpg"));
    // The data folder is checked too, since it was also made by the call. Mode 0700 keeps other
    // users out of it and of the trash.
    for (const QString &folder : {data, trash, trash + "/files", trash + "/info"})
        QCOMPARE(fileMode(folder), 0700);
    // The home trash records the absolute path. "/" is exempt from the encoding, so the separators
    // stay readable.
    QCOMPARE(infoPath(trash + "/info/Süd strand.jpg.trashinfo"),
             QString(QUrl::toPercentEncoding(pictures + "/Rom/Süd strand.jpg", "/")));

    // A second file of that name gets a name of its own; neither replaces the other.
    QVERIFY(writeBytes(pictures + "/Süd strand.jpg", "second"));
    const TrashResult second = moveToTrash(pictures + "/Süd strand.jpg");
    QCOMPARE(second.outcome, TrashResult::Trashed);
    // The number goes before the extension, so the file keeps its type: "Süd strand.jpg" is taken
    // and "Süd strand.2.jpg" is free.
    QCOMPARE(second.trashedPath, trash + "/files/Süd strand.2.jpg");
    QCOMPARE(readBytes(second.trashedPath), QByteArray("second"));
    QCOMPARE(readBytes(first.trashedPath), QByteArray("first"));
    // Only the info file's own name carries the number. Path= keeps the original name and folder,
    // which is what a restore needs.
    QVERIFY(infoPath(trash + "/info/Süd strand.2.jpg.trashinfo").endsWith("/Bilder/S%C3%BCd%20strand.jpg"));
}

void TrashTest::homeTrashThatCannotBeMade()
{
    QVERIFY(writeBytes(m_root.filePath("not-a-folder"), "a file"));
    // A regular file in the middle of the path makes creating folders below it fail for every
    // user, root included, which a folder without write permission would not.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath("not-a-folder/share")));
    QVERIFY(writeBytes(m_root.filePath("a.jpg"), "picture"));
    const TrashResult result = moveToTrash(m_root.filePath("a.jpg"));
    QCOMPARE(result.outcome, TrashResult::NoTrash);
    QVERIFY2(result.failure.error.contains("Papierkorb"), qPrintable(result.failure.error));
    QCOMPARE(readBytes(m_root.filePath("a.jpg")), QByteArray("picture"));
}

void TrashTest::volumeTrash_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("trash"); // "" when no trash can be had
    // The folder for one user directly in the volume's top folder, for example ".Trash-1000" for
    // user id 1000.
    const QString own = ".Trash-" + QString::number(::getuid());
    QTest::newRow("no trash yet") << "" << own;
    QTest::newRow("a shared sticky .Trash") << "sticky" << ".Trash/" + QString::number(::getuid());
    // Here and in the next row the shared .Trash is unfit, so it is passed over for the user's own
    // folder.
    QTest::newRow(".Trash without the sticky bit") << "plain" << own;
    QTest::newRow(".Trash a link") << "link" << own;
    // In the last three rows the user's own folder is unfit too. The expected outcome is then no
    // trash at all, not the home trash.
    QTest::newRow("the user's trash a link") << "own link" << "";
    QTest::newRow("the user's trash a file") << "own file" << "";
    QTest::newRow("the user's trash another user's") << "foreign" << "";
}

void TrashTest::volumeTrash()
{
    QFETCH(QString, setUp);
    QFETCH(QString, trash);
    SmallDisk card(1024);
    if (!card.isMounted())
        QSKIP(qPrintable(card.reason()));
    const QString volume = card.path();
    // The home trash lies on another volume.
    const QString data = m_root.filePath("data");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    // The target of the links in the two link rows. It lies outside the volume and must still be
    // empty after the call.
    const QString elsewhere = m_root.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString own = volume + "/.Trash-" + QString::number(::getuid());
    if (setUp == "sticky" || setUp == "plain") {
        QVERIFY(QDir().mkpath(volume + "/.Trash"));
        // The mode is set explicitly because the one mkpath() gives depends on the umask. The two
        // rows differ only in the sticky bit.
        QVERIFY(::chmod(QFile::encodeName(volume + "/.Trash"), setUp == "sticky" ? 01777 : 0777) ==
                0);
    } else if (setUp == "link") {
        QVERIFY(QFile::link(elsewhere, volume + "/.Trash"));
    } else if (setUp == "own link") {
        QVERIFY(QFile::link(elsewhere, own));
    } else if (setUp == "own file") {
        QVERIFY(writeBytes(own, "not a folder"));
    } else if (setUp == "foreign") {
        QVERIFY(QDir().mkpath(own));
        // The folder has the right name for this user but another owner, so the name alone must
        // not be enough to accept it.
        QVERIFY(::chown(QFile::encodeName(own), ::getuid() + 1234, ::getgid()) == 0);
    }
    QVERIFY(QDir().mkpath(volume + "/DCIM/100"));
    QVERIFY(writeBytes(volume + "/DCIM/100/IMG 1.jpg", "picture"));

    const TrashResult result = moveToTrash(volume + "/DCIM/100/IMG 1.jpg");
    // Checked for every row: the data folder was never made, so its absence shows that the home
    // trash did not step in for the volume's.
    QVERIFY(!QFile::exists(data));
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    if (trash.isEmpty()) {
        QCOMPARE(result.outcome, TrashResult::NoTrash);
        QVERIFY(!result.failure.error.isEmpty());
        QCOMPARE(readBytes(volume + "/DCIM/100/IMG 1.jpg"), QByteArray("picture"));
        return;
    }
    QCOMPARE(result.outcome, TrashResult::Trashed);
    const QString folder = volume + "/" + trash;
    QCOMPARE(result.trashedPath, folder + "/files/IMG 1.jpg");
    QCOMPARE(readBytes(result.trashedPath), QByteArray("picture"));
    // In the sticky row this is the user's folder inside .Trash; the shared .Trash itself is not
    // looked at.
    for (const QString &made : {folder, folder + "/files", folder + "/info"})
        QCOMPARE(fileMode(made), 0700);
    // The path is relative to the volume's top folder, so it holds wherever the card is mounted.
    QCOMPARE(infoPath(folder + "/info/IMG 1.jpg.trashinfo"), QString("DCIM/100/IMG%201.jpg"));
}

// Nothing here needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TrashTest)
#include "tst_trash.moc"
