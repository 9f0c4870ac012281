// Sound of the show: the cross-fades between the music and a video's sound.
// FIXME: Timer5_Timer is minimal until the music issue: it keeps its interval and plays
// nothing.

#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"

namespace {
void setVolume(const char *alias, int volume)
{
    mciSendString(QString("setaudio %1 volume to %2").arg(alias).arg(volume));
}
} // namespace

void Form1::FadeToVideoSound()
{
    for (int i = 0; i <= 500; ++i) {
        setVolume("VIDEO", i);
        if (MusicVolume - i >= 0)
            setVolume("AUDIO", MusicVolume - i);
        Sleep(4);
    }
}

void Form1::FadeToMusic()
{
    for (int i = 0; i <= 500; ++i) {
        setVolume("VIDEO", 500 - i);
        if (i <= MusicVolume)
            setVolume("AUDIO", i);
        Sleep(2);
    }
}

void Form1::Timer4_Timer()
{
    Timer4->setEnabled(false);
    if (MUTE->Value() == 1)
        FadeToMusic();
}

void Form1::Timer5_Timer()
{
    Timer5->setInterval(2000);
}
