#include "panel/form1.h"

Form1 &Form1::instance()
{
    static auto *form = new Form1;
    return *form;
}

Form1::Form1()
{
    setWindowTitle("Fotoreel");
}

void Form1::Form_Load()
{
    resize(555, 285);
    show();
}
