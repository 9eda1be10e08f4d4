#pragma once
// The one place that recognises the encoding of text bytes and converts bytes
// between encodings. Encoding names are texts ("UTF-8", "UTF-16", "GBK", ...)
// compared after their ASCII letters were turned into capitals; "UTF-16" is
// little-endian, "ANSI" is the system code page (or a caller's override) and
// "UTF8" stands for "UTF-8". Conversions to UTF-8 and UTF-16 give bytes
// without a byte-order mark; a writer that wants one takes it from
// GetEncodingBom.
#include "platform/runtime_types.h"

// Code page, charset name and description per row, each row preceded by
// CR LF; the text ends with CR LF.
extern const Text CodePageTable;

// The encoding of text bytes (never empty). A byte-order mark decides first
// and its length goes to bomLength (which is written only then). Otherwise
// a zero first or second byte means UTF-16, and bytes that do not look like
// UTF-8 tell UTF-16 apart as a whole (little- or big-endian, by where their
// zero bytes lie or, without zero bytes, by every unit being a CJK
// character); then, with sniffHtml, a charset declared in a meta tag; then
// UTF-8 when LooksLikeUtf8; else the ANSI override, the system code-page
// name, or "GBK".
Text DetectTextEncoding(
    const ByteBuffer& bytes, bool sniffHtml, int32_t& bomLength, const Text& ansiOverride);

// True when the bytes hold non-ASCII bytes and more valid UTF-8 sequences (of
// two, three or four bytes) than invalid bytes.
bool LooksLikeUtf8(const ByteBuffer& bytes);

// The charset declared in the first meta tag that declares one in double or
// single quotes, as written; empty when none does.
Text SniffHtmlCharset(const Text& html);

// The charset name of a code page in capitals ("GBK" for 936); empty when
// CodePageTable has no row for it.
Text GetCodePageName(int32_t codePage);

// The byte-order mark of "UTF-8", "UTF-16"/"UTF-16LE" or "UTF-16BE"; empty
// bytes for every other name.
ByteBuffer GetEncodingBom(const Text& encoding);

// Whether text equals one of the parts of list, split at any of the delimiter
// characters and trimmed of characters up to U+0020 and U+3000.
bool TextInList(const Text& text, const Text& list, const Text& delimiters);

// Replaces bytes by their conversion from source to target, after dropping
// the first dropCount bytes. "ANSI" and "UTF8" in source and target are
// resolved and written back. The system code page and the Unicode encodings
// convert directly; other charsets go through a decode and encode by name
// (an unknown name gives empty bytes).
void ConvertTextBytes(
    ByteBuffer& bytes, Text& source, Text& target, int32_t dropCount, const Text& ansiOverride);

// Direct conversions; empty input or a failed conversion gives empty bytes,
// malformed input becomes replacement characters.
ByteBuffer AnsiBytesToUtf8(const ByteBuffer& bytes);
ByteBuffer Utf8BytesToAnsi(const ByteBuffer& bytes);
ByteBuffer AnsiBytesToUtf16(const ByteBuffer& bytes);
ByteBuffer Utf16BytesToAnsi(const ByteBuffer& bytes);
ByteBuffer Utf8BytesToUtf16(const ByteBuffer& bytes);
ByteBuffer Utf16BytesToUtf8(const ByteBuffer& bytes);

// Swaps every pair of bytes in place; with an odd size the last position
// becomes 0.
void SwapUtf16ByteOrder(ByteBuffer& bytes);

// Reads the file at path (when path is not empty) into bytes and converts them
// to UTF-16LE without mark. An empty encoding is detected (and written
// back); hasBom tells whether a mark was dropped; rawBytes, when given,
// receives the file's bytes. An override of "系统默认" or "默认" is emptied.
void LoadTextFileAsUtf16(ByteBuffer& bytes, const Text& path, Text& encoding, bool& hasBom,
    ByteBuffer* rawBytes, Text& ansiOverride);

// The text of a file in any supported encoding (see LoadTextFileAsUtf16); a
// missing or unreadable file gives the empty text.
Text ReadTextFile(const Text& path, Text& encoding, bool& hasBom, const Text& ansiOverride = Text());

// Bytes holding UTF-16LE text without the blank units at either end: U+0001
// to U+0020, U+00A0 and U+3000 (U+0000 is not blank).
ByteBuffer TrimTextBytes(const ByteBuffer& bytes);
