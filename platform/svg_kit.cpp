/*
 * Renders an SVG at an exact pixel size and encodes it, and turns picture bytes back into an
 * image. Drawing goes into one ARGB image, which is then repacked into the channel order and row
 * layout that the chosen stb writer expects. Rejected input or a failed encoding comes back as an
 * empty buffer.
 */
#include "platform/svg_kit.h"

#include "platform/colours.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryFile>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {
// stb may hand over the encoded picture in several pieces, so each call adds to the buffer passed
// as context.
void AppendBytes(void* context, void* data, int size)
{
    static_cast<ByteBuffer*>(context)->append(static_cast<const char*>(data), size);
}
} // namespace

ByteBuffer RenderSvgPicture(
    const ByteBuffer& svg, int32_t width, int32_t height, int32_t background, int32_t format)
{
    if (svg.isEmpty() || width < 1 || height < 1 || width > MaxSvgRenderSide || height > MaxSvgRenderSide)
        return ByteBuffer();
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return ByteBuffer();
    const bool opaque = background != 0 || format == SvgPictureFormat::Bmp;
    QImage image(width, height, QImage::Format_ARGB32);
    // A BMP with background 0 is filled white because the RGB conversion below drops the alpha
    // channel.
    image.fill(opaque ? QColor(background != 0 ? ColourFromBgr(background) : QColor(Qt::white))
                      : QColor(Qt::transparent));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, width, height));
    }
    ByteBuffer bytes;
    int ok = 0;
    if (format == SvgPictureFormat::Bmp) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        QByteArray pixels;
        // Qt pads RGB888 rows to a multiple of four bytes, while stb's BMP writer takes no stride
        // and expects packed rows. At width 5 a row occupies 16 bytes, of which 15 are copied.
        for (int y = 0; y < height; ++y)
            pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), width * 3);
        ok = stbi_write_bmp_to_func(&AppendBytes, &bytes, width, height, 3, pixels.constData());
    } else {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        const int stride = int(rgba.bytesPerLine());
        if (format == SvgPictureFormat::Png) {
            ok = stbi_write_png_to_func(&AppendBytes, &bytes, width, height, 4, rgba.constBits(), stride);
        } else if (format == SvgPictureFormat::Tga) {
            QByteArray pixels;
            for (int y = 0; y < height; ++y)
                pixels.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), width * 4);
            ok = stbi_write_tga_to_func(&AppendBytes, &bytes, width, height, 4, pixels.constData());
        } else {
            QTemporaryFile file;
            if (!file.open())
                return ByteBuffer();
            const QByteArray name = QFile::encodeName(file.fileName());
            // Closing keeps the file on disk, so stb can write to it by name before it is reopened
            // and read; it is removed when the object goes out of scope.
            file.close();
            if (stbi_write_png(name.constData(), width, height, 4, rgba.constBits(), stride) != 0
                && file.open()) {
                bytes = file.readAll();
                ok = bytes.isEmpty() ? 0 : 1;
            }
        }
    }
    return ok != 0 ? bytes : ByteBuffer();
}

QImage DecodePicture(const ByteBuffer& bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QImage image = QImage::fromData(bytes);
    if (!image.isNull())
        return image;
    // TGA has no signature, so Qt needs to be told.
    return QImage::fromData(bytes, "TGA");
}
