// The content editor window offscreen over a copy of the sample project:
// what a call loads, what closing writes back (or not) and answers, where
// the caret starts, what each mode offers, the zoom and the font boxes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include <QApplication>
#include <QSlider>
#include <QWheelEvent>

#include "ContentEditorFixture.h"
#include "XqvStandInMainForm.h"
#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.RichText.Items.h"
#include "m_Cli_General.Gui.h"
#include "u_Xqv_DevExColorPicker.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include <QApplication>
#include <QWheelEvent>
#include "Xqv.Cli.Types.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"

using namespace xqvtest;

namespace {

// Drives one editor window per test through its modal calls and checks what comes back. The usual
// path is Edit(): it queues the test's lambda on a zero timer, then enters the modal EditStream,
// so the lambda runs while the window is open and the call returns once the window closes. State
// that exists only while it is open is copied into locals by the lambda and compared afterwards.
// Calls within a test share the same window, so what one call leaves behind (zoom, colours, mode)
// can be seen by the next. Where a message box is expected, its answer has to be scripted before
// the call, because the dialog comes up inside the modal loop.
class ContentEditor : public TContentEditorFixture {};

// The buffer lies directly over the byte array, so saving replaces the caller's bytes. TextOf()
// loads them into a second, temporary editor, which makes this a full round trip: a stream that
// cannot be read back would give "<unreadable>".
TEST_F(ContentEditor, SaveAndCloseRewritesTheStreamWithTheEditedDocument) {
  QByteArray stream = Document(QStringLiteral("Snippet text"));
  QString shown;
  const int result = Edit(stream, true, [&] {
    shown = EditorText();
    Type(QStringLiteral(" and more"));
    W->actnSaveAndCloseExecute();
  });
  EXPECT_EQ(shown, QStringLiteral("Snippet text"));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(TextOf(stream), QStringLiteral("Snippet text and more"));
  // Saving through the command is itself the answer, so no question may come up even though the
  // document was modified.
  EXPECT_TRUE(Dialogs->Requests().empty());
  EXPECT_FALSE(W->isVisible());
}

TEST_F(ContentEditor, ClosingWithoutSavingAsksOnlyWhenModified) {
  struct TCase {
    const char* Name;
    bool Edit;
    // Must be as long as the number of questions expected: the request count is compared with its
    // size below.
    std::vector<int> Answers;  // to the question, in turn
    int Result;
    bool Written;
    bool StaysOpenFirst;  // the first close is refused
  };
  const TCase cases[] = {
      {"unchanged", false, {}, mrCancel, false, false},
      {"changed, No", true, {mrNo}, mrCancel, false, false},
      {"changed, Yes", true, {mrYes}, mrOk, true, false},
      {"changed, Cancel then No", true, {mrCancel, mrNo}, mrCancel, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh provider for each case, because the requests pile up in it and are counted at the
    // end of the case. It has to be handed to the notification service again, or the questions
    // would still go to the previous one.
    Dialogs = std::make_shared<TScriptedDialogs>();
    xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(Dialogs);
    for (int a : c.Answers) Dialogs->Then({.Result = a});
    QByteArray stream = Document(QStringLiteral("Kept as given"));
    // The copy shares its data with stream until the buffer writes; that write detaches stream, so
    // given keeps the original bytes.
    const QByteArray given = stream;
    bool openAfterFirst = false;
    const int result = Edit(stream, true, [&] {
      if (c.Edit) Type(QStringLiteral(" edited"));
      W->actnCancelAndCloseExecute();
      // Still visible means the close was refused. The second attempt then uses up the next
      // scripted answer: for {mrCancel, mrNo} the first keeps the window open and the second
      // closes it without saving.
      openAfterFirst = W->isVisible();
      if (openAfterFirst) W->actnCancelAndCloseExecute();
    });
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(openAfterFirst, c.StaysOpenFirst);
    // Shows both that an unchanged document asks nothing (0 requests) and that a cancelled close
    // asks again on the next try (2 requests).
    EXPECT_EQ(Dialogs->Requests().size(), c.Answers.size());
    for (const TDialogRequest& r : Dialogs->Requests()) {
      EXPECT_EQ(r.Text, QStringLiteral("The content has been modified. Do you want to save it first ?"));
      EXPECT_EQ(r.Buttons, TMsgDlgButtons({mbYes, mbNo, mbCancel}));
    }
    // An unsaved stream is compared byte for byte, not by its text, so even rewriting the same
    // document would be noticed.
    if (c.Written)
      EXPECT_EQ(TextOf(stream), QStringLiteral("Kept as given edited"));
    else
      EXPECT_EQ(stream, given);
  }
}

// The lambda leaves the window open; Edit() then ends the call without saving, since only the
// starting position matters here.
TEST_F(ContentEditor, TheCallPlacesTheSelectionOrTheCaret) {
  struct TCase {
    int SelStart, SelLength, LinearPos;
    int WantStart, WantLength;
  };
  // A given selection wins over the linear position: {5, 3, 12} selects 3 characters from 5 and
  // ignores 12. With -1 for start and length the position places the caret, and with -1 for all
  // three it stands at 0. A length of 0 is still a valid selection: {2, 0, -1} puts the caret at
  // 2.
  const TCase cases[] = {{5, 3, 12, 5, 3}, {-1, -1, 12, 12, 0}, {-1, -1, -1, 0, 0}, {2, 0, -1, 2, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.SelStart << "," << c.SelLength << "," << c.LinearPos);
    QByteArray stream = Document(QStringLiteral("The quick brown fox jumps"));
    // No case expects -9, so a lambda that never ran cannot pass for a result.
    int start = -9, length = -9;
    Edit(stream, true, [&] { W->rvEditor()->RichViewEdit().GetLinearSelection(start, length); }, c.SelStart,
         c.SelLength, c.LinearPos);
    EXPECT_EQ(start, c.WantStart);
    EXPECT_EQ(length, c.WantLength);
  }
}

TEST_F(ContentEditor, EachModeOffersItsOwnCommands) {
  QStringList variables;
  for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({4})) variables << i.Caption;
  ASSERT_FALSE(variables.isEmpty());
  // The menu is compared as an ordered list further down, so the captions need the same
  // locale-aware order that the window is expected to use.
  std::sort(variables.begin(), variables.end(),
            [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
  QList<int> quickAccess;
  const TRVStyleTemplateCollection& templates = modGeneral->RVStyleTemplates().Style.StyleTemplates;
  // Collects ids, not indexes, in the order of the collection; the gallery has to list the same
  // ids in the same order.
  for (int i = 0; i < templates.Count(); ++i)
    if (templates[i].QuickAccess) quickAccess << templates[i].Id;
  ASSERT_FALSE(quickAccess.isEmpty());

  // Snippet mode comes round a second time, after template mode, to show that a template call
  // leaves nothing behind in the window that the next snippet call would inherit.
  for (const bool snippet : {true, false, true}) {
    SCOPED_TRACE(snippet ? "snippet" : "template");
    QByteArray stream;
    bool stylesShown = false, variablesShown = false, standardLink = !snippet, useTemplates = !snippet;
    QStringList menu;
    QList<int> gallery;
    Edit(stream, snippet, [&] {
      // The button sits on a tab not shown: whether it is hidden itself.
      stylesShown = !W->barGroupStyles()->isHidden();
      variablesShown = !W->barBtnInsertSytemVariable()->isHidden();
      // The flag belongs to the shared module, not to the window, so it is read during the call
      // and once more after it: a template call turns it on and has to turn it off again.
      standardLink = modGeneralGui->HyperlinkUseStandardAction();
      useTemplates = W->rvEditor()->RichViewEdit().UseStyleTemplates();
      for (QAction* a : W->SystemVariablesMenu()->actions()) menu << a->text();
      gallery = W->GalleryStyleIds();
    });
    EXPECT_EQ(stylesShown, snippet);
    EXPECT_EQ(useTemplates, snippet);
    EXPECT_EQ(variablesShown, !snippet);
    EXPECT_EQ(standardLink, !snippet);
    EXPECT_FALSE(modGeneralGui->HyperlinkUseStandardAction());  // back after the close
    EXPECT_EQ(gallery, snippet ? quickAccess : QList<int>());
    // Checked for templates alone, the mode in which the button that opens this menu is shown.
    if (!snippet) EXPECT_EQ(menu, variables);
  }
}

TEST_F(ContentEditor, AnEmptyStreamOpensInTheNormalStyleAndSavesAReadableDocument) {
  // FindByName gives an index, negative when the name is missing. A paragraph style refers to its
  // template by id, so the index is turned into an id before the comparison.
  const int normal = modGeneral->RVStyleTemplates().Style.StyleTemplates.FindByName(QStringLiteral("Normal"));
  ASSERT_GE(normal, 0);
  const int normalId = modGeneral->RVStyleTemplates().Style.StyleTemplates[normal].Id;
  QByteArray stream;
  int paraTemplate = -2;
  const int result = Edit(stream, true, [&] {
    TRVEditor& ed = W->rvEditor()->Editor();
    // Read before typing, so it is the style the empty document opened with and not one that came
    // with the text.
    paraTemplate = ed.Style().ParaStyles[ed.CurParaStyleNo()].StyleTemplateId;
    Type(QStringLiteral("Fresh"));
    W->actnSaveAndCloseExecute();
  });
  EXPECT_EQ(paraTemplate, normalId);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(TextOf(stream), QStringLiteral("Fresh"));
}

TEST_F(ContentEditor, EditFileCreatesAMissingFileOnSave) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("cover.xqc"));
  // EditFile runs the modal loop itself, so the work has to be queued before the call; started
  // after it, it would come only once the window had closed. There is no clean-up as in Edit(), so
  // the lambda has to close the window itself.
  QTimer::singleShot(0, W, [&] {
    Type(QStringLiteral("Cover page"));
    W->actnSaveAndCloseExecute();
  });
  EXPECT_EQ(W->EditFile(file, false), 1);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(TextOf(f.readAll()), QStringLiteral("Cover page"));
}

TEST_F(ContentEditor, EditFileThroughTheInterfaceReportsAFileItCannotWrite) {
  // The file's folder does not exist: saving fails, the author is told, and
  // the window stays open with the edit instead of reporting a save.
  QTemporaryDir dir;
  // The temporary directory exists but its subfolder "gone" is never created, so the file cannot
  // be created there.
  const QString file = dir.filePath(QStringLiteral("gone/part.xqc"));
  Dialogs = std::make_shared<TScriptedDialogs>();
  xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(Dialogs);
  // Answers the error message; it is the one dialog this test expects.
  Dialogs->Then({.Result = mrOk});
  bool openAfterSave = false;
  QString kept;
  QTimer::singleShot(0, W, [&] {
    Type(QStringLiteral("Typed"));
    W->actnSaveAndCloseExecute();
    openAfterSave = W->isVisible();
    kept = EditorText();
    // With the flag cleared, closing asks no question. Otherwise a second dialog would appear,
    // with no answer scripted for it and one request too many in the count below.
    W->rvEditor()->Editor().Modified = false;
    W->actnCancelAndCloseExecute();
  });
  // Goes through the interface pointer to the same window as W. The failed save must not show in
  // the answer: the call ends as cancelled.
  EXPECT_EQ(Held->EditFile(file, true), mrCancel);
  EXPECT_TRUE(openAfterSave);
  EXPECT_EQ(kept, QStringLiteral("Typed"));
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_TRUE(Dialogs->Requests()[0].Text.startsWith(QStringLiteral("Couldn't create file \"") + file));
  EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(ContentEditor, ZoomStepsStopAtTheBoundsAndTheNextCallStartsAtTheStoredValue) {
  QByteArray stream;
  int low = 0, high = 0;
  QString label;
  Edit(stream, true, [&] {
    // More steps than the range can hold, in both directions: from 10 to 500 in steps of 10 is 49
    // steps, so 60 must run into the bound and stay there.
    for (int i = 0; i < 60; ++i) W->ZoomStep(false);
    low = W->ZoomLevel();
    for (int i = 0; i < 60; ++i) W->ZoomStep(true);
    high = W->ZoomLevel();
    // Set through the slider and not by stepping, so the label and the zoom remembered for the
    // next call both have to follow the slider's own change.
    W->trackZoomLevel()->setValue(130);
    label = W->barLblZoomLevel()->text();
  });
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 500);
  EXPECT_EQ(label, QStringLiteral("130 %"));
  int next = 0;
  Edit(stream, true, [&] { next = W->ZoomLevel(); });
  EXPECT_EQ(next, 130);
}

TEST_F(ContentEditor, AFontSizeAppliesHalfPointsAndANonSizeChangesNothing) {
  // Written in the current locale, since that decides whether the typed text has a decimal point
  // or a comma.
  const QString tenAndAHalf = QLocale().toString(10.5);
  struct TCase {
    QString Typed;
    // SizeDouble counts half points, so 10.5 points become 21 and 14 become 28. A 0 here means
    // that the size read before the change is expected again.
    int Want;  // half points of the selection afterwards; 0: unchanged
  };
  const TCase cases[] = {{tenAndAHalf, 21}, {QStringLiteral("14"), 28}, {QStringLiteral("0"), 0},
                         {QStringLiteral("big"), 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed.toStdString());
    QByteArray stream = Document(QStringLiteral("Sized text"));
    int before = 0, after = 0;
    Edit(stream, true, [&] {
      TCustomRichViewEdit& e = W->rvEditor()->RichViewEdit();
      // Selects "Sized". The formatted part starts at offset 0, so item 0 is the one to look at
      // both before and after.
      e.SetLinearSelection(0, 5);
      // Looks up the item's style number on each call: a new size can move the item to another
      // text style, and a number kept from before would then show the old one.
      const auto size = [&] { return e.Style().TextStyles[e.RVData().GetItemStyle(0)].SizeDouble; };
      before = size();
      W->barComboFontSizeChange(c.Typed);
      after = size();
    });
    EXPECT_EQ(after, c.Want ? c.Want : before);
  }
}

}  // namespace

namespace {

TEST_F(ContentEditor, APasteKeepsSystemVariablesOnlyInTemplateModeAndSaysWhatItRemoved) {
  const TXqvLibraryItemsInfoArray variables = XqvLibraryItems->GetItemList({4});
  ASSERT_FALSE(variables.isEmpty());
  for (const bool snippet : {true, false}) {
    SCOPED_TRACE(snippet ? "snippet" : "template");
    Dialogs = std::make_shared<TScriptedDialogs>();
    xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(Dialogs);
    // An answer is scripted for snippets alone; for templates the request count of 0 shows that
    // nothing was reported.
    if (snippet) Dialogs->Then({.Result = mrOk});
    QByteArray stream = Document(QStringLiteral("Before "));
    int items = -1, before = -1;
    Edit(stream, snippet, [&] {
      TCustomRichViewEdit& e = W->rvEditor()->RichViewEdit();
      const int last = e.RVData().ItemCount() - 1;
      // The caret goes behind the last item so that the variable is added as one item of its own
      // and does not split the text, which would change the count by more than 1.
      e.Editor().SetCaretIn(e.RVData(), last, e.RVData().GetOffsAfterItem(last));
      // What a paste brought in: a built-in system variable.
      const int plain = e.RVData().ItemCount();
      XqvEditor->InsertLibraryItem(W->rvEditor(), variables[0].Id, true);
      before = e.RVData().ItemCount();
      // A failing ASSERT leaves the lambda and not the test. Edit() still closes the window, and
      // the check after the call then fails because items is still -1.
      ASSERT_EQ(before, plain + 1);
      // Calls the handler that follows a paste directly, so the clipboard plays no part in the
      // result.
      W->rvEditorAfterPaste();
      items = e.RVData().ItemCount();
    });
    EXPECT_EQ(items, snippet ? before - 1 : before);
    ASSERT_EQ(Dialogs->Requests().size(), snippet ? 1u : 0u);
    if (snippet) {
      EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Some library items are not supported here. 0 items were "
                                                     "converted to raw images and 1 items were deleted."));
      EXPECT_EQ(Dialogs->Last().DlgType, mtWarning);
    }
  }
}

TEST_F(ContentEditor, TheColourButtonsApplyTheWindowsOwnColours) {
  // TColor holds its bytes as blue, green, red from the top, so 0x0000FF is red and 0x00FFFF, red
  // with green, is yellow.
  constexpr TColor red = 0x0000FF, yellow = 0x00FFFF;
  // Set before the window opens: the buttons apply colours held by the window, and opening a
  // document must not reset them.
  W->SetCurrentTextColor(red);
  W->SetCurrentHighlightColor(yellow);
  QByteArray stream = Document(QStringLiteral("Colour me"));
  TColor color = clNone, back = clNone;
  Edit(stream, true, [&] {
    TCustomRichViewEdit& e = W->rvEditor()->RichViewEdit();
    e.SetLinearSelection(0, 6);
    W->actnTextColorExecute();
    W->actnTextBackColorExecute();
    const TFontInfo& f = e.Style().TextStyles[e.RVData().GetItemStyle(0)];
    color = f.Color;
    back = f.BackColor;
  });
  EXPECT_EQ(color, red);
  EXPECT_EQ(back, yellow);
  EXPECT_EQ(W->GetCurrentTextColor(), red);  // kept for the next call
}

TEST_F(ContentEditor, APickersSwatchIsStoredAndAppliedAtOnce) {
  // Each drop-down's picker shares the general module's colour dialog; a
  // swatch chosen there becomes the button's colour and colours the selection.
  for (TXqvDevExColorPicker* p : {W->TextColorPicker(), W->TextBackColorPicker(), W->ParagraphBackColorPicker()}) {
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ColorDialog(), modGeneralGui->ColorDialog());
  }
  // For text, "no colour" is to be taken as black; for the background behind the text it must
  // remain no colour at all.
  EXPECT_TRUE(W->TextColorPicker()->ClNoneIsBlack());
  EXPECT_FALSE(W->TextBackColorPicker()->ClNoneIsBlack());
  // The standard group's second swatch is red, its fourth yellow.
  const auto swatch = [](TXqvDevExColorPicker* aPicker, int anIndex) {
    return aPicker->StandardColorsGroup()->Item(anIndex);
  };
  constexpr TColor red = 0x0000FF, yellow = 0x00FFFF;
  QByteArray stream = Document(QStringLiteral("Colour me"));
  TColor color = clNone, back = clNone, para = clNone;
  Edit(stream, true, [&] {
    TCustomRichViewEdit& e = W->rvEditor()->RichViewEdit();
    // Selects "Colour", which makes item 0 the recoloured part. The paragraph colour is read from
    // that item's paragraph style, as it is not part of the font.
    e.SetLinearSelection(0, 6);
    W->TextColorPicker()->ColorGalleryItem()->ClickItem(swatch(W->TextColorPicker(), 1));
    W->TextBackColorPicker()->ColorGalleryItem()->ClickItem(swatch(W->TextBackColorPicker(), 3));
    W->ParagraphBackColorPicker()->ColorGalleryItem()->ClickItem(swatch(W->ParagraphBackColorPicker(), 3));
    const TFontInfo& f = e.Style().TextStyles[e.RVData().GetItemStyle(0)];
    color = f.Color;
    back = f.BackColor;
    para = e.Style().ParaStyles[e.RVData().GetItemPara(0)].Background.Color;
  });
  EXPECT_EQ(color, red);
  EXPECT_EQ(back, yellow);
  EXPECT_EQ(para, yellow);
  EXPECT_EQ(W->GetCurrentTextColor(), red);
  EXPECT_EQ(W->GetCurrentParaColor(), yellow);
  // "Automatic" of the text colour stores no colour; the button then applies black.
  W->TextColorPicker()->NoColorClick();
  EXPECT_EQ(W->GetCurrentTextColor(), clNone);
}

TEST_F(ContentEditor, TheStyleGalleryShowsPreviewsAndDropsDownAsWideAsInTheRibbon) {
  TFontInfo big;
  big.FontName = QStringLiteral("DejaVu Sans");
  // In half points, so this is a 20 point font, large enough to leave plenty of solid pixels to
  // count in a 64 by 30 image.
  big.SizeDouble = 40;
  big.Color = 0x0000FF;
  const QImage preview = TwinEditorPopup::StylePreview(big);
  EXPECT_EQ(preview.size(), QSize(64, 30));
  // White is left out; the sample's letters are drawn in the font's colour.
  EXPECT_EQ(qAlpha(preview.pixel(63, 0)), 0);
  int red = 0;
  // Counts fully opaque, clearly red pixels only; blended pixels at the edges of the letters may
  // fall outside these limits, so the test asks for a minimum and not an exact number.
  for (int y = 0; y < preview.height(); ++y)
    for (int x = 0; x < preview.width(); ++x)
      if (qAlpha(preview.pixel(x, y)) == 255 && qRed(preview.pixel(x, y)) > 200 && qBlue(preview.pixel(x, y)) < 60) ++red;
  EXPECT_GT(red, 30);
  // A nonsense size still gives a preview of the same size.
  big.SizeDouble = -100000;
  EXPECT_EQ(TwinEditorPopup::StylePreview(big).size(), QSize(64, 30));

  QByteArray stream;
  int dropped = 0, closed = 0, items = 0;
  QSize glyph;
  Edit(stream, true, [&] {
    TXqvGalleryItem* g = W->barGroupGalleryStyles();
    items = int(g->AllItems().size());
    if (items) glyph = g->AllItems().front()->Glyph().size();
    const int before = g->ColumnCount();
    // One column in the ribbon is below the least a drop-down shows, so the expected 2 comes from
    // that lower limit and not from the ribbon's own count.
    g->SetInRibbonColumnCount(1);
    W->barGroupGalleryStylesPopup();
    dropped = g->ColumnCount();
    W->barGroupGalleryStylesCloseUp();
    // -1 stands for "restored". Any other value is the wrong column count itself, which then
    // appears in the failure message.
    closed = g->ColumnCount() == before ? -1 : g->ColumnCount();
    g->SetInRibbonColumnCount(4);
  });
  EXPECT_EQ(items, W->GalleryStyleIds().size());
  EXPECT_GT(items, 0);
  EXPECT_EQ(glyph, QSize(64, 30));
  EXPECT_EQ(dropped, 2) << "at least two columns";
  EXPECT_EQ(closed, -1) << "the count before the drop-down is back";
}

TEST_F(ContentEditor, CtrlWithTheWheelZoomsTheDocumentWithinBounds) {
  QByteArray stream = Document(QStringLiteral("Zoomed"));
  std::vector<std::pair<int, int>> seen;  // zoom, document pixels per inch
  int dpi = 0;
  Edit(stream, true, [&] {
    dpi = W->WindowDpi();
    // A call opens at the zoom last stored, so the steps need a known starting point.
    W->trackZoomLevel()->setValue(100);
    QWidget* view = W->rvEditor()->viewport();
    const auto wheel = [&](int aDelta, int aTimes) {
      for (int i = 0; i < aTimes; ++i) {
        // An angle delta of 120 is one notch of a usual wheel. The event goes to the viewport, the
        // widget over which a real wheel would turn, with Ctrl as its modifier.
        QWheelEvent e(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, aDelta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
      }
      seen.emplace_back(W->ZoomLevel(), W->rvEditor()->DocumentPixelsPerInch());
    };
    seen.emplace_back(W->ZoomLevel(), W->rvEditor()->DocumentPixelsPerInch());
    wheel(120, 1);
    wheel(-120, 3);
    wheel(-120, 20);
    wheel(120, 60);
  });
  // Rounds to the nearest whole number: at 96 dpi, 110 % is (10560 + 50) / 100 = 106, where plain
  // division would give 105.
  const auto ppi = [dpi](int aZoom) { return int((qint64(aZoom) * dpi + 50) / 100); };
  // One entry for the start and one after each burst: 100, one notch up to 110, three down to 80,
  // twenty down stopping at 10, sixty up stopping at 500. The resolution has to follow the zoom at
  // both bounds too.
  const std::vector<std::pair<int, int>> want = {
      {100, ppi(100)}, {110, ppi(110)}, {80, ppi(80)}, {10, ppi(10)}, {500, ppi(500)}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(ppi(100), dpi) << "100 % is the window's own resolution";
}

}  // namespace

namespace {

TEST_F(ContentEditor, AnItemsHintShowsItsLibraryItemAndItsAnchorAndIsComposedOnce) {
  const TXqvLibraryItemsInfoArray variables = XqvLibraryItems->GetItemList({4});
  ASSERT_FALSE(variables.isEmpty());
  const TXqvLibraryItemsCacheInfo* cached = XqvLibraryItemsCache->GetItemFromCache(variables[0].Id);
  ASSERT_TRUE(cached);
  QByteArray stream = Document(QStringLiteral("Text "));
  QString text, item, anchored, again, renamed, afterActivation;
  Edit(stream, false, [&] {
    TCustomRichViewEdit& e = W->rvEditor()->RichViewEdit();
    TCustomRVData& data = e.RVData();
    const int last = data.ItemCount() - 1;
    e.Editor().SetCaretIn(data, last, data.GetOffsAfterItem(last));
    XqvEditor->InsertLibraryItem(W->rvEditor(), variables[0].Id, true);
    // The variable was inserted behind everything else, so it is the last item; item 0 remains the
    // plain text, which has no hint.
    const int variable = data.ItemCount() - 1;
    text = W->rvEditor()->HintFor(data, 0);
    item = W->rvEditor()->HintFor(data, variable);
    data.SetCheckpointInfo(variable, QString(), QStringLiteral("intro"), false);
    // Asking for another item makes the window forget the last one. Without this call the
    // variable's hint would come back as composed before, without the new anchor.
    W->rvEditor()->HintFor(data, 0);
    anchored = W->rvEditor()->HintFor(data, variable);
    // The same item again: not composed anew (the renamed anchor shows once
    // another item was asked for, or the window was entered again).
    data.SetCheckpointInfo(variable, QString(), QStringLiteral("renamed"), false);
    again = W->rvEditor()->HintFor(data, variable);
    // Entering the window also drops the remembered item, so the same item is composed anew with
    // no other item asked for in between.
    W->FormActivate();
    afterActivation = W->rvEditor()->HintFor(data, variable);
  });
  EXPECT_TRUE(text.isEmpty()) << text.toStdString();
  QString expected = cached->HintTitle().trimmed();
  // The description gets a line of its own, and an empty one adds no blank line.
  if (!cached->HintDescription().trimmed().isEmpty()) expected += QStringLiteral("\r\n") + cached->HintDescription().trimmed();
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(item, expected);
  EXPECT_EQ(anchored, expected + QStringLiteral("\r\nAnchor: intro"));
  EXPECT_EQ(again, anchored);
  EXPECT_EQ(afterActivation, expected + QStringLiteral("\r\nAnchor: renamed"));
}

TEST_F(ContentEditor, TheTableGridHighlightsUpToTheCellUnderThePointerAndInsertsThatTable) {
  TXqvGalleryItem* grid = W->barGalInsertTable();
  ASSERT_TRUE(grid);
  // 80 cells in 10 columns make 8 rows, and cell i lies in row i / 10 and column i % 10, counted
  // from 0. Cell 23 is therefore row 2, column 3, which stands for a table of 3 rows and 4
  // columns.
  ASSERT_EQ(grid->AllItems().size(), 80);
  EXPECT_EQ(grid->ColumnCount(), 10);
  EXPECT_EQ(grid->AllItems()[0]->ImageIndex(), 153);
  QByteArray stream = Document(QStringLiteral("Before"));
  QList<int> opened, over23, left, over5, reopened;
  int rows = 0, columns = 0;
  bool inFirstCell = false;
  Edit(stream, true, [&] {
    QWidget* anchor = nullptr;
    // The drop-down opens from a widget, so the view that shows this item in the window has to be
    // found first.
    for (TXqvItemViewBase* view : XqvFindViews<TXqvItemViewBase>(W))
      if (view->Item() == grid) anchor = view->Self();
    ASSERT_TRUE(anchor);
    grid->DropDown(anchor);
    opened = W->HighlightedTableCells();
    grid->HotTrack(grid->AllItems()[23]);  // third row, fourth column
    over23 = W->HighlightedTableCells();
    grid->HotTrack(nullptr);  // the pointer leaves the grid
    left = W->HighlightedTableCells();
    grid->HotTrack(grid->AllItems()[5]);
    over5 = W->HighlightedTableCells();
    grid->CloseUp();
    // Opened again after a highlight was left standing, to show that the grid starts empty each
    // time and not with the last choice.
    grid->DropDown(anchor);
    reopened = W->HighlightedTableCells();
    grid->HotTrack(grid->AllItems()[23]);
    grid->ClickItem(grid->AllItems()[23]);
    EXPECT_FALSE(grid->IsDroppedDown());
    TRVEditor& ed = W->rvEditor()->Editor();
    TCustomRVData& doc = W->rvEditor()->RichViewEdit().RVData();
    for (int i = 0; i < doc.ItemCount(); ++i)
      if (auto* table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(i))) {
        rows = table->RowCount();
        columns = table->ColCount();
        // Compares addresses: when the caret's data is not the top-level document, the caret has
        // gone into a nested one, as it does in a table cell.
        inFirstCell = &ed.GetChosenData() != &doc;
      }
  });
  EXPECT_TRUE(opened.isEmpty());
  // The highlight is the rectangle from cell 0 to the pointer, not the run of cells before it:
  // columns 0 to 3 in rows 0 to 2, so 4 to 9 are missing.
  EXPECT_EQ(over23, (QList<int>{0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}));
  // When the pointer leaves the grid the last highlight stays; nullptr does not clear it.
  EXPECT_EQ(left, over23);
  // The highlight also has to shrink: cell 5 is in the first row, so the cells of rows 1 and 2 go
  // out again.
  EXPECT_EQ(over5, (QList<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(reopened.isEmpty());
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 4);
  EXPECT_TRUE(inFirstCell);
}

TEST_F(ContentEditor, ItsContextMenuIsSetUpAndEndsWithTheClipboardCommands) {
  ASSERT_TRUE(W->PopupMenuService());
  EXPECT_TRUE(W->PopupMenuService()->PopupMenu());
  QMenu menu;
  menu.addAction(QStringLiteral("Standard"));
  W->DoOnPopup(&menu);
  QStringList names;
  // Separators are written as "|". The plain "Standard" entry has no object name, which is why the
  // expected list begins with an empty string.
  for (QAction* a : menu.actions()) names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
  EXPECT_EQ(names, (QStringList{QString(), "|", "actnCut", "actnCopy", "actnCopyMarkdown", "actnPaste",
                                "actnPasteAsText", "actnPasteMarkdown", "actnPasteSpecial"}));
  // What the standard part already shows is not repeated.
  QMenu standard;
  // Adding an existing action does not make the menu its owner, so the shared Cut command outlives
  // this local menu.
  standard.addAction(Gui->Action(QStringLiteral("actnCut")));
  W->DoOnPopup(&standard);
  int cuts = 0;
  for (QAction* a : standard.actions()) cuts += a->objectName() == QLatin1String("actnCut");
  EXPECT_EQ(cuts, 1);
}

TEST_F(ContentEditor, AWrongKindOfMainWindowPartStopsTheWindowsCreation) {
  struct TCase {
    TUIControlType Part;
    const char* Message;
  };
  const TCase cases[] = {{uiMainRibbon, "Invalid TdxRibbon returned"},
                         {uiMainBarManager, "Invalid TdxBarManager returned"},
                         {uiMainActionList, "Invalid TActionList returned"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    // A bare QObject is none of the expected kinds, so the window has to refuse it while it is
    // being built.
    QObject stranger;
    // Answers for the part under test and leaves the other requests as they are, so the message
    // can be traced to that one part.
    const auto id = Events->OnUIControlNeeded().Add([&](TUIControlType aType, TXqvUiObject& anAnswer) {
      if (aType == c.Part) anAnswer.ObjectInstance = &stranger;
    });
    QString message;
    try {
      // Built directly, so the exception from the constructor arrives here. If none came, message
      // would stay empty and the comparison would fail.
      TwinEditorPopup window;
    } catch (const Exception& e) {
      message = e.Message();
    }
    // The handler refers to stranger and to the loop's case, both gone after this round, so it
    // must not stay registered.
    Events->OnUIControlNeeded().Remove(id);
    EXPECT_EQ(message, QLatin1String(c.Message));
  }
}

}  // namespace

namespace {

TEST(ContentEditDarkMode, ShadesTurnLightnessOverAndKeepHues) {
  struct TCase {
    QRgb From, To;
  };
  // The results match adding 255 - (largest + smallest channel) to each channel. For (200, 220,
  // 240) that is 255 - 440 = -185, giving (15, 35, 55); for (0, 0, 128) it is +127, giving (127,
  // 127, 255). Pure red adds up to 255 and so stays as it is.
  const TCase cases[] = {{qRgb(255, 255, 255), qRgb(0, 0, 0)},     {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                         {qRgb(255, 0, 0), qRgb(255, 0, 0)},       {qRgb(0, 0, 128), qRgb(127, 127, 255)},
                         {qRgb(200, 220, 240), qRgb(15, 35, 55)}};
  for (const TCase& c : cases) EXPECT_EQ(XqvDarkShade(c.From), c.To) << std::hex << c.From;
}

TEST_F(ContentEditor, ShowingFollowsTheProgramsSkin) {
  xqvtest::TStandInMainForm main(Events);
  QByteArray stream = Document(QStringLiteral("Skin"));
  // The same window is shown for both skins, so the second round also proves that it comes back
  // from dark to light.
  for (const bool dark : {true, false}) {
    main.Dark = dark;
    // Starts as the opposite of what is expected, so a lambda that never ran fails the check.
    bool shown = !dark;
    Edit(stream, true, [&] { shown = W->rvEditor()->DarkMode(); });
    EXPECT_EQ(shown, dark);
  }
}

TEST_F(ContentEditor, InDarkModeTheDocumentShowsDarkAndItsColoursStay) {
  QByteArray stream = Document(QStringLiteral("Dark text"));
  QImage light, dark;
  TColor kept = clNone;
  Edit(stream, true, [&] {
    TXqvContentEdit* e = W->rvEditor();
    // Without focus no blinking caret can be drawn in one picture and be missing from the other,
    // which would upset the comparison of pixels.
    e->clearFocus();
    light = e->viewport()->grab().toImage();
    e->SetDarkMode(true);
    dark = e->viewport()->grab().toImage();
    e->SetDarkMode(false);
    // Read from the document's style table and not from the screen: dark mode may change what is
    // painted but not what would be saved.
    kept = e->RichViewEdit().Style().TextStyles[e->RichViewEdit().RVData().GetItemStyle(0)].Color;
  });
  ASSERT_FALSE(light.isNull());
  ASSERT_EQ(light.size(), dark.size());
  // The paper turns dark; the text's pixels are the light ones of the same
  // places, and the document keeps its colours.
  const QPoint corner(light.width() - 5, light.height() - 5);
  // The mask removes the alpha byte, leaving the bare colour. The corner at the bottom right lies
  // away from the one short line of text.
  EXPECT_EQ(light.pixel(corner) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(dark.pixel(corner) & 0xFFFFFF, 0u);
  int ink = 0;
  for (int y = 0; y < light.height(); ++y)
    for (int x = 0; x < light.width(); ++x)
      if (qGray(light.pixel(x, y)) < 60) {
        ++ink;
        EXPECT_EQ(dark.pixel(x, y), XqvDarkShade(light.pixel(x, y)));
      }
  // Without enough dark pixels the loop would have compared next to nothing and passed on a blank
  // picture.
  EXPECT_GT(ink, 20);
  EXPECT_EQ(kept, TColor(clWindowText)) << std::hex << kept;
}

}  // namespace
