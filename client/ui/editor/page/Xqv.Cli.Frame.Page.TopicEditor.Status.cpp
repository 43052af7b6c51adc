// The topic editor page around editing: the context menu and the program's
// entries in it, live spelling, item hints, and the notifications by which
// the ribbon and the panels follow the caret.
#include <QAction>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <QMenu>

#include "Xqv.Cli.Frame.Page.TopicEditor.h"
#include "Xqv.Cli.Editor.ContextMenu.h"
#include "Xqv.Cli.RVItem.Base.h"
#include "Xqv.Cli.RVItem.Equation.h"
#include "Xqv.Cli.RVA.PopupMenu.h"
#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "Xqv.Cli.Windows.EditorTools.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.ControlPanel.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_UI.h"


// ------------------------------------------------------------ context menu

void TfrmTopicEditor::DoSetupPopupMenu() {
  try {
    if (!FSvcRichViewDevExPopupMenu || !FSvcEvents || FPopupSetUp) return;
    XqvSetupEditorContextMenu(*FSvcRichViewDevExPopupMenu, *FSvcEvents, font());
    FSvcRichViewDevExPopupMenu->OnPopup().Add([this](QObject* aMenu) { DoOnPopup(aMenu); });
    FPopupSetUp = true;
  } catch (...) {
    LogAndRaise(QStringLiteral("TfrmTopicEditor.DoSetupPopupMenu"));
  }
}

void TfrmTopicEditor::DoOnPopupNeededForRVEditor(QObject* anEditor) {
  if (anEditor != FEdit || !FSvcRichViewDevExPopupMenu) return;
  const QPoint at = GetPopupPoint();
  FSvcRichViewDevExPopupMenu->PopupForComponent(at.x(), at.y(), FEdit);
}

QPoint TfrmTopicEditor::GetPopupPoint() const {
  // Just below the caret's line (in a cell, the cell's line).
  const TCustomRichViewEdit& e = FEdit->RichViewEdit();
  const QRectF caret = e.CaretRect();
  const QPointF bottom = e.DocToClient(QPointF(caret.left(), caret.bottom()));
  return FEdit->viewport()->mapToGlobal(bottom.toPoint());
}

void TfrmTopicEditor::DoOnPopup(QObject* aMenu) {
  auto* menu = qobject_cast<QMenu*>(aMenu);
  if (!menu || !XqvUiShared()) return;
  struct TEntry {
    const char* Action;
    bool NewGroup;
  };
  static const TEntry entries[] = {{"actnAiAssistant", true},           {"actnInsertCondition", true},
                                   {"actnTopicAddToKeywords", true},    {"actnTopicConvertToSnippet", false},
                                   {"actnCut", true},                   {"actnCopy", false},
                                   {"actnPaste", false}};
  // An entry the standard part already shows is not repeated: the standard
  // part lists its own copies of the commands, under their names (the
  // clipboard commands under the editing actions' names or the module's).
  const auto shown = [menu](const QString& aName) {
    const QString editing = aName.startsWith(QLatin1String("actn")) ? QStringLiteral("rvAction") + aName.mid(4) : QString();
    for (const QAction* a : menu->actions())
      if (a->objectName() == aName || (!editing.isEmpty() && a->objectName() == editing)) return true;
    return false;
  };
  for (const TEntry& e : entries) {
    QAction* action = XqvUiShared()->Action(QLatin1String(e.Action));
    if (!action || menu->actions().contains(action) || shown(action->objectName())) continue;
    if (e.NewGroup && !menu->actions().isEmpty() && !menu->actions().last()->isSeparator()) menu->addSeparator();
    menu->addAction(action);
  }
}

// ------------------------------------------------------------ live spelling

void TfrmTopicEditor::rvTopicContentSpellingCheck(const QString& aWord, int aStyleNo, bool& aMisspelled) {
  aMisspelled = false;
  if (IsBusy() || !XqvUiShared() || !FControlSpellingCheck) return;
  FControlSpellingCheck(*FEdit, aWord, aStyleNo, aMisspelled);
}

void TfrmTopicEditor::DoOnLiveSpellAdd(QObject* aView, const QString& aWord) { XqvContextMenuAddWord(aView, aWord); }

void TfrmTopicEditor::DoOnLiveSpellGetSuggestions(const QString& aWord, QStringList& aList) {
  XqvContextMenuSuggestions(aWord, aList);
}

void TfrmTopicEditor::DoOnLiveSpellIgnoreAll(QObject* aView, const QString& aWord) {
  XqvContextMenuIgnoreWord(aView, aWord);
}

// ------------------------------------------------------------ focus

void TfrmTopicEditor::rvTopicContentEnter() {
  if (IsBusy()) return;
  FHints.Forget();
  AttachToControlPanel(true);
  rvTopicContentCurParaStyleChanged();
  rvTopicContentCurTextStyleChanged();
  FEdit->ClearLiveSpellingResults();
  if (XqvDictionaries) XqvDictionaries->UpdateLiveSpell();
  if (FSvcEvents) FSvcEvents->OnDebugInspectObject().Invoke(FEdit);
}

void TfrmTopicEditor::rvTopicContentExit() {
  if (IsBusy()) return;
  // The ribbon's drop-downs, menus and command box keep acting on this
  // editor while they hold the focus.
  if (TRVAControlPanel* panel = XqvUiShared() ? XqvUiShared()->ControlPanel() : nullptr)
    panel->ReleaseDefaultWidget(FEdit);
  FEdit->ClearLiveSpellingResults();
  if (XqvDictionaries) XqvDictionaries->UpdateLiveSpell();
}

bool TfrmTopicEditor::eventFilter(QObject* aWatched, QEvent* anEvent) {
  const bool onView = aWatched == FEdit->viewport();
  switch (anEvent->type()) {
    case QEvent::FocusIn:
      if (aWatched == FEdit) rvTopicContentEnter();
      break;
    case QEvent::FocusOut:
      // A drop-down of the ribbon (the table grid, the galleries) takes the
      // focus while it is open, but it works on this editor: only focus that
      // goes to another control or window leaves it.
      if (aWatched == FEdit && static_cast<QFocusEvent*>(anEvent)->reason() != Qt::PopupFocusReason)
        rvTopicContentExit();
      break;
    case QEvent::MouseButtonRelease: {
      const auto* m = static_cast<QMouseEvent*>(anEvent);
      // Links are followed on Ctrl+click.
      if (onView && m->button() == Qt::LeftButton && (m->modifiers() & Qt::ControlModifier)) {
        TCustomRVData* data = nullptr;
        int itemNo = -1, offs = 0;
        const QPoint at = m->position().toPoint();
        if (FEdit->RichViewEdit().GetItemAt(at.x(), at.y(), data, itemNo, offs, true) && data &&
            data->IsValidItemNo(itemNo)) {
          const int styleNo = data->GetItemStyle(itemNo);
          const TRVStyle& style = FEdit->RichViewEdit().Style();
          if (styleNo == rvsHotPicture ||
              (styleNo >= 0 && styleNo < style.TextStyles.Count() && style.TextStyles[styleNo].Jump))
            rvTopicContentJump(*data, itemNo);
        }
      }
      FollowCaret();
      break;
    }
    case QEvent::KeyRelease: FollowCaret(); break;
    case QEvent::MouseButtonDblClick:
      if (onView) rvTopicContentDblClick(static_cast<QMouseEvent*>(anEvent)->position().toPoint());
      break;
    case QEvent::Wheel:
      // Ctrl with the wheel asks for a zoom step and never scrolls.
      if (onView && (static_cast<QWheelEvent*>(anEvent)->modifiers() & Qt::ControlModifier)) {
        const int delta = static_cast<QWheelEvent*>(anEvent)->angleDelta().y();
        if (delta != 0 && FSvcEvents)
          FSvcEvents->OnZoomLevelChangeNeeded().Invoke(delta > 0 ? zdIncreaseZoomLevel : zdDecreaseZoomLevel);
        return true;
      }
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(anEvent);
      if (onView && IsLibraryTreeDrag(drop)) {
        // The caret follows the mouse, and the drop inserts the library
        // panel's item there. The tree keeps its rows whatever the drop
        // claims, so accepting the proposed move costs nothing.
        drop->acceptProposedAction();
        const QPoint at = drop->position().toPoint();
        if (anEvent->type() != QEvent::DragEnter) FEdit->RichViewEdit().MoveCaretTo(at.x(), at.y());
        if (anEvent->type() == QEvent::Drop) rvTopicContentDragDrop();
        return true;
      }
      if (!onView || !drop->mimeData()->hasUrls()) break;
      QStringList files;
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
      if (files.isEmpty()) break;
      drop->acceptProposedAction();
      if (anEvent->type() == QEvent::Drop) {
        FEdit->RichViewEdit().MoveCaretTo(drop->position().toPoint().x(), drop->position().toPoint().y());
        rvTopicContentDropFiles(files);
      }
      return true;
    }
    default: break;
  }
  return TXqvFrame::eventFilter(aWatched, anEvent);
}

void TfrmTopicEditor::FollowCaret() {
  if (IsBusy() || FHiding) return;
  const TRVEditor& ed = FEdit->Editor();
  const int text = ed.CurTextStyleNo(), para = ed.CurParaStyleNo();
  if (para != FLastParaStyle) rvTopicContentCurParaStyleChanged();
  if (text != FLastTextStyle || para != FLastParaStyle) rvTopicContentCurTextStyleChanged();
  FLastTextStyle = text;
  FLastParaStyle = para;
  const TCustomRVItemInfo* item = ed.GetCurrentItem();
  const bool inCell = !ed.ChosenPath().empty();
  if (item != FLastItem || inCell != FLastInCell) rvTopicContentSelect();
  FLastItem = item;
  FLastInCell = inCell;
}

// ------------------------------------------------------------ hints

void TfrmTopicEditor::rvTopicContentItemHint(TCustomRVData& aData, int anItemNo, QString& aHintText) {
  if (IsBusy()) return;
  FHints.HintFor(aData, anItemNo, aHintText);
}

// ------------------------------------------------------------ style, font, context

void TfrmTopicEditor::UpdateCurrentStyleTemplate() {
  if (IsBusy() || !XqvUiShared()) return;
  const TRVStyle& style = FEdit->RichViewEdit().Style();
  const int text = FEdit->Editor().CurTextStyleNo(), para = FEdit->Editor().CurParaStyleNo();
  int id = -1;
  if (text >= 0 && text < style.TextStyles.Count()) id = style.TextStyles[text].StyleTemplateId;
  if (id < 0 && para >= 0 && para < style.ParaStyles.Count()) id = style.ParaStyles[para].StyleTemplateId;
  XqvUiShared()->SetCurrentStyleTemplateId(id);
  if (FSvcEvents) FSvcEvents->OnDebugInspectCurrentStyle().Invoke(text, para, XqvUiShared()->CurrentStyleTemplateId());
}

void TfrmTopicEditor::rvTopicContentCurParaStyleChanged() {
  if (IsBusy()) return;
  UpdateCurrentStyleTemplate();
  FRuler->UpdateRulerIndents(*FEdit);
}

void TfrmTopicEditor::rvTopicContentCurTextStyleChanged() {
  if (IsBusy()) return;
  UpdateCurrentStyleTemplate();
  const TRVStyle& style = FEdit->RichViewEdit().Style();
  const int text = FEdit->Editor().CurTextStyleNo();
  if (text >= 0 && text < style.TextStyles.Count() && FSvcEvents)
    FSvcEvents->OnUICurrentEditorFontChanged().Invoke(style.TextStyles[text].FontName,
                                                      style.TextStyles[text].SizeDouble / 2.0);
}

void TfrmTopicEditor::rvTopicContentSelect() {
  try {
    if (IsBusy() || FCreating || FReloadingEditorContent || FHiding || FEdit->RichViewEdit().RVData().ItemCount() == 0)
      return;
    const TRVEditor& ed = FEdit->Editor();
    const TCustomRVItemInfo* item = ed.GetCurrentItem();
    TXqvEventEditorContext context;
    context.FInEquation = dynamic_cast<const TXqvRVItemEquation*>(item) != nullptr;
    context.FInPicture = dynamic_cast<const TRVGraphicItemInfo*>(item) != nullptr;
    context.FInTable = !ed.ChosenPath().empty() || (item && item->StyleNo == rvsTable);
    if (FSvcEvents) FSvcEvents->OnTopicEditorContextToolsChanged().Invoke(FEdit, context);
  } catch (...) {
    LogOnly(QStringLiteral("TfrmTopicEditor.rvTopicContentSelect"));
  }
}

void TfrmTopicEditor::rvTopicContentItemResize(TCustomRVData& aData, int anItemNo) {
  if (IsBusy() || !aData.IsValidItemNo(anItemNo)) return;
  const int style = aData.GetItemStyle(anItemNo);
  if (style != rvsPicture && style != rvsHotPicture) return;
  if (const auto window = xqv::di::GlobalContainer().TryResolve<IXqvCliMainWindowEditorTools>())
    window->UpdatePictureInfo_WidthAndHeight();
}
