#pragma once
// The types of the editor API's operations on the picture at the caret and
// on the alignment of the selected table cells (TXqvEditor, section
// "current picture and table cells").

#include "Xqv.Types.Rtti.h"

// The vertical alignment of a picture in its line, in the order of the
// layer's item alignment (TRVVAlign): values pass by ordinal.
enum TXqvVAlign : int {
  xqvVaBaseline, xqvVaMiddle, xqvVaAbsTop, xqvVaAbsBottom, xqvVaAbsMiddle, xqvVaLeft, xqvVaRight
};
XQV_RTTI_ENUM(TXqvVAlign, "u_Cli_Func_Editor.TXqvVAlign", "xqvVaBaseline", "xqvVaMiddle", "xqvVaAbsTop", "xqvVaAbsBottom",
              "xqvVaAbsMiddle", "xqvVaLeft", "xqvVaRight")

// The nine positions of content in a table cell: rows top, centre and
// bottom, each left, centre and right.
enum TXqvHVAlignment : int {
  xqvHVaTopLeft, xqvHVaTopCenter, xqvHVaTopRight,
  xqvHVaCenterLeft, xqvHVaCenter, xqvHVaCenterRight,
  xqvHVaBottomLeft, xqvHVaBottomCenter, xqvHVaBottomRight
};
XQV_RTTI_ENUM(TXqvHVAlignment, "u_Cli_Func_Editor.TXqvHVAlignment", "xqvHVaTopLeft", "xqvHVaTopCenter", "xqvHVaTopRight",
              "xqvHVaCenterLeft", "xqvHVaCenter", "xqvHVaCenterRight", "xqvHVaBottomLeft", "xqvHVaBottomCenter",
              "xqvHVaBottomRight")
