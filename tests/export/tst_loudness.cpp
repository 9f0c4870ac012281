// SPDX-License-Identifier: GPL-3.0-or-later
// The loudness meter against signals whose loudness BS.1770 states (a 997 Hz sine of amplitude
// A on both channels measures 20 log10(A) LUFS), the true peak between the samples, and the
// gain rule: the target, the peak's limit, silence kept.

#include "export/loudness.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kSilent = -std::numeric_limits<double>::infinity();

// `seconds` of a sine of `hz` and `amplitude` on both channels, starting at `phase`.
std::vector<float> sine(double hz, double amplitude, double seconds, double phase = 0)
{
    std::vector<float> stereo;
    for (int i = 0; i < int(seconds * kRate); ++i) {
        const auto value = float(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate + phase));
        stereo.push_back(value);
        stereo.push_back(value);
    }
    return stereo;
}

} // namespace

class LoudnessTest : public QObject
{
    Q_OBJECT
private slots:
    void meter_data();
    void meter();
    void gain_data();
    void gain();
};

void LoudnessTest::meter_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("lufs");
    QTest::addColumn<double>("truePeakDb");
    QTest::newRow("997 Hz at -20 dB") << 997.0 << 0.1 << 0.0 << -20.0 << -20.0;
    QTest::newRow("997 Hz at -6 dB") << 997.0 << 0.5 << 0.0 << -6.02 << -6.02;
    // At a quarter of the rate, with the samples at 45 degrees, no sample reaches the crest:
    // they lie 3 dB below the true peak. K-weighting lifts the high tone by about 3.4 dB.
    QTest::newRow("12 kHz between the samples") << 12000.0 << 0.5 << std::numbers::pi / 4
                                                << -6.02 + 3.4 << -6.02;
    QTest::newRow("silence") << 997.0 << 0.0 << 0.0 << kSilent << kSilent;
}

void LoudnessTest::meter()
{
    QFETCH(double, hz);
    QFETCH(double, amplitude);
    QFETCH(double, phase);
    QFETCH(double, lufs);
    QFETCH(double, truePeakDb);
    LoudnessMeter meter(kRate);
    const std::vector<float> sound = sine(hz, amplitude, 3, phase);
    // In pieces, as the mix comes.
    for (std::size_t at = 0; at < sound.size(); at += 2 * 1000)
        meter.add(sound.data() + at, qsizetype(std::min<std::size_t>(2000, sound.size() - at) / 2));
    if (std::isinf(lufs)) {
        QVERIFY(std::isinf(meter.integratedLufs()) && std::isinf(meter.truePeakDb()));
        return;
    }
    QVERIFY2(std::abs(meter.integratedLufs() - lufs) < 0.2, qPrintable(QString::number(meter.integratedLufs())));
    QVERIFY2(std::abs(meter.truePeakDb() - truePeakDb) < 0.3, qPrintable(QString::number(meter.truePeakDb())));
}

void LoudnessTest::gain_data()
{
    QTest::addColumn<double>("lufs");
    QTest::addColumn<double>("truePeakDb");
    QTest::addColumn<double>("gainDb");
    QTest::newRow("quiet music up to the target") << -32.0 << -18.0 << 16.0;
    QTest::newRow("loud music down to the target") << -10.0 << -0.5 << -6.0;
    QTest::newRow("the peak's limit wins") << -30.0 << -10.0 << 9.0;
    QTest::newRow("silence stays silent") << kSilent << kSilent << 0.0;
}

void LoudnessTest::gain()
{
    QFETCH(double, lufs);
    QFETCH(double, truePeakDb);
    QFETCH(double, gainDb);
    QVERIFY(std::abs(20 * std::log10(videoLoudnessGain(lufs, truePeakDb)) - gainDb) < 1e-3);
}

QTEST_APPLESS_MAIN(LoudnessTest)
#include "tst_loudness.moc"
