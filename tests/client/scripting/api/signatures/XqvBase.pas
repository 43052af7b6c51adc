// Every member of the three base classes, with its signature: a call with
// every argument, a call that leaves the defaults out, the result's type.
procedure CheckBase(const o: TXqvFuncBase);
begin
  o.LockState;
  o.UnlockState;
end;

procedure CheckMeta(const o: TXqvFuncBaseMeta);
var b: Boolean; i: Integer; s: String; l: TStringList;
begin
  CheckBase(o);
  b := o.GetItemMetaBoolValue('k', True);
  b := o.GetItemMetaBoolValue('k');
  i := o.GetItemMetaIntValue('k', 3);
  i := o.GetItemMetaIntValue('k');
  l := o.GetItemMetaListValue('k', l);
  l := o.GetItemMetaListValue('k');
  s := o.GetItemMetaStringValue('k', 'd');
  s := o.GetItemMetaStringValue('k');
  o.SetItemMetaBoolValue('k', b);
  o.SetItemMetaIntValue('k', i);
  o.SetItemMetaListValue('k', l);
  o.SetItemMetaStringValue('k', s);
end;

procedure CheckMetaWithId(const o: TXqvFuncBaseMetaWithId);
var b: Boolean; i: Integer; s: String; l: TStringList;
begin
  CheckBase(o);
  o.DeleteAllKeysForItemId('id');
  b := o.GetItemMetaBoolValue('id', 'k', True);
  b := o.GetItemMetaBoolValue('id', 'k');
  i := o.GetItemMetaIntValue('id', 'k', 3);
  i := o.GetItemMetaIntValue('id', 'k');
  l := o.GetItemMetaListValue('id', 'k', l);
  l := o.GetItemMetaListValue('id', 'k');
  s := o.GetItemMetaStringValue('id', 'k', 'd');
  s := o.GetItemMetaStringValue('id', 'k');
  o.SetItemMetaBoolValue('id', 'k', b);
  o.SetItemMetaIntValue('id', 'k', i);
  o.SetItemMetaListValue('id', 'k', l);
  o.SetItemMetaStringValue('id', 'k', s);
end;
begin CheckMeta(nil); CheckMetaWithId(XqvTopicsMeta); end.
