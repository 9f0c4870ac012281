// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libjpeg-turbo's own decode, the limit the picture benchmarks print beside their figures, and
// the size the screen asks of a picture. The reference is there only in the benchmarks built
// with libturbojpeg (FOTOREEL_HAVE_TURBOJPEG, set in CMakeLists.txt beside this file).

#include "pictures/picturedecoder.h"

#include <QImageIOHandler>
#include <QSize>

#ifdef FOTOREEL_HAVE_TURBOJPEG
#include <QByteArray>
#include <QFile>
#include <QString>

#include <turbojpeg.h>

#include <cstddef>
#include <vector>
#endif

// What the screen needs of this picture: the placement size in the stored orientation.
[[nodiscard]] inline QSize neededStored(const PictureHeader &header, QSize box)
{
    QSize needed = aspectPlacement(header.uprightSize(), box).rect.size();
    if (header.transformation.testFlag(QImageIOHandler::TransformationRotate90))
        needed.transpose();
    return needed;
}

#ifdef FOTOREEL_HAVE_TURBOJPEG
// libjpeg-turbo on its own: read the file, decode at the DCT scale the screen needs into a
// buffer kept between runs. No placement and no scaling: the practical limit. One object serves
// one thread.
class TurboReference
{
public:
    TurboReference() : m_handle(tjInitDecompress()) {}
    ~TurboReference() { tjDestroy(m_handle); }
    TurboReference(const TurboReference &) = delete;
    TurboReference &operator=(const TurboReference &) = delete;

    [[nodiscard]] bool decode(const QString &path, int denominator)
    {
        QFile file(path);
        QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return decodeData(data, denominator);
    }

    // The same for a JPEG in memory (an embedded thumbnail, say).
    [[nodiscard]] bool decodeData(QByteArray data, int denominator)
    {
        auto *bytes = reinterpret_cast<unsigned char *>(data.data());
        int width = 0;
        int height = 0;
        int subsampling = 0;
        int colorspace = 0;
        if (tjDecompressHeader3(m_handle, bytes, data.size(), &width, &height, &subsampling,
                                &colorspace) != 0)
            return false;
        const tjscalingfactor factor{1, denominator};
        const int scaledWidth = TJSCALED(width, factor);
        const int scaledHeight = TJSCALED(height, factor);
        m_buffer.resize(std::size_t(scaledWidth) * scaledHeight * 4);
        return tjDecompress2(m_handle, bytes, data.size(), m_buffer.data(), scaledWidth, 0,
                             scaledHeight, TJPF_BGRX, 0) == 0;
    }

private:
    tjhandle m_handle;
    std::vector<unsigned char> m_buffer;
};
#endif
