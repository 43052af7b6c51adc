// Changes the fixture project through the API and saves it: renames, moves
// and deletes topics, associates keywords and tags, sets properties, meta
// values and project settings.
function Id(const aHelpId: String): String;
begin
  Result := XqvTopicsEx.FindTopicWithHelpId(aHelpId);
  if Result = '' then raise Exception.Create('no topic ' + aHelpId);
end;

var appendix := Id('Appendix');
var intro := Id('Intro');
XqvTopics.SetTopicCaption(appendix, 'Annexes & notes');
PrintLn('renamed: ', XqvTopics.GetTopicHelpId(appendix));
PrintLn('moved: ', XqvTopics.MoveTopic(appendix, intro, xtamInsert), ' ', XqvTopics.MoveTopicDown(Id('Install')), ' ',
        XqvTopics.MoveTopic(Id('Reference'), Id('Gettingstarted'), xtamAddChildFirst), ' ',
        XqvTopics.MoveTopic(intro, Id('deep-dive'), xtamAddChild), ' ', XqvTopics.MoveTopicLeft(Id('Install')));
PrintLn('deleted: ', XqvTopics.DeleteTopic(Id('Hiddentopic')), ' ', XqvTopics.DeleteTopic(XqvTopics.GetProjectTopic));
var install := Id('Install');
PrintLn('keywords: ', XqvTopicsKeywords.AssociateTopicWithKeyword(appendix, 'KW000000000000000000000000000002'), ' ',
        XqvTopicsKeywords.DissociateTopicFromKeyword(install, 'KW000000000000000000000000000001'), ' ',
        XqvTopicsKeywords.AssociateTopicWithKeyword(XqvTopics.GetProjectTopic, 'KW000000000000000000000000000002'));
PrintLn('tags: ', XqvTopicsTags.AssociateTopicWithTag(appendix, 'Beta'), ' ', XqvTopicsTags.DissociateTopicFromTag(install, 'beta'), ' ',
        XqvTopicsTags.AssociateTopicWithTag(XqvTopics.GetProjectTopic, 'Beta'));
PrintLn('properties: ', XqvTopicsProperties.SetTopicCustomPropertyValue(install, 'Owner', 'Carl'), ' ',
        XqvTopicsProperties.RenameTopicCustomProperty(intro, 'Owner', 'Writer'), ' ',
        XqvTopicsProperties.SetTopicCustomPropertyValue(appendix, 'Status', 'draft'));
XqvTopicsMeta.DeleteAllKeysForItemId(intro);
XqvTopicsMeta.SetItemMetaIntValue(appendix, 'Weight', 7);
XqvKeywordsMeta.SetItemMetaStringValue('KW000000000000000000000000000001', 'Colour', 'red');
XqvProjects.SetProjectTitle('Renamed guide');
XqvProjects.SetProjectVersion('3.0');
XqvProjects.SetProjectDefaultTopic(appendix);
XqvProjectsMeta.SetItemMetaStringValue(XqvProjects.GetProjectId, 'SynchronizeHelpId', '0');
XqvTopics.SetTopicCaption(install, 'Installing');
PrintLn('help id kept: ', XqvTopics.GetTopicHelpId(install));
XqvProjects.SaveProject;
PrintLn('saved');
