// What the author sees in the program's window, as scripts see it: current
// items, the selections of the three trees (walked with a script function),
// moving to a topic, snippets, and handles of the window's objects.
#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "u_Cli_Func_UI.h"

using namespace xqv::script;

namespace {
using UI = TXqvUI;

// The script's function, called once per selected id; True stops the walk.
// An exception it raises passes through the walk (which restores the
// tree's selection) to the script that started it.
TXqvSelectedExecMethod Visitor(const TXqvScriptProcRef& aFunction) {
  return [aFunction](const QString& aSelectedId) { return aFunction.Call({aSelectedId}).toBool(); };
}

template <void (UI::*Walk)(const TXqvSelectedExecMethod&)>
void ForEach(UI& o, TXqvScriptProcRef aFunction) {
  if (!aFunction.IsNil()) (o.*Walk)(Visitor(aFunction));
}

TXqvScriptUiObjectResult Handle(QObject* anObject) { return {anObject}; }
}  // namespace

void TDwsReg_XqvUI::DoRegister() {
  TXqvScriptUnit& u = U();
  DeclareEnumeration(u, XqvRttiTypeOf<TUIControlType>());
  const auto fn = P("aSelectedExecMethod", "TXqvSelectedExecMethod");
  const auto topic = P("aTopicId", "String");
  DeclareApiClass(
      u, {"TXqvUI", "TObject", true,
          {
              // the edit is cancelled, so no text is left to answer
              Fn("CancelEditTree", {P("aTree", "TUIControlType")}, "String", Native([](UI& o, TUIControlType aTree) {
                   o.CancelEditTree(aTree);
                   return QString();
                 })),
              Proc("EditSnippetContent",
                   {P("aSnippetId", "String"), P("aSelStart", "Integer", -1), P("aSelLength", "Integer", -1),
                    P("aLinearPos", "Integer", -1)},
                   Native([](UI& o, QString anId, int aSelStart, int aSelLength, int aLinearPos) {
                     o.EditSnippetContent(anId, aSelStart, aSelLength, aLinearPos);
                   })),
              Proc("ForEachSelectedKeywordDo", {fn}, Native(&ForEach<&UI::ForEachSelectedKeywordDo>)),
              // the selected items only, not the children of selected folders
              Proc("ForEachSelectedLibraryItemDo", {fn}, Native([](UI& o, TXqvScriptProcRef aFunction) {
                     if (!aFunction.IsNil()) o.ForEachSelectedLibraryItemDo(Visitor(aFunction), false);
                   })),
              Proc("ForEachSelectedTopicDo", {fn}, Native(&ForEach<&UI::ForEachSelectedTopicDo>)),
              Fn("GetControl", {P("aControlType", "TUIControlType")}, "TObject",
                 Native([](UI& o, TUIControlType aType) { return Handle(o.GetControl(aType)); })),
              Fn("GetCurrentControl", {}, "TObject", Native([](UI& o) { return Handle(o.GetCurrentControl()); })),
              Fn("GetCurrentFrame", {}, "TObject", Native([](UI& o) { return Handle(o.GetCurrentFrame()); })),
              Fn("GetCurrentKeyword", {}, "String", Native(&UI::GetCurrentKeyword)),
              Fn("GetCurrentLibraryItemId", {}, "String", Native(&UI::GetCurrentLibraryItemId)),
              Fn("GetCurrentTopic", {}, "String", Native(&UI::GetCurrentTopic)),
              Fn("GetTopicEditorObject", {}, "TObject", Native([](UI& o) { return Handle(o.GetTopicEditorObject()); })),
              Fn("SetCurrentKeyword", {P("aKeywordId", "String")}, "Boolean", Native(&UI::SetCurrentKeyword)),
              Fn("SetCurrentTopic", {topic}, "Boolean", Native(&UI::SetCurrentTopic)),
              // True when the topic was found
              Fn("SetCurrentTopicAndPlaceCursor", {topic, P("aLinearPos", "Integer")}, "Boolean",
                 Native(&UI::SetCurrentTopicAndPlaceCursor)),
              Fn("SetCurrentTopicAndSelect", {topic, P("aSelectionStart", "Integer"), P("aSelectionLength", "Integer")},
                 "Boolean", Native(&UI::SetCurrentTopicAndSelect)),
              Fn("SetCurrentTopicAndShowCheckpoint", {topic, P("aCheckpointName", "String")}, "Boolean",
                 Native(&UI::SetCurrentTopicAndShowCheckpoint)),
              Fn("SetCurrentTopicByHelpContext", {P("aHelpContext", "Integer")}, "Boolean",
                 Native(&UI::SetCurrentTopicByHelpContext)),
              Fn("SetCurrentTopicByHelpId", {P("aHelpId", "String")}, "Boolean", Native(&UI::SetCurrentTopicByHelpId)),
          }});
}

TXqvScriptNativeRef TDwsReg_XqvUI::GlobalObject(const QString& aGlobalName) const {
  return aGlobalName == u"XqvUI" ? GlobalRef(XqvUI) : TXqvScriptNativeRef();
}
