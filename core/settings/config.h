#pragma once
// The program's settings object: the settings file in memory with a current
// section and values read and written as texts, numbers, integers and
// booleans. Callers assign CurrentSection, then use the typed accessors.
//
// Stored forms: a text with every CR LF as U+001E (so that a value stays on
// its line); a number as "%.15G", or "0" within 0.000001 of zero; an integer
// as "%d" (read back also as "0x" hexadecimal); a boolean as "真" or "假".
#include "core/settings/ini_set.h"

class rg_TovrinPeiZhiLei : public rg_TovrinNeiCunPeiZhiJiLei {
    PLATFORM_CLASS(rg_TovrinPeiZhiLei, rg_TovrinNeiCunPeiZhiJiLei)
public:
    Text CurrentSection; // every typed accessor reads and writes this section
    int32_t ExtraInt = 0;
    TextToIntMap ExtraIndex;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("CurrentSection", CurrentSection).Add("ExtraInt", ExtraInt).Add("ExtraIndex", ExtraIndex);
    }

    // Every getter reads its default through the setter's stored form, so a
    // missing key gives what storing the default would have given.
    Text GetText(const Text& key, const Text& defaultText) const;
    bool SetText(const Text& key, const Text& text);
    double GetNumber(const Text& key, double defaultNumber) const;
    bool SetNumber(const Text& key, double number);
    int32_t GetInt(const Text& key, int32_t defaultInt) const;
    bool SetInt(const Text& key, int32_t value);
    bool GetBool(const Text& key, bool defaultBool) const;
    bool SetBool(const Text& key, bool value);
};
