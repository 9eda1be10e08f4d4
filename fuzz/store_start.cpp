// The note store started on a program folder made from the input, and closed.
// The input is a program folder (fuzz/program_folder_input.h).
// The start may convert, rename aside and add files, but nothing outside the
// program folder changes, no note's bytes are lost (each file of the store
// keeps its bytes under its own name or one that begins with it), and every
// note whose text file the store can read is listed at its path.
#include "fuzz/fuzz_check.h"
#include "fuzz/program_folder_input.h"
#include "notestore/note_store.h"
#include "notestore/store_prompts.h"
#include "platform/files.h"
#include "widgets/dialog_hooks.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <set>

using namespace program_folder_input;

namespace {

// A real folder or file all the way from the store root: no link on the way.
bool NoLinkOnTheWay(const fs::path& storeRoot, const fs::path& relative)
{
    fs::path p = storeRoot;
    std::error_code error;
    for (const fs::path& part : relative) {
        p /= part;
        if (fs::is_symlink(fs::symlink_status(p, error)))
            return false;
    }
    return true;
}

// The node path of a store file "a/b.txt" ("a\\b"), when every part is a
// name the store takes, spelt in its own UTF-8, and no folder on the way is
// hidden (its name begins with "."): the store does not look into those.
std::optional<Text> NodePathOf(const fs::path& relative, const std::string& extension)
{
    const std::string fileName = relative.filename().string();
    if (fileName.size() <= extension.size() || !fileName.ends_with(extension))
        return std::nullopt;
    std::vector<std::string> parts;
    for (const fs::path& part : relative.parent_path()) {
        if (part.string().starts_with('.'))
            return std::nullopt;
        parts.push_back(part.string());
    }
    parts.push_back(fileName.substr(0, fileName.size() - extension.size()));
    QStringList names;
    for (const std::string& part : parts) {
        const QString name = QString::fromStdString(part);
        if (name.toStdString() != part || !rg_ShuBiJiLei::IsStoreNodeName(name))
            return std::nullopt;
        names.append(name);
    }
    return names.join(u'\\');
}

// The JSON object a snapshot's file holds as UTF-16LE, if it is one.
std::optional<QJsonObject> JsonObjectOf(const std::string& entry)
{
    if (entry.empty() || entry[0] != 'f' || entry.size() % 2 == 0)
        return std::nullopt;
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(entry.data() + 1), qsizetype(entry.size() / 2));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Answer every question "OK" or "no": nothing waits for a person.
    static const bool hooked = [] {
        static int argc = 1;
        static char name[] = "store_start";
        static char* argv[] = { name, nullptr };
        new QCoreApplication(argc, argv);
        RegisterNoteStoreMessageBox([](const Text&, uint32_t flags, const Text&, int32_t) {
            return (flags & 0x0F) == 3 || (flags & 0x0F) == 4 ? 7 : 1;
        });
        RegisterNoteStoreBeep([] {});
        RegisterTipBox([](QWidget*, QWidget*, const Text&, int32_t, int32_t, int32_t, int32_t, int32_t) {});
        return true;
    }();
    (void)hooked;

    const ProgramFolder folder(data, size);
    if (!folder.IsValid())
        return 0;
    const fs::path& program = folder.Program;
    const fs::path storeRoot = program / "元库";
    const auto storeBefore = Snapshot(storeRoot);

    {
        rg_ShuBiJiLei store;
        TreeItemStore notes;
        TreeItemStore recycle;
        for (TreeItemStore* tree : { &notes, &recycle }) {
            tree->PerItemColours = 1;
            tree->ExtraValueField = 1;
            tree->HeaderSize = TreeItemStore::GetItemHeaderSize(true, true);
            tree->IndexTasksOff = 1;
            tree->AutoRedraw = 0;
        }
        store.InitStorePaths(ToProgramPath(QString::fromStdString(program.string())) + u'\\');
        store.NoteTree.Set(&notes);
        store.RecycleTree.Set(&recycle);
        store.LoadNoteTree();

        std::set<Text> listed;
        for (int32_t i = 0; i < notes.ItemCount; ++i) {
            Text path = notes.GetItemPath(i);
            listed.insert(path);
            store.ReadNodeText(path, 1);
        }
        store.SaveTreeViews(1);

        // Every note with a text file of its own is listed.
        for (const auto& [relative, content] : storeBefore) {
            if (content.empty() || content[0] != 'f' || !NoLinkOnTheWay(storeRoot, relative))
                continue;
            const std::optional<Text> node = NodePathOf(relative, ".txt");
            if (node && !listed.count(*node))
                std::fprintf(stderr, "not listed: %s\n", qPrintable(*node));
            FUZZ_CHECK(!node || listed.count(*node));
        }
    }

    FUZZ_CHECK(folder.NothingChangedOutside());

    // No file of the store lost its bytes: they lie under its name or one
    // that begins with it (a copy kept beside), or, for metadata that is a
    // JSON object, the file there still holds every member. A killed write's
    // leftover ("x.txt.AbC123") is removed by design; an empty file holds
    // nothing to lose.
    // A file whose name ends in ".TXT" or ".JSON" in any case, even one
    // named ".TXT" alone, is renamed to the store's own spelling at start, so
    // its bytes are looked for under that name too; it keeps its own name
    // when a file of the store's spelling is there already. A name that is
    // not UTF-8 names no node: such a file, and every file in a folder so
    // named, stays where it is as it is (and is named in a notice).
    const auto isUtf8
        = [](const std::string& text) { return QString::fromStdString(text).toStdString() == text; };
    const auto inStoreSpelling = [&isUtf8](const fs::path& relative) {
        const std::string text = relative.filename().string();
        for (const fs::path& part : relative) {
            if (!isUtf8(part.string()))
                return text;
        }
        const QString spelled = QString::fromStdString(text);
        for (const QString& extension : { QStringLiteral(".txt"), QStringLiteral(".json") }) {
            if (spelled.endsWith(extension, Qt::CaseInsensitive))
                return (spelled.chopped(extension.size()) + extension).toStdString();
        }
        return text;
    };
    static const QRegularExpression leftover(QStringLiteral("\\.(txt|json|tree|orig)\\.[A-Za-z0-9]{6}$"));
    const auto storeAfter = Snapshot(storeRoot);
    for (const auto& [relative, content] : storeBefore) {
        if (content.size() < 2 || content[0] != 'f' || !NoLinkOnTheWay(storeRoot, relative))
            continue;
        if (leftover.match(QString::fromStdString(relative.filename().string())).hasMatch())
            continue;
        const std::string ownName = relative.filename().string();
        const std::string storeName = inStoreSpelling(relative);
        bool kept = false;
        for (const auto& [after, bytes] : storeAfter) {
            const std::string name = after.filename().string();
            kept = kept
                || (after.parent_path() == relative.parent_path()
                    && (name.starts_with(ownName) || name.starts_with(storeName)) && bytes == content);
        }
        if (!kept && storeName.ends_with(".json")) {
            const auto before = JsonObjectOf(content);
            auto now = storeAfter.find(relative.parent_path() / storeName);
            if (now == storeAfter.end())
                now = storeAfter.find(relative);
            const auto after = now != storeAfter.end() ? JsonObjectOf(now->second) : std::nullopt;
            kept = before && after;
            for (auto member = before ? before->begin() : QJsonObject::const_iterator();
                 kept && member != before->end(); ++member)
                kept = after->value(member.key()) == member.value();
        }
        if (!kept)
            std::fprintf(stderr, "bytes lost: %s\n", relative.string().c_str());
        FUZZ_CHECK(kept);
    }
    return 0;
}
