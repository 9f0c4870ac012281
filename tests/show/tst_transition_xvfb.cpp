// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's picture changes on an X server: chosen by key during a show, a moving
// effect and a copy effect are seen under way, old and new picture on the screen together,
// and each ends with the whole new picture on the screen, every pixel of it, although most of
// their steps never reach the screen on their own.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class TransitionXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void effectsEndWithTheWholeNewPicture();
};

namespace {

// The pictures in show order; of the screen's shape, so each fills the screen.
const QColor kColours[] = {{220, 30, 30}, {30, 200, 60}, {40, 60, 220}};

// How many pixels of the screenshot are not (near) `colour`.
qsizetype pixelsOtherThan(const QImage &shot, const QColor &colour)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    qsizetype others = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            others += !nearColour(QColor::fromRgb(line[x]), colour, 24);
    }
    return others;
}

// Whether the screenshot shows both pictures, each on a good part of the screen.
bool showsBoth(const QImage &shot, const QColor &old, const QColor &next)
{
    const qsizetype pixels = qsizetype(shot.width()) * shot.height();
    const qsizetype notOld = pixelsOtherThan(shot, old);
    const qsizetype notNext = pixelsOtherThan(shot, next);
    return notOld > pixels / 20 && notNext > pixels / 20;
}

QImage waitForWholeScreen(const QString &name, const QColor &colour)
{
    return waitForScreen(
        name,
        [&](const QImage &shot) { return !shot.isNull() && pixelsOtherThan(shot, colour) == 0; },
        10000, 200);
}

} // namespace

void TransitionXvfbTest::effectsEndWithTheWholeNewPicture()
{
    QTemporaryDir folder;
    QTemporaryDir home;
    for (int i = 0; i < 3; ++i)
        QVERIFY(writeTestJpeg(folder.filePath(QString("%1.jpg").arg(i + 1)), QSize(480, 270),
                              kColours[i]));
    QProcess program;
    // A pause far longer than the effects: nothing but the effect changes the screen.
    QVERIFY(startProgram(program, FOTOREEL_BINARY, home.path(), {folder.path() + " P=60 D=0 R=1"},
                         {{"FOTOREEL_WAIT_SCALE", "1"}}));
    const auto stop = qScopeGuard([&] { stopProgram(program); });
    const QString window = waitForShowWindow();
    QVERIFY2(!window.isEmpty(), "the show's window did not come");
    QImage shot = waitForWholeScreen("transition-first.png", kColours[0]);
    QCOMPARE(pixelsOtherThan(shot, kColours[0]), 0);

    // "h": both boxes move across the screen; "t": the new picture is copied on in pieces.
    const struct
    {
        const char *key;
        const char *shot;
    } effects[] = {{"h", "transition-h.png"}, {"t", "transition-t.png"}};
    for (int i = 0; i < 2; ++i) {
        sendKey(effects[i].key);
        sendKey("Right");
        const QColor &old = kColours[i];
        const QColor &next = kColours[i + 1];
        shot = waitForScreen(
            QString("transition-%1-half.png").arg(effects[i].key),
            [&](const QImage &half) { return !half.isNull() && showsBoth(half, old, next); },
            3000, 20);
        QVERIFY2(showsBoth(shot, old, next),
                 qPrintable(QString("effect %1 was not seen under way").arg(effects[i].key)));
        shot = waitForWholeScreen(effects[i].shot, kColours[i + 1]);
        QVERIFY2(pixelsOtherThan(shot, kColours[i + 1]) == 0,
                 qPrintable(QString("effect %1: %2 pixels are not the new picture's")
                                .arg(effects[i].key)
                                .arg(pixelsOtherThan(shot, kColours[i + 1]))));
    }
}

QTEST_GUILESS_MAIN(TransitionXvfbTest)
#include "tst_transition_xvfb.moc"
