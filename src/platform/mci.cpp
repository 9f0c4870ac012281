#include "platform/mci.h"

#include <QUrl>

namespace {
MciRecorder *g_recorder = nullptr;
}

// FIXME: the libmpv engine is not written yet; without a recorder every command fails.
int mciSendString(const QString &command, QString *reply)
{
    if (g_recorder)
        return g_recorder->record(command, reply);
    if (reply)
        reply->clear();
    return 1;
}

QString shortPath(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

MciRecorder::MciRecorder()
{
    g_recorder = this;
}

MciRecorder::~MciRecorder()
{
    g_recorder = nullptr;
}

void MciRecorder::setReply(const QString &command, const QString &reply)
{
    m_replies.insert(command, reply);
}

int MciRecorder::record(const QString &command, QString *reply)
{
    m_commands.append(command);
    if (reply)
        *reply = m_replies.value(command);
    return 0;
}
