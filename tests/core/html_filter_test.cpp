/*
 * Checks a filter that strips markup from HTML by scanning the text, without building a document
 * tree. One table drives the filter with lists of tags to remove or keep, elements to remove with
 * their content, and a replacement text. A second table checks the helper that cuts a tag down to
 * its name. Both functions change the text they are given in place.
 */
#include <gtest/gtest.h>

#include "tests/support/text_literal.h"

#include "core/texts/html_filter.h"

namespace {

// The three lists hold names separated by commas. With both tag lists empty every complete tag
// goes, and "-1" in removeTags turns the tag pass off so that just the listed elements are
// removed.
struct FilterCase {
    const char* name;
    Text text;
    Text removeTags, keepTags, removeElements, replacement;
    Text want;
};

} // namespace

TEST(HtmlFilter, RemovesMarkupByLists)
{
    // An element without its end tag is not cut out: "<script>x" loses its tag in the tag pass and
    // keeps the "x". Element names match by prefix, so "b" also opens at "<body>". Anything from
    // "<" to ">" counts as a tag, which turns "a < b > c" into "a  c" with both outer blanks left.
    const FilterCase cases[] = {
        { "everything", T("<p>One<br>two &amp; <b>three</b></p>"), {}, {}, {}, {}, T("Onetwo &amp; three") },
        { "no markup", T("plain text\r\nline"), {}, {}, {}, {}, T("plain text\r\nline") },
        { "empty", {}, {}, {}, {}, {}, {} },
        { "remove list", T("<b>x</b><i>y</i>"), T("b"), {}, {}, {}, T("x<i>y</i>") },
        { "keep list", T("<b>x</b><i>y</i>"), {}, T("i"), {}, {}, T("x<i>y</i>") },
        { "keep list in capitals matches nothing", T("<b>x</b><i>y</i>"), {}, T("I"), {}, {}, T("xy") },
        { "names are trimmed", T("<b>x</b><i>y</i><u>z</u>"), T(" b ,\u3000u"), {}, {}, {}, T("x<i>y</i>z") },
        { "remove list without names removes none", T("<b>x</b>"), T(","), {}, {}, {}, T("<b>x</b>") },
        { "element", T("a<script>x<y</script>b"), {}, {}, T("script"), {}, T("ab") },
        { "element with replacement", T("a<script>x<y</script>b"), {}, {}, T("script"), T(" "), T("a b") },
        { "element in capitals", T("a<SCRIPT>x</SCRIPT>b"), {}, {}, T("script"), {}, T("ab") },
        { "element only", T("<p>a<script>x</script></p>"), T("-1"), {}, T("script"), {}, T("<p>a</p>") },
        { "tag pass off, nothing else", T("<p>a</p>"), T("-1"), {}, {}, {}, T("<p>a</p>") },
        { "element without end", T("<div>a<script>x"), {}, {}, T("script"), {}, T("ax") },
        { "nested elements", T("<div><span>a</span>b</div>c"), {}, {}, T("div,span"), {}, T("c") },
        { "element name is a prefix", T("<body>x</b>y"), T("-1"), {}, T("b"), {}, T("y") },
        { "tag over lines", T("x<a\r\nhref=y>z</a>"), T("a"), {}, {}, {}, T("xz") },
        { "adjacent tags share one replacement", T("<b><i>x</i></b>"), {}, {}, {}, T(" "), T(" x ") },
        { "less-than sign", T("a < b > c"), {}, {}, {}, {}, T("a  c") },
        { "unclosed tag stays", T("x<b>y<div"), {}, {}, {}, {}, T("xy<div") },
        { "markup inside an attribute", T("<a title=\"<b>\">x</a>"), {}, {}, {}, {}, T("x") },
        { "upper-case tags", T("<P>x</P>"), T("p"), {}, {}, {}, T("x") },
        { "references stay", T("&nbsp;<br/>&#20013;"), {}, {}, {}, {}, T("&nbsp;&#20013;") },
    };
    for (const FilterCase& c : cases) {
        Text text = c.text;
        FilterHtmlTags(text, c.removeTags, c.keepTags, c.removeElements, c.replacement);
        EXPECT_EQ(text, c.want) << c.name;
    }
}

TEST(HtmlFilter, ExtractTagName)
{
    // The name starts after "<" or "</" and ends at white space, "/", ">" or the end of the text,
    // so the unclosed "<span" still gives "span". A leading "!" belongs to the name.
    const std::pair<Text, Text> cases[] = {
        { T("<div class=x>"), T("div") },
        { T("</p>"), T("p") },
        { T("<br/>"), T("br") },
        { T("<a\nhref=x>"), T("a") },
        { T("<!doctype html>"), T("!doctype") },
        { T("<>"), Text() },
        { T("<span"), T("span") },
        { Text(), Text() },
    };
    for (const auto& [tag, want] : cases) {
        Text name = tag;
        ExtractTagName(name);
        EXPECT_EQ(name, want) << tag.toStdString();
    }
}
