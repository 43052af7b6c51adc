// What the set-up gives a control: the settings the stream, readers and
// writers depend on, the handlers bound (and only those of edit controls on
// edit controls), the helper's place among the function objects, and the
// library items a copy hands to the clipboard handler.
#include <gtest/gtest.h>

#include "EditorHelperSupport.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Clipboard.Handler.Intf.h"

using namespace helpertest;

namespace {

TEST(EditorSetup, SettingsAndHandlersOfEachKindOfControl) {
  TXqvEditorHelper h;
  TRichView view;
  TRichViewEdit edit;
  TRichViewEdit owned;
  bool ownKeys = false;
  owned.OnKeyPress = [&](TCustomRichView&, QChar&) { ownKeys = true; };
  QObject other;
  h.SetupEditorProperties(&other);  // left alone
  for (TCustomRichView* c : {static_cast<TCustomRichView*>(&view), static_cast<TCustomRichView*>(&edit),
                             static_cast<TCustomRichView*>(&owned)}) {
    h.SetupEditorProperties(c);
    EXPECT_TRUE(c->Delimiters.endsWith(QChar(0x2019)));
    EXPECT_EQ(c->LiveSpellingMode, TRVLiveSpellingMode::rvlspManualStart);
    EXPECT_EQ(c->Options, 0x3F7BDu);
    EXPECT_EQ(c->RTFOptions(), 920u);
    EXPECT_EQ(c->RVFOptions(), TRVFOptions(rvfoConvUnknownStylesToZero | rvfoConvLargeImageIdxToZero | rvfoSaveBinary |
                                           rvfoSaveTextStyles | rvfoSaveParaStyles));
    EXPECT_EQ(c->MarkdownProperties().Extensions, 3u);
    EXPECT_EQ(c->MarkdownProperties().LoadOptions, 7u);
    EXPECT_EQ(c->MarkdownProperties().SaveOptions, 22u);
    EXPECT_EQ(c->MarkdownProperties().LineWidth, 0);
    EXPECT_FALSE(c->MarkdownProperties().SaveHiddenText);
    EXPECT_EQ(c->Style().InactiveSelColor, 0xA4A0A0u);
    EXPECT_EQ(c->Style().UnitsPixelsPerInch, 96);
    // What a reader inserting into the control is told.
    const TRVReaderSettings r = c->ReaderSettings();
    EXPECT_TRUE(r.MDTables && r.MDFootnotes && r.MDCollapseWhitespace && r.MDEnforceListLevels && r.MDKeepLineBreaks);
    EXPECT_TRUE(r.EnforceListLevels && r.HalfPointFontSizes && r.IDAsCheckpoints && r.SkipHiddenText);
    EXPECT_FALSE(r.BasePathLinks || r.ReadBackground || r.ReadDocParameters || r.RTFAutoHideTableGridLines ||
                 r.RTFBasePathLinks);
    EXPECT_TRUE(r.RTFIgnoreNotes);
    EXPECT_TRUE(bool(r.OnReadHyperlink));
    // The writers' hooks are the document's.
    TRVSaveHooks* hooks = RVSaveHooksOf(c->RVData());
    ASSERT_EQ(hooks, &c->SaveHooks());
    EXPECT_TRUE(hooks->OnWriteHyperlink && hooks->OnHTMLSaveImage && hooks->OnSaveImage2 && hooks->OnSaveItemToFile);
    EXPECT_FALSE(hooks->OnProgress);
    EXPECT_TRUE(bool(c->OnCopy) && bool(c->OnRVFPictureNeeded()));
  }
  EXPECT_FALSE(view.OnKeyDown);
  EXPECT_EQ(edit.AcceptPasteFormats, 0x1BFu);
  EXPECT_EQ(edit.AcceptDragDropFormats, 0x1BFu);
  EXPECT_EQ(edit.UndoLimit(), 0);
  EXPECT_TRUE(edit.OnKeyDown && edit.OnKeyPress && edit.OnStyleConversion() && edit.OnParaStyleConversion());
  // A control with key handling of its own keeps it.
  EXPECT_FALSE(owned.OnKeyDown);
  QChar key = QLatin1Char('\t');
  owned.OnKeyPress(owned, key);
  EXPECT_TRUE(ownKeys);
}

TEST(EditorSetup, HandlersOfAControlThatOutlivesTheHelperDoNothing) {
  TRichViewEdit edit;
  {
    TXqvEditorHelper h;
    h.SetupEditorProperties(&edit);
  }
  edit.RVData().AddNL(QStringLiteral("x"), 0, 0, QStringLiteral("topiclink,A,,"));
  QString target = QStringLiteral("t"), extras;
  edit.OnWriteHyperlink()(0, edit.RVData(), 0, TRVSaveFormat::rvsfHTML, target, extras);
  EXPECT_EQ(target, QStringLiteral("t"));
  QChar key = QLatin1Char('\t');
  edit.OnKeyPress(edit, key);
  EXPECT_EQ(key, QLatin1Char('\t'));
}

class TRecordingClipboard : public IXqvCliServiceClipboardHandler {
 public:
  QString ServiceName() const override { return QStringLiteral("ClipboardHandler"); }
  bool CopyLibraryItems(const QStringList& anIds) override {
    Copied << anIds;
    return true;
  }
  void CopySelectedLibraryItems(bool) override {}
  bool CanPaste() override { return false; }
  void Paste() override {}
  QList<QStringList> Copied;
};

class EditorCopy : public HelperFixture {};

TEST_F(EditorCopy, ACopyOffersTheLibraryItemsOfTheSelection) {
  auto clipboard = std::make_shared<TRecordingClipboard>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceClipboardHandler>(clipboard);
  const QString photo = StoredPicture(QStringLiteral("Photo"), libtest::Picture(QSize(2, 2), "png"));
  const QString var = Item(QStringLiteral("Version"), xlkVariable);
  const QString inCell = StoredPicture(QStringLiteral("Cell photo"), libtest::Picture(QSize(2, 2), "png"));
  TRichViewEdit edit;
  Helper->SetupEditorProperties(&edit);
  TRVDocumentData& d = edit.RVData();
  d.Clear();
  d.AddNL(QStringLiteral("a"), 0, 0);
  auto lib = std::make_unique<TXqvRVItemLibVariable>();
  lib->SetLibItemId(var);
  editortest::Append(d, std::move(lib));
  editortest::Append(d, std::make_unique<TRVGraphicItemInfo>(), photo);
  editortest::Append(d, std::make_unique<TRVGraphicItemInfo>(), QStringLiteral("GONE"));  // not in the library
  editortest::Append(d, std::make_unique<TRVGraphicItemInfo>(), photo);                   // once
  auto table = std::make_unique<TRVTableItemInfo>(1, 1);
  table->Cell(0, 0)->AddItem(inCell, std::make_unique<TRVGraphicItemInfo>());
  d.AddItem(QString(), std::move(table));
  d.AddNL(QStringLiteral("b"), 0, 0);
  edit.Format();
  const int last = d.ItemCount() - 1;
  // The selection ends at the start of the last item: that one is left out.
  edit.Editor().SetSelectionBounds(0, 1, last, d.GetOffsBeforeItem(last));
  edit.OnCopy(edit);
  ASSERT_EQ(clipboard->Copied.size(), 1);
  EXPECT_EQ(clipboard->Copied[0], (QStringList{var, photo, inCell}));
  // Nothing of the library: no call.
  edit.Editor().SetSelectionBounds(0, 1, 0, 2);
  edit.OnCopy(edit);
  EXPECT_EQ(clipboard->Copied.size(), 1);
}

TEST_F(EditorCopy, TheHelperLivesWithTheFunctionObjects) {
  // The fixture's data connection was made before the helper's place was
  // registered; a new one makes it.
  XqvRegisterEditorHelper();
  m.reset();
  EXPECT_EQ(XqvEditorHelper, nullptr);
  m = std::make_unique<TmodDataConnection>(none.file(QStringLiteral("missing2.so")));
  EXPECT_NE(XqvEditorHelper, nullptr);
  m.reset();
  EXPECT_EQ(XqvEditorHelper, nullptr);
  XqvUnregisterFuncObjectExtension(25);
  m = std::make_unique<TmodDataConnection>(none.file(QStringLiteral("missing3.so")));
  for (const QString& n : m->Tables().LogicalNames()) m->Tables().Store(n)->LoadRows({});
}

}  // namespace
