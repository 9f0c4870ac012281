// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mci.h"

#include "platform/events.h"
#include "platform/files.h"
#include "platform/mediacommand.h"
#include "platform/picturebox.h"
#include "platform/timeline.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <cstdlib>

namespace {

// Turns media command texts into calls on two devices, one for video and one for audio, made on
// demand. mciSendString hands the text to a living recorder, or else parses it, checks the thread,
// finds the device, runs the verb and, on success, passes the command on for the timeline. Only
// open creates a device; the other verbs need one that is already open. The devices sit in one
// function-local static shared with shutdown, the state query and the factory setter, so shutdown
// leaves empty slots that the next open fills again.
MciRecorder *g_recorder = nullptr;

using Verb = MediaCommand::Verb;

// The two devices, made on first use and kept until shutdown. They are children of the
// application object, so they also end with it.
struct Devices
{
    QPointer<MediaDevice> video;
    QPointer<MediaDevice> audio;
    // The music file under "AUDIO", for the timeline.
    QString audioPath;
    bool hooksInstalled = false;
    MediaDeviceFactory factory;
};

Devices &devices()
{
    static Devices d;
    return d;
}

void installShutdownHooks()
{
    Devices &d = devices();
    if (d.hooksInstalled)
        return;
    d.hooksInstalled = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &mciShutdown);
    // The static in devices() is already constructed here, and exit works in reverse order, so
    // this handler runs before that static is destroyed. After an earlier shutdown it finds null
    // pointers, and deleting those does nothing.
    std::atexit(&mciShutdown);
}

MediaDevice *makeDevice(MediaDevice::Kind kind)
{
    const Devices &d = devices();
    return d.factory ? d.factory(kind, qApp) : new MpvDevice(kind, qApp);
}

MediaDevice *deviceFor(MediaAlias alias, bool create)
{
    Devices &d = devices();
    QPointer<MediaDevice> &slot = alias == MediaAlias::Video ? d.video : d.audio;
    if (slot || !create)
        return slot;
    installShutdownHooks();
    slot = makeDevice(alias == MediaAlias::Video ? MediaDevice::Kind::Video
                                                 : MediaDevice::Kind::Audio);
    if (!slot)
        return nullptr;
    if (alias == MediaAlias::Video) {
        // The presenter looks the device up on each call instead of capturing it, because the
        // device may have been deleted since.
        setSleepPresenter([](QDeadlineTimer deadline) {
            if (MediaDevice *video = devices().video)
                video->presentUntil(deadline);
        });
    }
    return slot;
}

int open(MediaDevice &device, const MediaCommand &command)
{
    // Closing comes before the parent check, so an open that fails with MciErrorNoWindow has
    // already ended the previous file.
    device.close();
    if (command.parentHandle != 0 && !PictureBox::fromHandle(command.parentHandle))
        return MciErrorNoWindow;
    return device.open(command.path, command.parentHandle) ? MciOk : MciErrorOpenFailed;
}

int run(MediaDevice &device, const MediaCommand &command, QString *reply)
{
    switch (command.verb) {
    case Verb::Open:
        return open(device, command);
    case Verb::Put:
        device.setWindowRect(command.rect);
        return MciOk;
    case Verb::SetAudio:
        device.setMuted(!command.audioOn);
        return MciOk;
    case Verb::SetTimeFormat:
        return MciOk;
    case Verb::Play:
        device.play(command.fromMs);
        return MciOk;
    case Verb::Pause:
    case Verb::Stop:
        device.pause();
        return MciOk;
    case Verb::Close:
        device.close();
        return MciOk;
    case Verb::StatusLength:
        if (reply)
            *reply = QString::number(device.lengthMs());
        return MciOk;
    case Verb::StatusPosition:
        if (reply)
            *reply = QString::number(device.positionMs());
        return MciOk;
    case Verb::WhereSource: {
        const QSize size = device.sourceSize();
        // QSize counts as empty when either side is zero or less, so 0 x 576 gives an error
        // instead of a reply.
        if (size.isEmpty())
            return MciErrorEngine;
        if (reply)
            *reply = QStringLiteral("0 0 %1 %2").arg(size.width()).arg(size.height());
        return MciOk;
    }
    case Verb::Update: {
        PictureBox *box = PictureBox::fromHandle(command.handle);
        if (!box)
            return MciErrorNoWindow;
        return device.paintCurrentFrame(box) ? MciOk : MciErrorEngine;
    }
    case Verb::SetVolume:
        device.setVolume(command.volume);
        return MciOk;
    }
    return MciErrorUnknownCommand;
}

// What the audience notices of a command that did what it says, for the timeline.
void recordDone(const MediaCommand &command)
{
    const bool audio = command.alias == MediaAlias::Audio;
    // A play command brings no path, so open stores it for the later Title entry; playing again
    // after a pause records the title again.
    if (command.verb == Verb::Open && audio)
        devices().audioPath = command.path;
    else if (command.verb == Verb::Play && audio)
        recordTimeline(TimelineEvent::Kind::Title, QFileInfo(devices().audioPath).fileName());
    else if (command.verb == Verb::SetVolume)
        recordTimeline(TimelineEvent::Kind::Volume, audio ? QStringLiteral("AUDIO")
                                                          : QStringLiteral("VIDEO"),
                       command.volume);
}

} // namespace

int mciSendString(const QString &command, QString *reply)
{
    if (reply)
        reply->clear();
    // The recorder takes the raw text before parsing and the thread check, so it also sees texts
    // the parser would reject.
    if (g_recorder)
        return g_recorder->record(command, reply);
    const std::optional<MediaCommand> parsed = parseMediaCommand(command);
    if (!parsed)
        return MciErrorUnknownCommand;
    if (!qApp || QThread::currentThread() != qApp->thread())
        return MciErrorEngine;
    const bool opening = parsed->verb == Verb::Open;
    MediaDevice *device = deviceFor(parsed->alias, opening);
    if (opening && !device)
        return MciErrorEngine;
    // Close leaves the device in its slot, so a filled slot is not enough and isOpen() decides.
    if (!opening && (!device || !device->isOpen()))
        return MciErrorNotOpen;
    const int result = run(*device, *parsed, reply);
    if (result == MciOk)
        recordDone(*parsed);
    return result;
}

void mciShutdown()
{
    Devices &d = devices();
    // The presenter goes first, so that no sleep calls into a video device that is being
    // destroyed.
    if (d.video)
        setSleepPresenter(nullptr);
    delete d.video.data();
    delete d.audio.data();
}

MpvDeviceState mciDeviceState(const QString &alias)
{
    const bool video = alias.compare(QLatin1String("VIDEO"), Qt::CaseInsensitive) == 0;
    // Passing false keeps a query from creating a device. The cast gives null for an empty slot or
    // a device that is not an MpvDevice, and both answer with the default state.
    auto *device =
        qobject_cast<MpvDevice *>(deviceFor(video ? MediaAlias::Video : MediaAlias::Audio, false));
    return device ? device->state() : MpvDeviceState{};
}

QStringList mciLoggedErrors()
{
    return mpvLoggedErrors();
}

void mciClearLog()
{
    clearMpvLog();
}

void setMediaDeviceFactory(MediaDeviceFactory factory)
{
    // The old devices must end first: a filled slot is reused, so it would not ask the new factory
    // for a device.
    mciShutdown();
    devices().factory = std::move(factory);
}

void mciSetAudioOutput(const QString &driver, const QString &pcmFile)
{
    setMpvAudioOutput(driver, pcmFile);
}

QString shortPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Percent-encoding leaves only ASCII, so fromLatin1 loses nothing: "/a b.mp3" becomes the
    // single word "/a%20b.mp3".
    return QString::fromLatin1(
        pathBytes(QFileInfo(path).absoluteFilePath()).toPercentEncoding("/"));
}

MciRecorder::MciRecorder()
{
    g_recorder = this;
}

MciRecorder::~MciRecorder()
{
    g_recorder = nullptr;
}

void MciRecorder::setReply(const QString &command, const QString &reply)
{
    m_replies.insert(command, reply);
}

int MciRecorder::record(const QString &command, QString *reply)
{
    m_commands.append(command);
    if (reply)
        *reply = m_replies.value(command);
    return 0;
}
