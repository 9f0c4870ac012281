// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textfile.h"

#include "platform/atomicfile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Characters of the bytes 0x80 to 0x9F in Windows-1252. The five undefined bytes keep the
// control character of the same code, so every byte has a character and back.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

std::optional<char> windows1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // U+20AC sits at index 0 and gives 0x80. U+0085 is not in the table, so it fails although its
    // code is below 0xA0.
    for (std::size_t i = 0; i < windows1252High.size(); ++i) {
        if (windows1252High[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

std::optional<QString> fromValidUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a lazy proxy; converting it to QString does the work, so hasError() means
    // something only afterwards.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

QString withUnixLineEnds(QString text)
{
    // Pairs go first: the other order would turn one CR LF into two line ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString withWindowsLineEnds(const QString &text)
{
    // Normalising first keeps an existing CR LF from becoming CR CR LF.
    return withUnixLineEnds(text).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace

std::optional<QByteArray> toWindows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        std::optional<char> byte = windows1252Byte(c.unicode());
        if (!byte)
            return std::nullopt;
        bytes.append(*byte);
    }
    return bytes;
}

QString textBeforeNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.first(nul);
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes) {
        // A plain char may be negative; unsigned, byte 0x93 gives index 19, U+201C.
        const auto code = static_cast<unsigned char>(b);
        if (code >= 0x80 && code < 0xA0)
            text.append(QChar(windows1252High[code - 0x80]));
        else
            text.append(QChar(code));
    }
    return text;
}

QString decodeSystemText(const QByteArray &bytes)
{
    if (std::optional<QString> text = fromValidUtf8(bytes))
        return *text;
    return fromWindows1252(bytes);
}

QByteArray encodeSystemText(const QString &text)
{
    // Windows-1252 bytes that happen to form valid UTF-8 (such as "Ã¤") would read back as
    // other characters; such a text is written as UTF-8 instead.
    std::optional<QByteArray> ansi = toWindows1252(text);
    // "ü" becomes the single byte 0xFC, which is not valid UTF-8, so it stays Windows-1252.
    if (ansi && (isAscii(*ansi) || !fromValidUtf8(*ansi)))
        return *ansi;
    return text.toUtf8();
}

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

std::optional<QByteArray> readRegularFile(const QString &path)
{
    // O_NONBLOCK makes the open of a pipe return at once; the type is then checked on the
    // open file itself, so nothing can swap the file between the check and the read.
    const QByteArray name = pathBytes(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status{};
    QFile file;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QString> readSystemText(const QString &path)
{
    const std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes)
        return std::nullopt;
    return withUnixLineEnds(decodeSystemText(*bytes));
}

FileResult writeSystemText(const QString &path, const QString &text)
{
    return writeFileAtomically(path, encodeSystemText(withWindowsLineEnds(text)));
}

std::optional<QStringList> readSystemLines(const QString &path)
{
    std::optional<QString> text = readSystemText(path);
    if (!text)
        return std::nullopt;
    // Splitting an empty string would give one empty line, not none.
    if (text->isEmpty())
        return QStringList();
    // Only one line end goes: "a\n\n" still yields "a" and an empty line.
    if (text->endsWith(QLatin1Char('\n')))
        text->chop(1);
    return text->split(QLatin1Char('\n'));
}

FileResult writeSystemLines(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return writeSystemText(path, text);
}
