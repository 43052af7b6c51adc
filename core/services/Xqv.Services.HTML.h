#pragma once
// Colours as style-sheet text: CSS keywords, "#rgb"/"#rrggbb", rgb()/rgba()
// and hsl()/hsla() read into a colour and an opacity; a colour and opacity
// written back as hexadecimal or rgba() text. System colour keywords name
// the program's fixed system colour table.
#include <QString>

#include "Xqv.Services.h"
#include "Xqv.Types.h"

class IXqvServiceHTML : public virtual IXqvService {
 public:
  virtual QString ColorAndOpacityToString(TColor Color, quint8 VOpacity, bool NeedPound) = 0;
  // False (Color untouched, VOpacity 255) when the text is not understood.
  virtual bool StringToColorAndOpacity(const QString& valueStr, bool NeedPound, TColor& Color,
                                       quint8& VOpacity) = 0;
  // 0..1 scaled to 0..255; 255 when the text is not a number.
  virtual quint8 StringToOpacity(const QString& valueStr) = 0;
};

class TXqvServiceHTML : public TXqvService, public IXqvServiceHTML {
 public:
  TXqvServiceType ServiceType() const override { return stClient; }
  QString ColorAndOpacityToString(TColor Color, quint8 VOpacity, bool NeedPound) override;
  bool StringToColorAndOpacity(const QString& valueStr, bool NeedPound, TColor& Color,
                               quint8& VOpacity) override;
  quint8 StringToOpacity(const QString& valueStr) override;
};

void RegisterServiceHTML(xqv::di::Container& aContainer);

// The CSS colour name of a colour value ("red", "white"; the first name in
// the standard's order where two share a value, e.g. "aqua" before "cyan"),
// or an empty text when no named colour has that value.
QString XqvCssColorName(TColor aColor);
