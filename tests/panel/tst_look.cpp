// SPDX-License-Identifier: GPL-3.0-or-later
// The panel keeps its own look under any desktop theme: with a dark palette (also one given to
// single kinds of controls, as themes do), large theme fonts and the desktop's icon theme every
// caption stays dark on the light panel, the lists stay light, and the folder list shows as
// many folder lines as without the theme. The edit window's settings dialog and the export
// dialog keep their dark captions too.

#include "edit/form3.h"
#include "overview/exportdialog.h"
#include "platform/look.h"
#include "support/form1fixture.h"

#include <QApplication>
#include <QIcon>
#include <QStyleOptionButton>

namespace {

// A dark theme as a desktop gives it: light text on dark faces, for the application and for
// the kinds of controls a theme sets apart.
QPalette darkPalette()
{
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x24, 0x24, 0x24));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        dark.setColor(role, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::ToolTipBase, QColor(0x10, 0x10, 0x10));
    return dark;
}

void useDarkTheme(bool largeFonts)
{
    const QPalette dark = darkPalette();
    QApplication::setPalette(dark);
    for (const char *kind : {"QAbstractButton", "QCheckBox", "QRadioButton", "QLabel",
                             "QAbstractItemView", "QGroupBox", "QLineEdit"})
        QApplication::setPalette(dark, kind);
    if (!largeFonts)
        return;
    QFont large("Liberation Sans");
    large.setPointSize(14);
    QApplication::setFont(large);
    for (const char *kind : {"QAbstractItemView", "QCheckBox", "QRadioButton", "QLabel"})
        QApplication::setFont(large, kind);
    // The desktop's icon theme, where it is installed.
    QIcon::setThemeName("Adwaita");
}

double lightness(QRgb pixel)
{
    return 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
}

// How many pixels of the control's caption are darker than its face by at least half the scale
// of lightness: the text itself, for a readable caption (all the program's faces are light).
int captionPixels(QWidget *control)
{
    const QImage image = control->grab().toImage();
    QRect caption = image.rect();
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        const bool radio = qobject_cast<QRadioButton *>(control) != nullptr;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        caption = control->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, control);
    } else if (qobject_cast<QGroupBox *>(control)) {
        caption.setHeight(control->fontMetrics().height());
    }
    const double face = lightness(control->palette().color(control->backgroundRole()).rgb());
    int count = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x)
            if (image.rect().contains(x, y) && face - lightness(image.pixel(x, y)) >= 128)
                ++count;
    return count;
}

// How many rows of the list lie wholly inside its visible area.
int visibleRows(const QListWidget *list)
{
    int rows = 0;
    for (int row = 0; row < list->count(); ++row)
        rows += list->viewport()->rect().contains(list->visualItemRect(list->item(row)));
    return rows;
}

} // namespace

class LookTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void underTheme_data();
    void underTheme();
    void dialogsUnderDarkTheme();

private:
    std::unique_ptr<Form1Fixture> f;
    QString folder;
    int lightRows = 0;
};

void LookTest::initTestCase()
{
    useProgramLook();
    f = std::make_unique<Form1Fixture>();
    folder = f->makePictures(3);
    QVERIFY(!folder.isEmpty());
    for (const char *name : {"a", "b", "c", "d", "e", "f", "g", "h"})
        QVERIFY(QDir(folder).mkdir(name));
    // The reference: the folder lines shown without any theme.
    Form1 &form = f->load(folder + " P=5");
    form.show();
    lightRows = visibleRows(form.Dir1);
    QVERIFY2(lightRows >= 5, qPrintable(QString::number(lightRows)));
}

// Columns: whether the theme gives large fonts and its icon theme as well as its dark colours.
// The rows run in this order: each adds to the theme of the one before.
void LookTest::underTheme_data()
{
    QTest::addColumn<bool>("largeFonts");
    QTest::newRow("dark palette") << false;
    QTest::newRow("dark palette, large fonts and theme icons") << true;
}

void LookTest::underTheme()
{
    QFETCH(bool, largeFonts);
    useDarkTheme(largeFonts);
    Form1 &form = f->load(folder + " P=5");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget *const captions[] = {form.Label2,     form.Check1,     form.ShowFN,    form.LoopC,
                                 form.MUTE,       form.Musik,      form.Screen2,   form.Typ[0],
                                 form.Typ[1],     form.Typ[2],     form.Frame1,    form.Option1[0],
                                 form.Option1[1], form.Option1[2], form.Option1[3]};
    for (QWidget *control : captions) {
        const QString caption =
            control->property("text").toString() + control->property("title").toString();
        const int pixels = captionPixels(control);
        QVERIFY2(pixels >= 8,
                 qPrintable(caption + ": " + QString::number(pixels) + " dark text pixels"));
    }
    for (QListWidget *list :
         {static_cast<QListWidget *>(form.Dir1), static_cast<QListWidget *>(form.File1)}) {
        const QImage image = list->viewport()->grab().toImage();
        const QRgb empty = image.pixel(image.width() / 2, image.height() - 3);
        QVERIFY2(lightness(empty) > 200, qPrintable(list->toolTip()));
    }
    QCOMPARE(visibleRows(form.Dir1), lightRows);
    QCOMPARE(visibleRows(form.File1), 3);
}

// The dark theme of the last row above is still in force.
void LookTest::dialogsUnderDarkTheme()
{
    Form3 &edit = Form3::instance();
    edit.show();
    ExportDialog exporting(QDir::temp().filePath("Bilder.mp4"), nullptr);
    exporting.show();
    QVERIFY(QTest::qWaitForWindowExposed(&exporting));
    QWidget *const captions[] = {edit.Label3,      edit.Label4,        edit.Check1,
                                 exporting.Status, exporting.TimeLeft, exporting.Cancel};
    for (QWidget *control : captions) {
        const int pixels = captionPixels(control);
        QVERIFY2(pixels >= 8, qPrintable(control->property("text").toString() + ": " +
                                         QString::number(pixels) + " dark text pixels"));
    }
    edit.hide();
}

QTEST_MAIN(LookTest)
#include "tst_look.moc"
