/*
 * Builds the window that the analyzers share: a gallery list beside a stack of pages, a grid of
 * named values, and an analyzer with its six reporters. A derived class adds its pages, runs the
 * analyzer, and then calls FillCountRows and ShowResultsInFrames to move the reporters' results
 * into the grid and the frames. Things are tied together by name: a gallery entry carries the
 * object name of its page, and a grid row carries the key by which its value is written. The
 * reporters hold on to the analyzer, so creation and destruction follow a fixed order.
 */
#include "Xqv.Cli.Forms.Analyzer.Window.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>

#include <stdexcept>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Analyzer.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.HintManager.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"

namespace {

// Keys stored in item data beside the visible text, so lookups do not depend on translated
// captions. Row names sit in the value column of the grid, page names on the gallery entries.
constexpr int kRowNameRole = Qt::UserRole + 1;
constexpr int kPageRole = Qt::UserRole + 2;

}  // namespace

// Leaves the gallery and the page stack empty. The grid and the progress bar are created here but
// placed by the derived class, as the topic window does with AddPage and FooterLayout.
TwinAnalyzerWindow::TwinAnalyzerWindow(const char* aName, const QString& aCaption, const QString& aTitle,
                                       const QString& aSubtitle, int aHeaderImage,
                                       const std::vector<TGeneralGroup>& aGeneralRows)
    : TXqvForm(nullptr) {
  setObjectName(QLatin1String(aName));
  setWindowTitle(aCaption);
  // Set before the first show, because changing the flags of a visible window hides it. There is
  // no minimize button among them.
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto& c = xqv::di::GlobalContainer();
  // Any of these may stay empty when the service is not registered, so a use has to test the
  // pointer first.
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  FSvcHintManager = c.TryResolve<IXqvCliServiceHintManager>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  // Closes the window before the project it shows goes away. The id is needed again in the
  // destructor.
  if (FSvcEvents) FSubBeforeClose = FSvcEvents->OnBeforeProjectClose().Add([this] { close(); });

  // The reporters register themselves with the analyzer in this order.
  FAnalyzer = std::make_unique<TXqvAnalyzer>();
  // Capturing this is sound because the window owns the analyzer and destroys it in its own
  // destructor.
  FAnalyzer->OnProgress = [this](TXqvAnalyzer*, int aPosition, int aMax) {
    HandleRefreshProgressRequest(aPosition, aMax);
  };
  FReporterConditions = std::make_unique<TXqvAnalyzerReporterConditions>(FAnalyzer.get());
  FReporterCounter = std::make_unique<TXqvAnalyzerReporterCounter>(FAnalyzer.get());
  FReporterLinks = std::make_unique<TXqvAnalyzerReporterLinks>(FAnalyzer.get());
  FReporterLibraryItems = std::make_unique<TXqvAnalyzerReporterLibraryItems>(FAnalyzer.get());
  FReporterKeywords = std::make_unique<TXqvAnalyzerReporterKeywords>(FAnalyzer.get());
  FReporterWordsAndSpelling = std::make_unique<TXqvAnalyzerReporterWordsAndSpelling>(FAnalyzer.get());

  TXqvHeaderPanel header;
  FRoot = XqvHeaderedLayout(this, aTitle, aSubtitle, aHeaderImage, header);
  // Kept as a member so that a derived class can put something above the body; the topic window
  // inserts its breadcrumb at index 0.
  FMainColumn = new QVBoxLayout();
  FMainColumn->setContentsMargins(6, 6, 6, 6);
  auto* body = new QHBoxLayout();
  galReports = new QListWidget(this);
  galReports->setObjectName(QStringLiteral("galReports"));
  galReports->setSelectionMode(QAbstractItemView::SingleSelection);
  galReports->setIconSize(QSize(32, 32));
  galReports->setFixedWidth(210);
  body->addWidget(galReports);
  pcReport = new QStackedWidget(this);
  pcReport->setObjectName(QStringLiteral("pcReport"));
  body->addWidget(pcReport, 1);
  FMainColumn->addLayout(body, 1);
  FRoot->addLayout(FMainColumn, 1);
  // The one place where a gallery choice turns into a visible page. The null case is real:
  // ClickEntry clears the current item before it sets the new one.
  connect(galReports, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* aCurrent, QListWidgetItem*) {
    if (!aCurrent) return;
    const QString page = aCurrent->data(kPageRole).toString();
    if (QWidget* w = PageWidget(page)) pcReport->setCurrentWidget(w);
    PageShown(page);
  });

  const TXqvFooterPanel footer = XqvAddFooterPanel(this, FRoot, {{"btnClose", XqvTr("Close"), 0, false}});
  FFooterLayout = footer.Layout;
  // Index 0 is btnClose, the sole button asked for above.
  connect(footer.Buttons.at(0), &QPushButton::clicked, this, &QWidget::close);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setTextVisible(false);
  // Stays hidden until a run reports position 0.
  pbProgress->hide();

  grdGeneralInfo = new QTreeWidget(this);
  grdGeneralInfo->setObjectName(QStringLiteral("grdGeneralInfo"));
  grdGeneralInfo->setColumnCount(2);
  grdGeneralInfo->setHeaderHidden(true);
  grdGeneralInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdGeneralInfo->setSelectionMode(QAbstractItemView::SingleSelection);
  grdGeneralInfo->header()->resizeSection(0, 250);
  // A group keeps its name in column 0 and a row in column 1. ValueRow looks at column 1 of the
  // children, so a group name is not found as a row.
  for (const TGeneralGroup& g : aGeneralRows) {
    auto* group = new QTreeWidgetItem(grdGeneralInfo, {XqvTr(g.Caption)});
    group->setData(0, kRowNameRole, QLatin1String(g.Name));
    // Takes effect only on an item that is already in the tree, hence after the constructor call
    // with the grid as parent.
    group->setFirstColumnSpanned(true);
    QFont bold = group->font(0);
    bold.setBold(true);
    group->setFont(0, bold);
    for (const TGeneralRow& r : g.Rows) {
      auto* row = new QTreeWidgetItem(group, {XqvTr(r.Caption), Placeholder()});
      row->setData(1, kRowNameRole, QLatin1String(r.Name));
    }
  }
  // Has to follow the loop, since it expands just the items that exist at the time.
  grdGeneralInfo->expandAll();
}

// The event subscription goes first, so that a project close cannot reach a half-destroyed window.
// The fill functions go next because they read the reporters, which are then released in the
// reverse of their creation order.
TwinAnalyzerWindow::~TwinAnalyzerWindow() {
  if (FSvcEvents && FSubBeforeClose) FSvcEvents->OnBeforeProjectClose().Remove(FSubBeforeClose);
  FReports.clear();
  // The reporters unregister from the analyzer before it goes.
  FReporterWordsAndSpelling.reset();
  FReporterKeywords.reset();
  FReporterLibraryItems.reset();
  FReporterLinks.reset();
  FReporterCounter.reset();
  FReporterConditions.reset();
  FAnalyzer.reset();
}

// The captions are kept untranslated and go through XqvTr when a constructor builds the grid, so
// the static list does not fix a language. The names have to match those in FillCountRows.
const std::vector<TwinAnalyzerWindow::TGeneralRow>& TwinAnalyzerWindow::CountRows() {
  static const std::vector<TGeneralRow> rows{
        {"rowNbOfParagraphs", "Number of paragraphs"},
        {"rowNbOfWords", "Number of words"},
        {"rowNbOfCharacters", "Number of characters (with spaces)"},
        {"rowNbOfCharacters_NoSpaces", "Number of characters (no spaces)"},
        {"rowNbOfHyperlinks", "Number of hyperlinks"},
        {"rowNbOfAnchors", "Number of anchors"},
        {"rowNbOfKeywords", "Number of keywords"},
        {"rowNbOfConditions", "Number of conditions"}};
  return rows;
}

// The same contract as CountRows. Note the key rowNbEquations, spelled without "Of" here and in
// FillCountRows; changing one side alone makes SetRowValue throw.
const TwinAnalyzerWindow::TGeneralGroup& TwinAnalyzerWindow::LibraryItemRows() {
  static const TGeneralGroup group{"GrpLibItemStats",
                                   "Library items",
                                   {{"rowNbOfBarCodes", "Number of barcodes"},
                                    {"rowNbOfCounters", "Number of counters"},
                                    {"rowNbOfDocuments", "Number of documents"},
                                    {"rowNbOfDynamicContents", "Number of dynamic contents"},
                                    {"rowNbEquations", "Number of equations"},
                                    {"rowNbOfHtml", "Number of HTML codes"},
                                    {"rowNbOfImageMaps", "Number of image maps"},
                                    {"rowNbOfMovies", "Number of movies"},
                                    {"rowNbOfPictures", "Number of pictures"},
                                    {"rowNbOfSnippets", "Number of snippets"},
                                    {"rowNbOfVariables", "Number of variables"}}};
  return group;
}

// With the English text this gives "<unknown>", the sign for a value not yet analysed.
QString TwinAnalyzerWindow::Placeholder() { return QStringLiteral("<%1>").arg(XqvTr("Unknown").toLower()); }

// anEntry is the translated text and aPage the fixed key, stored both as the object name of the
// page and in the entry; PageWidget joins the two by an exact, case-sensitive match. So "Incoming
// Links" in the gallery leads to the page "Incoming links". Page and entry belong to their Qt
// parents, and aContent may be null for a page that a frame fills.
QWidget* TwinAnalyzerWindow::AddPage(const QString& anEntry, const QString& aDescription, const QString& aPage,
                                     QWidget* aContent) {
  auto* page = new QWidget(pcReport);
  page->setObjectName(aPage);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  if (aContent) l->addWidget(aContent);
  pcReport->addWidget(page);
  auto* entry = new QListWidgetItem(anEntry, galReports);
  entry->setToolTip(aDescription);
  entry->setData(kPageRole, aPage);
  return page;
}

// The page is made first because the frame needs it as its parent. aFill is stored, not called, so
// the frame has no results until ShowResultsInFrames runs. FReports shares ownership of the frame
// and keeps it alive as long as the window.
void TwinAnalyzerWindow::AddFramePage(const QString& anEntry, const QString& aDescription, const QString& aPage,
                                      std::shared_ptr<IXqvCliFrameAnalyzer_Base> aFrame, std::function<void()> aFill) {
  QWidget* page = AddPage(anEntry, aDescription, aPage);
  aFrame->SetupAndShowFrame(page, alClient, GetColorBackground());
  FReports.push_back({aPage, std::move(aFrame), std::move(aFill)});
}

// The first page with the name wins, so page names should differ within a window. An unknown name
// gives null.
QWidget* TwinAnalyzerWindow::PageWidget(const QString& aPage) const {
  for (int i = 0; i < pcReport->count(); ++i)
    if (pcReport->widget(i)->objectName() == aPage) return pcReport->widget(i);
  return nullptr;
}

// Null also for a page added by AddPage alone, such as the general information. The pointer is
// borrowed from FReports.
IXqvCliFrameAnalyzer_Base* TwinAnalyzerWindow::FrameOfPage(const QString& aPage) const {
  for (const TReport& r : FReports)
    if (r.Page == aPage) return r.Frame.get();
  return nullptr;
}

// Fills the frames of hidden pages too, so changing pages later needs no work. They run in the
// order the pages were added, and an exception in one keeps those after it from being filled.
void TwinAnalyzerWindow::ShowResultsInFrames() {
  for (const TReport& r : FReports) r.Fill();
}

QStringList TwinAnalyzerWindow::GalleryEntries() const {
  QStringList r;
  for (int i = 0; i < galReports->count(); ++i) r << galReports->item(i)->text();
  return r;
}

// The marked entry, which can differ from ShownPage: after HandleTabChangeRequest(0) on the
// general page this gives the anchors entry, while ShownPage still gives "General information".
QString TwinAnalyzerWindow::CheckedEntry() const {
  return galReports->currentItem() ? galReports->currentItem()->text() : QString();
}

QString TwinAnalyzerWindow::ShownPage() const {
  return pcReport->currentWidget() ? pcReport->currentWidget()->objectName() : QString();
}

// Takes the translated caption and returns false if no entry has it. Clearing the current item
// first makes currentItemChanged fire even when the entry is already marked; without that, an
// entry marked by HandleTabChangeRequest could not be opened this way.
bool TwinAnalyzerWindow::ClickEntry(const QString& aCaption) {
  const QList<QListWidgetItem*> found = galReports->findItems(aCaption, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  galReports->setCurrentItem(nullptr);
  galReports->setCurrentItem(found.first());
  return true;
}

// aReport is an index into the list below, so its order is part of the contract with the callers:
// 2 marks Keywords, while 4 and above are ignored.
void TwinAnalyzerWindow::HandleTabChangeRequest(quint8 aReport) {
  static const char* const entries[] = {"Anchors", "Hyperlinks", "Keywords", "Spelling"};
  if (aReport >= std::size(entries)) return;
  const QList<QListWidgetItem*> found = galReports->findItems(XqvTr(entries[aReport]), Qt::MatchExactly);
  if (found.isEmpty()) return;
  // Marks the entry only: the page shown stays.
  const QSignalBlocker block(galReports);
  galReports->setCurrentItem(found.first());
}

// The maximum goes first because QProgressBar ignores a value outside its range. A run of 40 shows
// the bar at 0 and hides it at 40; with nothing to do, 0 of 0 shows and hides it in the same call,
// which is why the hide test comes last.
void TwinAnalyzerWindow::HandleRefreshProgressRequest(int aPosition, int aMax) {
  pbProgress->setMaximum(aMax);
  pbProgress->setValue(aPosition);
  if (aPosition == 0) pbProgress->show();
  if (aPosition >= aMax) pbProgress->hide();
}

QTreeWidgetItem* TwinAnalyzerWindow::ValueRow(const QString& aRowName) const {
  for (int g = 0; g < grdGeneralInfo->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = grdGeneralInfo->topLevelItem(g);
    for (int r = 0; r < group->childCount(); ++r)
      if (group->child(r)->data(1, kRowNameRole).toString() == aRowName) return group->child(r);
  }
  return nullptr;
}

// An unknown name is a programming error and throws, so that a key that does not match the row
// lists is noticed instead of a value being lost.
void TwinAnalyzerWindow::SetRowValue(const QString& aRowName, const QString& aValue) {
  QTreeWidgetItem* row = ValueRow(aRowName);
  if (!row) throw std::runtime_error(QStringLiteral("Internal Error: Unknown row named \"%1\"").arg(aRowName).toStdString());
  row->setText(1, aValue);
}

// Returns the text as displayed, so before an analysis or after ResetRows it is the placeholder.
QString TwinAnalyzerWindow::RowValue(const QString& aRowName) const {
  QTreeWidgetItem* row = ValueRow(aRowName);
  if (!row) throw std::runtime_error(QStringLiteral("Internal Error: Unknown row named \"%1\"").arg(aRowName).toStdString());
  return row->text(1);
}

// Changes the text of the value column alone; the row names in the item data stay, so the rows can
// be written again.
void TwinAnalyzerWindow::ResetRows() {
  for (int g = 0; g < grdGeneralInfo->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = grdGeneralInfo->topLevelItem(g);
    for (int r = 0; r < group->childCount(); ++r) group->child(r)->setText(1, Placeholder());
  }
}

// Call it after a successful analysis, and only in a window built with both CountRows and
// LibraryItemRows: a key missing from the grid throws and leaves the rows after it unwritten. The
// word count is the one value that comes from a different reporter.
void TwinAnalyzerWindow::FillCountRows() {
  const TXqvAnalyzerReporterCounter& c = *FReporterCounter;
  SetRowValue(QStringLiteral("rowNbOfParagraphs"), c.ParagraphCount());
  SetRowValue(QStringLiteral("rowNbOfWords"), static_cast<qint64>(FReporterWordsAndSpelling->WordCount()));
  SetRowValue(QStringLiteral("rowNbOfCharacters"), c.CharacterCount_Total());
  SetRowValue(QStringLiteral("rowNbOfCharacters_NoSpaces"), c.CharacterCount_WithoutSpaces());
  SetRowValue(QStringLiteral("rowNbOfHyperlinks"), c.LinkCount());
  SetRowValue(QStringLiteral("rowNbOfAnchors"), c.AnchorCount());
  SetRowValue(QStringLiteral("rowNbOfKeywords"), c.KeywordsCount());
  SetRowValue(QStringLiteral("rowNbOfConditions"), c.ConditionsCount());
  SetRowValue(QStringLiteral("rowNbOfBarCodes"), c.LibItemBarcodeCount());
  SetRowValue(QStringLiteral("rowNbOfCounters"), c.LibItemCountersCount());
  SetRowValue(QStringLiteral("rowNbOfDocuments"), c.LibItemDocumentCount());
  SetRowValue(QStringLiteral("rowNbOfDynamicContents"), c.LibItemDynamicContentCount());
  SetRowValue(QStringLiteral("rowNbEquations"), c.LibItemEquationCount());
  SetRowValue(QStringLiteral("rowNbOfHtml"), c.LibItemHtmlCodeCount());
  SetRowValue(QStringLiteral("rowNbOfImageMaps"), c.LibItemImageMapCount());
  SetRowValue(QStringLiteral("rowNbOfMovies"), c.LibItemMovieCount());
  SetRowValue(QStringLiteral("rowNbOfPictures"), c.LibItemPictureCount());
  SetRowValue(QStringLiteral("rowNbOfSnippets"), c.LibItemSnippetCount());
  SetRowValue(QStringLiteral("rowNbOfVariables"), c.LibItemVariableCount());
}

// Lets through 1 to 13 without 8. It has to be called before the analysis for the restriction to
// apply to that run.
void TwinAnalyzerWindow::RestrictLibraryItems() {
  FReporterLibraryItems->IncludeOnly({1, 2, 3, 13, 4, 5, 6, 7, 9, 10, 11, 12});
}

void TwinAnalyzerWindow::HideHint() {
  if (FSvcHintManager) FSvcHintManager->Hide();
}

// Without a notification service the failure passes silently, so callers still have to stop by
// themselves, as actnRefreshExecute does with its return.
void TwinAnalyzerWindow::NotifyAnalysisFailed() {
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(XqvTr("An error occurred while analyzing this project"), mtError, {mbOK}, 0);
}
