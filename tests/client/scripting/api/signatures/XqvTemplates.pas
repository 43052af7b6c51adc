// Every member of the template classes, records and enumeration.
procedure CheckTemplates(const o: TXqvTemplates);
var t: TXqvTemplateInfo; a: TXqvTemplateInfoArray; h: TXqvTemplateHierarchyArray; v: TXqvTemplateVariableInfo;
    s: String; g: TXqvTemplateGroup;
begin
  t := o.GetDefaultTemplateFor('html');
  h := o.GetTemplateCategoryHierarchy;
  t := o.GetTemplateFromName('n', 'html');
  a := o.GetTemplateList;
  o.UpdateTemplateList;
  s := t.category + t.name + t.folder + t.kind + t.extension + t.topicextension + t.inherits;
  if t.standard then s := '';
  v := t.variables[0];
  s := v.id + v.name + v.name_de + v.name_fr + v.name_es + v.kind + v.default + v.values + v.description
       + v.description_de + v.description_fr + v.description_es + v.extra;
  s := h[0].name + h[0].folder + h[0].kind + h[0].extension + h[0].topicextension + h[0].inherits;
  h := h[0].subtemplates;
  g := tgCode;
  g := tgHtml;
  g := tgReport;
  g := tgMarkdown;
end;

procedure CheckTemplatesEx(const o: TXqvTemplatesEx);
var t: TXqvTemplateInfo; b: Boolean; s: String;
begin
  b := o.CopyAndMergeTemplateToFolder(t, 'f');
  t := o.GetTemplateInfoFromPath('p');
  s := o.GetTemplateKindFromPath('p');
  s := o.GetTemplateRawNameFromPath('p');
end;

begin
  CheckTemplates(XqvTemplates);
  CheckTemplatesEx(XqvTemplatesEx);
end.
