#pragma once
// The one place that recognises the encoding of text bytes and converts bytes
// between encodings. Encoding names are texts ("UTF-8", "UTF-16", "GBK", ...)
// compared after their ASCII letters were turned into capitals. Conversions
// to UTF-8 and UTF-16 give bytes without a byte-order mark; a writer that
// wants one takes it from GetEncodingBom.
#include "platform/runtime_types.h"

// Bytes holding UTF-16LE text without the blank units at either end: U+0001
// to U+0020, U+00A0 and U+3000 (U+0000 is not blank).
ByteBuffer TrimTextBytes(const ByteBuffer& bytes);
