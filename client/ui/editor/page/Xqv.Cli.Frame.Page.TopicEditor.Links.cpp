// The topic editor page's gestures beyond typing: following a link with
// Ctrl+click, the object editors on a double-click, dropped files, pasted
// pictures, Ctrl with the wheel, the add-to-keywords shortcut and library
// items renamed while they are in the document.
#include <QAction>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>

#include "Xqv.Cli.Frame.Page.TopicEditor.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.References.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_DataConnection.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// The picture-like items whose name is a library item id.
bool IsLibraryPicture(int aStyleNo) {
  return aStyleNo == rvsPicture || aStyleNo == rvsHotPicture || aStyleNo == -390 || aStyleNo == -510 ||
         aStyleNo == -590;
}

// Every data-aware table group.
constexpr int kAllTableGroups = 511;

}  // namespace

// ------------------------------------------------------------ links

QString TfrmTopicEditor::NavigationTarget(const QString& aTarget, const QString& aOption) const {
  if (!XqvTopics || !XqvUI) return {};
  const QString current = XqvUI->GetCurrentTopic();
  const bool sibling = aOption.compare(QLatin1String("sibling"), Qt::CaseInsensitive) == 0;
  const QString target = aTarget.toLower();
  if (target == QLatin1String("default")) {
    const QString d = XqvProjects ? XqvProjects->GetProjectDefaultTopic() : QString();
    return d.isEmpty() ? current : d;
  }
  if (target == QLatin1String("first")) return XqvTopics->GetTopicFirst();
  if (target == QLatin1String("last")) return XqvTopics->GetTopicLast();
  if (target == QLatin1String("parent")) return XqvTopics->GetTopicParent(current);
  if (!XqvTopicsEx) return {};
  if (target == QLatin1String("previous"))
    return sibling ? XqvTopicsEx->GetTopicPreviousSibblingGenerated(current, true)
                   : XqvTopicsEx->GetTopicPreviousGenerated(current, true);
  if (target == QLatin1String("next"))
    return sibling ? XqvTopicsEx->GetTopicNextSibblingGenerated(current, true)
                   : XqvTopicsEx->GetTopicNextGenerated(current, true);
  return {};
}

void TfrmTopicEditor::rvTopicContentJump(TCustomRVData& aData, int anItemNo) {
  if (anItemNo < 0 || anItemNo >= aData.ItemCount() || !XqvEditorHelper || !XqvUI) return;
  const TXqvHyperlinkInfo link = XqvEditorHelper->GetHyperlinkInfoFromString(aData.GetItemTag(anItemNo));
  if (modDataConnection) modDataConnection->BeginUpdateDataControls(kAllTableGroups);
  const auto thaw = qScopeGuard([] {
    if (modDataConnection) modDataConnection->EndUpdateDataControls(kAllTableGroups);
  });
  switch (link.Kind) {
    case TXqvHyperlinkKind::xlkTopic:
      if (!link.Param2.isEmpty())
        XqvUI->SetCurrentTopicAndShowCheckpoint(link.Param1, link.Param2);
      else
        XqvUI->SetCurrentTopic(link.Param1);
      break;
    case TXqvHyperlinkKind::xlkNavigation:
      if (const QString target = NavigationTarget(link.Param1, link.Param2); !target.isEmpty())
        XqvUI->SetCurrentTopic(target);
      break;
    case TXqvHyperlinkKind::xlkCounter: break;
    default:
      if (OnOpenExternal)
        OnOpenExternal(link.Param1);
      else
        QDesktopServices::openUrl(QUrl::fromUserInput(link.Param1));
      break;
  }
}

// ------------------------------------------------------------ objects

void TfrmTopicEditor::rvTopicContentDblClick(const QPoint& aClientPos) {
  TCustomRVData* data = nullptr;
  int itemNo = -1, offs = 0;
  if (!FEdit->RichViewEdit().GetItemAt(aClientPos.x(), aClientPos.y(), data, itemNo, offs, true) || !data ||
      itemNo < 0 || itemNo >= data->ItemCount())
    return;
  EditObject(*data, itemNo);
}

void TfrmTopicEditor::EditObject(TCustomRVData& aData, int anItemNo) {
  TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  if (!item || item->StyleNo >= 0) return;
  xqv::di::Container& c = xqv::di::GlobalContainer();
  const auto editLibraryItem = [&c](const QString& anId) {
    if (auto editor = c.TryResolve<IXqvCliFormLibItemEdit>()) editor->EditLibraryItem(anId);
  };
  if (dynamic_cast<TXqvRVTopicReferenceItem*>(item)) {
    if (auto references = c.TryResolve<IXqvCliFormReferenceEditor>()) references->EditReferenceItem(item, &aData);
    return;
  }
  if (IsLibraryPicture(item->StyleNo)) {
    editLibraryItem(item->ItemText);
  } else if (dynamic_cast<TXqvRVItemConditional*>(item)) {
    if (auto conditions = c.TryResolve<IXqvCliFormConditions>()) conditions->EditConditionalOperation(item, &aData);
  } else if (auto* counter = dynamic_cast<TXqvRVItemLibCounter*>(item)) {
    // The window edits this reference's own caption and id too.
    TXqvLibItemEditOptions options;
    options.CounterCaption = counter->Caption();
    options.CounterId = counter->IdCustom;
    options.IsEditingRVItemInstance = true;
    options.EditedRVItemInstance = static_cast<TCustomRVItemInfo*>(counter);
    if (auto editor = c.TryResolve<IXqvCliFormLibItemEdit>()) editor->EditLibraryItem(counter->LibItemId(), options);
  } else if (auto* fromLib = dynamic_cast<TXqvRVItemFromLib*>(item)) {
    editLibraryItem(fromLib->LibItemId());
  }
}

// ------------------------------------------------------------ drops, paste, wheel

bool TfrmTopicEditor::rvTopicContentDropFiles(const QStringList& aFiles) {
  static const QStringList documents = {QStringLiteral("docx"), QStringLiteral("htm"), QStringLiteral("html"),
                                        QStringLiteral("md"),   QStringLiteral("rtf"), QStringLiteral("txt")};
  bool success = true;
  if (aFiles.size() == 1 && documents.contains(QFileInfo(aFiles.front()).suffix().toLower())) {
    FEdit->Editor().BeginUpdate();
    const auto done = qScopeGuard([this] {
      FEdit->Editor().EndUpdate();
      FEdit->AfterEdit();
    });
    TRVEditor::TCommand command(FEdit->Editor());  // the whole document one step
    success = XqvEditor && XqvEditor->InsertFile(FEdit, aFiles.front());
  } else if (auto import = xqv::di::GlobalContainer().TryResolve<IXqvCliFormLibraryImport>()) {
    // The dropped files become library items, which then stand at the caret
    // in the order imported; a cancelled import changes nothing.
    if (import->ShowImportForFiles(aFiles, QString()) == mrOk) {
      QStringList ids = import->LastImportedIds();
      ids.removeAll(QString());
      success = !ids.isEmpty();
      if (success && XqvEditor) {
        FEdit->Editor().BeginUpdate();
        const auto done = qScopeGuard([this] {
          FEdit->Editor().EndUpdate();
          FEdit->AfterEdit();
        });
        TRVEditor::TCommand command(FEdit->Editor());  // every item one step
        for (const QString& id : ids) XqvEditor->InsertLibraryItem(FEdit, id, false);
      }
    }
  }
  if (!success)
    Notify(XqvTr("Some imported files are not recognized by Scrivane or already open by other programs. They "
                 "couldn't be added to the topic."),
           mtWarning, {mbOK});
  return success;
}

bool TfrmTopicEditor::IsLibraryTreeDrag(const QDropEvent* aDrop) const {
  QObject* tree = XqvUI ? XqvUI->GetControl(uiTreeLibrary) : nullptr;
  auto* source = qobject_cast<QWidget*>(aDrop->source());
  auto* treeWidget = qobject_cast<QWidget*>(tree);
  return source && treeWidget && (source == treeWidget || treeWidget->isAncestorOf(source));
}

void TfrmTopicEditor::rvTopicContentDragDrop() {
  if (!IsBusy() && XqvUiShared()) XqvUiShared()->RunActionIfEnabled(QStringLiteral("actnLibraryInsert"));
}

void TfrmTopicEditor::rvTopicContentAfterPaste() {
  if (!XqvEditorHelper) return;
  TCustomRichViewEdit& e = FEdit->RichViewEdit();
  int start = 0, length = 0;
  e.Editor().BeginUpdate();
  e.GetLinearSelection(start, length);
  XqvEditorHelper->ImportImagesToLibrary(FEdit);
  e.SetLinearSelection(start, length);
  e.Editor().EndUpdate();
  FEdit->AfterEdit();
}

// ------------------------------------------------------------ bus handlers

void TfrmTopicEditor::DoOnAddWordToKeywords(QObject*, const QString&) {
  if (XqvUiShared())
    if (QAction* a = XqvUiShared()->Action(QStringLiteral("actnTopicAddToKeywords"))) a->trigger();
}

void TfrmTopicEditor::DoOnAutoCompletionNeeded(QObject* anEditor, const QString& aText) {
  // Only the page's editor (a cell's text is edited by the same control).
  if (RVControlOf(anEditor) != &FEdit->RichViewEdit()) return;
  if (OnShowAutoCompletion) {
    OnShowAutoCompletion(anEditor, aText, [this](const TXqvAutoCompletionAction& anAction) { AutoCompletionDone(anAction); });
    return;
  }
  if (const auto popup = xqv::di::GlobalContainer().TryResolve<IXqvCliFormAutoCompletion>())
    popup->ShowAutoCompletion(anEditor, aText,
                              [this](QObject*, const TXqvAutoCompletionAction& anAction) { AutoCompletionDone(anAction); });
}

void TfrmTopicEditor::AutoCompletionDone(const TXqvAutoCompletionAction& anAction) {
  TCustomRichViewEdit& e = FEdit->RichViewEdit();
  if (!e.CanChange() || !XqvEditor) return;
  {
    // The typed word replaced by the choice and the blank after it: one step.
    TRVEditor::TCommand command(e.Editor());
    if (!e.Editor().SelectionExists()) {
      const QString delimiters = e.Delimiters;
      e.Delimiters = QStringLiteral(" ");
      FEdit->SelectWordAtCaret();
      e.Delimiters = delimiters;
    }
    switch (anAction.mode) {
      case amInsertAnchorLink: XqvEditor->InsertHyperLinkToTopicId(FEdit, anAction.text, FCurrentTopicId, anAction.id); break;
      case amInsertTopicLink: XqvEditor->InsertHyperLinkToTopicId(FEdit, anAction.text, anAction.id, QString()); break;
      case amInsertLibraryItem: XqvEditor->InsertLibraryItem(FEdit, anAction.id, false); break;
      case amInsertHyperlink: XqvEditor->InsertHyperLinkToUrl(FEdit, anAction.text, anAction.text); break;
    }
    e.Editor().InsertText(QStringLiteral(" "));
  }
  FEdit->AfterEdit();
}

void TfrmTopicEditor::DoOnLibraryItemCaptionChanged(const QString& anId, const QString& aNewCaption) {
  auto rich = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceRichView>();
  if (!rich) return;
  TCustomRichViewEdit& e = FEdit->RichViewEdit();
  int changed = 0;
  e.Editor().BeginUpdate();
  rich->IterateRVItems_Backward(
      &e.RVData(),
      [&](TCustomRVData& aData, TCustomRVItemInfo* anItem, int anItemNo, int) {
        if (!anItem || !e.CanChange()) return true;
        if (auto* fromLib = dynamic_cast<TXqvRVItemFromLib*>(anItem)) {
          if (fromLib->LibItemId() == anId && aData.FindItem(anItem) >= 0) {
            fromLib->Text = aNewCaption;
            ++changed;
          }
        } else if (anItem->StyleNo == rvsPicture || anItem->StyleNo == rvsHotPicture) {
          auto* picture = dynamic_cast<TRVGraphicItemInfo*>(anItem);
          const TRVPictureNeededEvent& needed = e.OnRVFPictureNeeded();
          if (picture && anItem->ItemText == anId && aData.FindItem(anItem) >= 0 && needed) {
            QByteArray bytes;
            QString format;
            if (needed(aData, anItem->ItemText, anItem, -1, -1, bytes, format)) {
              picture->GraphicData = bytes;
              picture->GraphicFormat = format;
              ++changed;
            }
          }
        }
        (void)anItemNo;
        return true;
      },
      0);
  e.Editor().EndUpdate();
  if (changed > 0) FEdit->Format();
}
