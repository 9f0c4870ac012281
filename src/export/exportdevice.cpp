// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exportdevice.h"

#include "app/options.h"

#include "platform/picturebox.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

qint64 toMs(qint64 us)
{
    return std::llround(double(us) / 1000);
}

} // namespace

// The comparison stops before "zeigen" or "ganz zeigen", so a whole loss and a partial one of the
// same file share the prefix, and the later of the two is dropped.
void ExportMediaContext::addProblem(const QString &path, Loss loss, const QString &why)
{
    const QString prefix = quoted(path) + QStringLiteral(" ließ sich nicht ");
    if (std::none_of(problems.cbegin(), problems.cend(),
                     [&prefix](const QString &line) { return line.startsWith(prefix); }))
        problems.append(prefix +
                        (loss == Loss::Whole ? QStringLiteral("zeigen: ")
                                             : QStringLiteral("ganz zeigen: ")) +
                        why);
}

// The context is kept by reference and must outlive the device, because closing in the destructor
// still tells the mix that the voice ends.
ExportDevice::ExportDevice(Kind kind, ExportMediaContext &context, QObject *parent)
    : MediaDevice(parent), m_kind(kind), m_context(context)
{
}

ExportDevice::~ExportDevice()
{
    close();
}

bool ExportDevice::open(const QString &path, int parentHandle)
{
    // Ends the old file's voice and puts volume and mute back, so the device starts from its
    // defaults even if the new file fails.
    close();
    const bool opened = m_kind == Kind::Video ? openVideo(path) : openSound(path);
    if (!opened) {
        m_context.addProblem(path, ExportMediaContext::Loss::Whole,
                             QStringLiteral("die Datei lässt sich nicht abspielen"));
        close();
        return false;
    }
    m_open = true;
    m_path = path;
    m_parent = m_kind == Kind::Video ? PictureBox::fromHandle(parentHandle) : nullptr;
    return true;
}

bool ExportDevice::openVideo(const QString &path)
{
    auto video = std::make_unique<VideoDecoder>();
    const MediaDecoder::Result result = video->open(path);
    // Only an outright failure ends the attempt here; a result that is neither Failed nor Opened
    // goes on to the sound, which can then carry the file alone.
    if (result == MediaDecoder::Result::Failed)
        return false;
    if (result == MediaDecoder::Result::Opened) {
        if (!video->hasFrames())
            m_context.addProblem(path, ExportMediaContext::Loss::Whole,
                                 QStringLiteral("die Bilder lassen sich nicht lesen"));
        m_video = std::move(video);
        // A bare video stream states no length: it is where its frames end.
        const qint64 stated = m_video->statedLengthUs();
        takeLength(stated, stated > 0 ? 0 : m_video->scanDataEndUs(path));
    }
    // The video's own sound; a video without one is silent, a file with neither does not play.
    auto sound = std::make_unique<SoundDecoder>(m_context.mix.sampleRate());
    const MediaDecoder::Result soundResult = sound->open(path);
    if (soundResult == MediaDecoder::Result::Failed && m_video)
        m_context.addProblem(path, ExportMediaContext::Loss::Whole,
                             QStringLiteral("der Ton lässt sich nicht lesen"));
    if (soundResult != MediaDecoder::Result::Opened)
        return m_video != nullptr;
    // The decoder is moved into the mix below, so its lengths have to be read first. When there is
    // a video, the video's length stands.
    if (!m_video)
        takeLength(sound->statedLengthUs(), sound->scanDataEndUs(path));
    m_voice = m_context.mix.addVoice(std::move(sound), path, false, m_context.clockMs());
    return true;
}

bool ExportDevice::openSound(const QString &path)
{
    auto sound = std::make_unique<SoundDecoder>(m_context.mix.sampleRate());
    if (sound->open(path) != MediaDecoder::Result::Opened)
        return false;
    // A damaged title may state more length than its data holds: its position reaches the
    // length where the data ends.
    takeLength(sound->statedLengthUs(), sound->scanDataEndUs(path));
    m_voice = m_context.mix.addVoice(std::move(sound), path, true, m_context.clockMs());
    return true;
}

// With 5,000,000 µs stated and data ending at 4,200,000 µs, the length is 5000 ms and the data end
// 4200 ms, from which on positionMs() answers 5000. With nothing stated, both are 4200 ms.
void ExportDevice::takeLength(qint64 statedUs, qint64 dataEndUs)
{
    m_dataEndMs = toMs(dataEndUs);
    m_lengthMs = statedUs > 0 ? toMs(statedUs) : m_dataEndMs;
}

void ExportDevice::close()
{
    // The voice and the box are dealt with before the reset below forgets them; a second close()
    // finds neither.
    if (m_voice >= 0)
        m_context.mix.end(m_voice, m_context.clockMs());
    if (m_parent)
        m_parent->clearVideoFrame();
    m_open = false;
    m_path.clear();
    m_video.reset();
    m_voice = -1;
    m_lengthMs = m_dataEndMs = 0;
    m_playing = false;
    m_startMs = m_playClockMs = 0;
    m_volume = 1000;
    m_muted = false;
    m_parent = nullptr;
    m_windowRect = QRect();
    m_shownSerial = 0;
    m_shownRect = QRect();
    m_shown = m_spare = QImage();
}

// A position of 2000 ms noted at clock 10000 becomes 2750 at clock 10750; while paused it stays
// 2000.
qint64 ExportDevice::runningPositionMs() const
{
    return m_playing ? m_startMs + (m_context.clockMs() - m_playClockMs) : m_startMs;
}

qint64 ExportDevice::positionMs()
{
    if (!m_open)
        return 0;
    const qint64 position = runningPositionMs();
    if (m_dataEndMs > 0 && position >= m_dataEndMs)
        return m_lengthMs;
    // Without a known length the position is its own upper limit and simply runs on.
    return std::clamp<qint64>(position, 0, m_lengthMs > 0 ? m_lengthMs : position);
}

void ExportDevice::play(qint64 fromMs)
{
    if (!m_open)
        return;
    // A negative start resumes where the file stands, which must be worked out before the clock
    // mark and the playing flag are overwritten. A start beyond a known length is cut: 9000 in a
    // file of 5000 ms gives 5000.
    if (fromMs < 0)
        m_startMs = runningPositionMs();
    else
        m_startMs = m_lengthMs > 0 ? std::min(fromMs, m_lengthMs) : fromMs;
    m_playClockMs = m_context.clockMs();
    m_playing = true;
    recordSound();
}

void ExportDevice::pause()
{
    if (!m_open)
        return;
    // Read while m_playing still holds its old value: once the flag is cleared, the time since
    // play() would be lost. A second pause() leaves the position unchanged.
    m_startMs = runningPositionMs();
    m_playClockMs = m_context.clockMs();
    m_playing = false;
    recordSound();
}

void ExportDevice::setMuted(bool muted)
{
    m_muted = muted;
    recordSound();
}

void ExportDevice::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 1000);
    recordSound();
}

// Each change hands over the complete state, so commands need not know of one another. A volume of
// 250 gives a gain of 0.25; muting gives 0 but leaves m_volume for later.
void ExportDevice::recordSound()
{
    if (m_voice < 0)
        return;
    SoundMix::State state;
    state.playing = m_playing;
    state.fileSample = m_context.mix.sampleAt(runningPositionMs());
    state.gain = m_muted ? 0.0f : float(m_volume) / 1000;
    m_context.mix.change(m_voice, m_context.clockMs(), state);
}

QSize ExportDevice::sourceSize() const
{
    return m_video ? m_video->displaySize() : QSize();
}

void ExportDevice::setWindowRect(const QRect &rect)
{
    m_windowRect = rect;
}

// Needs m_video, which both callers check. Damage may be told again at every call, since
// addProblem() keeps one line for a file.
void ExportDevice::followTheClock()
{
    m_video->moveTo(positionMs() * 1000);
    if (m_video->damaged())
        m_context.addProblem(m_path, ExportMediaContext::Loss::Part,
                             QStringLiteral("Teile der Bilder lassen sich nicht lesen"));
}

void ExportDevice::present()
{
    if (!m_open || !m_video || !m_parent || m_windowRect.isEmpty())
        return;
    followTheClock();
    // After open() the shown rectangle is empty while the window rectangle is not, so the first
    // frame is drawn whatever its serial number. Later only a new frame or a changed window costs
    // a drawing.
    if (m_video->frameSerial() == m_shownSerial && m_windowRect == m_shownRect)
        return;
    QImage frame = letterboxed(std::exchange(m_spare, QImage()));
    if (frame.isNull())
        return;
    m_parent->setVideoFrame(frame, m_windowRect);
    // The box now lets go of the frame before; its pixels serve the next one.
    m_spare = std::exchange(m_shown, frame);
    // Noted only after success, so a frame that could not be drawn is tried again at the next
    // call.
    m_shownSerial = m_video->frameSerial();
    m_shownRect = m_windowRect;
}

QImage ExportDevice::letterboxed(QImage canvas)
{
    // At the box's device pixels, as the screen shows it: the frame fitted and centred in the
    // window rectangle, on black.
    const qreal dpr = m_parent->devicePixelRatioF();
    const QSize size = (QSizeF(m_windowRect.size()) * dpr).toSize();
    // Writing detaches pixels still shared, so a frame still shown is never drawn over.
    if (canvas.size() != size || canvas.format() != QImage::Format_RGB32)
        canvas = QImage(size, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    // A 1920x1080 video in a 400x300 window at a pixel ratio of 2 has a canvas of 800x600 and is
    // fitted to 800x450, starting 75 pixels down.
    const QSize fitted = m_video->displaySize().scaled(size, Qt::KeepAspectRatio);
    const QRect area(
        QPoint((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
    if (area != canvas.rect()) {
        QPainter painter(&canvas);
        painter.setClipRegion(QRegion(canvas.rect()).subtracted(area));
        painter.fillRect(canvas.rect(), Qt::black);
    }
    if (!m_video->draw(canvas, area))
        return {};
    canvas.setDevicePixelRatio(dpr);
    return canvas;
}

// Needs no earlier present(): it moves the video to the clock itself, takes the frame at the
// video's own display size and leaves the record of what the parent box shows untouched.
bool ExportDevice::paintCurrentFrame(PictureBox *box)
{
    if (!m_open || !m_video || !box)
        return false;
    followTheClock();
    const QImage frame = m_video->image(m_video->displaySize());
    if (frame.isNull())
        return false;
    paintVideoFrame(box, frame, m_parent, m_windowRect);
    return true;
}
