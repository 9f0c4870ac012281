// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail cache from the edit menu over a real overview: "Minibilder speichern" on a
// folder and the next build drawing from it, a locked picture and a video saved, links in
// "Mini", bitmaps that cannot be written, and "Minibilder löschen".

#include "platform/dialogs.h"
#include "support/media_fixtures.h"
#include "support/overviewfixture.h"

#include <QFileInfo>
#include <QImage>

namespace {

const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);

// The share of the points on the diagonal from the lower left to the upper right corner that
// are yellow, as the lock line draws them (a video's frame may hold yellow of its own).
double yellowOnDiagonal(const QImage &image)
{
    const int points = 50;
    int yellow = 0;
    for (int k = 1; k < points; ++k) {
        const int x = (image.width() - 1) * k / points;
        const int y = (image.height() - 1) * (points - k) / points;
        // The line is thin: a point counts when it or a neighbour is yellow.
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
            for (int dx = -1; dx <= 1 && !found; ++dx)
                found = image.valid(x + dx, y + dy) &&
                        nearColour(image.pixelColor(x + dx, y + dy), Yellow, 30);
        yellow += found ? 1 : 0;
    }
    return double(yellow) / (points - 1);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class ThumbFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void savesTwentyAndTheNextBuildDrawsThem();
    void lockedPictureAndVideo();
    void bitmapReplacesALinkInItsPlace();
    void unwritableBitmapsReportedOnce();
    void deletesOnlyWhatTheCacheHolds();
    void cacheThatIsALinkLosesOnlyTheLink();
    void cacheThatIsALinkIsNotFilled();

private:
    [[nodiscard]] bool choose(QAction *action);

    std::optional<OverviewFixture> m_fixture;
};

void ThumbFilesTest::initTestCase()
{
    m_fixture.emplace();
}

void ThumbFilesTest::cleanup()
{
    m_fixture->close();
    m_fixture->mci.emplace();
}

// Chooses an entry of the menu of thumbnail 0.
bool ThumbFilesTest::choose(QAction *action)
{
    return m_fixture->popUp(0) && m_fixture->choose(action);
}

void ThumbFilesTest::savesTwentyAndTheNextBuildDrawsThem()
{
    QList<std::pair<QString, QColor>> files;
    for (int i = 0; i < 20; ++i)
        files.append(
            {QString("P%1.jpg").arg(i, 2, 10, QChar('0')), QColor::fromHsv(i * 18, 255, 255)});
    const QString folder = m_fixture->makeFolder(files);
    QVERIFY(!folder.isEmpty());
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    Form3 &edit = Form3::instance();
    QVERIFY(edit.Mmin->isEnabled() && !edit.Mmin->isChecked() && !edit.MminL->isEnabled());
    QVERIFY(choose(edit.Mmin));

    QStringList expected;
    for (const auto &[name, colour] : files)
        expected << QFileInfo(name).completeBaseName() + ".bmp";
    QCOMPARE(entries(folder + "/Mini"), expected);
    const QImage first(folder + "/Mini/P00.bmp");
    QCOMPARE(first.size(), overview.Pic[0]->Image().size());
    QVERIFY(edit.Mmin->isChecked() && !edit.Mmin->isEnabled() && edit.MminL->isEnabled());
    for (int i = 0; i < 20; ++i)
        QVERIFY(overview.Pic[i]->isVisible());

    // The pictures change behind the cache's back: the next build still shows the bitmaps,
    // so it did not decode the pictures.
    m_fixture->close();
    for (const auto &[name, colour] : files)
        QVERIFY(writeTestJpeg(folder + "/" + name, QSize(40, 30), Qt::black));
    QVERIFY(m_fixture->open(folder));
    for (int i = 0; i < 20; ++i)
        QVERIFY2(nearColour(colourAt(overview.Pic[i]->Image(), 0.5, 0.5), files[i].second),
                 qPrintable(files[i].first));
    QVERIFY(edit.Mmin->isChecked() && !edit.Mmin->isEnabled());
}

void ThumbFilesTest::lockedPictureAndVideo()
{
    m_fixture->mci.reset(); // real media
    // The panel lists only the pictures that are not locked, and opens the overview for two.
    const QString folder =
        m_fixture->makeFolder({{"a.jpg", Qt::blue}, {"b.jpg", Qt::blue}, {"d.jpg", Qt::blue}});
    QVERIFY(!folder.isEmpty());
    QVERIFY(makeTestVideo(folder + "/c.mpg", 1.0));
    QVERIFY(setHidden(folder + "/b.jpg", true));
    QVERIFY(setHidden(folder + "/c.mpg", true));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    QVERIFY(choose(Form3::instance().Mmin));

    // The bitmaps have no yellow diagonal, the boxes show it again.
    for (const int i : {1, 2}) {
        const QString name = QString("bc")[i - 1];
        const QImage saved(folder + "/Mini/" + name + ".bmp");
        QVERIFY2(!saved.isNull(), qPrintable(name));
        QVERIFY2(yellowOnDiagonal(saved) < 0.2, qPrintable(name));
        QVERIFY2(yellowOnDiagonal(overview.Pic[i]->Image()) > 0.9, qPrintable(name));
    }
    const QImage picture(folder + "/Mini/b.bmp");
    QVERIFY(nearColour(colourAt(picture, 0.5, 0.5), Qt::blue));
    // The video's bitmap: its frame and the red mark in the corner.
    const QImage video(folder + "/Mini/c.bmp");
    const QRect corner(0, 0, video.width() / 3, video.height() / 3);
    QVERIFY(countColour(video, corner, Red, 60) > 5);
    QVERIFY(!nearColour(video.pixelColor(video.width() * 3 / 5, video.height() * 7 / 10),
                        Form2::BackgroundColor, 10));
}

void ThumbFilesTest::bitmapReplacesALinkInItsPlace()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::green}, {"b.jpg", Qt::red}});
    QVERIFY(!folder.isEmpty());
    const QString outside = m_fixture->root.filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QDir().mkpath(folder + "/Mini"));
    // A link that points nowhere yet: writing through it would make a file outside "Mini".
    QVERIFY(QFile::link(outside + "/new.bmp", folder + "/Mini/b.bmp"));
    QVERIFY(m_fixture->open(folder));
    QVERIFY(choose(Form3::instance().Mmin));

    QCOMPARE(entries(outside), QStringList());
    const QFileInfo b(folder + "/Mini/b.bmp");
    QVERIFY(b.isFile() && !b.isSymLink());
    QVERIFY(nearColour(colourAt(QImage(b.filePath()), 0.5, 0.5), Qt::red));
}

void ThumbFilesTest::unwritableBitmapsReportedOnce()
{
    const QString folder = m_fixture->makeFolder(
        {{"a.jpg", Qt::green}, {"b.jpg", Qt::red}, {"c.jpg", Qt::blue}, {"d.jpg", Qt::cyan}});
    QVERIFY(!folder.isEmpty());
    // Folders where three of the bitmaps belong: none of them can be written.
    for (const QString name : {"a", "b", "d"})
        QVERIFY(QDir().mkpath(folder + "/Mini/" + name + ".bmp"));
    QVERIFY(m_fixture->open(folder));
    DialogScript dialogs;
    QVERIFY(choose(Form3::instance().Mmin));

    const QList<DialogRequest> messages = dialogs.requests(DialogRequest::Message);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString(" Minibilder speichern"));
    QCOMPARE(messages[0].buttons, int(vbExclamation));
    const QStringList lines = promptLines(messages[0].prompt);
    QVERIFY2(lines[0].startsWith("3 von 4 "), qPrintable(lines[0]));
    QCOMPARE(lines[1], folder + "/Mini/a.bmp");
    QVERIFY(QFileInfo(folder + "/Mini/c.bmp").isFile());
    // The one bitmap that was written puts the cache in use.
    QVERIFY(Form3::instance().Mmin->isChecked());
}

void ThumbFilesTest::deletesOnlyWhatTheCacheHolds()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::green}, {"b.jpg", Qt::red}});
    QVERIFY(!folder.isEmpty());
    const QString mini = folder + "/Mini";
    const QString outside = m_fixture->root.filePath("elsewhere");
    QVERIFY(QDir().mkpath(outside + "/pictures"));
    QVERIFY(writeBytes(outside + "/keep.bmp", "a user's bitmap"));
    QVERIFY(writeBytes(outside + "/pictures/keep.jpg", "a user's picture"));
    QVERIFY(QDir().mkpath(mini + "/sub"));
    QVERIFY(writeBytes(mini + "/notes.txt", "no bitmap"));
    QVERIFY(writeBytes(mini + "/.hidden", "a.bmp\n"));
    QVERIFY(writeBytes(mini + "/sub/x.bmp", "in a subfolder"));
    QVERIFY(QFile::link(outside + "/keep.bmp", mini + "/link.bmp"));
    QVERIFY(QFile::link(outside + "/pictures", mini + "/folderlink"));
    QVERIFY(QFile::link(outside + "/gone.bmp", mini + "/broken.bmp"));
    QVERIFY(m_fixture->open(folder)); // saves a.bmp and b.bmp: the cache is in use
    QVERIFY(QFileInfo(mini + "/a.bmp").isFile());
    Form3 &edit = Form3::instance();
    QVERIFY(edit.MminL->isEnabled());
    const QImage shown = Form2::instance().Pic[1]->Image();
    QVERIFY(choose(edit.MminL));

    QCOMPARE(entries(mini), QStringList({"sub"}));
    QCOMPARE(entries(mini + "/sub"), QStringList({"x.bmp"}));
    QCOMPARE(readBytes(outside + "/keep.bmp"), QByteArray("a user's bitmap"));
    QCOMPARE(readBytes(outside + "/pictures/keep.jpg"), QByteArray("a user's picture"));
    QVERIFY(!edit.Mmin->isChecked() && edit.Mmin->isEnabled() && !edit.MminL->isEnabled());
    QCOMPARE(Form2::instance().Pic[1]->Image(), shown);
}

// A "Mini" that links to another folder is read, never written: the build, which fills a
// cache in use, leaves that folder as it was, and "Minibilder löschen" removes only the link.
void ThumbFilesTest::cacheThatIsALinkLosesOnlyTheLink()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::green}, {"b.jpg", Qt::red}});
    QVERIFY(!folder.isEmpty());
    const QString shared = m_fixture->root.filePath("shared-cache");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(writeBytes(shared + "/other.bmp", "another folder's bitmap"));
    QVERIFY(QFile::link(shared, folder + "/Mini"));
    QVERIFY(m_fixture->open(folder));
    QCOMPARE(entries(shared), QStringList{"other.bmp"});
    Form3 &edit = Form3::instance();
    QVERIFY(edit.MminL->isEnabled());
    QVERIFY(choose(edit.MminL));

    QVERIFY(!QFileInfo::exists(folder + "/Mini") && !QFileInfo(folder + "/Mini").isSymLink());
    QCOMPARE(readBytes(shared + "/other.bmp"), QByteArray("another folder's bitmap"));
    QVERIFY(edit.Mmin->isEnabled() && !edit.MminL->isEnabled());
}

// "Minibilder speichern" writes nothing into a "Mini" that links elsewhere, and says so once.
void ThumbFilesTest::cacheThatIsALinkIsNotFilled()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::green}, {"b.jpg", Qt::red}});
    QVERIFY(!folder.isEmpty());
    const QString shared = m_fixture->root.filePath("linked-elsewhere");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(writeBytes(shared + "/notes.txt", "a user's notes"));
    QVERIFY(QFile::link(shared, folder + "/Mini"));
    QVERIFY(m_fixture->open(folder));
    DialogScript dialogs;
    QVERIFY(choose(Form3::instance().Mmin));

    const QList<DialogRequest> messages = dialogs.requests(DialogRequest::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].prompt.startsWith("2 von 2 ") && messages[0].prompt.contains("Verknüpfung"),
             qPrintable(messages[0].prompt));
    QCOMPARE(entries(shared), QStringList{"notes.txt"});
    QCOMPARE(readBytes(shared + "/notes.txt"), QByteArray("a user's notes"));
    QVERIFY(QFileInfo(folder + "/Mini").isSymLink());
}

QTEST_MAIN(ThumbFilesTest)
#include "tst_thumbfiles.moc"
