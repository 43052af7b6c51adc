#pragma once
// The colour value of the whole system: red in bits 0-7, green 8-15, blue
// 16-23. 0xFF000000 plus an index names a system colour; clNone means no
// colour and clDefault the default one.
#include <QtGlobal>

using TColor = quint32;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clHighlightText = 0xFF00000E;
constexpr TColor clBtnHighlight = 0xFF000014;
