#pragma once
// The program-wide objects and constant texts that several parts of the
// program share. All of them are built before the start routine runs (they
// are defined together, in this order, in program_globals.cpp) and destroyed
// in reverse order when the process ends; none saves anything then.
#include "core/containers/keyed_lock_tables.h"
#include "core/globals/component_config.h"
#include "core/texts/dates.h"
#include "platform/main_thread_dispatcher.h"
#include "platform/mutex.h"
#include "platform/runtime_types.h"

#include <QPointer>
#include <QWidget>

#include <array>

// The program's settings, held in "软件配置.ini" in the program folder; empty
// (every read gives its default) until the start routine loads the file.
extern rg_TovrinMFCZuJianPeiZhiLei ProgramConfig;

// The stopwatch of the find over all nodes; restarted by setting StartTick.
extern rg_TovrinYunHangShiJianLei ProgramStopwatch;

// Creates the drawn message box and input box on the user-interface thread.
extern MainThreadDispatcher MainDispatcher;

// The text-measure cache of the drawn widgets: each FontSpecText measured
// with has a slot; slot n of TextMeasureWidths and of TextMeasureHeights maps
// a measured text (the text itself, so that two texts never share a size) to
// its width or height in pixels.
extern TextToIntMap TextMeasureFontSlots;
extern QList<TextToIntMap> TextMeasureWidths;
extern QList<TextToIntMap> TextMeasureHeights;
// The slot of a FontSpecText; one measured for the first time gets the next
// slot, with a new empty map in each of the two arrays.
int32_t TextMeasureSlot(const Text& fontSpec);

// The main window, once it has been created; the title tip works only then.
extern QPointer<QWidget> RegisteredMainWindow;
// The main window's own title while a tip is shown in its title bar.
extern Text SavedMainWindowTitle;

// The icon pack file in memory, followed by the icons rendered from it.
extern ByteBuffer IconPackBytes;

// Timer id -> the clock object that owns the timer, under ClockTimerLock.
extern PtrIntToPtrIntMap ClockTimerMap;
extern Mutex ClockTimerLock;

// The colour picker's drawn colour field per window size (width in the low
// 16 bits, height in the high 16 bits).
extern IntToObjectMap ColourFieldCache;

// Held while the offsets of staggered message boxes are read and advanced.
extern Mutex InfoBoxPlacementLock;

// Check-mark images of the drawn button, four per box size.
extern ObjectArray CheckMarkImages;

// Two ideographs around "a" and "A": its height in a font is that font's line
// height in the drawn widgets.
extern const Text MeasureSampleText;

// Set by the start routine.
extern Text ProductDisplayName;
extern Text ProductDescription;

// The captions of the code-edit box's right-click menu, by command id; an
// empty caption leaves the menu definition's own.
struct EditMenuCaption {
    int32_t CommandId;
    Text Caption;
};
extern std::array<EditMenuCaption, 9> EditMenuCaptions;

// The template of rg_TovrinRiJiShiJianLei::FormatCompact.
extern const Text CompactDateTimeTemplate;

// The path chosen in the last file dialog; empty after a cancelled one.
extern Text LastDialogPath;

// The program's keyed lock tables (text keys and integer keys). They live
// for the whole run; nothing takes a lock from them yet.
extern rg_TovrinHuChiSuoLei TextKeyLocks;
extern rg_TovrinHuChiSuoZhengShuLei IntegerKeyLocks;
