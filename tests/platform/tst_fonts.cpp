// SPDX-License-Identifier: GPL-3.0-or-later
// The font families the forms name resolve to the free fonts installed with the program.

#include "platform/fonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>

// Checks that fonts requested by the designed family names are matched to the expected free
// families; initTestCase installs the substitutions first, since QTest runs it once before the
// rows.
class FontsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutions(); }
    void familiesResolve_data();
    void familiesResolve();
};

void FontsTest::familiesResolve_data()
{
    QTest::addColumn<QString>("designed");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("Comic Sans MS") << "Comic Sans MS" << "Comic Neue";
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << "Liberation Sans";
    QTest::newRow("Arial") << "Arial" << "Liberation Sans";
}

void FontsTest::familiesResolve()
{
    QFETCH(QString, designed);
    QFETCH(QString, resolved);
    QFont font(designed, 18, QFont::Bold);
    // QFontInfo gives the family really matched; QFont::family() would only hand back the
    // requested name.
    QCOMPARE(QFontInfo(font).family(), resolved);
}

QTEST_MAIN(FontsTest)
#include "tst_fonts.moc"
