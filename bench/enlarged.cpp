// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's enlarged view at 1920 x 1080 (see README.md beside this file).
//
//   enlarged JPEG [--runs N]
//
// Opens the overview of a folder with JPEG (linked, so it is never written) and a 720 x 576,
// 25 fps MPEG-2 video made with ffmpeg, then measures in the real windows:
//   - a double click on the picture's thumbnail until Pic3 has painted the enlarged picture;
//   - a double click on the video's thumbnail until Pic3 has painted its first frame;
//   - 10 s of the video playing in the view: frames presented per second, frames dropped, and
//     the gaps between two updates of the position display.
// Without DISPLAY the program starts a private Xvfb of 1920 x 1080.

#include "ffmpegmedia.h"
#include "median.h"
#include "privatexvfb.h"
#include "turboreference.h"

#include "app/module1.h"
#include "overview/form2.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/fonts.h"
#include "platform/mci.h"
#include "pictures/picturedecoder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {

constexpr int PlaySeconds = 10;

// Times the first paint of Pic3 that satisfies a condition, after the paint itself.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *box) : m_box(box) { box->installEventFilter(this); }
    void arm(std::function<bool()> accept)
    {
        m_accept = std::move(accept);
        m_painted = -1;
        m_clock.start();
    }
    [[nodiscard]] double paintedMs() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::Paint || !m_accept || m_painted >= 0)
            return false;
        if (!m_accept())
            return false;
        // The paint runs here, so the time includes it.
        m_box->removeEventFilter(this);
        QCoreApplication::sendEvent(m_box, event);
        m_box->installEventFilter(this);
        m_painted = m_clock.nsecsElapsed() / 1e6;
        return true;
    }

private:
    QWidget *m_box;
    std::function<bool()> m_accept;
    QElapsedTimer m_clock;
    double m_painted = -1;
};

#ifdef FOTOREEL_HAVE_TURBOJPEG
// The floor: libjpeg-turbo alone at `denominator`, without placing or scaling; ms, or a
// negative value on failure.
double turboMs(TurboReference &turbo, const QString &path, int denominator)
{
    QElapsedTimer clock;
    clock.start();
    return turbo.decode(path, denominator) ? clock.nsecsElapsed() / 1e6 : -1;
}
#endif

void doubleClick(QWidget *thumbnail)
{
    const QPointF at(5, 5);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, thumbnail->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(thumbnail, &event);
}

// Runs events until `done` or `ms` have passed; a ticking timer wakes the wait.
void runEventsUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(1);
    waitWhile([&] { return !done() && clock.elapsed() < ms; });
}

void settle(int ms)
{
    runEventsUntil([] { return false; }, ms);
}

struct Figures
{
    double median = 0, min = 0, max = 0;
};

Figures figuresOf(const std::vector<double> &values)
{
    if (values.empty())
        return {};
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    return {median(values), *lowest, *highest};
}

// Double clicks on thumbnail `index` until Pic3 has painted what `accept` wants (told whether
// the double click's handler has returned); ms each.
std::vector<double> clicksToPaint(Form2 &overview, int index, int runs,
                                  const std::function<bool(bool returned)> &accept)
{
    PaintWatch watch(overview.Pic3);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        bool returned = false;
        watch.arm([&] { return accept(returned); });
        doubleClick(overview.Pic[index]);
        returned = true;
        runEventsUntil([&] { return watch.paintedMs() >= 0; }, 5000);
        if (watch.paintedMs() >= 0)
            times.push_back(watch.paintedMs());
        settle(300);
        overview.Command[0]->click();
        settle(200);
    }
    return times;
}

void playback(Form2 &overview)
{
    doubleClick(overview.Pic[1]);
    settle(500);
    const MpvDeviceState before = mciDeviceState("VIDEO");
    QString shown = overview.Command[5]->text();
    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    double last = 0;
    QTimer probe;
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const QString text = overview.Command[5]->text();
        if (text == shown)
            return;
        shown = text;
        const double now = clock.nsecsElapsed() / 1e6;
        if (last > 0)
            gaps.push_back(now - last);
        last = now;
    });
    probe.start();
    settle(PlaySeconds * 1000);
    probe.stop();
    const MpvDeviceState after = mciDeviceState("VIDEO");
    const Figures gap = figuresOf(gaps);
    std::printf("enlarged playback seconds=%d frames_per_s=%.1f dropped=%lld position_updates=%zu "
                "gap_median_ms=%.1f gap_max_ms=%.1f (goals: >= 24 frames/s, none dropped, "
                "gaps about 100 ms)\n",
                PlaySeconds, double(after.framesPresented - before.framesPresented) / PlaySeconds,
                static_cast<long long>(after.framesDropped - before.framesDropped), gaps.size() + 1,
                gap.median, gap.max);
    overview.Command[0]->click();
}

} // namespace

int main(int argc, char **argv)
{
    PrivateXvfb xvfb;
    if (!xvfb.startUnlessDisplay("1920x1080x24"))
        return 1;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    installFontSubstitutions();
    const QStringList args = app.arguments().mid(1);
    const QString jpeg = args.value(0);
    const int runs = args.contains("--runs") ? args.value(args.indexOf("--runs") + 1).toInt() : 15;
    if (!QFile::exists(jpeg) || runs < 1) {
        std::fprintf(stderr, "usage: enlarged JPEG [--runs N]\n");
        return 1;
    }
    QTemporaryDir appDir;
    AppDir = appDir.path() + "/";
    SetName = "Set1";
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("pictures");
    if (!QDir().mkpath(folder) ||
        !QFile::link(QFileInfo(jpeg).absoluteFilePath(), folder + "/a.jpg") ||
        !makePalMpeg2(folder + "/b.mpg", PlaySeconds + 4, {}, 60000)) {
        std::fprintf(stderr, "cannot make the folder (ffmpeg needed)\n");
        return 1;
    }
    mciSetAudioOutput("null");

    setCommandLine(folder + " P=5");
    Form1 &panel = Form1::instance();
    panel.Reload();
    DoEvents();
    Form2 &overview = Form2::instance();
    panel.CTRL_Click();
    waitWhile([&] { return overview.BuildDone != 1; });
    settle(500);
    std::fprintf(stderr, "overview %d x %d, Pic3 at half of it\n", overview.width(),
                 overview.height());

    const Figures picture =
        // The picture is drawn after the handler's last wait: the first paint after it.
        figuresOf(clicksToPaint(overview, 0, runs, [](bool returned) { return returned; }));
    std::printf("enlarged picture runs=%d median_ms=%.1f min_ms=%.1f max_ms=%.1f (goal: median "
                "under 150 ms)\n",
                runs, picture.median, picture.min, picture.max);
#ifdef FOTOREEL_HAVE_TURBOJPEG
    {
        PictureHeader header;
        if (readPictureHeader(jpeg, &header)) {
            const QSize box = overview.Pic3->size() * overview.Pic3->devicePixelRatioF();
            const int denominator =
                dctScaleDenominator(header.storedSize, neededStored(header, box));
            TurboReference turbo;
            std::vector<double> floor;
            for (int run = 0; run < runs; ++run)
                floor.push_back(turboMs(turbo, jpeg, denominator));
            const Figures limit = figuresOf(floor);
            std::printf("enlarged picture limit (libjpeg-turbo at DCT 1/%d alone) median_ms=%.1f "
                        "ours/limit=%.2f\n",
                        denominator, limit.median, picture.median / limit.median);
        }
    }
#endif
    const Figures video = figuresOf(
        clicksToPaint(overview, 1, runs, [&](bool) { return overview.Pic3->hasVideoFrame(); }));
    std::printf("enlarged video first frame runs=%d median_ms=%.1f min_ms=%.1f max_ms=%.1f (goal: "
                "median under 150 ms)\n",
                runs, video.median, video.min, video.max);
    std::fflush(stdout);
    playback(overview);
    overview.backToPanel();
    DoEvents();
    return 0;
}
