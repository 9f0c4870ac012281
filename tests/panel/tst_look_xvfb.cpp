// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X server under a desktop's dark theme (the GTK platform theme with
// Adwaita's dark variant): the panel looks exactly as it does without any theme.

#include "support/fixtures.h"
#include "support/xwindows.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class LookXvfbTest : public QObject
{
    Q_OBJECT
private slots:
    void panelIgnoresDarkTheme();

private:
    // The panel as the program shows it with the environment `extra`, saved as `name`.
    QImage panelWith(const QString &name, const QList<std::pair<QString, QString>> &extra);

    QTemporaryDir home;
    QString folder;
};

QImage LookXvfbTest::panelWith(const QString &name, const QList<std::pair<QString, QString>> &extra)
{
    movePointer(QPoint(5, 5));
    QProcess program;
    if (!startProgram(program, FOTOREEL_BINARY, home.path(), {folder}, extra))
        return {};
    QRect panel;
    const QString window = waitForPanel(&panel);
    // The preview is drawn once the file list is read.
    QThread::msleep(1000);
    const QImage shot = window.isEmpty() ? QImage() : screenshot(name).copy(panel);
    stopProgram(program);
    shot.save(QDir::temp().filePath(name));
    return shot;
}

void LookXvfbTest::panelIgnoresDarkTheme()
{
    const QString plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platformthemes/libqgtk3.so";
    QVERIFY2(QFileInfo::exists(plugin), "the GTK platform theme is not installed");
    folder = makeColourFolder(home.path(), std::array{QColor(Qt::red), QColor(Qt::blue)});
    QVERIFY(!folder.isEmpty());
    for (const char *sub : {"a", "b", "c", "d", "e", "f", "g"})
        QVERIFY(QDir(folder).mkdir(sub));
    const QImage plain = panelWith("look-plain.png", {{"QT_QPA_PLATFORMTHEME", ""}});
    const QImage dark = panelWith(
        "look-dark.png", {{"QT_QPA_PLATFORMTHEME", "gtk3"}, {"GTK_THEME", "Adwaita:dark"}});
    QVERIFY(!plain.isNull() && !dark.isNull());
    QCOMPARE(dark.size(), plain.size());
    int differing = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            differing += !nearColour(plain.pixelColor(x, y), dark.pixelColor(x, y), 8);
    QVERIFY2(differing == 0, qPrintable(QString("%1 pixels differ, see %2")
                                            .arg(differing)
                                            .arg(QDir::temp().filePath("look-dark.png"))));
}

QTEST_MAIN(LookXvfbTest)
#include "tst_look_xvfb.moc"
