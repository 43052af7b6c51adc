// Every public member of the generator info: three methods, fourteen
// properties (ScrivaneVersion read only).
procedure CheckGeneratorInfo(const o: TXqvGeneratorInfo);
var a: TStringDynArray; v: Variant; b: Boolean; s: String; i: Integer; t: TXqvTemplateInfo;
begin
  a := o.GetAssetsList;
  v := o.GetCustomSettingValue('x');
  a := o.GetGeneratedFiles;
  b := o.BOMOutput; o.BOMOutput := b;
  s := o.CurrentBuildId; o.CurrentBuildId := s;
  s := o.CurrentFile; o.CurrentFile := s;
  s := o.CurrentTopic; o.CurrentTopic := s;
  b := o.ForceOutputEncoding; o.ForceOutputEncoding := b;
  s := o.ScrivaneVersion;
  i := o.LogInfoCount; o.LogInfoCount := i;
  i := o.LogWarningCount; o.LogWarningCount := i;
  i := o.LogErrorCount; o.LogErrorCount := i;
  s := o.OutputDir; o.OutputDir := s;
  s := o.OutputDirLib; o.OutputDirLib := s;
  s := o.OutputFile; o.OutputFile := s;
  a := o.SeenTopics; o.SeenTopics := a;
  t := o.TemplateInfo; o.TemplateInfo := t;
end;

begin
  CheckGeneratorInfo(XqvGeneratorInfo);
end.
