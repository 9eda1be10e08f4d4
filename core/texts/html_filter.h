#pragma once
// Strips HTML markup from a text by plain scanning, without parsing the
// document. Character references, line breaks and block structure are left
// alone: this takes markup out, it does not render it.
#include "platform/runtime_types.h"

// Removes from text first the whole elements named in removeElements (start
// tag, content and end tag), then single tags: those named in removeTags;
// when removeTags is empty, every tag except those named in keepTags. The
// exact removeTags text "-1" switches the tag pass off. Lists are
// comma-separated lower-case names. Each stretch of removed markup (ranges
// that overlap or touch count as one) is replaced by replacement once.
void FilterHtmlTags(Text& text, const Text& removeTags, const Text& keepTags, const Text& removeElements,
    const Text& replacement);

// Reduces the text of one tag to the tag's name: "<div class=x>" gives
// "div", "</p>" gives "p", "<br/>" gives "br".
void ExtractTagName(Text& tagText);
