#include "m_Cli_General.LibraryCommands.h"

#include <QAction>
#include <QPersistentModelIndex>
#include <QWidget>

#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "m_Cli_General.CommandSupport.h"
#include "m_Cli_General.Gui.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_UI.h"

using namespace xqv::general_commands;

namespace {

using TInsertOperation = int (IXqvCliFormLibItemEdit::*)(const QString&, bool);

struct TKindCommand {
  int Kind;
  const char* AddAction;    // the create command
  const char* OtherAction;  // the "insert another" command (none for folders)
  TInsertOperation Insert;
};

const TKindCommand kKindCommands[] = {
    {8, "actnLibraryAddFolder", nullptr, &IXqvCliFormLibItemEdit::InsertFolder},
    {10, "actnLibraryAddBarcode", "actnInsertBarcodeOther", &IXqvCliFormLibItemEdit::InsertBarcode},
    {11, "actnLibraryAddCounter", "actnInsertCounterOther", &IXqvCliFormLibItemEdit::InsertCounter},
    {3, "actnLibraryAddDocument", "actnInsertDocumentOther", &IXqvCliFormLibItemEdit::InsertDocument},
    {6, "actnLibraryAddHtmlCode", "actnInsertHtmlCodeOther", &IXqvCliFormLibItemEdit::InsertHtmlCode},
    {1, "actnLibraryAddImage", "actnInsertPictureOther", &IXqvCliFormLibItemEdit::InsertPicture},
    {9, "actnLibraryAddImageMap", "actnInsertImageMapOther", &IXqvCliFormLibItemEdit::InsertImageMap},
    {2, "actnLibraryAddMovie", "actnInsertMovieOther", &IXqvCliFormLibItemEdit::InsertMovie},
    {5, "actnLibraryAddVariable", "actnInsertVariableOther", &IXqvCliFormLibItemEdit::InsertVariable},
    {7, "actnLibraryAddSnippet", "actnInsertSnippetOther", &IXqvCliFormLibItemEdit::InsertSnippet},
    {12, "actnLibraryAddEquation", "actnInsertEquationOther", &IXqvCliFormLibItemEdit::InsertEquation},
    {13, "actnLibraryAddDynamicContent", "actnInsertDynamicContentOther",
     &IXqvCliFormLibItemEdit::InsertDynamicContent},
};

constexpr int kFolderKind = 8;
constexpr int kCounterKind = 11;

const TKindCommand* KindCommand(int aKind) {
  for (const TKindCommand& k : kKindCommands)
    if (k.Kind == aKind) return &k;
  return nullptr;
}

QString CurrentLibraryItem() { return XqvUI ? XqvUI->GetCurrentLibraryItemId() : QString(); }
QObject* TopicEditor() { return XqvUI ? XqvUI->GetTopicEditorObject() : nullptr; }

// Calls aProc once per selected library item (the library panel answers).
void ForEachSelected(const TXqvSelectedExecMethod& aProc) {
  if (const auto events = Find<IXqvCliServiceEvents>()) events->OnExecuteForEachSelectedLibraryItems().Invoke(aProc);
}

// The library panel ends a running in-place caption edit.
void CancelLibraryEdit() { BroadcastMessage(WM_XQV_CANCEL_LIBRARY_EDIT, 0, 0); }

void FocusEditor(QObject* anEditor) {
  QWidget* w = qobject_cast<QWidget*>(anEditor);
  if (!w) {
    TCustomRichView* control = RVControlOf(anEditor);
    w = control ? qobject_cast<QWidget*>(control->Host) : nullptr;
  }
  if (w && w->isVisible()) w->setFocus(Qt::OtherFocusReason);
}

}  // namespace

TXqvGeneralLibraryCommands::TXqvGeneralLibraryCommands(TmodGeneralGui& aGui) : QObject(&aGui), FGui(aGui) {
  Attach();
}

void TXqvGeneralLibraryCommands::Attach() {
  TXqvActionList& list = FGui.actnList();
  const auto body = [](std::function<void()> aBody) {
    return [aBody = std::move(aBody)](QAction*) { aBody(); };
  };
  for (const TKindCommand& k : kKindCommands) {
    const int kind = k.Kind;
    FGui.AttachHandlerWhenRegistered<IXqvCliFormLibItemEdit>(QString::fromLatin1(k.AddAction),
                                                             body([this, kind] { DoAddLibraryItem(kind); }));
    if (k.OtherAction)
      FGui.AttachHandlerWhenRegistered<IXqvCliFormLibItemEdit>(
          QString::fromLatin1(k.OtherAction), body([this, kind] { DoInsertOtherLibraryItem(kind); }));
  }
  list.AttachHandler(QStringLiteral("actnLibraryDelete"), body([this] { actnLibraryDeleteExecute(); }));
  FGui.AttachHandlerWhenRegistered<IXqvCliFormLibItemEdit>(QStringLiteral("actnLibraryEdit"),
                                                           body([this] { actnLibraryEditExecute(); }));
  list.AttachHandler(QStringLiteral("actnLibraryRename"), body([this] { actnLibraryRenameExecute(); }));
  list.AttachHandler(QStringLiteral("actnLibraryInsert"), body([this] { actnLibraryInsertExecute(); }));
  list.AttachHandler(QStringLiteral("actnLibraryInsertContentInTopic"),
                     body([this] { actnLibraryInsertContentInTopicExecute(); }));
  FGui.AttachHandlerWhenRegistered<IXqvCliFormLibraryImport>(QStringLiteral("actnLibraryImport"),
                                                             body([this] { actnLibraryImportExecute(); }));
}

void TXqvGeneralLibraryCommands::DoAddLibraryItem(int aKind) {
  const TKindCommand* k = KindCommand(aKind);
  const auto editor = Find<IXqvCliFormLibItemEdit>();
  if (!k || !editor) return;
  (editor.get()->*(k->Insert))(CurrentLibraryItem(), false);
}

void TXqvGeneralLibraryCommands::DoInsertOtherLibraryItem(int aKind) {
  QObject* topicEditor = TopicEditor();
  if (!topicEditor) return;
  const TFinally refocus{[topicEditor] { FocusEditor(topicEditor); }};
  const TKindCommand* k = KindCommand(aKind);
  if (!k || aKind == kFolderKind)
    throw Exception(QStringLiteral("INTERNAL ERROR: Unknown library item kind \"%d\"."), {aKind});
  const auto editor = Find<IXqvCliFormLibItemEdit>();
  if (!editor) return;
  if ((editor.get()->*(k->Insert))(CurrentLibraryItem(), true) != mrOk) return;
  TCustomRVItemInfo* inserted = XqvEditor->InsertLibraryItem(topicEditor, editor->GetLibraryItemId(), true);
  if (aKind == kCounterKind) {
    if (auto* counter = dynamic_cast<TXqvRVItemLibCounter*>(inserted)) {
      counter->SetCaption(editor->GetCounterCaption());
      counter->IdCustom = editor->GetCounterId();
      if (TCustomRichView* control = RVControlOf(topicEditor)) control->Format();
    }
  }
  Refresh(RVControlOf(topicEditor));
}

void TXqvGeneralLibraryCommands::actnLibraryDeleteExecute() {
  CancelLibraryEdit();
  if (Notify(QStringLiteral("Are you sure you want to delete the selected library items ? This action can't be "
                            "undone."),
             mtConfirmation, {mbYes, mbNo}) != mrYes)
    return;
  bool allDeleted = true;
  ForEachSelected([&allDeleted](const QString& anId) {
    // A child selected with its folder went with the folder (every item
    // that still has a row has a parent).
    if (XqvLibraryItems->GetItemParent(anId).isEmpty()) return false;
    if (!XqvLibraryItems->DeleteItem(anId)) allDeleted = false;
    return false;
  });
  if (!allDeleted)
    Notify(QStringLiteral("Some library items couldn't be deleted. Some items such as the system variables are "
                          "read-only."),
           mtWarning, {mbOK});
}

void TXqvGeneralLibraryCommands::actnLibraryEditExecute() {
  CancelLibraryEdit();
  const QString item = CurrentLibraryItem();
  const auto editor = Find<IXqvCliFormLibItemEdit>();
  if (!item.isEmpty() && editor) editor->EditLibraryItem(item);
}

void TXqvGeneralLibraryCommands::actnLibraryRenameExecute() {
  if (const auto events = Find<IXqvCliServiceEvents>()) events->OnPanelShowNeeded().Invoke(ptLibrary, true);
}

void TXqvGeneralLibraryCommands::actnLibraryInsertExecute() {
  QObject* topicEditor = TopicEditor();
  TCustomRichViewEdit* edit = EditOf(topicEditor);
  if (!edit || !edit->CanChange()) return;
  auto* tree = dynamic_cast<TXqvTreeList*>(XqvUI->GetControl(uiTreeLibrary));
  if (!tree) return;
  // The nodes are selected again afterwards: inserting may move the
  // current item of the library and with it the tree's selection.
  QList<QPersistentModelIndex> selected;
  for (const QModelIndex& node : tree->SelectedSourceRows()) selected << QPersistentModelIndex(node);
  CancelLibraryEdit();
  edit->Editor().BeginUpdate();
  {
    const TFinally done{[&] {
      edit->Editor().EndUpdate();
      Refresh(RVControlOf(topicEditor));
      for (const QPersistentModelIndex& node : selected)
        if (node.isValid()) tree->SelectSourceIndex(node, true);
    }};
    ForEachSelected([topicEditor](const QString& anId) {
      XqvEditor->InsertLibraryItem(topicEditor, anId, false);
      return false;
    });
  }
}

void TXqvGeneralLibraryCommands::actnLibraryInsertContentInTopicExecute() {
  QObject* topicEditor = TopicEditor();
  TCustomRichViewEdit* edit = EditOf(topicEditor);
  if (!edit || !edit->CanChange()) return;
  bool allInserted = true;
  XqvUI->ForEachSelectedLibraryItemDo(
      [&allInserted, topicEditor](const QString& anId) {
        if (!XqvEditor->InsertLibraryItemContent(topicEditor, anId)) allInserted = false;
        return false;
      },
      false);
  Refresh(RVControlOf(topicEditor));
  if (!allInserted)
    Notify(QStringLiteral("Some library items couldn't be inserted. They might not support it, or their source is "
                          "not available."),
           mtWarning, {mbOK});
}

void TXqvGeneralLibraryCommands::actnLibraryImportExecute() {
  // A new window for each import, freed when it closes.
  const auto window = Find<IXqvCliFormLibraryImport>();
  const auto form = std::dynamic_pointer_cast<IXqvForm>(window);
  if (!form) return;
  if (auto* main = qobject_cast<QWidget*>(MainWindow())) form->SetPopupParent(main);
  form->ShowModal();
}
