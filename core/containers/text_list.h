#pragma once
// The program's compact list of texts: every item's characters lie one after
// another in one text, with a table of (start, length) pairs, so that a long
// folder listing costs two integer writes and one text append per item.
#include "platform/extra_fields.h"
#include "platform/object_protocol.h"

// A source of numbers drawn without repetition. The text list carries one;
// nothing draws from it yet, it only takes part in copying and streaming.
class rg_TovrinSuiJiShuBuChongFuLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinSuiJiShuBuChongFuLei, PlatformObject)
public:
    PackedIntArray Remaining; // the numbers not yet drawn
    int32_t LastValue = -1;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Remaining", Remaining).Add("LastValue", LastValue);
    }
};

class rg_TovrinWenBenShuZuLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinWenBenShuZuLei, PlatformObject)
public:
    Text Chars; // every item's characters, in the order of appending
    Text ItemPrefix; // when not empty, GetItem puts it in front of every item
    ByteBuffer Spans; // per item: int32 start, int32 length, little-endian
    int32_t TotalChars = 0; // the start of the next item
    int32_t LastLength = 0;
    int32_t SpareIndex = -1;
    rg_TovrinSuiJiShuBuChongFuLei NonRepeatingRandom;
    int32_t SpareFlag = 0;
    IntSet IndexSet;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Chars", Chars)
            .Add("ItemPrefix", ItemPrefix)
            .Add("Spans", Spans)
            .Add("TotalChars", TotalChars)
            .Add("LastLength", LastLength)
            .Add("SpareIndex", SpareIndex)
            .Add("NonRepeatingRandom", NonRepeatingRandom)
            .Add("SpareFlag", SpareFlag)
            .Add("IndexSet", IndexSet);
    }

    int32_t Count() const { return int32_t(Spans.size() / 8); }
    // Empties the list; a reserve of n makes room for about n items of up to
    // 50 characters before the buffers grow again.
    void Clear(int32_t reserve);
    // Appends the text (up to a zero character, if it holds one) as a new
    // item; returns its length.
    int32_t Append(const Text& text);
    // The item at index, behind ItemPrefix; an index past the end gives an
    // empty item (ItemPrefix alone when one is set).
    Text GetItem(int32_t index) const;

private:
    qsizetype charsStep_ = 0; // growth steps set by Clear's reserve
    qsizetype spansStep_ = 0;
};
