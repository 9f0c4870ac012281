// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file whole or not at all: the new bytes and the old permissions, links and other
// entries refused, a real full disk that keeps the old file, a read-only file kept for a user,
// and the names of the temporary files.

#include "platform/atomicfile.h"
#include "support/fixtures.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Writes, removes and names files through writeFileAtomically, removeOwnFile and
// isAtomicWriteLeftover, and checks the outcome on a real file system. After a refused write the
// tests look at what stands on disk as well as at the result: the old bytes, the entry itself and
// the folder listing, where a forgotten temporary file would show up. Failures are told apart by
// errorNumber. Qt Test runs a slot once for each row that the slot of the same name ending in
// _data adds. Two tests skip themselves where the machine can't provide a small mounted disk or
// root rights.
class AtomicFileTest : public QObject
{
    Q_OBJECT
private slots:
    void replacesContentAndKeepsPermissions();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void readOnlyFileStaysForUser();
    void removesOnlyRegularFiles();
    void emptyPathWritesNothing();
    void leftoverNames_data();
    void leftoverNames();
};

namespace {

// The entries of a folder, hidden ones too.
QStringList entries(const QString &folder)
{
    // QDir::System is what brings pipes and dangling links into the list; without it such entries
    // would be left out. The list comes sorted by name, so the tests can compare it with a fixed
    // order in which ".hidden" stands before "Fotoreel.txt".
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

void AtomicFileTest::replacesContentAndKeepsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".hidden");
    // The old content has 27 bytes and the new one 4, so writing over the start of the old file
    // without cutting it would leave a tail that the comparison finds.
    QVERIFY(writeBytes(path, "old content that is longer\n"));
    // 0640 differs from the 0644 that a newly created file gets under the common umask 022, so a
    // replacement that doesn't take over the old mode is noticed there.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // The second round replaces the file that the first one produced, so the mode has to survive
    // two replacements in a row.
    for (const WriteDurability durability : {WriteDurability::Synced, WriteDurability::Cache}) {
        const FileResult written = writeFileAtomically(path, "new\n", durability);
        QVERIFY2(written.ok, qPrintable(written.error));
        QCOMPARE(readBytes(path), QByteArray("new\n"));
        QCOMPARE(fileMode(path), 0640);
    }
    // A new file gets what the umask leaves of rw-rw-rw-.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // Empty content is valid: the call succeeds and creates the file.
    QVERIFY(writeFileAtomically(dir.filePath("Fotoreel.txt"), "").ok);
    // umask() tells the old mask only while setting a new one, which is why it is called twice
    // above. With a mask of 022 the expected mode is 0666 & ~022 = 0644.
    QCOMPARE(fileMode(dir.filePath("Fotoreel.txt")), int(0666 & ~mask));
    QCOMPARE(entries(dir.path()), QStringList({".hidden", "Fotoreel.txt"}));
}

// Columns: what stands at the path, the error number, a word of the German cause.
void AtomicFileTest::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("cause");
    QTest::newRow("link to a file outside") << "link" << ELOOP << "Verknüpfung";
    QTest::newRow("link to nothing") << "dangling link" << ELOOP << "Verknüpfung";
    QTest::newRow("folder") << "folder" << EISDIR << "Ordner";
    QTest::newRow("pipe") << "pipe" << EINVAL << "keine gewöhnliche Datei";
}

void AtomicFileTest::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("folder/x") && QDir(dir.path()).mkdir("outside"));
    const QString outside = dir.filePath("outside/h.txt");
    QVERIFY(writeBytes(outside, "outside\n"));
    const QString path = dir.filePath("folder/.hidden");
    const QByteArray name = QFile::encodeName(path);
    // A relative link target is resolved from the folder that holds the link, so "../outside"
    // leads from "folder" to its sibling.
    if (kind == "link")
        QCOMPARE(::symlink("../outside/h.txt", name.constData()), 0);
    else if (kind == "dangling link")
        QCOMPARE(::symlink("../outside/none.txt", name.constData()), 0);
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    else
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    // lstat describes the link itself; stat would follow it and fail on the dangling one.
    struct stat before = {};
    QCOMPARE(::lstat(name.constData(), &before), 0);

    // A pipe would block an open for writing until a reader came: the call returns at once.
    const FileResult written = writeFileAtomically(path, "new\n");
    QVERIFY(!written.ok);
    QCOMPARE(written.errorNumber, error);
    QVERIFY2(written.error.contains(cause), qPrintable(written.error));

    struct stat after = {};
    QCOMPARE(::lstat(name.constData(), &after), 0);
    // Renaming a new file over the entry would give the path another inode, so an equal inode and
    // mode show that the very same link, folder or pipe still stands there.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(readBytes(outside), QByteArray("outside\n"));
    // Writing through the dangling link would have created "none.txt" here.
    QCOMPARE(entries(dir.filePath("outside")), QStringList{"h.txt"});
    QCOMPARE(entries(dir.filePath("folder")), QStringList({".hidden", "x"}));
}

// A small write is where a buffered writer reported success and left an empty file.
void AtomicFileTest::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<WriteDurability>("durability");
    QTest::newRow("a few bytes") << 12 << WriteDurability::Synced;
    QTest::newRow("more than the disk") << 200 * 1024 << WriteDurability::Synced;
    QTest::newRow("a cache file") << 12 << WriteDurability::Cache;
}

void AtomicFileTest::fullDiskKeepsOldFile()
{
    QFETCH(int, size);
    QFETCH(WriteDurability, durability);
    SmallDisk disk(128);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    const QString path = disk.filePath("Fotoreel.txt");
    const QByteArray old = "Bild001 Am Meer\r\nBild002 Rom\r\n";
    // The old file has to be written before the disk is filled, as there is no room for it
    // afterwards.
    QVERIFY(writeBytes(path, old));
    QVERIFY(disk.leaveFree(0));

    const FileResult written = writeFileAtomically(path, QByteArray(size, 'n'), durability);
    QVERIFY(!written.ok);
    QCOMPARE(written.errorNumber, ENOSPC);
    QCOMPARE(written.error, QString("Auf dem Datenträger ist kein Platz mehr frei."));
    QCOMPARE(readBytes(path), old);
    // The filler that leaveFree made and the old file are the only entries: the failed write took
    // its temporary file away again.
    QCOMPARE(entries(disk.path()), QStringList({".smalldisk-filler", "Fotoreel.txt"}));

    // With room again the same write goes through.
    QVERIFY(QFile::remove(disk.filePath(".smalldisk-filler")));
    // The row with 200 * 1024 = 204800 bytes is over this limit and ends here, since that much
    // doesn't fit even on the emptied disk. The rows with 12 bytes go on.
    if (size < 64 * 1024) {
        QVERIFY(writeFileAtomically(path, QByteArray(size, 'n'), durability).ok);
        QCOMPARE(readBytes(path), QByteArray(size, 'n'));
    }
}

// Root may write any file, so a child process takes a user's rights for this.
void AtomicFileTest::readOnlyFileStaysForUser()
{
    if (::geteuid() != 0)
        QSKIP("taking another user's rights needs root");
    QTemporaryDir dir;
    // QTemporaryDir makes a folder that only its owner may enter. With 0777 the child may create
    // and rename files in it, so a refusal can only come from the 0444 of the file itself.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("Fotoreel.txt");
    QVERIFY(writeBytes(path, "old\n"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The group has to change first, because after setuid the process has no right left to
        // change it. Exit code 100 marks a failure here and can't be mistaken for EACCES, which is
        // 13 on Linux.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        // The child reports through its exit code, 0 for a write that went through and the error
        // number otherwise. _exit ends it on the spot, so it neither runs on into the parent's
        // checks nor destroys its copy of dir, which would delete the folder under the parent.
        const FileResult written = writeFileAtomically(path, "new\n");
        ::_exit(written.ok ? 0 : written.errorNumber);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), EACCES);
    QCOMPARE(readBytes(path), QByteArray("old\n"));
    QCOMPARE(entries(dir.path()), QStringList{"Fotoreel.txt"});
}

void AtomicFileTest::removesOnlyRegularFiles()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Fotoreel.txt");
    const QString link = dir.filePath(".hidden");
    QVERIFY(writeBytes(file, "x"));
    QVERIFY(QFile::link("Fotoreel.txt", link));
    const FileResult refused = removeOwnFile(link);
    QCOMPARE(refused.errorNumber, ELOOP);
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(removeOwnFile(file).ok);
    QVERIFY(!QFileInfo::exists(file));
    // Removing a file that is already gone counts as success.
    QVERIFY(removeOwnFile(file).ok);
}

// A settings file that has no place gives an empty path: no temporary file is made for it,
// not even for a moment, in the working folder or at the root.
void AtomicFileTest::emptyPathWritesNothing()
{
    QTemporaryDir dir;
    // With IN_NONBLOCK the read below returns -1 at once when nothing was created, and the loop is
    // then skipped; a blocking read would hang in just the case that should pass.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    // The watches must stand before the write. A creation stays queued even if the file vanishes
    // right away, which a later listing of the folder would miss.
    for (const QString &folder : {dir.path(), QString("/")})
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE) >= 0);
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const FileResult written = writeFileAtomically(QString(), "x");
    // The working folder is put back before the result is compared, because a failed comparison
    // leaves the function at once.
    QVERIFY(QDir::setCurrent(working));
    QCOMPARE(written.errorNumber, ENOENT);
    alignas(inotify_event) char events[4096];
    const ssize_t length = ::read(watch, events, sizeof events);
    QStringList created;
    // Records vary in length: a fixed header, then len bytes of name with padding. A 16-byte
    // header with len 32, for example, puts the next record at offset 48.
    for (ssize_t at = 0; at < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(events + at);
        // Other programs may create entries in "/" meanwhile, so only names in the pattern of the
        // temporary files count.
        if (event->len > 0 && isAtomicWriteLeftover(QString::fromLocal8Bit(event->name)))
            created << event->name;
        at += ssize_t(sizeof(inotify_event) + event->len);
    }
    QCOMPARE(created, QStringList());
}

void AtomicFileTest::leftoverNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("leftover");
    // A match needs the prefix and exactly eight lowercase hexadecimal digits. The rows below miss
    // by one digit less, one more, by case, or by the letter g.
    QTest::newRow("own") << ".fotoreel-write-0123abcd" << true;
    QTest::newRow("the user's backup") << "Fotoreel.txt.backup" << false;
    QTest::newRow("an old editor's copy") << ".hidden.orig01" << false;
    QTest::newRow("tag too short") << ".fotoreel-write-0123abc" << false;
    QTest::newRow("tag too long") << ".fotoreel-write-0123abcde" << false;
    QTest::newRow("capital letters") << ".fotoreel-write-0123ABCD" << false;
    QTest::newRow("not hexadecimal") << ".fotoreel-write-0123abcg" << false;
}

void AtomicFileTest::leftoverNames()
{
    QFETCH(QString, name);
    QFETCH(bool, leftover);
    QCOMPARE(isAtomicWriteLeftover(name), leftover);
}

QTEST_MAIN(AtomicFileTest)
#include "tst_atomicfile.moc"
