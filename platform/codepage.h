#pragma once
// Text in byte encodings other than UTF-16: the ANSI code page of the systems
// the program was made for (936, GBK) and charsets named by text.
//
// Charset names are compared after their ASCII letters were turned into
// capitals. "UTF-8" (or "UTF8"), "UTF-16" and "UTF-16LE" (little-endian; also
// "UNICODE"), "UTF-16BE" (also "UNICODEFFFE") and "ANSI" (code page 936) have
// their own meaning; any other name is a code-page charset name ("gbk",
// "big5", "shift_jis", "windows-1251", ...) taken with the meaning the
// program's original platform gives it ("gb2312" is code page 936,
// "iso-8859-1" is code page 1252). Conversions to UTF-8 and UTF-16 give bytes
// without a byte-order mark; decoding keeps a mark found in the bytes.
#include "platform/runtime_types.h"

#include <optional>

// The text with its ASCII letters a to z turned into capitals and every other
// character unchanged: the form in which charset names are compared.
Text AsciiUpper(const Text& text);

// The ANSI code page: 936.
int32_t GetAnsiCodePage();

// Bytes of the ANSI code page as a text; malformed bytes become replacement
// characters.
Text AnsiBytesToText(const ByteBuffer& bytes);
// A text as bytes of the ANSI code page; characters it cannot hold become "?".
ByteBuffer TextToAnsiBytes(const Text& text);

// Whether the charset name is one these conversions know.
bool IsKnownCharset(const Text& charset);

// Bytes of the named charset as a text. An unknown charset gives the empty
// text and sets *ok (when given) to false. UTF-16 bytes of odd count lose
// their last byte.
Text CharsetBytesToText(const ByteBuffer& bytes, const Text& charset, bool* ok = nullptr);
// A text as bytes of the named charset (no byte-order mark). An unknown
// charset gives empty bytes and sets *ok (when given) to false.
ByteBuffer TextToCharsetBytes(const Text& text, const Text& charset, bool* ok = nullptr);

// Bytes of a charset that is read without a state between bytes (UTF-8, the
// ANSI code page and the other code pages) as UTF-16LE bytes, converted in
// one pass with no text in between. Nothing when the charset is not such a
// one or the conversion cannot be done in one go; callers then decode to a
// text.
std::optional<ByteBuffer> CharsetBytesToUtf16LeInOnePass(const ByteBuffer& bytes, const Text& charset);
