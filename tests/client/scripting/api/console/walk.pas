// A template's reading of the fixture project: the contents walked with and
// without hidden topics, the generated-topic walks, caption paths, help-id
// and help-context look-ups, default arguments, heading anchors, and what
// each topic carries.
procedure Line(const aText: String);
begin
  PrintLn(aText);
end;

function Indent(const aLevel: Integer): String;
begin
  Result := StringOfChar(' ', 2 * aLevel);
end;

function Path(const aId: String; const aWithProject: Boolean): String;
var a: TStringDynArray; i: Integer;
begin
  if aWithProject then a := XqvTopicsEx.GetTopicCaptionHierarchy(aId)
  else a := XqvTopicsEx.GetTopicCaptionHierarchy(aId, False);
  Result := '';
  for i := 0 to High(a) do begin
    if i > 0 then Result := Result + ' > ';
    Result := Result + a[i];
  end;
end;

function Numbers(const a: TXqvIntegerArray): String;
var i: Integer;
begin
  Result := '';
  for i := 0 to High(a) do begin
    if i > 0 then Result := Result + '.';
    Result := Result + IntToStr(a[i]);
  end;
end;

procedure List(const aTitle: String; const a: TXqvTopicsInfoArray);
var i: Integer;
begin
  Line(aTitle + ' (' + IntToStr(Length(a)) + ')');
  for i := 0 to High(a) do
    Line(Format('  %s [%s] ctx %d kind %d order %d vis %d', [a[i].Caption, a[i].HelpId, a[i].HelpContext, a[i].Kind,
                                                            a[i].Order, a[i].Visibility]));
end;

Line('== project');
Line(XqvProjects.GetProjectTitle + ' | ' + XqvProjects.GetProjectAuthor + ' | ' + XqvProjects.GetProjectVersion + ' | ' +
     IntToStr(XqvProjects.GetProjectLanguage) + ' | ' + XqvProjects.GetProjectLanguageCodeAsHtml(True) + ' | ' +
     XqvProjects.GetProjectCharsetAsHtml);
Line('default topic: ' + XqvTopics.GetTopicCaption(XqvProjects.GetProjectDefaultTopic));
var s := XqvProjectsEx.GetProjectSettings;
Line(s.Title + ' | ' + s.Summary + ' | ' + s.Copyright + ' | ' + IntToStr(s.Charset));
var f := XqvProjectsMetaEx.GetProjectDateTimeFormat;
Line(f.Date + ' | ' + f.Time + ' | ' + f.Day + ' | ' + f.YearLong);
Line('compress pictures: ' + BoolToStr(XqvProjectsMeta.GetItemMetaBoolValue(XqvProjects.GetProjectId, 'CompressIncludedPics', True)));
Line('date format through the Ex class: ' + XqvProjectsMetaEx.GetItemMetaStringValue(XqvProjects.GetProjectId, 'Date'));
Line('absent meta: ' + IntToStr(XqvProjectsMeta.GetItemMetaIntValue(XqvProjects.GetProjectId, 'Absent')) + ' ' +
     BoolToStr(XqvProjectsMeta.GetItemMetaBoolValue(XqvProjects.GetProjectId, 'Absent')) + ' [' +
     XqvProjectsMeta.GetItemMetaStringValue(XqvProjects.GetProjectId, 'Absent') + ']');

Line('== contents, every topic');
var t := XqvTopics.GetProjectTopic;
while t <> '' do begin
  Line(Indent(XqvTopics.GetTopicLevel(t)) + XqvTopics.GetTopicCaption(t) + ' [' + XqvTopics.GetTopicHelpId(t) + '] ' +
       Numbers(XqvTopics.GetTopicIndexHierarchy(t)) + ' / ' + Numbers(XqvTopics.GetTopicIndexHierarchy(t, False)));
  t := XqvTopics.GetTopicNext(t);
end;
Line('count ' + IntToStr(XqvTopics.GetTopicCount) + ', children of the project ' +
     IntToStr(XqvTopics.GetTopicDirectChildrenCount(XqvTopics.GetProjectTopic)));
List('list', XqvTopics.GetTopicList);
List('list with the project topic', XqvTopics.GetTopicList(True));
List('captions with "in"', XqvTopics.GetTopicListWithCaption('in'));
List('caption "Intro"', XqvTopics.GetTopicListWithCaption('Intro', False));

Line('== generated, hidden in contents kept');
t := XqvTopicsEx.GetTopicNextGenerated(XqvTopics.GetProjectTopic);
while t <> '' do begin
  Line(Indent(XqvTopics.GetTopicLevel(t)) + XqvTopics.GetTopicCaption(t) + ' ' +
       Numbers(XqvTopicsEx.GetTopicIndexHierarchyGenerated(t)) + ' | ' + Path(t, True));
  t := XqvTopicsEx.GetTopicNextGenerated(t);
end;
Line('== generated, hidden in contents left out');
t := XqvTopicsEx.GetTopicNextGenerated(XqvTopics.GetProjectTopic, True);
while t <> '' do begin
  Line(Indent(XqvTopics.GetTopicLevel(t)) + XqvTopics.GetTopicCaption(t) + ' ' +
       Numbers(XqvTopicsEx.GetTopicIndexHierarchyGenerated(t, False, True)) + ' | ' + Path(t, False));
  t := XqvTopicsEx.GetTopicNextGenerated(t, True);
end;
List('generated list', XqvTopicsEx.GetTopicListGenerated);
List('generated list without hidden in contents, with the project', XqvTopicsEx.GetTopicListGenerated(True, True));
var reference := XqvTopicsEx.FindTopicWithHelpId('REFERENCE');
List('generated children of Reference', XqvTopicsEx.GetTopicDirectChildrenListGenerated(reference));
Line('generated children: ' + IntToStr(XqvTopicsEx.GetTopicDirectChildrenCountGenerated(reference)) + ' ' +
     IntToStr(XqvTopicsEx.GetTopicDirectChildrenCountGenerated(reference, True)));
var hidden := XqvTopicsEx.FindTopicWithHelpId('Hiddentopic');
var child := XqvTopicsEx.FindTopicWithHelpId('Childofhidden');
Line('is generated: ' + BoolToStr(XqvTopicsEx.GetTopicIsGenerated(hidden)) + ' ' +
     BoolToStr(XqvTopicsEx.GetTopicIsGenerated(child)) + ' ' +
     BoolToStr(XqvTopicsEx.GetTopicIsGenerated(child, False, False)) + ' ' +
     BoolToStr(XqvTopicsEx.GetTopicIsGenerated(XqvTopicsEx.FindTopicWithHelpId('Hiddenincontents'))) + ' ' +
     BoolToStr(XqvTopicsEx.GetTopicIsGenerated(XqvTopicsEx.FindTopicWithHelpId('Hiddenincontents'), True)));
Line('last generated: ' + XqvTopics.GetTopicCaption(XqvTopicsEx.GetTopicPreviousGenerated(XqvTopics.GetTopicLast)) +
     ', sibling after Intro: ' + XqvTopics.GetTopicCaption(XqvTopicsEx.GetTopicNextSibblingGenerated(XqvTopicsEx.FindTopicWithHelpId('intro'))) +
     ', before Appendix: ' + XqvTopics.GetTopicCaption(XqvTopicsEx.GetTopicPreviousSibblingGenerated(XqvTopicsEx.FindTopicWithHelpId('Appendix'))));
Line('index of Appendix: ' + IntToStr(XqvTopics.GetTopicIndex(XqvTopicsEx.FindTopicWithHelpId('Appendix'))) + ' ' +
     IntToStr(XqvTopics.GetTopicIndex(XqvTopicsEx.FindTopicWithHelpId('Appendix'), False)) + ' ' +
     IntToStr(XqvTopicsEx.GetTopicIndexGenerated(XqvTopicsEx.FindTopicWithHelpId('Appendix'))));

Line('== look-ups');
Line('help id deep-DIVE: ' + XqvTopics.GetTopicCaption(XqvTopicsEx.FindTopicWithHelpId('deep-DIVE')));
Line('help context 30: ' + XqvTopics.GetTopicCaption(XqvTopicsEx.FindTopicWithHelpContext(30)) +
     ', 11: ' + XqvTopics.GetTopicCaption(XqvTopicsEx.FindTopicWithHelpContext(11)) +
     ', 99: [' + XqvTopicsEx.FindTopicWithHelpContext(99) + ']');
var intro := XqvTopicsEx.FindTopicWithHelpId('Intro');
Line('taken help id: ' + XqvTopics.SetTopicHelpId(intro, 'Install') + ', free: ' + XqvTopics.SetTopicHelpId(intro, 'Start'));
Line('taken help context: ' + XqvTopics.SetTopicHelpContext(intro, 30) + ', unique from 1: ' +
     IntToStr(XqvTopics.GenerateUniqueHelpContext(1, [])) + ', help id from "Install": ' + XqvTopics.GenerateUniqueHelpId('Install', []));

Line('== what topics carry');
var install := XqvTopicsEx.FindTopicWithHelpId('Install');
var deep := XqvTopicsEx.FindTopicWithHelpId('deep-dive');
Line('keywords of Install: ' + IntToStr(Length(XqvTopicsKeywords.GetKeywordsAssociatedWithTopic(install))) + ', of the project: ' +
     IntToStr(Length(XqvTopicsKeywords.GetKeywordsAssociatedWithTopic(XqvTopics.GetProjectTopic))) + ', topics of Setup: ' +
     XqvTopics.GetTopicCaption(XqvTopicsKeywords.GetTopicsAssociatedWithKeyword('KW000000000000000000000000000002')[0]) +
     ', generated: ' + IntToStr(Length(XqvTopicsKeywordsEx.GetGeneratedTopicsAssociatedWithKeyword('KW000000000000000000000000000001'))));
Line('tags of Install: ' + XqvTopicsTags.GetTagsAssociatedWithTopic(install)[0] + ', Deep dive with html: ' +
     BoolToStr(XqvTopicsTags.AreTopicAndTagAssociated(deep, 'HTML')));
var props := XqvTopicsProperties.GetTopicCustomPropertiesList(intro);
Line('properties of Intro: ' + IntToStr(Length(props)) + ' ' + props[0].key + '=' + props[0].value + ', of Deep dive: ' +
     IntToStr(Length(XqvTopicsProperties.GetTopicCustomPropertiesList(deep))) + ', Owner of Install: ' +
     XqvTopicsProperties.GetTopicCustomPropertyValue(install, 'OWNER'));
var sizes := XqvTopicsMeta.GetItemMetaListValue(intro, 'Sizes');
Line('meta of Intro: ' + IntToStr(sizes.Count) + ' [' + sizes[1] + '], page break before Deep dive: ' +
     BoolToStr(XqvTopicsMeta.GetItemMetaBoolValue(deep, 'PageBreakBefore')) + ', absent: [' +
     XqvTopicsMeta.GetItemMetaStringValue(deep, 'Absent') + '] [' + XqvTopicsMeta.GetItemMetaStringValue(deep, 'Absent', 'dflt') + ']');
sizes.Free;
// dates cross as TDateTime days (since 30 December 1899)
Line('dated this century: ' + BoolToStr(XqvTopics.GetTopicCreationDateTime(intro) > 36526.0) + ', never changed: ' +
     FloatToStr(XqvTopics.GetTopicModificationDateTime(intro)) + ', unknown: ' + FloatToStr(XqvTopics.GetTopicCreationDateTime('NOPE')));
Line('description of Intro: ' + XqvTopics.GetTopicDescription(intro) + ', header: ' + XqvTopics.GetTopicHeaderTextCalculated(intro) +
     ', html: ' + XqvTopics.GetTopicContentAsHtml(intro));

Line('== anchors');
var seen: TStringDynArray;
Line(XqvUtils.MarkdownSlugify('Intro', seen) + ' ' + XqvUtils.MarkdownSlugify('Intro', seen) + ' ' +
     XqvUtils.MarkdownSlugify('Intro', seen) + ' ' + IntToStr(Length(seen)));
