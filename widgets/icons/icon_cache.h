#pragma once
// The program's icons: SVG drawings (the built-in ones 500 to 551, or a
// widget's own) rendered at the size needed, through one program-wide cache
// of rendered pictures. The cache starts from the icon pack "Tovrin.svgs"
// beside the program, a file of ready-rendered pictures that is read once
// and never written.
//
// A cache record: picture length L, SvgHash of the drawing, pixel width,
// pixel height, picture format, the background colour only when it is not 0
// (all int32 little-endian), then the L picture bytes.
#include "platform/runtime_types.h"

class QIcon;

// The hash under which a drawing's pictures are stored: the byte count, then
// h * 5 + each little-endian 32-bit word, then h * 5 + each remaining byte
// (mod 2^32), bit 31 cleared. 0 for no bytes.
int32_t SvgHash(const ByteBuffer& svg);

// The SVG document of a built-in icon (500 to 551, no 520); empty for an id
// the program does not carry.
ByteBuffer BuiltinIconSvg(int32_t id);

// The drawing in svg (filled with the built-in icon id when it is empty on
// entry) encoded in format (svg_kit.h) at width x height: design pixels
// scaled by the DPI factor unless noScaling. background 0 is transparent.
// Empty for a missing icon or data that is no drawing.
ByteBuffer RenderPackIcon(int32_t id, ByteBuffer& svg, int32_t width, int32_t height, int32_t format,
    bool noScaling, int32_t background);

// A built-in icon as PNG over a transparent background.
ByteBuffer LoadPackIcon(int32_t id, int32_t width, int32_t height, bool noScaling);

// An icon group of the program for a window frame, a task bar or the
// notification area (520: the program's own icon), drawn at the sizes they
// ask for. These are not among the built-in icons above. A null icon for an
// id the program does not carry.
QIcon BuiltinWindowIcon(int32_t id);

// The cache as it is now: the records, back to back (the icon pack's bytes
// first).
const ByteBuffer& RenderedIconCache();

// Starts the cache over as at program start: the icon pack is read again at
// the next request, from packPath when one is given (tests), else from
// "Tovrin.svgs" in the program's folder.
void ResetRenderedIconCache(const Text& packPath = Text());
