// SPDX-License-Identifier: GPL-3.0-or-later
// The file-date routines on real files: the date text, the file time of a local date, and
// setting the times of the current picture.

#include "edit/filedates.h"
#include "meta/pictures.h"
#include "platform/filetimes.h"
#include "support/fixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>

// The slots share one file in a temporary directory and the global picture list. Those that check
// the file's times set them first, so none relies on times left by another.
class FileDatesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileTimeOfALocalDate_data();
    void fileTimeOfALocalDate();
    void summerDateInWinter();
    void readAndSet();
    void setFails_data();
    void setFails();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void FileDatesTest::initTestCase()
{
    // A zone with summer time, so that the offset of a date matters.
    qputenv("TZ", "Europe/Berlin");
    // The C library takes over the changed TZ here, before any slot converts a date.
    tzset();
    m_path = m_dir.filePath("Bild.jpg");
    QVERIFY(writeBytes(m_path, "jpeg"));
    // GetFileDate and SetFileDate take no path; they find the file through these globals, so list,
    // count and index have to agree.
    Pictures = {{m_path, QString()}};
    PictureCount = 1;
    CurrentPicture = 0;
}

void FileDatesTest::fileTimeOfALocalDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("fileTime");
    QTest::addColumn<QString>("shown");
    // 1 January 1970, 00:00 UTC is 116444736000000000 intervals of 100 ns after 1601.
    const qint64 epoch = Q_INT64_C(116444736000000000);
    const qint64 second = 10'000'000;
    QTest::newRow("epoch, winter time") << "01.01.1970 01:00:00" << epoch << "01.01.1970 01:00:00";
    // 18:30 in Berlin is 17:30 UTC in December, which is 1072287000 seconds after the epoch.
    QTest::newRow("christmas eve")
        << "24.12.2003 18:30:00" << epoch + 1072287000 * second << "24.12.2003 18:30:00";
    // A missing time counts as local midnight. That is 23:00 UTC on the day before, hence 3600
    // seconds before the epoch. The text comes back padded to two digits.
    QTest::newRow("date alone, short")
        << "1.1.1970" << epoch - 3600 * second << "01.01.1970 00:00:00";
}

void FileDatesTest::fileTimeOfALocalDate()
{
    QFETCH(QString, text);
    QFETCH(qint64, fileTime);
    QFETCH(QString, shown);
    QCOMPARE(DateToFileTime(text), std::optional<FileTime>(fileTime));
    QCOMPARE(fileDateText(fileTimeToDateTime(fileTime)), shown);
    // Fractions of a second are dropped.
    const QDateTime withFraction = fileTimeToDateTime(fileTime).addMSecs(999);
    QCOMPARE(DateToFileTime(withFraction), fileTime);
}

void FileDatesTest::summerDateInWinter()
{
    // The hour typed stays the hour shown, whatever time of year the change is made: the
    // date's own offset (summer time, UTC+2) is used.
    const std::optional<FileTime> summer = DateToFileTime(QString("15.07.2003 12:00:00"));
    QVERIFY(summer);
    // 12:00 less the two hours of summer time; the winter offset would give 11:00.
    QCOMPARE(fileTimeToDateTime(*summer).toUTC().time(), QTime(10, 0));
    QCOMPARE(fileDateText(fileTimeToDateTime(*summer)), QString("15.07.2003 12:00:00"));
}

void FileDatesTest::readAndSet()
{
    // The 890 ms must not show up in the text expected below.
    const QDateTime written(QDate(2011, 3, 4), QTime(5, 6, 7, 890));
    QVERIFY(setFileTimes(m_path, written, written));
    const QString creation = GetFileDate();
    const std::optional<FileTimes> times = readFileTimes(m_path);
    QVERIFY(times);
    // setFileTimes is given no creation time, so the expected value is read back from the file.
    QCOMPARE(creation, fileDateText(times->birthTime));
    QCOMPARE(fileDateText(fileTimeToDateTime(fileTimeRecord().lastWrite)),
             QString("04.03.2011 05:06:07"));
    // Rules out that the two texts compared above were equal only because both were empty.
    QVERIFY(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                .match(creation)
                .hasMatch());

    QVERIFY(SetFileDate("24.12.2003 18:30:00", "24.12.2003 18:30:00"));
    const FileTimes after = *readFileTimes(m_path);
    QCOMPARE(after.lastWriteTime, QDateTime(QDate(2003, 12, 24), QTime(18, 30)));
    // The access time becomes the present, not the 2003 date; five seconds allow for a slow run.
    QVERIFY(qAbs(after.lastAccessTime.secsTo(QDateTime::currentDateTime())) < 5);
    // The record follows the change without another GetFileDate.
    QCOMPARE(fileTimeToDateTime(fileTimeRecord().lastWrite), after.lastWriteTime);
}

void FileDatesTest::setFails_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::newRow("no date") << ""
                             << "gestern";
    // Well-formed text, but February has no 31st, so it must be refused rather than rolled over
    // into March.
    QTest::newRow("no such day") << ""
                                 << "31.02.2003 10:00:00";
    QTest::newRow("missing file") << "fehlt.jpg"
                                  << "24.12.2003 18:30:00";
}

void FileDatesTest::setFails()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    // An empty path in the row stands for the existing picture.
    Pictures[0].FilePath = path.isEmpty() ? m_path : m_dir.filePath(path);
    const QDateTime before(QDate(2012, 1, 2), QTime(3, 4, 5));
    // The known time goes on the real file even in the missing-file row, to show that a failed
    // call leaves it alone.
    QVERIFY(setFileTimes(m_path, before, before));
    QVERIFY(!SetFileDate(text, text));
    QCOMPARE(readFileTimes(m_path)->lastWriteTime, before);
    Pictures[0].FilePath = m_path;
}

QTEST_MAIN(FileDatesTest)
#include "tst_filedates.moc"
