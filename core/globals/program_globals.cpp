/*
 * Defines the shared objects in one place, because construction order is fixed only within one
 * source file. TextMeasureSlot ties the three text-measure containers together: the font map gives
 * a position that is valid in both size lists.
 */
#include "core/globals/program_globals.h"

// Definition order is construction order; destruction runs in reverse.
rg_TovrinMFCZuJianPeiZhiLei ProgramConfig;
rg_TovrinYunHangShiJianLei ProgramStopwatch;
MainThreadDispatcher MainDispatcher;
TextToIntMap TextMeasureFontSlots;
QList<TextToIntMap> TextMeasureWidths;
QList<TextToIntMap> TextMeasureHeights;
// Becomes null by itself when the window is destroyed, so readers must test it at each use.
QPointer<QWidget> RegisteredMainWindow;
Text SavedMainWindowTitle;
ByteBuffer IconPackBytes;
PtrIntToPtrIntMap ClockTimerMap;
Mutex ClockTimerLock;
IntToObjectMap ColourFieldCache;
Mutex InfoBoxPlacementLock;
ObjectArray CheckMarkImages;
const Text MeasureSampleText = QStringLiteral("国aA字");
Text ProductDisplayName;
Text ProductDescription;
// Not sorted by id: position 1 holds 8009, so look entries up by CommandId.
std::array<EditMenuCaption, 9> EditMenuCaptions = { {
    { 8001, QStringLiteral("撤销") },
    { 8009, QStringLiteral("重做") },
    { 8002, QStringLiteral("剪切") },
    { 8003, QStringLiteral("复制") },
    { 8004, QStringLiteral("粘贴") },
    { 8005, QStringLiteral("删除") },
    { 8006, QStringLiteral("全选") },
    { 8008, QStringLiteral("粘贴全部") },
    { 8007, QStringLiteral("复制全部") },
} };
const Text CompactDateTimeTemplate = QStringLiteral("[年][月][日][时][分][秒]");
Text LastDialogPath;
rg_TovrinHuChiSuoLei TextKeyLocks;
rg_TovrinHuChiSuoZhengShuLei IntegerKeyLocks;

int32_t TextMeasureSlot(const Text& fontSpec)
{
    const auto found = TextMeasureFontSlots.find(fontSpec);
    if (found != TextMeasureFontSlots.end())
        return found->second;
    // The size before appending is the new slot: 0 for the first font. Both lists must grow
    // together, or slots would point at different fonts.
    const int32_t slot = int32_t(TextMeasureWidths.size());
    TextMeasureWidths.append(TextToIntMap());
    TextMeasureHeights.append(TextToIntMap());
    TextMeasureFontSlots.emplace(fontSpec, slot);
    return slot;
}
