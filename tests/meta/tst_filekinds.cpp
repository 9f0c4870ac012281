// SPDX-License-Identifier: GPL-3.0-or-later
// A file's kind by its extension, the lists' patterns built from the same rule, the length a
// video's movie header states, and a Live Photo's motion clip beside its picture.

#include "meta/filekinds.h"
#include "meta/movieheader.h"
#include "platform/files.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/savefolder.h"

#include <QTemporaryDir>
#include <QTest>

class FileKindsTest : public QObject
{
    Q_OBJECT

private slots:
    void kind_data();
    void kind();
    void patternsListEveryKind();
    void movieHeader_data();
    void movieHeader();
    void realMoviesStateTheirLength();
    void liveClips();
};

void FileKindsTest::kind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("video");
    const QStringList pictures{"jpg",  "jpeg", "jpe", "jfif", "png", "webp", "heic",
                               "heif", "avif", "tif", "tiff", "bmp", "gif"};
    const QStringList videos{"mpg", "mpeg", "mpe", "vob", "mp4",  "m4v", "mov", "qt",
                             "mkv", "webm", "avi", "mts", "m2ts", "ts",  "3gp", "wmv"};
    for (const QString &extension : pictures) {
        QTest::addRow("picture .%s", qPrintable(extension))
            << "/p/IMG_1." + extension << true << false;
        QTest::addRow("picture .%s", qPrintable(extension.toUpper()))
            << "/p/IMG_1." + extension.toUpper() << true << false;
    }
    for (const QString &extension : videos) {
        QTest::addRow("video .%s", qPrintable(extension))
            << "/p/clip." + extension << false << true;
        QTest::addRow("video .%s", qPrintable(extension.toUpper()))
            << "/p/clip." + extension.toUpper() << false << true;
    }
    QTest::newRow("mixed case") << "/p/a.HeIc" << true << false;
    QTest::newRow("the last dot counts") << "/p/a.mov.jpg" << true << false;
    QTest::newRow("the last dot counts, video") << "/p/a.jpg.mp4" << false << true;
    QTest::newRow("a name that only ends in the letters") << "/p/bildjpg" << false << false;
    QTest::newRow("ending, not extension") << "/p/a.xjpg" << false << false;
    QTest::newRow("an extension that begins like one") << "/p/a.jpgx" << false << false;
    QTest::newRow("music") << "/p/01 Titel.mp3" << false << false;
    QTest::newRow("text") << "/p/Fotoreel.txt" << false << false;
    QTest::newRow("no extension") << "/p/README" << false << false;
    QTest::newRow("dot at the end") << "/p/Bild." << false << false;
    QTest::newRow("dot in the folder only") << "/p.jpg/Bild" << false << false;
}

void FileKindsTest::kind()
{
    QFETCH(QString, path);
    QFETCH(bool, picture);
    QFETCH(bool, video);
    QCOMPARE(isPicturePath(path), picture);
    QCOMPARE(isVideoPath(path), video);
}

// The list's three choices list exactly the files the predicates name, whatever their case.
void FileKindsTest::patternsListEveryKind()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{"a.JPG", "b.jpeg", "c.Png", "d.heic", "e.webp", "f.MP4", "g.mov",
                            "h.MPG", "i.mts",  "j.mp3", "k.txt",  "l.jpgx", "m",     "n.m2ts"};
    for (const QString &name : names)
        QVERIFY(writeBytes(dir.filePath(name), "x"));
    const QStringList all = listFiles(dir.path(), allKindsPattern(), false);
    const QStringList pictures = listFiles(dir.path(), picturesPattern(), false);
    const QStringList videos = listFiles(dir.path(), videosPattern(), false);
    QCOMPARE(pictures, (QStringList{"a.JPG", "b.jpeg", "c.Png", "d.heic", "e.webp"}));
    QCOMPARE(videos, (QStringList{"f.MP4", "g.mov", "h.MPG", "i.mts", "n.m2ts"}));
    QCOMPARE(all, pictures + videos);
    for (const QString &name : names)
        QCOMPARE(all.contains(name), isPicturePath(name) || isVideoPath(name));
}

void FileKindsTest::movieHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("milliseconds"); // -1: none
    const QByteArray clip = movieBytes(2500, "IMG_1.MOV");
    QTest::newRow("a short clip") << clip << qint64(2500);
    QTest::newRow("the 64-bit form") << movieBytes(1800, "x", true) << qint64(1800);
    QTest::newRow("a long video, 64-bit")
        << movieBytes(5'000'000'000LL, "x", true) << qint64(5'000'000'000LL);
    QByteArray behindLargeBox = clip;
    // Media data with a 64-bit size before the movie box, as in files above 4 GB.
    behindLargeBox.insert(28, QByteArray("\0\0\0\1mdat\0\0\0\0\0\0\0\x18mediadat", 24));
    QTest::newRow("behind a box with a 64-bit size") << behindLargeBox << qint64(2500);
    QTest::newRow("unknown length") << movieBytes(0xffffffffLL, "x") << qint64(-1);
    QTest::newRow("cut inside the movie header") << clip.first(60) << qint64(-1);
    QTest::newRow("cut inside the first box") << clip.first(6) << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("an MPEG program stream")
        << QByteArray("\x00\x00\x01\xba\x44\x00\x04\x00\x04\x01\x01\x89\xc3\xf8", 14) << qint64(-1);
    QByteArray huge = clip;
    huge[0] = '\x7f'; // the first box claims more than the file holds
    QTest::newRow("a box larger than the file") << huge << qint64(-1);
    QByteArray zeroScale = clip;
    zeroScale.replace(zeroScale.indexOf("mvhd") + 16, 4, QByteArray(4, '\0'));
    QTest::newRow("a time scale of 0") << zeroScale << qint64(-1);
}

void FileKindsTest::movieHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, milliseconds);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("clip.mov");
    QVERIFY(writeBytes(path, bytes));
    const std::optional<qint64> length = movieHeaderMilliseconds(path);
    QCOMPARE(length.value_or(-1), milliseconds);
}

// Files as ffmpeg writes them, with the movie header behind the media data: an MP4 and a
// QuickTime file state their length; an MPEG program stream states none.
void FileKindsTest::realMoviesStateTheirLength()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeColourMp4(dir.filePath("a.mp4"), Qt::red, 2.0));
    QVERIFY(makeColourMp4(dir.filePath("b.MOV"), Qt::green, 4.0));
    QVERIFY(makeTestVideo(dir.filePath("c.mpg"), 1.0, {160, 120}, false));
    QCOMPARE(movieHeaderMilliseconds(dir.filePath("a.mp4")).value_or(-1), 2000);
    QCOMPARE(movieHeaderMilliseconds(dir.filePath("b.MOV")).value_or(-1), 4000);
    QVERIFY(!movieHeaderMilliseconds(dir.filePath("c.mpg")));
}

// A clip is a video of at most three seconds beside a picture of its base name, that picture
// locked or not; anything else is a video of its own.
void FileKindsTest::liveClips()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        return writeBytes(dir.filePath(name), bytes);
    };
    QVERIFY(write("IMG_1.HEIC", "picture"));
    QVERIFY(write("IMG_1.MOV", movieBytes(2900, "IMG_1.MOV"))); // a clip
    QVERIFY(write("IMG_2.jpg", "picture"));
    QVERIFY(write("IMG_2.mp4", movieBytes(3000, "IMG_2.mp4"))); // a clip: at most 3 s
    QVERIFY(write("IMG_3.JPG", "picture"));
    QVERIFY(write("IMG_3.MOV", movieBytes(3001, "IMG_3.MOV"))); // longer: a video
    QVERIFY(write("IMG_4.MOV", movieBytes(1000, "IMG_4.MOV"))); // no picture beside it
    QVERIFY(write("IMG_5.png", "picture"));
    QVERIFY(makeTestVideo(dir.filePath("IMG_5.mpg"), 1.0, {160, 120}, false)); // no length
    QVERIFY(write("IMG_6.txt", "text"));
    QVERIFY(write("IMG_6.mov", movieBytes(1000, "IMG_6.mov"))); // beside no picture
    QVERIFY(write("IMG_7.jpg", "picture"));
    QVERIFY(write("img_7.mov", movieBytes(1000, "img_7.mov"))); // another base name
    QVERIFY(write("IMG_8.jpg", "picture"));
    QVERIFY(setHidden(dir.filePath("IMG_8.jpg"), true));
    QVERIFY(write("IMG_8.mov", movieBytes(1000, "IMG_8.mov"))); // a locked picture's clip

    QCOMPARE(::liveClips(dir.path(), listFiles(dir.path(), allKindsPattern(), true)),
             (QStringList{"IMG_1.MOV", "IMG_2.mp4", "IMG_8.mov"}));
    const QStringList listed = listFiles(dir.path(), allKindsPattern(), false);
    QCOMPARE(withoutLiveClips(dir.path(), listed),
             (QStringList{"IMG_1.HEIC", "IMG_2.jpg", "IMG_3.JPG", "IMG_3.MOV", "IMG_4.MOV",
                          "IMG_5.mpg", "IMG_5.png", "IMG_6.mov", "IMG_7.jpg", "img_7.mov"}));
}

QTEST_GUILESS_MAIN(FileKindsTest)
#include "tst_filekinds.moc"
