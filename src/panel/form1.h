#pragma once

// Form1: the control panel, and the show surface while a show runs.

#include <QWidget>

class Form1 : public QWidget
{
    Q_OBJECT
public:
    static Form1 &instance();

    void Form_Load();

private:
    Form1();
};
