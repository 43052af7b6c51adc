#include "u_Cli_Func_UI.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>

#include <utility>
#include <vector>

#include "Xqv.Cli.Types.NavigationHistory.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.DataSet.h"
#include "Xqv.DataSet.TreeModel.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Types.Uri.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"

TXqvUI* XqvUI = nullptr;

std::function<TXqvNavigationHistory*()>& XqvUINavigationHistoryHook() {
  static std::function<TXqvNavigationHistory*()> hook;
  return hook;
}

namespace {

const QString kSkinBlack = QStringLiteral("Office2019Black");
const QString kSkinColorful = QStringLiteral("Office2019Colorful");

// Runs aWork, then aCleanUp on every way out (a failure of aWork passes
// on after the clean-up).
template <class W, class C>
void WithCleanUp(W&& aWork, C&& aCleanUp) {
  try {
    aWork();
  } catch (...) {
    aCleanUp();
    throw;
  }
  aCleanUp();
}

// The id of a tree node: its key when the tree shows a tree model (whose
// first column may show the caption), else the text of its first column.
QString NodeId(const QModelIndex& aNode) {
  const QModelIndex first = aNode.sibling(aNode.row(), 0);
  const QString key = first.data(TXqvDataTreeModel::KeyRole).toString();
  if (!key.isEmpty()) return key;
  const QVariant v = first.data(Qt::DisplayRole);
  return v.isNull() ? QString() : v.toString();
}

// The ids of the nodes in list order, or with aWithChildren of each one's
// subtree depth first, parent before children, every node once.
QStringList NodeIds(const QList<QPersistentModelIndex>& aNodes, bool aWithChildren) {
  QStringList ids;
  if (!aWithChildren) {
    for (const QPersistentModelIndex& node : aNodes) ids << NodeId(node);
    return ids;
  }
  QSet<QPersistentModelIndex> visited;
  for (const QPersistentModelIndex& top : aNodes) {
    std::vector<QModelIndex> stack{QModelIndex(top)};
    while (!stack.empty()) {
      const QModelIndex node = stack.back().sibling(stack.back().row(), 0);
      stack.pop_back();
      const QPersistentModelIndex key(node);
      if (!node.isValid() || visited.contains(key)) continue;
      visited.insert(key);
      ids << NodeId(node);
      const QAbstractItemModel* model = node.model();
      for (int r = model->rowCount(node); r-- > 0;) stack.push_back(model->index(r, 0, node));
    }
  }
  return ids;
}

}  // namespace

TXqvUI::TXqvUI() {
  auto& c = xqv::di::GlobalContainer();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  // The tree operations belong to the user interface, which may come later
  // than this object (and never in console mode).
  FSvcDevExpress = c.TryResolve<IXqvCliServiceDevExpress>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  // Unsubscribed when this object goes, so an editor-ready event never
  // reaches a freed facade.
  if (FSvcEvents)
    FEditorReady = std::make_unique<TXqvEventSubscription<IXqvCliServiceEvents::TOnTopicEditorReady>>(
        FSvcEvents->OnTopicEditorReady(), [this](QObject* anEditor) { DoTopicEditorReady(anEditor); });
}

TXqvUI::~TXqvUI() = default;

void TXqvUI::LogFailure(const QString& aTitleFmt, const QVariantList& aArgs) const {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitleFmt, aArgs);
}

std::shared_ptr<IXqvCliServiceDevExpress> TXqvUI::DevExpress() {
  if (!FSvcDevExpress) FSvcDevExpress = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDevExpress>();
  return FSvcDevExpress;
}

// ------------------------------------------------------------ asking the UI

QObject* TXqvUI::GetControl(TUIControlType aControlType) {
  try {
    if (!FSvcEvents) return nullptr;
    TXqvUiObject answer;
    FSvcEvents->OnUIControlNeeded().Invoke(aControlType, answer);
    return answer.ObjectInstance;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.GetControl(%d)"), {int(aControlType)});
    throw;
  }
}

QObject* TXqvUI::GetCurrentControl() {
  // Only a GUI application has a focus; console mode has none.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::focusObject();
}

QObject* TXqvUI::GetCurrentFrame() {
  try {
    if (!FSvcEvents) return nullptr;
    IXqvCliFramePage* page = nullptr;
    FSvcEvents->OnCurrentFrameNeeded().Invoke(page);
    return page ? page->GetFrameObject() : nullptr;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.GetCurrentFrame()"));
    throw;
  }
}

QObject* TXqvUI::GetTopicEditorObject() {
  try {
    if (!FSvcEvents) return nullptr;
    QObject* editor = nullptr;
    FSvcEvents->OnTopicEditorRvEditorNeeded().Invoke(editor);
    return editor;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.GetTopicEditorObject()"));
    throw;
  }
}

void TXqvUI::SaveCurrentFrame() {
  if (!FSvcEvents) return;
  IXqvCliFramePage* page = nullptr;
  FSvcEvents->OnCurrentFrameNeeded().Invoke(page);
  if (page) page->SaveContent(false);
}

template <class I>
I* TXqvUI::MainFormAs() {
  return dynamic_cast<I*>(GetControl(uiMainForm));
}

bool TXqvUI::IsDarkSkin() {
  IXqvCliFormMain* main = MainFormAs<IXqvCliFormMain>();
  return main && main->IsDarkSkin();
}

void TXqvUI::SetApplicationSkin(const QString& aSkinName) {
  TXqvSkinType skin = skOffice2019Colorful;
  if (XqvSameTextAscii(aSkinName, kSkinBlack)) {
    skin = skOffice2019Black;
  } else if (!XqvSameTextAscii(aSkinName, kSkinColorful) && FSvcDebugLogging) {
    FSvcDebugLogging->LogWarning(QStringLiteral("Unknown skin name \"%s\". Defaulting to \"%s\""),
                                 {aSkinName, kSkinColorful});
  }
  if (IXqvCliFormMain* main = MainFormAs<IXqvCliFormMain>()) main->SetSkin(skin);
}

void TXqvUI::ShowHideBackstageView(bool doShow) {
  if (IXqvCliFormMain* main = MainFormAs<IXqvCliFormMain>()) main->SetBackstageVisible(doShow);
}

void TXqvUI::FocusFirstTopic(bool doExpandAll) {
  if (auto panel = dynamic_cast<IXqvCliFrameTableOfContentsPanel*>(GetControl(uiPanelToc)))
    panel->FocusFirstTopic(doExpandAll);
}

// ------------------------------------------------------------ current items

TXqvMemDataTable* TXqvUI::UITable(const char* aName) {
  if (!FSvcEvents) return nullptr;
  TXqvMemDataTable* table = nullptr;
  FSvcEvents->OnDataTableNeeded().Invoke(QString::fromLatin1(aName), true, table);
  return table && table->Active() ? table : nullptr;
}

QString TXqvUI::CurrentId(const char* aTable, const char* aIdField) {
  TXqvMemDataTable* table = UITable(aTable);
  if (!table || table->IsEmpty()) return {};
  return table->AsString(QString::fromLatin1(aIdField));
}

bool TXqvUI::LocateId(const char* aTable, const char* aIdField, const QString& anId) {
  TXqvMemDataTable* table = UITable(aTable);
  return table && table->Locate(QString::fromLatin1(aIdField), {anId});
}

QString TXqvUI::GetCurrentTopic() {
  try {
    return CurrentId("topics", "idtopics");
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.GetCurrentTopic"));
    throw;
  }
}

QString TXqvUI::GetCurrentKeyword() {
  try {
    return CurrentId("keywords", "idkeywords");
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.GetCurrentKeyword"));
    throw;
  }
}

QString TXqvUI::GetCurrentLibraryItemId() {
  try {
    return CurrentId("libraryitems", "idlibraryitems");
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.GetCurrentLibraryItemId"));
    throw;
  }
}

bool TXqvUI::SetCurrentTopic(const QString& aTopicId) {
  try {
    return LocateId("topics", "idtopics", aTopicId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.SetCurrentTopic(\"%s\")"), {aTopicId});
    throw;
  }
}

bool TXqvUI::SetCurrentKeyword(const QString& aKeywordId) {
  try {
    return LocateId("keywords", "idkeywords", aKeywordId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.SetCurrentKeyword(\"%s\")"), {aKeywordId});
    throw;
  }
}

// ------------------------------------------------------------ moving to a topic

bool TXqvUI::GoToTopic(const QString& aTopicId) {
  if (aTopicId != GetCurrentTopic()) {
    // Applied when the editor has loaded the topic.
    return SetCurrentTopic(aTopicId);
  }
  ApplyPendingPosition(GetTopicEditorObject());
  return !aTopicId.isEmpty();
}

bool TXqvUI::SetCurrentTopicAndPlaceCursor(const QString& aTopicId, int aLinearPos) {
  try {
    FNextLinearPos = aLinearPos;
    return GoToTopic(aTopicId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.SetCurrentTopicAndPlaceCursor(\"%s\", %d)"), {aTopicId, aLinearPos});
    throw;
  }
}

bool TXqvUI::SetCurrentTopicAndSelect(const QString& aTopicId, int aSelectionStart, int aSelectionLength) {
  try {
    FNextSelectionStart = aSelectionStart;
    FNextSelectionLength = aSelectionLength;
    return GoToTopic(aTopicId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.SetCurrentTopicAndSelect(\"%s\", %d, %d)"),
               {aTopicId, aSelectionStart, aSelectionLength});
    throw;
  }
}

bool TXqvUI::SetCurrentTopicAndShowCheckpoint(const QString& aTopicId, const QString& aCheckpointName) {
  try {
    FNextCheckpointToShow = aCheckpointName;
    return GoToTopic(aTopicId);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.SetCurrentTopicAndShowCheckpoint(\"%s\", \"%s\")"), {aTopicId, aCheckpointName});
    throw;
  }
}

bool TXqvUI::SetCurrentTopicByHelpId(const QString& aHelpId) {
  const QString id = XqvTopicsEx ? XqvTopicsEx->FindTopicWithHelpId(aHelpId) : QString();
  return !id.isEmpty() && SetCurrentTopic(id);
}

bool TXqvUI::SetCurrentTopicByHelpContext(int aHelpContext) {
  const QString id = XqvTopicsEx ? XqvTopicsEx->FindTopicWithHelpContext(aHelpContext) : QString();
  return !id.isEmpty() && SetCurrentTopic(id);
}

bool TXqvUI::SetCurrentTopicByUrl(const QString& aTarget) {
  if (TXqvUri::GetClassForUrl(aTarget) != &TXqvUriTopic::ClassInfo) return false;
  TXqvUriTopic link;
  if (!link.Parse(aTarget) || link.TopicId().isEmpty()) return false;
  const int start = link.SelectionStart();
  const int length = link.SelectionLength();
  if (start >= 0 && length >= 0) {
    SetCurrentTopicAndSelect(link.TopicId(), start, length);
    return true;
  }
  if (link.LinearPosition() >= 0) {
    SetCurrentTopicAndPlaceCursor(link.TopicId(), link.LinearPosition());
    return true;
  }
  return SetCurrentTopic(link.TopicId());
}

QString TXqvUI::GetCurrentTopicAsUrl() {
  const QString topic = GetCurrentTopic();
  if (topic.isEmpty()) return {};
  TXqvUriTopic link;
  link.SetTopicId(topic);
  if (auto editor = dynamic_cast<TCustomRichViewEdit*>(GetTopicEditorObject())) {
    int start = -1, length = -1;
    editor->GetLinearSelection(start, length);
    const int caret = editor->GetLinearCaretPos();
    if (start >= 0) {
      link.SetSelectionStart(start);
      link.SetSelectionLength(length);
    }
    if (caret >= 0) link.SetLinearPosition(caret);
  }
  return link.ToString();
}

void TXqvUI::ApplyPendingPosition(QObject* anEditor) {
  auto view = dynamic_cast<TCustomRichView*>(anEditor);
  if (!view) return;  // the values stay pending
  auto edit = dynamic_cast<TCustomRichViewEdit*>(view);
  WithCleanUp(
      [&] {
        if (FNextSelectionStart >= 0 && FNextSelectionLength >= 0) {
          // A read-only view has no selection of its own.
          if (edit) {
            edit->SetLinearSelection(FNextSelectionStart, FNextSelectionLength);
            edit->ScrollToSelection();
          }
        } else if (FNextLinearPos >= 0) {
          if (edit) {
            edit->SetLinearCaretPos(FNextLinearPos);
            edit->ShowCaret();
          }
        } else if (!FNextCheckpointToShow.isEmpty()) {
          if (edit) edit->GoToCheckpoint(FNextCheckpointToShow);
        } else {
          return;
        }
        view->SetFocus();
      },
      [this] {
        FNextCheckpointToShow.clear();
        FNextLinearPos = FNextSelectionStart = FNextSelectionLength = -1;
      });
}

void TXqvUI::DoTopicEditorReady(QObject* anEditor) {
  TXqvNavigationHistory* history = XqvUINavigationHistoryHook() ? XqvUINavigationHistoryHook()() : nullptr;
  if (!history) {
    ApplyPendingPosition(anEditor);
    return;
  }
  // The entry is pushed after the position is applied, so it carries it.
  history->BeginUpdate();
  WithCleanUp([&] { ApplyPendingPosition(anEditor); },
              [&] {
                history->EndUpdate();
                history->Push(GetCurrentTopicAsUrl());
              });
}

// ------------------------------------------------------------ tree selections

void TXqvUI::ForEachSelected(TUIControlType aTree, const TXqvSelectedExecMethod& aMethod, bool doIncludeChildren) {
  if (!aMethod) return;
  // The method may do anything, also close the window that holds the tree.
  const QPointer<QObject> tree = GetControl(aTree);
  const auto service = DevExpress();
  if (!tree || !service) return;
  CancelEditTree(aTree);
  const QList<QPersistentModelIndex> saved = service->TreeList_SaveSelection(tree);
  const QStringList ids = NodeIds(saved, doIncludeChildren);
  WithCleanUp(
      [&] {
        for (const QString& id : ids)
          if (aMethod(id)) return;
      },
      [&] {
        if (tree) service->TreeList_RestoreSelection(tree, saved);
      });
}

void TXqvUI::ForEachSelectedTopicDo(const TXqvSelectedExecMethod& aSelectedExecMethod) {
  ForEachSelected(uiTreeToc, aSelectedExecMethod, false);
}

void TXqvUI::ForEachSelectedKeywordDo(const TXqvSelectedExecMethod& aSelectedExecMethod) {
  ForEachSelected(uiTreeKeywords, aSelectedExecMethod, false);
}

void TXqvUI::ForEachSelectedLibraryItemDo(const TXqvSelectedExecMethod& aSelectedExecMethod, bool doIncludeChildren) {
  ForEachSelected(uiTreeLibrary, aSelectedExecMethod, doIncludeChildren);
}

QStringList TXqvUI::GetCurrentSelectedTopics() {
  try {
    QStringList ids;
    ForEachSelectedTopicDo([&ids](const QString& anId) {
      if (!anId.isEmpty()) ids << anId;
      return false;
    });
    return ids;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvUI.GetCurrentSelectedTopics"));
    throw;
  }
}

void TXqvUI::CancelEditTree(TUIControlType aTree) {
  QObject* tree = GetControl(aTree);
  const auto service = DevExpress();
  if (tree && service) service->TreeList_CancelEdit(tree);
}

// ------------------------------------------------------------ snippets

bool TXqvUI::EditSnippetContent(const QString& aSnippetId, int aSelStart, int aSelLength, int aLinearPos) {
  if (!XqvLibraryItems) return false;
  std::unique_ptr<QBuffer> content = XqvLibraryItems->GetItemContent(aSnippetId);
  if (!content || content->size() == 0) return false;
  const auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormContentEditor>();
  if (!editor) return false;
  if (editor->EditStream(*content, true, aSelStart, aSelLength, aLinearPos) != 1) return false;
  return XqvLibraryItems->SetItemContent(aSnippetId, content.get());
}
