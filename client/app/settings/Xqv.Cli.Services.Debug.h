#pragma once
// Prepares the main window for screen videos and documentation pictures: a
// neutral title, a fixed size and demonstration entries in the recent lists.
// Scripts reach it as the global object XqvDebug.
#include "Xqv.Cli.Services.Debug.Intf.h"

void RegisterServiceDebug(xqv::di::Container& aContainer);
