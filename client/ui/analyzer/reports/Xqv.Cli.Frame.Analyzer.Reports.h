#pragma once
// Registration of the report frames of this folder, and what they share
// beyond the frame base.
#include "Xqv.Di.h"

class QToolBar;
class QToolButton;

// Every frame of this folder for its interface, transient (a new frame per
// resolution).
void RegisterFrameAnalyzerReports(xqv::di::Container& aContainer);

// Shows or hides a toolbar drop-down (and so its entry in the bar).
void XqvAnalyzerShowBarItem(QToolBar* aBar, QToolButton* aButton, bool aShown);
