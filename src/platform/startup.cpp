// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/startup.h"

#include <QByteArray>
#include <QtGlobal>

#include <malloc.h>
#include <sys/prctl.h>

namespace {

constexpr int kArenas = 2;
// Buffers from this size on are mapped on their own: a row of a full-screen frame is 7.5 KB at
// 1920 pixels, a frame 8 MB.
constexpr int kMappedFromBytes = 128 * 1024;

} // namespace

void prepareProcess()
{
    if (!qEnvironmentVariableIsSet("QT_NO_FAST_MOVE"))
        qputenv("QT_NO_FAST_MOVE", QByteArray("1"));
    // Threads made later inherit it.
    prctl(PR_SET_TIMERSLACK, 1UL);
    mallopt(M_ARENA_MAX, kArenas);
    mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
}
