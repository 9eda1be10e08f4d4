#pragma once
// The program's one DPI factor. Qt's own high-DPI scaling is off; every
// user-interface size is a 96-DPI design value that the program scales
// itself by this factor.
#include <cstdint>

// The factor: max(1, DPI / 96). 1.0 until InitDpiScaleFromScreen runs at
// start-up, before any window exists.
extern double DpiScale;

// Sets DpiScale from the primary screen's logical vertical DPI; a screen of
// 96 DPI or less gives 1.0. Nothing happens without a screen.
void InitDpiScaleFromScreen();

// Sets the factor directly (start-up and tests); values below 1 become 1.
void SetDpiScale(double factor);

// The factor as every scaling routine uses it: DpiScale, at least 1.
double DpiFactor();

// value x factor, truncated toward zero (1.5: 3 gives 4, -3 gives -4).
int32_t ScaleByDpi(int32_t value);

// value x factor rounded to nearest: the design sizes of windows and
// containers (GetDesignWidth, GetDesignHeight).
int32_t RoundByDpi(int32_t value);
