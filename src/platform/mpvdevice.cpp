// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mpvdevice.h"

#include "platform/files.h"
#include "platform/mpvrenderer.h"
#include "platform/picturebox.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QThread>

#include <mpv/client.h>
#include <mpv/render.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcMedia, "fotoreel.media")

// How long open() waits for a file to load and show its first frame.
constexpr int kOpenTimeoutMs = 2000;

// The reply id of the hook that runs once a file is opened, before its decoders start.
constexpr uint64_t kPreloadedHook = 1;

struct LogBook
{
    std::mutex mutex;
    QStringList lines;
    QStringList errors;
};

LogBook &logBook()
{
    static LogBook book;
    return book;
}

QString g_audioOutput = qEnvironmentVariable("FOTOREEL_AUDIO_OUTPUT");
QString g_pcmFile;
// The driver found by probeAudioOutput(), once per process; empty until then.
QString g_probedOutput;
bool g_probed = false;

// How long the search for a working audio driver may take at most.
constexpr int kProbeTimeoutMs = 3000;

void logMessage(const mpv_event_log_message &message)
{
    const QString text = QString::fromUtf8(message.text).trimmed();
    const QString line =
        QStringLiteral("%1: %2: %3")
            .arg(QString::fromUtf8(message.level), QString::fromUtf8(message.prefix), text);
    // Two known notices are harmless: the MPEG-1 decoder uses fewer threads than asked for,
    // and the null audio driver of tests complains about a pause that comes while the sound
    // is starting (its own bookkeeping; real drivers do not check it).
    const QByteArray prefix(message.prefix);
    if (text.contains(QLatin1String("too many threads")) ||
        (prefix == "ao/null" && text.startsWith(QLatin1String("illegal state"))))
        return;
    const bool error = message.log_level <= MPV_LOG_LEVEL_ERROR;
    if (error)
        qCWarning(lcMedia, "%s", qPrintable(line));
    else
        qCDebug(lcMedia, "%s", qPrintable(line));
    std::lock_guard lock(logBook().mutex);
    logBook().lines.append(line);
    if (error)
        logBook().errors.append(line);
}

QString stringProperty(mpv_handle *handle, const char *name)
{
    char *value = mpv_get_property_string(handle, name);
    const QString result = value ? QString::fromUtf8(value) : QString();
    mpv_free(value);
    return result;
}

// The current frame at the source size, through libmpv's screenshot, or a null image.
QImage screenshot(mpv_handle *handle)
{
    const char *args[] = {"screenshot-raw", "video", nullptr};
    mpv_node result;
    if (const int error = mpv_command_ret(handle, args, &result); error < 0) {
        qCDebug(lcMedia, "screenshot-raw: %s", mpv_error_string(error));
        return {};
    }
    QImage image;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        qint64 w = 0, h = 0, stride = 0;
        QByteArray format;
        const mpv_byte_array *data = nullptr;
        const mpv_node_list *map = result.u.list;
        for (int i = 0; i < map->num; ++i) {
            const QByteArray key(map->keys[i]);
            const mpv_node &value = map->values[i];
            if (key == "w")
                w = value.u.int64;
            else if (key == "h")
                h = value.u.int64;
            else if (key == "stride")
                stride = value.u.int64;
            else if (key == "format")
                format = value.u.string;
            else if (key == "data" && value.format == MPV_FORMAT_BYTE_ARRAY)
                data = value.u.ba;
        }
        if (format == "bgr0" && data && w > 0 && h > 0 && stride >= w * 4 &&
            qint64(data->size) >= stride * h)
            image = QImage(static_cast<const uchar *>(data->data), int(w), int(h), stride,
                           QImage::Format_RGB32)
                        .copy();
    }
    mpv_free_node_contents(&result);
    return image;
}

// The filters that turn a frame stored at `clockwise` degrees (the file's display rotation,
// as libmpv reports it) upright; empty for an upright one. A rotation between the quarter
// turns goes to the nearest of them.
QByteArray uprightFilters(qint64 clockwise)
{
    switch (((clockwise % 360 + 360 + 45) / 90) % 4) {
    case 1:
        return "transpose=clock";
    case 2:
        return "hflip,vflip";
    case 3:
        return "transpose=cclock";
    default:
        return {};
    }
}

struct VideoTrack
{
    qint64 id = -1;
    qint64 rotation = 0; // clockwise degrees, from the container's display matrix
};

// The video track libmpv chooses by itself from the list of the opened file's tracks: the first
// one flagged as default, else the first; cover pictures only when there is nothing else.
VideoTrack chosenVideoTrack(const mpv_node &tracks)
{
    VideoTrack chosen;
    int chosenRank = -1;
    if (tracks.format != MPV_FORMAT_NODE_ARRAY)
        return chosen;
    for (int i = 0; i < tracks.u.list->num; ++i) {
        const mpv_node &track = tracks.u.list->values[i];
        if (track.format != MPV_FORMAT_NODE_MAP)
            continue;
        VideoTrack candidate;
        bool video = false, preferred = false, picture = false;
        const mpv_node_list *map = track.u.list;
        for (int k = 0; k < map->num; ++k) {
            const QByteArray key(map->keys[k]);
            const mpv_node &value = map->values[k];
            if (key == "type" && value.format == MPV_FORMAT_STRING)
                video = qstrcmp(value.u.string, "video") == 0;
            else if (key == "id" && value.format == MPV_FORMAT_INT64)
                candidate.id = value.u.int64;
            else if (key == "demux-rotation" && value.format == MPV_FORMAT_INT64)
                candidate.rotation = value.u.int64;
            else if (key == "default" && value.format == MPV_FORMAT_FLAG)
                preferred = value.u.flag;
            else if ((key == "albumart" || key == "image") && value.format == MPV_FORMAT_FLAG)
                picture = picture || value.u.flag;
        }
        const int rank = (picture ? 0 : 2) + (preferred ? 1 : 0);
        if (video && candidate.id >= 0 && rank > chosenRank) {
            chosen = candidate;
            chosenRank = rank;
        }
    }
    return chosen;
}

// Whether `duration`, read just before, is the length the file states. libmpv's duration is
// the file's own when it states one; for a file that states none (a bare video stream) it
// grows with the last time read so far, and it is the length only once the whole file has
// been read. So it counts when it reaches beyond what has been read, or when all is read;
// with `onlyWhenRead`, only when all is read.
bool lengthStated(mpv_handle *handle, double duration, bool onlyWhenRead)
{
    mpv_node state;
    if (mpv_get_property(handle, "demuxer-cache-state", MPV_FORMAT_NODE, &state) < 0)
        return false;
    bool atEnd = false;
    double readUpTo = 0; // the last time read: the cache's end, or the last one demuxed
    if (state.format == MPV_FORMAT_NODE_MAP) {
        const mpv_node_list *map = state.u.list;
        for (int i = 0; i < map->num; ++i) {
            const QByteArray key(map->keys[i]);
            const mpv_node &value = map->values[i];
            if (key == "eof" && value.format == MPV_FORMAT_FLAG)
                atEnd = value.u.flag;
            else if ((key == "cache-end" || key == "debug-ts-last") &&
                     value.format == MPV_FORMAT_DOUBLE)
                readUpTo = std::max(readUpTo, value.u.double_);
        }
    }
    mpv_free_node_contents(&state);
    // A frame's time (40 ms at 25 frames per second) of margin.
    return atEnd || (!onlyWhenRead && duration > readUpTo + 0.04);
}

// Sends the standard error stream to a scratch file while it lives. finish() restores the
// stream and gives what was written meanwhile.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file = memfd_create("fotoreel-stderr", MFD_CLOEXEC);
        m_saved = m_file >= 0 ? dup(STDERR_FILENO) : -1;
        if (m_saved >= 0 && dup2(m_file, STDERR_FILENO) < 0) {
            close(m_saved);
            m_saved = -1;
        }
    }
    ~StderrCapture() { (void)finish(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QByteArray finish()
    {
        QByteArray text;
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
            char buffer[4096];
            ssize_t n = 0;
            if (lseek(m_file, 0, SEEK_SET) == 0) {
                while ((n = read(m_file, buffer, sizeof buffer)) > 0)
                    text.append(buffer, n);
            }
        }
        if (m_file >= 0)
            close(m_file);
        m_file = -1;
        return text;
    }

private:
    int m_file = -1;
    int m_saved = -1;
};

// Finds the audio driver that works here by letting libmpv try its drivers on a moment of
// silence: the driver it settles on, "null" when none works, empty when the probe cannot tell
// (then the devices leave the choice to libmpv). The drivers that fail say so on the standard
// error stream themselves (the sound libraries print their own messages), so the stream goes
// to a scratch file during the probe and its text into the log instead of the terminal. What
// other threads write there in that moment (about 0.1 s, kProbeTimeoutMs at most) goes to the
// log as well.
QString probeAudioOutput()
{
    StderrCapture capture;
    QString driver;
    if (mpv_handle *handle = mpv_create()) {
        const std::pair<const char *, const char *> options[] = {
            {"config", "no"}, {"terminal", "no"},     {"vo", "null"},
            {"vid", "no"},    {"idle", "yes"},        {"keep-open", "yes"},
            {"ytdl", "no"},   {"load-scripts", "no"}, {"audio-fallback-to-null", "yes"},
        };
        for (const auto &[name, value] : options)
            mpv_set_option_string(handle, name, value);
        const char *args[] = {"loadfile", "av://lavfi:anullsrc=d=0.2", nullptr};
        if (mpv_initialize(handle) >= 0 &&
            mpv_observe_property(handle, 0, "current-ao", MPV_FORMAT_STRING) >= 0 &&
            mpv_command(handle, args) >= 0) {
            const QDeadlineTimer deadline(kProbeTimeoutMs);
            while (driver.isEmpty() && !deadline.hasExpired()) {
                const mpv_event *event =
                    mpv_wait_event(handle, double(deadline.remainingTime()) / 1000);
                if (event->event_id == MPV_EVENT_END_FILE)
                    break;
                if (event->event_id != MPV_EVENT_PROPERTY_CHANGE)
                    continue;
                const auto *property = static_cast<const mpv_event_property *>(event->data);
                if (property->format == MPV_FORMAT_STRING)
                    driver = QString::fromUtf8(*static_cast<char **>(property->data));
            }
        }
        mpv_terminate_destroy(handle);
    }
    const QByteArray text = capture.finish();
    std::lock_guard lock(logBook().mutex);
    for (const QByteArray &line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            logBook().lines.append(QStringLiteral("probe: ") + QString::fromLocal8Bit(line));
    return driver;
}

// The driver for a new handle: the one set, else the one found by the probe at the first
// open, which also reports once that there is no sound output.
QString audioOutput()
{
    if (!g_audioOutput.isEmpty())
        return g_audioOutput;
    if (!g_probed) {
        g_probed = true;
        g_probedOutput = probeAudioOutput();
        if (g_probedOutput == QLatin1String("null"))
            qCWarning(lcMedia, "no sound output found: videos and music play without sound");
    }
    return g_probedOutput;
}

} // namespace

void setMpvAudioOutput(const QString &driver, const QString &pcmFile)
{
    g_audioOutput = driver;
    g_pcmFile = pcmFile;
}

double mpvVolume(int volume)
{
    // libmpv's volume is cubic (the gain is (v / 100)^3), so the cube root makes the scale
    // linear in amplitude: 200 plays at -14 dB, 500 at -6 dB.
    return 100 * std::cbrt(std::clamp(volume, 0, 1000) / 1000.0);
}

QStringList mpvLog()
{
    std::lock_guard lock(logBook().mutex);
    return logBook().lines;
}

QStringList mpvLoggedErrors()
{
    std::lock_guard lock(logBook().mutex);
    return logBook().errors;
}

void clearMpvLog()
{
    std::lock_guard lock(logBook().mutex);
    logBook().lines.clear();
    logBook().errors.clear();
}

MpvDevice::MpvDevice(Kind kind, QObject *parent) : MediaDevice(parent), m_kind(kind) {}

MpvDevice::~MpvDevice()
{
    destroyHandle();
}

bool MpvDevice::ensureHandle()
{
    if (m_handle)
        return true;
    m_handle = mpv_create();
    if (!m_handle) {
        qCWarning(lcMedia, "mpv_create failed (is LC_NUMERIC \"C\"?)");
        return false;
    }
    if (!applyOptions() || mpv_initialize(m_handle) < 0) {
        qCWarning(lcMedia, "mpv_initialize failed");
        mpv_terminate_destroy(m_handle);
        m_handle = nullptr;
        return false;
    }
    mpv_request_log_messages(m_handle, "warn");
    mpv_set_wakeup_callback(m_handle, &MpvDevice::onWakeup, this);
    if (m_kind == Kind::Video && mpv_hook_add(m_handle, kPreloadedHook, "on_preloaded", 0) < 0) {
        qCWarning(lcMedia, "mpv hook on_preloaded refused");
        destroyHandle();
        return false;
    }
    if (m_kind == Kind::Video && !createRenderer()) {
        destroyHandle();
        return false;
    }
    return true;
}

bool MpvDevice::applyOptions()
{
    const bool video = m_kind == Kind::Video;
    // Options that must hold; the second list only trims built-in extras, and a build that
    // lacks one of them is fine.
    const std::pair<const char *, const char *> required[] = {
        {"config", "no"},
        {"vo", video ? "libmpv" : "null"},
        {"vid", video ? "auto" : "no"},
        {"hwdec", "no"},
        {"keep-open", "yes"},
        {"pause", "yes"},
        {"idle", "yes"},
        {"cache", "yes"},
        {"video-timing-offset", "0"},
        {"audio-fallback-to-null", "yes"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        {"sub-auto", "no"},
        {"access-references", "no"},
        // The software renderer cannot rotate, and libmpv hands it rotated frames anyway (it
        // aborts the process on a video with a quarter-turn display matrix, as phones write
        // for every video held upright). So libmpv never rotates; a filter of our own does
        // (see uprightFilters()), and every frame arrives upright at the output.
        {"video-rotate", "no"},
    };
    const std::pair<const char *, const char *> optional[] = {
        // Memory: the demuxer's cache would otherwise read up to 150 MB of a file ahead and
        // keep 50 MB behind, and the decoder would run a thread (with frames of its own) per
        // core. Five seconds of a DVD-rate video ahead and two decoding threads keep an MPEG
        // video smooth; a seek to a point no longer cached starts the demuxer a second early,
        // so that it still lands exactly (MPEG program streams seek to the next key frame).
        {"demuxer-max-bytes", "4MiB"},
        {"demuxer-max-back-bytes", "2MiB"},
        {"vd-lavc-threads", "2"},
        {"hr-seek-demuxer-offset", "1"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
    };
    for (const auto &[name, value] : required) {
        if (mpv_set_option_string(m_handle, name, value) < 0) {
            qCWarning(lcMedia, "mpv option %s=%s rejected", name, value);
            return false;
        }
    }
    for (const auto &[name, value] : optional)
        mpv_set_option_string(m_handle, name, value);
    if (const QString driver = audioOutput(); !driver.isEmpty())
        mpv_set_option_string(m_handle, "ao", driver.toUtf8().constData());
    if (!g_pcmFile.isEmpty()) {
        mpv_set_option_string(m_handle, "ao-pcm-file", g_pcmFile.toUtf8().constData());
        mpv_set_option_string(m_handle, "ao-pcm-waveheader", "yes");
    }
    return true;
}

bool MpvDevice::createRenderer()
{
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_renderContext, m_handle, params) < 0) {
        qCWarning(lcMedia, "mpv_render_context_create failed");
        m_renderContext = nullptr;
        return false;
    }
    m_renderer = std::make_unique<MpvRenderer>(m_renderContext, [this] { queuePresent(); });
    mpv_render_context_set_update_callback(m_renderContext, &MpvDevice::onRenderUpdate, this);
    return true;
}

void MpvDevice::destroyHandle()
{
    if (!m_handle)
        return;
    close();
    // Callbacks first, then the render context (its thread stops before), then the core.
    mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
    if (m_renderContext)
        mpv_render_context_set_update_callback(m_renderContext, nullptr, nullptr);
    m_renderer.reset();
    if (m_renderContext)
        mpv_render_context_free(m_renderContext);
    m_renderContext = nullptr;
    mpv_terminate_destroy(m_handle);
    m_handle = nullptr;
}

void MpvDevice::onWakeup(void *device)
{
    static_cast<MpvDevice *>(device)->queuePump();
}

void MpvDevice::onRenderUpdate(void *device)
{
    auto *self = static_cast<MpvDevice *>(device);
    if (self->m_renderer)
        self->m_renderer->requestUpdate();
}

void MpvDevice::queuePump()
{
    if (m_pumpQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pumpQueued = false;
            pumpEvents();
        },
        Qt::QueuedConnection);
}

void MpvDevice::queuePresent()
{
    QMetaObject::invokeMethod(this, &MpvDevice::presentLatest, Qt::QueuedConnection);
}

void MpvDevice::pumpEvents()
{
    if (!m_handle)
        return;
    for (;;) {
        const mpv_event *event = mpv_wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            return;
        handleEvent(*event);
    }
}

void MpvDevice::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE:
        logMessage(*static_cast<const mpv_event_log_message *>(event.data));
        break;
    case MPV_EVENT_START_FILE:
        if (static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id == m_entryId)
            m_started = true;
        break;
    case MPV_EVENT_FILE_LOADED:
        if (m_started && !m_loaded)
            onFileLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (end->playlist_entry_id == m_entryId && end->reason == MPV_END_FILE_REASON_ERROR)
            m_failed = true;
        break;
    }
    case MPV_EVENT_VIDEO_RECONFIG:
        if (m_loaded)
            onVideoReconfig();
        break;
    case MPV_EVENT_HOOK:
        onPreloaded(static_cast<const mpv_event_hook *>(event.data)->id);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // Events come in order: a restart after our file was loaded is its own. The first one
        // comes once its first frame has been shown; until then the output still holds the
        // frame of the file before, or none.
        if (m_loaded && !m_restarted) {
            m_restarted = true;
            m_restartSerial = m_renderer ? m_renderer->latest().serial : 0;
        }
        break;
    default:
        break;
    }
}

void MpvDevice::onPreloaded(uint64_t hookId)
{
    // The file is open and its tracks are known, but nothing is decoded yet: the moment to
    // put the video upright before its first frame. The filters hold for this file only, and
    // the track is pinned so that the rotation applied is the rotation of the track shown.
    mpv_node tracks;
    if (mpv_get_property(m_handle, "track-list", MPV_FORMAT_NODE, &tracks) >= 0) {
        const VideoTrack track = chosenVideoTrack(tracks);
        mpv_free_node_contents(&tracks);
        if (const QByteArray filters = uprightFilters(track.rotation); !filters.isEmpty()) {
            int64_t id = track.id;
            mpv_set_property(m_handle, "file-local-options/vid", MPV_FORMAT_INT64, &id);
            if (mpv_set_property_string(m_handle, "file-local-options/vf", filters.constData()) < 0)
                qCWarning(lcMedia, "video filters %s refused", filters.constData());
        }
    }
    mpv_hook_continue(m_handle, hookId);
}

void MpvDevice::onFileLoaded()
{
    m_loaded = true;
    readLength(false);
    const QString vid = stringProperty(m_handle, "vid");
    m_hasVideo = m_kind == Kind::Video && !vid.isEmpty() && vid != QLatin1String("no");
    onVideoReconfig();
}

void MpvDevice::readLength(bool onlyWhenRead)
{
    double duration = 0;
    if (mpv_get_property(m_handle, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0 &&
        std::isfinite(duration) && duration > 0 && lengthStated(m_handle, duration, onlyWhenRead))
        m_lengthMs = std::llround(duration * 1000);
}

qint64 MpvDevice::lengthMs()
{
    // Asked again later, a length counts only once the whole file has been read: a file that
    // states none may meanwhile show an estimate that reaches beyond what has been read.
    if (m_lengthMs == 0 && m_loaded)
        readLength(true);
    return m_lengthMs;
}

void MpvDevice::onVideoReconfig()
{
    // The display size: a PAL frame of 720 x 576 stored pixels shows as 768 x 576 at 4:3. The
    // live picture keeps that aspect, so a frame copied at this size matches it.
    const auto size = [this](const char *width, const char *height) {
        int64_t w = 0, h = 0;
        if (mpv_get_property(m_handle, width, MPV_FORMAT_INT64, &w) < 0 ||
            mpv_get_property(m_handle, height, MPV_FORMAT_INT64, &h) < 0)
            return QSize();
        return QSize(int(w), int(h));
    };
    QSize source = size("dwidth", "dheight");
    if (source.isEmpty())
        source = size("width", "height");
    if (source.isEmpty())
        return;
    m_sourceSize = source;
    // Until a window rectangle is put, the video renders at its own size (the frame that
    // "update" paints), but nothing is shown in the parent box.
    if (!m_windowPut && m_windowRect.size() != m_sourceSize) {
        m_windowRect = QRect(QPoint(0, 0), m_sourceSize);
        retarget();
    }
}

void MpvDevice::retarget()
{
    if (!m_renderer)
        return;
    ++m_generation;
    const qreal dpr = m_parent ? m_parent->devicePixelRatioF() : 1.0;
    const QSize device =
        m_open && m_hasVideo && m_parent ? (QSizeF(m_windowRect.size()) * dpr).toSize() : QSize();
    m_renderer->setTarget(device, dpr, m_generation);
}

bool MpvDevice::open(const QString &path, int parentHandle)
{
    close();
    if (!ensureHandle())
        return false;
    pumpEvents();
    m_path = path;
    m_parent = m_kind == Kind::Video ? PictureBox::fromHandle(parentHandle) : nullptr;
    setFlag("pause", true);
    setFlag("mute", false);
    double volume = 100;
    mpv_set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &volume);
    const quint64 offeredBefore = m_renderer ? m_renderer->offeredFrames() : 0;
    const QByteArray file = pathBytes(path);
    const char *args[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_node result;
    if (mpv_command_ret(m_handle, args, &result) < 0)
        return false;
    m_entryId = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0)
                m_entryId = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    m_open = true;
    if (!waitForLoad(m_entryId, offeredBefore, QDeadlineTimer(kOpenTimeoutMs))) {
        close();
        return false;
    }
    return true;
}

bool MpvDevice::waitForLoad(qint64 entryId, quint64 offeredBefore, QDeadlineTimer deadline)
{
    m_started = entryId < 0; // without an id, the next file loaded is ours
    while (!m_loaded && !m_failed) {
        const double left = double(deadline.remainingTime()) / 1000;
        if (left <= 0)
            return false;
        const mpv_event *event = mpv_wait_event(m_handle, left);
        handleEvent(*event);
    }
    if (m_failed)
        return false;
    if (!m_hasVideo || !m_renderer)
        return true;
    // The first frame: the source size comes with the video's reconfiguration, the frame
    // itself with the restart of playback, and then from the renderer. A file that loads but
    // shows no frame in time still counts as open; it may catch up.
    while ((m_sourceSize.isEmpty() || !m_restarted) && !m_failed && !deadline.hasExpired()) {
        const mpv_event *event = mpv_wait_event(m_handle, double(deadline.remainingTime()) / 1000);
        handleEvent(*event);
    }
    for (;;) {
        const RenderedFrame frame = m_renderer->latest();
        if (frame.generation == m_generation && frame.offered > offeredBefore &&
            !frame.image.isNull())
            break;
        if (!m_renderer->waitForFrame(frame.serial, deadline))
            break;
    }
    presentLatest();
    return true;
}

void MpvDevice::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_handle) {
        const char *args[] = {"stop", nullptr};
        mpv_command(m_handle, args);
    }
    if (m_parent)
        m_parent->clearVideoFrame();
    m_parent = nullptr;
    m_path.clear();
    m_entryId = -1;
    m_started = m_loaded = m_failed = m_hasVideo = m_restarted = false;
    m_restartSerial = 0;
    m_lengthMs = 0;
    m_sourceSize = QSize();
    m_windowRect = QRect();
    m_windowPut = false;
    retarget();
}

void MpvDevice::setFlag(const char *name, bool value)
{
    int flag = value ? 1 : 0;
    mpv_set_property(m_handle, name, MPV_FORMAT_FLAG, &flag);
}

void MpvDevice::play(qint64 fromMs)
{
    if (fromMs >= 0) {
        const QByteArray seconds = QByteArray::number(double(fromMs) / 1000, 'f', 3);
        const char *args[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
        mpv_command(m_handle, args);
    }
    setFlag("pause", false);
}

void MpvDevice::pause()
{
    setFlag("pause", true);
}

void MpvDevice::setMuted(bool muted)
{
    setFlag("mute", muted);
}

void MpvDevice::setVolume(int volume)
{
    double value = mpvVolume(volume);
    mpv_set_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &value);
}

qint64 MpvDevice::positionMs()
{
    // At the end the position is the length; a file that states no length stands at the time
    // of its last frame.
    int eof = 0;
    if (m_lengthMs > 0 && mpv_get_property(m_handle, "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0 &&
        eof)
        return m_lengthMs;
    double position = 0;
    if (mpv_get_property(m_handle, "time-pos", MPV_FORMAT_DOUBLE, &position) < 0 ||
        !std::isfinite(position))
        return 0;
    return std::clamp<qint64>(std::llround(position * 1000), 0,
                              m_lengthMs > 0 ? m_lengthMs : LLONG_MAX);
}

void MpvDevice::setWindowRect(const QRect &rect)
{
    const QRect old = m_windowRect;
    const bool firstPut = !m_windowPut;
    m_windowPut = true;
    m_windowRect = rect;
    // A new size waits for its own rendering; at the rendered size the frame shows at once.
    if (rect.size() != old.size())
        retarget();
    else if (rect != old || firstPut)
        presentLatest();
}

bool MpvDevice::paintCurrentFrame(PictureBox *box)
{
    // Before the file's first frame has been shown, the output holds the frame of the file
    // before it (or none): nothing of that is ever painted.
    if (!m_hasVideo || !m_restarted || !box)
        return false;
    // The screenshot is the frame at its own size; a frame rendered since (at the window's
    // size) stands in when libmpv cannot give one.
    QImage frame = screenshot(m_handle);
    if (frame.isNull() && m_renderer) {
        const RenderedFrame rendered = m_renderer->latest();
        if (rendered.generation == m_generation && rendered.serial > m_restartSerial)
            frame = rendered.image;
    }
    if (frame.isNull())
        return false;
    paintVideoFrame(box, frame, m_parent, m_windowRect);
    return true;
}

void MpvDevice::presentLatest()
{
    if (!m_renderer)
        return;
    m_renderer->takeReadyNotice();
    const RenderedFrame frame = m_renderer->latest();
    // Nothing of a video is shown before it has been placed: a frame at the source size in
    // the corner would flash up before the placed one replaces it.
    if (!m_open || !m_windowPut || !m_parent || frame.image.isNull() ||
        frame.generation != m_generation)
        return;
    if (frame.serial != m_presentedSerial)
        ++m_framesPresented;
    m_presentedSerial = frame.serial;
    m_parent->setVideoFrame(frame.image, m_windowRect);
}

void MpvDevice::presentUntil(QDeadlineTimer deadline)
{
    if (!m_renderer || !m_open || !m_parent)
        return;
    quint64 serial = m_renderer->latest().serial;
    if (serial != m_presentedSerial) {
        presentLatest();
        m_parent->presentNow();
    }
    while (m_renderer->waitForFrame(serial, deadline)) {
        serial = m_renderer->latest().serial;
        presentLatest();
        if (!m_parent)
            return;
        m_parent->presentNow();
    }
}

MpvDeviceState MpvDevice::state()
{
    MpvDeviceState s;
    s.open = m_open;
    s.path = m_path;
    s.windowRect = m_windowRect;
    s.framesPresented = m_framesPresented;
    if (m_renderer) {
        const RenderStats stats = m_renderer->stats();
        s.framesOffered = stats.offered;
        s.framesRendered = stats.rendered;
    }
    if (!m_handle)
        return s;
    int flag = 0;
    if (mpv_get_property(m_handle, "pause", MPV_FORMAT_FLAG, &flag) >= 0)
        s.paused = flag;
    if (mpv_get_property(m_handle, "mute", MPV_FORMAT_FLAG, &flag) >= 0)
        s.muted = flag;
    mpv_get_property(m_handle, "volume", MPV_FORMAT_DOUBLE, &s.volume);
    s.audioOutput = stringProperty(m_handle, "current-ao");
    int64_t dropped = 0;
    if (mpv_get_property(m_handle, "frame-drop-count", MPV_FORMAT_INT64, &dropped) >= 0)
        s.framesDropped = dropped;
    return s;
}
