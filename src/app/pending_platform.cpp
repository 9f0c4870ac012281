// FIXME: temporary stand-ins for platform services that are still being written. They do
// just enough for the program to link and run; delete each part when the real one is merged.

#include "app/pending_platform.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace {
// Set while a ProcessRecorder exists. restartProgram and endProcess then append to it and return
// instead of touching the real process. There is room for one recorder at a time.
ProcessRecorder *g_processRecorder = nullptr;
QSystemTrayIcon *g_tray = nullptr;
// Without a primary screen 96 is used, so the twips conversions still have a divisor. The
// horizontal value serves both axes.
double dpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}
} // namespace

// An inch has 1440 twips, so 96 dpi gives 15 twips per pixel.
double TwipsPerPixelX() { return 1440.0 / dpi(); }
double TwipsPerPixelY() { return 1440.0 / dpi(); }
QSize primaryScreenPixels()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}
QScreen *secondScreen()
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            return screen;
    return nullptr;
}
// Rounds to the nearest pixel, so a round trip is not exact: at 15 twips per pixel, 100 twips
// become 7 pixels, and those convert back to 105.
int twipsToPixelsX(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixelX())); }
int twipsToPixelsY(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixelY())); }
double pixelsToTwipsX(int pixels) { return pixels * TwipsPerPixelX(); }
double pixelsToTwipsY(int pixels) { return pixels * TwipsPerPixelY(); }
void placeTwips(QWidget *widget, double left, double top, double width, double height)
{
    widget->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width),
                        twipsToPixelsY(height));
}

QString programFilePath() { return QCoreApplication::applicationFilePath(); }
ProcessRecorder::ProcessRecorder() { g_processRecorder = this; }
ProcessRecorder::~ProcessRecorder() { g_processRecorder = nullptr; }
void restartProgram(const QString &parameters)
{
    // While recording, control returns to the caller, so the code after the call runs too.
    if (g_processRecorder) {
        g_processRecorder->m_restarts.append(parameters);
        return;
    }
    // The whole parameter text is passed as one argument; its spaces do not split it.
    QProcess::startDetached(programFilePath(), {parameters});
    endProcess(0);
}
void endProcess(int code)
{
    if (g_processRecorder) {
        g_processRecorder->m_ends.append(code);
        return;
    }
    std::exit(code);
}

void showTrayIcon(QWidget *window, const QIcon &icon, const QString &tip)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // The icon and the parent window count on the first call only; later calls change just the
    // tip.
    if (!g_tray)
        g_tray = new QSystemTrayIcon(icon, window);
    g_tray->setToolTip(tip);
    g_tray->show();
}
void hideTrayIcon()
{
    if (g_tray)
        g_tray->hide();
}
