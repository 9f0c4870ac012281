// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a user meets it after installing it: a copy in a folder under /usr that
// root could write keeps its settings in the user's configuration folder, not beside itself;
// and a folder named on the command line that is not there is reported on standard error and
// in a message box, while the panel opens on the set's folder.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class InstalledTest : public QObject
{
    Q_OBJECT
private slots:
    void installedCopyWritesNothingBesideItself();
    void missingFolderIsReported();
};

namespace {

// The panel's save button (SAVE) of the panel at `panel`.
QPoint saveButton(const QRect &panel)
{
    return atTwips(panel, 7200 + 247, 3360 + 247);
}

} // namespace

void InstalledTest::installedCopyWritesNothingBesideItself()
{
    const QString parent = "/usr/local/lib";
    if (::access(QFile::encodeName(parent).constData(), W_OK) != 0)
        QSKIP("needs a writable /usr/local/lib (root)");
    QTemporaryDir installed(parent + "/fotoreel-test-XXXXXX");
    QTemporaryDir home;
    QTemporaryDir pictures;
    const QString binary = installed.filePath("fotoreel");
    QVERIFY(QFile::copy(FOTOREEL_BINARY, binary));
    QVERIFY(writeTestJpeg(pictures.filePath("1.jpg"), QSize(400, 300), Qt::red));

    QProcess program;
    QVERIFY(startProgram(program, binary, home.path(), {pictures.path()}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QRect panel;
    QVERIFY(!waitForPanel(&panel).isEmpty());
    clickAt(saveButton(panel));
    const QString user = home.filePath(".config/fotoreel/Fotoreel.ini");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(user), 5000);
    QFile file(user);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(QFile::encodeName(pictures.path())));
    QCOMPARE(QDir(installed.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"fotoreel"});
}

void InstalledTest::missingFolderIsReported()
{
    QTemporaryDir home;
    QTemporaryDir pictures;
    QVERIFY(writeTestJpeg(pictures.filePath("1.jpg"), QSize(400, 300), Qt::red));
    // A copy carried on a stick, with the set's folder (where the panel goes on) in the
    // settings file beside it.
    QTemporaryDir carried;
    const QString binary = carried.filePath("fotoreel");
    QVERIFY(QFile::copy(FOTOREEL_BINARY, binary));
    QFile settings(carried.filePath("Fotoreel.ini"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Set1]\r\nDir=" + QFile::encodeName(pictures.path()) + "\r\n");
    settings.close();

    QProcess program;
    QVERIFY(startProgram(program, binary, home.path(), {"/nirgends/Bilder", "P=7"}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    const QString box = waitForWindow(" Ordner öffnen");
    const QImage shot = screenshot("missing-folder.png");
    QVERIFY2(!box.isEmpty(), "no message box came");
    QVERIFY(!shot.isNull());
    const QString expected = "fotoreel: Den Ordner „/nirgends/Bilder“ gibt es nicht; Fotoreel "
                             "zeigt „" +
                             pictures.path() + "“.\n";
    QString errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += QString::fromUtf8(program.readAllStandardError())).contains(expected), 5000);
    QCOMPARE(errors.count("fotoreel: "), 1);
    sendKeyTo(box, "Return");
    QVERIFY(waitForWindowGone(" Ordner öffnen"));
    QVERIFY(!waitForPanel().isEmpty());
    QCOMPARE(program.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(InstalledTest)
#include "tst_installed_xvfb.moc"
