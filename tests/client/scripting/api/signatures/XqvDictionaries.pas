// Every member of TXqvDebug and TXqvDictionaries, and the dictionary record.
procedure CheckDebug(const o: TXqvDebug);
begin
  o.CleanMainFormCaption;
  o.PrepareForScreencast;
  o.SetMainFormSize;
  o.SetMainFormSize(800);
  o.SetMainFormSize(800, 600);
end;

procedure CheckDictionaries(const o: TXqvDictionaries);
var b: Boolean; i: Integer; a: TXqvDictionaryInfoArray; d: TXqvDictionaryInfo; l: TStringList;
  s: String; f: Float; v: Variant;
begin
  o.ClearDictionaries;
  o.DisableAllDictionaries;
  b := o.EnableDictionaries(l);
  b := o.EnableDictionaries(l, False);
  b := o.EnableDictionary(1033);
  b := o.EnableDictionary(1033, False);
  i := o.GetActiveDictionariesCount;
  a := o.GetActiveDictionariesList;
  i := o.GetDictionariesCount;
  a := o.GetDictionariesList;
  d := o.GetDictionaryInfo(1033);
  b := o.InstallOOoDictionay('x.oxt');
  o.PauseLiveSpell;
  b := o.ReloadDictionaries;
  o.SwitchDictionaryStatus(1033);
  o.UpdateLiveSpell;
  s := d.name; s := d.description; s := d.author; f := d.updated; i := d.localeid;
  s := d.dictionaryfile; s := d.grammarfile; v := d.active;
  i := Length(a);
end;

begin
  CheckDebug(XqvDebug);
  CheckDictionaries(XqvDictionaries);
end.
