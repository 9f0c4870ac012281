// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The mpv player as the reference of the video benchmarks: the same file played to the same
// size of a 1920 x 1080 screen with its software X11 output, sound to the null driver, for a
// given time, with its own statistics read by a script at the end; and the CPU time used.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

// The user and system CPU time of this process (RUSAGE_SELF) or of its ended children
// (RUSAGE_CHILDREN), in seconds.
[[nodiscard]] inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct MpvFigures
{
    bool ok = false;
    QString failure; // why there are no figures
    double framesPerSecond = 0;
    QString dropped;        // frames its output dropped
    QString decoderDropped; // frames its decoder dropped
    double played = 0;      // seconds of the file played
    double cores = 0;       // CPU time over wall time, the process's start included
};

// Plays `file` for `seconds` with mpv; `scriptPath` is a scratch file for its statistics
// script.
[[nodiscard]] inline MpvFigures playWithMpv(const QString &file, const QString &scriptPath,
                                            double seconds)
{
    MpvFigures figures;
    QFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly)) {
        figures.failure = QStringLiteral("the script cannot be written");
        return figures;
    }
    script.write(QStringLiteral("mp.add_timeout(%1, function()\n"
                                "  print('RESULT ' .. mp.get_property('frame-drop-count') .. ' ' "
                                ".. mp.get_property('decoder-frame-drop-count') .. ' ' .. "
                                "mp.get_property('estimated-frame-number') .. ' ' .. "
                                "mp.get_property('time-pos'))\n"
                                "end)\n")
                     .arg(seconds - 0.1)
                     .toUtf8());
    script.close();
    QProcess mpv;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    mpv.start(QStringLiteral("mpv"),
              {"--no-config", "--vo=x11", "--ao=null", "--geometry=1920x1080+0+0", "--no-border",
               "--really-quiet", "--msg-level=all=no,mpv_stats=info",
               QStringLiteral("--length=%1").arg(seconds), "--script=" + scriptPath, file});
    if (!mpv.waitForFinished(int(seconds * 1000) + 50000)) {
        figures.failure = QStringLiteral("did not finish (is it installed?)");
        mpv.kill();
        mpv.waitForFinished();
        return figures;
    }
    const double wall = clock.nsecsElapsed() / 1e9;
    figures.cores = (cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) / wall;
    const QString out = QString::fromUtf8(mpv.readAllStandardOutput());
    const QStringList result =
        out.mid(out.indexOf(QLatin1String("RESULT"))).section(QLatin1Char('\n'), 0, 0).split(' ');
    if (result.size() < 5) {
        figures.failure = QStringLiteral("no statistics (%1)").arg(out);
        return figures;
    }
    figures.played = result[4].toDouble();
    figures.framesPerSecond = figures.played > 0 ? result[3].toDouble() / figures.played : 0;
    figures.dropped = result[1];
    figures.decoderDropped = result[2];
    figures.ok = true;
    return figures;
}
