#pragma once
// The incoming links report of the topic analyzer: every hyperlink of the
// project, from a project-wide run of the links reporter of its own, shown
// only where it points to the analysed topic (a fixed filter the author
// does not see). Following another topic re-filters the same list; "Refresh
// list" recomputes it. A new frame per resolution.
#include "Xqv.Cli.Frame.Analyzer.Base.h"

class TfrmAnalyzerIncomingLinks : public TfrmAnalyzerBase, public IXqvCliFrameAnalyzerIncomingLinks {
 public:
  explicit TfrmAnalyzerIncomingLinks(QWidget* aParent = nullptr);
  ~TfrmAnalyzerIncomingLinks() override;

  void ShowResults(const QString& aTopicId, const TXqvFrameAnalyzerIncomingLinksOptions& aOptions) override;
  QObject* GetFrameInfoObject() override { return TfrmAnalyzerBase::GetFrameInfoObject(); }

  enum : int {
    grdLinksColKind, grdLinksColCaption, grdLinksColTargetTopicId, grdLinksColExtra, grdLinksColFoundIn,
    grdLinksColTopicId, grdLinksColSnippetId, grdLinksColLinearPos, grdLinksColSelStart, grdLinksColSelLength,
    grdLinksColRowTarget, grdLinksColCount
  };

  QAction* actnRefresh = nullptr;
  QAction* actnLocateAndSelect = nullptr;

  void actnRefreshExecute();

 protected:
  void UpdateActions() override;

 private:
  void Fill(const std::vector<TXqvAnalyzerReporterLinkInfo>& aLinks);
  TXqvAnalyzerCaptionLookup FDoGetTopicCaptionById;
};
