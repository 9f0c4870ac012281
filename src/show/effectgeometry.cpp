// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/effectgeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Nearest whole number, half-way values to the even neighbour (the default rounding mode).
int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

// Integer division as the effects use it: both operands rounded, the quotient truncated.
long long wholeDiv(double dividend, double divisor)
{
    return static_cast<long long>(std::nearbyint(dividend)) /
           static_cast<long long>(std::nearbyint(divisor));
}

// Iterations of a loop over whole numbers from 0 to `last` by `step` (step > 0).
int wholeLoopCount(int last, int step)
{
    return last < 0 ? 0 : last / step + 1;
}

// Iterations of a loop from `first` to `last` by `step` (step > 0), both ends included.
int loopCount(double first, double last, double step)
{
    return last < first ? 0 : static_cast<int>(std::floor((last - first) / step)) + 1;
}

// The pixel step of a sweep. One that rounds to 0 would never end, so it moves by 1 instead.
int sweepStep(float pixels)
{
    return std::max(1, roundHalfEven(pixels));
}

BlitOp copyFrom(double x, double y, double width, double height, double sourceX, double sourceY)
{
    BlitOp op;
    op.x = roundHalfEven(x);
    op.y = roundHalfEven(y);
    op.width = roundHalfEven(width);
    op.height = roundHalfEven(height);
    op.sourceX = roundHalfEven(sourceX);
    op.sourceY = roundHalfEven(sourceY);
    op.sourceWidth = op.width;
    op.sourceHeight = op.height;
    return op;
}

BlitOp copyOp(double x, double y, double width, double height)
{
    return copyFrom(x, y, width, height, x, y);
}

BlitOp stretchOp(double x, double y, double width, double height, double sourceX, double sourceY,
                 double sourceWidth, double sourceHeight)
{
    BlitOp op = copyFrom(x, y, width, height, sourceX, sourceY);
    op.stretch = true;
    op.sourceWidth = roundHalfEven(sourceWidth);
    op.sourceHeight = roundHalfEven(sourceHeight);
    return op;
}

// Window effects. A loop by 0.5 has its value i = n / 2 in step n.

void stepB(int n, const EffectFrame &f, EffectStep &s)
{
    s.pic3.width = f.SW * double(n) / 300;
}

void stepC(int n, const EffectFrame &f, EffectStep &s)
{
    s.pic3.height = f.SH * double(n) / 300;
}

void stepD(int n, const EffectFrame &f, EffectStep &s)
{
    s.pic3.left = f.SW * (n / 2.0) / 200 - f.SW;
}

void stepE(int n, const EffectFrame &f, EffectStep &s)
{
    s.pic3.width = f.SW * double(n) / 300;
    s.pic3.height = f.SH * double(n) / 300;
}

void stepF(int n, const EffectFrame &f, EffectStep &s)
{
    const double i = n / 2.0;
    s.pic3.left = f.SW * (300 - i) / 200;
    s.pic3.height = f.SH * i / 300;
}

void stepG(int n, const EffectFrame &f, EffectStep &s)
{
    const double i = n / 2.0;
    s.pic3.left = f.SW - f.SW * i / 300;
    s.pic3.top = f.SH - f.SH * i / 300;
}

// "H" and "I" take both positions from the same whole quotient, so the boxes stay exactly SW
// apart and no seam opens between the old and the new picture.
void stepH(int n, const EffectFrame &f, EffectStep &s)
{
    const double quotient = double(wholeDiv(f.SW * (n / 2.0), 200));
    s.pic2.left = quotient;
    s.pic3.left = quotient - f.SW;
}

void stepI(int n, const EffectFrame &f, EffectStep &s)
{
    const double quotient = double(wholeDiv(f.SW * (200 - n / 2.0), 200));
    s.pic2.left = quotient - f.SW;
    s.pic3.left = quotient;
}

void stepJ(int n, const EffectFrame &f, EffectStep &s)
{
    const double top = f.SH * (n / 2.0) / 150;
    s.pic2.left = 0.0;
    s.pic2.top = top;
    s.pic3.left = 0.0;
    s.pic3.top = top - f.SH;
}

void stepK(int n, const EffectFrame &f, EffectStep &s)
{
    const double i = n / 2.0;
    s.pic3.left = f.SW / 2.0 - f.SW * i / 200;
    s.pic3.width = 2 * (f.SW * i / 200);
    s.pic3.top = f.SH / 2.0 - f.SH * i / 200;
    s.pic3.height = 2 * (f.SH * i / 200);
}

void stepL(int n, const EffectFrame &f, EffectStep &s)
{
    s.pic3.width = f.SW * double(n) / 10;
    s.pic3.height = f.SH * double(n) / 10;
    s.zoomPic1IntoPic3 = true;
    // The last step comes 100 ms after the one before it.
    s.timerIntervalMs = n >= 9 ? 100 : 50;
}

// Copy effects, in single precision: W, H and the float loop values keep every operation in
// float; SW and SH join as whole numbers.

void stepM(int n, const EffectFrame &f, EffectStep &s)
{
    const float i = float(n);
    s.ops.push_back(stretchOp(f.W / 2 - f.W * i / 200, 0, f.SW * i / 100, f.SH, 0, 0, f.SW, f.SH));
}

void stepN(int n, const EffectFrame &f, EffectStep &s)
{
    const float i = float(n);
    s.ops.push_back(stretchOp(f.W / 2 - f.W * i / 200, f.H / 2 - f.H * i / 200, f.SW * i / 100,
                              f.SH * i / 100, 0, 0, f.SW, f.SH));
}

void stepO(int n, const EffectFrame &f, EffectStep &s)
{
    const float i = float(n);
    s.ops.push_back(stretchOp(0, 0, f.SW * i / 100, f.SH * i / 100, 0, 0, f.SW * i / 100, f.SH));
}

// Step i draws the diagonal column + row = i of a 200 x 200 grid, cells 10 % oversized.
void stepP(int n, const EffectFrame &f, EffectStep &s)
{
    const float i = float(n);
    const float width = f.W / 200 + f.W / 2000;
    const float height = f.H / 200 + f.H / 2000;
    for (int j = 0; j <= n; ++j)
        s.ops.push_back(copyOp(f.W * (i - j) / 200, f.H * j / 200, width, height));
}

int countQPhase1(const EffectFrame &f)
{
    return wholeLoopCount(roundHalfEven(f.W), sweepStep(f.W / 100));
}

// Four sweeps: a thin band of a quarter of the height to the right, then bands of a half,
// three quarters and the whole height to the left, right and left; 101 steps each after the
// first.
void stepQ(int n, const EffectFrame &f, EffectStep &s)
{
    const int phase1 = countQPhase1(f);
    if (n < phase1) {
        s.ops.push_back(copyOp(n * sweepStep(f.W / 100), 0, f.SW / 1000.0f, f.H / 4));
        return;
    }
    n -= phase1;
    const float k = float(n % 101);
    const float band = f.SW / 100.0f;
    switch (n / 101) {
    case 0: {
        const float i = 100 - k;
        s.ops.push_back(copyOp(roundHalfEven(i * (f.W / 100)), 0, band, f.H / 2));
        break;
    }
    case 1: {
        const float i = k;
        s.ops.push_back(copyOp(roundHalfEven(i * f.W / 100 - f.W / 10), 0, band, 3 * (f.H / 4)));
        break;
    }
    default: {
        const float i = 100 - k;
        s.ops.push_back(copyOp(roundHalfEven(i * f.W / 100), 0, band, f.H));
        break;
    }
    }
}

int countSweep(const EffectFrame &f)
{
    return wholeLoopCount(roundHalfEven(f.W / 200 + f.W), sweepStep(f.W / 200));
}

void stepR(int n, const EffectFrame &f, EffectStep &s)
{
    const int x = n * sweepStep(f.W / 200);
    const float width = f.SW / 200.0f;
    s.ops.push_back(copyOp(x, 0, width, f.H / 2));
    s.ops.push_back(copyOp(f.W - x, 0.5f * f.H, width, f.H / 2));
}

void stepS(int n, const EffectFrame &f, EffectStep &s)
{
    const int x = n * sweepStep(f.W / 200);
    const float width = f.SW / 200.0f;
    const float height = f.H / 4;
    s.ops.push_back(copyOp(x, 0, width, height));
    s.ops.push_back(copyOp(f.W - x, 0.25f * f.H, width, height));
    s.ops.push_back(copyOp(x, f.H / 2, width, height));
    s.ops.push_back(copyOp(f.W - x, 0.75f * f.H, width, height));
}

// The halves start 999 pixels away whatever the screen's width and meet after 334 steps.
void stepT(int n, const EffectFrame &f, EffectStep &s)
{
    const int x = 3 * n;
    s.ops.push_back(copyFrom(999 - x, 0, f.SW, f.H / 2, 0, 0));
    s.ops.push_back(copyFrom(x - 999, 0.5f * f.H, f.SW, f.H / 2, 0, f.H / 2));
}

// Six blinds f = 0, 0.2, ..., 1, the values a float loop by 0.2 takes (it reaches 1 exactly);
// the last one lies below the screen.
void stepU(int n, const EffectFrame &f, EffectStep &s)
{
    float blind = 0;
    for (int strip = 0; strip < 6; ++strip, blind += 0.2f)
        s.ops.push_back(copyOp(0, blind * f.H + n, f.W, f.H / 100));
}

void stepV(int n, const EffectFrame &f, EffectStep &s)
{
    const float i = float(n + 1);
    const float width = f.W * i / 1000;
    const float height = f.H * i / 1000;
    for (int a = 0; a <= 10; ++a) {
        const float x = f.W * a / 10 + f.W / 20 - f.W * i / 2000;
        for (int b = 0; b <= 10; ++b)
            s.ops.push_back(copyOp(x, f.H * b / 10 + f.H / 20 - f.H * i / 2000, width, height));
    }
}

int countWPass(const EffectFrame &f)
{
    return wholeLoopCount(roundHalfEven(f.W), 20);
}

void stepW(int n, const EffectFrame &f, EffectStep &s)
{
    const int perPass = countWPass(f);
    const int offset = 5 * (n / perPass);
    s.ops.push_back(copyOp(20 * (n % perPass) + offset, 0, 5, f.H));
}

int countXPass(const EffectFrame &f)
{
    return loopCount(0, f.H, 2);
}

void stepX(int n, const EffectFrame &f, EffectStep &s)
{
    const int perPass = countXPass(f);
    const float y = float(2 * (n % perPass));
    s.ops.push_back(copyOp(0, y + n / perPass, f.W, 1));
}

// One ring of 361 squares of `side` pixels around the screen centre.
void ring(float r, int side, const EffectFrame &f, EffectStep &s)
{
    constexpr double pi = 3.14159265358979;
    for (int a = 0; a <= 360; ++a) {
        const double phi = pi * a / 180;
        const int x = roundHalfEven(r * std::cos(phi) + f.W / 2);
        const int y = roundHalfEven(r * std::sin(phi) + f.H / 2);
        s.ops.push_back(copyOp(x, y, side, side));
    }
    s.eventsAfterEachOp = true;
}

void stepY(int n, const EffectFrame &f, EffectStep &s)
{
    ring(1 + 5.0f * n, 15, f, s);
}

int countZPass1(const EffectFrame &f)
{
    return loopCount(1, f.H, 20);
}

// Two passes: rings every 20 pixels of squares of 10, then every 70 pixels of squares of 110.
void stepZ(int n, const EffectFrame &f, EffectStep &s)
{
    const int pass1 = countZPass1(f);
    if (n < pass1)
        ring(1 + 20.0f * n, 10, f, s);
    else
        ring(1 + 70.0f * (n - pass1), 110, f, s);
}

int countQ(const EffectFrame &f)
{
    return countQPhase1(f) + 3 * 101;
}
int countU(const EffectFrame &f)
{
    return wholeLoopCount(roundHalfEven(f.H / 5), 1);
}
int countW(const EffectFrame &f)
{
    return 5 * countWPass(f);
}
int countX(const EffectFrame &f)
{
    return 2 * countXPass(f);
}
int countY(const EffectFrame &f)
{
    return loopCount(1, f.H, 5);
}
int countZ(const EffectFrame &f)
{
    return countZPass1(f) + loopCount(1, f.H, 70);
}

struct EffectDefinition
{
    int fixedCount;                    // step count, when it does not depend on the frame
    int (*count)(const EffectFrame &); // otherwise this
    void (*step)(int, const EffectFrame &, EffectStep &);
};

constexpr std::array<EffectDefinition, 26> definitions{{
    {0, nullptr, nullptr},  // A: a plain cut
    {301, nullptr, stepB},  // B
    {301, nullptr, stepC},  // C
    {401, nullptr, stepD},  // D
    {301, nullptr, stepE},  // E
    {601, nullptr, stepF},  // F
    {601, nullptr, stepG},  // G
    {401, nullptr, stepH},  // H
    {401, nullptr, stepI},  // I
    {301, nullptr, stepJ},  // J
    {201, nullptr, stepK},  // K
    {11, nullptr, stepL},   // L
    {101, nullptr, stepM},  // M
    {101, nullptr, stepN},  // N
    {101, nullptr, stepO},  // O
    {401, nullptr, stepP},  // P
    {0, countQ, stepQ},     // Q
    {0, countSweep, stepR}, // R
    {0, countSweep, stepS}, // S
    {334, nullptr, stepT},  // T
    {0, countU, stepU},     // U
    {101, nullptr, stepV},  // V
    {0, countW, stepW},     // W
    {0, countX, stepX},     // X
    {0, countY, stepY},     // Y
    {0, countZ, stepZ},     // Z
}};

bool isEffect(int effectNo)
{
    return effectNo >= 0 && effectNo < int(definitions.size());
}

int stepCount(int effectNo, const EffectFrame &frame)
{
    const EffectDefinition &definition = definitions[std::size_t(effectNo)];
    return definition.count ? definition.count(frame) : definition.fixedCount;
}

int timerInterval(int effectNo)
{
    switch (effectNo) {
    case 11: // L
    case 25: // Z
        return 50;
    case 19: // T
        return 4;
    default:
        return 10;
    }
}

void setUp(int effectNo, const EffectFrame &f, EffectPlan &plan)
{
    BoxGeometry &pic3 = plan.start;
    switch (effectNo) {
    case 0: // A
        pic3.width = double(f.SW);
        pic3.height = double(f.SH);
        break;
    case 1: // B
        pic3.width = 0.0;
        break;
    case 2: // C
    case 5: // F
        pic3.height = 0.0;
        break;
    case 3: // D
    case 7: // H
    case 9: // J
        pic3.left = -double(f.SW);
        break;
    case 8: // I
        pic3.left = double(f.SW);
        break;
    case 4:  // E
    case 10: // K
    case 11: // L
        pic3.width = 0.0;
        pic3.height = 0.0;
        break;
    default:
        break;
    }
    plan.copyPic3ImageToPic1 = effectNo == 11;
    if (effectNo == 7 || effectNo == 8 || effectNo == 9)
        plan.finish.left = 0.0;
}

} // namespace

QChar effectLetter(int effectNo)
{
    return isEffect(effectNo) ? QChar(u'A' + effectNo) : QChar();
}

bool isCopyEffect(int effectNo)
{
    return effectNo >= 12 && effectNo <= 25;
}

EffectPlan effectPlan(int effectNo, const EffectFrame &frame)
{
    EffectPlan plan;
    if (!isEffect(effectNo))
        return plan;
    plan.stepCount = stepCount(effectNo, frame);
    plan.timerIntervalMs = timerInterval(effectNo);
    setUp(effectNo, frame, plan);
    return plan;
}

void effectStep(int effectNo, int step, const EffectFrame &frame, EffectStep &out)
{
    out.pic2 = {};
    out.pic3 = {};
    out.zoomPic1IntoPic3 = false;
    out.ops.clear();
    out.eventsAfterEachOp = false;
    out.timerIntervalMs = 10;
    if (!isEffect(effectNo) || step < 0 || step >= stepCount(effectNo, frame))
        return;
    out.timerIntervalMs = timerInterval(effectNo);
    definitions[std::size_t(effectNo)].step(step, frame, out);
}

EffectStep effectStep(int effectNo, int step, const EffectFrame &frame)
{
    EffectStep out;
    effectStep(effectNo, step, frame, out);
    return out;
}
