#pragma once
// The scripting regular-expression object and the small class around it that
// creates it once, sets its pattern and options and replaces all matches.
#include "platform/object_protocol.h"
#include "platform/regex_library.h"

#include <memory>
#include <mutex>
#include <optional>

// Stands in for the "VBScript.RegExp" automation object, matching through the
// program's regular-expression library. Its replacement text may name
// $1 to $99 (groups), $& (the match), $` and $' (the text before and after
// the match) and $$ (a "$"). Calls on one object are serialised, as its
// apartment would serialise them.
class RegExpAutomationObject {
public:
    RegExpAutomationObject();
    ~RegExpAutomationObject();
    RegExpAutomationObject(const RegExpAutomationObject&) = delete;
    RegExpAutomationObject& operator=(const RegExpAutomationObject&) = delete;

    void SetIgnoreCase(bool value);
    void SetMultiline(bool value);
    void SetGlobal(bool value);
    void SetPattern(const Text& pattern);

    // The source with the first match, or every match when Global is set,
    // replaced; nothing when the pattern does not compile.
    std::optional<Text> Replace(const Text& source, const Text& replacement);

private:
    std::mutex lock_;
    DeelxHandle handle_; // owned
    bool ignoreCase_ = false;
    bool multiline_ = false;
    bool global_ = false;
    Text pattern_;
};

class rg_TovrinZhengZeBiaoDaShiLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinZhengZeBiaoDaShiLei, PlatformObject)
public:
    std::shared_ptr<RegExpAutomationObject> RegExpObject; // shared by copies
    std::shared_ptr<RegExpAutomationObject> SecondObject; // nothing fills it
    Mutex RegExpLock; // held while the automation object is created
    int32_t Created = 0;

    void DescribeFields(FieldList& f) override
    {
        Base::DescribeFields(f);
        f.Add("RegExpLock", RegExpLock).Add("Created", Created);
    }
    // Copies share the source's automation objects and lock.
    bool AssignFrom(const PlatformObject& other) override;

    // Creates the automation object on first use, then sets ignore case,
    // multi-line, global and the pattern. Returns Created.
    int32_t Compile(const Text& pattern);
    // Every match of the compiled pattern replaced; the empty text before
    // any Compile or when the pattern does not compile.
    Text Replace(const Text& source, const Text& replacement);
};
