// SPDX-License-Identifier: GPL-3.0-or-later
// The show's spine: start, the tick of Timer1, leaving the show, the pointer.

#include "app/module1.h"
#include "meta/filekinds.h"
#include "meta/pictures.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"
#include "platform/screen.h"
#include "platform/timeline.h"
#include "platform/virtualtime.h"
#include "show/music.h"
#include "show/pointers.h"
#include "show/screensaver.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

} // namespace

QScreen *Form1::showScreen() const
{
    QScreen *second = SecondScreen == 1 ? secondScreen() : nullptr;
    return second ? second : QGuiApplication::primaryScreen();
}

QPoint Form1::showCentre() const
{
    return showScreen()->geometry().center();
}

void Form1::enterShowWindow()
{
    QScreen *screen = showScreen();
    m_panelGeometry = geometry();
    clearMask();
    // The show's window is opaque: the pictures cover it whole.
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Frameless and above panels and task bars, on the chosen screen. Without a window
    // manager full-screen alone keeps the old size, so the geometry is set as well. A Wayland
    // compositor places no window where the program says: there full-screen on the window's
    // screen is the whole request, and the compositor gives the window that screen's size.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    create();
    windowHandle()->setScreen(screen);
    if (!isWayland())
        setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    m_screenSaver->inhibit();
}

void Form1::leaveShowWindow()
{
    m_screenSaver->release();
    if (!(windowFlags() & Qt::FramelessWindowHint))
        return;
    hide();
    setWindowFlags(Qt::Window);
    setWindowState(Qt::WindowNoState);
    setGeometry(m_panelGeometry);
}

void Form1::Start_Click()
{
    ShowState = 1;
    const quint64 generation = m_generation;
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    if (!letEventsRun(generation))
        return;
    if (File1->ListCount() == 0) {
        // Nothing to show: the panel stays as it is and keys keep their panel meaning. The
        // state goes back to "no show": with the first file "waiting", the window's key
        // handler would take every key of the panel, and with no files every position is
        // "past the last file", so any key, or the SPACE that Run sends, would restart the
        // program.
        ShowState = 0;
        return;
    }
    PictureFolder = withSlash(Dir1->Path());
    Text1->hide();
    if (m_renderedShowEnd)
        ShowPos = 0;
    else if (!Start->isHidden())
        ShowPos = std::max(0, File1->ListIndex());
    Pic2->Move(0, 0, Pic2->Width(), Pic2->Height());
    Pic3->Move(0, 0, Pic3->Width(), Pic3->Height());
    for (QWidget *control : std::initializer_list<QWidget *>{
             Pic3, Drive1, Dir1, File1, Label1, Pic2, ENDE, IntS, IntT, Label2, Frame1})
        control->hide();
    Pic2->setToolTip({});
    Pic2->setMouseIcon(iconResource101());
    Pic3->setMouseIcon(iconResource101());
    for (QAbstractButton *button : m_surface->findChildren<QAbstractButton *>())
        button->hide();
    QPalette black = m_surface->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_surface->setPalette(black);

    enterShowWindow();
    if (!letEventsRun(generation))
        return;
    const QRect screen = showScreen()->geometry();
    ShowWidth = static_cast<int>(pixelsToTwipsX(screen.width()));
    ShowHeight = static_cast<int>(pixelsToTwipsY(screen.height()));
    PlacePointer(screen.topLeft());
    Pic1->Move(0, 0, ShowWidth, ShowHeight);
    EOT->move((twipsToPixelsX(ShowWidth) - EOT->width()) / 2,
              (twipsToPixelsY(ShowHeight) - EOT->height()) / 2);
    UT->setGeometry(0, twipsToPixelsY(ShowHeight) - 2 * UT->height(), screen.width(), UT->height());
    CurrentFile = withSlash(Dir1->Path()) + File1->List(ShowPos);
    Pic2->Move(0, 0, ShowWidth, ShowHeight);
    Pic3->Move(0, 0, ShowWidth, ShowHeight);

    if (isVideoPath(CurrentFile)) {
        IsVideo = 1;
        OpenVideo();
        if (!isCurrent(generation))
            return;
        mciSendString("stop VIDEO");
        Timer4->setInterval(fadeBackInterval(Timer1->Interval(), 2000));
        Timer4->setEnabled(true);
        if (MUTE->Value() == 1)
            FadeToVideoSound();
    } else {
        PreparePicture(Pic2);
        requestNextPicture();
        ApplyPictureEntry(1);
        SavedDrive = Drive1->Drive();
        SavedFolder = Dir1->Path();
    }
    Pic2->show();
    SwitchPointer(0);
    if (!isCurrent(generation))
        return;
    ShowInfoLine();
    Pic2->setFocus();
    if (SecondScreen == 1)
        PlacePointer(showCentre());
}

void Form1::Run_Click()
{
    const quint64 generation = m_generation;
    Start_Click();
    if (isCurrent(generation))
        Form_KeyPress(' ');
}

void Form1::Timer1_Timer()
{
    const quint64 generation = m_generation;
    if (StopRequest != 0) {
        StopShow();
        return;
    }
    Timer3->setEnabled(false);
    UT->hide();
    ++ShowPos;
    Timer1->setInterval((61 - IntS->Value()) * 1000);
    if (Paused == 1)
        Timer1->setEnabled(false);
    const int count = File1->ListCount();
    if (ShowPos > count) {
        // Past the end already (a step key on the end screen, or an empty list): the screen
        // stays as it is.
        ShowPos = count;
        return;
    }
    if (ShowPos == count) {
        recordTimeline(TimelineEvent::Kind::End);
        if (m_renderedShowEnd) {
            m_renderedShowEnd();
            return;
        }
        if (LoopC->Value() != 1) {
            RunEndScreen(generation);
            return;
        }
        ShowPos = 0;
    }
    CurrentFile = withSlash(Dir1->Path()) + File1->List(ShowPos);
    if (isVideoPath(CurrentFile)) {
        if (IsVideo == 1)
            Pic2->setPicture(QImage());
        OpenVideo();
        if (!isCurrent(generation))
            return;
        recordTimeline(TimelineEvent::Kind::Picture, QFileInfo(CurrentFile).fileName());
        StartVideoTiming();
        requestNextPicture();
        IsVideo = 1;
        Timer1->setEnabled(true);
        Timer4->setInterval(fadeBackInterval(Timer1->Interval(), 2000));
        Timer4->setEnabled(true);
        if (MUTE->Value() == 1)
            FadeToVideoSound();
        return;
    }
    if (!showPicture(generation))
        return;
    if (StopRequest != 0)
        StopShow();
}

bool Form1::showPicture(quint64 generation)
{
    if (IsVideo == 1 && EffectNo > 11) {
        FreezeVideoFrame();
        if (!isCurrent(generation))
            return false;
    }
    ApplyPictureEntry(2);
    PreparePicture(Pic3);
    if (!RunTransition(generation))
        return false;
    requestNextPicture();
    if (IsVideo == 1) {
        IsVideo = 0;
        mciSendString("stop VIDEO");
        mciSendString("close VIDEO");
    }
    Pic2->show();
    Pic3->hide();
    Pic2->setFocus();
    Pic2->setMouseIcon(iconResource101());
    if (Timer1->Enabled()) {
        SwitchPointer(0);
        if (!isCurrent(generation))
            return false;
    }
    ApplyPictureEntry(1);
    return true;
}

void Form1::Timer2_Timer()
{
    Timer2->setEnabled(false);
}

void Form1::StopShow()
{
    // A nested call (a tick or a key inside this one's waits) leaves the reload to the outer.
    if (m_inStopShow)
        return;
    m_inStopShow = true;
    mciSendString("stop VIDEO");
    mciSendString("close VIDEO");
    mciSendString("stop AUDIO");
    mciSendString("close AUDIO");
    for (Timer *timer : {Timer1, Timer2, Timer3, Timer4, Timer5})
        timer->setEnabled(false);
    Pic2->setAutoRedraw(true);
    Pic3->setAutoRedraw(true);
    Pic3->show();
    DoEvents();
    if (!m_leaving) {
        StopRequest = 0;
        ShowEnded = 0;
        IsVideo = 0;
        MusicEndTime = 0;
        // The end screen's phase goes too: otherwise a pointer movement over the buffer box
        // in the next show would end the program.
        EndPhase = 0;
        RemoveTrayIcon();
        Reload();
        DoEvents();
    }
    m_inStopShow = false;
}

void Form1::SwitchPointer(int mode)
{
    if (mode == 0 || mode == 1)
        setPointerHidden(mode == 0);
    DoEvents();
    Pic2->update();
}

void Form1::setPointerHidden(bool hidden)
{
    // A rendered show has no pointer to place or hide.
    if (VirtualTime::isRendering())
        return;
    if (hidden && PointerHidden == 0) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        PointerHidden = 1;
    } else if (!hidden && PointerHidden == 1) {
        QGuiApplication::restoreOverrideCursor();
        PointerHidden = 0;
    }
}

void Form1::PlacePointer(const QPoint &at)
{
    if (VirtualTime::isRendering())
        return;
    if (isWayland())
        setPointerHidden(true);
    else
        QCursor::setPos(at);
}

void restartTimer(Timer *timer, int interval)
{
    timer->setEnabled(false);
    timer->setInterval(interval);
    timer->setEnabled(true);
}
