#pragma once

// FIXME: temporary declarations of platform services that are still being written
// (screen, process, tray). Each block is replaced by the real header of
// src/platform/ as soon as it is merged, and this file is deleted with pending_platform.cpp.

#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QScreen;
class QWidget;

// screen.h
[[nodiscard]] double TwipsPerPixelX();
[[nodiscard]] double TwipsPerPixelY();
[[nodiscard]] QSize primaryScreenPixels();
[[nodiscard]] QScreen *secondScreen();
[[nodiscard]] int twipsToPixelsX(double twips);
[[nodiscard]] int twipsToPixelsY(double twips);
[[nodiscard]] double pixelsToTwipsX(int pixels);
[[nodiscard]] double pixelsToTwipsY(int pixels);
void placeTwips(QWidget *widget, double left, double top, double width, double height);

// process.h
[[nodiscard]] QString programFilePath();
void restartProgram(const QString &parameters);
void endProcess(int code = 0);
class ProcessRecorder
{
public:
    ProcessRecorder();
    ~ProcessRecorder();
    ProcessRecorder(const ProcessRecorder &) = delete;
    ProcessRecorder &operator=(const ProcessRecorder &) = delete;
    [[nodiscard]] const QStringList &restarts() const { return m_restarts; }
    [[nodiscard]] const QList<int> &ends() const { return m_ends; }
    void clear()
    {
        m_restarts.clear();
        m_ends.clear();
    }
    QStringList m_restarts;
    QList<int> m_ends;
};

// tray.h
void showTrayIcon(QWidget *window, const QIcon &icon, const QString &tip);
void hideTrayIcon();

#include "platform/files.h"
#include "platform/profile.h"
