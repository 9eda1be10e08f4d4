#include "app/editors/selection_sync.h"

#include "services/json/lenient_json.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
const Text StartKey = QStringLiteral("选择起始位置");
const Text EndKey = QStringLiteral("选择结束位置");

// Whether the node's metadata holds this selection already, as numbers of a
// well-formed object, however it spells them.
bool HoldsSelection(const Text& meta, int32_t start, int32_t end)
{
    const QJsonDocument document = QJsonDocument::fromJson(meta.toUtf8());
    const QJsonObject object = document.object();
    const QJsonValue storedStart = object.value(StartKey);
    const QJsonValue storedEnd = object.value(EndKey);
    return document.isObject() && storedStart.isDouble() && storedEnd.isDouble()
        && storedStart.toDouble() == start && storedEnd.toDouble() == end;
}

// The node's metadata with the selection, or nothing when it holds that
// selection already: a record is not written again for nothing (each write
// goes to disk before it counts).
std::optional<Text> MetaWithSelection(NoteStoreObject& store, Text& path, int32_t start, int32_t end)
{
    Text meta = store.ReadNodeMeta(path);
    if (HoldsSelection(meta, start, end))
        return std::nullopt;
    meta = store.NodeMetaSetInt(meta, StartKey, start);
    return store.NodeMetaSetInt(meta, EndKey, end);
}

} // namespace

Text SelectionRangeArgument(int32_t start, int32_t end)
{
    return QStringLiteral("{\"start\":") + Text::number(start) + QStringLiteral(", \"end\":")
        + Text::number(end) + QStringLiteral("}");
}

std::optional<Text> PlainEditorSelectionMeta(NoteStoreObject& store, CodeEditControl& editor, Text& path)
{
    // Without a window the editor answers 0 to both.
    return MetaWithSelection(store, path, int32_t(editor.Call(QsciScintillaBase::SCI_GETSELECTIONSTART)),
        int32_t(editor.Call(QsciScintillaBase::SCI_GETSELECTIONEND)));
}

void RestorePlainEditorSelection(NoteStoreObject& store, CodeEditControl& editor, Text& path)
{
    const Text meta = store.ReadNodeMeta(path);
    const int32_t end = store.NodeMetaGetInt(meta, EndKey);
    const int32_t start = store.NodeMetaGetInt(meta, StartKey);
    editor.SelectRangeInView(start, end);
}

std::optional<Text> WebEditorSelectionMeta(NoteStoreObject& store, const Text& range, Text& path)
{
    if (range.isEmpty())
        return std::nullopt;
    rg_TovrinJSONLei json;
    json.ParseText(QStringLiteral("{") + range + QStringLiteral("}"));
    return MetaWithSelection(
        store, path, json.GetInteger(QStringLiteral("start")), json.GetInteger(QStringLiteral("end")));
}

Text StoredWebSelection(NoteStoreObject& store, Text& path)
{
    const Text meta = store.ReadNodeMeta(path);
    const int32_t end = store.NodeMetaGetInt(meta, EndKey);
    const int32_t start = store.NodeMetaGetInt(meta, StartKey);
    return SelectionRangeArgument(start, end);
}
