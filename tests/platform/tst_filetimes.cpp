// SPDX-License-Identifier: GPL-3.0-or-later
// File times (birth, last write, last access) and the system's date and time formats.

#include "platform/dateformats.h"
#include "platform/filetimes.h"
#include "support/fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks reading and setting of file times on real files, and formatting and reading of dates in
// several locales. The two halves meet only in this class. The file tests each use a temporary
// folder of their own. The date tests share one piece of state, the locale used for dates: they
// pin it with setDateLocale(), and it has to be released before the next test, as one of them
// expects the system's locale at its start.
class FileTimesTest : public QObject
{
    Q_OBJECT
private slots:
    void readsTimesOfNewFile();
    void setsLastWriteAndLastAccess();
    void invalidTimeLeavesItAlone();
    void missingFile();
    void formats_data();
    void formats();
    void formatsFollowSystemLocaleUnlessPinned();
    void readsDates_data();
    void readsDates();
    void readsFormattedTextBack_data();
    void readsFormattedTextBack();
    // Qt Test calls this slot after each test function and after each data row, also when a check
    // failed. A pinned locale therefore cannot leak into the next test.
    void cleanup() { resetDateLocale(); }
};

void FileTimesTest::readsTimesOfNewFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Rom001.jpg");
    // Two seconds of slack, because the times stored with a file may be coarser than the clock
    // read here and could otherwise lie slightly before it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    QVERIFY(writeBytes(path, "x"));
    const std::optional<FileTimes> times = readFileTimes(path);
    QVERIFY(times);
    QVERIFY(times->lastWriteTime >= before);
    QVERIFY(times->lastWriteTime <= QDateTime::currentDateTime());
    QVERIFY(times->lastAccessTime >= before);
    // Not every file system reports a birth time. Without one, birthTime repeats the last write,
    // so callers always get a usable time and can ask birthReported whether it is real.
    if (times->birthReported)
        QVERIFY(times->birthTime >= before && times->birthTime <= times->lastWriteTime);
    else
        QCOMPARE(times->birthTime, times->lastWriteTime);
    qInfo("birth time reported here: %s", times->birthReported ? "yes" : "no");
}

void FileTimesTest::setsLastWriteAndLastAccess()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Rom001.jpg");
    QVERIFY(writeBytes(path, "x"));
    const QDateTime christmas(QDate(2003, 12, 24), QTime(18, 30, 0));
    // The 250 ms check that fractions of a second survive both setting and reading.
    const QDateTime access(QDate(2024, 7, 1), QTime(9, 15, 30, 250));
    QVERIFY(setFileTimes(path, christmas, access));
    const std::optional<FileTimes> times = readFileTimes(path);
    QVERIFY(times);
    QCOMPARE(times->lastWriteTime, christmas);
    QCOMPARE(times->lastAccessTime, access);
    // Half a second before the epoch, that is -500 ms. As whole seconds and a positive fraction
    // this is -1 s plus 500 ms; rounding towards zero would miss it. UTC keeps the local time zone
    // from moving the value away from the epoch.
    const QDateTime before1970(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::UTC);
    QVERIFY(setFileTimes(path, before1970, access));
    QCOMPARE(readFileTimes(path)->lastWriteTime, before1970);
}

void FileTimesTest::invalidTimeLeavesItAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Rom001.jpg");
    QVERIFY(writeBytes(path, "x"));
    const QDateTime christmas(QDate(2003, 12, 24), QTime(18, 30, 0));
    QVERIFY(setFileTimes(path, christmas, christmas));
    const QDateTime later = christmas.addDays(1);
    // An invalid QDateTime means "do not touch this one", so a caller can change one time without
    // reading the other first. Both positions are tried, one after the other.
    QVERIFY(setFileTimes(path, QDateTime(), later));
    QCOMPARE(readFileTimes(path)->lastWriteTime, christmas);
    QCOMPARE(readFileTimes(path)->lastAccessTime, later);
    QVERIFY(setFileTimes(path, later, QDateTime()));
    QCOMPARE(readFileTimes(path)->lastWriteTime, later);
}

void FileTimesTest::missingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.jpg");
    // A missing file gives no value at all rather than invalid times, and setting times must fail
    // instead of creating the file.
    QVERIFY(!readFileTimes(path));
    QVERIFY(!setFileTimes(path, QDateTime::currentDateTime(), QDateTime::currentDateTime()));
}

void FileTimesTest::formats_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<DateStyle>("style");
    QTest::addColumn<QString>("text");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("de long Date") << german << DateStyle::LongDate << "Mittwoch, 24. Dezember 2003";
    QTest::newRow("de short date") << german << DateStyle::ShortDate << "24.12.2003";
    QTest::newRow("de long time") << german << DateStyle::LongTime << "08:05:09";
    QTest::newRow("de short Time") << german << DateStyle::ShortTime << "08:05";
    // The general style is the short date and the long time with a blank between them.
    QTest::newRow("de general") << german << DateStyle::GeneralDate << "24.12.2003 08:05:09";
    QTest::newRow("us long Date") << american << DateStyle::LongDate
                                  << "Wednesday, December 24, 2003";
    // The year has four digits here as in the German row, so reading the text back needs no guess
    // at the century.
    QTest::newRow("us short date") << american << DateStyle::ShortDate << "12/24/2003";
    QTest::newRow("us long time") << american << DateStyle::LongTime << "8:05:09 AM";
    QTest::newRow("us short Time") << american << DateStyle::ShortTime << "8:05 AM";
}

void FileTimesTest::formats()
{
    QFETCH(QLocale, locale);
    QFETCH(DateStyle, style);
    QFETCH(QString, text);
    setDateLocale(locale);
    // One-digit hours, minutes and seconds show the padding: German expects "08:05:09", American
    // English "8:05:09 AM".
    QCOMPARE(formatDateTime(QDateTime(QDate(2003, 12, 24), QTime(8, 5, 9)), style), text);
}

void FileTimesTest::formatsFollowSystemLocaleUnlessPinned()
{
    QCOMPARE(dateLocale(), QLocale::system());
    // A default-constructed QLocale takes on the current default, so this keeps it for restoring.
    const QLocale before;
    // Qt's default locale is a setting of the program and can differ from the system's. Dates must
    // follow the system, so this change may have no effect on dateLocale().
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(dateLocale(), QLocale::system());
    // The default holds for the whole process and cleanup() does not reset it, so it has to be put
    // back here.
    QLocale::setDefault(before);
    setDateLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(dateFormatPattern(DateStyle::ShortDate), "dd.MM.yyyy");
    resetDateLocale();
    QCOMPARE(dateLocale(), QLocale::system());
}

void FileTimesTest::readsDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("value");
    const QDateTime christmas(QDate(2003, 12, 24), QTime(18, 30, 0));
    QTest::newRow("general date") << "24.12.2003 18:30:00" << christmas;
    QTest::newRow("short time") << "24.12.2003 18:30" << christmas;
    // Day before month, as in German: this is 1 February, not 2 January. Leading zeros are not
    // required.
    QTest::newRow("single digits") << "1.2.2003 8:05:09"
                                   << QDateTime(QDate(2003, 2, 1), QTime(8, 5, 9));
    // Two-digit years need a century: 03 becomes 2003, while 30 in the next row becomes 1930. The
    // change between the two lies somewhere after 03 and no later than 30.
    QTest::newRow("two-digit year 03") << "24.12.03 18:30:00" << christmas;
    QTest::newRow("two-digit year 30") << "24.12.30" << QDateTime(QDate(1930, 12, 24), QTime(0, 0));
    // Year first is accepted too, although the pinned German locale writes the day first.
    QTest::newRow("iso date") << "2003-12-24 18:30:00" << christmas;
    QTest::newRow("blanks around") << "  24.12.2003 18:30:00 " << christmas;
    QTest::newRow("not a date") << "Heiligabend" << QDateTime();
    // A day that does not exist is refused, not carried over into March.
    QTest::newRow("no such day") << "31.02.2003" << QDateTime();
    // A bad time spoils the whole text; the valid date in front of it is not returned with
    // midnight instead.
    QTest::newRow("bad time") << "24.12.2003 25:00" << QDateTime();
}

void FileTimesTest::readsDates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, value);
    setDateLocale(QLocale(QLocale::German, QLocale::Germany));
    const std::optional<QDateTime> read = readDateTime(text);
    // An invalid value in the row stands for "must not be read", so one column covers both
    // outcomes.
    QCOMPARE(read.has_value(), value.isValid());
    if (read)
        QCOMPARE(*read, value);
}

void FileTimesTest::readsFormattedTextBack_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("C") << QLocale::c(); // blanks in the short date: "24 Dec 2003"
}

void FileTimesTest::readsFormattedTextBack()
{
    QFETCH(QLocale, locale);
    setDateLocale(locale);
    // The seconds are not zero, so a format or reader that dropped them would be noticed.
    const QDateTime value(QDate(2003, 12, 24), QTime(18, 30, 5));
    QCOMPARE(readDate(formatDateTime(value, DateStyle::ShortDate)), value.date());
    QCOMPARE(readTime(formatDateTime(value, DateStyle::LongTime)), value.time());
    const QString joined = formatDateTime(value, DateStyle::GeneralDate);
    // The blank between date and time cannot be found by simply taking the first or the last one:
    // "24 Dec 2003" has blanks in the date, and the American "6:30:05 PM" has one in the time.
    QCOMPARE(readDateAndTime(joined), value);
    QCOMPARE(readDateTime(joined), value);
    // A date without a time is read as midnight of that day.
    QCOMPARE(readDateTime(formatDateTime(value, DateStyle::ShortDate)),
             QDateTime(value.date(), QTime(0, 0)));
}

QTEST_GUILESS_MAIN(FileTimesTest)
#include "tst_filetimes.moc"
