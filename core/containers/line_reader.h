#pragma once
// Splits a text into lines one line per call, without building a list of all
// lines. One separator is chosen for the whole text before reading starts, so
// a lone CR or LF inside a CR LF text stays part of its line.
#include "platform/object_protocol.h"

class rg_TovrinDouRuYiHangLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinDouRuYiHangLei, PlatformObject)
public:
    int32_t Position = 0; // first character of the next line
    Text Content; // set by the caller before Begin
    Text Separator;
    int32_t LastIndex = 0; // length of Content minus 1, set by Begin
    int32_t SeparatorLength = 0;
    TextArray SeparatorList;
    int32_t UseSeparatorList = 0;
    int32_t LineEnd = 0; // where the line read last ended
    int32_t ListHit = 0;
    Text SpareText;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("Position", Position)
            .Add("Content", Content)
            .Add("Separator", Separator)
            .Add("LastIndex", LastIndex)
            .Add("SeparatorLength", SeparatorLength)
            .Add("SeparatorList", SeparatorList)
            .Add("UseSeparatorList", UseSeparatorList)
            .Add("LineEnd", LineEnd)
            .Add("ListHit", ListHit)
            .Add("SpareText", SpareText);
    }

    // Prepares reading Content from its start. An empty separator, or CR LF,
    // asks for detection: CR LF when the text holds one anywhere, else CR when
    // it holds one, else LF.
    void Begin(const Text& separator);
    // Sets line to the next line and moves past its separator; lineSeparator,
    // when given, receives the separator that ended the line (empty for the
    // last one). Past the end the line is empty and nothing else changes.
    void ReadLine(Text& line, Text* lineSeparator = nullptr);
    bool HasMoreLines() const { return Position <= LastIndex; }
};
