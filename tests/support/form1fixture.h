// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A main window over a folder of small pictures made at test time, with every outside effect
// recorded: media commands, restarts and ends of the process, beeps.

#include "app/module1.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"
#include "platform/process.h"
#include "support/fixtures.h"

#include <QColor>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct Form1Fixture
{
    QTemporaryDir appDir;
    QTemporaryDir pictures;
    MciRecorder mci;
    ProcessRecorder process;
    int beeps = 0;

    Form1Fixture()
    {
        setWaitScale(0.001);
        setBeepCounter(&beeps);
        AppDir = appDir.path() + "/";
        SetName = "Set1";
    }
    ~Form1Fixture() { setBeepCounter(nullptr); }

    // Pictures "1.jpg", "2.jpg", ... of 40 x 30 pixels, red, green, blue, then grey.
    QString makePictures(int count)
    {
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < count; ++i)
            if (!writeTestJpeg(pictures.filePath(QString("%1.jpg").arg(i + 1)), QSize(40, 30),
                               i < 3 ? colors[i] : Qt::gray))
                return {};
        return pictures.path();
    }

    // Loads (or reloads) the main window with the given parameter text.
    Form1 &load(const QString &commandLine)
    {
        return load(commandLine.isEmpty() ? QStringList{} : QStringList{commandLine});
    }

    // Loads (or reloads) the main window with the given program arguments.
    Form1 &load(const QStringList &arguments)
    {
        setCommandLineArguments(arguments);
        Form1 &form = Form1::instance();
        form.ShowState = 0;
        form.ShowPos = 0;
        form.Paused = 0;
        form.EffectChoice = 0;
        form.EndPhase = 0;
        form.ShowEnded = 0;
        form.StopRequest = 0;
        form.Reload();
        mci.clear();
        process.clear();
        beeps = 0;
        return form;
    }

    // The colour in the middle of the show surface.
    static QColor centreOf(const PictureBox *box)
    {
        const QImage image = box->Image();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
};

// Colours of a JPEG come back close, not exact.
inline bool near(const QColor &a, const QColor &b)
{
    return nearColour(a, b);
}
