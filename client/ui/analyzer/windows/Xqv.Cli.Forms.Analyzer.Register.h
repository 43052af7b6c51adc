#pragma once
// Registers the project and topic analyzer windows (singletons) and the
// generation matrix frame (a new one per resolution).
#include "Xqv.Di.h"

void RegisterAnalyzerWindows(xqv::di::Container& aContainer);
