#include "meta/metafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace {

// FIXME: the code-page text conversion below moves to platform/textfile.h, which reads and
// writes every text file of the program this way.

// Windows-1252 bytes 0x80 to 0x9F; the five bytes the code page leaves undefined map to the
// control characters of the same value, as Windows does, so every byte reads as something.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = (byte >= 0x80 && byte < 0xA0) ? QChar(Windows1252High[byte - 0x80])
                                                : QChar(char16_t(byte));
    }
    return text;
}

// The Windows-1252 bytes of the text, or none when a character has no byte there.
std::optional<QByteArray> encodeWindows1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes[i] = char(c);
            continue;
        }
        const auto *high = std::find(std::begin(Windows1252High), std::end(Windows1252High), c);
        if (high == std::end(Windows1252High))
            return std::nullopt;
        bytes[i] = char(0x80 + (high - std::begin(Windows1252High)));
    }
    return bytes;
}

// UTF-8 when the bytes are valid UTF-8, else Windows-1252; a UTF-8 byte order mark at the
// start is dropped either way.
QString decodeText(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    return utf8.hasError() ? decodeWindows1252(bytes) : text;
}

// Windows-1252 when every character fits and the bytes do not happen to read as other UTF-8
// text ("Ã¤" is also the UTF-8 of "ä"); UTF-8 otherwise. Either way decodeText gives the
// text back.
QByteArray encodeText(const QString &text)
{
    if (const auto bytes = encodeWindows1252(text); bytes && decodeText(*bytes) == text)
        return *bytes;
    return text.toUtf8();
}

// CR LF, LF and a lone CR each end a line; a break at the very end adds no empty line.
QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines += text.sliced(start, i - start).toString();
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines += text.sliced(start).toString();
    return lines;
}

MetaWriteResult failure(const QFileDevice &file)
{
    return {file.error() == QFileDevice::NoError ? QFileDevice::UnspecifiedError : file.error(),
            file.errorString()};
}

MetaWriteResult deleteMetaFile(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isSymLink() && !file.exists())
        return {};
    if (!file.remove())
        return failure(file);
    return {};
}

} // namespace

QString metaFilePath(const QString &folder)
{
    return QDir(folder).filePath(MetaFileName);
}

QStringList readMetaFile(const QString &folder)
{
    const QString path = metaFilePath(folder);
    // Only a regular file is read: a pipe or device of that name would block or never end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return splitLines(decodeText(file.readAll()));
}

ShowSettings readShowSettings(const QString &folder, const QString &filePath)
{
    return showSettingsFromLines(readMetaFile(folder), FileTitle(filePath));
}

void loadMetaLines(const QString &folder)
{
    const QStringList lines = readMetaFile(folder);
    MetaLines = QStringList{QString()} + lines;
    MetaLineCount = int(lines.size());
}

QString settingsFromMetaLines(const QString &filePath)
{
    return lastSettingsText(MetaLines, FileTitle(filePath)).value_or(QString()).trimmed();
}

MetaWriteResult writeMetaLines(const QString &folder, const QStringList &lines)
{
    const QString path = metaFilePath(folder);
    if (lines.isEmpty())
        return deleteMetaFile(path);
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    const QByteArray bytes = encodeText(text);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return failure(file);
    if (!file.commit())
        return failure(file);
    return {};
}

MetaWriteResult writeMetaFile(const QString &folder, const QString &prefix)
{
    const QStringList lines = composeMetaLines(Pictures, PictureCount, prefix);
    MetaWriteResult result = writeMetaLines(folder, lines);
    if (result.ok() && !lines.isEmpty()) {
        MetaLines = QStringList{QString()} + lines;
        MetaLineCount = int(lines.size());
    }
    return result;
}
