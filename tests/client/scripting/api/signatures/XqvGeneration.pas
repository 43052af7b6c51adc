// Every member of the search data and of the secrets store.
procedure CheckSearch(const o: TXqvJsSearchEngine);
var s: String;
begin
  o.AddSearchData('text', 'id', 2);
  o.AddSearchData('text', 'id');
  o.ClearSearchData;
  s := o.GetJsData;
end;

procedure CheckSecrets(const o: TXqvSecrets);
var s: String;
begin
  o.LockState;
  o.UnlockState;
  o.DeleteSecret('k');
  s := o.GetSecret('k', 'p');
  s := o.GetSecret('k');
  o.SetSecret('k', 'v', 'p');
  o.SetSecret('k', 'v');
end;

begin
  CheckSearch(XqvJsSearchEngine);
  CheckSecrets(XqvSecrets);
end.
