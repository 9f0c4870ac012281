// SPDX-License-Identifier: GPL-3.0-or-later
// Message and input boxes: the script hook, and the real boxes driven by keys.

#include "platform/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// Calls MsgBox and InputBox in two ways and compares what they return. While a DialogScript object
// lives, it answers the calls and records each one as a request, so no key or click is needed.
// Without one the real modal box opens and blocks the caller, so the test first hands its checks
// and key strokes to whenModalShown and only then makes the call. Those actions run inside the
// box's own event loop and close it, after which the call returns the chosen button or text.
class DialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void scriptedMessageDefaults_data();
    void scriptedMessageDefaults();
    void scriptedAnswersAndRecords();
    void messageBoxShows_data();
    void messageBoxShows();
    void abortRetryIgnoreNeedsAButton();
    void inputBox_data();
    void inputBox();
};

// Runs `act` on the modal box once it is shown (from inside the box's event loop).
static void whenModalShown(std::function<void(QWidget *box)> act)
{
    // The zero timer can't fire before events are processed again, which happens once the box has
    // opened its event loop. It therefore has to be set before the call that opens the box; set
    // after it, the call would wait with nobody to press a key.
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        act(box);
    });
}

static QStringList buttonTexts(QWidget *box)
{
    QStringList texts;
    for (const QPushButton *button : box->findChildren<QPushButton *>())
        texts.append(button->text());
    // The order of buttons depends on the desktop's style, so the texts are sorted and callers
    // compare them with a sorted list.
    texts.sort();
    return texts;
}

void DialogsTest::scriptedMessageDefaults_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("result");
    QTest::newRow("ok only") << int(vbOKOnly) << int(vbOK);
    // The value combines a button set with an icon and a default button. The icon has no influence
    // on the answer: with vbQuestion it is still the first button, OK.
    QTest::newRow("ok cancel") << int(vbOKCancel | vbQuestion) << int(vbOK);
    QTest::newRow("abort retry ignore") << int(vbAbortRetryIgnore) << int(vbAbort);
    QTest::newRow("yes no cancel") << int(vbYesNoCancel | vbExclamation) << int(vbYes);
    QTest::newRow("yes no") << int(vbYesNo) << int(vbYes);
    QTest::newRow("retry cancel") << int(vbRetryCancel | vbCritical) << int(vbRetry);
    // vbDefaultButton2 picks the second button of the set, No out of Yes and No; the third of Yes,
    // No and Cancel is Cancel.
    QTest::newRow("yes no, second default") << int(vbYesNo | vbDefaultButton2) << int(vbNo);
    QTest::newRow("yes no cancel, third") << int(vbYesNoCancel | vbDefaultButton3) << int(vbCancel);
    // A set with a single button has no second one, so the answer falls back to OK.
    QTest::newRow("ok only, missing second") << int(vbOKOnly | vbDefaultButton2) << int(vbOK);
}

void DialogsTest::scriptedMessageDefaults()
{
    QFETCH(int, buttons);
    QFETCH(int, result);
    // No answer is prepared, so the script replies with the default button of the set.
    DialogScript script;
    QCOMPARE(MsgBox("Frage", buttons, " Titel"), result);
    QCOMPARE(script.requests().size(), 1);
}

void DialogsTest::scriptedAnswersAndRecords()
{
    DialogScript script;
    // Answers for messages and for inputs are kept apart: the input answer is still there after
    // the message has taken its own.
    script.answerMessage(vbNo);
    script.answerInput("Urlaub");
    QCOMPARE(MsgBox("Änderungen speichern ?", vbYesNo, " Bearbeiten beenden"), int(vbNo));
    QCOMPARE(InputBox("Datei-Prefix:", "  Name", "Bild"), QStringLiteral("Urlaub"));
    // The one prepared input answer is used up. The reply is now an empty text, the same as for a
    // cancelled box, and not the default "Bild".
    QCOMPARE(InputBox("Datei-Prefix:", "  Name", "Bild"), QString());
    QCOMPARE(MsgBox("Fertig"), int(vbOK));

    const QList<DialogRequest> &requests = script.requests();
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests[0].kind, DialogRequest::Message);
    QCOMPARE(requests[0].prompt, QStringLiteral("Änderungen speichern ?"));
    QCOMPARE(requests[0].title, QStringLiteral(" Bearbeiten beenden"));
    QCOMPARE(requests[0].buttons, int(vbYesNo));
    QCOMPARE(requests[1].kind, DialogRequest::Input);
    QCOMPARE(requests[1].title, QStringLiteral("  Name"));
    QCOMPARE(requests[1].defaultText, QStringLiteral("Bild"));
    QCOMPARE(script.requests(DialogRequest::Input).size(), 2);

    {
        // The inner script takes over all calls while it lives, and the outer one resumes when the
        // block ends. The outer count thus goes from 4 to 5, without the call made inside.
        DialogScript inner;
        QCOMPARE(MsgBox("innen", vbOKCancel), int(vbOK));
        QCOMPARE(inner.requests().size(), 1);
    }
    QCOMPARE(MsgBox("wieder außen"), int(vbOK));
    QCOMPARE(script.requests().size(), 5);
}

void DialogsTest::messageBoxShows_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("onEscape");
    QTest::addColumn<int>("onEnter");
    QTest::newRow("ok only") << int(vbOKOnly | vbInformation) << QStringList{"OK"} << int(vbOK)
                             << int(vbOK);
    QTest::newRow("ok cancel") << int(vbOKCancel) << QStringList{"Abbrechen", "OK"} << int(vbCancel)
                               << int(vbOK);
    QTest::newRow("yes no cancel") << int(vbYesNoCancel) << QStringList{"&Ja", "&Nein", "Abbrechen"}
                                   << int(vbCancel) << int(vbYes);
    // Yes and No come without a cancel button, yet Escape has to close the box and gives No.
    QTest::newRow("yes no") << int(vbYesNo | vbQuestion) << QStringList{"&Ja", "&Nein"} << int(vbNo)
                            << int(vbYes);
    // Only Enter follows the default button: it gives No here and Yes in the row above, while
    // Escape stays at No.
    QTest::newRow("yes no, No default")
        << int(vbYesNo | vbDefaultButton2) << QStringList{"&Ja", "&Nein"} << int(vbNo) << int(vbNo);
    QTest::newRow("retry cancel") << int(vbRetryCancel) << QStringList{"&Wiederholen", "Abbrechen"}
                                  << int(vbCancel) << int(vbRetry);
}

void DialogsTest::messageBoxShows()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, texts);
    QFETCH(int, onEscape);
    QFETCH(int, onEnter);
    texts.sort();
    // A lone \r and the pair \r\n each have to become one \n, so "\r\r" turns into an empty line
    // and "\r\nEnde" starts just one new line. Leading blanks and the tab stay, and the <b> has to
    // appear as typed, which needs the plain text format.
    const QString prompt = "    Show:\rDOWN\t= Pause\r\rMaus <b>links</b>\r\nEnde";
    // One box closes with a single key, so every row opens it twice, first for Escape and then for
    // Enter.
    for (const bool escape : {true, false}) {
        whenModalShown([&](QWidget *box) {
            auto *messageBox = qobject_cast<QMessageBox *>(box);
            QVERIFY(messageBox);
            QCOMPARE(messageBox->windowTitle(), QStringLiteral(" Fotoreel"));
            QCOMPARE(messageBox->text(),
                     QStringLiteral("    Show:\nDOWN\t= Pause\n\nMaus <b>links</b>\nEnde"));
            QCOMPARE(messageBox->textFormat(), Qt::PlainText);
            QCOMPARE(buttonTexts(box), texts);
            QTest::keyClick(box, escape ? Qt::Key_Escape : Qt::Key_Return);
        });
        QCOMPARE(MsgBox(prompt, buttons, " Fotoreel"), escape ? onEscape : onEnter);
    }
}

void DialogsTest::abortRetryIgnoreNeedsAButton()
{
    whenModalShown([](QWidget *box) {
        // This set has no button that Escape could stand for, so neither the key nor close() may
        // end the box. It must still be visible before a button is clicked.
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        QVERIFY(box->isVisible());
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            if (button->text() == "&Ignorieren")
                button->click();
        }
    });
    // The default of this set would be Abort, so vbIgnore can only come from the click.
    QCOMPARE(MsgBox("Fehler", vbAbortRetryIgnore | vbCritical), int(vbIgnore));
}

void DialogsTest::inputBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("result");
    // An empty text in the first column means that nothing is typed and the default stays in the
    // field.
    QTest::newRow("default kept") << QString() << true << "Bild";
    QTest::newRow("typed") << "Urlaub 2024" << true << "Urlaub 2024";
    // Text typed before Escape is dropped, and the result is empty rather than the default.
    QTest::newRow("cancelled") << "Urlaub" << false << QString();
}

void DialogsTest::inputBox()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, result);
    whenModalShown([&](QWidget *box) {
        auto *dialog = qobject_cast<QInputDialog *>(box);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("  Name"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Programm\n (vollständiger Pfad)\n\nEnde"));
        QCOMPARE(dialog->textValue(), QStringLiteral("Bild"));
        QCOMPARE(buttonTexts(box), (QStringList{"Abbrechen", "OK"}));
        auto *edit = box->findChild<QLineEdit *>();
        QVERIFY(edit);
        if (!typed.isEmpty()) {
            // With the default selected, the first key replaces it; otherwise "Urlaub 2024" could
            // end up joined to "Bild".
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        // The line edit passes both keys on to the dialog, which accepts or cancels.
        QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
    });
    QCOMPARE(InputBox("Programm\r (vollständiger Pfad)\r\rEnde", "  Name", "Bild"), result);
}

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
