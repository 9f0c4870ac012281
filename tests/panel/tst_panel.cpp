// The panel window: pause time in step, the overview button, the information text, the title,
// the rounded outline and the panel's pictures.

#include "overview/form2.h"
#include "platform/dialogs.h"
#include "platform/screen.h"
#include "support/form1fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSlider>

class PanelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pauseTyped_data();
    void pauseTyped();
    void scrollBarArrows_data();
    void scrollBarArrows();
    void overviewNeedsTwoFiles();
    void helpText();
    void titleShowsVersion();
    void roundedOutline();
    void picturesArePainted();

private:
    std::unique_ptr<Form1Fixture> f;
    QString folder;
};

void PanelTest::initTestCase()
{
    f = std::make_unique<Form1Fixture>();
    folder = f->makePictures(2);
    QVERIFY(!folder.isEmpty());
}

// Columns: the text typed into an empty box after the pause 5, and the pause and box text
// that result.
void PanelTest::pauseTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("intS");
    QTest::addColumn<QString>("text");
    QTest::newRow("7") << "7" << 54 << "7";
    QTest::newRow("75 gives 60") << "75" << 1 << "60";
    QTest::newRow("a third digit empties") << "123" << 49 << "";
    QTest::newRow("0 is refused") << "0" << 56 << "0";
    QTest::newRow("letters") << "x" << 56 << "x";
}

void PanelTest::pauseTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, intS);
    QFETCH(QString, text);
    Form1 &form = f->load(folder + " P=5");
    QApplication::setActiveWindow(&form);
    form.IntT->setFocus();
    form.IntT->selectAll();
    QTest::keyClick(form.IntT, Qt::Key_Delete);
    QTest::keyClicks(form.IntT, typed);
    QCOMPARE(form.IntS->Value(), intS);
    QCOMPARE(form.IntT->Text(), text);
}

void PanelTest::scrollBarArrows_data()
{
    QTest::addColumn<int>("pause");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<int>("after");
    QTest::newRow("up at 5") << 5 << true << 6;
    QTest::newRow("up at 60") << 60 << true << 60;
    QTest::newRow("down at 5") << 5 << false << 4;
    QTest::newRow("down at 1") << 1 << false << 1;
}

void PanelTest::scrollBarArrows()
{
    QFETCH(int, pause);
    QFETCH(bool, upper);
    QFETCH(int, after);
    Form1 &form = f->load(folder + " P=" + QString::number(pause));
    QCOMPARE(form.IntS->Value(), 61 - pause);
    QStyleOptionSlider option;
    option.initFrom(form.IntS);
    option.orientation = Qt::Vertical;
    option.minimum = form.IntS->minimum();
    option.maximum = form.IntS->maximum();
    option.sliderPosition = form.IntS->value();
    option.sliderValue = form.IntS->value();
    const QRect arrow = form.IntS->style()->subControlRect(
        QStyle::CC_ScrollBar, &option,
        upper ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, form.IntS);
    QVERIFY(!arrow.isEmpty());
    QTest::mouseClick(form.IntS, Qt::LeftButton, {}, arrow.center());
    QCOMPARE(form.IntT->Text(), QString::number(after));
    QCOMPARE(form.IntS->Value(), 61 - after);
}

void PanelTest::overviewNeedsTwoFiles()
{
    const QString single = f->pictures.filePath("single");
    QVERIFY(QDir().mkpath(single));
    QVERIFY(writeTestJpeg(single + "/a.jpg", QSize(40, 30), Qt::red));
    Form1 &form = f->load(single + " P=5");
    form.Timer5->setEnabled(true);
    QTest::mouseClick(form.CTRL, Qt::LeftButton);
    QVERIFY(form.isVisible());
    QVERIFY(!Form2::instance().isVisible());
    QVERIFY(form.Timer5->Enabled());

    Form1 &two = f->load(folder + " P=5");
    two.Timer5->setEnabled(true);
    QTest::mouseClick(two.CTRL, Qt::LeftButton);
    QVERIFY(Form2::instance().isVisible());
    // The overview's build hides the panel at its end.
    QTRY_VERIFY(!two.isVisible());
    QCOMPARE(Form2::instance().BuildDone, 1);
    QVERIFY(!two.Timer5->Enabled());
    QCOMPARE(PictureFolder, folder + "/");
    // ESC in the overview brings the panel back as it was.
    QTest::keyClick(&Form2::instance(), Qt::Key_Escape);
    QVERIFY(two.isVisible());
    QVERIFY(!Form2::instance().isVisible());
}

void PanelTest::helpText()
{
    Form1 &form = f->load(folder + " P=5");
    DialogScript dialogs;
    QTest::mouseClick(form.Help, Qt::LeftButton);
    QCOMPARE(dialogs.requests().size(), 1);
    const DialogRequest box = dialogs.requests().first();
    QCOMPARE(box.title, QString(" Fotoreel"));
    QCOMPARE(box.buttons, int(vbInformation | vbOKOnly));
    QVERIFY(!box.prompt.contains('\n'));
    const QStringList lines = box.prompt.split('\r');
    QCOMPARE(lines.size(), 23);
    QCOMPARE(lines[0], QString("    Show:"));
    QCOMPARE(lines[1], QString("DOWN\t= Pause"));
    QCOMPARE(lines[8], QString("A..Z/#/?\t= Effekt wählen / alle / Infoanzeige"));
    QCOMPARE(lines[11], QString("Maus links   = Pause + Zeiger ein / nächstes Bild"));
    QCOMPARE(lines[12], QString("Maus rechts = automatisch weiter"));
    QCOMPARE(lines[15], QString("Maus links    = Bild verschieben (Drag&Drop) "));
    for (const int empty : {13, 17, 21})
        QCOMPARE(lines[empty], QString());
    QVERIFY(lines[22].contains("1.17"));
}

void PanelTest::titleShowsVersion()
{
    Form1 &form = f->load(folder + " P=5");
    QCOMPARE(form.Label1->font().family(), QString("Comic Sans MS"));
    form.Pic3_MouseMove();
    QCOMPARE(form.Label1->Caption(), QString("Fotoreel\r\nV 1.17"));
    QCOMPARE(form.Label1->font().pointSize(), 18);
    form.Form_MouseMove();
    QCOMPARE(form.Label1->Caption(), QString("Fotoreel"));
    QCOMPARE(form.Label1->font().pointSize(), 36);
}

void PanelTest::roundedOutline()
{
    Form1 &form = f->load(folder + " P=5");
    const QSize size = form.size();
    QCOMPARE(size, QSize(twipsToPixelsX(Form1::PanelWidth), twipsToPixelsY(Form1::PanelHeight)));
    const QRegion &outline = form.PanelRegion;
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
          QPoint(size.width() - 1, size.height() - 1), QPoint(5, 5)})
        QVERIFY2(!outline.contains(corner), "a square corner");
    for (const QPoint inside : {QPoint(size.width() / 2, 0), QPoint(0, size.height() / 2),
                                QPoint(25, 25), QPoint(size.width() / 2, size.height() / 2)})
        QVERIFY(outline.contains(inside));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
}

void PanelTest::picturesArePainted()
{
    Form1 &form = f->load(folder + " P=5");
    const QImage program = form.Pic3->Image();
    QCOMPARE(program.pixelColor(1, 1),
             form.Pic3->parentWidget()->palette().color(QPalette::Window));
    QVERIFY(program.pixelColor(program.width() / 2, program.height() / 2) !=
            program.pixelColor(1, 1));
    QVERIFY(!form.CTRL->icon().isNull());
    QVERIFY(!form.SAVE->icon().isNull());
    QVERIFY(!form.ENDE->pixmap().isNull());
    QVERIFY(!form.windowIcon().isNull());
}

QTEST_MAIN(PanelTest)
#include "tst_panel.moc"
