// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a video and showing its first frame in a picture box, the way the show and the
// preview do it: stop, close, open with the box as parent, mute, put, then the box paints.
// Prints the median, minimum and maximum over the runs for a 720 x 576 MPEG-2 file.
//
//   cmake --build build --target bench_mci_open && build/bench/mci_open [runs]
// (offscreen by default; QT_QPA_PLATFORM=xcb under xvfb-run for a real X server)

#include "ffmpegmedia.h"
#include "median.h"

#include "platform/mci.h"
#include "platform/picturebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    mciSetAudioOutput(QStringLiteral("null"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pal.mpg"));
    if (!dir.isValid() || !makePalMpeg2(file, 5, "sine=frequency=440:duration=5", 60000)) {
        std::fprintf(stderr, "ffmpeg could not make the test video\n");
        return 1;
    }
    QWidget window;
    auto *box = new PictureBox(&window);
    const double tpp = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    box->Move(0, 0, 720 * tpp, 576 * tpp);
    window.resize(720, 576);
    window.show();
    QApplication::processEvents();

    const QString open = QStringLiteral("open %1 alias VIDEO parent %2 style child")
                             .arg(shortPath(file))
                             .arg(box->hWnd());
    std::vector<double> times;
    int failures = 0;
    // One unmeasured round warms the engine up (its handle is made once per process).
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        mciSendString(QStringLiteral("stop VIDEO"));
        mciSendString(QStringLiteral("close VIDEO"));
        const int result = mciSendString(open);
        mciSendString(QStringLiteral("set VIDEO audio all off"));
        mciSendString(QStringLiteral(" put VIDEO window at 0 0 720 576"));
        box->presentNow();
        const double ms = clock.nsecsElapsed() / 1e6;
        failures += result != 0 || !box->hasVideoFrame();
        if (i > 0)
            times.push_back(ms);
        QApplication::processEvents();
    }
    mciSendString(QStringLiteral("close VIDEO"));
    std::printf("open + first frame painted, 720x576 MPEG-2, %d runs: median %.1f ms, "
                "min %.1f ms, max %.1f ms, failures %d (goal: median under 150 ms)\n",
                runs, median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), failures);
    const QStringList errors = mciLoggedErrors();
    for (const QString &e : errors)
        std::printf("libmpv error: %s\n", qPrintable(e));
    return failures == 0 && errors.isEmpty() ? 0 : 1;
}
