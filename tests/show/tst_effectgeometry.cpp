// SPDX-License-Identifier: GPL-3.0-or-later
// The geometry of the 26 transition effects, step by step, as tables.
//
// A step is written as a short text so that a table row reads like the effect:
//   "2: l=0 3: l=-28800"       Pic2 left 0, Pic3 left -28800 (fields l, t, w, h in twips)
//   "C x,y,w,h"                a copy from the same place of the new picture
//   "C x,y,w,h<sx,sy"          a copy from another place
//   "S x,y,w,h<sx,sy,sw,sh"    a stretch
//   "x121 first .. last"       a step of 121 ops, its first and last
//   "zoom", "events", "@50"    Pic1 zoomed into Pic3, events after each op, Timer2 interval

#include "show/effectgeometry.h"

#include <QTest>

#include <set>
#include <utility>

Q_DECLARE_METATYPE(EffectFrame)

class EffectGeometryTest : public QObject
{
    Q_OBJECT
private slots:
    void everyEffect_data();
    void everyEffect();
    void namedSteps_data();
    void namedSteps();
    void stepCounts_data();
    void stepCounts();
    void bGrowsByAFixedWidth();
    void fStaysOffScreenFor201Steps();
    void hAndIKeepTheBoxesSwApart_data();
    void hAndIKeepTheBoxesSwApart();
    void yFirstRingIsCentred();
    void outOfRange();
};

namespace {

// A frame at 15 twips per pixel.
EffectFrame frame(int width, int height)
{
    return {int16_t(width * 15), int16_t(height * 15), float(width), float(height)};
}

const EffectFrame fullHd = frame(1920, 1080);

QString describe(const BoxGeometry &box, const QString &name)
{
    QStringList fields;
    const auto add = [&fields](const char *key, const std::optional<double> &value) {
        if (value)
            fields << QStringLiteral("%1=%2").arg(key).arg(*value);
    };
    add("l", box.left);
    add("t", box.top);
    add("w", box.width);
    add("h", box.height);
    return fields.isEmpty() ? QString() : name + ": " + fields.join(' ');
}

QString describe(const BlitOp &op)
{
    const QString dest =
        QStringLiteral("%1,%2,%3,%4").arg(op.x).arg(op.y).arg(op.width).arg(op.height);
    if (op.stretch)
        return QStringLiteral("S %1<%2,%3,%4,%5")
            .arg(dest)
            .arg(op.sourceX)
            .arg(op.sourceY)
            .arg(op.sourceWidth)
            .arg(op.sourceHeight);
    if (op.sourceX != op.x || op.sourceY != op.y)
        return QStringLiteral("C %1<%2,%3").arg(dest).arg(op.sourceX).arg(op.sourceY);
    return "C " + dest;
}

QString describe(const EffectStep &step)
{
    QStringList parts{describe(step.pic2, "2"), describe(step.pic3, "3")};
    if (step.zoomPic1IntoPic3)
        parts << "zoom";
    if (step.ops.size() == 1)
        parts << describe(step.ops.front());
    else if (!step.ops.empty())
        parts << QStringLiteral("x%1 %2 .. %3")
                     .arg(step.ops.size())
                     .arg(describe(step.ops.front()), describe(step.ops.back()));
    if (step.eventsAfterEachOp)
        parts << "events";
    if (step.timerIntervalMs != 10)
        parts << QStringLiteral("@%1").arg(step.timerIntervalMs);
    parts.removeAll(QString());
    return parts.join(' ');
}

QString describe(const EffectPlan &plan)
{
    QStringList parts{describe(plan.start, "3")};
    if (plan.copyPic3ImageToPic1)
        parts << "copy";
    if (plan.timerIntervalMs != 10)
        parts << QStringLiteral("@%1").arg(plan.timerIntervalMs);
    parts.removeAll(QString());
    return parts.join(' ');
}

int effectNumber(const QString &letter)
{
    return letter.at(0).unicode() - 'A';
}

} // namespace

// All 26 effects in order on a 1920 x 1080 screen: set-up, step count, first and last step,
// and what is left to do afterwards.
void EffectGeometryTest::everyEffect_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("finish");

    const QString full = "S 0,0,28800,16200<0,0,28800,16200";
    // clang-format off
    QTest::newRow("A") << "3: w=28800 h=16200" << 0 << "" << "" << "";
    QTest::newRow("B") << "3: w=0" << 301 << "3: w=0" << "3: w=28800" << "";
    QTest::newRow("C") << "3: h=0" << 301 << "3: h=0" << "3: h=16200" << "";
    QTest::newRow("D") << "3: l=-28800" << 401 << "3: l=-28800" << "3: l=0" << "";
    QTest::newRow("E") << "3: w=0 h=0" << 301 << "3: w=0 h=0" << "3: w=28800 h=16200" << "";
    QTest::newRow("F") << "3: h=0" << 601 << "3: l=43200 h=0" << "3: l=0 h=16200" << "";
    QTest::newRow("G") << "" << 601 << "3: l=28800 t=16200" << "3: l=0 t=0" << "";
    QTest::newRow("H") << "3: l=-28800" << 401 << "2: l=0 3: l=-28800" << "2: l=28800 3: l=0"
                       << "2: l=0";
    QTest::newRow("I") << "3: l=28800" << 401 << "2: l=0 3: l=28800" << "2: l=-28800 3: l=0"
                       << "2: l=0";
    QTest::newRow("J") << "3: l=-28800" << 301 << "2: l=0 t=0 3: l=0 t=-16200"
                       << "2: l=0 t=16200 3: l=0 t=0" << "2: l=0";
    QTest::newRow("K") << "3: w=0 h=0" << 201 << "3: l=14400 t=8100 w=0 h=0"
                       << "3: l=0 t=0 w=28800 h=16200" << "";
    QTest::newRow("L") << "3: w=0 h=0 copy @50" << 11 << "3: w=0 h=0 zoom @50"
                       << "3: w=28800 h=16200 zoom @100" << "";
    QTest::newRow("M") << "" << 101 << "S 960,0,0,16200<0,0,28800,16200" << full << "";
    QTest::newRow("N") << "" << 101 << "S 960,540,0,0<0,0,28800,16200" << full << "";
    // Nothing at i = 0, the whole picture 1:1 at i = 100.
    QTest::newRow("O") << "" << 101 << "S 0,0,0,0<0,0,0,16200" << full << "";
    QTest::newRow("P") << "" << 401 << "C 0,0,11,6" << "x401 C 3840,0,11,6 .. C 0,2160,11,6"
                       << "";
    QTest::newRow("Q") << "" << 405 << "C 0,0,29,270" << "C 0,0,288,1080" << "";
    QTest::newRow("R") << "" << 194 << "x2 C 0,0,144,540 .. C 1920,540,144,540"
                       << "x2 C 1930,0,144,540 .. C -10,540,144,540" << "";
    QTest::newRow("S") << "" << 194 << "x4 C 0,0,144,270 .. C 1920,810,144,270"
                       << "x4 C 1930,0,144,270 .. C -10,810,144,270" << "";
    // From x = 999 to the right edge in the first step (the source is clipped to 1920).
    QTest::newRow("T") << "@4" << 334
                       << "x2 C 999,0,28800,540<0,0 .. C -999,540,28800,540<0,540 @4"
                       << "x2 C 0,0,28800,540 .. C 0,540,28800,540 @4" << "";
    // The sixth blind (f = 1) lies below the screen.
    QTest::newRow("U") << "" << 217 << "x6 C 0,0,1920,11 .. C 0,1080,1920,11"
                       << "x6 C 0,216,1920,11 .. C 0,1296,1920,11" << "";
    QTest::newRow("V") << "" << 101 << "x121 C 95,53,2,1 .. C 2015,1133,2,1"
                       << "x121 C -1,-1,194,109 .. C 1919,1079,194,109" << "";
    QTest::newRow("W") << "" << 485 << "C 0,0,5,1080" << "C 1940,0,5,1080" << "";
    QTest::newRow("X") << "" << 1082 << "C 0,0,1920,1" << "C 0,1081,1920,1" << "";
    QTest::newRow("Y") << "" << 216 << "x361 C 961,540,15,15 .. C 961,540,15,15 events"
                       << "x361 C 2036,540,15,15 .. C 2036,540,15,15 events" << "";
    QTest::newRow("Z") << "@50" << 70 << "x361 C 961,540,10,10 .. C 961,540,10,10 events @50"
                       << "x361 C 2011,540,110,110 .. C 2011,540,110,110 events @50" << "";
    // clang-format on
}

void EffectGeometryTest::everyEffect()
{
    QFETCH(QString, start);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, finish);
    const QString letter = QTest::currentDataTag();
    const int effectNo = effectNumber(letter);

    QCOMPARE(effectLetter(effectNo), letter.at(0));
    QCOMPARE(isCopyEffect(effectNo), effectNo >= 12);
    const EffectPlan plan = effectPlan(effectNo, fullHd);
    QCOMPARE(describe(plan), start);
    QCOMPARE(plan.stepCount, count);
    QCOMPARE(describe(plan.finish, "2"), finish);
    if (count > 0) {
        QCOMPARE(describe(effectStep(effectNo, 0, fullHd)), first);
        QCOMPARE(describe(effectStep(effectNo, count - 1, fullHd)), last);
    }
}

// Single steps that show a rule of an effect.
void EffectGeometryTest::namedSteps_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<EffectFrame>("frame");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("expected");

    QTest::newRow("L before i = 9") << "L" << fullHd << 8 << "3: w=23040 h=12960 zoom @50";
    QTest::newRow("L at i = 9") << "L" << fullHd << 9 << "3: w=25920 h=14580 zoom @100";
    QTest::newRow("P diagonal 1") << "P" << fullHd << 1 << "x2 C 10,0,11,6 .. C 0,5,11,6";
    QTest::newRow("P diagonal 200")
        << "P" << fullHd << 200 << "x201 C 1920,0,11,6 .. C 0,1080,11,6";
    // Phase boundaries of "Q": 102 steps of the thin band, then 101 for each other band.
    QTest::newRow("Q end of 1") << "Q" << fullHd << 101 << "C 1919,0,29,270";
    QTest::newRow("Q start of 2") << "Q" << fullHd << 102 << "C 1920,0,288,540";
    QTest::newRow("Q end of 2") << "Q" << fullHd << 202 << "C 0,0,288,540";
    QTest::newRow("Q start of 3") << "Q" << fullHd << 203 << "C -192,0,288,810";
    QTest::newRow("Q end of 3") << "Q" << fullHd << 303 << "C 1728,0,288,810";
    QTest::newRow("Q start of 4") << "Q" << fullHd << 304 << "C 1920,0,288,1080";
    // In single precision 25 x (1366 / 100) is 341.5, which goes to the even 342 (a double
    // loop variable times the float quotient would give 341.4999962 and 341).
    QTest::newRow("Q single precision") << "Q" << frame(1366, 768) << 98 + 75 << "C 342,0,205,384";
    // At 1366 pixels the sweep step 6.83 rounds to 7; the bands still meet the far edge.
    QTest::newRow("R last at 1366")
        << "R" << frame(1366, 768) << 196 << "x2 C 1372,0,102,384 .. C -6,384,102,384";
    QTest::newRow("T second step")
        << "T" << fullHd << 1 << "x2 C 996,0,28800,540<0,0 .. C -996,540,28800,540<0,540 @4";
    QTest::newRow("W second pass") << "W" << fullHd << 97 << "C 5,0,5,1080";
    QTest::newRow("X odd rows") << "X" << fullHd << 541 << "C 0,1,1920,1";
    QTest::newRow("Z last fine ring at 768")
        << "Z" << frame(1024, 768) << 38 << "x361 C 1273,384,10,10 .. C 1273,384,10,10 events @50";
    QTest::newRow("Z first coarse ring at 768")
        << "Z" << frame(1024, 768) << 39
        << "x361 C 513,384,110,110 .. C 513,384,110,110 events @50";
}

void EffectGeometryTest::namedSteps()
{
    QFETCH(QString, letter);
    QFETCH(EffectFrame, frame);
    QFETCH(int, step);
    QFETCH(QString, expected);
    QCOMPARE(describe(effectStep(effectNumber(letter), step, frame)), expected);
}

// Step counts that depend on the screen, degenerate screens included.
void EffectGeometryTest::stepCounts_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<EffectFrame>("frame");
    QTest::addColumn<int>("count");

    // 39 rings of small squares, then 11 of large ones.
    QTest::newRow("Z at 768") << "Z" << frame(1024, 768) << 39 + 11;
    QTest::newRow("Y at 768") << "Y" << frame(1024, 768) << 154;
    QTest::newRow("R at 1024") << "R" << frame(1024, 768) << 206;
    QTest::newRow("R at 1366") << "R" << frame(1366, 768) << 197;
    QTest::newRow("U at 768") << "U" << frame(1024, 768) << 155;
    QTest::newRow("W at 1024") << "W" << frame(1024, 768) << 5 * 52;
    QTest::newRow("X at 768") << "X" << frame(1024, 768) << 2 * 385;
    QTest::newRow("Q at 1024") << "Q" << frame(1024, 768) << 103 + 303;
    // [100 / 200 + 100] is 100 (half to even) and the step [0.5] is 0: it moves by 1.
    QTest::newRow("R at 100") << "R" << frame(100, 100) << 101;
    QTest::newRow("S at 50") << "S" << frame(50, 50) << 51;
    QTest::newRow("Q at 40") << "Q" << frame(40, 30) << 41 + 303;
    QTest::newRow("Y without height") << "Y" << frame(0, 0) << 0;
    QTest::newRow("Z without height") << "Z" << frame(0, 0) << 0;
    QTest::newRow("X without height") << "X" << frame(0, 0) << 2;
    QTest::newRow("T without width") << "T" << frame(0, 0) << 334;
}

void EffectGeometryTest::stepCounts()
{
    QFETCH(QString, letter);
    QFETCH(EffectFrame, frame);
    QFETCH(int, count);
    const int effectNo = effectNumber(letter);
    QCOMPARE(effectPlan(effectNo, frame).stepCount, count);
    // The last step exists and the one after it is empty.
    if (count > 0)
        QVERIFY(!effectStep(effectNo, count - 1, frame).ops.empty());
    QVERIFY(effectStep(effectNo, count, frame).ops.empty());
}

// 1024 pixels wide: 15360 twips, 51.2 twips more per step, from 0 to the full width.
void EffectGeometryTest::bGrowsByAFixedWidth()
{
    const EffectFrame narrow = frame(1024, 768);
    QCOMPARE(*effectStep(1, 0, narrow).pic3.width, 0.0);
    for (int i = 1; i <= 300; ++i) {
        const double grown =
            *effectStep(1, i, narrow).pic3.width - *effectStep(1, i - 1, narrow).pic3.width;
        QVERIFY2(qAbs(grown - 51.2) < 1e-9, qPrintable(QString::number(i)));
    }
    QCOMPARE(*effectStep(1, 300, narrow).pic3.width, 15360.0);
}

// While i <= 100 the box sits at or beyond the right edge.
void EffectGeometryTest::fStaysOffScreenFor201Steps()
{
    for (int n = 0; n <= 200; ++n)
        QVERIFY2(*effectStep(5, n, fullHd).pic3.left >= fullHd.SW, qPrintable(QString::number(n)));
    QVERIFY(*effectStep(5, 201, fullHd).pic3.left < fullHd.SW);
}

void EffectGeometryTest::hAndIKeepTheBoxesSwApart_data()
{
    QTest::addColumn<EffectFrame>("frame");
    QTest::addColumn<double>("secondLeft");
    QTest::newRow("1920") << fullHd << 72.0;
    // An odd width makes SW x i half-way: 15345 x 0.5 = 7672.5 goes to the even 7672, and
    // 7672 div 200 is 38.
    QTest::newRow("1023") << frame(1023, 767) << 38.0;
}

void EffectGeometryTest::hAndIKeepTheBoxesSwApart()
{
    QFETCH(EffectFrame, frame);
    QFETCH(double, secondLeft);
    for (const int effectNo : {7, 8}) {
        for (int n = 0; n < 401; ++n) {
            const EffectStep step = effectStep(effectNo, n, frame);
            const double left2 = *step.pic2.left;
            const double left3 = *step.pic3.left;
            QCOMPARE(std::abs(left2 - left3), double(frame.SW));
            QCOMPARE(left2, std::round(left2));
        }
    }
    QCOMPARE(*effectStep(7, 1, frame).pic2.left, secondLeft);
}

// The first ring hugs the centre: every square within a pixel of it.
void EffectGeometryTest::yFirstRingIsCentred()
{
    const EffectStep ring = effectStep(24, 0, fullHd);
    QCOMPARE(ring.ops.size(), std::size_t(361));
    QVERIFY(ring.eventsAfterEachOp);
    std::set<std::pair<int, int>> places;
    for (const BlitOp &op : ring.ops) {
        QVERIFY(qAbs(op.x - 960) <= 1 && qAbs(op.y - 540) <= 1);
        QCOMPARE(op.width, 15);
        QCOMPARE(op.height, 15);
        places.insert({op.x, op.y});
    }
    QCOMPARE(places.size(), std::size_t(8));
}

void EffectGeometryTest::outOfRange()
{
    for (const int effectNo : {-1, 26}) {
        const EffectPlan plan = effectPlan(effectNo, fullHd);
        QCOMPARE(plan.stepCount, 0);
        QVERIFY(plan.start.isEmpty());
        QVERIFY(effectLetter(effectNo).isNull());
    }
    EffectStep step = effectStep(24, 0, fullHd);
    effectStep(24, -1, fullHd, step);
    QVERIFY(step.ops.empty());
    QVERIFY(!step.eventsAfterEachOp);
    QVERIFY(effectStep(0, 0, fullHd).ops.empty());
}

QTEST_GUILESS_MAIN(EffectGeometryTest)
#include "tst_effectgeometry.moc"
