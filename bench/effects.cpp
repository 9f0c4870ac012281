// SPDX-License-Identifier: GPL-3.0-or-later
// The 26 transition effects at 1920 x 1080 and 3840 x 2160 on an X server: steps, the ideal
// duration (the sum of the Timer2 intervals the steps wait for), the measured duration and
// their ratio; then the CPU the process used while each effect ran.
//
//   effects [LETTERS]                  all effects, or only the letters given ("MNOY")
//   effects --load N [LETTERS]         the same with N threads beside it that keep a core
//                                      busy each, for the figures on a loaded machine
//   effects --shot LETTER FILE         one effect at 1920 x 1080 stopped half way, the screen
//                                      saved as a PNG
//   effects --tick                     the delay from a show tick to the first drawn step of
//                                      its transition, the picture (a 24-megapixel JPEG)
//                                      prepared in the background beforehand
//
// Without DISPLAY the program starts a private Xvfb of 3840 x 2160 and ends it afterwards.

#include "median.h"
#include "privatexvfb.h"

#include "platform/events.h"
#include "platform/picturebox.h"
#include "platform/startup.h"
#include "platform/timer.h"
#include "show/effectgeometry.h"
#include "show/pictureprep.h"
#include "show/transition.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A detailed picture, so that nothing compresses or repeats: bands of colour with noise.
QImage testPicture(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = 2463534242u + quint32(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 31);
            line[x] = seed == 0 ? qRgb((x / 7) % 200 + noise, 40 + noise, (y / 5) % 200)
                                : qRgb(30 + noise, (y / 3) % 220, (x / 11) % 220 + noise);
        }
    }
    return image;
}

// The show surface of one screen size: a frameless window with the three boxes.
struct Stage
{
    explicit Stage(QSize pixels)
        : size(pixels), oldPicture(testPicture(pixels, 0)), newPicture(testPicture(pixels, 1))
    {
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(QRect(QPoint(0, 0), pixels));
        Pic1 = new PictureBox(&window);
        Pic2 = new PictureBox(&window);
        Pic3 = new PictureBox(&window);
        Pic1->hide();
        timer2.onTick([this] { timer2.setEnabled(false); });
        const double tx = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
        const double ty = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        SW = int(pixels.width() * tx);
        SH = int(pixels.height() * ty);
        window.show();
    }

    // The state before a change: the old picture on Pic2, the new one in Pic3 above it.
    void setUp(int effectNo)
    {
        Pic2->setAutoRedraw(true);
        Pic2->Move(0, 0, SW, SH);
        Pic3->Move(0, 0, SW, SH);
        Pic2->setPicture(oldPicture);
        Pic3->setPicture(newPicture);
        Pic2->show();
        Pic3->hide();
        settle();
        Pic3->show();
        Pic3->raise();
        if (isCopyEffect(effectNo)) {
            Pic2->setAutoRedraw(false);
            Pic3->hide();
            Pic2->setStretchMode(PictureBox::StretchMode::ColorOnColor);
        }
    }

    static void settle()
    {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 60)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    [[nodiscard]] EffectFrame frame() const
    {
        return effectFrame(SW, SH, size.width(), size.height());
    }
    [[nodiscard]] EffectBoxes boxes() const { return {Pic1, Pic2, Pic3}; }

    QSize size;
    QImage oldPicture;
    QImage newPicture;
    QWidget window;
    PictureBox *Pic1 = nullptr;
    PictureBox *Pic2 = nullptr;
    PictureBox *Pic3 = nullptr;
    Timer timer2{nullptr, 10};
    int SW = 0;
    int SH = 0;
};

struct Measured
{
    double ms = 0;
    double cpuCores = 0;
};

// The pacing alone, as a reference for the ratios of the same run: `steps` waits for Timer2
// with nothing drawn, so whatever the machine's load does to the timer shows here too.
Measured measurePacing(Timer &timer2, int steps)
{
    const double cpuBefore = cpuMs();
    QElapsedTimer clock;
    clock.start();
    timer2.setInterval(10);
    for (int n = 0; n < steps; ++n) {
        waitWhile([&] { return timer2.Enabled(); });
        timer2.setEnabled(true);
    }
    waitWhile([&] { return timer2.Enabled(); });
    const double ms = clock.nsecsElapsed() / 1e6;
    return {ms, ms >= 1 ? (cpuMs() - cpuBefore) / ms : 0};
}

Measured measure(Stage &stage, int effectNo)
{
    stage.setUp(effectNo);
    const EffectFrame frame = stage.frame();
    const double cpuBefore = cpuMs();
    QElapsedTimer clock;
    clock.start();
    const bool done = runEffect(effectNo, frame, stage.boxes(), stage.timer2, [] { return true; });
    // The effect ends when the interval after its last step has passed: the next change
    // waits for that too.
    waitWhile([&] { return stage.timer2.Enabled(); });
    const double ms = clock.nsecsElapsed() / 1e6;
    const double cpu = cpuMs() - cpuBefore;
    if (!done)
        std::fprintf(stderr, "effect %c did not finish\n", effectLetter(effectNo).toLatin1());
    return {ms, ms >= 1 ? cpu / ms : 0};
}

int runTable(const QString &letters)
{
    const QSize sizes[] = {{1920, 1080}, {3840, 2160}};
    struct Line
    {
        char letter;
        QSize size;
        Measured measured;
    };
    std::vector<Line> lines;
    for (const QSize size : sizes) {
        auto stage = std::make_unique<Stage>(size);
        constexpr int kReferenceSteps = 301;
        const Measured pacing = measurePacing(stage->timer2, kReferenceSteps);
        std::printf("pacing alone %dx%d steps=%d ideal_ms=%d measured_ms=%.1f ratio=%.2f\n",
                    size.width(), size.height(), kReferenceSteps, kReferenceSteps * 10, pacing.ms,
                    pacing.ms / (kReferenceSteps * 10));
        std::fflush(stdout);
        for (int effectNo = 0; effectNo < 26; ++effectNo) {
            const QChar letter = effectLetter(effectNo);
            if (!letters.isEmpty() && !letters.contains(letter))
                continue;
            const EffectFrame frame = stage->frame();
            const int steps = effectPlan(effectNo, frame).stepCount;
            const int ideal = idealEffectMs(effectNo, frame);
            const Measured measured = measure(*stage, effectNo);
            const double ratio = ideal > 0 ? measured.ms / ideal : 1.0;
            std::printf("effect %c %dx%d steps=%d ideal_ms=%d measured_ms=%.1f ratio=%.2f\n",
                        letter.toLatin1(), size.width(), size.height(), steps, ideal, measured.ms,
                        ratio);
            std::fflush(stdout);
            lines.push_back({letter.toLatin1(), size, measured});
        }
    }
    std::printf("\nCPU while each effect ran, in cores (the paced waits sleep):\n");
    for (const Line &line : lines)
        std::printf("cpu %c %dx%d cores=%.2f\n", line.letter, line.size.width(), line.size.height(),
                    line.measured.cpuCores);
    return 0;
}

// One effect stopped half way, the screen saved.
int screenshot(const QString &letter, const QString &file)
{
    const int effectNo = letter.isEmpty() ? -1 : letter.at(0).toUpper().unicode() - 'A';
    if (effectNo < 0 || effectNo > 25)
        return 2;
    Stage stage({1920, 1080});
    stage.setUp(effectNo);
    const EffectFrame frame = stage.frame();
    const EffectPlan plan = effectPlan(effectNo, frame);
    beginEffect(plan, stage.boxes());
    EffectStep step;
    for (int n = 0; n < plan.stepCount / 2; ++n) {
        waitWhile([&] { return stage.timer2.Enabled(); });
        effectStep(effectNo, n, frame, step);
        (void)drawEffectStep(step, stage.boxes(), [] { return true; });
        stage.timer2.setInterval(step.timerIntervalMs);
        stage.timer2.setEnabled(true);
    }
    Stage::settle();
    const bool saved =
        QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1920, 1080).save(file, "PNG");
    return saved ? 0 : 1;
}

// A tick with the next picture prepared, as the show does it: take the frame, make it the
// picture of the hidden Pic3, set the effect up (a window effect shows Pic3 at its start
// geometry) and draw its first step, until that step has been painted and handed to the X
// server. Median over runs, for a window and a copy effect.
int tickDelay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("camera.jpg");
    if (!testPicture(QSize(6000, 4000), 2).save(path, "JPG", 90)) {
        std::fprintf(stderr, "could not write the test picture\n");
        return 1;
    }
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
        Stage stage(size);
        PicturePreparer preparer(&stage.window);
        const qreal dpr = stage.Pic3->devicePixelRatioF();
        const QSize box(qRound(size.width() * dpr), qRound(size.height() * dpr));
        for (const int effectNo : {3, 12}) {
            std::vector<double> delays;
            for (int run = 0; run < 7; ++run) {
                stage.setUp(effectNo);
                // Between ticks the show keeps Pic3 hidden behind the current picture.
                stage.Pic3->hide();
                stage.Pic3->setPicture(QImage());
                preparer.request(path, box, dpr);
                // The picture is on screen for a while before the tick.
                QElapsedTimer idle;
                idle.start();
                while (idle.elapsed() < 1500)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QElapsedTimer clock;
                clock.start();
                stage.Pic3->setPicture(preparer.take(path, box, dpr));
                stage.Pic3->raise();
                const EffectFrame frame = stage.frame();
                beginEffect(effectPlan(effectNo, frame), stage.boxes());
                if (!isCopyEffect(effectNo))
                    stage.Pic3->show();
                (void)drawEffectStep(effectStep(effectNo, 1, frame), stage.boxes(),
                                     [] { return true; });
                stage.Pic2->presentChanges();
                QCoreApplication::processEvents();
                delays.push_back(clock.nsecsElapsed() / 1e6);
            }
            // Within a display frame at 1920 x 1080, within half of one at 3840 x 2160.
            const int goalMs = size.width() > 1920 ? 8 : 16;
            std::printf("tick %c %dx%d first_step_ms=%.1f (median of %zu, goal < %d)\n",
                        effectLetter(effectNo).toLatin1(), size.width(), size.height(),
                        median(delays), delays.size(), goalMs);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

// Another process with `count` threads that keep one core busy each until this program
// ends: the load of a machine that compiles beside the show. A process of its own, so that
// the CPU figures stay this program's.
class BusyProcess
{
public:
    explicit BusyProcess(int count)
    {
        m_pid = fork();
        if (m_pid != 0)
            return;
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([] {
                volatile unsigned sink = 0;
                for (;;)
                    sink = sink * 1664525u + 1013904223u;
            });
        for (std::thread &thread : threads)
            thread.join();
        _exit(0);
    }
    ~BusyProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    BusyProcess(const BusyProcess &) = delete;
    BusyProcess &operator=(const BusyProcess &) = delete;

private:
    pid_t m_pid = -1;
};

int main(int argc, char **argv)
{
    // Started before anything else, so that the busy process inherits no threads.
    std::unique_ptr<BusyProcess> load;
    if (argc > 2 && std::string(argv[1]) == "--load")
        load = std::make_unique<BusyProcess>(std::atoi(argv[2]));
    PrivateXvfb xvfb;
    if (!xvfb.startUnlessDisplay("3840x2160x24"))
        return 1;
    int result = 0;
    {
        prepareProcess();
        QApplication app(argc, argv);
        QStringList args = app.arguments().mid(1);
        if (load)
            args = args.mid(2);
        if (args.value(0) == "--tick")
            result = tickDelay();
        else if (args.value(0) == "--shot")
            result = screenshot(args.value(1), args.value(2));
        else
            result = runTable(args.value(0).toUpper());
    }
    return result;
}
