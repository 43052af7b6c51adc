#pragma once
// TwinExportTopic: one topic shown read-only, saved as a Word document (DOCX
// or RTF) or a Markdown file from the "Export" tab, or printed from the
// "Print" tab with a paged preview. The preview is rebuilt from the topic's
// stored content for every entry and whenever "Include topic title" changes;
// a topic without content, or whose content cannot be read, is reported and
// the window is not shown. A new window per resolve.
#include <QString>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class IXqvCliServiceUserNotification;
class QAction;
class QCheckBox;
class QPrintPreviewWidget;
class QPrinter;
class QStackedWidget;
class QTabWidget;
class TRVReportHelper;
class TXqvRichViewEdit;

class TwinExportTopic : public TXqvRibbonForm, public IXqvCliFormExportTopic {
 public:
  explicit TwinExportTopic(QWidget* aParent = nullptr);
  ~TwinExportTopic() override;

  int ExportTopic(const QString& aTopicId) override;
  int PrintTopic(const QString& aTopicId) override;
  // The entry of both: the modal result, mrCancel without showing the
  // window when the topic cannot be prepared.
  int ShowTopic(const QString& aTopicId, bool isPrintTab);

  // Builds the preview of the current topic; false (reported) when it has
  // no readable content.
  bool Prepare();
  // The same for another topic, which becomes the current one.
  bool PrepareTopic(const QString& aTopicId);
  void ExportToWord();
  void ExportToMarkdown();
  void PrintPrint();
  void NavigateToFirst();
  void NavigateToPrevious();
  void NavigateToNext();
  void NavigateToLast();
  void UpdateActions();

  bool IncludeTopicTitle() const;
  void SetIncludeTopicTitle(bool aValue);
  int PageCount() const;
  int CurrentPage() const;
  // Draws pages aFrom to aTo (from 1, limited to the document's pages) of the
  // document onto aPrinter, one printer page each.
  void PaintPages(QPrinter& aPrinter, int aFrom, int aTo);
  const QString& CurrentTopicId() const { return FCurrentTopicId; }

  QTabWidget* barRibbon = nullptr;
  QStackedWidget* pcMain = nullptr;
  TXqvRichViewEdit* rvExportPreview = nullptr;
  QPrintPreviewWidget* rvPrintPreview = nullptr;
  QCheckBox* cbExportIncludeTitle = nullptr;
  QCheckBox* cbPrintIncludeTitle = nullptr;
  QAction* actnExportToWord = nullptr;
  QAction* actnExportToMarkdown = nullptr;
  QAction* actnPrintPrint = nullptr;
  QAction* actnNavigateToFirst = nullptr;
  QAction* actnNavigateToPrevious = nullptr;
  QAction* actnNavigateToNext = nullptr;
  QAction* actnNavigateToLast = nullptr;

 protected:
  void FormShow() override;

 private:
  // The save steps shared by both exports: the file chosen and accepted
  // (empty to stop), then the writer's run reported.
  QString ChooseTargetFile(const QStringList& aFilters, const QString& aDefaultExt);
  void ReportSave(const QString& aFileName, const std::function<bool()>& aWrite);
  int Notify(const QString& aMessage, int aType, std::initializer_list<int> aButtons);
  void ShowPage(int aPage);

  QString FCurrentTopicId;
  bool FIncludeTopicTitle = true;
  std::unique_ptr<QPrinter> FPreviewPrinter;
  std::unique_ptr<TRVReportHelper> FReport;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

void RegisterFormExportTopic(xqv::di::Container& aContainer);
