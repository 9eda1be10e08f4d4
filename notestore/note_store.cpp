// The note store object: members, texts, events and the small helpers that
// every node operation shares.
#include "notestore/note_store.h"

#include "core/files/node_name.h"
#include "notestore/store_prompts.h"
#include "platform/files.h"
#include "platform/program_folder.h"
#include "treebox/item_record.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

namespace {

// Position is the only link between a text and its OperationText index: entry 26, "笔记", is
// TextNoteStem, and OperationTextKeys follows the same order. A new text therefore goes to the
// same place in all three. Adjacent literals without a comma between them form one entry, and an
// entry left out still compiles, shifting the later ones and leaving a null pointer at the end.
const std::array<const char16_t*, rg_ShuBiJiLei::OperationTextCount> kDefaultTexts = {
    u"剪切",
    u"剪切 | 已剪切自",
    u"回收树",
    u"复制",
    u"复制 | 已复制自",
    u"确定要清空回收库的所有节点吗？此操作无法恢复！",
    u"之前路径",
    u"现在路径",
    u"剪切的节点",
    u"复制的节点",
    u"已变动，无法粘贴！",
    u"结构异常，无法粘贴！",
    u"粘贴到的节点",
    u"两者发生交叠，是否继续粘贴？如果确定粘贴，将改为拷贝式粘贴。",
    u"在子节点列表中发现同名节点",
    u"请选择：\r\n\r\n〔是〕自动改名后粘贴 \r\n〔否〕放弃粘贴并定位到同名节点 \r\n〔取消〕没有任何动作。",
    u"内容粘贴失败，是否继续粘贴？继续则只有树视图的节点列表而没有内容。",
    u"请选择一个笔记节点再删除",
    u"本节点",
    u"包含",
    u"个子节点，确定全部删除吗？",
    u"注意：当前是彻底删除模式，一旦确定无法恢复",
    u"确定要彻底删除本节点吗？",
    u"删除前备份本地文件失败，是否继续删除？继续删除将无法恢复。",
    u"删除本地文件成功，但是删除树视图失败！",
    u"删除本地文件失败，笔记保持原样：",
    u"笔记",
    u"同级节点已经存在相同名称：",
    u"改名失败，请检查笔记名是否合法（与本地文件名规则一致）：",
    u"移动笔记文件失败，节点保持原样：",
    u"左移节点的内容失败，节点没有移动。",
    u"右移节点的内容失败，节点没有移动。",
    u"内容粘贴失败，笔记保持原样。",
    u"笔记树的树视图文件已损坏，笔记树已按文件夹重新建立。",
    u"回收树的树视图文件已损坏，回收树已按回收库的文件夹重新列出。",
    u"损坏的文件保留为：",
    u"以下文件和文件夹的名称不能用作笔记名，没有列入笔记树，仍留在原处：",
    u"另有未列出的项目，共计：",
    u"这是一个符号链接，程序不经由它读写笔记，已原样保留：",
    u"笔记库的这个位置不是文件夹，程序没有使用它，已原样保留：",
    u"以下笔记的元数据文件已损坏，已按能读出的内容重新写入，读不出的笔记类型记为纯文本：",
    u"移动笔记文件失败，已移动的文件也没能移回原处。这次操作已经记下，将在程序下次启动时完成：",
    u"上一次树操作还没有完成，将在程序下次启动时完成；在此之前不能移动、粘贴、删除笔记或给笔记改名。操作记录"
    u"：",
    u"上次中断的树操作的记录已损坏，程序没有按它完成操作，也没有删除任何文件。记录和操作文件夹已原样保留，其"
    u"中可能有笔记，请查看：",
    u"这篇笔记的文件还在一次没有完成的树操作中，操作完成之前不能写入，笔记文件保持原样：",
    u"笔记文件只能在同一个文件系统内移动，而下面两处不在同一个文件系统上（例如其中一处在另一块磁盘上，或"
    u"是挂载点），这次操作没有进行，节点保持原样：",
    u"没有改名，笔记保持原样：",
    u"原因：",
    u"这次操作没有进行，笔记保持原样。",
};

// A name's bytes in UTF-8 must leave room for ".json" within the 255 bytes a
// file name may have on the common Linux file systems.
constexpr qsizetype kMaxNameUtf8 = 250;

// Equal code units once A-Z are folded to a-z; the sizes are equal.
bool SameFoldedUnits(QStringView a, QStringView b)
{
    // The bound comes from a alone, so a shorter b would be read past its end; callers must
    // compare the sizes first.
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // Only ASCII letters fold: "Note" equals "nOTE", while "É" and "é" stay different names.
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

const std::array<const char16_t*, rg_ShuBiJiLei::OperationTextCount> rg_ShuBiJiLei::OperationTextKeys = {
    u"剪切",
    u"剪切自",
    u"回收树",
    u"复制",
    u"复制自",
    u"清空回收库",
    u"之前路径",
    u"现在路径",
    u"剪切的节点",
    u"复制的节点",
    u"已变动无法粘贴",
    u"结构异常无法粘贴",
    u"粘贴到的节点",
    u"节点交叠",
    u"同名节点",
    u"同名选项",
    u"粘贴失败",
    u"选择节点删除",
    u"本节点",
    u"包含",
    u"删除节点",
    u"彻底删除模式",
    u"确定彻底删除",
    u"备份失败",
    u"删除树视图失败",
    u"删除本地文件失败",
    u"笔记",
    u"节点名称重复",
    u"改名失败",
    u"移动文件失败",
    u"左移失败",
    u"右移失败",
    u"内容粘贴失败",
    u"树视图损坏",
    u"回收树视图损坏",
    u"损坏文件保留为",
    u"跳过的名称",
    u"另有跳过的名称",
    u"符号链接原样保留",
    u"位置不是文件夹",
    u"元数据损坏",
    u"操作下次启动时完成",
    u"上次操作未完成",
    u"操作记录损坏",
    u"笔记等待树操作",
    u"不在同一文件系统",
    u"没有改名",
    u"原因",
    u"操作没有进行",
};

const Text rg_ShuBiJiLei::MetaTypeKey = QStringLiteral("类型");
const Text rg_ShuBiJiLei::MetaSelStartKey = QStringLiteral("选择起始位置");
const Text rg_ShuBiJiLei::MetaSelEndKey = QStringLiteral("选择结束位置");

rg_ShuBiJiLei::rg_ShuBiJiLei()
{
    InitOperationTexts();
}

void rg_ShuBiJiLei::DescribeFields(FieldList& f)
{
    Base::DescribeFields(f);
    f.Add("RebuildPathIndex", RebuildPathIndex)
        .Add("RootNodeName", RootNodeName)
        .Add("NoteTree", NoteTree)
        .Add("RecycleTree", RecycleTree)
        .Add("StoreRoot", StoreRoot)
        .Add("RecycleRoot", RecycleRoot)
        .Add("TempRoot", TempRoot)
        .Add("ViewFileName", ViewFileName)
        .Add("NoteTreeHash", NoteTreeHash)
        .Add("NoteTreeSelection", NoteTreeSelection)
        .Add("RecycleTreeHash", RecycleTreeHash)
        .Add("NodeTextCache", NodeTextCache)
        .Add("NodeMetaCache", NodeMetaCache)
        .Add("PasteMarkSource", PasteMarkSource)
        .Add("PasteMarkMode", PasteMarkMode)
        .Add("PasteMarkPath", PasteMarkPath)
        .Add("PasteMarkIndex", PasteMarkIndex)
        .Add("OperationTexts", OperationTexts);
}

// Resets more than the texts: the paste mark, the root node's name, the view file name and the
// three roots return to their defaults too. Roots set earlier with InitStorePaths(folder) are
// lost, so that call has to come after this one.
void rg_ShuBiJiLei::InitOperationTexts()
{
    // Without the clear, a second call would append a second set behind the old one, and the
    // indexes would go on finding the old texts.
    OperationTexts.clear();
    for (const char16_t* text : kDefaultTexts)
        OperationTexts.append(QString::fromUtf16(text));
    RootNodeName = QStringLiteral("Calvenor");
    ViewFileName = QStringLiteral("树视图.tree");
    PasteMarkSource = 0;
    PasteMarkMode = 0;
    PasteMarkPath.clear();
    PasteMarkIndex = -1;
    InitStorePaths();
}

void rg_ShuBiJiLei::InitStorePaths(const Text& programFolder)
{
    Text folder = programFolder.isEmpty() ? ProgramFolder() : programFolder;
    // The root names are appended directly, so "D:\Notes" without this step would give
    // "D:\Notes元库\" instead of "D:\Notes\元库\".
    if (!folder.endsWith(u'\\'))
        folder += u'\\';
    StoreRoot = folder + QStringLiteral("元库\\");
    RecycleRoot = folder + QStringLiteral("回收库\\");
    TempRoot = folder + QStringLiteral("临时数据\\");
}

int32_t rg_ShuBiJiLei::RaiseBeforeNodeFilesChange()
{
    // Write failures are held back only inside an operation, because the guard's destructor is
    // what shows them. When this is raised with no operation running, they are told at once.
    savingBeforeChange_ = busy_;
    const int32_t result = BeforeNodeFilesChange.Fire(this);
    savingBeforeChange_ = false;
    return result;
}

int32_t rg_ShuBiJiLei::RaiseAfterNodeFilesChange(const Text& path)
{
    return AfterNodeFilesChange.Fire(this, path);
}

bool rg_ShuBiJiLei::IsStoreNodeName(QStringView name)
{
    if (!IsValidNodeName(name) || item_record::NameHoldsMarker(name))
        return false;
    // UTF-8 needs at least one byte per UTF-16 unit, so the first test spares the conversion of
    // names that are too long anyway. At three bytes a character, 83 Chinese characters (249
    // bytes) pass and 84 (252 bytes) do not.
    return name.size() <= kMaxNameUtf8 && name.toUtf8().size() <= kMaxNameUtf8;
}

// Folds as SameNodeName does but without its step to the on-disk form, so names with unpaired
// surrogates can clash there and still fold to different texts here.
Text rg_ShuBiJiLei::FoldAsciiCase(QStringView text)
{
    Text folded = text.toString();
    for (QChar& c : folded) {
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return folded;
}

bool rg_ShuBiJiLei::SameNodeName(QStringView a, QStringView b)
{
    // Two names clash when their files would: they are compared as the file
    // system stores them (an unpaired surrogate as U+FFFD), A-Z folded.
    if (a.size() != b.size())
        return false;
    // True for the halves of valid pairs as well; an emoji merely takes the slower path through
    // the on-disk form.
    const auto holdsSurrogate = [](QStringView name) {
        return std::any_of(name.begin(), name.end(), [](QChar c) { return c.isSurrogate(); });
    };
    if (holdsSurrogate(a) || holdsSurrogate(b))
        return SameFoldedUnits(NameAsStoredOnDisk(a), NameAsStoredOnDisk(b));
    return SameFoldedUnits(a, b);
}

Text rg_ShuBiJiLei::NewRecycleStamp()
{
    // Two stamps taken in one millisecond must still name two folders.
    int64_t stamp = QDateTime::currentMSecsSinceEpoch();
    // Also covers a clock that was set back: with 1000 handed out last, a reading of 1000 or 990
    // gives 1001.
    if (stamp <= lastStamp_)
        stamp = lastStamp_ + 1;
    // lastStamp_ starts at 0 in each run, so folders left by earlier runs are found only by
    // looking on disk.
    while (PathExists(RecycleRoot + QString::number(stamp)) || PathExists(TempRoot + QString::number(stamp))
        || PathExists(TempRoot + ChangeFolderPrefix + QString::number(stamp)))
        ++stamp;
    // Stored after the search, so the numbers it skipped count as used. Nothing is created on disk
    // here; the caller makes the folder.
    lastStamp_ = stamp;
    return QString::number(stamp);
}

void rg_ShuBiJiLei::ReportError(const Text& text)
{
    if (HoldNotices != 0) {
        HeldNotices.append(text);
        return;
    }
    ShowNoteStoreMessageBox(text, 0x30, QStringLiteral("信息:"), 15);
}

void rg_ShuBiJiLei::ShowHeldNotices()
{
    // Works on a copy because ReportError appends to HeldNotices while HoldNotices is set. Clear
    // HoldNotices before calling, or every notice goes straight back into the list unseen.
    const TextArray notices = HeldNotices;
    HeldNotices.clear();
    for (const Text& notice : notices)
        ReportError(notice);
}

void rg_ShuBiJiLei::ReportWriteFailure(const Text& path)
{
    // A write refused at a link was told when the link was named.
    if (LiesBehindLink(path))
        return;
    const Text text = QStringLiteral("写入文件失败，原内容保持不变：") + ShownPath(path);
    if (savingBeforeChange_)
        saveFailuresHeld_.append(text);
    else
        ReportError(text);
}

StoreOperationGuard::StoreOperationGuard(rg_ShuBiJiLei& store)
    : store_(store)
{
    // A refused guard leaves acquired_ false, so its destructor does not release the flag of the
    // operation that holds it. Callers must check Acquired() before they change anything.
    if (store_.busy_) {
        NoteStoreBeep();
        return;
    }
    // Set before BeforeStoreChange fires, so that an operation requested while its handler waits
    // is refused.
    store_.busy_ = true;
    acquired_ = true;
    store_.changeFailed_ = false;
    store_.BeforeStoreChange.Fire(&store_);
}

StoreOperationGuard::~StoreOperationGuard()
{
    if (!acquired_)
        return;
    // Released before any message is shown, so the store no longer counts as busy while the user
    // reads it.
    store_.busy_ = false;
    // Emptied even when the return below drops the texts; otherwise they would turn up after the
    // next operation.
    const TextArray held = std::exchange(store_.saveFailuresHeld_, TextArray());
    if (store_.changeFailed_)
        return;
    for (const Text& text : held)
        store_.ReportError(text);
}
