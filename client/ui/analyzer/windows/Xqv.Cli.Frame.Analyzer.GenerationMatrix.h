#pragma once
// The generation matrix: for one topic, one row per build saying whether the
// build generates the topic and, when not, whether its visibility, its
// status or its tags (each judged with the topic's parents) keep it out.
// The verdicts are the content API's; the frame only shows them. Unlike the
// other reports it keeps its rows when its window hides. A new frame per
// resolution.
#include <QString>

#include "Xqv.Cli.Frame.Analyzer.Base.h"
#include "Xqv.Di.h"

class IXqvCliFrameAnalyzerGenerationMatrix : public virtual IXqvCliFrameAnalyzer_Base {
 public:
  // Fills one row per build (in build order) for aTopicId.
  virtual void ShowResults(const QString& aTopicId) = 0;
};

class TfrmAnalyzerGenerationMatrix : public TfrmAnalyzerBase, public IXqvCliFrameAnalyzerGenerationMatrix {
 public:
  explicit TfrmAnalyzerGenerationMatrix(QWidget* aParent = nullptr);
  ~TfrmAnalyzerGenerationMatrix() override;

  void ShowResults(const QString& aTopicId) override;
  QObject* GetFrameInfoObject() override { return TfrmAnalyzerBase::GetFrameInfoObject(); }

  enum : int {
    grdGenerationMatrixTableView1ColBuildId,
    grdGenerationMatrixTableView1ColBuildKind,
    grdGenerationMatrixTableView1ColBuildName,
    grdGenerationMatrixTableView1ColVisibility,
    grdGenerationMatrixTableView1ColVisibilityCulpritTopicId,
    grdGenerationMatrixTableView1ColStatus,
    grdGenerationMatrixTableView1ColStatusCulpritTopicId,
    grdGenerationMatrixTableView1ColBuildTags,
    grdGenerationMatrixTableView1ColBuildTagsCulpritTopicId,
    grdGenerationMatrixTableView1ColExported,
    grdGenerationMatrixTableView1ColCount
  };

  QString CurrentTopicId() const { return FCurrentTopicId; }
  // The hint of a cell (model row and column); empty outside the four
  // verdict columns.
  QString CellHint(int aRow, int aColumn) const;
  // The text shown for a build kind; empty for a kind we do not know.
  static QString BuildKindText(const QString& aKind);

 protected:
  // The rows stay when the window hides.
  void OnParentFormHide() override {}

 private:
  QString FCurrentTopicId;
};

void RegisterFrameAnalyzerGenerationMatrix(xqv::di::Container& aContainer);
