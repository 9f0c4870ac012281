#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

// FIXME: the holder process is not written yet; the text lives only as long as the program.
bool setLastingClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    return true;
}

std::optional<int> runClipboardHolderIfRequested()
{
    return std::nullopt;
}
