#pragma once
// Colour values of the writers: the system's TColor (Xqv.Color.h).
#include "Xqv.Color.h"

using TRVColor = TColor;
constexpr TRVColor rvclNone = clNone;              // no colour
constexpr TRVColor rvclWindowText = clWindowText;  // default text colour

// The RGB of a colour, system colours resolved through the program's table.
TRVColor RVColorToRGB(TRVColor aColor);
