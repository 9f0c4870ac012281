// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server with a phone's video held upright (a display rotation in its
// container): the panel's preview and the show play it upright and of its upright shape, and
// the program keeps running.

#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/phone_pictures.h"
#include "support/xwindows.h"

#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

class PhoneVideoXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void previewAndShowPlayItUpright_data();
    void previewAndShowPlayItUpright();
};

namespace {

// The rectangle of the screenshot's pixels in the phone video's blue: the whole picture, as the
// blue runs along all four of its edges.
QRect bluePart(const QImage &shot)
{
    return colourPart(shot, Qt::blue);
}

// Whether the screenshot shows the video upright, at least `minHeight` pixels high and of the
// upright picture's shape.
bool showsUpright(const QImage &shot, int minHeight)
{
    const QRect part = shot.isNull() ? QRect() : bluePart(shot);
    return part.height() >= minHeight &&
           std::abs(double(part.width()) / part.height() - 0.75) < 0.03 &&
           uprightMismatch(shot, part).isEmpty();
}

QString seen(const QImage &shot)
{
    const QRect part = bluePart(shot);
    return QStringLiteral("blue part %1 x %2 at %3, %4: %5")
        .arg(part.width())
        .arg(part.height())
        .arg(part.x())
        .arg(part.y())
        .arg(uprightMismatch(shot, part));
}

} // namespace

void PhoneVideoXvfbTest::previewAndShowPlayItUpright_data()
{
    addQuarterTurnRows();
}

void PhoneVideoXvfbTest::previewAndShowPlayItUpright()
{
    QFETCH(int, rotation);
    QFETCH(PhoneCodec, codec);
    QTemporaryDir folder;
    QTemporaryDir home;
    // Named as the lists want a video today; libmpv goes by the content.
    QVERIFY(makePhoneVideo(folder.filePath("1.mpg"), rotation, codec, 8.0));
    QVERIFY(writeTestJpeg(folder.filePath("2.jpg"), QSize(480, 270), Qt::white));

    // The panel previews the first file of the folder.
    {
        QProcess program;
        QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder.path()}));
        const auto stop = qScopeGuard([&] { stopProgram(program); });
        QVERIFY2(!waitForPanel().isEmpty(), "the panel did not come");
        const QImage shot = waitForScreen(
            "phonevideo-preview.png", [](const QImage &s) { return showsUpright(s, 100); }, 10000,
            200);
        QVERIFY2(showsUpright(shot, 100), qPrintable(seen(shot)));
        QCOMPARE(program.state(), QProcess::Running);
    }

    // The show plays it over the screen's height.
    QProcess program;
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder.path() + " P=60 R=1"}));
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    QVERIFY2(!waitForShowWindow().isEmpty(), "the show's window did not come");
    const QImage shot = waitForScreen(
        "phonevideo-show.png", [](const QImage &s) { return showsUpright(s, 1070); }, 10000, 200);
    QVERIFY2(showsUpright(shot, 1070), qPrintable(seen(shot)));
    QTest::qWait(500);
    QCOMPARE(program.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(PhoneVideoXvfbTest)
#include "tst_phonevideo_xvfb.moc"
