// Every member of the user-interface class and its enumeration.
function Visit(aSelectedId: String): Boolean;
begin
  Result := False;
end;

var s: String; b: Boolean; o: TObject; t: TUIControlType;
begin
  for t := uiActionInsertHyperlink to uiDialogPrint do o := XqvUI.GetControl(t);
  s := XqvUI.CancelEditTree(uiTreeToc);
  XqvUI.EditSnippetContent(s);
  XqvUI.EditSnippetContent(s, 1, 2, 3);
  XqvUI.ForEachSelectedKeywordDo(Visit);
  XqvUI.ForEachSelectedLibraryItemDo(Visit);
  XqvUI.ForEachSelectedTopicDo(Visit);
  XqvUI.ForEachSelectedTopicDo(@Visit);
  XqvUI.ForEachSelectedTopicDo(nil);
  o := XqvUI.GetControl(uiTreeKeywords);
  o := XqvUI.GetCurrentControl;
  o := XqvUI.GetCurrentFrame;
  s := XqvUI.GetCurrentKeyword;
  s := XqvUI.GetCurrentLibraryItemId;
  s := XqvUI.GetCurrentTopic;
  o := XqvUI.GetTopicEditorObject;
  b := XqvUI.SetCurrentKeyword(s);
  b := XqvUI.SetCurrentTopic(s);
  b := XqvUI.SetCurrentTopicAndPlaceCursor(s, 1);
  b := XqvUI.SetCurrentTopicAndSelect(s, 1, 2);
  b := XqvUI.SetCurrentTopicAndShowCheckpoint(s, s);
  b := XqvUI.SetCurrentTopicByHelpContext(1);
  b := XqvUI.SetCurrentTopicByHelpId(s);
  b := uiMainForm = t;
end.
