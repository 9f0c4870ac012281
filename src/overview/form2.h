#pragma once

// Form2: the overview window.
// FIXME: an empty window until the overview is built; ESC or closing it brings the panel back.

#include <QWidget>

class Form2 : public QWidget
{
    Q_OBJECT
public:
    // Created hidden on first use and kept for the whole process.
    static Form2 &instance();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Form2();
    void backToPanel();
};
