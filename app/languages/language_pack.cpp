/*
 * Translates the program's texts from JSON language packs, or collects them into one. LoadRoute
 * picks the route file, lists the packs beside it, sets mode 1 and lets SwitchLanguage load the
 * pack of the stored language, form the key prefix and save the choice. The Translate methods then
 * build a key from group, name and kind word: in mode 1 they apply the pack's text or fall back to
 * the built-in one, otherwise they record the current text in PackDocument for WriteBuiltInPack.
 * Every switch resets PackDocument, so collected texts must be written before one.
 */
#include "app/languages/language_pack.h"

#include "app/languages/control_texts.h"
#include "core/containers/text_list.h"
#include "core/files/file_helpers.h"
#include "core/texts/escaping.h"
#include "core/texts/text_utils.h"
#include "platform/files.h"
#include "platform/folder_search.h"
#include "platform/platform_menu.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const Text kBuiltInLanguage = QStringLiteral("中文");
const Text kUsedLanguage = QStringLiteral("使用的语言");

// UTF-8 with or without a byte-order mark; written without one.
Text DecodeUtf8(ByteBuffer bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

// The file's text, or nothing when it is missing or larger than limit.
bool ReadLimitedText(const Text& path, qsizetype limit, Text* text, bool* tooLarge)
{
    *tooLarge = QFileInfo(ToNativePath(path)).size() > limit;
    // The size is looked at before the file is read, so one over the limit is never loaded; a file
    // of exactly the limit still passes.
    if (*tooLarge)
        return false;
    *text = DecodeUtf8(ReadWholeFile(path));
    return true;
}

// Whether the text is well-formed JSON. The pack reader is lenient and would
// take the first part of a cut-off file; a pack must be whole to be used.
bool IsWellFormedJson(const Text& text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

Text FolderOf(const Text& path)
{
    // The trailing backslash stays: "C:\a\b.json" gives "C:\a\". A path without a backslash gives
    // an empty text, as -1 + 1 keeps 0 characters.
    return path.left(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

// The string at a key of a document, false when the key is missing or holds
// something else (an object, a number).
bool StringAt(rg_TovrinJSONLei& document, const Text& key, Text* value)
{
    const int64_t handle = document.ResolvePath(key, 0);
    // The kind is checked before the value is taken, so an object or number at the key leaves the
    // caller's text as it was.
    if (handle == 0 || rg_TovrinJSONJieDian::FromHandle(handle)->Kind != JsonString)
        return false;
    *value = document.GetNode(key);
    return true;
}

bool IsObjectAt(rg_TovrinJSONLei& document, const Text& key)
{
    const int64_t handle = document.ResolvePath(key, 0);
    return handle != 0 && rg_TovrinJSONJieDian::FromHandle(handle)->Kind == JsonObject;
}

} // namespace

rg_TovrinDuoYuYanZhiChiLei::rg_TovrinDuoYuYanZhiChiLei()
    : ProgramFolderPath(ProgramFolder())
{
}

void rg_TovrinDuoYuYanZhiChiLei::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("LanguagePackMode", LanguagePackMode)
        .Add("CurrentGroup", CurrentGroup)
        .Add("ControlNames", ControlNames)
        .Add("ItemNames", ItemNames)
        .Add("ProductPrefix", ProductPrefix)
        .Add("PackDocument", PackDocument)
        .Add("RouteDocument", RouteDocument)
        .Add("KeyPrefix", KeyPrefix)
        .Add("RoutePath", RoutePath)
        .Add("CurrentLanguage", CurrentLanguage)
        .Add("PackPath", PackPath)
        .Add("LanguageNames", LanguageNames)
        .Add("PackFiles", PackFiles)
        .AddUnstreamed("ProgramFolderPath", ProgramFolderPath)
        .AddUnstreamed("BuiltInTexts", BuiltInTexts);
}

Text rg_TovrinDuoYuYanZhiChiLei::GetRouteFilePath() const
{
    // The product prefix is joined straight to the folder name: prefix "A" gives the folder
    // "A多国语言包". Pack keys carry the same prefix.
    return EnsureTrailingBackslash(ProgramFolderPath) + ProductPrefix
        + QStringLiteral("多国语言包\\路由.json");
}

bool rg_TovrinDuoYuYanZhiChiLei::IsInsideProgramFolder(const Text& path) const
{
    const QString native = ToNativePath(path);
    if (native.isEmpty() || !QDir::isAbsolutePath(native))
        return false;
    const QString root = QDir::cleanPath(ToNativePath(ProgramFolderPath));
    const QString cleaned = QDir::cleanPath(native);
    // Both paths are cleaned first, so ".." steps are resolved before the comparison. The added
    // slash keeps a neighbour out: with the root "C:/App", "C:/App2/x" does not pass, and neither
    // does the root itself.
    if (root.isEmpty() || !cleaned.startsWith(root + QLatin1Char('/')))
        return false;
    // A link inside the program folder may lead out of it.
    return ResolvesInside(ProgramFolderPath, ToProgramPath(cleaned));
}

bool rg_TovrinDuoYuYanZhiChiLei::IsRoutePath(const Text& path) const
{
    if (!IsInsideProgramFolder(path))
        return false;
    const Text cleaned = ToProgramPath(QDir::cleanPath(ToNativePath(path)));
    const Text packFolder = FolderOf(GetRouteFilePath());
    if (!cleaned.startsWith(packFolder))
        return false;
    const Text name = cleaned.mid(cleaned.lastIndexOf(QLatin1Char('\\')) + 1);
    return MatchesWildcard(name, QStringLiteral("路由*.json"))
        && FirstLinkBelow(ProgramFolderPath, cleaned).isEmpty();
}

bool rg_TovrinDuoYuYanZhiChiLei::LinkLeadsOut(const Text& path)
{
    // Tells the user of the link as well as answering, so each call that returns true gives a
    // notice. Callers need none of their own.
    const Text link = LinkLeadingOut(ProgramFolderPath, path);
    if (link.isEmpty())
        return false;
    Notice.Fire(QStringLiteral("这是一个通向程序文件夹以外的符号链接，没有经由它读取：") + ShownPath(link));
    return true;
}

void rg_TovrinDuoYuYanZhiChiLei::WriteUnlessLinked(const Text& path, const ByteBuffer& bytes)
{
    // A file of the pack folder is never written through a link, wherever
    // it leads; not writing only means the choice is not kept.
    if (FirstLinkBelow(ProgramFolderPath, path).isEmpty())
        WriteFileCreatingFolder(path, bytes);
}

void rg_TovrinDuoYuYanZhiChiLei::LoadRoute(const Text& routePath)
{
    Text path = routePath;
    if (!path.isEmpty() && !IsRoutePath(path)) {
        Notice.Fire(
            QStringLiteral("路由路径不是语言包文件夹内的路由文件（路由*.json），已改用默认的路由文件：")
            + ShownPath(path));
        // A refused path is cleared so that it takes the same way as an empty one, to the default
        // route file.
        path.clear();
    }
    if (path.isEmpty())
        path = GetRouteFilePath();
    RoutePath = path;

    Text text;
    bool tooLarge = false;
    // The folder is tested before the file: when the folder itself leads out, the file is not
    // asked about and no second notice comes. The text then stays empty, as it does for a route
    // over the size limit, and the route starts afresh.
    const bool folderReadable = !LinkLeadsOut(FolderOf(path));
    if (folderReadable && !LinkLeadsOut(path))
        ReadLimitedText(path, MaxPackBytes, &text, &tooLarge);
    if (RouteDocument.ParseText(text) != JsonObject)
        RouteDocument.ParseText(Text()); // a route must be an object; anything else starts afresh

    rg_TovrinWenBenShuZuLei list;
    // With an unreadable folder the list stays empty, so the switch below finds no pack and ends
    // at the built-in texts.
    PackFiles.clear();
    if (folderReadable)
        ListFolderEntries(FolderOf(path), QStringLiteral("语言包_*.json"), list, 0);
    for (int32_t i = 0; i < list.Count(); ++i)
        PackFiles.append(list.GetItem(i));

    // Apply mode first, so that the switch forms its keys with the language
    // it loads rather than with the collected one's.
    LanguagePackMode = 1;
    Text language;
    // A route without a stored language leaves this empty, which SwitchLanguage takes as the
    // built-in texts.
    StringAt(RouteDocument, kUsedLanguage, &language);
    SwitchLanguage(language);
}

void rg_TovrinDuoYuYanZhiChiLei::SwitchLanguage(const Text& language)
{
    CurrentLanguage = language;
    LanguageNames.clear();
    PackPath.clear();
    // A cut text is told of once per switch, not once per text.
    cutNoticeGiven_ = false;
    // The loop goes on after a match, because LanguageNames needs the name of every pack, in the
    // order of PackFiles.
    for (const Text& file : PackFiles) {
        // The name is taken from the file's own name, so that a folder named
        // like a pack cannot lend it one.
        const Text fileName = file.mid(file.lastIndexOf(QLatin1Char('\\')));
        BoxedInt position;
        // The backslash is part of the opening mark, so only the start of the file name fits:
        // "\语言包_English.json" gives "English".
        const Text name = TextBetween(fileName, QStringLiteral("\\语言包_"), QStringLiteral("."), position);
        LanguageNames.append(name);
        if (!CurrentLanguage.isEmpty() && name == CurrentLanguage)
            PackPath = file;
    }
    if (PackPath.isEmpty()) {
        PackDocument.Reset();
        CurrentLanguage.clear();
    } else {
        Text text;
        bool tooLarge = false;
        const bool linkedOut = LinkLeadsOut(PackPath);
        const bool read = !linkedOut && ReadLimitedText(PackPath, MaxPackBytes, &text, &tooLarge);
        PackDocument.Reset();
        // LinkLeadsOut has already told the user, so the pack is dropped here without the second
        // notice that RefusePack would give.
        if (linkedOut) {
            PackPath.clear();
            CurrentLanguage.clear();
        } else if (!read) {
            RefusePack(QStringLiteral("语言包文件过大，已忽略："));
        } else if (!IsWellFormedJson(text) || PackDocument.ParseText(text) != JsonObject
            || !IsObjectAt(PackDocument, ProductPrefix + QStringLiteral("多国语言包.") + CurrentLanguage)) {
            // An empty file ends here too, being no valid JSON, and so does a whole pack that
            // lacks the object for this product prefix and the language in its file name.
            RefusePack(QStringLiteral("语言包无法读取或格式不正确，已忽略："));
        }
    }
    // Formed after the pack is accepted or refused, as a refusal clears CurrentLanguage. In mode 1
    // "English" gives "多国语言包.English."; in collecting mode the built-in name is used whatever
    // language was asked for. With no language the prefix names none, but ApplyKey then looks
    // nothing up.
    KeyPrefix = QStringLiteral("多国语言包.") + (LanguagePackMode == 1 ? CurrentLanguage : kBuiltInLanguage)
        + QLatin1Char('.');
    // The built-in language is stored as an empty text, the same as no language. A language
    // without a usable pack is stored so too, as CurrentLanguage is empty by now.
    RouteDocument.SetText(kUsedLanguage, CurrentLanguage == kBuiltInLanguage ? Text() : CurrentLanguage);
    WriteUnlessLinked(RoutePath, RouteDocument.GetText(Text(), 0).toUtf8());
}

void rg_TovrinDuoYuYanZhiChiLei::RefusePack(const Text& why)
{
    // The notice comes first, since it shows PackPath, which is cleared below.
    Notice.Fire(why + ShownPath(PackPath));
    PackDocument.Reset();
    PackPath.clear();
    CurrentLanguage.clear();
}

bool rg_TovrinDuoYuYanZhiChiLei::KeyBase(const Text& group, Text* suffix) const
{
    // The caller's group goes before CurrentGroup. A group "Main" gives "Main."; with neither set
    // the suffix is empty and the key starts with the item's name.
    const Text used = group.isEmpty() ? CurrentGroup : group;
    *suffix = used.isEmpty() ? Text() : used + QLatin1Char('.');
    return true;
}

bool rg_TovrinDuoYuYanZhiChiLei::LookUp(const Text& key, Text* value)
{
    if (!StringAt(PackDocument, key, value))
        return false;
    if (value->size() > MaxTextLength) {
        qsizetype keep = MaxTextLength;
        // A cut must not split a surrogate pair. With a limit of 10 and a high surrogate at index
        // 9, its other half at 10 would go, so 9 units are kept.
        if (value->at(keep - 1).isHighSurrogate())
            --keep;
        value->truncate(keep);
        if (!cutNoticeGiven_) {
            cutNoticeGiven_ = true;
            Notice.Fire(QStringLiteral("语言包中的文字过长，已截断：") + key);
        }
    }
    return true;
}

Text rg_TovrinDuoYuYanZhiChiLei::ApplyKey(const Text& suffix, const Text& current)
{
    // The first text seen for a key is the built-in one.
    const auto builtIn = BuiltInTexts.emplace(suffix, current).first;
    Text value;
    if (!CurrentLanguage.isEmpty() && LookUp(ProductPrefix + KeyPrefix + suffix, &value))
        return value;
    return builtIn->second;
}

void rg_TovrinDuoYuYanZhiChiLei::TranslateText(Text& text, const Text& keyName, const Text& group)
{
    Text suffix;
    if (!KeyBase(group, &suffix))
        return;
    suffix += keyName;
    if (LanguagePackMode == 1)
        text = ApplyKey(suffix, text);
    else
        PackDocument.SetText(ProductPrefix + KeyPrefix + suffix, text);
}

void rg_TovrinDuoYuYanZhiChiLei::TranslateSlots(const Text& suffix, const QList<TextSlot>& texts)
{
    for (const TextSlot& slot : texts) {
        const Text current = slot.Get();
        if (LanguagePackMode == 1) {
            const Text value = ApplyKey(suffix + slot.Kind, current);
            // Setting only a changed text spares the control or menu needless updates.
            if (value != current)
                slot.Set(value);
        } else if (!current.isEmpty()) {
            // Empty texts are not collected, so the pack holds no keys for captions or tips that a
            // control does not have.
            PackDocument.SetText(ProductPrefix + KeyPrefix + suffix + slot.Kind, current);
        }
    }
}

void rg_TovrinDuoYuYanZhiChiLei::TranslateMenuItem(
    int32_t commandId, PlatformMenu& menu, const Text& name, const Text& group)
{
    MenuObject* object = menu.GetMenuObject();
    if (!object || !object->FindItem(commandId))
        return;
    Text suffix;
    if (!KeyBase(group, &suffix))
        return;
    Text itemName = name;
    if (itemName.isEmpty()) {
        const auto known = ItemNames.find(commandId);
        if (known != ItemNames.end()) {
            itemName = known->second;
        } else {
            // The name comes from the item's text when first seen and is kept by command id. Taken
            // anew after a translation, it would be made from the translated text and the key
            // would no longer match the pack.
            itemName = EscapeText(object->GetItemText(commandId), 2, 0);
            ItemNames[commandId] = itemName;
        }
    }
    TranslateSlots(suffix + itemName,
        {
            { QStringLiteral("菜单.标题"), [&] { return object->GetItemText(commandId); },
                [&](const Text& t) { object->SetItemText(commandId, t); } },
            { QStringLiteral("菜单.提示"), [&] { return object->GetItemExtraText(commandId); },
                [&](const Text& t) { object->SetItemExtraText(commandId, t); } },
        });
}

void rg_TovrinDuoYuYanZhiChiLei::TranslateControl(
    QObject* control, const Text& name, const Text& group, bool withListItems)
{
    const ControlKind* kind = FindControlKind(control);
    if (!kind || kind->Texts.isEmpty())
        return;
    Text suffix;
    if (!KeyBase(group, &suffix))
        return;
    Text controlName = name;
    if (controlName.isEmpty()) {
        // The control's address is the key under which its first caption is kept as its name, for
        // the same reason as with menu items. A name given by the caller is used as it is and not
        // kept.
        const intptr_t id = reinterpret_cast<intptr_t>(control);
        const auto known = ControlNames.find(id);
        if (known != ControlNames.end()) {
            controlName = known->second;
        } else {
            controlName = EscapeText(kind->Texts.first().Get(control), 2, 0);
            ControlNames[id] = controlName;
        }
    }
    QList<TextSlot> texts;
    for (const ControlText& text : kind->Texts) {
        if (text.ListItems && !withListItems)
            continue;
        // The lambdas hold references to the entries of the static kinds list and to this call's
        // control, so they stay good while TranslateSlots runs below.
        texts.append(
            { text.Kind, [&] { return text.Get(control); }, [&](const Text& t) { text.Set(control, t); } });
    }
    TranslateSlots(suffix + controlName, texts);
}

void rg_TovrinDuoYuYanZhiChiLei::WriteBuiltInPack()
{
    // Only collecting mode has the built-in texts in PackDocument; in mode 1 it holds a loaded
    // translation, which must not be written as the built-in pack.
    if (LanguagePackMode != 0)
        return;
    // The stored language is emptied, so the next LoadRoute of this file starts with the built-in
    // texts.
    RouteDocument.SetText(kUsedLanguage, Text());
    WriteUnlessLinked(GetRouteFilePath(), RouteDocument.GetText(Text(), 0).toUtf8());
    WriteUnlessLinked(EnsureTrailingBackslash(ProgramFolderPath) + ProductPrefix
            + QStringLiteral("多国语言包\\语言包_中文.json"),
        PackDocument.GetText(Text(), 0).toUtf8());
}
