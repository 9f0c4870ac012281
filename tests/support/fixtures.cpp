#include "support/fixtures.h"

#include <QImage>

bool writeTestJpeg(const QString &path, QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, "JPG", 95);
}
