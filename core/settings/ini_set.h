#pragma once
// The settings file in memory: named sections of key/value texts, read from
// disk and written back only when the contents changed. This is the one place
// that fixes the settings file format: the bytes FF FE, then UTF-16LE lines
// ending in CR LF; for every section with keys, in ascending ordinal order of
// names, "[name]" and then "key=value" per key in ascending ordinal order.
// Nothing is escaped, trimmed or commented.
#include "platform/object_protocol.h"

// The sections of a set, one key-to-value map each, in the order they were
// made. Like every member object it compares by identity, copies deeply and
// adds nothing to a byte stream.
using IniSectionList = QList<TextToTextMap>;

template <> struct FieldTraits<IniSectionList> {
    static constexpr FieldOps Ops { nullptr, &object_fields::AssignValue<IniSectionList>, nullptr, nullptr,
        [](const void* p) {
            return object_fields::DumpCount(static_cast<const IniSectionList*>(p)->size());
        } };
};

class rg_TovrinNeiCunPeiZhiJiLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinNeiCunPeiZhiJiLei, PlatformObject)
public:
    Text FilePath; // path of the last LoadFile; SaveFile's target when given no path
    Text ReservedText;
    int32_t ReservedInt = 0;
    Text ContentDigest; // Sha1HexText of the contents last loaded or written
    IniSectionList Sections;
    TextToIntMap SectionIndex; // section name -> index into Sections

    // In the byte-stream order.
    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("ContentDigest", ContentDigest)
            .Add("FilePath", FilePath)
            .Add("ReservedText", ReservedText)
            .Add("ReservedInt", ReservedInt)
            .Add("Sections", Sections)
            .Add("SectionIndex", SectionIndex);
    }

    // Replaces the contents with those of the file; a missing or unreadable
    // file, or a link that leads out of the file's folder, loads as an empty
    // set. With detectEncoding the bytes are converted
    // from whatever encoding they are in; otherwise they are read as UTF-16LE.
    // Always true.
    bool LoadFile(const Text& path, bool detectEncoding);
    // Writes the contents to path (FilePath when path is empty) unless they
    // are unchanged since the last load or write. True when nothing needed
    // writing or the file was written; a failed write leaves the digest alone,
    // so the next save tries again. A link at the path is never written
    // through (the write fails).
    bool SaveFile(const Text& path);

    // The value under section and key, or defaultValue; creates nothing.
    Text GetValue(const Text& section, const Text& key, const Text& defaultValue) const;
    // Stores the value, making the section (at the end) and the key when missing.
    void SetValue(const Text& section, const Text& key, const Text& value);
    void ClearSections();

    // Adds the sections and values of an INI text to the set.
    void ParseText(const Text& text);
    // The INI text of the set, without the byte-order mark.
    Text WriteText() const;

    // Releases everything: the object is as newly made (derived members too).
    void Destroy() { Reset(); }
};

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits.
Text Sha1HexText(const ByteBuffer& bytes);

// The digest of the bytes by a CryptoAPI algorithm id as upper-case
// hexadecimal text, two digits per byte; empty when the algorithm is not
// available or the digest length is not the algorithm's. SHA-1 (0x8004, 20
// bytes) is the one the program uses.
Text HashBytesToHexText(const ByteBuffer& bytes, uint32_t algorithmId, int32_t digestLength);
