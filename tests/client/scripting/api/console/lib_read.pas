// The edge cases of the builds, library, keyword, status and tag classes on
// the library fixture, as one transcript.
procedure Items(const aTitle: String; const a: TXqvLibraryItemsInfoArray);
var i: Integer;
begin
  PrintLn(aTitle, ': ', Length(a));
  for i := 0 to High(a) do PrintLn('  ', a[i].Caption, ' kind ', a[i].Kind, ' source ', a[i].Source, ' [', a[i].Extension, ']');
end;

procedure Keywords(const aTitle: String; const a: TXqvKeywordsInfoArray);
var i: Integer;
begin
  PrintLn(aTitle, ': ', Length(a));
  for i := 0 to High(a) do PrintLn('  ', a[i].Caption, ' under [', XqvKeywords.GetKeywordCaption(a[i].ParentId), ']');
end;

procedure Builds(const aTitle: String; const a: TXqvBuildInfoArray);
var i: Integer;
begin
  PrintLn(aTitle, ': ', Length(a));
  for i := 0 to High(a) do
    PrintLn('  ', a[i].Order, ' ', a[i].Name, ' (', a[i].Kind, ') enabled ', a[i].Enabled, ' output [', a[i].Output,
            '] template [', a[i].Template, ']');
end;

procedure Names(const aTitle: String; const a: TStringDynArray; const aIsBuild: Boolean);
var i: Integer;
begin
  Print(aTitle, ':');
  for i := 0 to High(a) do
    if aIsBuild then Print(' ', XqvBuilds.GetBuildName(a[i])) else Print(' ', XqvStatus.GetStatusCaption(a[i]));
  PrintLn;
end;

var html := XqvBuilds.GetBuildFirstOfKind('html');
var chm := XqvBuilds.GetBuildFirstOfKind('chm');
var i: Integer;
Items('GetItemList([1, 5])', XqvLibraryItems.GetItemList([1, 5]));
Items('GetItemList([])', XqvLibraryItems.GetItemList([]));
var pic := XqvLibraryItems.GetItemByCaption('Logo');
PrintLn('Logo under ', XqvLibraryItems.GetItemCaption(XqvLibraryItems.GetItemParent(pic)), ', checksum of ',
        Length(XqvLibraryItems.GetItemContentChecksum(pic)), ' digits');
var banner := XqvLibraryItems.GetItemByCaption('Banner');
PrintLn('Banner file ', XqvLibraryItems.GetItemUrlFile(banner), ' = absolute: ',
        XqvLibraryItems.GetItemUrlFileAbsolute(banner) = XqvLibraryItems.GetItemUrlFile(banner));
var g := XqvLibraryItemsEx.GetItemContentGraphic(banner);
PrintLn('Banner picture ', g.Width, ' x ', g.Height);
g.Free;
g := XqvLibraryItemsEx.GetItemContentGraphic(pic, 0, 0);
PrintLn('Logo picture ', g.Width, ' x ', g.Height);
g.Free;
PrintLn('Footer code: ', XqvLibraryItems.GetItemContentAsText(XqvLibraryItems.GetItemByCaption('Footer code')));
PrintLn('Version: ', XqvLibraryItems.GetItemContentAsText(XqvLibraryItems.GetItemByCaption('Version')));
Keywords('GetKeywordList()', XqvKeywords.GetKeywordList());
Keywords('GetKeywordList(True)', XqvKeywords.GetKeywordList(True));
var st := XqvStatus.GetStatusList;
PrintLn('GetStatusList: ', Length(st));
for i := 0 to High(st) do
  PrintLn('  ', st[i].Order, ' ', st[i].Caption, ' colour = GetStatusColor: ', st[i].Color = XqvStatus.GetStatusColor(st[i].Id));
PrintLn('Draft colour ', XqvStatus.GetStatusColor(XqvStatus.GetStatusByCaption('Draft')));
Builds('GetBuildList', XqvBuilds.GetBuildList);
var all := XqvBuilds.GetBuildList;
PrintLn('Enabled is a Variant: ', all[0].Enabled = True, ' ', all[0].Enabled);
all[0].Name := 'changed in the copy';
PrintLn('the build keeps its name: ', XqvBuilds.GetBuildName(all[0].Id));
PrintLn('filtered by nil lists: ', Length(XqvBuildsEx.GetBuildListFilteredByName(nil, nil)));
var wanted := TStringList.Create;
wanted.Add('web HELP');
wanted.Add('nobody');
Builds('only "web HELP", "nobody"', XqvBuildsEx.GetBuildListFilteredByName(wanted));
wanted.Clear;
wanted.Add('nobody');
Builds('only an unknown name', XqvBuildsEx.GetBuildListFilteredByName(wanted));
PrintLn('except an unknown name: ', Length(XqvBuildsEx.GetBuildListFilteredByName(nil, wanted)));
wanted.Free;
PrintLn('output blank: ', XqvBuildsEx.GetValidBuildOutput(html, '   '));
PrintLn('output padded: [', XqvBuildsEx.GetValidBuildOutput(html, '  out/manual.html  '), ']');
PrintLn('stored output: [', XqvBuilds.GetBuildOutput(html), '] template or default: ', XqvBuildsEx.GetBuildTemplateOrDefault(html));
PrintLn('CHM masks: ', XqvBuildsMetaEx.GetChmButtonVisibilityHex(chm), ' ', XqvBuildsMetaEx.GetChmNavigationPaneStyleHex(chm));
PrintLn('meta Theme: ', XqvBuildsMeta.GetItemMetaStringValue(html, 'Theme'));
var ps := XqvBuildsMetaEx.GetProjectSettingsOverrides(html, False);
PrintLn('no overrides: [', ps.Title, '] ', ps.Language, ' ', ps.Charset);
var acts := XqvBuildsActions.GetBuildActionsList(html);
PrintLn('actions: ', Length(acts));
for i := 0 to High(acts) do
  PrintLn('  ', acts[i].order, ' ', acts[i].name, ' kind ', acts[i].kind, ' enabled ', acts[i].enabled, ' [', acts[i].actiontype,
          '] [', acts[i].content, ']');
PrintLn('first, next: ', XqvBuildsActions.GetBuildActionName(XqvBuildsActions.GetBuildActionFirst(html)), ' ',
        XqvBuildsActions.GetBuildActionName(XqvBuildsActions.GetBuildActionNext(XqvBuildsActions.GetBuildActionFirst(html))));
var info := XqvBuildsActions.GetBuildActionInfo('NOPE');
PrintLn('unknown action: [', info.id, '] [', info.name, '] kind ', info.kind, ' enabled ', info.enabled, ' order ', info.order);
var styles := XqvBuildsStyles.GetBuildStyleList(html);
for i := 0 to High(styles) do PrintLn('style ', styles[i].Name, ' enabled ', styles[i].Enabled, ' [', styles[i].Content, ']');
var draft := XqvStatus.GetStatusByCaption('Draft');
Names('statuses of Web Help', XqvBuildsStatus.GetStatusAssociatedWithBuild(html), False);
Names('builds of Draft', XqvBuildsStatus.GetBuildsAssociatedWithStatus(draft), True);
PrintLn('tags of Web Help: ', XqvBuildsTags.GetTagsAssociatedWithBuild(html)[0]);
Names('builds of gamma', XqvBuildsTags.GetBuildsAssociatedWithTag('gamma'), True);
var pt := XqvTopics.GetProjectTopic;
PrintLn('project topic included: ', XqvBuildsStatusEx.IsTopicIncludedInBuild(pt, html), ' ', XqvBuildsTagsEx.IsTopicIncludedInBuild(pt, html));
PrintLn('override of Logo: ', XqvBuildsLibraryOverrides.GetBuildLibraryOverrideContent(html, pic) = nil, ' ',
        Length(XqvBuildsLibraryOverrides.GetBuildLibraryOverrideInfoListForBuild(html)));
PrintLn('ids that match no row: ', XqvBuilds.GetBuildEnabled('NOPE'), ' ', XqvBuilds.GetBuildOrder('NOPE'), ' [',
        XqvBuilds.GetBuildName('NOPE'), '] ', XqvBuildsActions.GetBuildActionEnabled('NOPE'), ' ',
        XqvLibraryItems.GetItemKind('NOPE'), ' ', XqvLibraryItems.GetItemContent('NOPE') = nil, ' ',
        Length(XqvKeywords.GetKeywordDirectChildrenList('NOPE')), ' [', XqvStatus.GetStatusCaption('NOPE'), '] ',
        XqvBuildsStatus.AssociateBuildWithStatus('NOPE', draft), ' ', XqvBuildsTags.AssociateBuildWithTag(html, 'nope'), ' ',
        Length(XqvBuildsStatus.GetStatusAssociatedWithBuild('NOPE')), ' ', XqvLibraryItemsCache.GetItemFromCache('NOPE') = nil);
var tags := XqvTags.GetTagListSystem;
tags.Clear;
tags.Free;
PrintLn('tags: ', XqvTags.GetTagListCustom.CommaText, ' of ', XqvTags.GetTagCount(True), ' ', XqvTags.IsSystemTag('HTML'));
PrintLn('unique caption: ', XqvLibraryItemsCache.GenerateUniqueCaption('Logo', []), ' ', XqvLibraryItemsCache.GenerateUniqueCaption('Logo', [pic]));
PrintLn('filtered caption: ', XqvLibraryItemsEx.FilterCaptionString('a/b*c d_e-f'));
