#pragma once
#include <cstdint>

// The speech rate (-6 to 6) of the rate combo box's item index: "最慢" to
// "最快"; no item or an index below the list gives the first row, an index
// past the list the last.
int32_t ReadingRateOfIndex(int32_t index);
