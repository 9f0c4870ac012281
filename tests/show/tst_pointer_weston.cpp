// SPDX-License-Identifier: GPL-3.0-or-later
// The show's pointer natively on Wayland, where no program may move the pointer: where the show
// would put it out of the way, it is hidden instead, and a pause still shows it.

#include "support/form1fixture.h"

#include <QGuiApplication>

class PointerWestonTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endScreenHidesThePointerItCannotMove();

private:
    std::unique_ptr<Form1Fixture> f;
    QString folder;
};

void PointerWestonTest::initTestCase()
{
    if (QGuiApplication::platformName() != "wayland")
        QSKIP("needs the compositor of tools/with-weston");
    f = std::make_unique<Form1Fixture>();
    folder = f->makePictures(3);
    QVERIFY(!folder.isEmpty());
}

void PointerWestonTest::endScreenHidesThePointerItCannotMove()
{
    Form1 &form = f->load(folder + " P=5 E=0");
    form.Run_Click();
    QCOMPARE(form.PointerHidden, 1);
    // A left click pauses and shows the pointer where it is.
    QTest::mousePress(form.Pic2, Qt::LeftButton);
    QCOMPARE(form.Paused, 1);
    QCOMPARE(form.PointerHidden, 0);
    // The end screen would move it into the corner, away from "Ende".
    form.ShowPos = 2;
    form.Timer1->fire();
    QCOMPARE(form.ShowEnded, 1);
    QCOMPARE(form.PointerHidden, 1);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
}

QTEST_MAIN(PointerWestonTest)
#include "tst_pointer_weston.moc"
