#pragma once
// The product's display name and description, set once per process by the
// start routine (they live in core/globals/program_globals.h).

inline constexpr char16_t kProductTitle[] = u"Tovrin·Calvenor";

// Sets ProductDisplayName and ProductDescription; later calls change nothing.
void SetProductTexts();
