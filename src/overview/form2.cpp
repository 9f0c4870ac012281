#include "overview/form2.h"

#include "app/module1.h"
#include "panel/form1.h"

#include <QCloseEvent>
#include <QKeyEvent>

Form2 &Form2::instance()
{
    static auto *form = new Form2;
    return *form;
}

Form2::Form2()
{
    setWindowTitle("Fotoreel - Übersicht");
    resize(800, 600);
}

void Form2::backToPanel()
{
    hide();
    Form1::instance().show();
    AddTrayIcon();
}

void Form2::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        backToPanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form2::closeEvent(QCloseEvent *event)
{
    event->ignore();
    backToPanel();
}
