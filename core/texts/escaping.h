#pragma once
// Conversions for the borders texts cross: into script string literals, into
// JSON and HTML, back out of script and JSON results, and out of URLs.
#include "platform/object_protocol.h"
#include "platform/runtime_types.h"

// The working object of UnescapeScriptText: it holds the digits of one "\u"
// escape while they are read.
class rg_TovrinWenBenQuChanZiLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinWenBenQuChanZiLei, PlatformObject)
public:
    int32_t Value = 0; // a number slot; the escaping functions leave it alone
    CharArray CharBuffer;

    // Listed in stream order: CharBuffer first, then Value.
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("CharBuffer", CharBuffer).Add("Value", Value);
    }
};

// Makes a text safe inside a single-quoted script string: backslash, "'",
// CR LF (as "\n"), CR, LF and TAB are escaped; everything else passes.
Text EscapeForScriptString(const Text& text);

// Escapes a text for a JSON or script string (mode 0) or for HTML (mode 1:
// "&#xHHHH;" references; mode 2: decimal "&#N;" references). escapeNonAscii 2
// escapes every character from U+0080 up; other values pass them through.
Text EscapeText(const Text& text, int32_t mode, int32_t escapeNonAscii);

// Undoes the escapes of script and JSON string results: "\uXXXX", "\n" (as
// CR LF), "\r", "\t", "\b", "\f" and a backslash before any other character.
// "%" is never an escape. With returnCopy != 0 the result is returned and the
// argument left alone; with 0 the argument is replaced and an empty text is
// returned.
Text UnescapeScriptText(Text& text, int32_t returnCopy);

// A string as a page gave it, with CR LF line ends: each LF becomes CR LF, and
// a CR before it goes into that line end; a lone CR stays. The same text
// UnescapeScriptText makes of the string's JSON, without the JSON.
Text WithCrLfLineEnds(QStringView text);

// The same for the characters of text from from on, taken out of text: when
// nothing else shares text's characters they are turned where they are, so
// that a page's answer of megabytes is neither copied nor written into
// fresh memory.
Text TakeWithCrLfLineEnds(Text&& text, qsizetype from);

// Decodes percent escapes ("%HH", taken as UTF-8 bytes) and "+" (a blank) in
// place; a "%" without two hexadecimal digits stays.
void UrlDecodeText(Text& text);

// Replaces destination with count characters of source from start. With
// escapeQuotes != 0 a backslash goes before every double quote that no
// backslash escapes yet.
void CopyTextRun(const Text& source, int32_t start, int32_t count, Text& destination, int32_t escapeQuotes);
