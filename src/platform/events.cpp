// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/events.h"

#include "platform/virtualtime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Provides the waits of the window thread and a filter that holds back user input during them.
// DoEvents, waitWhile and Sleep hand over to the virtual clock while it runs; otherwise they use
// Qt's event loop or block the thread. The scale, the presenter and the beep counter are state
// shared by the whole process. An unset, unreadable or non-positive variable gives a scale of 1.
double initialWaitScale()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("FOTOREEL_WAIT_SCALE").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

double g_waitScale = initialWaitScale();
SleepPresenter g_sleepPresenter;
int *g_beepCounter = nullptr;

} // namespace

void DoEvents()
{
    if (VirtualTime::isRunning())
        return VirtualTime::doEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitWhile(const std::function<bool()> &condition)
{
    if (VirtualTime::isRunning())
        return VirtualTime::waitWhile(condition);
    // The condition is tested before each wait, so nothing runs if it is false at the start. Only
    // an event can end a wait, so whatever changes the condition must also wake this loop.
    while (condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Sleep(int milliseconds)
{
    if (VirtualTime::isRunning())
        return VirtualTime::sleep(milliseconds);
    const int scaled = milliseconds > 0 ? scaledMilliseconds(milliseconds) : 0;
    const QDeadlineTimer deadline(scaled, Qt::PreciseTimer);
    if (g_sleepPresenter)
        g_sleepPresenter(deadline);
    // Measured after the presenter: if it returns 3 ms early, only those 3 ms are slept.
    const auto left = deadline.remainingTimeAsDuration();
    if (left.count() > 0)
        std::this_thread::sleep_for(left);
}

void Beep()
{
    if (g_beepCounter)
        ++*g_beepCounter;
    else
        QApplication::beep();
}

double waitScale()
{
    return g_waitScale;
}

void setWaitScale(double scale)
{
    if (scale > 0)
        g_waitScale = scale;
}

int scaledMilliseconds(int milliseconds)
{
    if (milliseconds <= 0)
        return 0;
    // At a scale of 0.01, 10 ms rounds to 0 and is raised to 1.
    return std::max(1, static_cast<int>(std::lround(milliseconds * g_waitScale)));
}

void setSleepPresenter(SleepPresenter presenter)
{
    g_sleepPresenter = std::move(presenter);
}

void setBeepCounter(int *counter)
{
    g_beepCounter = counter;
}

InputBlocker::InputBlocker()
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Close:
        // Filtering alone would not keep a window open: a close event starts out accepted and must
        // be refused.
        event->ignore();
        return true;
    default:
        return false;
    }
}
