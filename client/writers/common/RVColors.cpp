/*
 * Passes a writer's colour value to the program's own colour conversion.
 */
#include "RVColors.h"

#include "Xqv.Types.h"

TRVColor RVColorToRGB(TRVColor aColor) { return XqvColorToRGB(aColor); }
