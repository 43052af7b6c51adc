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

// Red, green, blue (0xRRGGBB) of the system colours by index: a fixed light
// scheme, so that the screen and every output show the same colours on any
// desktop.
inline constexpr quint32 kXqvSystemColors[] = {
    0xC8C8C8,  // 0 scroll bar
    0x000000,  // 1 desktop background
    0x99B4D1,  // 2 active caption
    0xBFCDDB,  // 3 inactive caption
    0xF0F0F0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x646464,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0x000000,  // 9 caption text
    0xB4B4B4,  // 10 active border
    0xF4F7FC,  // 11 inactive border
    0xABABAB,  // 12 application workspace
    0x0078D7,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3-D dark shadow
    0xE3E3E3,  // 22 3-D light
    0x000000,  // 23 tooltip text
    0xFFFFE1,  // 24 tooltip background
    0x000000,  // 25 (unused)
    0x0066CC,  // 26 hot-tracked item
    0xB9D1EA,  // 27 active caption gradient
    0xD7E4F2,  // 28 inactive caption gradient
    0x3399FF,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};

// The red, green and blue of a colour: a system colour is looked up in the
// table above (an unknown index gives black); any other value keeps its
// three low bytes.
constexpr TColor XqvColorToRGB(TColor aColor) {
  if ((aColor & 0xFF000000) != clSystemColor) return aColor & 0xFFFFFF;
  const quint32 index = aColor & 0xFF;
  if (index >= sizeof(kXqvSystemColors) / sizeof(kXqvSystemColors[0])) return clBlack;
  const quint32 rgb = kXqvSystemColors[index];
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}
