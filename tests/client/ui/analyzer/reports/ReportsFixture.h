#pragma once
// A report frame hosted in a window that takes the frames' requests, over a
// new project; the caption look-ups of the project analyzer, a content
// editor that records what it was asked, and row selection by a column's
// text.
#include "AnalyzerFixture.h"

#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>

#include "Xqv.Cli.Frame.Analyzer.Base.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

namespace reportstest {

class THost : public TXqvForm,
              public IXqvFormHandlesRefreshRequests,
              public IXqvFormHandlesRefreshProgressRequests,
              public IXqvFormHandlesTabChangeRequests {
 public:
  int Refreshes = 0;
  QList<QPair<int, int>> Progress;
  QList<int> Tabs;
  void HandleRefreshRequest() override { ++Refreshes; }
  void HandleRefreshProgressRequest(int aPosition, int aMax) override { Progress << qMakePair(aPosition, aMax); }
  void HandleTabChangeRequest(quint8 aReport) override { Tabs << aReport; }
};

// Records the call; the window visible meanwhile; answers Cancel.
class TFakeContentEditor : public IXqvCliFormContentEditor {
 public:
  QWidget* Window = nullptr;
  QList<int> Args;  // start, length, position
  bool WindowShownMeanwhile = true;
  int EditFile(const QString&, bool) override {
    ADD_FAILURE() << "no file is edited here";
    return 2;
  }
  int EditStream(QBuffer&, bool, int aSelStart, int aSelLength, int aLinearPos) override {
    Args = {aSelStart, aSelLength, aLinearPos};
    WindowShownMeanwhile = Window && Window->isVisible();
    return 2;
  }
};

template <class TFrame>
class TReportsFixture : public analyzertest::TAnalyzerFixture {
 protected:
  void TearDown() override {
    Host.reset();
    TAnalyzerFixture::TearDown();
  }
  // The window with a new frame, shown.
  void ShowHost() {
    Host = std::make_unique<THost>();
    Host->resize(800, 400);
    Frame = new TFrame();
    Frame->SetupAndShowFrame(Host.get(), alClient, clNone);
    Host->show();
    Editor = std::make_shared<TFakeContentEditor>();
    Editor->Window = Host.get();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormContentEditor>(Editor);
  }
  // The captions of the last run, as the project window resolves them.
  static TXqvAnalyzerCaptionLookup TopicCaptions(const TXqvAnalyzer& a) {
    const TXqvTopicsInfoArray topics = a.TopicList();
    return [topics](const QString& anId) {
      for (const auto& t : topics)
        if (t.Id == anId) return t.Caption;
      return QString();
    };
  }
  static TXqvAnalyzerCaptionLookup SnippetCaptions(const TXqvAnalyzer& a) {
    const TXqvLibraryItemsInfoArray snippets = a.SnippetList();
    return [snippets](const QString& anId) {
      for (const auto& s : snippets)
        if (s.Id == anId) return s.Caption;
      return QString();
    };
  }
  int RowOf(int aColumn, const QString& aText, int aFrom = 0) const {
    for (int r = aFrom; r < Frame->Model()->rowCount(); ++r)
      if (Frame->Value(r, aColumn).toString() == aText) return r;
    return -1;
  }
  QStringList Column(int aColumn, bool aVisibleOnly = false) const {
    QStringList texts;
    if (!aVisibleOnly) {
      for (int r = 0; r < Frame->Model()->rowCount(); ++r) texts << Frame->Value(r, aColumn).toString();
      return texts;
    }
    for (int r = 0; r < Frame->Filter()->rowCount(); ++r)
      texts << Frame->Filter()->index(r, aColumn).data(Qt::EditRole).toString();
    return texts;
  }
  // Selects the model rows; the last one gets the focus.
  void SelectRows(const QList<int>& aRows) {
    TXqvGridView* g = Frame->GridView();
    g->clearSelection();
    for (int row : aRows) {
      const QModelIndex source = Frame->Filter()->mapFromSource(Frame->Model()->index(row, 0));
      g->SelectSourceIndex(source);
      g->SetFocusedSourceIndex(source);
    }
  }
  // Whether the toolbar shows a drop-down or button for the action.
  bool InBar(QAction* anAction) const {
    for (QToolButton* b : Frame->Toolbar()->template findChildren<QToolButton*>())
      if (b->defaultAction() == anAction) {
        for (QAction* a : Frame->Toolbar()->actions())
          if (Frame->Toolbar()->widgetForAction(a) == b) return a->isVisible();
      }
    for (QAction* a : Frame->Toolbar()->actions())
      if (a == anAction) return a->isVisible();
    return false;
  }
  std::unique_ptr<THost> Host;
  TFrame* Frame = nullptr;  // owned by the host
  std::shared_ptr<TFakeContentEditor> Editor;
};

}  // namespace reportstest
