#pragma once
// What the analyzer's report frames and the windows that host them say to
// each other. Every report frame implements one interface derived from
// IXqvCliFrameAnalyzer_Base (with a ShowResults of its own result and
// options types); the hosting windows implement the three request
// interfaces, which a frame looks up on its parent window when it needs
// them and silently does without when the window lacks them.
#include <QMap>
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

class IXqvCliFrameAnalyzerAnchors : public virtual IXqvCliFrameAnalyzer_Base {
 public:
  // The links reporter's anchors.
  virtual void ShowResults(const std::vector<TXqvAnalyzerReporterLinkInfo>& aResults,
                           const TXqvFrameAnalyzerAnchorsOptions& aOptions) = 0;
};

class IXqvCliFrameAnalyzerConditions : public virtual IXqvCliFrameAnalyzer_Base {
 public:
  virtual void ShowResults(const std::vector<TXqvAnalyzerReporterConditionInfo>& aResults,
                           const TXqvFrameAnalyzerConditionsOptions& aOptions) = 0;
};

class IXqvCliFrameAnalyzerKeywords : public virtual IXqvCliFrameAnalyzer_Base {
 public:
  // Keeps a reference to the dictionary (the window's reporter owns it) to
  // list the topics of an expanded keyword later.
  virtual void ShowResults(const QMap<QString, TXqvAnalyzerReporterKeywordsInfo>& aResults,
                           const TXqvFrameAnalyzerKeywordsOptions& aOptions) = 0;
};

class IXqvCliFrameAnalyzerLibraryItems : public virtual IXqvCliFrameAnalyzer_Base {
 public:
  virtual void ShowResults(const QMap<QString, TXqvAnalyzerReporterLibItemInfo>& aResults,
                           const TXqvFrameAnalyzerLibraryItemsOptions& aOptions) = 0;
};

class IXqvCliFrameAnalyzerIncomingLinks : public virtual IXqvCliFrameAnalyzer_Base {
 public:
  // Shows the links to aTopicId among the project's links (recomputed when
  // the options ask for it).
  virtual void ShowResults(const QString& aTopicId, const TXqvFrameAnalyzerIncomingLinksOptions& aOptions) = 0;
};

class IXqvCliFrameAnalyzerCharacters : public virtual IXqvCliFrameAnalyzer_Base {
 public:
  // aIsProjectWide: the characters of the whole project, not of one topic.
  virtual void ShowResults(const QMap<QString, TXqvAnalyzerCharacterInfo>& aResults, bool aIsProjectWide) = 0;
};

class IXqvCliFrameAnalyzerSpelling : public virtual IXqvCliFrameAnalyzer_Base {
 public:
  virtual void ShowResults(const std::vector<TXqvAnalyzerRvItemSelection>& aResults,
                           const TXqvFrameAnalyzerSpellingOptions& aOptions) = 0;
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
