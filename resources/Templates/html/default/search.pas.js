<%
// The search data: the plain text of every generated topic and its caption.
XqvGeneratorInfo.CurrentFile := 'search.js';
XqvJsSearchEngine.ClearSearchData;
var topics := XqvTopicsEx.GetTopicListGenerated(False, False);
var i: Integer;
for i := 0 to High(topics) do
  XqvJsSearchEngine.AddSearchData(topics[i].Caption + ' ' +
                                  HTMLToText(XqvTopics.GetTopicContentAsHtml(topics[i].Id)), topics[i].Id);
Print(XqvJsSearchEngine.GetJsData);
%>
