// Each editing dialog in a real window on the test's own X server, opened by
// its command on a small document, grabbed from the screen and compared with
// its golden picture, then cancelled (the document stays as it was).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.DialogActions.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.StyleTemplates.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class RVDialogsXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so under any other Qt platform
    // plugin no picture is taken or compared.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    W.resize(480, 300);
    W.move(0, 0);
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    TRVStyleTemplateCollection& sheet = W.Editor().Style().StyleTemplates;
    // Load replaces the document but leaves the style sheet alone, so both templates stay there
    // for all the dialogs opened by the test.
    RVAddStandardStyleTemplate(sheet, QStringLiteral("Normal"));
    RVAddStandardStyleTemplate(sheet, QStringLiteral("heading 1"));
    // The hook gets each form the panel creates and leaves widgets that aren't dialogs alone. The
    // zero timer puts the work off until an event loop runs, after the hook has returned. Having d
    // as its context drops the call if the dialog is destroyed first.
    Panel.OnCreateForm = [this](TRVAControlPanel&, QWidget* f) {
      auto* d = qobject_cast<QDialog*>(f);
      if (!d) return;
      QTimer::singleShot(0, d, [this, d] {
        d->move(40, 40);
        // The grab must come before reject, which hides the dialog. The object name stored here is
        // also the base name of the golden file.
        Shots.push_back({d->objectName(), GrabWindow(d)});
        d->reject();
      });
    };
  }
  void Load(const QStringList& aParagraphs) {
    TCustomRVData& d = W.RichViewEdit().RVData();
    d.Clear();
    for (const QString& p : aParagraphs) d.AddNL(p, 0, 0);
    W.Editor().ClearUndo();
    W.Editor().SetCaret(0, 1);
    W.Format();
  }
  void LoadTable() {
    Load({"before"});
    // Three rows by two columns. Each cell is cleared before its text is added, so it holds that
    // one text; row 2, column 0 reads "c20".
    auto t = std::make_unique<TRVTableItemInfo>(3, 2);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) t->Cell(r, c)->Clear(), t->Cell(r, c)->AddNL(QStringLiteral("c%1%2").arg(r).arg(c), 0, 0);
    W.RichViewEdit().RVData().AddItem(QString(), std::move(t));
    W.Format();
    // The paragraph "before" is item 0, so the table is item 1.
    ASSERT_TRUE(W.Editor().EditCell(1, 0, 0));
  }
  void Open(const char* anAction) {
    const QByteArray before = W.Editor().SaveRVF(false, rvfoSaveBinary);
    const TRVAHandler* h = A.Find(QString::fromLatin1(anAction));
    // A failure here leaves only Open, and the test goes on; the dialog that was not opened then
    // shows up as a gap in the final list of names.
    ASSERT_TRUE(h);
    RVAExecute(*h, W);
    EXPECT_EQ(W.Editor().SaveRVF(false, rvfoSaveBinary), before) << anAction << ": cancelled";
  }

  // The panel is declared before the actions that take it by reference, so it is built first and
  // destroyed after them.
  TRVAControlPanel Panel;
  TRVADialogActions A{Panel};
  TRVEditWidget W;
  std::vector<std::pair<QString, QImage>> Shots;
};

TEST_F(RVDialogsXvfb, EachDialogLooksAsItShould) {
  Load({"Some text", "Second paragraph"});
  // Offsets count from 1 and the end lies after the last selected character, so 1 to 5 selects
  // "Some".
  W.Editor().SetSelectionBounds(0, 1, 0, 5);
  for (const char* a : {"rvActionFontEx", "rvActionParagraph", "rvActionParaBorder", "rvActionParaList",
                        "rvActionInsertTable", "rvActionInsertSymbol", "rvActionInsertHyperlink",
                        "rvActionStyleTemplates"})
    Open(a);
  LoadTable();
  for (const char* a : {"rvActionTableProperties", "rvActionTableSplitCells", "rvActionTableSort"}) Open(a);
  Load({"body"});
  W.Editor().SetCaret(0, 5);
  // Inserting the footnote moves the caret into the new note, so the text inserted next goes there
  // and gives the note dialog something to show.
  RVAExecute(*RVAFindHandler("rvActionInsertFootnote"), W);
  W.Editor().InsertText(QStringLiteral("A note."));
  Open("rvActionEditNote");
  auto* data = new QMimeData;
  data->setHtml(QStringLiteral("<b>bold</b>"));
  data->setText(QStringLiteral("bold"));
  // The clipboard takes ownership of the data, so it isn't deleted here.
  QApplication::clipboard()->setMimeData(data);
  // Called directly and not through Open, so this dialog is compared as a picture but the document
  // isn't checked for changes.
  A.PasteSpecial(W);

  const QStringList expected{"RVAFontDialog",       "RVAParagraphDialog",       "RVABorderDialog",
                             "RVAListDialog",       "RVAInsertTableDialog",     "RVASymbolDialog",
                             "RVAHyperlinkDialog",  "RVAStyleTemplatesDialog",  "RVATablePropertiesDialog",
                             "RVASplitCellsDialog", "RVASortDialog",            "RVANoteDialog",
                             "RVAPasteSpecialDialog"};
  QStringList seen;
  for (const auto& [name, shot] : Shots) {
    seen << name;
    EXPECT_TRUE(MatchesGolden(shot, Golden(name))) << name.toStdString();
  }
  // The loop above looks only at the pictures that were taken. Comparing the whole list also
  // catches a dialog that never opened, opened twice or came out of order.
  EXPECT_EQ(seen, expected);
}

}  // namespace
