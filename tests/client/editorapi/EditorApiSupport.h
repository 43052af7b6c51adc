/*
 * Turns short strings into rich-view documents and back, so that a test can state its input and
 * expected result as text. Fill() feeds each string to AddParagraph(), which calls itself for
 * table cells; after the code under test has run, Dump(), ParagraphCount() and HasMarker() read
 * the result. TEditorFixture gives each test its own editor with a temporary control, and
 * registers the item types before the control is made.
 */
#pragma once
// Documents for the editor API tests, written as text: one string per
// paragraph, markers in braces ("{IF A}", "{ELSE IF NOT B,C}", "{END}"), and
// a paragraph "#TABLE a|b" holding a one-row table whose cells are written
// the same way. Dump() answers a document back in that shape without
// markers: paragraphs joined by " / ", a table as "[cell|cell]".
#include <QRegularExpression>
#include <QStringList>

#include "EditorTestSupport.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Items.h"
#include "u_Cli_Func_Editor.h"

namespace apitest {

inline void AddParagraph(TCustomRVData& aData, const QString& aText) {
  // The first match wins, so longer operations stand before their own beginnings: were "IF" ahead
  // of "IF NOT", "{IF NOT A}" would become an IF with the condition "NOT A".
  static const QStringList ops = {QStringLiteral("RESET_CONDITIONS"), QStringLiteral("ELSE IF NOT"),
                                  QStringLiteral("ELSE IF"),          QStringLiteral("IF NOT"),
                                  QStringLiteral("END IF"),           QStringLiteral("ENDIF"),
                                  QStringLiteral("ELSE"),             QStringLiteral("END"),
                                  QStringLiteral("IF")};
  if (aText.startsWith(QLatin1String("#TABLE "))) {
    const QStringList cells = aText.mid(7).split(QLatin1Char('|'));
    auto table = std::make_unique<TRVTableItemInfo>(1, int(cells.size()));
    for (int c = 0; c < cells.size(); ++c) {
      TRVTableCellData* cell = table->Cell(0, c);
      // Whatever a new cell starts with is dropped, so that it holds just the items of its string.
      cell->Clear();
      AddParagraph(*cell, cells[c]);
    }
    table->ParaNo = 0;
    aData.AddItem(QString(), std::move(table));
    return;
  }
  bool first = true;
  auto add = [&](TRVItemPtr anItem, const QString& aName) {
    // The first item opens the paragraph with style 0; later ones get -1, which joins them to the
    // paragraph before.
    if (first) {
      anItem->ParaNo = 0;
      anItem->SetOption(rvioSameAsPrev, false);
      first = false;
    } else {
      anItem->ParaNo = -1;
    }
    aData.AddItem(aName, std::move(anItem));
  };
  static const QRegularExpression re(QStringLiteral("\\{([^}]*)\\}"));
  int pos = 0;
  auto text = [&](const QString& t) {
    if (t.isEmpty()) return;
    auto item = std::make_unique<TRVTextItemInfo>(0);
    add(std::move(item), t);
  };
  for (auto it = re.globalMatch(aText); it.hasNext();) {
    const auto m = it.next();
    text(aText.mid(pos, m.capturedStart() - pos));
    const QString body = m.captured(1);
    QString op = body, cond;
    for (const QString& o : ops)
      if (body == o || body.startsWith(o + QLatin1Char(' '))) {
        op = o;
        // The extra 1 skips the blank: "ELSE IF NOT B,C" gives mid(12), "B,C". An unknown body
        // such as "WHATEVER" matches nothing and stays whole as the operation, without a
        // condition.
        cond = body.mid(o.size() + (body.size() > o.size() ? 1 : 0));
        break;
      }
    auto marker = std::make_unique<TXqvRVItemConditional>(0, op);
    marker->SetCondition(cond);
    add(std::move(marker), op);
    pos = m.capturedEnd();
  }
  text(aText.mid(pos));
  // A string without text or markers still has to make a paragraph, so an empty text item stands
  // for it.
  if (first) aData.AddNL(QString(), 0, 0);
}

inline void Fill(TCustomRVData& aData, const QStringList& aParagraphs) {
  for (const QString& p : aParagraphs) AddParagraph(aData, p);
}

inline bool HasMarker(TCustomRVData& aData) {
  bool found = false;
  aData.IterateForward([&](TCustomRVData& d, int i) {
    if (dynamic_cast<TXqvRVItemConditional*>(d.GetItem(i))) found = true;
    return !found;
  });
  return found;
}

// Cells are dumped by recursion, and only row 0 is read. Items that are neither table nor text
// appear as their style number in angle brackets, so one left behind spoils a comparison.
inline QString Dump(const TCustomRVData& aData) {
  QString out;
  for (int i = 0; i < aData.ItemCount(); ++i) {
    if (i > 0 && aData.IsParaStart(i)) out += QStringLiteral(" / ");
    const TCustomRVItemInfo* item = aData.GetItem(i);
    if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
      QStringList cells;
      for (int c = 0; c < table->ColCount(); ++c) cells << Dump(*table->Cell(0, c));
      out += QLatin1Char('[') + cells.join(QLatin1Char('|')) + QLatin1Char(']');
    } else if (item->IsText()) {
      out += item->ItemText;
    } else {
      out += QStringLiteral("<%1>").arg(item->StyleNo);
    }
  }
  return out;
}

inline int ParagraphCount(const TCustomRVData& aData) {
  int n = 0;
  // Only the top level counts: a table is one paragraph, whatever its cells hold.
  for (int i = 0; i < aData.ItemCount(); ++i)
    if (i == 0 || aData.IsParaStart(i)) ++n;
  return n;
}

// An ePub generator: XHTML output.
class TFakeEpubGenerator : public editortest::TFakeGeneratorBase, public IXqvGenerator_ScriptHtml,
                           public IXqvGenerator_Epub {
 public:
  TFakeEpubGenerator() : TFakeGeneratorBase("epub") {}
  QString GetHtmlPiece(const QString&) override { return {}; }
};

// An editor API over a temporary edit control.
class TEditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    editortest::RegisterItems();
    editor = std::make_unique<TXqvEditor>();
    control = editor->CreateTemporaryEditor();
    // The same object seen through two types; the editor made it and takes it back in TearDown().
    edit = dynamic_cast<TCustomRichViewEdit*>(control);
    ASSERT_NE(edit, nullptr);
  }
  void TearDown() override { editor->DestroyTemporaryEditor(control); }
  std::unique_ptr<TXqvEditor> editor;
  QObject* control = nullptr;
  TCustomRichViewEdit* edit = nullptr;
};

}  // namespace apitest
