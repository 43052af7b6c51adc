#pragma once
// The registrations of the object editors: the bar-code editor (a new window
// per resolve) and the image-map editor (one window).
#include "Xqv.Di.h"

void RegisterFormsEditorObjects(xqv::di::Container& aContainer);
