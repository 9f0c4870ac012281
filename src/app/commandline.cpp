// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter string: written by BuildParams, read back by the load sequence.

#include "app/commandline.h"
#include "app/module1.h"
#include "panel/form1.h"
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The leading decimal number of a text, as the classic Val reads it (blanks before it
// allowed, a sign, digits, one decimal point); nothing when the text starts with no number.
std::optional<double> leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    qsizetype digits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i].isDigit(); ++i)
            ++digits;
    if (digits == 0)
        return std::nullopt;
    return text.mid(start, i - start).toDouble();
}

// The value of a one-character marker when it is a digit within [low, high].
std::optional<int> digitAfter(const QString &text, const QString &marker, int low, int high)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0 || at + marker.size() >= text.size())
        return std::nullopt;
    const QChar c = text[at + marker.size()];
    if (!c.isDigit() || c.digitValue() < low || c.digitValue() > high)
        return std::nullopt;
    return c.digitValue();
}

// The folder: the text before the first key item, that is up to the blank and the one-letter
// key before the first "=" (or the whole text). A relative folder ("pics", ".") is taken
// relative to the working directory. A text that starts with a key item may still name an
// absolute folder further on ("S=2 /home/anna/Bilder P=5"): it starts at the first "/".
QString folderOf(const QString &text)
{
    const qsizetype equals = text.indexOf('=');
    const QString leading = equals < 0 ? text : text.left(std::max<qsizetype>(equals - 2, 0));
    if (!leading.trimmed().isEmpty())
        return leading;
    const qsizetype slash = text.indexOf('/');
    if (slash < 0)
        return {};
    const qsizetype end = text.indexOf('=', slash);
    if (end < 0)
        return text.mid(slash);
    return end - 2 > slash ? text.mid(slash, end - 2 - slash) : QString();
}

} // namespace

CommandLineItems parseCommandLine(const QString &text)
{
    CommandLineItems items;
    items.set = digitAfter(text, "S=", 1, 4);
    items.folder = folderOf(text);
    if (const qsizetype at = text.indexOf("P="); at >= 0) {
        const auto value = leadingNumber(text.mid(at + 2, 2));
        const long seconds = value ? std::lround(*value) : 0;
        if (seconds >= 1 && seconds <= 60)
            items.pause = static_cast<int>(seconds);
    }
    items.showName = digitAfter(text, "D=", 0, 2);
    items.loop = digitAfter(text, "E=", 0, 2);
    items.mute = digitAfter(text, "V=", 0, 2);
    items.music = digitAfter(text, "M=", 0, 2);
    if (const qsizetype at = text.indexOf("L="); at >= 0) {
        qsizetype end = at + 2;
        while (end < text.size() && text[end].isDigit())
            ++end;
        bool ok = false;
        const int position = text.mid(at + 2, end - at - 2).toInt(&ok);
        if (ok)
            items.listPosition = position;
    }
    items.run = text.contains("R=1");
    items.given = !text.isEmpty();
    return items;
}

QString argumentPath(const QString &argument)
{
    if (!argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return argument;
    const QUrl url(argument, QUrl::StrictMode);
    const QString host = url.host();
    if (!url.isValid() || !url.isLocalFile() ||
        !(host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0))
        return argument;
    // Decoded to the bytes of the name first, so a name that is not UTF-8 comes through as the
    // program's other arguments do.
    return pathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString unusableFolder(const CommandLineItems &items)
{
    const QString trimmed = items.folder.trimmed();
    if (trimmed.isEmpty() || isUsableFolder(items.folder) || isUsableFolder(trimmed))
        return {};
    return trimmed;
}

QString unusableFolderMessage(const QString &folder, const QString &shown)
{
    const QString why = fileStatus(folder).exists ? QStringLiteral("lässt sich nicht öffnen")
                                                  : QStringLiteral("gibt es nicht");
    return QStringLiteral("Den Ordner „%1“ %2; Fotoreel zeigt „%3“.").arg(folder, why, shown);
}

CommandLineItems readArguments(const QStringList &arguments)
{
    std::optional<QFileInfo> path;
    bool isFolder = false;
    QStringList others;
    for (const QString &written : arguments) {
        const QString argument = argumentPath(written);
        const QFileInfo info(QDir::current(), argument);
        const FileStatus status =
            argument.isEmpty() ? FileStatus{} : fileStatus(info.absoluteFilePath());
        if (!(status.isFile || status.isDir)) {
            others.append(argument);
        } else if (!path) {
            path = info;
            isFolder = status.isDir;
        }
    }
    CommandLineItems items = parseCommandLine(others.join(' '));
    if (!path)
        return items;
    items.given = true;
    if (isFolder) {
        items.folder = cleanFolderPath(path->absoluteFilePath());
    } else {
        items.folder = cleanFolderPath(path->absolutePath());
        items.file = path->fileName();
        items.listPosition.reset();
    }
    return items;
}

void Form1::ApplyCommandLine(const CommandLineItems &items)
{
    if (items.set) {
        Option1_MouseDown(*items.set - 1);
        Option1[*items.set - 1]->setValue(true);
    }
    QString folder = items.folder;
    if (!isUsableFolder(folder))
        folder = folder.trimmed();
    if (isUsableFolder(folder))
        openFolder(folder);
    if (items.pause) {
        IntT->setText(QString::number(*items.pause));
        (void)IntS->setValue(61 - *items.pause);
    }
    const std::pair<std::optional<int>, CheckBox *> boxes[] = {
        {items.showName, ShowFN}, {items.loop, LoopC}, {items.mute, MUTE}, {items.music, Musik}};
    for (const auto &[value, box] : boxes)
        if (value)
            box->setValue(*value);
    if (items.listPosition && *items.listPosition < File1->ListCount()) {
        ListPos = *items.listPosition;
        File1->setListIndex(ListPos);
    }
    if (!items.file.isEmpty())
        for (int i = 0; i < File1->ListCount(); ++i)
            if (File1->List(i) == items.file) {
                ListPos = i;
                File1->setListIndex(i);
                break;
            }
}

QString BuildParameterItems()
{
    const Form1 &form = Form1::instance();
    QString items = " P=" + form.IntT->Text() + " D=" + QString::number(form.ShowFN->Value()) +
                    " E=" + QString::number(form.LoopC->Value()) +
                    " V=" + QString::number(form.MUTE->Value()) +
                    " M=" + QString::number(form.Musik->Value());
    for (int i = 0; i < 4; ++i)
        if (form.Option1[i]->Value())
            items += " S=" + QString::number(i + 1);
    return items;
}

QString BuildParams()
{
    return Form1::instance().Dir1->Path() + BuildParameterItems();
}
