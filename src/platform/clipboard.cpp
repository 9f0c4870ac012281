// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clipboard.h"

#include "platform/events.h"
#include "platform/process.h"
#include "platform/screen.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <functional>

#include <sys/mman.h>
#include <unistd.h>

namespace {

const QString HolderArgument = QLatin1String(ClipboardHolderOption);

QString g_holderProgram;
qint64 g_holderPid = 0;
int g_copyWaitMs = -1;

// A text on offer that tells when it is first read: on Wayland, by the desktop's clipboard
// manager, which keeps a copy once the offer's process has ended.
class OfferedText : public QMimeData
{
public:
    explicit OfferedText(const QString &text) { setText(text); }
    [[nodiscard]] bool wasRead() const { return m_read; }
    void onRead(std::function<void()> reader) { m_onRead = std::move(reader); }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        m_read = true;
        if (m_onRead)
            m_onRead();
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    mutable bool m_read = false;
    std::function<void()> m_onRead;
};

int copyWaitMs()
{
    if (g_copyWaitMs >= 0)
        return g_copyWaitMs;
    return isWayland() ? ClipboardCopyWaitMs : 0;
}

// Lets the events run until the text has been read once or `milliseconds` have passed; the
// user's input waits.
void waitForFirstRead(const QPointer<OfferedText> &offered, int milliseconds)
{
    const InputBlocker blocker;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    offered->onRead([&loop] { loop.quit(); });
    if (!offered->wasRead())
        loop.exec();
    if (offered)
        offered->onRead({});
}

// Only on X11 does a holder process both work and matter (see the header). Tests that record
// process starts get none.
bool needsHolder()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !ProcessRecorder::active();
}

// An anonymous in-memory file holding `bytes`, or -1. It is closed on exec, so only the
// process that opens it by name gets it.
int memoryFileWith(const QByteArray &bytes)
{
    const int fd = memfd_create("fotoreel-clipboard", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (n < 0) {
            ::close(fd);
            return -1;
        }
        written += n;
    }
    return fd;
}

// The text travels on the holder's standard input, not on its command line: a command line can
// be read by every user of the machine and is limited in length, and Qt would take a text such
// as "-style" for one of its own options.
bool startHolder(const QString &text)
{
    const int fd = memoryFileWith(text.toUtf8());
    if (fd < 0)
        return false;
    QProcess holder;
    holder.setProgram(g_holderProgram.isEmpty() ? programFilePath() : g_holderProgram);
    holder.setArguments({HolderArgument});
    holder.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(fd));
    // Inherited output would keep whoever reads ours (a terminal, a test runner) waiting for
    // the holder, and its working directory would keep a removable volume busy.
    holder.setStandardOutputFile(QProcess::nullDevice());
    holder.setStandardErrorFile(QProcess::nullDevice());
    holder.setWorkingDirectory(QStringLiteral("/"));
    qint64 pid = 0;
    const bool started = holder.startDetached(&pid);
    ::close(fd);
    if (started)
        g_holderPid = pid;
    return started;
}

int runHolder()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromUtf8(input.readAll()));
    QObject::connect(clipboard, &QClipboard::dataChanged, qApp, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(std::chrono::hours(ClipboardHolderLifetimeHours), qApp,
                       &QCoreApplication::quit);
    return QCoreApplication::exec();
}

} // namespace

bool setLastingClipboardText(const QString &text)
{
    // With a holder, this process leaves the clipboard alone: its own claim could reach the X
    // server after the holder's and end the holder at once.
    if (needsHolder() && startHolder(text))
        return true;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const QPointer<OfferedText> offered = new OfferedText(text);
    clipboard->setMimeData(offered);
    if (const int wait = copyWaitMs(); wait > 0)
        waitForFirstRead(offered, wait);
    return true;
}

std::optional<int> runClipboardHolderIfRequested()
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 || arguments.at(1) != HolderArgument)
        return std::nullopt;
    return runHolder();
}

void setClipboardCopyWait(int milliseconds)
{
    g_copyWaitMs = milliseconds;
}

void setClipboardHolderProgram(const QString &programFile)
{
    g_holderProgram = programFile;
}

qint64 clipboardHolderPid()
{
    return g_holderPid;
}
