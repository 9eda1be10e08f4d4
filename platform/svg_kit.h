#pragma once
// SVG drawings turned into picture bytes: parse, render at an exact pixel
// size over a background, encode as PNG, BMP or TGA (stb's image writer).
#include "platform/runtime_types.h"

#include <QImage>

namespace SvgPictureFormat {
constexpr int32_t Png = 0;
constexpr int32_t Bmp = 1; // 24-bit, no transparency
constexpr int32_t Tga = 2;
// Any other value: PNG, written through a temporary file.
} // namespace SvgPictureFormat

// The largest side a drawing is rendered at; larger requests give nothing.
constexpr int32_t MaxSvgRenderSide = 8192;

// The drawing rendered at width x height and encoded. background 0 leaves
// the picture transparent; any other value is an opaque 0x00BBGGRR colour
// under the drawing (the top byte is ignored, so -1 is white). A BMP has no
// transparency: with background 0 it is drawn over white. Empty for data
// that is no drawing, for a size below 1 or above MaxSvgRenderSide, or
// when encoding fails.
ByteBuffer RenderSvgPicture(
    const ByteBuffer& svg, int32_t width, int32_t height, int32_t background, int32_t format);

// Decodes picture bytes (PNG, BMP, TGA, ...) into an image; a null image
// when the bytes are no picture.
QImage DecodePicture(const ByteBuffer& bytes);
