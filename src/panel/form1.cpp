// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/form1.h"

#include "app/module1.h"
#include "app/options.h"
#include "edit/form3.h"
#include "meta/settingstext.h"
#include "panel/artwork.h"
#include "platform/access.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "show/screensaver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

Form1 &Form1::instance()
{
    // Parented to nothing and never deleted before the process ends: handlers up the stack
    // may use it until the very last moment.
    static auto *form = new Form1;
    return *form;
}

Form1::Form1() : m_screenSaver(std::make_unique<ScreenSaverInhibitor>())
{
    setWindowTitle("Fotoreel");
    setWindowIcon(programIcon());
    Timer1 = new Timer(this);
    Timer2 = new Timer(this);
    Timer3 = new Timer(this);
    Timer4 = new Timer(this);
    Timer5 = new Timer(this);
    Timer1->onTick([this] { Timer1_Timer(); });
    Timer2->onTick([this] { Timer2_Timer(); });
    Timer3->onTick([this] { Timer3_Timer(); });
    Timer4->onTick([this] { Timer4_Timer(); });
    Timer5->onTick([this] { Timer5_Timer(); });
    resetTimers();
    qApp->installEventFilter(this);
    buildControls();
}

Form1::~Form1() = default;

void Form1::resetTimers()
{
    const std::pair<Timer *, int> design[] = {
        {Timer1, 10000}, {Timer2, 10}, {Timer3, 4000}, {Timer4, 0}, {Timer5, 2000}};
    for (const auto &[timer, interval] : design) {
        timer->setEnabled(false);
        timer->setInterval(interval);
    }
}

void Form1::buildControls()
{
    auto *surface = new PanelSurface(this);
    surface->setGeometry(rect());
    m_surface = surface;
    buildPanelControls(surface);
    buildShowControls(surface);
    connectHandlers();
    nameControlsForAccess(surface);
    surface->show();
}

void Form1::Reload()
{
    leaveShowWindow();
    if (m_surface) {
        m_surface->hide();
        m_surface->deleteLater();
    }
    ++m_generation;
    m_leaving = false;
    resetTimers();
    buildControls();
    Form_Load();
}

bool Form1::letEventsRun(quint64 generation)
{
    DoEvents();
    return isCurrent(generation);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    if (m_surface)
        m_surface->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Closing the window from the desktop ends the program as the quit image does.
    event->ignore();
    QuitProgram();
}

bool Form1::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    if (event->type() == QEvent::Show && m_previewStale) {
        m_previewStale = false;
        // After the window has shown, as a click on the selected file would.
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && Start->isVisible() && File1->ListIndex() >= 0)
                File1_Click();
        });
    }
    return QWidget::event(event);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(watched, static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return handleMouse(watched, event);
    default:
        return false;
    }
}

void Form1::Form_Load()
{
    MusicVolume = 200;
    const CommandLineItems parameters = readArguments(CommandLineArguments());
    MakePanelRegion();
    ShowPos = 0;
    show();
    DoEvents();

    EditorPath = GetPrivateProfileString("Prog", "Name", "/usr/bin/gimp", 4096, SettingsFile());
    if (!EditorPath.isEmpty() && QFileInfo(EditorPath).isFile())
        Form3::instance().setEditor(EditorPath);
    else
        EditorPath.clear();

    if (parameters.given) {
        ApplyCommandLine(parameters);
    } else {
        LoadSettingsSet();
        const int n = SetName.right(1).toInt();
        if (n >= 1 && n <= 4)
            Option1[n - 1]->setValue(true);
    }
    // A folder the command line names but that cannot be opened (mistyped, or gone with its
    // stick): the panel goes on with the set's folder, and says so once.
    const QString unusable = unusableFolder(parameters);
    if (!unusable.isEmpty() && !isUsableFolder(Dir1->Path())) {
        const QString setFolder = GetPrivateProfileString(SetName, "Dir", "", 4096, SettingsFile());
        if (isUsableFolder(setFolder))
            openFolder(setFolder);
    }
    // Neither the command line nor the set gave a folder that can be used ("R=1" alone, a
    // folder that is gone): the panel opens the default folder rather than an empty list.
    if (!isUsableFolder(Dir1->Path()))
        openFolder(DefaultFolder());
    for (int i = 1; i <= 4; ++i) {
        const QString folder =
            GetPrivateProfileString("Set" + QString::number(i), "Dir", "", 4096, SettingsFile());
        Option1[i - 1]->setToolTip(displayName(FileTitle(folder)));
    }
    AddTrayIcon();
    CTRL->setEnabled(true);
    Screen2->setValue(SecondScreen);
    if (m_firstLoad && !unusable.isEmpty()) {
        const QString message = unusableFolderMessage(unusable, Dir1->Path());
        print(stderr, "fotoreel: " + message + "\n");
        (void)MsgBox(message, vbExclamation, " Ordner öffnen");
    }
    // The show starts at once only when the program starts: after a show the user returns
    // to the panel, not into the next show.
    const bool runNow = m_firstLoad && parameters.run;
    m_firstLoad = false;
    if (runNow)
        Run_Click();
}

void Form1::Form_Activate()
{
    UpdateFileCount();
    SwitchPointer(1);
}
