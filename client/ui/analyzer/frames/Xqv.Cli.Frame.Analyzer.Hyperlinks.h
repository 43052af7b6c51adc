#pragma once
// The hyperlinks report: every hyperlink the links reporter found, with its
// kind, text, target, extra detail and place; links to topics that no
// longer exist are marked broken. The selected links can be retargeted
// through the hyperlink dialog or lose their hyperlink status, by a run of
// the hyperlink-update modifier over the whole project. A new frame per
// resolution.
#include <vector>

#include "Xqv.Cli.Frame.Analyzer.Base.h"
#include "Xqv.Di.h"

struct TXqvHyperlinkInfo;

class TfrmAnalyzerHyperlinks : public TfrmAnalyzerBase, public IXqvCliFrameAnalyzerHyperlinks {
 public:
  explicit TfrmAnalyzerHyperlinks(QWidget* aParent = nullptr);
  ~TfrmAnalyzerHyperlinks() override;

  void ShowResults(const std::vector<TXqvAnalyzerReporterLinkInfo>& aResults,
                   const TXqvFrameAnalyzerHyperlinkOptions& aOptions) override;
  QObject* GetFrameInfoObject() override { return TfrmAnalyzerBase::GetFrameInfoObject(); }

  enum : int {
    grdLinksColKind, grdLinksColCaption, grdLinksColAction, grdLinksColExtra, grdLinksColFoundIn,
    grdLinksColTopicId, grdLinksColSnippetId, grdLinksColLinearPos, grdLinksColSelStart, grdLinksColSelLength,
    grdLinksColRowTarget, grdLinksColCount
  };

  QAction* actnLocate = nullptr;
  QAction* actnFilter = nullptr;
  QAction* actnFilterBroken = nullptr;
  QAction* actnFilterTopics = nullptr;
  QAction* actnFilterSnippets = nullptr;
  QAction* actnFilterClear = nullptr;
  QAction* actnUpdateSelected = nullptr;
  QAction* actnUpdate = nullptr;
  QAction* actnClear = nullptr;

  void actnUpdateExecute();
  void actnClearExecute();

 protected:
  void UpdateActions() override;

 private:
  // Runs the update modifier with one action per selected row (aTarget
  // without a value removes the links).
  void RunUpdate(const TXqvHyperlinkInfo* aTarget);
};

void RegisterFrameAnalyzerHyperlinks(xqv::di::Container& aContainer);
