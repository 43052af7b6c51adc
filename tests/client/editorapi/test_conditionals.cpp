// Conditional sections: the processor over a table of documents, the
// editor's insertion and build-time resolution, and the marker's undoable
// update.
#include <gtest/gtest.h>

#include <QBuffer>

#include "EditorApiSupport.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.Types.ConditionalProcessor.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Editor.h"

using apitest::Dump;
using apitest::Fill;

namespace {

// One row: Document is in the notation of Fill(), Expected in that of Dump(), and Tags are the
// names that count as true for the processor.
struct TCase {
  const char* Name;
  QStringList Document;
  QStringList Tags;
  QString Expected;
  int Paragraphs;
};

}  // namespace

TEST(ConditionalProcessor, ResolvesEachDocumentOfTheTable) {
  editortest::RegisterItems();
  // With the tags A and B both true, text1 alone is kept, since the first true branch hides those
  // after it; with B alone the ELSE IF is reached.
  const QString ifElse = QStringLiteral("{IF A}text1{ELSE IF B}text2{ELSE}text3{END}");
  // Two rows to trace. "{IF X, B}" splits into "X" and " B", and the tag "B" equals neither, so
  // the text goes. In "one {IF X}gone" and "also gone{END} two" the paragraph break lies inside
  // the hidden range, so "one " and " two" meet in one paragraph with both blanks kept.
  const std::vector<TCase> cases = {
      {"first branch taken", {ifElse}, {"A", "B"}, "text1", 1},
      {"second branch", {ifElse}, {"B"}, "text2", 1},
      {"no tag: the else branch", {ifElse}, {}, "text3", 1},
      {"markers alone on lines go with their lines", {"{IF A}", "one", "{ELSE}", "two", "{END}"}, {}, "two", 1},
      {"matching ignores case", {"{IF NOT A}gone{END}keep"}, {"a"}, "keep", 1},
      {"a blank after a comma stays part of the tag", {"{IF X, B}t{END}"}, {"B"}, "", 1},
      {"the kind word matches", {"{IF PDF,HTML}web{END}"}, {"html"}, "web", 1},
      {"a nested IF in a hidden branch stays hidden", {"{IF X}{IF Y}t{ELSE}o{END}{END}after"}, {"Y"}, "after", 1},
      {"an open IF ends at RESET_CONDITIONS", {"{IF X}", "hidden", "{RESET_CONDITIONS}", "shown"}, {}, "shown", 1},
      {"END and ELSE without IF remove only themselves", {"a{END}b{ELSE}c"}, {}, "abc", 1},
      {"branches after a taken one are hidden", {"{IF A}1{ELSE IF A}2{ELSE}3{ELSE}4{END}"}, {"A"}, "1", 1},
      {"ELSE IF after ELSE is hidden", {"{IF X}1{ELSE}2{ELSE IF B}3{END}"}, {"B"}, "2", 1},
      {"a marker mid-line leaves the line", {"before {IF A}mid{END} after"}, {"A"}, "before mid after", 1},
      {"a range over two paragraphs joins them", {"one {IF X}gone", "also gone{END} two"}, {}, "one  two", 1},
      {"a line of markers only disappears", {"a", "{END}{IF A}", "b{END}"}, {"A"}, "a / b", 2},
      {"cells are resolved on their own", {"{IF A}", "#TABLE {IF A}x{ELSE}y{END}|{ELSE}c{IF B}p{END}q", "{END}"},
       {"A"}, "[x|cq]", 1},
      {"a table in a hidden branch goes whole", {"{IF Z}", "#TABLE {IF A}x{END}", "{END}", "after"}, {"A"},
       "after", 1},
      {"END IF closes nothing", {"{IF X}gone{END IF}still hidden", "more"}, {}, "", 1},
      {"unknown operations are removed", {"a{WHATEVER}b"}, {}, "ab", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVDocumentData doc;
    Fill(doc, c.Document);
    TXqvConditionalProcessor processor(c.Tags);
    EXPECT_TRUE(processor.ProcessData(doc));
    EXPECT_EQ(Dump(doc), c.Expected);
    // Dump() gives an empty string for no items as well as for one empty paragraph; the count
    // tells them apart. A document hidden completely keeps one paragraph.
    EXPECT_EQ(apitest::ParagraphCount(doc), c.Paragraphs);
    EXPECT_FALSE(apitest::HasMarker(doc));
  }
}

// Seven items go in and the three markers go out, which leaves "a", "b", "c", "d" at 0 to 3. A
// marker at the start of a paragraph holds that paragraph's style and page break, so removing it
// without handing them on would join "b" to "a" and lose both.
TEST(ConditionalProcessor, TheItemAfterALeadingMarkerTakesItsParagraphMarks) {
  // "a" | marker (page break, paragraph style 2) "b" "c" | marker alone |
  // "d" with a marker mid-line: the marks of the second paragraph pass to
  // "b" (its style to "c" too), the lone marker's paragraph goes, "d" stays.
  editortest::RegisterItems();
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("a"), 0, 0);
  auto marker = [](const char* anOperation) {
    auto m = std::make_unique<TXqvRVItemConditional>(0, QLatin1String(anOperation));
    m->SetOperation(QLatin1String(anOperation));
    return m;
  };
  auto first = marker("RESET_CONDITIONS");
  first->ParaNo = 2;
  first->SetOption(rvioPageBreakBefore, true);
  doc.AddItem(QString(), std::move(first));
  doc.AddNL(QStringLiteral("b"), 0, -1);
  doc.AddNL(QStringLiteral("c"), 0, -1);
  auto lone = marker("END");
  lone->ParaNo = 0;
  doc.AddItem(QString(), std::move(lone));
  doc.AddNL(QStringLiteral("d"), 0, 0);
  auto mid = marker("END");
  mid->ParaNo = -1;
  doc.AddItem(QString(), std::move(mid));
  TXqvConditionalProcessor processor({});
  EXPECT_TRUE(processor.ProcessData(doc));
  ASSERT_EQ(doc.ItemCount(), 4);
  EXPECT_EQ(doc.GetItemText(1), QStringLiteral("b"));
  EXPECT_TRUE(doc.IsParaStart(1));
  EXPECT_TRUE(doc.GetItem(1)->PageBreakBefore());
  EXPECT_EQ(doc.GetItem(1)->ParaNo, 2);
  EXPECT_EQ(doc.GetItem(2)->ParaNo, 2);
  EXPECT_FALSE(doc.IsParaStart(2));
  EXPECT_EQ(doc.GetItemText(3), QStringLiteral("d"));
  EXPECT_TRUE(doc.IsParaStart(3));
  EXPECT_FALSE(doc.GetItem(3)->PageBreakBefore());
}

TEST(ConditionalProcessor, ShapesFollowTheTrimmedOperation) {
  using S = TXqvRVItemConditional::TShape;
  // Case and outer blanks are ignored, as " if not " shows. The shape follows the operation's
  // text, not its effect: "END IF" has the closing shape although the processor does not let it
  // close an IF.
  const std::vector<std::pair<const char*, S>> shapes = {
      {"IF", S::Opening},  {" if not ", S::Opening}, {"ELSE IF", S::Middle}, {"ELSE IF NOT", S::Middle},
      {"ELSE", S::Middle}, {"END", S::Closing},      {"END IF", S::Closing}, {"ENDIF", S::Closing},
      {"RESET_CONDITIONS", S::Plain}, {"", S::Plain}};
  for (const auto& [op, shape] : shapes) EXPECT_EQ(TXqvRVItemConditional::ShapeOf(QString::fromLatin1(op)), shape) << op;
}

using EditorConditions = apitest::TEditorFixture;

// The control ends up with "a", IF, "b", END as items 0 to 3. Resolving takes the markers out for
// good, so the word generation works on a copy and the HTML one, which comes last, on the control
// itself.
TEST_F(EditorConditions, InsertsUpperCasedMarkersAndResolvesThemOnlyDuringAGeneration) {
  edit->Editor().InsertText(QStringLiteral("a"));
  editor->InsertCondition(control, QStringLiteral("if"), QStringLiteral("web,html"));
  edit->Editor().InsertText(QStringLiteral("b"));
  editor->InsertCondition(control, QStringLiteral("end"), QString());
  auto* marker = dynamic_cast<TXqvRVItemConditional*>(edit->RVData().GetItem(1));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->Operation(), QStringLiteral("IF"));
  EXPECT_EQ(marker->Condition(), QStringLiteral("WEB,HTML"));
  EXPECT_EQ(edit->RVData().GetItemText(1), QStringLiteral("IF WEB,HTML"));

  editor->ProcessConditionalsForCurrentBuild(control);  // no generation: kept
  EXPECT_TRUE(apitest::HasMarker(edit->RVData()));
  // Nothing for other objects.
  QObject other;
  // An object that is no edit control, or null, must be passed over without an exception.
  editor->InsertCondition(&other, QStringLiteral("IF"), QStringLiteral("A"));
  editor->InsertCondition(nullptr, QStringLiteral("IF"), QStringLiteral("A"));

  {
    editortest::TFakeReportGenerator word;  // kind "word": the IF is false
    // The scope makes this generator the current one until the block ends, and conditions are then
    // tested against the generator's kind. "word" is not in WEB,HTML, so "b" goes with the
    // markers.
    TXqvCurrentGeneratorScope scope(&word);
    const QByteArray before = editortest::Save(edit->RVData());
    QObject* copy = editor->CreateTemporaryEditor();
    QBuffer in;
    in.setData(before);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(editor->SetContent(copy, &in));
    editor->ProcessConditionalsForCurrentBuild(copy);
    EXPECT_EQ(Dump(dynamic_cast<TCustomRichViewEdit*>(copy)->RVData()), QStringLiteral("a"));
    editor->DestroyTemporaryEditor(copy);
  }
  // Now a name in the list matches, so "b" stays and only the markers go.
  editortest::TFakeHtmlGenerator html;
  TXqvCurrentGeneratorScope scope(&html);
  editor->ProcessConditionalsForCurrentBuild(control);
  EXPECT_EQ(Dump(edit->RVData()), QStringLiteral("ab"));
  EXPECT_FALSE(apitest::HasMarker(edit->RVData()));
}

// Operation and condition change together, so one Undo() brings back both; two separate edits
// would leave a half-restored marker.
TEST_F(EditorConditions, UpdateIsOneUndoStepAndRefusesADocumentWithoutEditor) {
  editor->InsertCondition(control, QStringLiteral("IF"), QStringLiteral("A"));
  auto* marker = dynamic_cast<TXqvRVItemConditional*>(edit->RVData().GetItem(0));
  ASSERT_NE(marker, nullptr);
  marker->UpdateOperationAndCondition(QStringLiteral("if not"), QStringLiteral("b,c"), &edit->RVData());
  // The item is fetched again after the update and after Undo(), because either may put another
  // object in its place and leave marker pointing to a deleted one.
  auto* now = dynamic_cast<TXqvRVItemConditional*>(edit->RVData().GetItem(0));
  EXPECT_EQ(now->Operation(), QStringLiteral("IF NOT"));
  EXPECT_EQ(now->Condition(), QStringLiteral("B,C"));
  ASSERT_TRUE(edit->Editor().Undo());
  now = dynamic_cast<TXqvRVItemConditional*>(edit->RVData().GetItem(0));
  EXPECT_EQ(now->Operation(), QStringLiteral("IF"));
  EXPECT_EQ(now->Condition(), QStringLiteral("A"));

  // Outside any document the fields are set directly.
  TXqvRVItemConditional loose(0, QStringLiteral("IF"));
  // Without a document there is nothing to record an undo step in, yet the operation is still
  // upper-cased.
  loose.UpdateOperationAndCondition(QStringLiteral("else"), QString(), nullptr);
  EXPECT_EQ(loose.Operation(), QStringLiteral("ELSE"));

  // A bare document has no edit control.
  TRVDocumentData bare;
  Fill(bare, {QStringLiteral("{IF A}x")});
  auto* inBare = dynamic_cast<TXqvRVItemConditional*>(bare.GetItem(0));
  // The refusal has to come before any change: after the exception the operation still reads IF.
  EXPECT_THROW(inBare->UpdateOperationAndCondition(QStringLiteral("END"), QString(), &bare), EInvalidOperation);
  EXPECT_EQ(inBare->Operation(), QStringLiteral("IF"));
}
