#pragma once
// Registers the code-editor services and windows: the code-editor settings
// and syntax highlighter services, the find and replace dialog and the
// script editor (singletons), and the highlighter settings dialog (a new
// one per use).
#include "Xqv.Di.h"

void RegisterCodeEditors(xqv::di::Container& aContainer);
