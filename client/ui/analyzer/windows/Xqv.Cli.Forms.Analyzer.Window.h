#pragma once
// What the project and the topic analyzer windows share: the analyzer with
// its six reporters, the report gallery on the left (one checked entry, a
// hidden-tab page stack beside it), the read-only general information grid,
// the progress bar, the report frames resolved from the container (a report
// whose frame is not registered has no entry and no page), the requests the
// frames make, and closing when the project closes.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "Xqv.Cli.Interfaces.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class IXqvCliServiceEvents;
class IXqvServiceDebugLogging;
class IXqvCliServiceHintManager;
class IXqvCliServiceUserNotification;
class QAction;
class QHBoxLayout;
class QListWidget;
class QProgressBar;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TXqvAnalyzer;
class TXqvAnalyzerReporterConditions;
class TXqvAnalyzerReporterCounter;
class TXqvAnalyzerReporterKeywords;
class TXqvAnalyzerReporterLibraryItems;
class TXqvAnalyzerReporterLinks;
class TXqvAnalyzerReporterWordsAndSpelling;

// The report frames of the other reports come with their own units; a
// window uses one once its interface is declared (and registered at run
// time), so the windows build and work with or without them.
class IXqvCliFrameAnalyzerAnchors;
class IXqvCliFrameAnalyzerCharacters;
class IXqvCliFrameAnalyzerConditions;
class IXqvCliFrameAnalyzerIncomingLinks;
class IXqvCliFrameAnalyzerKeywords;
class IXqvCliFrameAnalyzerLibraryItems;
class IXqvCliFrameAnalyzerSpelling;

template <class I, class = void>
struct TXqvIsDeclared : std::false_type {};
template <class I>
struct TXqvIsDeclared<I, std::void_t<decltype(sizeof(I))>> : std::true_type {};

class TwinAnalyzerWindow : public TXqvForm,
                           public IXqvFormHandlesTabChangeRequests,
                           public IXqvFormHandlesRefreshProgressRequests,
                           public IXqvFormHandlesRefreshRequests {
 public:
  ~TwinAnalyzerWindow() override;

  void HandleTabChangeRequest(quint8 aReport) override;
  void HandleRefreshProgressRequest(int aPosition, int aMax) override;

  struct TGeneralRow {
    const char* Name;
    const char* Caption;
  };
  struct TGeneralGroup {
    const char* Name;
    const char* Caption;
    std::vector<TGeneralRow> Rows;
  };

  // The count rows both windows show (FillCountRows fills them), and the
  // library item group.
  static const std::vector<TGeneralRow>& CountRows();
  static const TGeneralGroup& LibraryItemRows();

  // ---- what tests and the windows look at
  QListWidget* galReports = nullptr;
  QStackedWidget* pcReport = nullptr;
  QProgressBar* pbProgress = nullptr;
  QTreeWidget* grdGeneralInfo = nullptr;
  // The gallery entries in display order, the caption of the checked one,
  // the caption of the page shown.
  QStringList GalleryEntries() const;
  QString CheckedEntry() const;
  QString ShownPage() const;
  // Clicks an entry (shows its page); false when there is no such entry.
  bool ClickEntry(const QString& aCaption);
  // The text of a value row; raises for a name that is not a value row.
  QString RowValue(const QString& aRowName) const;
  // "<unknown>".
  static QString Placeholder();
  // The report frame on a page (null when the report has none).
  IXqvCliFrameAnalyzer_Base* FrameOfPage(const QString& aPage) const;

  TXqvAnalyzer& Analyzer() { return *FAnalyzer; }
  TXqvAnalyzerReporterLibraryItems& ReporterLibraryItems() { return *FReporterLibraryItems; }

 protected:
  TwinAnalyzerWindow(const char* aName, const QString& aCaption, const QString& aTitle, const QString& aSubtitle,
                     int aHeaderImage, const std::vector<TGeneralGroup>& aGeneralRows);

  // One gallery entry with its page; the page holds aContent (null: an empty
  // page for a frame to be embedded).
  QWidget* AddPage(const QString& anEntry, const QString& aDescription, const QString& aPage,
                   QWidget* aContent = nullptr);
  // A report whose frame implements I: resolved, embedded in a page of its
  // own and filled by aFill(frame) on every refresh. Left out when I is not
  // declared or not registered.
  template <class I, class Fill>
  void AddReport(const QString& anEntry, const QString& aDescription, const QString& aPage, Fill aFill) {
    if constexpr (TXqvIsDeclared<I>::value) {
      std::shared_ptr<I> frame = xqv::di::GlobalContainer().TryResolve<I>();
      if (!frame) return;
      I* raw = frame.get();
      AddFramePage(anEntry, aDescription, aPage, frame, [raw, aFill] { aFill(*raw); });
    }
  }
  // Hands the last results to every frame, in the order added.
  void ShowResultsInFrames();
  // Writes a value row; raises "Internal Error: Unknown row named ..." for
  // a name that is not one.
  void SetRowValue(const QString& aRowName, const QString& aValue);
  void SetRowValue(const QString& aRowName, qint64 aValue) { SetRowValue(aRowName, QString::number(aValue)); }
  // Every value row back to the placeholder.
  void ResetRows();
  // The counts every window shows (counter and words reporters).
  void FillCountRows();
  // The library item reporter sees every kind but folders.
  void RestrictLibraryItems();
  void HideHint();
  void NotifyAnalysisFailed();
  // Called when the checked gallery entry changes by a click.
  virtual void PageShown(const QString& /*aPage*/) {}

  QVBoxLayout* Root() const { return FRoot; }
  QHBoxLayout* FooterLayout() const { return FFooterLayout; }
  QVBoxLayout* MainColumn() const { return FMainColumn; }
  QWidget* PageWidget(const QString& aPage) const;

  std::unique_ptr<TXqvAnalyzer> FAnalyzer;
  std::unique_ptr<TXqvAnalyzerReporterConditions> FReporterConditions;
  std::unique_ptr<TXqvAnalyzerReporterCounter> FReporterCounter;
  std::unique_ptr<TXqvAnalyzerReporterLinks> FReporterLinks;
  std::unique_ptr<TXqvAnalyzerReporterLibraryItems> FReporterLibraryItems;
  std::unique_ptr<TXqvAnalyzerReporterKeywords> FReporterKeywords;
  std::unique_ptr<TXqvAnalyzerReporterWordsAndSpelling> FReporterWordsAndSpelling;

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceHintManager> FSvcHintManager;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;

 private:
  struct TReport {
    QString Page;
    std::shared_ptr<IXqvCliFrameAnalyzer_Base> Frame;
    std::function<void()> Fill;
  };
  void AddFramePage(const QString& anEntry, const QString& aDescription, const QString& aPage,
                    std::shared_ptr<IXqvCliFrameAnalyzer_Base> aFrame, std::function<void()> aFill);
  QTreeWidgetItem* ValueRow(const QString& aRowName) const;

  QVBoxLayout* FRoot = nullptr;
  QHBoxLayout* FFooterLayout = nullptr;
  QVBoxLayout* FMainColumn = nullptr;
  std::vector<TReport> FReports;
  quint64 FSubBeforeClose = 0;
};
