// Every member of the four library item classes, the record, the attach
// mode and the cache entry class.
procedure CheckLibrary(const o: TXqvLibraryItems);
var s: String; b: Boolean; i: Integer; a: TXqvLibraryItemsInfoArray; r: TXqvLibraryItemsInfo; m: TMemoryStream;
    st: TStream; g: TGraphic; c: TXqvLibraryItemsCacheInfo; mode: TXqvLibraryItemAttachMode;
begin
  o.LockState;
  o.UnlockState;
  s := o.CreateItem;
  b := o.DeleteItem(s);
  s := o.GetItemByCaption(s);
  s := o.GetItemCaption(s);
  m := o.GetItemContent(s);
  s := o.GetItemContentAsText(s);
  s := o.GetItemContentChecksum(s);
  s := o.GetItemExtension(s);
  i := o.GetItemKind(s);
  a := o.GetItemList([1, 5]);
  a := o.GetItemList([]);
  r := a[0];
  s := r.Id + r.Caption + r.Extension;
  i := r.Kind + r.Source;
  s := o.GetItemParent(s);
  i := o.GetItemSource(s);
  m := o.GetItemSourceContent(s);
  s := o.GetItemSourceContentChecksum(s);
  a := o.GetItemsWithSameContent(s, ['x']);
  s := o.GetItemUrlFile(s);
  s := o.GetItemUrlFileAbsolute(s);
  s := o.GetItemUrlLink(s);
  s := o.GetProjectItem;
  for mode := xlamAdd to xlamInsert do b := o.MoveItem(s, s, mode);
  b := o.MoveItem(s, s, xlamAddFirst) or o.MoveItem(s, s, xlamAddChild) or o.MoveItem(s, s, xlamAddChildFirst);
  s := o.SetItemCaption(s, s);
  b := o.SetItemContent(s, m);
  b := o.SetItemContent(s, st);
  b := o.SetItemContentFromFile(s, s);
  b := o.SetItemContentFromText(s, s);
  b := o.SetItemExtension(s, s);
  b := o.SetItemKind(s, i);
  b := o.SetItemSource(s, i);
  b := o.SetItemSourceContent(s, m);
  b := o.SetItemUrlFile(s, s);
  b := o.SetItemUrlLink(s, s);
  s := XqvLibraryItemsEx.FilterCaptionString(s);
  g := XqvLibraryItemsEx.GetItemContentGraphic(s);
  g := XqvLibraryItemsEx.GetItemContentGraphic(s, 10);
  g := XqvLibraryItemsEx.GetItemContentGraphic(s, 10, 20);
  b := XqvLibraryItemsEx.SetItemContentGraphic(s, g);
  XqvLibraryItemsEx.SetVariableValueByName(s, s);
  XqvLibraryItemsEx.LockState;
  s := XqvLibraryItemsCache.GenerateUniqueCaption(s, ['a', 'b']);
  c := XqvLibraryItemsCache.GetItemFromCache(s);
  c := TXqvLibraryItemsCacheInfo.Create;
  XqvLibraryItemsCache.LockState;
  XqvLibraryItemsMeta.SetItemMetaIntValue(s, s, i);
  XqvLibraryItemsMeta.DeleteAllKeysForItemId(s);
end;

begin
  CheckLibrary(XqvLibraryItems);
end.
