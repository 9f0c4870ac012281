#include "platform/picturebox.h"

// FIXME: only the skeleton; the drawing operations follow.

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

PictureBox::~PictureBox() = default;

void PictureBox::paintEvent(QPaintEvent *) {}

void PictureBox::resizeEvent(QResizeEvent *) {}
