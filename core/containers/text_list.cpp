#include "core/containers/text_list.h"

#include <QtEndian>

void rg_TovrinWenBenShuZuLei::Clear(int32_t reserve)
{
    TotalChars = 0;
    Spans.resize(0); // keeps its storage
    Chars = Text(); // frees its storage
    if (reserve > 0) {
        charsStep_ = qsizetype(reserve) * 50;
        spansStep_ = qsizetype(reserve) * 8;
    }
    SpareIndex = -1;
    NonRepeatingRandom.Remaining.clear();
    IndexSet.clear();
}

int32_t rg_TovrinWenBenShuZuLei::Append(const Text& text)
{
    qsizetype length = text.indexOf(QChar(u'\0'));
    if (length < 0)
        length = text.size();
    LastLength = int32_t(length);

    // The reservation makes room once; beyond it the buffers grow
    // geometrically, so a very long listing is not copied over and over.
    if (Spans.capacity() < Spans.size() + 8)
        Spans.reserve(qMax(Spans.size() + 8 + spansStep_, Spans.size() * 2));
    char pair[8];
    qToLittleEndian<int32_t>(TotalChars, pair);
    qToLittleEndian<int32_t>(int32_t(length), pair + 4);
    Spans.append(pair, 8);

    if (Chars.capacity() < Chars.size() + length)
        Chars.reserve(qMax(Chars.size() + length + charsStep_, Chars.size() * 2));
    Chars.append(text.constData(), length);
    TotalChars += int32_t(length);
    return int32_t(length);
}

Text rg_TovrinWenBenShuZuLei::GetItem(int32_t index) const
{
    int32_t start = 0;
    int32_t length = 0;
    if (index >= 0 && qsizetype(index) * 8 + 8 <= Spans.size()) {
        const char* pair = Spans.constData() + qsizetype(index) * 8;
        start = qFromLittleEndian<int32_t>(pair);
        length = qFromLittleEndian<int32_t>(pair + 4);
    }
    // A damaged pair from a loaded stream reads as an empty item.
    Text item;
    if (start >= 0 && length > 0 && start < Chars.size())
        item = Chars.mid(start, length);
    return ItemPrefix.isEmpty() ? item : ItemPrefix + item;
}
