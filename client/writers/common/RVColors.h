#pragma once
// Colour values of the writers: RGB in the low 24 bits with red in the
// lowest byte; a value with the high bit set names a system colour (its
// index in the low byte), resolved to the classic default of that colour.
#include <cstdint>

using TRVColor = int32_t;
constexpr TRVColor rvclNone = 0x1FFFFFFF;                   // no colour
constexpr TRVColor rvclWindowText = TRVColor(0x80000008u);  // default text colour

// The RGB of a colour, system colours resolved.
TRVColor RVColorToRGB(TRVColor aColor);
