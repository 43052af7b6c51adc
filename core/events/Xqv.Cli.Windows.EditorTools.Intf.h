#pragma once
// The main window's editing tools as the editor commands and the topic
// editor use them: its colour pickers and its picture tools.
#include "Xqv.Types.h"

// The four colour pickers of the main window.
enum class TXqvColorPickerKind { Text, Highlight, Paragraph, PictureBack };

// One colour picker as the colour commands use it: the value is set, then
// the picker's colour-changed notification applies it to the selection.
class IXqvCliColorPicker {
 public:
  virtual ~IXqvCliColorPicker() = default;
  virtual void SetColorValue(TColor aColor) = 0;
  virtual void ColorValueChanged() = 0;
};

// What the editor commands ask of the main window (it registers itself in
// the container under this interface when it exists).
class IXqvCliMainWindowEditorTools {
 public:
  virtual ~IXqvCliMainWindowEditorTools() = default;
  // The picker of that kind, or null when the window has none.
  virtual IXqvCliColorPicker* ColorPicker(TXqvColorPickerKind aKind) = 0;
  // The picture tools read the picture at the caret again (all of them, or
  // only the width and height boxes).
  virtual void UpdatePictureInfo() = 0;
  virtual void UpdatePictureInfo_WidthAndHeight() = 0;
};
