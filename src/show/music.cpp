// SPDX-License-Identifier: GPL-3.0-or-later
// Sound of the show: the music timer with the pictures' requests, and the cross-fades between
// the music and a video's sound.

#include "show/music.h"

#include "app/module1.h"
#include "panel/form1.h"
#include "platform/events.h"
#include "platform/mci.h"

namespace {

void setVolume(const char *alias, int volume)
{
    mciSendString(QString("setaudio %1 volume to %2").arg(alias).arg(volume));
}

// The index after `index` in a list of `count` titles, wrapping to the first.
int nextIndex(int index, int count)
{
    return index + 1 > count - 1 ? 0 : index + 1;
}

// Moves MusicIndex past excluded titles; false when every title is excluded.
bool skipExcludedTitles(int count)
{
    for (int c = 0; isExcludedTitle(MusicList.at(MusicIndex));) {
        MusicIndex = nextIndex(MusicIndex, count);
        if (++c > count)
            return false;
    }
    return true;
}

// The index of the last entry that contains the requested text, or -1.
int requestedTitle(const QString &request, int count)
{
    int found = -1;
    for (int j = 0; j < count; ++j)
        if (MusicList.at(j).contains(request, Qt::CaseSensitive))
            found = j;
    return found;
}

// A picture's request: the music fades out (when it plays), then stops for "<" or switches to
// the requested title. False when nothing is to be played now.
bool takeMusicRequest(Form1 &form, quint64 generation, int count)
{
    if (form.Musik->Value() == 1) {
        for (int i = 0; i <= 500; ++i) {
            if (form.MusicVolume - i >= 0)
                setVolume("AUDIO", form.MusicVolume - i);
            Sleep(10);
            if (!form.letEventsRun(generation))
                return false;
            // The show ended during the fade (its end fades the music itself): no volume
            // and no track may follow.
            if (!form.Timer5->Enabled())
                return false;
        }
    }
    if (form.MusicRequest == "<") {
        form.Timer5->setEnabled(false);
        form.MusicRequest.clear();
        (void)form.Musik->setValue(2);
        return false;
    }
    (void)form.Musik->setValue(1);
    const int found = requestedTitle(form.MusicRequest, count);
    form.MusicRequest.clear();
    if (found >= 0)
        MusicIndex = found;
    else if (!skipExcludedTitles(count))
        return false;
    return true;
}

// Opens and starts one title; false when its length cannot be read (it did not open).
bool playTitle(Form1 &form, const QString &entry)
{
    mciSendString("stop AUDIO");
    mciSendString("close AUDIO");
    mciSendString("open " + shortPath(PictureFolder + entry.trimmed()) + " alias AUDIO");
    mciSendString("set AUDIO time format milliseconds");
    QString reply;
    mciSendString("status AUDIO length", &reply);
    const std::optional<int> seconds = trackSeconds(reply);
    if (!seconds)
        return false;
    form.MusicEndTime = musicEndTime(musicClockMs(), *seconds);
    setVolume("AUDIO", form.MusicVolume);
    mciSendString("play AUDIO");
    return true;
}

// True when the title under AUDIO has played to its end: its position replies its length.
// A damaged file may claim far more length than it holds, so its sound can end long before
// the end time its claimed length gave.
bool titleHasEnded()
{
    QString length, position;
    mciSendString("status AUDIO length", &length);
    mciSendString("status AUDIO position", &position);
    bool lengthOk = false, positionOk = false;
    const qint64 total = length.toLongLong(&lengthOk);
    const qint64 reached = position.toLongLong(&positionOk);
    return lengthOk && positionOk && total > 0 && reached >= total;
}

// Plays the title at MusicIndex and moves MusicIndex on.
void playNextTitle(Form1 &form, quint64 generation, int count)
{
    // A title that does not play is passed over for the next one, but no title is tried twice
    // in one tick; when none plays, the timer stops instead of retrying forever.
    const int first = MusicIndex;
    for (int attempt = 0; attempt < count; ++attempt) {
        const int index = MusicIndex;
        MusicIndex = nextIndex(MusicIndex, count);
        if (playTitle(form, MusicList.at(index))) {
            (void)form.letEventsRun(generation);
            return;
        }
        if (!skipExcludedTitles(count) || MusicIndex == first)
            break;
    }
    form.Timer5->setEnabled(false);
}

} // namespace

void Form1::Musik_Click()
{
    MusicIndex = 0;
}

void Form1::Timer5_Timer()
{
    const quint64 generation = m_generation;
    Timer5->setInterval(2000);
    if (musicClockMs() < MusicEndTime) {
        // The end time from the title's claimed length is the latest start of the next title.
        // A title found played to its end is followed at the next tick, which leaves its last
        // buffered sound time to play out.
        if (titleHasEnded())
            MusicEndTime = musicClockMs();
        return;
    }
    const int count = File2->ListCount();
    if (count == 0 || MusicList.size() < count) {
        // The folder has no music: a picture's request finds nothing to play.
        MusicRequest.clear();
        Timer5->setEnabled(false);
        return;
    }
    if (MusicIndex < 0 || MusicIndex >= count)
        MusicIndex = 0;
    if (!skipExcludedTitles(count))
        return;
    if (!MusicRequest.isEmpty() && !takeMusicRequest(*this, generation, count))
        return;
    playNextTitle(*this, generation, count);
}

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
