// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/media_fixtures.h"

#include "support/fixtures.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Builds test media by handing ffmpeg synthetic sources, and checks pictures taken from a player.
// Each maker turns its parameters into an ffmpeg argument list and a key, then passes both to
// cached(), which runs ffmpeg through this method for a new key and copies the result to the
// caller's path. The hash and temporary folder behind cached() are shared by the whole process, so
// a key must name everything that changes the file. uprightMismatch() and videoPart() work on
// images alone and run nothing.
bool runFfmpeg(const QStringList &arguments, const QString &output)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} +
                                               arguments + QStringList{output});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0 && QFile(output).size() > 0;
}

namespace {

// The folder of this run's media, removed when the process ends.
QTemporaryDir &cacheDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Makes the file for `key` once, then copies it to `path`.
bool cached(const QString &key, const QString &suffix, const QStringList &arguments,
            const QString &path)
{
    // Only successful runs are entered, so a failed key is tried again on the next call. The count
    // also numbers the files, m0, m1 and so on; a failed run leaves it unchanged, and the retry
    // overwrites the leftover through ffmpeg's -y.
    static QHash<QString, QString> made;
    if (!cacheDir().isValid())
        return false;
    QString source = made.value(key);
    if (source.isEmpty()) {
        source = cacheDir().filePath(QStringLiteral("m%1.%2").arg(made.size()).arg(suffix));
        if (!runFfmpeg(arguments, source))
            return false;
        made.insert(key, source);
    }
    // QFile::copy() refuses to replace an existing file, so an older one at `path` has to go
    // first.
    QFile::remove(path);
    return QFile::copy(source, path);
}

} // namespace

bool makeTestVideo(const QString &path, double seconds, QSize size, bool withSound)
{
    // The same text goes into the arguments and the key, so two durations that print alike share
    // one file that fits both.
    const QString duration = QString::number(seconds);
    QStringList arguments{"-f", "lavfi", "-i",
                          QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(duration)};
    // The sound is a second input. ffmpeg applies options to the file named next, so both inputs
    // must stand before the encoder options, which belong to the output.
    if (withSound)
        arguments +=
            {"-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(duration)};
    arguments += {"-c:v", "mpeg1video", "-q:v", "4", "-g", "12"};
    if (withSound)
        arguments += {"-c:a", "mp2", "-b:a", "128k"};
    arguments += {"-f", "mpeg"};
    const QString key = QStringLiteral("video %1 %2x%3 %4")
                            .arg(duration)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(withSound);
    return cached(key, QStringLiteral("mpg"), arguments, path);
}

bool makeColourMpeg2(const QString &path, const QColor &colour, Mpeg2Form form, double seconds)
{
    const QString duration = QString::number(seconds);
    QStringList arguments{"-f", "lavfi", "-i",
                          QStringLiteral("color=c=0x%1:size=720x576:rate=25:duration=%2")
                              .arg(colour.name().mid(1), duration)};
    // A raw stream has no place for sound, so neither the sine input nor, below, its encoder is
    // added.
    if (form != Mpeg2Form::RawStream)
        arguments +=
            {"-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(duration)};
    arguments += {"-c:v", "mpeg2video", "-q:v", "3", "-g", "12", "-pix_fmt", "yuv420p"};
    if (form != Mpeg2Form::RawStream)
        arguments += {"-c:a", "ac3", "-b:a", "192k"};
    // The muxer is named outright because all three forms get the suffix "mpg", from which ffmpeg
    // could not tell them apart. `form` is in the key for the same reason.
    const char *muxer = form == Mpeg2Form::RawStream ? "mpeg2video"
                        : form == Mpeg2Form::Vob     ? "vob"
                                                     : "mpeg";
    arguments += {"-f", muxer};
    const QString key =
        QStringLiteral("mpeg2 %1 %2 %3").arg(colour.name()).arg(int(form)).arg(duration);
    return cached(key, QStringLiteral("mpg"), arguments, path);
}

bool makeColourMp4(const QString &path, const QColor &colour, double seconds)
{
    const QString duration = QString::number(seconds);
    // The ending of the caller's path picks the container, so the key carries this flag: clip.MOV
    // and clip.mp4 of one colour and length are two cached files.
    const bool quickTime = path.endsWith(QLatin1String(".mov"), Qt::CaseInsensitive);
    const QStringList arguments{
        "-f",      "lavfi",
        "-i",      QStringLiteral("color=c=0x%1:size=320x240:rate=25:duration=%2")
                  .arg(colour.name().mid(1), duration),
        "-c:v",    "libx264",
        "-preset", "ultrafast",
        "-pix_fmt", "yuv420p",
        "-f",      quickTime ? "mov" : "mp4"};
    const QString key =
        QStringLiteral("h264 %1 %2 %3").arg(colour.name(), duration).arg(quickTime);
    return cached(key, quickTime ? QStringLiteral("mov") : QStringLiteral("mp4"), arguments,
                  path);
}

bool makeVideoIn(const QString &path, const QString &codec, const QString &muxer)
{
    QStringList arguments{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1"};
    // "-f" alone decides the container, since the cached file's suffix "video" tells ffmpeg
    // nothing.
    arguments += {"-c:v", codec, "-pix_fmt", "yuv420p", "-f", muxer};
    return cached(QStringLiteral("in %1 %2").arg(codec, muxer), QStringLiteral("video"), arguments,
                  path);
}

// Works in two cached steps: encode the turned frames, then copy the streams unchanged into a
// second file that gets the rotation tag. For rotation 90 the 240 x 320 picture is stored as 320 x
// 240.
bool makePhoneVideo(const QString &path, int rotation, PhoneCodec codec, double seconds)
{
    // The stored frames are the upright picture turned back by the rotation the container
    // then states (ffmpeg's rotate tag turns the frames counter-clockwise for display).
    const char *storedTurn = rotation == 90    ? "transpose=clock"
                             : rotation == 180 ? "hflip,vflip"
                             : rotation == 270 ? "transpose=cclock"
                                               : "null";
    const int w = kUprightSize.width(), h = kUprightSize.height();
    // With 240 x 320 the blocks are 60 x 80, the right one starting at x = 180. The turn comes
    // last in the filter chain, so the blocks are drawn on the upright picture. ffmpeg's "lime" is
    // the full green of Qt::green; its "green" is darker.
    const QString picture = QStringLiteral("color=c=blue:size=%1x%2:rate=25:duration=%3,"
                                           "drawbox=x=0:y=0:w=%4:h=%5:color=magenta:t=fill,"
                                           "drawbox=x=%6:y=0:w=%4:h=%5:color=lime:t=fill,%7")
                                .arg(w)
                                .arg(h)
                                .arg(seconds)
                                .arg(w / 4)
                                .arg(h / 4)
                                .arg(w - w / 4)
                                .arg(QLatin1String(storedTurn));
    const bool hevc = codec == PhoneCodec::HevcMov;
    QStringList encode{"-f", "lavfi", "-i", picture, "-pix_fmt", "yuv420p"};
    if (hevc)
        encode += {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1"};
    else
        encode += {"-c:v", "libx264"};
    const QString muxer = hevc ? QStringLiteral("mov") : QStringLiteral("mp4");
    encode += {"-f", muxer};
    const QString key = QStringLiteral("phone %1 %2 %3").arg(rotation).arg(int(codec)).arg(seconds);
    // One working name per container, overwritten by each call. The tagging step reads it, so this
    // copy has to be made first.
    const QString stored = cacheDir().filePath(QStringLiteral("stored.") + muxer);
    if (!cached(key, muxer, encode, stored))
        return false;
    const QStringList tag{
        "-i", stored, "-c", "copy", "-metadata:s:v:0", QStringLiteral("rotate=%1").arg(rotation),
        "-f", muxer};
    return cached(key + QStringLiteral(" tagged"), muxer, tag, path);
}

// The streamed values must follow the order and types of the columns. Rotation 0 has no row.
void addQuarterTurnRows()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<PhoneCodec>("codec");
    QTest::newRow("mp4 90") << 90 << PhoneCodec::H264Mp4;
    QTest::newRow("mov 180") << 180 << PhoneCodec::HevcMov;
    QTest::newRow("mp4 270") << 270 << PhoneCodec::H264Mp4;
    QTest::newRow("mov 90") << 90 << PhoneCodec::HevcMov;
}

QString uprightMismatch(const QImage &image, const QRect &area)
{
    // The middles of the four corner blocks.
    const int dx = area.width() / 8, dy = area.height() / 8;
    const struct
    {
        const char *name;
        QPoint at;
        QColor expected;
    } corners[] = {
        {"top left", area.topLeft() + QPoint(dx, dy), Qt::magenta},
        {"top right", area.topRight() + QPoint(-dx, dy), Qt::green},
        {"bottom left", area.bottomLeft() + QPoint(dx, -dy), Qt::blue},
        {"bottom right", area.bottomRight() + QPoint(-dx, -dy), Qt::blue},
    };
    QStringList wrong;
    for (const auto &corner : corners) {
        const QColor seen = image.pixelColor(corner.at);
        // The tolerance is wider than nearColour()'s default of 40. A miss reads like "top left
        // #0000ff instead of #ff00ff".
        if (!nearColour(seen, corner.expected, 60))
            wrong += QStringLiteral("%1 %2 instead of %3")
                         .arg(QLatin1String(corner.name), seen.name(), corner.expected.name());
    }
    return wrong.join(QStringLiteral(", "));
}

QImage videoPart(const QImage &image)
{
    // Grows from a null rectangle to the box around every sampled pixel whose channels sum to more
    // than 100; full blue, at 255, counts as picture. Sampling every second pixel can leave the
    // box one pixel short at the right and bottom. If nothing is lit, the null rectangle makes
    // copy() return the whole image.
    QRect lit;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (const QColor c = image.pixelColor(x, y); c.red() + c.green() + c.blue() > 100)
                lit |= QRect(x, y, 1, 1);
    return image.copy(lit);
}

bool makeTestMp3(const QString &path, double seconds)
{
    const QString duration = QString::number(seconds);
    const QStringList arguments{
        "-f",   "lavfi",
        "-i",   QStringLiteral("sine=frequency=330:sample_rate=44100:duration=%1").arg(duration),
        "-c:a", "libmp3lame",
        "-b:a", "96k"};
    // No "-f" is given here, so the suffix "mp3" of the cached file is what selects the container.
    return cached(QStringLiteral("mp3 %1").arg(duration), QStringLiteral("mp3"), arguments, path);
}
