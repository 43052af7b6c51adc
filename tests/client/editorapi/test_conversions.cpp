// The editor API's conversions: HTML and CSS of an assembled build under
// fake HTML and ePub generators (checked by xmllint), the option sets per
// build variable, the Markdown trimming, text, native stream, the neutral
// answers for other objects, the project's style templates put into a control
// before each conversion (a build's overridden ones kept), and the xqvdoc XML
// form.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QScopeGuard>

#include <functional>

#include "EditorApiSupport.h"
#include "RVHTMLSavingData.h"
#include "Xqv.Cli.Editor.XqvDoc.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "XqvTestSupport.h"
#include "../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Di.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Generator.h"

using apitest::Fill;

namespace {

// Builds documents the way a generation does: Topic() makes stored streams, AppendTopic() puts
// them into the control between reset markers, Assemble() stacks three of them, and Convert()
// resolves and converts the result under a given generator.
class EditorApi : public apitest::TEditorFixture {
 protected:
  // A topic's stored stream, written from paragraphs.
  static QByteArray Topic(const QStringList& aParagraphs) {
    TRVDocumentData doc;
    Fill(doc, aParagraphs);
    return editortest::Save(doc);
  }
  // Appends a topic between two RESET_CONDITIONS markers, as the
  // generators assemble a build.
  void AppendTopic(const QByteArray& aStream) {
    TRVDocumentData& d = edit->RVData();
    auto reset = [&] {
      auto m = std::make_unique<TXqvRVItemConditional>(0, QStringLiteral("RESET_CONDITIONS"));
      // ParaNo 0 gives each marker a paragraph to itself, which goes with it when the build is
      // resolved.
      m->ParaNo = 0;
      d.AddItem(QStringLiteral("RESET_CONDITIONS"), std::move(m));
    };
    reset();
    // Inserting at ItemCount() appends. A failed ASSERT leaves just this helper, not the test that
    // called it.
    ASSERT_TRUE(RVInsertFromBytes(d, d.ItemCount(), aStream));
    reset();
  }
  void Assemble() {
    // Resolving removes markers, so a control converted once cannot serve another generator; each
    // conversion starts from an empty one.
    edit->Editor().Clear();
    AppendTopic(Topic({QStringLiteral("{IF HTML}Web only{ELSE}Print only{END}"), QStringLiteral("Common one")}));
    // An IF left open: it ends with its topic.
    AppendTopic(Topic({QStringLiteral("{IF NOT HTML,EPUB}"), QStringLiteral("Not on screens")}));
    AppendTopic(Topic({QStringLiteral("{IF EPUB}Reader & <book>{END}"), QStringLiteral("Common three")}));
  }
  // The assembled build resolved and converted under aGenerator.
  QString Convert(TXqvGeneratorAbstract& aGenerator, QString& aCss) {
    // The scope has to cover both steps: the conditions are tested against the current generator,
    // and the save options of the conversion depend on it as well.
    TXqvCurrentGeneratorScope scope(&aGenerator);
    Assemble();
    editor->ProcessConditionalsForCurrentBuild(control);
    return editor->GetContentAsHtml(control, aCss);
  }
};

xqvtest::ProcessResult XmlLint(const QStringList& aArgs, const QByteArray& aInput) {
  return xqvtest::runProcess(QStringLiteral("xmllint"), aArgs, aInput);
}

// A generator whose template declares the two build variables with the
// given defaults (no build meta: the defaults are the values).
template <class G>
void Declare(G& aGenerator, const QStringList& aVariables) {
  TXqvTemplateInfo info;
  for (const QString& v : aVariables) {
    const QStringList parts = v.split(QLatin1Char('='));
    TXqvTemplateVariableInfo var;
    var.id = parts[0];
    var.kind = QStringLiteral("bool");
    var.default_ = parts[1];
    info.variables.push_back(var);
  }
  aGenerator.GetGeneratorInfo()->SetTemplateInfo(info);
}

}  // namespace

TEST_F(EditorApi, AssembledBuildGivesValidHtmlWithTheRightBranches) {
  XQV_REQUIRE_TOOL("xmllint");
  {
    editortest::TFakeHtmlGenerator html;
    QString css;
    const QString body = Convert(html, css);
    EXPECT_TRUE(body.contains(QLatin1String("Web only")));
    EXPECT_FALSE(body.contains(QLatin1String("Print only")));
    EXPECT_FALSE(body.contains(QLatin1String("Not on screens")));
    EXPECT_FALSE(body.contains(QLatin1String("Reader")));
    EXPECT_TRUE(body.contains(QLatin1String("Common one")) && body.contains(QLatin1String("Common three")));
    // The conversion returns a fragment and its style sheet apart, so the test wraps both in a
    // page before xmllint sees them.
    EXPECT_FALSE(body.contains(QLatin1String("<html"), Qt::CaseInsensitive));
    EXPECT_FALSE(css.isEmpty());
    const QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Build</title><style>\n" +
                            css.toUtf8() + "</style></head><body>\n" + body.toUtf8() + "\n</body></html>\n";
    // The HTML parser recovers from many errors and may still exit with 0, so the error output has
    // to be empty too.
    const auto r = XmlLint({QStringLiteral("--html"), QStringLiteral("--noout"), QStringLiteral("-")}, page);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  }
  {
    apitest::TFakeEpubGenerator epub;
    QString css;
    const QString body = Convert(epub, css);
    // The ePub generator is of kind "epub", which does not satisfy IF HTML, so the first topic
    // falls to its ELSE branch although the output is XHTML.
    EXPECT_TRUE(body.contains(QLatin1String("Print only")));
    EXPECT_TRUE(body.contains(QLatin1String("Reader &amp; &lt;book&gt;")));
    EXPECT_FALSE(body.contains(QLatin1String("Web only")));
    const QByteArray page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                            "<head><title>Book</title></head><body>\n" +
                            body.toUtf8() + "\n</body></html>\n";
    // Without --html the strict XML parser reads the page: an unclosed tag or a bare "&" is enough
    // to fail it.
    const auto r = XmlLint({QStringLiteral("--noout"), QStringLiteral("-")}, page);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << page.toStdString();
  }
}

TEST(EditorApiOptions, SaveOptionsFollowTheBuildVariables) {
  const quint32 fixed = rvsoMiddleOnly | rvsoNoHypertextImageBorders | rvsoUseCheckpointsNames |
                        rvsoUseItemImageFileNames | rvsoUTF8;
  // Pins the numeric value, so that a constant that changes its bit is noticed even though every
  // row uses the same names.
  EXPECT_EQ(fixed, 0x5124u);
  struct TRow {
    const char* Name;
    QStringList Variables;
    bool Epub;
    quint32 Save;
    quint32 Css;
  };
  const std::vector<TRow> rows = {
      {"undeclared variables add nothing", {}, false, fixed, 0},
      {"NumberingAsText true", {"NumberingAsText=True"}, false, fixed | rvsoMarkersAsText, 0},
      {"NumberingAsText false", {"NumberingAsText=False"}, false, fixed, 0},
      {"NormalStyleExport false", {"NormalStyleExport=False"}, false, fixed | rvsoDefault0Style, rvcssDefault0Style},
      {"NormalStyleExport true", {"NormalStyleExport=True"}, false, fixed, 0},
      {"both, ePub", {"NumberingAsText=True", "NormalStyleExport=False"}, true,
       fixed | rvsoMarkersAsText | rvsoDefault0Style | rvsoXHTML, rvcssDefault0Style},
  };
  // css starts at 1 so that the 0 expected below must have been written by the call.
  quint32 save = 0, css = 1;
  TXqvEditor::HtmlSaveOptions(save, css);  // no generation
  EXPECT_EQ(save, fixed);
  EXPECT_EQ(css, 0u);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::unique_ptr<editortest::TFakeGeneratorBase> g;
    if (row.Epub)
      g = std::make_unique<apitest::TFakeEpubGenerator>();
    else
      g = std::make_unique<editortest::TFakeHtmlGenerator>();
    Declare(*g, row.Variables);
    // The scope is declared after g and so ends before it, which keeps the current generator from
    // outliving its object.
    TXqvCurrentGeneratorScope scope(g.get());
    TXqvEditor::HtmlSaveOptions(save, css);
    EXPECT_EQ(save, row.Save);
    EXPECT_EQ(css, row.Css);
  }
}

TEST(EditorApiOptions, MarkdownTrimming) {
  // The breaks behind a leading entity go up to two: of three, one stays. At the end only the
  // entity's line goes and the break before it stays, and an entity inside the text is not
  // touched.
  const std::vector<std::pair<QString, QString>> cases = {
      {"&nbsp;\r\n\r\n\r\nText", "\r\nText"},           // the entity and two line breaks go
      {"&NBSP;\r\nText", "Text"},                       // the leading test ignores case
      {"&nbsp;Text", "Text"},
      {"Text\r\n&nbsp;\r\n", "Text\r\n"},
      {"Text\r\n&NBSP;\r\n", "Text\r\n&NBSP;\r\n"},     // the trailing test is exact
      {"Text &nbsp; more", "Text &nbsp; more"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(XqvTrimMarkdownNbsp(in), out) << in.toStdString();
}

TEST_F(EditorApi, ReadsAndConvertsAnyControlAndIgnoresOtherObjects) {
  QBuffer in;
  in.setData(Topic({QStringLiteral("Hello"), QStringLiteral("World")}));
  in.open(QIODevice::ReadOnly);
  ASSERT_TRUE(editor->SetContent(control, &in));
  EXPECT_EQ(editor->GetContentAsText(control), QStringLiteral("Hello\r\nWorld"));
  EXPECT_TRUE(editor->GetContentAsMarkdown(control).contains(QLatin1String("World")));
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  // The buffer holds old bytes and its position is behind them, so equality with a fresh save
  // shows that the stream is emptied first. It is left at its end, so a reader has to seek back.
  out.write("stale bytes that must go");
  editor->GetContentAsStream(control, &out);
  EXPECT_EQ(out.pos(), out.size());
  EXPECT_EQ(out.data(), RVSaveToBytes(edit->RVData(), edit->RVFOptions()));

  // A viewer and a report helper convert; only the edit control changes.
  QObject* viewer = editor->CreateTemporaryViewer();
  QObject* helper = editor->CreateTemporaryReportHelper();
  EXPECT_FALSE(dynamic_cast<TRVReportHelper*>(helper)->RichView().Options & rvoShowCheckpoints);
  // The first SetContent() read the buffer to its end; rewinding makes sure that the refusals come
  // from the target and not from a stream with nothing left.
  in.seek(0);
  EXPECT_FALSE(editor->SetContent(viewer, &in));
  EXPECT_FALSE(editor->SetContent(helper, &in));
  EXPECT_FALSE(editor->SetContent(control, nullptr));
  EXPECT_EQ(editor->GetContentAsText(viewer), QString());
  EXPECT_TRUE(editor->IsEmpty(viewer));
  EXPECT_TRUE(editor->IsEmpty(helper));

  QObject other;
  // A value is put in first, because the style sheet must be emptied even when the object is
  // ignored.
  QString css = QStringLiteral("x");
  for (QObject* o : {static_cast<QObject*>(nullptr), &other}) {
    EXPECT_TRUE(editor->GetContentAsHtml(o, css).isEmpty());
    EXPECT_TRUE(css.isEmpty());
    EXPECT_TRUE(editor->GetContentAsMarkdown(o).isEmpty());
    EXPECT_TRUE(editor->GetContentAsText(o).isEmpty());
    EXPECT_TRUE(editor->IsEmpty(o));
    EXPECT_FALSE(editor->InsertStream(o, &in));
    editor->Clear(o);
  }
  editor->DestroyTemporaryEditor(nullptr);
  editor->DestroyTemporaryViewer(viewer);
  editor->DestroyTemporaryReportHelper(helper);
}

TEST_F(EditorApi, TheSelectionAloneGoesToMarkdown) {
  QBuffer in;
  in.setData(Topic({QStringLiteral("Hello"), QStringLiteral("World")}));
  in.open(QIODevice::ReadOnly);
  ASSERT_TRUE(editor->SetContent(control, &in));
  EXPECT_TRUE(editor->GetSelectionAsMarkdown(control).isEmpty()) << "no selection, no text";
  TRVDocumentData& data = edit->RVData();
  // Selects item 1, "World", from before its content to behind it. The whole-document conversion
  // below still finds "Hello", so a selection does not narrow it.
  edit->Editor().SetSelectionBounds(1, data.GetOffsBeforeItem(1), 1, data.GetOffsAfterItem(1));
  const QString md = editor->GetSelectionAsMarkdown(control);
  EXPECT_TRUE(md.contains(QLatin1String("World"))) << md.toStdString();
  EXPECT_FALSE(md.contains(QLatin1String("Hello"))) << md.toStdString();
  EXPECT_TRUE(editor->GetContentAsMarkdown(control).contains(QLatin1String("Hello")));
  QObject* viewer = editor->CreateTemporaryViewer();
  EXPECT_TRUE(editor->GetSelectionAsMarkdown(viewer).isEmpty());
  editor->DestroyTemporaryViewer(viewer);
}

TEST_F(EditorApi, IsEmptyAndInsertStream) {
  // Emptiness is not a matter of item count: each row holds one item, and only the text item
  // without characters counts as empty. A lone marker is content, although it gives no text.
  struct TRow {
    const char* Name;
    QStringList Document;
    bool Empty;
  };
  const std::vector<TRow> rows = {{"one empty text item", {""}, true},
                                  {"one marker", {"{IF A}"}, false},
                                  {"one table", {"#TABLE x"}, false},
                                  {"text", {"x"}, false}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    QBuffer in;
    in.setData(Topic(row.Document));
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(editor->SetContent(control, &in));
    EXPECT_EQ(editor->IsEmpty(control), row.Empty);
  }
  editor->Clear(control);
  EXPECT_TRUE(editor->IsEmpty(control));

  // An empty stream inserts nothing, also during a report generation (no
  // empty paragraph is appended).
  editortest::TFakeReportGenerator word;
  // The scope lasts to the end of the test, so the insertion of a real stream below also runs
  // under the report generator.
  TXqvCurrentGeneratorScope scope(&word);
  QBuffer empty;
  empty.open(QIODevice::ReadOnly);
  const QByteArray before = editortest::Save(edit->RVData());
  EXPECT_FALSE(editor->InsertStream(control, &empty));
  EXPECT_EQ(editortest::Save(edit->RVData()), before);
  // A stream lands in a fresh paragraph at the end.
  QBuffer in;
  in.setData(Topic({QStringLiteral("Inserted")}));
  in.open(QIODevice::ReadOnly);
  edit->Editor().InsertText(QStringLiteral("First"));
  EXPECT_TRUE(editor->InsertStream(control, &in));
  EXPECT_EQ(apitest::Dump(edit->RVData()), QStringLiteral("First / Inserted"));
}

// Every conversion first puts the project's style templates into an
// ordinary control, so that its output follows the project; a control whose
// templates a build overrode keeps them (its output shows the override).
TEST_F(EditorApi, ConversionsTakeTheProjectsTemplatesUnlessABuildOverrodeThem) {
  // Declared before the hook is set, since the hook hands out its address; the old hook is back in
  // place before this object goes.
  TRVStyleTemplateCollection project;
  TRVStyleTemplate heading;
  heading.Name = QStringLiteral("heading 1");
  heading.TextStyle.SizeDouble = 28;
  heading.ValidTextProperties = RVProp(rvfiSize);
  project.Add(heading);
  const std::function<const TRVStyleTemplateCollection*()> before = XqvEditorStyleTemplatesHook();
  // The hook is shared by the whole process; the guard puts the old one back even when an ASSERT
  // leaves the test early.
  const auto restore = qScopeGuard([&] { XqvEditorStyleTemplatesHook() = before; });
  XqvEditorStyleTemplatesHook() = [&project] { return &project; };

  QString css;
  const std::vector<std::pair<const char*, std::function<void(QObject*)>>> conversions = {
      {"HTML", [&](QObject* c) { editor->GetContentAsHtml(c, css); }},
      {"Markdown", [&](QObject* c) { editor->GetContentAsMarkdown(c); }},
      {"selection as Markdown", [&](QObject* c) { editor->GetSelectionAsMarkdown(c); }},
      {"native stream", [&](QObject* c) {
         QBuffer out;
         out.open(QIODevice::ReadWrite);
         editor->GetContentAsStream(c, &out);
       }}};
  // Eight runs, each with a new control, so that the templates one conversion puts in cannot reach
  // the next.
  for (const bool overridden : {false, true})
    for (const auto& [name, convert] : conversions) {
      SCOPED_TRACE(std::string(name) + (overridden ? ", overridden" : ", ordinary"));
      QObject* c = editor->CreateTemporaryEditor();
      auto* e = dynamic_cast<TCustomRichViewEdit*>(c);
      ASSERT_NE(e, nullptr);
      ASSERT_EQ(e->Style().StyleTemplates.Count(), 1) << "a new control starts with the project's templates";
      e->Editor().InsertText(QStringLiteral("Title"));
      e->Editor().SelectAll();
      e->Editor().ApplyStyleTemplate(0, false);
      // What a build's override does to the control: a larger heading.
      TRVStyleTemplateCollection changed = e->Style().StyleTemplates;
      // Both kinds of run get the larger heading. Without the mark the conversion brings back the
      // project's 28; with it the 60 stays, so the mark alone makes the difference.
      changed[0].TextStyle.SizeDouble = 60;
      e->Editor().ChangeStyleTemplates(changed);
      if (overridden) TXqvEditor::KeepOverriddenStyleTemplates(c);
      EXPECT_EQ(TXqvEditor::KeepsOverriddenStyleTemplates(c), overridden);
      // Cleared in each run, so that the font-size check further down applies to the HTML
      // conversion only.
      css.clear();
      convert(c);
      const int expected = overridden ? 60 : 28;
      EXPECT_EQ(e->Style().StyleTemplates[0].TextStyle.SizeDouble, expected);
      const TRVDocumentData& d = e->RVData();
      // The new size also has to reach the text style that the typed text uses, not just the
      // template it was applied from.
      EXPECT_EQ(e->Style().TextStyles[d.GetItemStyle(d.ItemCount() - 1)].SizeDouble, expected);
      // SizeDouble counts half points: 28 gives 14pt in the style sheet and 60 gives 30pt.
      if (!css.isEmpty())
        EXPECT_TRUE(css.contains(QStringLiteral("font-size: %1pt").arg(expected / 2))) << css.toStdString();
      editor->DestroyTemporaryEditor(c);
    }

  // The mark is the report helper's too (it lives on the helper's view).
  QObject* helper = editor->CreateTemporaryReportHelper();
  TRVStyle& sheet = dynamic_cast<TRVReportHelper*>(helper)->RichView().Style();
  TRVStyleTemplateCollection changed = sheet.StyleTemplates;
  changed[0].TextStyle.SizeDouble = 60;
  sheet.ChangeStyleTemplates(changed);
  TXqvEditor::KeepOverriddenStyleTemplates(helper);
  editor->GetContentAsHtml(helper, css);
  EXPECT_EQ(sheet.StyleTemplates[0].TextStyle.SizeDouble, 60);
  editor->DestroyTemporaryReportHelper(helper);
  // Other objects carry no mark.
  QObject other;
  TXqvEditor::KeepOverriddenStyleTemplates(&other);
  EXPECT_FALSE(TXqvEditor::KeepsOverriddenStyleTemplates(&other));
  EXPECT_FALSE(TXqvEditor::KeepsOverriddenStyleTemplates(nullptr));
}

TEST_F(EditorApi, XqvDocRoundTripsAndIsValidXml) {
  xqvtest::TempDir dir;
  TRVDocumentData& d = edit->RVData();
  edit->Editor().Clear();
  // Drops whatever item the editor's Clear() leaves, so that "Intro" is item 0, where the
  // checkpoint is set below.
  d.Clear();
  Fill(d, {QStringLiteral("Intro & <more> \u00e9\u4e2d"), QStringLiteral("{IF A}x{END}"),
           QStringLiteral("#TABLE cell one|{IF B}two{END}")});
  d.SetCheckpointInfo(0, QStringLiteral("t"), QStringLiteral("Anchor1"), true);
  TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("1234ABCD"), 0);
  {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer png(&pic->GraphicData);
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
  }
  pic->GraphicFormat = QStringLiteral("png");
  pic->Alt = QStringLiteral("alt text");
  // XML 1.0 has no way to write the character 1, not even as a reference, so the saver must encode
  // it by other means; a raw one would fail in xmllint.
  d.AddNL(QStringLiteral("tab\tand control \x01 char"), 0, 0);
  // Anchor names an attribute cannot keep: a control character, and a lone
  // surrogate that UTF-8 cannot carry either.
  d.AddNL(QStringLiteral("plain words"), 0, 0);
  d.SetCheckpointInfo(d.ItemCount() - 1, QStringLiteral("tag\x01"), QStringLiteral("Lone ") + QChar(0xD800), false);
  // Both saves use the same flags. Styles, templates and picture bytes are in them, so comparing
  // the two streams covers more than the text.
  const QByteArray original = RVSaveToBytes(d, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles |
                                                   rvfoSavePicturesBody | rvfoSaveStyleTemplates);
  const QString file = dir.file(QStringLiteral("doc.xml"));
  editor->_SaveToXml(control, file);
  // The picture's bytes go into a file next to the XML, named after it and numbered, so the two
  // have to stay together for loading.
  EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("doc_1.png"))));

  XQV_REQUIRE_TOOL("xmllint");
  const auto r = XmlLint({QStringLiteral("--noout"), file}, {});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

  QObject* other = editor->CreateTemporaryEditor();
  editor->_LoadFromXml(other, file);
  const QByteArray loaded =
      RVSaveToBytes(dynamic_cast<TCustomRichView*>(other)->RVData(),
                    rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSavePicturesBody |
                        rvfoSaveStyleTemplates);
  EXPECT_EQ(loaded, original);
  editor->DestroyTemporaryEditor(other);
}

TEST_F(EditorApi, HostileXqvDocFilesAreRefusedCleanly) {
  xqvtest::TempDir dir;
  const QString good = dir.file(QStringLiteral("good.xml"));
  Fill(edit->RVData(), {QStringLiteral("Keep me")});
  editor->_SaveToXml(control, good);
  const QByteArray valid = xqvtest::readFile(good);
  // Taken after the good save; each refused file has to leave the control's document equal to
  // these bytes.
  const QByteArray before = editortest::Save(edit->RVData());

  QByteArray deep = "<xqvdoc><body>";
  for (int i = 0; i < 300; ++i) deep += "<x>";
  // The picture is put into an otherwise valid document, so that nothing else in it can be the
  // cause of the refusal. replace() changes its object, hence the copy.
  const QByteArray outside = QByteArray(valid).replace(
      "<body>", "<body><picture file=\"../x\" style=\"-3\" para=\"0\" name=\"\">AAAA</picture>");
  // The file to load lies in sub/, so "../x" leads to a file that exists: the refusal comes from
  // where it is, not from a failed open.
  xqvtest::writeFile(dir.file(QStringLiteral("x")), "secret");
  const std::vector<std::pair<const char*, QByteArray>> files = {
      {"a document type declaration",
       "<?xml version=\"1.0\"?><!DOCTYPE xqvdoc [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><xqvdoc>&e;</xqvdoc>"},
      {"deep nesting", deep},
      {"a picture outside its folder", outside},
      {"another root", "<doc/>"},
      {"an unknown element", "<xqvdoc><body><script/></body></xqvdoc>"},
      {"a broken item stream", "<xqvdoc><body><item>AAAAAAAA</item></body></xqvdoc>"},
      {"a text style that does not exist", "<xqvdoc><body><text style=\"999\">x</text></body></xqvdoc>"},
      {"not XML", "\x01garbage"},
  };
  // Failures are logged under the operation's trace and raised again.
  auto log = std::make_shared<TXqvFakeDebugLogging>();
  // Registered before the second editor is made, so that it can find this log; the fixture's own
  // editor is older.
  xqv::di::GlobalContainer().RegisterInstance<IXqvServiceDebugLogging>(log);
  TXqvEditor logged;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const QString f = QDir(dir.path()).filePath(QStringLiteral("sub/hostile.xml"));
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    xqvtest::writeFile(f, bytes);
    // Emptied so that the trace found below belongs to the file at hand.
    log->Lines.clear();
    // Different causes, from broken XML to a bad style number, have to end in the same exception
    // type, so a caller needs one handler.
    EXPECT_THROW(logged._LoadFromXml(control, f), EXqvXmlDocError);
    EXPECT_TRUE(log->Contains(QStringLiteral("TXqvEditor.LoadFromXml(OBJECT, \"%1\")").arg(f))) << log->Lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(editortest::Save(edit->RVData()), before);
  }
}
