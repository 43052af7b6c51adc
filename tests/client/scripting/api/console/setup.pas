// Fills the fixture project: topics with their nesting, help ids and
// contexts, visibilities, keywords, tags, properties, meta values, project
// settings and date formats; then saves. The keywords "Install" and "Setup"
// and the tag "Beta" are in the file already.
var lines := TStringList.Create;
lines.Add('Intro');
lines.Add('Getting started');
lines.Add(#9'Install');
lines.Add(#9'Intro');
lines.Add(#9#9#9'Deep dive');
lines.Add('');
lines.Add('Reference');
lines.Add(#9'Hidden in contents');
lines.Add(#9'Hidden topic');
lines.Add(#9#9'Child of hidden');
lines.Add('Appendix');
var ids := TStringList.Create;
XqvTopics.CreateMultipleTopics(lines, XqvTopics.GetProjectTopic, ids);
PrintLn('created ', ids.Count, ', lines kept ', lines.Count);

function Id(const aCaption: String): String;
begin
  var found := XqvTopics.GetTopicListWithCaption(aCaption, False);
  if Length(found) = 0 then raise Exception.Create('no topic ' + aCaption);
  Result := found[0].Id;
end;

var intro := Id('Intro');
var install := Id('Install');
var deep := Id('Deep dive');
PrintLn('help contexts ', XqvTopics.SetTopicHelpContext(intro, 10), ' ', XqvTopics.SetTopicHelpContext(install, 10), ' ',
        XqvTopics.SetTopicHelpContext(deep, 30), ' ', XqvTopics.SetTopicHelpContext('NOPE', 5));
PrintLn('help id ', XqvTopics.SetTopicHelpId(deep, 'deep-dive'));
XqvTopics.SetTopicVisibility(Id('Hidden in contents'), 1);
XqvTopics.SetTopicVisibility(Id('Hidden topic'), 2);
XqvTopics.SetTopicDescription(intro, 'The first words');

PrintLn('keywords ', XqvTopicsKeywords.AssociateTopicWithKeyword(install, 'KW000000000000000000000000000001'), ' ',
        XqvTopicsKeywords.AssociateTopicWithKeyword(intro, 'KW000000000000000000000000000002'), ' ',
        XqvTopicsKeywords.AssociateTopicWithKeyword(XqvTopics.GetProjectTopic, 'KW000000000000000000000000000001'), ' ',
        XqvTopicsKeywords.AssociateTopicWithKeyword(intro, 'NOKEYWORD'));
PrintLn('tags ', XqvTopicsTags.AssociateTopicWithTag(install, 'beta'), ' ', XqvTopicsTags.AssociateTopicWithTag(deep, 'html'), ' ',
        XqvTopicsTags.AssociateTopicWithTag(intro, 'nosuchtag'));
PrintLn('properties ', XqvTopicsProperties.SetTopicCustomPropertyValue(intro, 'Owner', 'Ann'), ' ',
        XqvTopicsProperties.SetTopicCustomPropertyValue(install, 'Owner', 'Bob'), ' ',
        XqvTopicsProperties.SetTopicCustomPropertyValue('NOPE', 'Owner', 'Nobody'));
XqvTopicsMeta.SetItemMetaBoolValue(deep, 'PageBreakBefore', True);
var sizes := TStringList.Create;
sizes.Add('small'); sizes.Add('very large');
XqvTopicsMeta.SetItemMetaListValue(intro, 'Sizes', sizes);

var settings := XqvProjectsEx.GetProjectSettings;
settings.Title := 'Fixture guide';
settings.Author := 'Ann Author';
settings.Version := '2.1';
settings.Copyright := '(c) Ann';
settings.Summary := 'A fixture';
settings.Language := 1036;
settings.DefaultTopic := intro;
XqvProjectsEx.SetProjectSettings(settings);
var formats := XqvProjectsMetaEx.GetProjectDateTimeFormat;
formats.Date := 'dd/mm/yyyy';
formats.Time := 'hh:nn';
XqvProjectsMetaEx.SetProjectDateTimeFormat(formats);
XqvProjectsMeta.SetItemMetaBoolValue(XqvProjects.GetProjectId, 'CompressIncludedPics', False);
XqvProjects.SaveProject;
PrintLn('saved ', XqvProjects.GetProjectModified);
