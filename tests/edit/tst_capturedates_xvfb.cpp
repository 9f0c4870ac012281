// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server over a folder of a HEIF picture whose main brand is "mif1",
// a JPEG that exiftool gave its capture time and a JPEG without one: the overview shows all
// three; "Aufnahmedatum übernehmen" from the background's menu asks first, and Return (its
// default "Ja") gives the dated JPEG its capture time as its file date and leaves the other
// and every byte alone.

#include "edit/form3.h"
#include "platform/filetimes.h"
#include "platform/fonts.h"
#include "support/editmenu_x.h"
#include "support/fixtures.h"
#include "support/phone_pictures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const QColor Red(220, 30, 30);
const QColor Blue(30, 30, 220);
const QColor Green(30, 200, 30);

} // namespace

class CaptureDatesXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void datesFromTheBackgroundMenu();
};

void CaptureDatesXvfbTest::datesFromTheBackgroundMenu()
{
    QTemporaryDir home;
    const QDir folder(home.filePath("Bilder"));
    QVERIFY(QDir().mkpath(folder.path()));
    const QSize size(400, 300);
    QVERIFY(writeTestJpeg(folder.filePath("1.jpg"), size, Red));
    QVERIFY(writeTestJpeg(folder.filePath("2.jpg"), size, Blue));
    // heif-enc writes the brand "heic"; cameras and converters write "mif1".
    const QString heic = folder.filePath("3.heic");
    QImage green(size, QImage::Format_RGB32);
    green.fill(Green);
    QVERIFY(writeHeic(heic, green));
    QByteArray bytes = readBytes(heic);
    QCOMPARE(bytes.mid(4, 8), QByteArray("ftypheic"));
    QVERIFY(writeBytes(heic, bytes.replace(8, 4, "mif1")));
    QCOMPARE(QProcess::execute(
                 "exiftool", {"-q", "-overwrite_original", "-DateTimeOriginal=2026:07:14 18:30:05",
                              "-OffsetTimeOriginal=+02:00", folder.filePath("1.jpg")}),
             0);
    const QDateTime copied(QDate(2027, 1, 4), QTime(10, 0));
    QByteArray before[3];
    for (int i = 0; i < 3; ++i) {
        const QString path = folder.filePath(i < 2 ? QString("%1.jpg").arg(i + 1) : "3.heic");
        QVERIFY(setFileTimes(path, copied, copied));
        before[i] = fileDigest(path);
    }

    installFontSubstitutions();
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder.path() + " P=5"}));
    const auto stop = qScopeGuard([&program] { stopProgram(program); });
    QVERIFY2(!openOverviewFromPanel().isEmpty(), "no overview covering the screen");
    // Three files: a grid of 2 x 2 cells, the last one empty background.
    const QColor colours[] = {Red, Blue, Green};
    const auto showsAll = [&](const QImage &image) {
        for (int k = 0; k < 3; ++k) {
            if (!nearColour(image.pixelColor(InFourCells[k]), colours[k]))
                return false;
        }
        return true;
    };
    const QImage shot = waitForScreen("capturedates-overview.png", showsAll, 10000, 200);
    QVERIFY2(showsAll(shot), "a cell does not show its picture, the HEIF among them");

    // Where the whole menu fits below and right of the pointer.
    const QPoint background(1100, 600);
    QVERIFY2(chooseInEditMenu(background, backgroundMenuPlan(true), Form3::instance().Mcapt,
                              "capturedates"),
             "no menu at the pointer");
    const QString box = waitForWindow("Aufnahmedatum", [](QSize s) { return s.width() < 1000; });
    QVERIFY2(!box.isEmpty(), "no question");
    QThread::msleep(300);
    (void)screenshot("capturedates-question.png");
    QCOMPARE(readFileTimes(folder.filePath("1.jpg"))->lastWriteTime, copied);
    sendKeyTo(box, "Return");
    QVERIFY(waitForWindowGone(box));
    QTRY_COMPARE_WITH_TIMEOUT(readFileTimes(folder.filePath("1.jpg"))->lastWriteTime.toUTC(),
                              QDateTime(QDate(2026, 7, 14), QTime(16, 30, 5), Qt::UTC), 5000);
    QCOMPARE(readFileTimes(folder.filePath("2.jpg"))->lastWriteTime, copied);
    QCOMPARE(readFileTimes(heic)->lastWriteTime, copied);
    for (int i = 0; i < 3; ++i) {
        const QString path = folder.filePath(i < 2 ? QString("%1.jpg").arg(i + 1) : "3.heic");
        QCOMPARE(fileDigest(path), before[i]);
    }
}

QTEST_MAIN(CaptureDatesXvfbTest)
#include "tst_capturedates_xvfb.moc"
