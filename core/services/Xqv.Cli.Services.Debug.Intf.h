#pragma once
// The screencast helper as the layers below the application see it (the
// scripts reach it as the global object XqvDebug). The service lives with
// the application (client/app/settings); the others resolve it from the
// container.
#include "Xqv.Cli.Services.h"

class IXqvCliServiceDebug : public virtual IXqvCliService {
 public:
  // The main window's title becomes "Scrivane" alone.
  virtual void CleanMainFormCaption() = 0;
  // Title and 1280 x 720 as above, the recent lists emptied and filled with
  // the two demonstration projects (the user manual first) and their folder
  // in the default projects folder, then CM_RefreshHistory posted to every
  // form and frame. Without a main window only the lists change.
  virtual void PrepareForScreencast() = 0;
  // The size of the main window in pixels; its position stays.
  virtual void SetMainFormSize(int aWidth, int aHeight) = 0;
};
