// The screen saver stays off while a show runs: the show asks the desktop's ScreenSaver
// service for an inhibition and hands it back when it returns to the panel. Runs on a private
// session bus with a stand-in service.

#include "show/screensaver.h"
#include "support/form1fixture.h"
#include "support/sessionbus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>

#include <atomic>

// The stand-in desktop service. It lives on a thread of its own, as a desktop lives in a
// process of its own: the program's calls wait for their replies.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<bool> slow = false;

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

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        if (slow)
            QThread::sleep(2);
        record("Inhibit " + application + ": " + reason);
        return 42;
    }
    void UnInhibit(uint cookie) { record("UnInhibit " + QString::number(cookie)); }

private:
    void record(const QString &call)
    {
        const QMutexLocker lock(&m_mutex);
        m_calls << call;
    }
    mutable QMutex m_mutex;
    QStringList m_calls;
};

class ScreenSaverTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutServiceNothingHappens();
    void inhibitsOnceAndReleases();
    void showInhibitsUntilPanel();
    void silentDesktopDoesNotHoldUpTheShow();

private:
    void registerService();
    FakeScreenSaver m_fake;
    QThread m_serviceThread;
    QDBusConnection m_desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
};

void ScreenSaverTest::initTestCase()
{
    m_fake.moveToThread(&m_serviceThread);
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

void ScreenSaverTest::withoutServiceNothingHappens()
{
    ScreenSaverInhibitor inhibitor;
    inhibitor.inhibit();
    QVERIFY(!inhibitor.active());
    inhibitor.release();
}

void ScreenSaverTest::inhibitsOnceAndReleases()
{
    registerService();
    m_fake.clear();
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
