// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main window whose show plays real media through libmpv (sound to the null driver), over
// a folder the test fills. Restarts, ends of the process and beeps are recorded.

#include "app/module1.h"
#include "platform/process.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

struct MediaShowFixture
{
    QTemporaryDir appDir;
    QTemporaryDir folder;
    ProcessRecorder process;
    int beeps = 0;

    explicit MediaShowFixture(double scale)
    {
        setWaitScale(scale);
        setBeepCounter(&beeps);
        mciSetAudioOutput("null");
        AppDir = appDir.path() + "/";
        SetName = "Set1";
    }
    ~MediaShowFixture()
    {
        stopMedia();
        setBeepCounter(nullptr);
    }

    QString file(const QString &name) const { return folder.filePath(name); }

    // Loads the main window over the folder with the given options and starts the timed show
    // with the show's own ticks held back, so the test fires them.
    Form1 &runningShow(const QString &options)
    {
        setCommandLine(folder.path() + options);
        Form1 &form = Form1::instance();
        form.ShowState = 0;
        resetShowState(form);
        form.Reload();
        form.Run_Click();
        form.Timer1->setEnabled(false);
        return form;
    }

    // The show's members as a fresh program has them: they survive the window's reloads.
    static void resetShowState(Form1 &form)
    {
        form.ShowPos = 0;
        form.Paused = 0;
        form.EffectChoice = 0;
        form.EffectNo = 0;
        form.EndPhase = 0;
        form.ShowEnded = 0;
        form.StopRequest = 0;
        form.IsVideo = 0;
        form.MusicEndTime = 0;
    }

    static void stopMedia()
    {
        for (const char *command : {"stop VIDEO", "close VIDEO", "stop AUDIO", "close AUDIO"})
            mciSendString(command);
        DoEvents();
    }

    // Lets events run until `done` or `ms` of real time have passed; true when done.
    template <typename Condition> static bool waitFor(Condition done, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms)
                return false;
            QTest::qWait(5);
        }
        return true;
    }
};
