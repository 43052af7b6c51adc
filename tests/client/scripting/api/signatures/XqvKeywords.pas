// Every member of the keyword, status and tag classes with their records
// and the attach mode.
var s: String; b: Boolean; i: Integer; c: TColor; sa: TStringDynArray; l: TStringList;
    ka: TXqvKeywordsInfoArray; k: TXqvKeywordsInfo; sta: TXqvStatusInfoArray; st: TXqvStatusInfo;
begin
  XqvKeywords.LockState;
  XqvKeywords.UnlockState;
  s := XqvKeywords.CreateKeyword;
  XqvKeywords.DeleteAllKeywords;
  b := XqvKeywords.DeleteKeyword(s);
  s := XqvKeywords.GenerateUniqueCaption(s, s, sa);
  s := XqvKeywords.GetKeywordByCaption(s, s);
  s := XqvKeywords.GetKeywordCaption(s);
  i := XqvKeywords.GetKeywordDirectChildrenCount(s);
  ka := XqvKeywords.GetKeywordDirectChildrenList(s);
  i := XqvKeywords.GetKeywordLevel(s);
  ka := XqvKeywords.GetKeywordList;
  ka := XqvKeywords.GetKeywordList(True);
  k := ka[0];
  s := k.Id + k.Caption + k.ParentId;
  s := XqvKeywords.GetKeywordNext(s);
  s := XqvKeywords.GetKeywordNextSibbling(s);
  s := XqvKeywords.GetKeywordParent(s);
  s := XqvKeywords.GetKeywordPreviousSibbling(s);
  s := XqvKeywords.GetProjectKeyword;
  b := XqvKeywords.MoveKeyword(s, s, xkamAdd) or XqvKeywords.MoveKeyword(s, s, xkamAddFirst)
       or XqvKeywords.MoveKeyword(s, s, xkamAddChild) or XqvKeywords.MoveKeyword(s, s, xkamAddChildFirst)
       or XqvKeywords.MoveKeyword(s, s, xkamInsert);
  b := XqvKeywords.MoveKeywordLeft(s);
  b := XqvKeywords.MoveKeywordRight(s);
  s := XqvKeywords.SetKeywordCaption(s, s);

  XqvStatus.LockState;
  s := XqvStatus.CreateStatus;
  XqvStatus.DeleteAllStatus;
  b := XqvStatus.DeleteStatus(s);
  s := XqvStatus.GetStatusByCaption(s);
  s := XqvStatus.GetStatusCaption(s);
  c := XqvStatus.GetStatusColor(s);
  i := XqvStatus.GetStatusCount;
  s := XqvStatus.GetStatusFirst;
  sta := XqvStatus.GetStatusList;
  st := sta[0];
  s := st.Id + st.Caption;
  c := st.Color;
  i := st.Order;
  s := XqvStatus.GetStatusNext(s);
  i := XqvStatus.GetStatusOrder(s);
  s := XqvStatus.GetStatusPrevious(s);
  XqvStatus.MoveStatusAfter(s, s);
  XqvStatus.MoveStatusBefore(s, s);
  XqvStatus.MoveStatusFirst(s);
  XqvStatus.MoveStatusLast(s);
  XqvStatus.SetStatusCaption(s, s);
  XqvStatus.SetStatusColor(s, c);

  XqvTags.LockState;
  s := XqvTags.CreateTag(s);
  XqvTags.DeleteAllCustomTags;
  XqvTags.DeleteCustomTag(s);
  i := XqvTags.GetTagCount(b);
  l := XqvTags.GetTagListAll;
  l := XqvTags.GetTagListCustom;
  l := XqvTags.GetTagListSystem;
  b := XqvTags.IsSystemTag(s);
end.
