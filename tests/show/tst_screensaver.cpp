// SPDX-License-Identifier: GPL-3.0-or-later
// The screen saver stays off while a show runs: the show asks the desktop's ScreenSaver
// service for an inhibition, or the desktop portal where that service is missing, and hands it
// back when it returns to the panel. Runs on a private session bus with stand-in services.

#include "show/screensaver.h"
#include "support/form1fixture.h"
#include "support/sessionbus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <atomic>

// The calls a stand-in service received, recorded on its thread and read on the test's.
class CallLog
{
public:
    QStringList calls() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void clear()
    {
        const QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }
    void record(const QString &call)
    {
        const QMutexLocker lock(&m_mutex);
        m_calls << call;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
};

// The stand-in desktop service. It lives on a thread of its own, as a desktop lives in a
// process of its own: the program's calls wait for their replies.
class FakeScreenSaver : public QObject, public CallLog
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<bool> slow = false;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        if (slow)
            QThread::sleep(2);
        record("Inhibit " + application + ": " + reason);
        return 42;
    }
    void UnInhibit(uint cookie) { record("UnInhibit " + QString::number(cookie)); }
};

// The stand-in desktop portal: its Inhibit interface, and the request object each inhibition
// returns, whose Close ends it. Lives on the service thread as the screen saver does.
const char *const RequestPath = "/org/freedesktop/portal/desktop/request/1_7/fotoreel1";

class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    explicit FakePortal(CallLog &log) : m_log(log) {}

public slots:
    QDBusObjectPath Inhibit(const QString &window, uint flags, const QVariantMap &options)
    {
        m_log.record(QString("Inhibit '%1' %2 %3")
                         .arg(window)
                         .arg(flags)
                         .arg(options.value("reason").toString()));
        return QDBusObjectPath(RequestPath);
    }

private:
    CallLog &m_log;
};

class FakeRequest : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    explicit FakeRequest(CallLog &log) : m_log(log) {}

public slots:
    void Close() { m_log.record("Close"); }

private:
    CallLog &m_log;
};

class ScreenSaverTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutServiceNothingHappens();
    void portalWhereScreenSaverIsMissing();
    void showInhibitsThroughPortal();
    void inhibitsOnceAndReleases();
    void showInhibitsUntilPanel();
    void silentDesktopDoesNotHoldUpTheShow();

private:
    void registerService();
    void registerPortal();
    FakeScreenSaver m_fake;
    CallLog m_portalLog;
    FakePortal m_portal{m_portalLog};
    FakeRequest m_request{m_portalLog};
    QThread m_serviceThread;
    QDBusConnection m_desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
};

void ScreenSaverTest::initTestCase()
{
    m_fake.moveToThread(&m_serviceThread);
    m_portal.moveToThread(&m_serviceThread);
    m_request.moveToThread(&m_serviceThread);
    m_serviceThread.start();
}

void ScreenSaverTest::cleanupTestCase()
{
    m_serviceThread.quit();
    m_serviceThread.wait();
}

void ScreenSaverTest::registerService()
{
    QVERIFY(m_desktop.registerObject("/org/freedesktop/ScreenSaver", &m_fake,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(m_desktop.registerService("org.freedesktop.ScreenSaver"));
}

void ScreenSaverTest::registerPortal()
{
    QVERIFY(m_desktop.registerObject("/org/freedesktop/portal/desktop", &m_portal,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(m_desktop.registerObject(RequestPath, &m_request, QDBusConnection::ExportAllSlots));
    QVERIFY(m_desktop.registerService("org.freedesktop.portal.Desktop"));
}

void ScreenSaverTest::withoutServiceNothingHappens()
{
    ScreenSaverInhibitor inhibitor;
    inhibitor.inhibit();
    QVERIFY(!inhibitor.active());
    inhibitor.release();
}

void ScreenSaverTest::portalWhereScreenSaverIsMissing()
{
    registerPortal();
    m_portalLog.clear();
    {
        ScreenSaverInhibitor inhibitor;
        inhibitor.inhibit();
        inhibitor.inhibit();
        QVERIFY(inhibitor.active());
        QCOMPARE(m_portalLog.calls(), QStringList{"Inhibit '' 8 Diashow läuft"});
        inhibitor.release();
        QVERIFY(!inhibitor.active());
        QTRY_COMPARE(m_portalLog.calls(), (QStringList{"Inhibit '' 8 Diashow läuft", "Close"}));
    }
    QTest::qWait(20);
    QCOMPARE(m_portalLog.calls().size(), 2); // closed once, not again on destruction
}

void ScreenSaverTest::showInhibitsThroughPortal()
{
    m_portalLog.clear();
    Form1Fixture f;
    const QString folder = f.makePictures(2);
    Form1 &form = f.load(folder + " P=5");
    form.Run_Click();
    QTRY_COMPARE(m_portalLog.calls(), QStringList{"Inhibit '' 8 Diashow läuft"});
    form.StopShow();
    QTRY_COMPARE(m_portalLog.calls(), (QStringList{"Inhibit '' 8 Diashow läuft", "Close"}));
}

void ScreenSaverTest::inhibitsOnceAndReleases()
{
    registerService();
    m_fake.clear();
    m_portalLog.clear();
    {
        ScreenSaverInhibitor inhibitor;
        inhibitor.inhibit();
        inhibitor.inhibit();
        QVERIFY(inhibitor.active());
        QTRY_COMPARE(m_fake.calls(), QStringList{"Inhibit fotoreel: Diashow läuft"});
        inhibitor.release();
        QVERIFY(!inhibitor.active());
        QTRY_COMPARE(m_fake.calls().size(), 2);
        QCOMPARE(m_fake.calls()[1], QString("UnInhibit 42"));
    }
    QTest::qWait(20);
    QCOMPARE(m_fake.calls().size(), 2); // released once, not again on destruction
    // The ScreenSaver service answered: the portal was not asked.
    QCOMPARE(m_portalLog.calls(), QStringList());
}

void ScreenSaverTest::showInhibitsUntilPanel()
{
    m_fake.clear();
    Form1Fixture f;
    const QString folder = f.makePictures(2);
    Form1 &form = f.load(folder + " P=5");
    form.Run_Click();
    QTRY_COMPARE(m_fake.calls(), QStringList{"Inhibit fotoreel: Diashow läuft"});
    form.StopShow();
    QTRY_COMPARE(m_fake.calls().size(), 2);
    QCOMPARE(m_fake.calls()[1], QString("UnInhibit 42"));
}

void ScreenSaverTest::silentDesktopDoesNotHoldUpTheShow()
{
    m_fake.slow = true;
    ScreenSaverInhibitor inhibitor;
    QElapsedTimer clock;
    clock.start();
    inhibitor.inhibit();
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!inhibitor.active());
}

int main(int argc, char *argv[])
{
    PrivateSessionBus bus;
    if (!bus.isRunning())
        return 1;
    QApplication app(argc, argv);
    ScreenSaverTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screensaver.moc"
