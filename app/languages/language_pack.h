#pragma once
// The language-pack object: finds the packs beside the route file, remembers
// the language in use, and translates one text, one menu item or one
// control at a time. In apply mode it puts the current pack's texts in; in
// collect mode it gathers the current texts into the pack document, from
// which the built-in pack "语言包_中文.json" is written.
//
// A text is found by the dotted key ProductPrefix + "多国语言包." + language
// + "." + group + "." + name + kind, e.g.
// "Calvenor多国语言包.English.主界面.托盘显示按钮.标题".
//
// Packs come from outside and are read with care: a pack that does not
// parse, is too large or has the wrong shape is refused, an over-long text is
// cut, each with a notice; a key the pack lacks, and every key while the
// built-in language is in use, gets the text the program was built with.
#include "platform/event_slot.h"
#include "platform/object_protocol.h"
#include "services/json/lenient_json.h"

class PlatformMenu;
class QObject;

class rg_TovrinDuoYuYanZhiChiLei : public PlatformObject {
    PLATFORM_CLASS(rg_TovrinDuoYuYanZhiChiLei, PlatformObject)
public:
    // Limits on what a pack may hold.
    static constexpr qsizetype MaxPackBytes = 4 * 1024 * 1024;
    static constexpr qsizetype MaxTextLength = 4000;

    rg_TovrinDuoYuYanZhiChiLei();

    int32_t LanguagePackMode = 0; // 0 collect, 1 apply
    Text CurrentGroup = QStringLiteral("主界面");
    PtrIntToTextMap ControlNames; // by the control's address
    IntToTextMap ItemNames; // by command id
    Text ProductPrefix = QStringLiteral("Calvenor");
    Text CurrentLanguage; // empty: the built-in language
    Text PackPath;
    TextArray LanguageNames;
    TextArray PackFiles;
    rg_TovrinJSONLei PackDocument;
    rg_TovrinJSONLei RouteDocument;
    Text KeyPrefix = QStringLiteral("多国语言包.中文.");
    Text RoutePath;
    // The program folder that the route file and the packs must lie in (the
    // executable's folder, with a trailing "\").
    Text ProgramFolderPath;
    // The texts the program was built with, by their key after the language
    // (group, name and kind), kept when a text is first translated.
    TextToTextMap BuiltInTexts;

    // Raised with a notice for the user when a pack or the route path is
    // refused or a text is cut.
    EventSlot<const Text&> Notice;

    void DescribeFields(FieldList& f) override;

    // ProgramFolderPath + ProductPrefix + "多国语言包\路由.json".
    Text GetRouteFilePath() const;
    // Loads the route (empty, or a path that IsRoutePath refuses: the
    // default one) and the list of packs, switches to the route's language
    // and sets apply mode. Nothing is read through a link that leads out of
    // the program folder, and nothing is written through any link.
    void LoadRoute(const Text& routePath);
    // Makes a language current ("中文", an empty text or one without a pack:
    // the built-in language) and records it in the route file.
    void SwitchLanguage(const Text& language);
    // One constant text, by its key name in the group (the current group
    // when empty).
    void TranslateText(Text& text, const Text& keyName, const Text& group);
    // One menu item's caption and tip text; name empty: the item's first
    // caption.
    void TranslateMenuItem(int32_t commandId, PlatformMenu& menu, const Text& name, const Text& group);
    // One control's texts, by its kind (ControlKinds); other controls are
    // left alone.
    void TranslateControl(QObject* control, const Text& name, const Text& group, bool withListItems);
    // In collect mode: writes the collected pack as "语言包_中文.json" and a
    // route naming the built-in language.
    void WriteBuiltInPack();

    // Whether the path names a file inside ProgramFolderPath (after "." and
    // ".." are resolved, and through links of existing folders).
    bool IsInsideProgramFolder(const Text& path) const;
    // Whether a route path from the settings may be used: a file named
    // "路由*.json" below the language-pack folder, with no link on the way.
    // The route file is written back, so anything else (a note, a backup,
    // the program file) is never taken for it.
    bool IsRoutePath(const Text& path) const;

private:
    struct TextSlot {
        Text Kind;
        std::function<Text()> Get;
        std::function<void(const Text&)> Set;
    };
    // The key up to the name; false when nothing is to be done.
    bool KeyBase(const Text& group, Text* suffix) const;
    void TranslateSlots(const Text& suffix, const QList<TextSlot>& texts);
    // The pack's string at the key; false when it has none.
    bool LookUp(const Text& key, Text* value);
    Text ApplyKey(const Text& suffix, const Text& current);
    void RefusePack(const Text& why);
    // True, with a notice, when a link on the way to path leads out of the
    // program folder: the file is not read.
    bool LinkLeadsOut(const Text& path);
    void WriteUnlessLinked(const Text& path, const ByteBuffer& bytes);
    bool cutNoticeGiven_ = false;
};
