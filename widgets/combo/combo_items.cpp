// The combo box's items and the item-list text they are read from.
#include "widgets/combo/combo_box.h"

#include "platform/number_text.h"

namespace {

const Text SeparatorDirective = QStringLiteral("{参数分隔符}");

// An integer field: "0x" hexadecimal up to the first other character, else
// decimal the way _wtoi reads it; 32 bits either way.
int32_t ReadIntField(const Text& field)
{
    if (field.size() >= 2 && field[0] == u'0' && (field[1] == u'x' || field[1] == u'X'))
        return ParseHexInt(field);
    return TextToInt(field);
}

// The two-line form: pieces split at every CR and LF, taken in pairs.
Text RewriteTwoLineForm(const Text& list, const Text& separator)
{
    // "A\n5\nB\n6" gives A, 5, B, 6 and so two lines, A with 5 and B with 6. A last piece without
    // a partner is dropped, as is the empty one after a closing line feed.
    TextArray pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] == u'\r' || list[i] == u'\n') {
            pieces.append(list.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(list.mid(start));
    Text result;
    result.reserve(pieces.size() * 10);
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        if (i > 0)
            result += QStringLiteral("\r\n");
        result += pieces[i] + separator + pieces[i + 1];
    }
    return result;
}

} // namespace

// Doubles as the range check for its callers, which test for null instead of comparing indices.
// The list keeps ownership, so the pointer must not be held past a removal or a new list.
rg_TovrinXiangMu* rg_TovrinZuGeKuang1::Item(int32_t index) const
{
    if (index < 0 || index >= ItemCount())
        return nullptr;
    return static_cast<rg_TovrinXiangMu*>(Items[index].get());
}

// Replaces the items, then applies the requested index again. SelectItem stores a request even
// when it is out of range, so asking for 3 on an empty list takes effect once a list with at least
// four items arrives.
void rg_TovrinZuGeKuang1::SetListText(const Text& list)
{
    KeptRequestedIndex = RequestedIndex;
    // Only text with bare line feeds is in the two-line form; one CR LF pair anywhere makes it the
    // ordinary form.
    if (!list.contains(QStringLiteral("\r\n")) && list.contains(u'\n'))
        ParseListText(RewriteTwoLineForm(list, FieldSeparator));
    else
        ParseListText(list);
    const int32_t current = GetCurrentIndex();
    // An editable box (Style 1) with a window is left alone, because selecting would overwrite the
    // text in its edit field.
    if (current != KeptRequestedIndex && !(HasWindow() && Style == 1))
        SelectItem(KeptRequestedIndex);
}

// Rebuilds Items from the text without touching CurrentIndex, which may then point past the end;
// GetCurrentIndex covers that.
void rg_TovrinZuGeKuang1::ParseListText(const Text& list)
{
    ListText = list;
    // An empty text must give no items, but split would return one empty line.
    const TextArray lines = list.isEmpty() ? TextArray() : list.split(QStringLiteral("\r\n"));
    Items.clear();
    Items.reserve(lines.size());
    TagNames.clear();
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const Text& line = lines[n];
        // The directive counts only on the first line and makes no item. What remains of the line
        // becomes the separator and stays set after this call.
        if (n == 0 && line.startsWith(SeparatorDirective)) {
            FieldSeparator = Text(line).remove(SeparatorDirective);
            continue;
        }
        // With no separator the whole line is the item's text; splitting on an empty string would
        // cut between characters.
        TextArray fields = FieldSeparator.isEmpty() ? TextArray { line } : line.split(FieldSeparator);
        // Missing fields become empty and surplus ones are dropped. With "|" as separator,
        // "Red|255" gives text Red, Value 255, Extra -1 and TextColour 0.
        fields.resize(5);
        auto item = std::make_shared<rg_TovrinXiangMu>();
        // Lets an item's text hold a bar even where the bar separates the fields.
        item->Text = Text(fields[0]).replace(QStringLiteral("{124}"), QStringLiteral("|"));
        item->Value = ReadIntField(fields[1]);
        item->IconIndex = fields[2].isEmpty() ? (EmptyIconIsFirst == 1 ? 0 : -1) : ReadIntField(fields[2]);
        item->Extra = fields[3].isEmpty() ? -1 : ReadIntField(fields[3]);
        item->TextColour = ReadIntField(fields[4]);
        Items.append(item);
    }
}

namespace {
// Gives the tag's position in the list, adding a name not seen before: a, b, a yield 0, 1, 0. An
// empty name also yields 0 and is not added.
int32_t TagIndex(TextArray& tagNames, const Text& tagName)
{
    if (tagName.isEmpty())
        return 0;
    const qsizetype found = tagNames.indexOf(tagName);
    if (found >= 0)
        return int32_t(found);
    tagNames.append(tagName);
    return int32_t(tagNames.size() - 1);
}
} // namespace

void rg_TovrinZuGeKuang1::AddItem(const Text& text, int32_t icon, const Text& tagName)
{
    auto item = std::make_shared<rg_TovrinXiangMu>();
    item->Text = text;
    // This one value means that no icon was given and is treated like an empty icon field in the
    // list text.
    item->IconIndex = icon == int32_t(0x80000000) ? (EmptyIconIsFirst == 1 ? 0 : -1) : icon;
    item->Value = TagIndex(TagNames, tagName);
    item->Extra = -1;
    Items.append(item);
    Relayout();
}

void rg_TovrinZuGeKuang1::InsertItem(const Text& text, int32_t icon, const Text& tagName)
{
    auto item = std::make_shared<rg_TovrinXiangMu>();
    item->Text = text;
    item->IconIndex = icon;
    item->Value = TagIndex(TagNames, tagName);
    item->Extra = -1;
    // The count has already grown when the index is tested below, so ItemCount() - 1 is the old
    // count. With three items and 2 current, 2 < 3 holds and the index becomes 3.
    Items.prepend(item);
    // The current item stays current: its index moves with it.
    if (CurrentIndex >= 0 && CurrentIndex < ItemCount() - 1) {
        ++CurrentIndex;
        // The request follows the item too, so a later SetListText compares against the shifted
        // index.
        RequestedIndex = CurrentIndex;
    }
    Relayout();
}

void rg_TovrinZuGeKuang1::RemoveItem(int32_t index)
{
    if (index < 0 || index >= ItemCount())
        return;
    Items.removeAt(index);
    // The current item stays current; removing it leaves none current.
    if (CurrentIndex == index) {
        CurrentIndex = -1;
        SetEditText(Text());
    } else if (CurrentIndex > index) {
        --CurrentIndex;
        RequestedIndex = CurrentIndex;
    }
    Relayout();
}

void rg_TovrinZuGeKuang1::SetItemText(int32_t index, const Text& text)
{
    rg_TovrinXiangMu* item = Item(index);
    if (item == nullptr)
        return;
    item->Text = text;
    Relayout();
}

Text rg_TovrinZuGeKuang1::GetItemText(int32_t index) const
{
    const rg_TovrinXiangMu* item = Item(index);
    return item == nullptr ? Text() : item->Text;
}

int32_t rg_TovrinZuGeKuang1::GetItemValue(int32_t index) const
{
    const rg_TovrinXiangMu* item = Item(index);
    return item == nullptr ? 0 : item->Value;
}

int32_t rg_TovrinZuGeKuang1::FindSeparatorItem() const
{
    for (int32_t i = 0; i < ItemCount(); ++i) {
        if (Item(i)->Text == QStringLiteral("[-]"))
            return i;
    }
    return -1;
}

// CurrentIndex can outlive the item it pointed to, for example after a shorter list is read, so it
// is checked at each use.
int32_t rg_TovrinZuGeKuang1::GetCurrentIndex() const
{
    return CurrentIndex >= 0 && CurrentIndex < ItemCount() ? CurrentIndex : -1;
}

// Stores the request first, even an invalid one, for SetListText to use later. An index out of
// range selects nothing and empties the field.
void rg_TovrinZuGeKuang1::SelectItem(int32_t index)
{
    RequestedIndex = index;
    if (index < 0 || index >= ItemCount()) {
        CurrentIndex = -1;
        SetEditText(Text());
    } else {
        CurrentIndex = index;
        const Text& text = Item(index)->Text;
        // The handler is asked only when the text would change. A result other than 0 keeps the
        // old text in the field, but the index has moved already.
        if (text != Edit.text() && SelectionChanging.Fire(this, text) == 0)
            Edit.setText(text);
    }
    Relayout();
}

// The first of several equal items wins. With no match SelectItem(-1) empties the field, so the
// text is set afterwards and stays visible without a current item.
void rg_TovrinZuGeKuang1::SelectByText(const Text& text)
{
    int32_t found = -1;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        if (Item(i)->Text == text) {
            found = i;
            break;
        }
    }
    SelectItem(found);
    Edit.setText(text);
}

// In Style 2 the edit field is hidden and the item is the source; otherwise the field may hold
// typed text that matches no item.
Text rg_TovrinZuGeKuang1::GetText() const
{
    if (Style == 2) {
        const rg_TovrinXiangMu* item = Item(CurrentIndex);
        return item == nullptr ? Text() : item->Text;
    }
    return Edit.text();
}
