// Code in a topic turned into highlighted text by the editor command, with
// the program's own highlighter service behind it.
#include <gtest/gtest.h>

#include "../../../app/general/gui/EditorCommandsFixture.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.Settings.h"

using namespace xqvtest;

// Runs the editor's highlight command over the same three Pascal lines twice, once with the
// ConvertParagraphs setting on and once with it off, then walks the document's items to check
// colours, font styles and the paragraph count. Both rounds share the document, the editor and the
// settings service, so each one stores the setting and clears the text before it starts.
class CodeInTopics : public TEditorCommandsFixture {};

TEST_F(CodeInTopics, TheSelectedCodeGetsItsLanguagesColours) {
  ASSERT_NO_FATAL_FAILURE(ShowEditor());
  auto settings = xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
  for (bool convert : {true, false}) {
    SCOPED_TRACE(convert);
    settings->SetSettingValue(QStringLiteral("SyntaxHighlighters"), QStringLiteral("ConvertParagraphs"), convert);
    TCustomRVData& doc = E->RichViewEdit().RVData();
    doc.Clear();
    for (const char* line : {"begin", "  x := 'a'; // note", "end."}) doc.AddNL(QString::fromLatin1(line), 0, 0);
    E->Editor().ClearUndo();
    E->Format();
    E->Editor().SelectAll();
    XqvEditor->SyntaxHighlightSelection(E.get(), QStringLiteral("ObjectPascal"));
    int paragraphs = 0;
    bool keyword = false, comment = false, string = false;
    for (int i = 0; i < doc.ItemCount(); ++i) {
      if (doc.IsParaStart(i)) ++paragraphs;
      if (doc.GetItemStyle(i) < 0) continue;
      const TFontInfo& s = doc.GetRVStyle()->TextStyles[doc.GetItemStyle(i)];
      const QString t = doc.GetItemText(i);
      // Colours hold blue in the high byte and red in the low one, so 0x800000 is navy.
      if (t == QLatin1String("begin")) keyword = s.Color == 0x800000u && s.IsBold();
      if (t == QLatin1String("// note")) comment = s.Color == 0x008000u && (s.Style & fsItalic);
      if (t == QLatin1String("'a'")) string = s.Color == 0xFF0000u;
    }
    EXPECT_TRUE(keyword);
    EXPECT_TRUE(comment);
    EXPECT_TRUE(string);
    // With conversion the three lines must share one paragraph; without it the count must differ
    // from one.
    EXPECT_EQ(paragraphs == 1, convert) << paragraphs;
    EXPECT_TRUE(doc.GetPlainText(1, false).contains(QStringLiteral("x := 'a'; // note")));
  }
}
