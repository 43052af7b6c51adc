#pragma once
// What the analyzer's report frames and the windows that host them say to
// each other. Every report frame implements one interface derived from
// IXqvCliFrameAnalyzer_Base (with a ShowResults of its own result and
// options types); the hosting windows implement the three request
// interfaces, which a frame looks up on its parent window when it needs
// them and silently does without when the window lacks them.
#include <QObject>
#include <QString>

#include <vector>

#include "Xqv.Cli.Types.h"
#include "Xqv.Frames.h"

class IXqvCliFrameAnalyzer_Base : public virtual IXqvFrameBase {
 public:
  // The results grid, for the window's export and print.
  virtual QObject* GetFrameInfoObject() = 0;
};

class IXqvCliFrameAnalyzerHyperlinks : public virtual IXqvCliFrameAnalyzer_Base {
 public:
  // Fills the grid from the links reporter's links; keeps no reference.
  virtual void ShowResults(const std::vector<TXqvAnalyzerReporterLinkInfo>& aResults,
                           const TXqvFrameAnalyzerHyperlinkOptions& aOptions) = 0;
};

// Re-analyse and refill every frame.
class IXqvFormHandlesRefreshRequests {
 public:
  virtual ~IXqvFormHandlesRefreshRequests() = default;
  virtual void HandleRefreshRequest() = 0;
};

// The window's progress bar: shown at position 0, hidden once aPosition
// reaches aMax.
class IXqvFormHandlesRefreshProgressRequests {
 public:
  virtual ~IXqvFormHandlesRefreshProgressRequests() = default;
  virtual void HandleRefreshProgressRequest(int aPosition, int aMax) = 0;
};

// Marks a report's entry in the window's report gallery as the checked one:
// 0 anchors, 1 hyperlinks, 2 keywords, 3 spelling.
class IXqvFormHandlesTabChangeRequests {
 public:
  virtual ~IXqvFormHandlesTabChangeRequests() = default;
  virtual void HandleTabChangeRequest(quint8 aReport) = 0;
};
