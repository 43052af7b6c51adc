// System colours are resolved through the program's fixed colour table, so
// that pages written on any desktop look the same. This unit sees only the
// core colour type (the rich-text layer declares its own colour constants).
#include "Xqv.Types.h"

quint32 RVHTMLResolveColor(quint32 aColor) { return XqvColorToRGB(aColor); }
