// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard and screen readers: every control of the panel, the overview with its music panel
// and enlarged view, the settings dialog, the export dialog and the file properties are named
// through QAccessible; the picture buttons and the quit image take the focus and are pressed
// by Space and Return; Tab reaches the set buttons while none is chosen; the captions'
// mnemonics differ and work.

#include "edit/form3.h"
#include "overview/exportdialog.h"
#include "overview/form2.h"
#include "platform/profile.h"
#include "platform/properties.h"
#include "support/form1fixture.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeySequence>

namespace {

// The name a screen reader gets. On Linux Qt gives a combo box's current entry as its name
// and the control's own name through its relations.
QString accessibleName(QWidget *control)
{
    if (qobject_cast<QComboBox *>(control))
        return control->accessibleName();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QString();
}

QAccessible::Role accessibleRole(QWidget *control)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    return face ? face->role() : QAccessible::NoRole;
}

// The controls of a window a user works: buttons, boxes, lists, fields, sliders and frames,
// without the parts of composite controls (a list's scroll bars, a combo box's list); those
// hidden for now (the music panel, the enlarged view's bar) too, unless `shownOnly`.
QList<QWidget *> controlsOf(QWidget *window, bool shownOnly = false)
{
    QList<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const bool kind =
            qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget) ||
            qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractItemView *>(widget) ||
            qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QGroupBox *>(widget);
        bool part = widget->window() != window->window() || (shownOnly && widget->isHidden());
        for (QWidget *up = widget->parentWidget(); up && up != window && !part;
             up = up->parentWidget())
            part = qobject_cast<QAbstractScrollArea *>(up) || qobject_cast<QComboBox *>(up);
        if (kind && !part)
            controls.append(widget);
    }
    return controls;
}

} // namespace

class AccessTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void panelNames_data();
    void panelNames();
    void everyControlNamed();
    void tabReachesButtons();
    void spaceAndReturnPress_data();
    void spaceAndReturnPress();
    void mnemonicsDiffer();
    void mnemonicsWork();

private:
    QWidget *panelControl(const QString &member);
    std::unique_ptr<Form1Fixture> f;
    QString folder;
};

void AccessTest::initTestCase()
{
    f = std::make_unique<Form1Fixture>();
    folder = f->makePictures(2);
    QVERIFY(!folder.isEmpty());
    const QString ini = f->appDir.filePath("Fotoreel.ini");
    QVERIFY(WritePrivateProfileString("Set2", "Dir", folder, ini));
    QVERIFY(WritePrivateProfileString("Set2", "Delay", "9", ini));
    QVERIFY(WritePrivateProfileString("Set3", "Dir", folder, ini));
    QVERIFY(WritePrivateProfileString("Set3", "Delay", "12", ini));
}

QWidget *AccessTest::panelControl(const QString &member)
{
    Form1 &form = Form1::instance();
    const QHash<QString, QWidget *> controls = {
        {"Drive1", form.Drive1},
        {"Dir1", form.Dir1},
        {"File1", form.File1},
        {"Typ(0)", form.Typ[0]},
        {"Typ(1)", form.Typ[1]},
        {"Typ(2)", form.Typ[2]},
        {"IntS", form.IntS},
        {"IntT", form.IntT},
        {"Label2", form.Label2},
        {"Check1", form.Check1},
        {"ShowFN", form.ShowFN},
        {"LoopC", form.LoopC},
        {"MUTE", form.MUTE},
        {"Musik", form.Musik},
        {"Screen2", form.Screen2},
        {"Help", form.Help},
        {"CTRL", form.CTRL},
        {"Start", form.Start},
        {"Run", form.Run},
        {"Frame1", form.Frame1},
        {"Option1(0)", form.Option1[0]},
        {"Option1(3)", form.Option1[3]},
        {"SAVE", form.SAVE},
        {"ENDE", form.ENDE},
        {"Pic2", form.Pic2},
        {"Pic3", form.Pic3},
    };
    return controls.value(member);
}

// Columns: the control and the name a screen reader gets for it.
void AccessTest::panelNames_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("name");
    const std::pair<const char *, const char *> rows[] = {
        {"Drive1", "Laufwerk"},
        {"Dir1", "Ordner"},
        {"File1", "Bilder"},
        {"Typ(0)", "alle"},
        {"Typ(1)", "jpg"},
        {"Typ(2)", "mpg"},
        {"IntS", "Pausenzeit"},
        {"IntT", "Pausenzeit"},
        {"Label2", "Sek"},
        {"Check1", "Effekte"},
        {"ShowFN", "Datum"},
        {"LoopC", "Endlos"},
        {"MUTE", "Video-Ton"},
        {"Musik", "Musik"},
        {"Screen2", "Diashow auf 2. Schirm starten"},
        {"Help", "Info"},
        {"CTRL", "Übersicht / beearbeiten"},
        {"Start", "Load"},
        {"Run", "Run"},
        {"Frame1", "Set"},
        {"Option1(0)", "1"},
        {"Option1(3)", "4"},
        {"SAVE", "Einstellungen speichern"},
        {"ENDE", "Programm beenden"},
        {"Pic2", "Vorschau"},
        {"Pic3", "Fotoreel"},
    };
    for (const auto &[member, name] : rows)
        QTest::newRow(member) << QString(member) << QString::fromUtf8(name);
}

void AccessTest::panelNames()
{
    QFETCH(QString, member);
    QFETCH(QString, name);
    f->load(folder + " P=5");
    QWidget *control = panelControl(member);
    QVERIFY(control);
    QCOMPARE(accessibleName(control), name);
}

void AccessTest::everyControlNamed()
{
    Form1 &panel = f->load(folder + " P=5");
    Form2 &overview = Form2::instance();
    Form3 &edit = Form3::instance();
    ExportDialog exporting(QDir::temp().filePath("Bilder.mp4"), nullptr);
    VideoChoicesDialog choices({}, {2560, 1440}, 60000, nullptr);
    std::unique_ptr<QDialog> properties(createFilePropertiesDialog(folder + "/1.jpg", nullptr));
    properties->setAttribute(Qt::WA_DeleteOnClose, false);
    // The panel's hidden controls belong to the show and are never shown on it.
    const std::tuple<const char *, QWidget *, bool> windows[] = {
        {"panel", panel.Label2->parentWidget(), true},
        {"overview", &overview, false},
        {"settings dialog", &edit, false},
        {"export dialog", &exporting, false},
        {"video choices", &choices, false},
        {"file properties", properties.get(), false},
    };
    for (const auto &[window, widget, shownOnly] : windows) {
        const QList<QWidget *> controls = controlsOf(widget, shownOnly);
        QVERIFY2(!controls.isEmpty(), window);
        for (QWidget *control : controls) {
            // The enlarged view's bar background and its information field, which is named
            // by the text it shows.
            if (control == overview.Command[4] || control == overview.Command[5])
                continue;
            const QString what =
                QString("%1: %2 %3")
                    .arg(window, control->metaObject()->className(), control->objectName());
            QVERIFY2(!accessibleName(control).isEmpty(), qPrintable(what));
            QVERIFY2(accessibleRole(control) != QAccessible::NoRole, qPrintable(what));
        }
    }
    // The enlarged view's sound button follows its state.
    overview.Ton->click();
    QCOMPARE(accessibleName(overview.Ton), overview.Ton->toolTip());
}

void AccessTest::tabReachesButtons()
{
    Form1 &form = f->load(folder + " P=5");
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (OptionButton *button : std::as_const(form.Option1))
        QVERIFY2(!button->Value(), "a set is chosen");
    form.IntT->setFocus();
    QSet<QWidget *> reached;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    const QList<QWidget *> wanted = {
        form.Option1[0], form.Option1[1], form.Option1[2], form.Option1[3], form.CTRL,
        form.SAVE,       form.ENDE,       form.Help,       form.Check1,     form.Typ[0]};
    for (QWidget *button : wanted)
        QVERIFY2(reached.contains(button), qPrintable(accessibleName(button)));
}

// Columns: the key that presses a focused button.
void AccessTest::spaceAndReturnPress_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void AccessTest::spaceAndReturnPress()
{
    QFETCH(int, key);
    Form1 &form = f->load(folder + " P=5");
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.SAVE->setFocus();
    QTest::keyClick(form.windowHandle(), Qt::Key(key));
    QTRY_COMPARE(f->beeps, 1);
    QVERIFY(!GetPrivateProfileString("Set1", "Dir", "", 4096, f->appDir.filePath("Fotoreel.ini"))
                 .isEmpty());
    form.ENDE->setFocus();
    QCOMPARE(QApplication::focusWidget(), form.ENDE);
    QTest::keyClick(form.windowHandle(), Qt::Key(key));
    QTRY_VERIFY(f->process.ended());
}

void AccessTest::mnemonicsDiffer()
{
    Form1 &form = f->load(folder + " P=5");
    QHash<QKeyCombination, QString> taken;
    QList<QWidget *> captioned = controlsOf(form.Label2->parentWidget(), true);
    captioned.append(form.Label2);
    for (QWidget *control : std::as_const(captioned)) {
        const QString caption =
            control->property("text").toString() + control->property("title").toString();
        const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
        if (mnemonic.isEmpty())
            continue;
        const QString other = taken.value(mnemonic[0]);
        QVERIFY2(other.isEmpty(), qPrintable(caption + " and " + other));
        taken.insert(mnemonic[0], caption);
    }
    for (const char *caption : {"&Sek", "&Effekte", "&Datum", "E&ndlos", "&Video-Ton", "&Musik",
                                "&alle", "&jpg", "m&pg", "Se&t", "&1", "&4", "&Load", "&Run"})
        QVERIFY2(taken.value(QKeySequence::mnemonic(caption)[0]) == caption, caption);
    QCOMPARE(form.Label2->buddy(), form.IntT);
}

void AccessTest::mnemonicsWork()
{
    Form1 &form = f->load(folder + " P=5");
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const int loop = form.LoopC->Value();
    QTest::keyClick(form.windowHandle(), Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(form.LoopC->Value(), 1 - loop);
    QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), form.IntT);
    // A set button's mnemonic and Space on a focused set button load the set, as a click does.
    QTest::keyClick(form.windowHandle(), Qt::Key_2, Qt::AltModifier);
    QTRY_COMPARE(SetName, QString("Set2"));
    QTRY_VERIFY(form.Option1[1]->Value());
    QCOMPARE(form.IntT->Text(), QString("9"));
    form.Option1[2]->setFocus();
    QTest::keyClick(form.windowHandle(), Qt::Key_Space);
    QCOMPARE(SetName, QString("Set3"));
    QVERIFY(form.Option1[2]->Value());
    QCOMPARE(form.IntT->Text(), QString("12"));
}

QTEST_MAIN(AccessTest)
#include "tst_access.moc"
