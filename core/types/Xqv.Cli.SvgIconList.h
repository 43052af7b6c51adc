#pragma once
// An image list whose entries are SVG documents (the program's icon lists):
// what the graphics service reads icons from and rebuilds them with.
#include <QString>

class IXqvSvgIconList {
 public:
  virtual ~IXqvSvgIconList() = default;
  // Empty for a free position or an index out of range.
  virtual QString GetSvgText(int aIndex) const = 0;
  // Rebuilds the entry from the text; raises for a text that is no SVG.
  virtual void SetSvgText(int aIndex, const QString& aSvg) = 0;
};
