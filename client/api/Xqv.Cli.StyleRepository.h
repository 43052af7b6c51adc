#pragma once
// The editor's style repository: the style sheet that holds the project's
// style templates, as the one object the UI facade hands out for it (the
// general module owns it; the styles API and the windows read it).
#include <QObject>

#include "Xqv.RichText.Style.h"

class TXqvStyleRepository : public QObject {
 public:
  using QObject::QObject;
  TRVStyle Style;
};
