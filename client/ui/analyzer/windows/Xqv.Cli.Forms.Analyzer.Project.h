#pragma once
// The project analyzer window: analyses the whole open project on request
// ("Analyze", then "Refresh") and shows general information, a chart of the
// table of contents and the report pages. One instance per run (container
// singleton); it shows empty reports until the author analyses, and
// closing it empties them again.
#include "Xqv.Cli.Analyzer.Xlsx.h"
#include "Xqv.Cli.Forms.Analyzer.Window.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"

class QPushButton;
class QToolButton;
class TXqvAnalyzerTopicChart;

class TwinAnalyzerProject : public TwinAnalyzerWindow,
                            public IXqvFormShowsIconOnTaskbar,
                            public IXqvCliFormAnalyzerProject {
 public:
  TwinAnalyzerProject();
  ~TwinAnalyzerProject() override;

  void HandleRefreshRequest() override;

  QAction* actnAnalyze = nullptr;
  QAction* actnExport = nullptr;
  QAction* actnExportCurrentPage = nullptr;
  QAction* actnExportAllPages = nullptr;
  QAction* actnExportPageToExcel = nullptr;
  QAction* actnExportAllToExcel = nullptr;
  QAction* actnExportPageToPdf = nullptr;
  QAction* actnExportAllToPdf = nullptr;
  QToolButton* btnExport = nullptr;
  QPushButton* btnAnalyze = nullptr;
  TXqvAnalyzerTopicChart* chtTopics = nullptr;

  void actnAnalyzeExecute();
  // Asks for the file and writes the current page, or every page but the
  // chart, as a workbook.
  void ExportToExcel(bool anAll);
  // The print preview of the current page, or of a cover and every page
  // (the chart included); the preview prints, and exports to a PDF file.
  // The window hides while the preview is open.
  void ExportToPdf(bool anAll);
  // The document title of a page's PDF (the page named by its gallery entry).
  static QString PdfTitle(const QString& aPage);
  // The grid of the page shown (the general information grid, a frame's
  // grid, none for the chart).
  QObject* CurrentGrid() const { return FCurrentGrid; }

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  void hideEvent(QHideEvent* anEvent) override;
  void PageShown(const QString& aPage) override;

 private:
  void UpdateExportActions();
  // The current page's report or every page's; the chart only when asked
  // (it prints, but is no table).
  std::vector<TXqvAnalyzerSheet> ReportSheets(bool anAll, bool withChart) const;
  QString AskForFile(const QString& aFilter, const QString& anExtension);
  // Runs aWrite and says how it went; a failure is logged with aTrace.
  void RunExport(const QString& aTrace, const std::function<void()>& aWrite);
  QObject* FCurrentGrid = nullptr;
  bool FIsDarkSkin = false;
  bool FAsideForPreview = false;  // hidden while the print preview is open
};

void RegisterFormAnalyzerProject(xqv::di::Container& aContainer);
