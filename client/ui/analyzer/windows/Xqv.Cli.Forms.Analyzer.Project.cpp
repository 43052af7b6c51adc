/*
 * Runs the project analysis on demand and offers its results as pages, as a workbook and on paper.
 * The constructor sets up the actions and registers the report pages with lambdas that fill them
 * from the reporters; actnAnalyzeExecute runs the analyzer, then fills the general rows, the chart
 * and the frames. PageShown keeps FCurrentGrid in step with the page, null standing for the chart,
 * and both exports go through ReportSheets, which turns the grids into sheets. Hiding the window
 * resets the rows and the chart, except while FAsideForPreview marks a hide made for the print
 * preview.
 */
#include "Xqv.Cli.Forms.Analyzer.Project.h"

#include <QAction>
#include <QBoxLayout>
#include <QProgressBar>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Analyzer.Pdf.h"
#include "Xqv.Cli.Analyzer.Xlsx.h"
#include "Xqv.Cli.Analyzer.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Forms.Analyzer.Chart.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Services.DebugLogging.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// A free function because its result goes to the base class constructor, before this window's own
// members exist. The count rows follow the two fixed project rows.
std::vector<TwinAnalyzerWindow::TGeneralGroup> GeneralRows() {
  TwinAnalyzerWindow::TGeneralGroup project{
      "GrpProjectStats", "Project", {{"rowProjectTitle", "Project title"}, {"rowNbOfTopics", "Number of topics"}}};
  for (const auto& r : TwinAnalyzerWindow::CountRows()) project.Rows.push_back(r);
  return {project, TwinAnalyzerWindow::LibraryItemRows()};
}

}  // namespace

TwinAnalyzerProject::TwinAnalyzerProject()
    : TwinAnalyzerWindow("winAnalyzerProject", XqvTr("Project analyzer"), XqvTr("Analyze a Scrivane project"),
                         XqvTr("Review various project properties and topic contents from a single place."), 174,
                         GeneralRows()) {
  resize(809, 611);
  actnAnalyze = new QAction(XqvTr("Analyze"), this);
  actnAnalyze->setObjectName(QStringLiteral("actnAnalyze"));
  connect(actnAnalyze, &QAction::triggered, this, [this] { actnAnalyzeExecute(); });
  btnAnalyze = new QPushButton(actnAnalyze->text(), this);
  btnAnalyze->setObjectName(QStringLiteral("btnAnalyze"));
  connect(btnAnalyze, &QPushButton::clicked, actnAnalyze, &QAction::trigger);
  // The button mirrors the action, so actnAnalyzeExecute and hideEvent change only the action's
  // text and state.
  connect(actnAnalyze, &QAction::changed, this, [this] {
    btnAnalyze->setText(actnAnalyze->text());
    btnAnalyze->setEnabled(actnAnalyze->isEnabled());
  });
  actnExport = new QAction(XqvTr("Export"), this);
  actnExport->setObjectName(QStringLiteral("actnExport"));
  actnExportCurrentPage = new QAction(XqvTr("Current page"), this);
  actnExportAllPages = new QAction(XqvTr("All pages"), this);
  actnExportPageToExcel = new QAction(XqvTr("Export page to Excel"), this);
  actnExportPageToExcel->setObjectName(QStringLiteral("actnExportPageToExcel"));
  connect(actnExportPageToExcel, &QAction::triggered, this, [this] { ExportToExcel(false); });
  actnExportAllToExcel = new QAction(XqvTr("Export all to Excel"), this);
  actnExportAllToExcel->setObjectName(QStringLiteral("actnExportAllToExcel"));
  connect(actnExportAllToExcel, &QAction::triggered, this, [this] { ExportToExcel(true); });
  actnExportPageToPdf = new QAction(XqvTr("Print / Export page to PDF..."), this);
  actnExportPageToPdf->setObjectName(QStringLiteral("actnExportPageToPdf"));
  connect(actnExportPageToPdf, &QAction::triggered, this, [this] { ExportToPdf(false); });
  actnExportAllToPdf = new QAction(XqvTr("Print / Export all to PDF..."), this);
  actnExportAllToPdf->setObjectName(QStringLiteral("actnExportAllToPdf"));
  connect(actnExportAllToPdf, &QAction::triggered, this, [this] { ExportToPdf(true); });
  auto* exportMenu = new QMenu(this);
  // The two scope actions lend only their text to the submenus; the work hangs on the four actions
  // inside.
  auto* currentMenu = exportMenu->addMenu(actnExportCurrentPage->text());
  currentMenu->addAction(actnExportPageToPdf);
  currentMenu->addAction(actnExportPageToExcel);
  auto* allMenu = exportMenu->addMenu(actnExportAllPages->text());
  allMenu->addAction(actnExportAllToPdf);
  allMenu->addAction(actnExportAllToExcel);
  btnExport = new QToolButton(this);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnExport->setDefaultAction(actnExport);
  btnExport->setMenu(exportMenu);
  // InstantPopup opens the menu on a press and leaves actnExport untriggered, so that action needs
  // no handler.
  btnExport->setPopupMode(QToolButton::InstantPopup);
  btnExport->setToolButtonStyle(Qt::ToolButtonTextOnly);
  FooterLayout()->insertWidget(0, btnAnalyze);
  FooterLayout()->insertWidget(1, btnExport);
  FooterLayout()->insertWidget(2, pbProgress, 1);

  // The untranslated page names given here and below recur as literals in ReportSheets and
  // PdfTitle, and "Charts" in PageShown too, so a rename has to reach them all.
  AddPage(XqvTr("General information"), XqvTr("Details and statistics about the project"),
          QStringLiteral("General information"), grdGeneralInfo);
  chtTopics = new TXqvAnalyzerTopicChart(this);
  AddPage(XqvTr("Charts"), XqvTr("Visualize the project's structure"), QStringLiteral("Charts"), chtTopics);

  // The caption lambdas keep this raw pointer, so FAnalyzer must hold the same object for as long
  // as a frame may call them.
  TXqvAnalyzer* a = FAnalyzer.get();
  auto topicCaption = [a](const QString& anId) { return a->GetTopicCaptionForTopicId(anId); };
  auto snippetCaption = [a](const QString& anId) { return a->GetSnippetCaptionForLibItemId(anId); };
  auto buildCaption = [a](const QString& anId) { return a->GetBuildCaptionForBuildId(anId); };
  // FReporterLinks is reached through this when the lambda runs, not now, so the page need not be
  // registered again for new results. The Anchors page draws on the same reporter.
  AddReport<IXqvCliFrameAnalyzerHyperlinks>(
      XqvTr("Hyperlinks"), XqvTr("Locate hyperlinks throughout the project"), QStringLiteral("Hyperlinks"),
      [this, topicCaption, snippetCaption](auto& aFrame) {
        TXqvFrameAnalyzerHyperlinkOptions o;
        o.DoGetTopicCaptionById = topicCaption;
        o.DoGetSnippetCaptionById = snippetCaption;
        o.ShowColumnFoundIn = o.ShowFilterSnippets = o.ShowFilterTopics = true;
        aFrame.ShowResults(FReporterLinks->Links(), o);
      });
  AddReport<IXqvCliFrameAnalyzerAnchors>(
      XqvTr("Anchors"), XqvTr("Locate anchors throughout the project"), QStringLiteral("Anchors"),
      [this, topicCaption, snippetCaption](auto& aFrame) {
        TXqvFrameAnalyzerAnchorsOptions o;
        o.DoGetTopicCaptionById = topicCaption;
        o.DoGetSnippetCaptionById = snippetCaption;
        o.ShowFilters = o.ShowColumnFoundIn = true;
        aFrame.ShowResults(FReporterLinks->Anchors(), o);
      });
  AddReport<IXqvCliFrameAnalyzerLibraryItems>(
      XqvTr("Library items"), XqvTr("Locate library items throughout the project"), QStringLiteral("Library items"),
      [this, topicCaption, snippetCaption, buildCaption](auto& aFrame) {
        TXqvFrameAnalyzerLibraryItemsOptions o;
        o.DoGetBuildCaptionById = buildCaption;
        o.DoGetSnippetCaptionById = snippetCaption;
        o.DoGetTopicCaptionById = topicCaption;
        o.ShowAction_Delete = o.ShowAction_SelectAndMerge = o.ShowColumnUsedBy = o.ShowFilter_Unused = true;
        aFrame.ShowResults(FReporterLibraryItems->LibItemList(), o);
      });
  AddReport<IXqvCliFrameAnalyzerKeywords>(
      XqvTr("Keywords"), XqvTr("Manage project's keywords and associated topics"), QStringLiteral("Keywords"),
      [this](auto& aFrame) {
        TXqvFrameAnalyzerKeywordsOptions o;
        o.ShowFilters = o.ShowSecondLevelGrid = true;
        aFrame.ShowResults(FReporterKeywords->KeywordsList(), o);
      });
  AddReport<IXqvCliFrameAnalyzerConditions>(
      XqvTr("Conditions"), XqvTr("Locate conditions throughout the project"), QStringLiteral("Conditions"),
      [this, topicCaption](auto& aFrame) {
        TXqvFrameAnalyzerConditionsOptions o;
        o.DoGetTopicCaptionById = topicCaption;
        o.ShowColumnUsedBy = true;
        aFrame.ShowResults(FReporterConditions->Conditions(), o);
      });
  AddReport<IXqvCliFrameAnalyzerSpelling>(
      XqvTr("Spelling"), XqvTr("List all spelling mistakes throughout the project"), QStringLiteral("Spelling"),
      [this, topicCaption, snippetCaption](auto& aFrame) {
        TXqvFrameAnalyzerSpellingOptions o;
        o.DoGetTopicCaptionById = topicCaption;
        o.DoGetSnippetCaptionById = snippetCaption;
        o.ShowFilters = o.ShowColumnFoundIn = true;
        aFrame.ShowResults(FReporterWordsAndSpelling->MisspelledWordList(), o);
      });
  AddReport<IXqvCliFrameAnalyzerCharacters>(
      XqvTr("Characters"), XqvTr("List individual characters and their number of occurrences"),
      QStringLiteral("Characters"),
      [this](auto& aFrame) { aFrame.ShowResults(FReporterCounter->CharacterDictionary(), true); });
  ClickEntry(XqvTr("General information"));
}

TwinAnalyzerProject::~TwinAnalyzerProject() = default;

void TwinAnalyzerProject::HandleRefreshRequest() { actnAnalyze->trigger(); }

void TwinAnalyzerProject::FormShow() {
  // Kept for the chart, which gets it at the next analysis; without XqvUI the light palette is
  // used.
  FIsDarkSkin = XqvUI && XqvUI->IsDarkSkin();
  // The analysis reads what the main window's page has not stored yet.
  if (XqvUI) XqvUI->SaveCurrentFrame();
  // Coming back from the print preview keeps the page the user was on.
  if (!FAsideForPreview) ClickEntry(XqvTr("General information"));
}

void TwinAnalyzerProject::PageShown(const QString& aPage) {
  // Null marks the chart page, which has no grid. A page without a frame falls back to the general
  // information grid.
  if (aPage == QLatin1String("Charts")) FCurrentGrid = nullptr;
  else if (IXqvCliFrameAnalyzer_Base* f = FrameOfPage(aPage)) FCurrentGrid = f->GetFrameInfoObject();
  else FCurrentGrid = grdGeneralInfo;
  UpdateExportActions();
}

void TwinAnalyzerProject::UpdateExportActions() {
  // Every page prints (the chart as a picture); only a table goes to Excel.
  actnExportPageToExcel->setEnabled(FCurrentGrid != nullptr);
  actnExportPageToPdf->setEnabled(true);
}

// Collects the shown page, or all pages in a fixed order, as sheets. Excel passes withChart as
// false, PDF as true. The chart page has no grid, so with withChart false it would end in the
// throw of add; UpdateExportActions prevents that by disabling the Excel page action there.
std::vector<TXqvAnalyzerSheet> TwinAnalyzerProject::ReportSheets(bool anAll, bool withChart) const {
  std::vector<TXqvAnalyzerSheet> sheets;
  auto chart = [this, &sheets] {
    TXqvAnalyzerSheet s;
    s.Name = XqvTr("Charts");
    s.Picture = chtTopics->Picture();
    // An unbound chart prints as an empty page under its title.
    if (s.Picture.isNull()) {
      // A null Picture marks a sheet as a table, so a white pixel stands in to keep this one a
      // picture.
      s.Picture = QImage(1, 1, QImage::Format_RGB32);
      s.Picture.fill(Qt::white);
    }
    sheets.push_back(std::move(s));
  };
  auto add = [&sheets](const QString& aCaption, QObject* aGrid) {
    // QTreeWidget is tested first because it is a QAbstractItemView too; read as a plain grid it
    // would give only its top-level rows and lose the captions and values below them.
    if (auto* info = qobject_cast<QTreeWidget*>(aGrid)) sheets.push_back(XqvAnalyzerSheetOfInfo(aCaption, *info));
    else if (auto* grid = qobject_cast<QAbstractItemView*>(aGrid)) sheets.push_back(XqvAnalyzerSheetOfGrid(aCaption, *grid));
    else throw std::runtime_error("Internal Error: Unknown grid type specified");
  };
  if (!anAll) {
    if (!FCurrentGrid && withChart) chart();
    else add(ShownPage(), FCurrentGrid);
    return sheets;
  }
  add(XqvTr("General information"), grdGeneralInfo);
  if (withChart) chart();
  // FrameOfPage is asked by the untranslated name while the sheet gets the translated one; a page
  // without a frame is left out.
  for (const char* page : {"Hyperlinks", "Anchors", "Library items", "Keywords", "Conditions", "Spelling",
                           "Characters"})
    if (IXqvCliFrameAnalyzer_Base* f = FrameOfPage(QLatin1String(page))) add(XqvTr(page), f->GetFrameInfoObject());
  return sheets;
}

QString TwinAnalyzerProject::AskForFile(const QString& aFilter, const QString& anExtension) {
  // Without settings the dialog gets an empty start folder. Both callers take an empty answer as a
  // cancel and stop without a message.
  const auto options = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>();
  return FSvcUserNotification->SaveDialog(QStringList{aFilter, QStringLiteral("All Files  (*.*)|*.*")},
                                          options ? options->GetOutputUserPath() : QString(), QString(), anExtension,
                                          1, QStringLiteral("Analyzer"));
}

QString TwinAnalyzerProject::PdfTitle(const QString& aPage) {
  // The document title of a page printed on its own (the report title on
  // the page itself is the page's caption).
  static const struct {
    const char* Page;
    const char* Title;
  } titles[] = {{"Cover", "Cover"},
                {"General information", "General Information"},
                {"Charts", "Charts"},
                {"Hyperlinks", "Links"},
                {"Anchors", "Anchors"},
                {"Library items", "Library Items"},
                {"Keywords", "Keywords"},
                {"Conditions", "Conditions"},
                {"Spelling", "Spelling"},
                {"Characters", "Characters"}};
  // Some titles differ from the page names, as Hyperlinks becomes Links; a page not in the table
  // is returned as given.
  for (const auto& t : titles)
    if (aPage == QLatin1String(t.Page)) return XqvTr(t.Title);
  return aPage;
}

// Turns a write into one message to the user: aWrite reports failure by throwing a std::exception,
// and the success message is reached only when it returns. FSvcUserNotification is used unchecked,
// so callers test it first; the log is optional.
void TwinAnalyzerProject::RunExport(const QString& aTrace, const std::function<void()>& aWrite) {
  try {
    aWrite();
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, aTrace);
    FSvcUserNotification->NotifyUser(
        XqvTr("An error occurred while saving the report: \"%1\".").arg(QString::fromUtf8(e.what())), mtError,
        {mbOK}, 0);
    return;
  }
  FSvcUserNotification->NotifyUser(XqvTr("Report has been successfully saved."), mtInformation, {mbOK}, 0);
}

void TwinAnalyzerProject::ExportToExcel(bool anAll) {
  if (!FSvcUserNotification) return;
  const QString file = AskForFile(QStringLiteral("Excel file  (*.xlsx)|*.xlsx"), QStringLiteral("xlsx"));
  if (file.isEmpty()) return;
  // The sheets are built inside the guarded call, so an unknown grid is reported like a failed
  // write. The writer's false and its error text become an exception, the form of failure
  // RunExport handles.
  RunExport(QStringLiteral("TwinAnalyzerProject.ExportToExcel(%1)").arg(anAll ? -1 : 0), [&] {
    QString error;
    if (!XqvAnalyzerWriteXlsx(file, ReportSheets(anAll, false), &error)) throw std::runtime_error(error.toStdString());
  });
}

void TwinAnalyzerProject::ExportToPdf(bool anAll) {
  if (!FSvcUserNotification) return;
  TXqvAnalyzerPdfOptions o;
  o.Title = anAll ? XqvTr("Scrivane Project Analyzer") : PdfTitle(ShownPage());
  o.Creator = QStringLiteral("Scrivane");
  if (anAll) o.Cover = XqvTr("Scrivane Project Analyzer Report");
  // Collected once, before the window hides: the preview's repaints and the PDF export then use
  // the same content.
  const std::vector<TXqvAnalyzerSheet> reports = ReportSheets(anAll, true);

  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog preview(&printer, this);
  preview.setObjectName(QStringLiteral("winAnalyzerPrintPreview"));
  preview.setWindowTitle(XqvTr("Scrivane Project Analyzer Report"));
  // paintRequested can come more than once, and the lambda lays everything out anew each time. Its
  // references to locals hold because the dialog is a local too and exec blocks until it closes.
  connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
          [&](QPrinter* aPrinter) { XqvAnalyzerPrint(*aPrinter, reports, o); });
  // The preview's own PDF export would go through Qt's writer; ours keeps
  // the document's title, creator and fonts as the rest of the program writes them.
  auto* toPdf = new QAction(XqvTr("Export to PDF..."), &preview);
  toPdf->setObjectName(QStringLiteral("actnPreviewExportPdf"));
  connect(toPdf, &QAction::triggered, &preview, [&] {
    const QString file = AskForFile(QStringLiteral("PDF file  (*.pdf)|*.pdf"), QStringLiteral("pdf"));
    if (file.isEmpty()) return;
    RunExport(QStringLiteral("TwinAnalyzerProject.ExportToPdf(%1)").arg(anAll ? -1 : 0), [&] {
      QString error;
      if (!XqvAnalyzerWritePdf(file, reports, o, &error)) throw std::runtime_error(error.toStdString());
    });
  });
  // Qt builds the dialog's toolbar itself, so it is looked up by type; without one the action
  // still hangs on the dialog.
  if (auto* bar = preview.findChild<QToolBar*>()) bar->addAction(toPdf);
  else preview.addAction(toPdf);
  preview.resize(950, 750);
  // Taken while the window is still visible; half of 950 x 750 is subtracted from its centre, so
  // the preview opens centred over it.
  const QRect owner = frameGeometry();
  preview.move(owner.center() - QPoint(950 / 2, 750 / 2));
  // Set before hide and cleared after show, because hideEvent would otherwise reset the rows and
  // unbind the chart, and FormShow would go back to the general information page.
  FAsideForPreview = true;
  hide();
  preview.exec();
  show();
  FAsideForPreview = false;
}

void TwinAnalyzerProject::actnAnalyzeExecute() {
  HideHint();
  actnAnalyze->setEnabled(false);
  // The destructor runs on each way out, the early return after a failure included, so the action
  // is not left disabled.
  struct TAlways {
    QAction* A;
    ~TAlways() {
      A->setEnabled(true);
      A->setText(XqvTr("Refresh"));
    }
  } always{actnAnalyze};
  RestrictLibraryItems();
  bool ok = false;
  try {
    ok = FAnalyzer->Analyze();
  } catch (const std::exception&) {
    // An exception and a plain false end the same way: the user is told, and the rows, chart and
    // frames are not refilled.
    ok = false;
  }
  if (!ok) {
    NotifyAnalysisFailed();
    return;
  }
  SetRowValue(QStringLiteral("rowProjectTitle"), XqvProjects ? XqvProjects->GetProjectTitle() : QString());
  SetRowValue(QStringLiteral("rowNbOfTopics"), static_cast<qint64>(FAnalyzer->TopicList().size()));
  FillCountRows();
  // An icon index of -1, given when XqvTopics is absent, tells the chart to pick the icon by the
  // node's state.
  chtTopics->Bind(QString::fromLatin1(kXqvTreeRootId), XqvProjects ? XqvProjects->GetProjectTitle() : QString(),
                  FAnalyzer->TopicList(), FIsDarkSkin,
                  [](const QString& anId) { return XqvTopics ? XqvTopics->GetTopicIconIndex(anId) : -1; });
  ShowResultsInFrames();
}

bool TwinAnalyzerProject::FormCloseQuery() {
  // The main window's page shows what the analysis may have changed.
  if (FSvcEvents)
  {
    // Handlers fill page through the reference; it stays null when none of them sets it. The close
    // itself is never refused.
    IXqvCliFramePage* page = nullptr;
    FSvcEvents->OnCurrentFrameNeeded().Invoke(page);
    if (page) page->UpdateContent();
  }
  return true;
}

void TwinAnalyzerProject::hideEvent(QHideEvent* anEvent) {
  TwinAnalyzerWindow::hideEvent(anEvent);
  HideHint();
  // Stepping aside for the print preview keeps the reports.
  if (FAsideForPreview) return;
  // Back to the state before an analysis, so the next show starts without old results. Unbind also
  // disables the chart until the next Bind.
  actnAnalyze->setText(XqvTr("Analyze"));
  ClickEntry(XqvTr("General information"));
  ResetRows();
  chtTopics->Unbind();
}

// Lets the container supply this window where IXqvCliFormAnalyzerProject is asked for.
void RegisterFormAnalyzerProject(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormAnalyzerProject, TwinAnalyzerProject>(aContainer);
}
