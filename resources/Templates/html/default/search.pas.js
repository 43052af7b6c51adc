<%
// The search data: the plain text of every generated topic and its caption.
XqvGeneratorInfo.CurrentFile := 'search.js';
XqvJsSearchEngine.ClearSearchData;
var topics := XqvTopicsEx.GetTopicListGenerated(False, False);
var i: Integer;
// The caption and the text are added one after the other: the same words
// as the two joined, without a copy of every topic's text.
for i := 0 to High(topics) do begin
  XqvJsSearchEngine.AddSearchData(topics[i].Caption + ' ', topics[i].Id);
  XqvJsSearchEngine.AddSearchData(HTMLToText(XqvTopics.GetTopicContentAsHtml(topics[i].Id)), topics[i].Id);
end;
Print(XqvJsSearchEngine.GetJsData);
%>
