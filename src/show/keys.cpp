// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and mouse during the show, and the translation of Qt's events into the key codes,
// character codes and button numbers the handlers read.

#include "app/module1.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"
#include "platform/timeline.h"
#include "show/music.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// The virtual key code of a key: letters and digits are their capital character codes.
int vbKeyCode(const QKeyEvent &key)
{
    const int k = key.key();
    // The keypad test has to come first, because Qt gives keypad digits the same key values as the
    // top row and tells them apart by the modifier alone. A 5 on the keypad gives 96 + 5 = 101, a
    // 5 on the top row falls through to the next test and gives 53.
    if (key.modifiers() & Qt::KeypadModifier && k >= Qt::Key_0 && k <= Qt::Key_9)
        return 96 + (k - Qt::Key_0);
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_NumberSign: return 191;
    // A key without a code here matches no case in Form_KeyDown, yet it still reaches the steps
    // after the switch there.
    default: return 255;
    }
}

// The character code of a key that types a character, else 0.
int vbKeyAscii(const QKeyEvent &key)
{
    // These keys are told by key value, since the range test on the text below would turn their
    // control characters into 0.
    switch (key.key()) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    // Arrow and function keys carry no text, Ctrl with a letter gives a control character below
    // 32, and a character outside the basic plane takes two QChars: each gives 0, so handleKey
    // sends no Form_KeyPress for it.
    const QString text = key.text();
    if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127)
        return 0;
    return text[0].unicode();
}

// Adds up a bit mask: Shift 1, Ctrl 2, Alt 4, so Ctrl+Alt gives 6.
int vbShift(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

} // namespace

// Passes one key press to Form_KeyDown and then, if it types a character, to Form_KeyPress. True
// means the key is used up and must not reach the control.
bool Form1::handleKey(QObject *watched, QKeyEvent *key)
{
    if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;
    // During a show the window takes every key. On the panel the key goes on to its control,
    // so it is seen once, at the control that receives it first.
    const bool inShow = ShowState != 0;
    if (!inShow) {
        QWidget *focus = QApplication::focusWidget();
        QWidget *first = focus && focus->window() == this ? focus : this;
        if (watched != first)
            return false;
    }
    // Either handler may reload the program. Once the generation has changed, the character is
    // dropped and the key counts as used up.
    const quint64 generation = m_generation;
    Form_KeyDown(vbKeyCode(*key), vbShift(key->modifiers()));
    if (const int ascii = vbKeyAscii(*key); ascii != 0 && isCurrent(generation))
        Form_KeyPress(ascii);
    // inShow is the state from before the handlers ran, so the Escape that ends a show is still
    // kept from the controls.
    return inShow || !isCurrent(generation);
}

bool Form1::overProgramPicture(QPoint global) const
{
    return Pic3->isVisible() && Pic3->rect().contains(Pic3->mapFromGlobal(global));
}

// The event must be a mouse event, as the cast is unchecked. The result is false in each case, so
// the widgets still get their own mouse handling.
bool Form1::handleMouse(QObject *watched, QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QEvent::Type type = event->type();
    if (watched == Pic2 && type == QEvent::MouseButtonPress) {
        Pic2_MouseDown(vbButton(mouse->button()));
    } else if (watched == EOT && type == QEvent::MouseButtonPress) {
        EOT_MouseDown(vbButton(mouse->button()));
    } else if (watched == Pic3 && type == QEvent::MouseButtonRelease) {
        // A press on the picture that is dragged off it before the release does not count as a
        // click.
        if (Pic3->rect().contains(mouse->position().toPoint()))
            Pic3_Click();
    } else if (watched == Pic3 && type == QEvent::MouseMove) {
        Pic3_MouseMove();
    } else if ((watched == this || watched == m_surface) && type == QEvent::MouseMove &&
               !overProgramPicture(mouse->globalPosition().toPoint())) {
        // A widget hands the moves it does not take on to the widgets below it: a move over
        // the program picture is the picture's (above), not the window's.
        Form_MouseMove();
    }
    return false;
}

void Form1::Form_KeyPress(int keyAscii)
{
    const quint64 generation = m_generation;
    // Files have positions 0 to count - 1, so with 10 files position 10 is past the end. It is
    // worked out here because the Escape branch sets ShowState to 0.
    const bool pastEnd = ShowPos == File1->ListCount() && ShowState != 0;
    if (keyAscii == 27) {
        if (pastEnd) {
            SwitchPointer(1);
            QuitProgram();
            return;
        }
        ShowState = 0;
        SwitchPointer(1);
        if (!isCurrent(generation))
            return;
        if (Start->isHidden()) {
            StopRequest = 1;
            Beep();
            if (ShowEnded == 1)
                StopShow();
            // After a reload the panel is back: no step of the old show may follow.
            if (isCurrent(generation))
                restartTimer(Timer1, 10);
        } else {
            QuitProgram();
        }
        return;
    }
    // Past the end, a key that types a character restarts the program; Escape was dealt with
    // above.
    if (pastEnd) {
        RestartProgram();
        return;
    }
    if (ShowState == 0)
        return;
    if (keyAscii == ' ' && ShowState == 1) {
        if (IsVideo == 0) {
            // IntS runs backwards: it holds 61 minus the seconds, so a value of 56 means 5000 ms.
            Timer1->setInterval((61 - IntS->Value()) * 1000);
        } else {
            // The video starts silent because FadeToVideoSound raises its volume from 0 while the
            // music sinks.
            mciSendString("setaudio VIDEO volume to 0");
            mciSendString("play VIDEO");
            StartVideoTiming();
            // Timed by the video's length, which StartVideoTiming has just put into Timer1.
            restartTimer(Timer4, fadeBackInterval(Timer1->Interval(), 1000));
            // A video of 30000 ms has Timer4 fade the sound back at 29000 ms and gives the music
            // timer its tick at 31000 ms, after the video.
            Timer5->setInterval(Timer1->Interval() + 1000);
            if (MUTE->Value() == 1)
                FadeToVideoSound();
        }
        Timer1->setEnabled(true);
        if (Musik->Value() == 1 && File2->ListCount() != 0)
            Timer5->setEnabled(true);
        ShowState = 2;
        recordTimeline(TimelineEvent::Kind::Start);
    }
    // Before Space has started the show, the keys below do nothing.
    if (ShowState != 2)
        return;
    const QString volumeCommand = "setaudio AUDIO volume to ";
    if (keyAscii == '?') {
        Text1->setVisible(Text1->isHidden());
        ShowInfoLine();
    } else if (keyAscii == '-') {
        // The step stops at the limits, but the command is sent regardless. This also brings back
        // music silenced with '.', which leaves MusicVolume untouched.
        if (MusicVolume > 40)
            MusicVolume -= 20;
        mciSendString(volumeCommand + QString::number(MusicVolume));
    } else if (keyAscii == '+') {
        if (MusicVolume < 600)
            MusicVolume += 20;
        mciSendString(volumeCommand + QString::number(MusicVolume));
    } else if (keyAscii >= 'a' && keyAscii <= 'z') {
        // RunTransition subtracts 1 again: 'c' is 99, gives 3 here and picks effect 2. The 0 set
        // by '#' means no fixed choice, so the effects take turns.
        EffectChoice = keyAscii - 96;
        Beep();
    } else if (keyAscii >= '1' && keyAscii <= '9') {
        Beep();
        // Key '5' sets IntS to 56 and gives the current picture a fresh wait of 5000 ms.
        const int n = keyAscii - '0';
        (void)IntS->setValue(61 - n);
        restartTimer(Timer1, n * 1000);
    } else if (keyAscii == '#') {
        EffectChoice = 0;
        Beep();
    } else if (keyAscii == '.') {
        mciSendString(volumeCommand + "0");
    }
}

// Runs before Form_KeyPress for the same key, so ShowState is still the old one here, even for
// Escape and Space.
void Form1::Form_KeyDown(int keyCode, int /*shift*/)
{
    if (keyCode == 13)
        return;
    if (ShowState == 0) {
        FolderTypeAhead(keyCode);
        return;
    }
    switch (keyCode) {
    case 40:
        Timer1->setEnabled(false);
        Paused = 1;
        break;
    case 38:
        Timer1->setEnabled(true);
        restartTimer(Timer1, 100);
        Paused = 0;
        break;
    case 37:
        // The next step goes one file on from ShowPos, so going back takes 2 off: from 5 to 3,
        // which leads to file 4. From 1 it becomes -1, which leads to file 0.
        if (ShowPos != 0) {
            // Presses quicker than the ticks must not step back past the first file: the
            // positions before it hold no file and would show a black screen for a pause.
            ShowPos = std::max(ShowPos - 2, -1);
            restartTimer(Timer1, 100);
        }
        break;
    case 39:
        if (ShowPos < File1->ListCount())
            restartTimer(Timer1, 100);
        break;
    default:
        break;
    }
    // In state 1 the video is still waiting for Space, and closing it here would leave
    // Form_KeyPress nothing to play. In state 2 this applies to any key but Return, which has left
    // above.
    if (ShowState != 1 && IsVideo == 1) {
        EffectNo = 0;
        Pic2->setPicture(QImage());
        mciSendString("stop VIDEO");
        mciSendString("close VIDEO");
    }
}

void Form1::Pic2_MouseDown(int button)
{
    if (!Start->isHidden())
        return;
    const quint64 generation = m_generation;
    if (!letEventsRun(generation))
        return;
    Pic2->update();
    if (button == 1) {
        // The pointer is moved to the centre while still hidden, so that it appears there.
        if ((ShowPos == 0 || Timer1->Enabled()) && PointerHidden == 1)
            PlacePointer(showCentre());
        // A left click halts a running show; on a halted one it asks for the next step in 100 ms.
        // Paused is 1 either way, until another button or the Up key clears it.
        if (Timer1->Enabled())
            Timer1->setEnabled(false);
        else if ((PointerHidden == 0 || ShowPos > 0) && ShowPos < File1->ListCount())
            restartTimer(Timer1, 100);
        SwitchPointer(1);
        Paused = 1;
    } else {
        restartTimer(Timer1, 100);
        SwitchPointer(0);
        Paused = 0;
    }
}

void Form1::EOT_MouseDown(int /*button*/)
{
    // With ShowState at 0 first, handleKey already treats keys as the panel's while StopShow runs.
    ShowState = 0;
    StopShow();
}

void Form1::Pic3_Click()
{
    // RunEndScreen sets EndPhase to 1 once the blue has faded to black, so a click can quit while
    // the music is still fading.
    if (EndPhase == 0)
        return;
    const quint64 generation = m_generation;
    SwitchPointer(1);
    if (isCurrent(generation))
        QuitProgram();
}

void Form1::Pic3_MouseMove()
{
    // On the panel, the label shows the version while the mouse is over the picture;
    // Form_MouseMove puts the large title back.
    if (!Start->isHidden()) {
        QFont font = Label1->font();
        font.setPointSize(18);
        Label1->setFont(font);
        Label1->setCaption(QString("Fotoreel\r\nV %1.%2")
                               .arg(FOTOREEL_VERSION_MAJOR)
                               .arg(FOTOREEL_VERSION_MINOR));
    }
    // A mere movement quits later than a click does: phase 2 comes after the music has faded out.
    if (EndPhase != 2)
        return;
    const quint64 generation = m_generation;
    SwitchPointer(1);
    if (isCurrent(generation))
        QuitProgram();
}

void Form1::Form_MouseMove()
{
    if (Start->isHidden())
        return;
    QFont font = Label1->font();
    font.setPointSize(36);
    Label1->setFont(font);
    Label1->setCaption("Fotoreel");
}
