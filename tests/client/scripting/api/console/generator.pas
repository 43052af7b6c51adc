// The console run's own generator info: empty at the start, the current file
// normalised, the topics seen emptied, the template record there and back.
var g := XqvGeneratorInfo;
PrintLn('[', g.CurrentFile, '] [', g.CurrentBuildId, '] [', g.ScrivaneVersion, '] ', Length(g.SeenTopics), ' ',
        Length(g.GetGeneratedFiles), ' ', g.BOMOutput, ' ', g.LogErrorCount);
var files: array of String := ['./index.html', '/sub/page.html', '\toc.hhc', '../../up.html', './/./', 'a/./b.html'];
var i: Integer;
for i := 0 to High(files) do begin
  g.CurrentFile := files[i];
  PrintLn(files[i], ' -> [', g.CurrentFile, ']');
end;
g.SeenTopics := ['T1', 'T2', 'T1'];
PrintLn(Length(g.SeenTopics), ' ', g.SeenTopics[2]);
g.SeenTopics := [];
PrintLn(Length(g.SeenTopics));
var t := g.TemplateInfo;
PrintLn('[', t.name, '] ', t.standard, ' ', Length(t.variables));
t.name := 'Console';
t.kind := 'html';
t.standard := True;
var v: TXqvTemplateVariableInfo;
v.id := 'Width';
v.kind := 'int';
v.default := '640';
t.variables.Add(v);
v.id := 'Dark';
v.kind := 'bool';
v.default := 'False';
t.variables.Add(v);
g.TemplateInfo := t;
t := g.TemplateInfo;
PrintLn(t.name, ' ', t.kind, ' ', t.standard, ' ', Length(t.variables), ' ', t.variables[0].id, '=', t.variables[0].default);
PrintLn(g.GetCustomSettingValue('Width') + 1, ' ', g.GetCustomSettingValue('var_dark'), ' [', g.GetCustomSettingValue('none'), ']');
g.CurrentTopic := XqvTopicsEx.FindTopicWithHelpId('Install');
PrintLn(XqvTopics.GetTopicCaption(g.CurrentTopic), ' ', XqvTopics.GetTopicCaption(XqvTopics.GetCurrentTopic));
