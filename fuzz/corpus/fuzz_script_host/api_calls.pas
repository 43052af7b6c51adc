xvar seen: TStringDynArray;
PrintLn(HTMLEncode('<a>'), TColorToHex(HexToTColor('#FF0000')), FilterString('a b_c'));
PrintLn(XqvUtils.MarkdownSlugify('Intro', seen), XqvUtils.UrlEncode('a b'), XqvUtils.IdnEncode('b\u00fccher.example'));
try PrintLn(XqvTopics.GetTopicCaption(XqvTopics.GetTopicFirst)); except on E: Exception do PrintLn(E.Message); end;
try XqvGeneratorInfo.CurrentFile := './x'; except on E: Exception do PrintLn(E.Message); end;
try TXqvTopics.Create; except on E: Exception do PrintLn(E.Message); end;
var r: TXqvProjectSettings; r.Title := 'x';
try XqvProjectsEx.SetProjectSettings(r); except on E: Exception do PrintLn(E.Message); end;
