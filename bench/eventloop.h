// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running the event loop of a benchmark for a while.

#include <QEventLoop>
#include <QTimer>

// Runs the event loop for `ms` milliseconds.
inline void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
