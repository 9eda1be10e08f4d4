#include "app/editors/selection_sync.h"

#include "services/json/lenient_json.h"

namespace {
const Text StartKey = QStringLiteral("选择起始位置");
const Text EndKey = QStringLiteral("选择结束位置");

} // namespace

Text SelectionRangeArgument(int32_t start, int32_t end)
{
    return QStringLiteral("{\"start\":") + Text::number(start) + QStringLiteral(", \"end\":")
        + Text::number(end) + QStringLiteral("}");
}

void SavePlainEditorSelection(NoteStoreObject& store, CodeEditControl& editor, Text& path)
{
    Text meta = store.ReadNodeMeta(path);
    // Without a window the editor answers 0 to both.
    meta = store.NodeMetaSetInt(
        meta, StartKey, int32_t(editor.Call(QsciScintillaBase::SCI_GETSELECTIONSTART)));
    meta = store.NodeMetaSetInt(meta, EndKey, int32_t(editor.Call(QsciScintillaBase::SCI_GETSELECTIONEND)));
    store.WriteNodeMeta(meta, path);
}

void RestorePlainEditorSelection(NoteStoreObject& store, CodeEditControl& editor, Text& path)
{
    const Text meta = store.ReadNodeMeta(path);
    const int32_t end = store.NodeMetaGetInt(meta, EndKey);
    const int32_t start = store.NodeMetaGetInt(meta, StartKey);
    editor.SelectRangeInView(start, end);
}

void SaveWebEditorSelection(NoteStoreObject& store, const Text& range, Text& path)
{
    if (range.isEmpty())
        return;
    Text meta = store.ReadNodeMeta(path);
    rg_TovrinJSONLei json;
    json.ParseText(QStringLiteral("{") + range + QStringLiteral("}"));
    meta = store.NodeMetaSetInt(meta, StartKey, json.GetInteger(QStringLiteral("start")));
    meta = store.NodeMetaSetInt(meta, EndKey, json.GetInteger(QStringLiteral("end")));
    store.WriteNodeMeta(meta, path);
}

Text StoredWebSelection(NoteStoreObject& store, Text& path)
{
    const Text meta = store.ReadNodeMeta(path);
    const int32_t end = store.NodeMetaGetInt(meta, EndKey);
    const int32_t start = store.NodeMetaGetInt(meta, StartKey);
    return SelectionRangeArgument(start, end);
}
