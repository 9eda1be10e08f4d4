#pragma once
// A regular-expression object that runs a pattern over a text and keeps every
// match with its capture groups, through the regex library's call table.

#include "platform/regex_library.h"

// One kept match.
class rg_DeelxPiPeiJieGuoLei : public PlatformObject {
    PLATFORM_CLASS(rg_DeelxPiPeiJieGuoLei, PlatformObject)
public:
    Text MatchText;
    TextList GroupTexts; // capture groups 1, 2, ... (the whole match is not repeated)
    int32_t MatchPosition = -1; // matching leaves it at -1
    int32_t ReservedValue = 0;
    int32_t ReservedMark = -1;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("MatchText", MatchText)
            .Add("GroupTexts", GroupTexts)
            .Add("MatchPosition", MatchPosition)
            .Add("ReservedValue", ReservedValue)
            .Add("ReservedMark", ReservedMark);
    }
};

// Owns one library handle for all its matches; a copy gets its own handle and
// clones of the source's results. Equal only to itself (its results are
// member objects).
class rg_TovrinZhengZeBiaoDaShiDeelxLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinZhengZeBiaoDaShiDeelxLei, PlatformObject)
public:
    rg_TovrinZhengZeBiaoDaShiDeelxLei() = default;
    rg_TovrinZhengZeBiaoDaShiDeelxLei(const rg_TovrinZhengZeBiaoDaShiDeelxLei& other);
    rg_TovrinZhengZeBiaoDaShiDeelxLei& operator=(const rg_TovrinZhengZeBiaoDaShiDeelxLei& other);

    Text ReservedText1;
    rg_ZhengZeBiaoDaShiLei RegexEngine;
    ObjectArray MatchResults; // of rg_DeelxPiPeiJieGuoLei, in text order, from the last MatchAll
    Text ReservedText2;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("ReservedText1", ReservedText1)
            .Add("RegexEngine", RegexEngine)
            .Add("MatchResults", MatchResults)
            .Add("ReservedText2", ReservedText2);
    }

    // Replaces the kept results by every match of pattern in text; returns
    // their number.
    int32_t MatchAll(const Text& text, const Text& pattern);
    // The first result's match text (empty without results); position, when
    // given, receives its MatchPosition (-1 without results).
    Text GetMatchText(int32_t* position = nullptr) const;
    // Capture group index + 1 of the first result; empty when there is no
    // such group or no result.
    Text GetGroupText(int32_t index) const;
    // Copies the header, the texts and clones of the results; this object
    // keeps its own handle.
    void CopyFrom(const rg_TovrinZhengZeBiaoDaShiDeelxLei& source);

    const rg_DeelxPiPeiJieGuoLei* ResultAt(qsizetype index) const;
};
