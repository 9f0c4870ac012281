// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The overview opened over a folder of small pictures made at test time, with the media
// commands, restarts and beeps recorded, for the edit window's tests.

#include "app/module1.h"
#include "edit/form3.h"
#include "meta/pictures.h"
#include "overview/form2.h"
#include "panel/form1.h"
#include "platform/dateformats.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "platform/process.h"
#include "support/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The panel loaded as after a start on `folder`.
inline Form1 &panelOn(const QString &folder)
{
    setCommandLine(folder + " P=5");
    Form1 &panel = Form1::instance();
    panel.Reload();
    return panel;
}

// The overview opened from `panel` with a click on CTRL; whether it was built within 20 s and
// is shown.
[[nodiscard]] inline bool openOverviewFrom(Form1 &panel)
{
    QTest::mouseClick(panel.CTRL, Qt::LeftButton);
    Form2 &overview = Form2::instance();
    QElapsedTimer clock;
    clock.start();
    while (overview.BuildDone != 1 && clock.elapsed() < 20000)
        QTest::qWait(10);
    return overview.BuildDone == 1 && overview.isVisible();
}

struct OverviewFixture
{
    QTemporaryDir appDir;
    QTemporaryDir root;
    std::optional<MciRecorder> mci;
    std::optional<ProcessRecorder> process;
    int beeps = 0;
    int folders = 0;

    OverviewFixture()
    {
        setWaitScale(0.001);
        setBeepCounter(&beeps);
        setDateLocale(QLocale(QLocale::German, QLocale::Germany));
        mciSetAudioOutput("null");
        AppDir = appDir.path() + "/";
        SetName = "Set1";
        mci.emplace();
        process.emplace();
    }
    ~OverviewFixture()
    {
        close();
        setBeepCounter(nullptr);
    }

    // A folder of JPEGs of `size`, one colour each.
    QString makeFolder(const QList<std::pair<QString, QColor>> &files, QSize size = QSize(40, 30))
    {
        return makeJpegFolder(root.filePath(QString("folder%1").arg(++folders)), files, size);
    }

    // The panel on `folder`, then the overview opened with a click on CTRL and built.
    [[nodiscard]] bool open(const QString &folder) { return openOverviewFrom(panelOn(folder)); }

    // Back to the panel, every menu and the dialog hidden.
    void close()
    {
        Form3 &edit = Form3::instance();
        edit.Mform->hide();
        edit.CANCEL_Click();
        Form2 &overview = Form2::instance();
        if (overview.isVisible() && overview.BuildDone == 1)
            overview.backToPanel();
    }

    // A right click on thumbnail i, which pops the edit menu up.
    [[nodiscard]] bool popUp(int i)
    {
        Form3 &edit = Form3::instance();
        QTest::mouseClick(Form2::instance().Pic[i], Qt::RightButton, {}, QPoint(5, 5));
        QElapsedTimer clock;
        clock.start();
        while (!edit.Mform->isVisible() && clock.elapsed() < 5000)
            QTest::qWait(5);
        return edit.Mform->isVisible() && CurrentPicture == i;
    }

    // Chooses a visible entry of the open menu with a click of `button` on it.
    [[nodiscard]] bool choose(QAction *action, Qt::MouseButton button = Qt::LeftButton)
    {
        QMenu *menu = Form3::instance().Mform;
        const QRect rect = menu->actionGeometry(action);
        if (!menu->isVisible() || rect.isEmpty())
            return false;
        QTest::mouseMove(menu, rect.center());
        QTest::mouseClick(menu, button, {}, rect.center());
        QElapsedTimer clock;
        clock.start();
        while (menu->isVisible() && clock.elapsed() < 2000)
            QTest::qWait(5);
        return !menu->isVisible();
    }
};

// The colour of `image` at the fractions `x` and `y` of its width and height.
inline QColor colourAt(const QImage &image, double x, double y)
{
    return image.pixelColor(std::min(image.width() - 1, int(x * image.width())),
                            std::min(image.height() - 1, int(y * image.height())));
}

