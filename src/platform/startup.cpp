#include "platform/startup.h"

#include <QByteArray>
#include <QtGlobal>

void prepareProcess()
{
    if (!qEnvironmentVariableIsSet("QT_NO_FAST_MOVE"))
        qputenv("QT_NO_FAST_MOVE", QByteArray("1"));
}
