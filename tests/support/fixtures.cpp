// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fixtures.h"

#include "platform/files.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Produces the pictures, raw files, scripts and mounts that tests need, and measures what comes
// out: colours in an image, file modes, digests and memory use. The picture writers build on one
// another, from a single filled image up to a folder of them, while the colour counts share one
// tolerance test. Failure is mostly told by the return value, as false, an empty string or -1, so
// a caller has to check it before using the result.
bool writeFilled(const QString &path, QSize size, const QColor &color, const char *format,
                 int quality)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, format, quality);
}

// JPEG segments store their numbers high byte first. Only the low 16 bits survive, so 65536 would
// come out as 0.
QByteArray bigEndian16(int value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}

} // namespace

bool writeTestJpeg(const QString &path, QSize size, const QColor &color)
{
    return writeFilled(path, size, color, "JPG", 95);
}

bool writeTestPng(const QString &path, QSize size, const QColor &color)
{
    return writeFilled(path, size, color, "PNG", -1);
}

QString makeJpegFolder(const QString &folder, const QList<std::pair<QString, QColor>> &files,
                       QSize size)
{
    if (!QDir().mkpath(folder))
        return {};
    // The first failure ends the loop and gives an empty string; files written before it stay in
    // the folder.
    for (const auto &[file, colour] : files)
        if (!writeTestJpeg(joinPath(folder, file), size, colour))
            return {};
    return folder;
}

QString makeColourFolder(const QString &home, std::span<const QColor> colours)
{
    QList<std::pair<QString, QColor>> files;
    for (std::size_t i = 0; i < colours.size(); ++i)
        files.append({QString("%1.jpg").arg(i), colours[i]});
    return makeJpegFolder(home + "/Bilder", files, QSize(400, 300));
}

bool nearColour(const QColor &a, const QColor &b, int tolerance)
{
    // The limit itself is outside: with a tolerance of 24 a channel may differ by 23, and a
    // tolerance of 0 matches nothing.
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance;
}

int fileMode(const QString &path)
{
    struct stat status = {};
    // lstat looks at a symbolic link itself, not its target. The mask keeps the set-id and sticky
    // bits along with the permissions.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                       : -1;
}

int countColour(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    int count = 0;
    // QRect's bottom and right are inclusive, hence <=; parts of the area outside the image are
    // skipped.
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < image.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < image.width(); ++x)
            count += nearColour(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

int lockLinePoints(const QImage &image, const QRect &box)
{
    const QRect area = box.isNull() ? image.rect() : box;
    int count = 0;
    // Samples 19 points on the diagonal from lower left to upper right, leaving out both ends. In
    // a 200 x 100 box at the origin, i = 10 gives x = 100 and y = 99 - 49 = 50.
    for (int i = 1; i < 20; ++i) {
        const int x = area.left() + area.width() * i / 20;
        const int y = area.bottom() - (area.height() - 1) * i / 20;
        bool found = false;
        // Yellow within two pixels is enough, which allows for rounding and smoothed edges; each
        // point counts once.
        for (int dy = -2; dy <= 2 && !found; ++dy)
            for (int dx = -2; dx <= 2 && !found; ++dx)
                found = image.valid(x + dx, y + dy) &&
                        nearColour(image.pixelColor(x + dx, y + dy), QColor(255, 255, 0), 60);
        count += found ? 1 : 0;
    }
    return count;
}

QByteArray readBytes(const QString &path)
{
    QFile file;
    return openFile(file, path) ? file.readAll() : QByteArray();
}

QByteArray fileDigest(const QString &path)
{
    // A file that cannot be opened is hashed as no bytes, just like an empty one.
    return QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha256);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    const int fd =
        ::open(pathBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QFile file;
    // AutoCloseHandle hands the descriptor to QFile once the open succeeds; before that it must be
    // closed here.
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    return file.write(bytes) == bytes.size();
}

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body);
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QImage pictureWithCorner(QSize size, const QColor &rest, const QColor &corner)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(rest);
    // The temporary painter ends with this statement, so nothing is painting on the image when it
    // is returned.
    QPainter(&image).fillRect(0, 0, size.width() / 4, size.height() / 4, corner);
    return image;
}

bool writeJpegWithOrientation(const QString &path, const QImage &stored, int orientation)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!stored.save(&buffer, "JPG", 95))
            return false;
    }
    // An APP1 segment right after the start marker: a big-endian TIFF header and one IFD
    // with the single entry Orientation (tag 0x0112, SHORT, count 1).
    QByteArray exif("\xFF\xE1\x00\x22"
                    "Exif\0\0"
                    "MM\x00\x2A\x00\x00\x00\x08"
                    "\x00\x01"
                    "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                    "\x00\x00\x00\x00",
                    36);
    // Byte 29 is the low byte of the entry's big-endian SHORT value: 4 bytes of marker and length,
    // 6 of Exif header, 8 of TIFF header, 2 of entry count, then 9 into the entry.
    exif[29] = char(orientation);
    // Offset 2 is just behind the two-byte start marker.
    jpeg.insert(2, exif);
    return writeBytes(path, jpeg);
}

bool bindMount(const QString &source, const QString &mountPoint, bool readOnly)
{
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse")) || ::geteuid() != 0)
        return false;
    QStringList arguments;
    if (readOnly)
        arguments << QStringLiteral("-r");
    arguments << source << mountPoint;
    return QProcess::execute(bindfs, arguments) == 0;
}

void unmountFuse(const QString &mountPoint)
{
    // A mount still in use refuses to go, so this retries for about three seconds before the lazy
    // unmount detaches it regardless.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), mountPoint}) ==
            0)
            return;
        QThread::msleep(100);
    }
    (void)QProcess::execute(QStringLiteral("fusermount"),
                            {QStringLiteral("-u"), QStringLiteral("-z"), mountPoint});
}

// A valid baseline greyscale JPEG of any size in mid grey, written without ever holding the
// picture: with one-symbol Huffman tables every 8 x 8 block is the bit pattern "00", so the
// scan is a run of zero bytes.
bool writeGreyJpeg(const QString &path, int width, int height)
{
    QByteArray out("\xFF\xD8", 2);
    out += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, '\x01');
    out += QByteArray("\xFF\xC0\x00\x0B\x08", 5) + bigEndian16(height) + bigEndian16(width) +
           QByteArray("\x01\x01\x11\x00", 4);
    // One code of length 1, none of the other 15 lengths, and symbol 0. As DC it means no change,
    // as AC end of block, so each block takes two zero bits.
    const QByteArray oneCode = QByteArray("\x01", 1) + QByteArray(15, '\0') + QByteArray(1, '\0');
    out += QByteArray("\xFF\xC4\x00\x26\x00", 5) + oneCode + QByteArray(1, '\x10') + oneCode;
    out += QByteArray("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    // Partial blocks count as whole ones: 17 x 9 pixels make 3 * 2 = 6 blocks, 12 bits, so 2 bytes
    // of scan.
    const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return false;
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 left = (blocks * 2 + 7) / 8; left > 0; left -= zeros.size())
        if (file.write(zeros.constData(), std::min<qint64>(left, zeros.size())) < 0)
            return false;
    return file.write("\xFF\xD9", 2) == 2;
}

qint64 peakResidentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // VmHWM is the highest resident size so far and does not fall when memory is freed.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
