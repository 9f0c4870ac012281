#include "support/media_fixtures.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The folder of this run's media, removed when the process ends.
QTemporaryDir &cacheDir()
{
    static QTemporaryDir dir;
    return dir;
}

bool runFfmpeg(const QStringList &arguments, const QString &output)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} +
                                               arguments + QStringList{output});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0 && QFile(output).size() > 0;
}

// Makes the file for `key` once, then copies it to `path`.
bool cached(const QString &key, const QString &suffix, const QStringList &arguments,
            const QString &path)
{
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
    QFile::remove(path);
    return QFile::copy(source, path);
}

} // namespace

bool makeTestVideo(const QString &path, double seconds, QSize size, bool withSound)
{
    const QString duration = QString::number(seconds);
    QStringList arguments{"-f", "lavfi", "-i",
                          QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(duration)};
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
    if (form != Mpeg2Form::RawStream)
        arguments +=
            {"-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(duration)};
    arguments += {"-c:v", "mpeg2video", "-q:v", "3", "-g", "12", "-pix_fmt", "yuv420p"};
    if (form != Mpeg2Form::RawStream)
        arguments += {"-c:a", "ac3", "-b:a", "192k"};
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

bool makeTestMp3(const QString &path, double seconds)
{
    const QString duration = QString::number(seconds);
    const QStringList arguments{
        "-f",   "lavfi",
        "-i",   QStringLiteral("sine=frequency=330:sample_rate=44100:duration=%1").arg(duration),
        "-c:a", "libmp3lame",
        "-b:a", "96k"};
    return cached(QStringLiteral("mp3 %1").arg(duration), QStringLiteral("mp3"), arguments, path);
}
