// SPDX-License-Identifier: GPL-3.0-or-later
// The file properties: our own window's texts, and the hand-over to a file manager on a private
// session bus (a stand-in registered by this test).

#include "platform/properties.h"
#include "support/fixtures.h"
#include "support/sessionbus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// Compares the texts and check boxes of the properties window with files prepared here, and
// follows a request for properties over D-Bus to a fake file manager that records what it is
// asked. The slots of the test class run in the order of their declaration, and the bus tests
// depend on it: the first needs a bus without a file manager, the second registers the fake and
// leaves it registered, and the later ones use it and its growing call list. The main function
// starts the private bus before the application object exists.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    using QObject::QObject;
    // One entry per call: the file URIs and the startup id. The list is never emptied, so its size
    // counts the calls of all tests so far.
    QList<QPair<QStringList, QString>> calls;
    QList<QStringList> shown;
    bool fail = false;

public slots:
    void ShowItems(const QStringList &uris, const QString &) { shown.append(uris); }
    void ShowItemProperties(const QStringList &uris, const QString &startupId)
    {
        // The call is recorded before the error is sent, so a test can see that the file manager
        // was asked even when it refused. The error reply takes the place of the normal one and
        // works only while a D-Bus call is being handled.
        calls.append({uris, startupId});
        if (fail)
            sendErrorReply(QDBusError::Failed, "no properties today");
    }
};

class PropertiesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void ownWindowTexts_data();
    void ownWindowTexts();
    void attributes_data();
    void attributes();
    void withoutFileManagerOwnWindowOpens();
    void fileManagerIsAsked();
    void fileManagerErrorOpensOwnWindow();
    void fileManagerShowsTheFile();

private:
    QString label(QDialog *dialog, const char *name);
    QTemporaryDir m_dir;
    QString m_picture;
    FakeFileManager m_fake;
};

void PropertiesTest::initTestCase()
{
    // The expected texts use German separators, as in "1.234.567", and the locale has to be set
    // before a window formats its numbers and dates.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_picture = m_dir.filePath("Bild 01.jpg");
    QVERIFY(writeTestJpeg(m_picture, QSize(40, 30), Qt::red));
}

QString PropertiesTest::label(QDialog *dialog, const char *name)
{
    const auto *found = dialog->findChild<QLabel *>(name);
    return found ? found->text() : QStringLiteral("<none>");
}

void PropertiesTest::ownWindowTexts_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("pictureSize");
    // With -1 the picture made in initTestCase is used as it is. Its size in bytes depends on the
    // JPEG encoder, so the empty size text switches that comparison off.
    QTest::newRow("picture") << "Bild 01.jpg" << -1 << QString() << "40 × 30 Pixel";
    // Units are decimal: 1234567 / 1000000 is 1.234567, shown with two places as 1,23 MB.
    QTest::newRow("text file") << "Notiz.txt" << 1234567 << "1,23 MB (1.234.567 Bytes)"
                               << "<none>";
    QTest::newRow("empty") << "leer.txt" << 0 << "0 Bytes"
                           << "<none>";
    // 999 is the largest size still given in bytes alone, without a rounded figure in front.
    QTest::newRow("below a kilobyte") << "kurz.txt" << 999 << "999 Bytes"
                                      << "<none>";
}

void PropertiesTest::ownWindowTexts()
{
    QFETCH(QString, fileName);
    QFETCH(int, bytes);
    QFETCH(QString, size);
    QFETCH(QString, pictureSize);
    const QString path = m_dir.filePath(fileName);
    // The file object ends with this block, which closes the file and writes out its buffer. A
    // later write would replace the modification time set below.
    if (bytes >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'a'));
    }
    QFile file(path);
    // File times can be set only on an open file. ReadWrite keeps the content, whereas WriteOnly
    // alone would empty the file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime modified(QDate(2021, 6, 3), QTime(14, 5, 9), QTimeZone::utc());
    const QDateTime accessed(QDate(2022, 1, 31), QTime(8, 0, 1), QTimeZone::utc());
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    QVERIFY(file.setFileTime(accessed, QFileDevice::FileAccessTime));
    file.close();

    QWidget parent;
    QDialog *dialog = createFilePropertiesDialog(path, &parent);
    QCOMPARE(dialog->windowTitle(), "Eigenschaften von " + fileName);
    QCOMPARE(label(dialog, "name"), fileName);
    QCOMPARE(label(dialog, "folder"), QFileInfo(m_dir.path()).absoluteFilePath());
    QVERIFY(!label(dialog, "type").isEmpty());
    if (!size.isEmpty())
        QCOMPARE(label(dialog, "size"), size);
    QCOMPARE(label(dialog, "pictureSize"), pictureSize);
    const QLocale german;
    // The times are set in UTC but shown in local time, so the expected text is converted the same
    // way and the test holds in any time zone.
    const auto expected = [&](const QDateTime &time) {
        const QDateTime local = time.toLocalTime();
        return german.toString(local.date(), QLocale::LongFormat) + ", " +
               german.toString(local.time(), QLocale::LongFormat);
    };
    QCOMPARE(label(dialog, "modified"), expected(modified));
    QCOMPARE(label(dialog, "accessed"), expected(accessed));
    // Spells the date pattern out as well, so the check does not rest on the locale's long format
    // alone: where 14:05 UTC is still 3 June, the text begins with "Donnerstag, 3. Juni 2021".
    QVERIFY(label(dialog, "modified")
                .startsWith(german.toString(modified.toLocalTime().date(), "dddd, d. MMMM yyyy")));
    // The test sets no creation time, so it can only ask for some text here.
    QVERIFY(!label(dialog, "created").isEmpty());
    delete dialog;
}

void PropertiesTest::attributes_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("plain") << "Bild 02.jpg" << false << false;
    QTest::newRow("listed in .hidden") << "Bild 03.jpg" << false << true;
    // The carriage return must not count as part of the name, or this file would not be found in
    // the list.
    QTest::newRow("listed with CR LF") << "Bild 04.jpg" << false << true;
    QTest::newRow("dot file") << ".Bild 05.jpg" << false << true;
    // "Bild 0" begins several lines of the list but equals none, so names have to be compared with
    // whole lines.
    QTest::newRow("name is only a prefix of a line") << "Bild 0" << false << false;
    QTest::newRow("read-only") << "Bild 06.jpg" << true << false;
}

void PropertiesTest::attributes()
{
    QFETCH(QString, fileName);
    QFETCH(bool, readOnly);
    QFETCH(bool, hidden);
    QFile list(m_dir.filePath(".hidden"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("Bild 03.jpg\nBild 04.jpg\r\nBild 07.jpg");
    list.close();
    const QString path = m_dir.filePath(fileName);
    QVERIFY(writeTestJpeg(path, QSize(8, 8), Qt::blue));
    // Taken away after the picture is written, since an ordinary user could not write the file any
    // more. No write permission is left for anyone.
    if (readOnly)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));

    QDialog *dialog = createFilePropertiesDialog(path, nullptr);
    QCOMPARE(dialog->findChild<QCheckBox *>("hidden")->isChecked(), hidden);
    QCOMPARE(dialog->findChild<QCheckBox *>("readOnly")->isChecked(), readOnly);
    delete dialog;
}

void PropertiesTest::withoutFileManagerOwnWindowOpens()
{
    // Makes sure that the bus itself works, so that the next check fails to find a file manager
    // and not a connection.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(!fileManagerOffersProperties());
    QWidget parent;
    showFileProperties(m_picture, &parent);
    auto *dialog = parent.findChild<QDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(label(dialog, "name"), QStringLiteral("Bild 01.jpg"));
    // The pointer becomes null when the dialog is deleted. Closing has to delete it, possibly not
    // before the event loop runs again, hence the waiting check.
    QPointer<QDialog> closed = dialog;
    dialog->close();
    QTRY_VERIFY(!closed);
}

void PropertiesTest::fileManagerIsAsked()
{
    QDBusConnection fileManager =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file manager");
    // The object is registered before the service name, so whoever sees the name on the bus also
    // finds the object. The named connection stays open after this function returns, and the next
    // tests rely on that.
    QVERIFY(fileManager.registerObject("/org/freedesktop/FileManager1", &m_fake,
                                       QDBusConnection::ExportAllSlots));
    QVERIFY(fileManager.registerService("org.freedesktop.FileManager1"));
    QVERIFY(fileManagerOffersProperties());

    QWidget parent;
    showFileProperties(m_picture, &parent);
    QTRY_COMPARE(m_fake.calls.size(), 1);
    const QString uri = "file://" + QFileInfo(m_dir.path()).absoluteFilePath() + "/Bild%2001.jpg";
    QCOMPARE(m_fake.calls[0].first, QStringList{uri});
    QCOMPARE(m_fake.calls[0].second, QString());
    // Leaves time for the reply to be handled; a window opened by mistake at that moment would be
    // found by the next check.
    QTest::qWait(50);
    QVERIFY(!parent.findChild<QDialog *>());
}

void PropertiesTest::fileManagerErrorOpensOwnWindow()
{
    QVERIFY(fileManagerOffersProperties());
    m_fake.fail = true;
    QWidget parent;
    showFileProperties(m_picture, &parent);
    QTRY_VERIFY(parent.findChild<QDialog *>());
    // Two calls, because the one from the test before is still in the list. This test cannot run
    // on its own, as it also needs the service registered there.
    QCOMPARE(m_fake.calls.size(), 2);
}

void PropertiesTest::fileManagerShowsTheFile()
{
    showInFileManager(m_picture);
    const QString uri = "file://" + QFileInfo(m_dir.path()).absoluteFilePath() + "/Bild%2001.jpg";
    // ShowItems has a list of its own and ignores the fail flag, which is still set from the test
    // before.
    QTRY_COMPARE(m_fake.shown, QList<QStringList>{QStringList{uri}});
}

// The tests run on a private session bus, so that no real file manager answers and nothing
// registered here reaches the desktop.
int main(int argc, char *argv[])
{
    // Created first and therefore destroyed last, after the application and the test with its
    // fake. Without it no test is run at all, rather than falling back on the user's session bus.
    PrivateSessionBus bus;
    if (!bus.isRunning())
        return 1;
    QApplication app(argc, argv);
    PropertiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_properties.moc"
