// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The video file an export writes: H.264 (yuv420p) and AAC stereo in MP4, with its index at the
// front so that players start at once.
//
// The file is written beside the target and takes the target's name only in finish(), so a
// cancel, a full disk or a killed process never leaves a partial file under the target's name.
// While it is written it has no name at all where the file system allows it, so that a kill
// leaves nothing; elsewhere it has a hidden temporary name ".<target>.fotoreel-export-xxxxxx",
// held locked (platform/pendingfile.h), and create() removes the files of that naming in the
// target's folder that no running export holds. Destroying a VideoFile that was not finished
// removes its file.

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

struct VideoFormat
{
    QSize size{1920, 1080};
    int fps = 30;
    int sampleRate = 48000;
    // x264's constant rate factor: lower is better and larger.
    int rateFactor = 20;
};

class VideoFile
{
public:
    // Creates the temporary file beside `target` and the encoders. Nothing (and the reason in
    // German in `error`) when that fails.
    [[nodiscard]] static std::unique_ptr<VideoFile> create(const QString &target,
                                                           const VideoFormat &format,
                                                           QString *error);
    virtual ~VideoFile() = default;

    // The next frame: frame n is shown at n / fps seconds. `frame` has the format's size.
    [[nodiscard]] virtual bool addFrame(const QImage &frame, QString *error) = 0;
    // The next `sampleFrames` frames of sound, stereo interleaved, at the format's rate.
    [[nodiscard]] virtual bool addSound(const float *stereo, qsizetype sampleFrames,
                                        QString *error) = 0;
    // Ends the streams, completes the file, syncs it and gives it the target's name, replacing
    // a file of that name only when `replaceTarget` is set. On failure the temporary file is
    // gone and `error` says why.
    [[nodiscard]] virtual bool finish(bool replaceTarget, QString *error) = 0;

    // The file's temporary name while it is written, empty where it has none.
    [[nodiscard]] virtual QString temporaryPath() const = 0;
};
