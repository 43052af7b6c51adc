// The topic editor page's gestures beyond typing, offscreen: links followed,
// object editors opened, files dropped, Ctrl with the wheel, the keywords
// shortcut and renamed library items.
#include <QApplication>
#include <QFile>
#include <QWheelEvent>

#include "TopicEditorFixture.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.References.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.RichText.Items.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"

using namespace xqvtest;

namespace {

// The library item editor as far as the page opens it.
class TStandInLibItemEdit : public IXqvCliFormLibItemEdit {
 public:
  // The ids in the order they were asked for, whichever overload was called.
  QStringList Edited;
  int InsertFolder(const QString&, bool) override { return 0; }
  int InsertBarcode(const QString&, bool) override { return 0; }
  int InsertCounter(const QString&, bool) override { return 0; }
  int InsertDocument(const QString&, bool) override { return 0; }
  int InsertHtmlCode(const QString&, bool) override { return 0; }
  int InsertPicture(const QString&, bool) override { return 0; }
  int InsertImageMap(const QString&, bool) override { return 0; }
  int InsertMovie(const QString&, bool) override { return 0; }
  int InsertVariable(const QString&, bool) override { return 0; }
  int InsertSnippet(const QString&, bool) override { return 0; }
  int InsertEquation(const QString&, bool) override { return 0; }
  int InsertDynamicContent(const QString&, bool) override { return 0; }
  // The comma notes the id first and then returns 1 as the result.
  int EditLibraryItem(const QString& anId) override { return Edited << anId, 1; }
  std::vector<TXqvLibItemEditOptions> Options;
  // Forwards to the plain overload, so the id lands in Edited as well. Options grows here alone,
  // which lets a test tell the two calls apart.
  int EditLibraryItem(const QString& anId, const TXqvLibItemEditOptions& aOptions) override {
    Options.push_back(aOptions);
    return EditLibraryItem(anId);
  }
  QString GetLibraryItemId() override { return {}; }
  QString GetCounterCaption() override { return {}; }
  QString GetCounterId() override { return {}; }
};

class TStandInConditions : public IXqvCliFormConditions {
 public:
  // Plain pointers to items the document owns. They are kept to compare identity and must not be
  // used once the document is cleared.
  std::vector<TCustomRVItemInfo*> Edited;
  int EditConditionalOperation(TCustomRVItemInfo* anItem, TCustomRVData*) override { return Edited.push_back(anItem), 1; }
  int InsertConditionalOperation(QString&, QString&) override { return 0; }
};

class TStandInReferences : public IXqvCliFormReferenceEditor {
 public:
  std::vector<TCustomRVItemInfo*> Edited;
  int EditReferenceItem(TCustomRVItemInfo* anItem, TCustomRVData*) override { return Edited.push_back(anItem), 1; }
  int InsertNewReferenceItem(TCustomRichViewEdit*) override { return 0; }
};

class TStandInImport : public IXqvCliFormLibraryImport {
 public:
  QStringList Files;
  // Cancel is the default, so a drop that opens the import window inserts nothing until a test
  // sets mrOk.
  int Result = mrCancel;
  // What the page is told was imported. An empty string stands for a file that made no item.
  QStringList Imported;
  // Replaces the list instead of adding to it, so Files shows the latest call.
  int ShowImportForFiles(const QStringList& aFiles, const QString&) override { return Files = aFiles, Result; }
  QStringList LastImportedIds() override { return Imported; }
};

class TopicEditorLinks : public TTopicEditorFixture {
 protected:
  TCustomRVData& Doc() const { return P->rvTopicContent()->RichViewEdit().RVData(); }
  // A document of one line of text.
  void PlainDocument() {
    Doc().Clear();
    Doc().AddNL(QStringLiteral("Text"), 0, 0);
  }
  // A link item at the end of the document; its index.
  int AddLink(TXqvHyperlinkKind aKind, const QString& a1, const QString& a2 = {}) {
    TXqvHyperlinkInfo info;
    info.Kind = aKind;
    info.Param1 = a1;
    info.Param2 = a2;
    // The target is stored as a string in the item's tag, while the text style stays 0. Following
    // the link therefore depends on the tag and the item index, not on how the text looks.
    Doc().AddNL(QStringLiteral("link"), 0, 0, XqvEditorHelper->SetHyperlinkInfoToString(info));
    // The index is good until the document changes again, so it is used right away.
    return Doc().ItemCount() - 1;
  }
};

TEST_F(TopicEditorLinks, FollowedLinksSelectTheirTopic) {
  struct TCase {
    const char* Name;
    TXqvHyperlinkKind Kind;
    QString Param1, Param2;
    QString Expected;  // the current topic afterwards
  };
  // The fixture makes sure of at least four topics, so the indexes 1 to 3 used here exist.
  const QString start = Topics[2];
  // Navigation links carry a word instead of an id. A word the page does not know and a counter
  // link both leave the current topic as it is, without an error.
  const TCase cases[] = {
      {"topic", TXqvHyperlinkKind::xlkTopic, Topics[3], {}, Topics[3]},
      {"topic and anchor", TXqvHyperlinkKind::xlkTopic, Topics[1], QStringLiteral("somewhere"), Topics[1]},
      {"first", TXqvHyperlinkKind::xlkNavigation, QStringLiteral("first"), {}, XqvTopics->GetTopicFirst()},
      {"last", TXqvHyperlinkKind::xlkNavigation, QStringLiteral("last"), {}, XqvTopics->GetTopicLast()},
      {"parent", TXqvHyperlinkKind::xlkNavigation, QStringLiteral("parent"), {}, XqvTopics->GetTopicParent(start)},
      {"unknown word", TXqvHyperlinkKind::xlkNavigation, QStringLiteral("sideways"), {}, start},
      {"counter", TXqvHyperlinkKind::xlkCounter, QStringLiteral("c1"), {}, start},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Set again for each case, because the link before may have moved on and "parent" is worked
    // out from this topic.
    XqvUI->SetCurrentTopic(start);
    P->rvTopicContentJump(Doc(), AddLink(c.Kind, c.Param1, c.Param2));
    EXPECT_EQ(XqvUI->GetCurrentTopic(), c.Expected);
  }
  // "default" without a default topic keeps the current one.
  if (XqvProjects->GetProjectDefaultTopic().isEmpty()) {
    XqvUI->SetCurrentTopic(start);
    P->rvTopicContentJump(Doc(), AddLink(TXqvHyperlinkKind::xlkNavigation, QStringLiteral("default")));
    EXPECT_EQ(XqvUI->GetCurrentTopic(), start);
  }
  // Addresses and files go to the desktop.
  QStringList opened;
  // Takes the place of the desktop call, so the test records the target and starts no browser.
  P->OnOpenExternal = [&](const QString& aTarget) { opened << aTarget; };
  P->rvTopicContentJump(Doc(), AddLink(TXqvHyperlinkKind::xlkInternetMail, QStringLiteral("https://example.org")));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org")});
}

TEST_F(TopicEditorLinks, ADoubleClickOpensTheObjectsEditor) {
  auto library = std::make_shared<TStandInLibItemEdit>();
  auto conditions = std::make_shared<TStandInConditions>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormLibItemEdit>(library);
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormConditions>(conditions);
  PlainDocument();
  auto marker = std::make_unique<TXqvRVItemConditional>(0, QStringLiteral("IF"));
  // Taken before the move hands the item to the document; afterwards marker is null.
  TCustomRVItemInfo* markerItem = marker.get();
  Doc().AddItem(QString(), std::move(marker));
  auto variable = std::make_unique<TXqvRVItemLibVariable>(0, QStringLiteral("Var"));
  variable->SetLibItemId(QStringLiteral("VARID"));
  Doc().AddItem(QString(), std::move(variable));
  auto picture = std::make_unique<TRVGraphicItemInfo>();
  // A plain picture has no library id field. Its id is the item's text, "PICID", unlike the
  // variable, which carries it as LibItemId.
  Doc().AddItem(QStringLiteral("PICID"), std::move(picture));
  const int n = Doc().ItemCount();
  // The three items just added, in order: marker, variable, picture. With the text line in front,
  // n is 4 and the loop runs from 1 to 3.
  for (int i = n - 3; i < n; ++i) P->EditObject(Doc(), i);
  // The marker goes to the conditions editor and the other two to the library editor, so neither
  // list may hold the other's items.
  EXPECT_EQ(conditions->Edited, std::vector<TCustomRVItemInfo*>{markerItem});
  EXPECT_EQ(library->Edited, (QStringList{QStringLiteral("VARID"), QStringLiteral("PICID")}));
  EXPECT_TRUE(library->Options.empty()) << "only a counter brings its instance";
  // Text opens nothing.
  P->EditObject(Doc(), 0);
  // Still the two from before. Index 0 is the line of text from PlainDocument.
  EXPECT_EQ(library->Edited.size(), 2);

  // A topic reference opens the reference editor on that item; a counter the
  // library item editor with the reference's own caption, id and item.
  auto references = std::make_shared<TStandInReferences>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormReferenceEditor>(references);
  auto reference = std::make_unique<TXqvRVTopicReferenceItem>(0, QStringLiteral("See"));
  TCustomRVItemInfo* referenceItem = reference.get();
  Doc().AddItem(QString(), std::move(reference));
  P->EditObject(Doc(), Doc().ItemCount() - 1);
  EXPECT_EQ(references->Edited, std::vector<TCustomRVItemInfo*>{referenceItem});
  EXPECT_EQ(library->Edited.size(), 2) << "a reference is no library item";
  auto counter = std::make_unique<TXqvRVItemLibCounter>(0, QStringLiteral("Figure 1"));
  // Shown text, caption, library id and own id are four different strings, so a mix-up between
  // them cannot pass.
  counter->SetLibItemId(QStringLiteral("COUNTERID"));
  counter->SetCaption(QStringLiteral("Figure"));
  counter->IdCustom = QStringLiteral("fig-a");
  TCustomRVItemInfo* counterItem = counter.get();
  Doc().AddItem(QString(), std::move(counter));
  P->EditObject(Doc(), Doc().ItemCount() - 1);
  EXPECT_EQ(library->Edited.back(), QStringLiteral("COUNTERID"));
  // One entry: the variable and the picture went through the plain overload.
  ASSERT_EQ(library->Options.size(), 1);
  const TXqvLibItemEditOptions& o = library->Options.front();
  EXPECT_EQ(o.CounterCaption, QStringLiteral("Figure"));
  EXPECT_EQ(o.CounterId, QStringLiteral("fig-a"));
  EXPECT_TRUE(o.IsEditingRVItemInstance);
  // Compares addresses: the editor has to get the very item in the document, not a copy, so that
  // changes reach this instance.
  EXPECT_EQ(o.EditedRVItemInstance, static_cast<void*>(counterItem));
}

TEST_F(TopicEditorLinks, DroppedFilesAreInsertedOrImported) {
  auto import = std::make_shared<TStandInImport>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormLibraryImport>(import);
  const QString md = FDir.file(QStringLiteral("note.md"));
  QFile f(md);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The asterisks must be gone from the editor's text below, which shows that the file was
  // converted and not pasted as it is.
  f.write("Dropped *markdown* words\n");
  // Closed so that the words are on the disk before the page opens the file by name.
  f.close();
  EXPECT_TRUE(P->rvTopicContentDropFiles({md}));
  EXPECT_TRUE(EditorText().contains(QStringLiteral("Dropped markdown words"))) << EditorText().toStdString();
  // One readable document goes straight into the text, so the import window was not asked.
  EXPECT_TRUE(import->Files.isEmpty());
  // A picture, or two documents: the import window.
  const QStringList others[] = {{FDir.file(QStringLiteral("a.png"))}, {md, md}};
  for (const QStringList& files : others) {
    EXPECT_TRUE(P->rvTopicContentDropFiles(files));
    EXPECT_EQ(import->Files, files);
  }
  // A document that cannot be read: the warning.
  Dialogs->Then({mrOk});
  EXPECT_FALSE(P->rvTopicContentDropFiles({FDir.file(QStringLiteral("missing.md"))}));
  EXPECT_TRUE(Dialogs->Last().Text.startsWith(QStringLiteral("Some imported files are not recognized")));

  // A confirmed import puts the items it made at the caret, in its order;
  // one that made nothing warns.
  const TXqvLibraryItemsInfoArray variables = XqvLibraryItems->GetItemList({4});
  // Two different items are needed, or the order could not be checked.
  ASSERT_GE(variables.size(), 2);
  import->Result = mrOk;
  import->Imported = {variables[0].Id, QString(), variables[1].Id};
  // Collects the library ids in document order, so their positions in the list stand for positions
  // in the text.
  const auto libraryItems = [this] {
    QStringList ids;
    for (int i = 0; i < Doc().ItemCount(); ++i)
      if (auto* lib = dynamic_cast<TXqvRVItemFromLib*>(Doc().GetItem(i))) ids << lib->LibItemId();
    return ids;
  };
  // The topic may already hold library items, so the test compares before and after instead of
  // expecting fixed numbers.
  const QStringList before = libraryItems();
  EXPECT_TRUE(P->rvTopicContentDropFiles({FDir.file(QStringLiteral("a.png"))}));
  const QStringList after = libraryItems();
  // Three results came back but two items were added: the empty id in the middle is passed over
  // and does not stop the one after it.
  EXPECT_EQ(after.size(), before.size() + 2);
  EXPECT_EQ(after.count(variables[0].Id), before.count(variables[0].Id) + 1);
  // The last places are compared, because earlier uses of the same variables would otherwise blur
  // the order.
  EXPECT_LT(after.lastIndexOf(variables[0].Id), after.lastIndexOf(variables[1].Id)) << "in the order imported";
  import->Imported = {QString()};
  Dialogs->Then({mrOk});
  // mrOk with nothing but an empty id gives false and a warning, whereas a cancelled import gives
  // true.
  EXPECT_FALSE(P->rvTopicContentDropFiles({FDir.file(QStringLiteral("a.png"))}));
  EXPECT_TRUE(Dialogs->Last().Text.startsWith(QStringLiteral("Some imported files are not recognized")));
}

TEST_F(TopicEditorLinks, CtrlWithTheWheelZoomsAndNeverScrolls) {
  std::vector<TXqvZoomLevelDirection> asked;
  // The handler holds a reference to the local list, so it is taken off again at the end of the
  // test; a later zoom event would otherwise write into a dead variable.
  const auto id = Events->OnZoomLevelChangeNeeded().Add([&](TXqvZoomLevelDirection d) { asked.push_back(d); });
  QWidget* view = P->rvTopicContent()->viewport();
  const int scroll = P->rvTopicContent()->RichViewEdit().VScrollPos();
  // 120 is one notch of a common wheel. Turned away from the user it is positive and asks for a
  // larger zoom, turned back for a smaller one.
  for (int delta : {120, -120}) {
    QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives its wheel events.
    QApplication::sendEvent(view, &wheel);
  }
  EXPECT_EQ(asked, (std::vector<TXqvZoomLevelDirection>{zdIncreaseZoomLevel, zdDecreaseZoomLevel}));
  // The position is compared after both notches. The list above shows that both were taken as zoom
  // requests.
  EXPECT_EQ(P->rvTopicContent()->RichViewEdit().VScrollPos(), scroll);
  Events->OnZoomLevelChangeNeeded().Remove(id);
}

TEST_F(TopicEditorLinks, ARenamedLibraryItemIsRenamedInTheDocument) {
  PlainDocument();
  // Two items share one id, since a rename has to reach each use in the document and not stop at
  // the first.
  for (int i = 0; i < 2; ++i) {
    auto variable = std::make_unique<TXqvRVItemLibVariable>(0, QStringLiteral("Old"));
    variable->SetLibItemId(QStringLiteral("VARID"));
    Doc().AddItem(QString(), std::move(variable));
  }
  auto other = std::make_unique<TXqvRVItemLibVariable>(0, QStringLiteral("Other"));
  other->SetLibItemId(QStringLiteral("OTHER"));
  Doc().AddItem(QString(), std::move(other));
  // The id picks the items, not the old caption. The third variable has another id and must keep
  // its text.
  Events->OnLibraryItemCaptionChanged().Invoke(QStringLiteral("VARID"), QStringLiteral("New"));
  QStringList texts;
  for (int i = 0; i < Doc().ItemCount(); ++i)
    if (auto* v = dynamic_cast<TXqvRVItemLibVariable*>(Doc().GetItem(i))) texts << v->Text;
  EXPECT_EQ(texts, (QStringList{QStringLiteral("New"), QStringLiteral("New"), QStringLiteral("Other")}));
  // Read-only (another author holds the topic): nothing changes.
  P->LockCalls().IsServerMode = [] { return true; };
  // Fills in the name of the holder through the reference and then answers true.
  P->LockCalls().IsLocked = [](const QString&, QString& aUser) { return aUser = QStringLiteral("bert"), true; };
  // The replaced calls take effect when the page asks for the lock state again, so this has to
  // come before the next rename.
  P->UpdateLockState();
  Events->OnLibraryItemCaptionChanged().Invoke(QStringLiteral("VARID"), QStringLiteral("Newer"));
  // The document is text, two renamed variables and the other one. With four items, count - 2 is
  // index 2, the second variable.
  EXPECT_EQ(dynamic_cast<TXqvRVItemLibVariable*>(Doc().GetItem(Doc().ItemCount() - 2))->Text, QStringLiteral("New"));
}

TEST_F(TopicEditorLinks, TheKeywordsShortcutRunsTheAddToKeywordsCommand) {
  int ran = 0;
  // The second function sets the enabled state and the first does the work. A disabled action does
  // not trigger, so both this function and the next line switch it on.
  Gui->actnList().AttachHandler(QStringLiteral("actnTopicAddToKeywords"), [&](QAction*) { ++ran; },
                                [](QAction* a) { a->setEnabled(true); });
  Gui->Action(QStringLiteral("actnTopicAddToKeywords"))->setEnabled(true);
  // The event names the page's own editor as its sender; ran shows that it led to the command
  // exactly once.
  Events->OnAddWordToKeywords().Invoke(P->rvTopicContent(), QStringLiteral("word"));
  EXPECT_EQ(ran, 1);
}

}  // namespace

namespace {

TEST_F(TopicEditorLinks, AnAutoCompletedAddressReplacesTheTypedWordFollowedByASpace) {
  PlainDocument();
  // The unfinished word has to end at the caret, because completion replaces the word in front of
  // it.
  Doc().AddNL(QStringLiteral("see exampl"), 0, 0);
  // Items added directly to the document are not laid out yet. Format does that before the caret
  // is placed among them.
  P->rvTopicContent()->Format();
  Ed().SetCaretIn(Doc(), Doc().ItemCount() - 1, Doc().GetOffsAfterItem(Doc().ItemCount() - 1));
  // Ctrl+Space in the page's editor opens the popup; another editor's does not.
  QString asked;
  // Keeps the page's callback so the test can choose an entry later, as a user would in the popup.
  std::function<void(const TXqvAutoCompletionAction&)> done;
  P->OnShowAutoCompletion = [&](QObject*, const QString& aText, std::function<void(const TXqvAutoCompletionAction&)> aDone) {
    asked = aText;
    done = std::move(aDone);
  };
  QObject other;
  // A sender that is not this page's editor. As asked starts empty, it stays empty unless the page
  // reacts by mistake.
  Events->OnAutoCompletionNeeded().Invoke(&other, QStringLiteral("x"));
  EXPECT_TRUE(asked.isEmpty());
  Events->OnAutoCompletionNeeded().Invoke(P->rvTopicContent(), QStringLiteral("exampl"));
  ASSERT_EQ(asked, QStringLiteral("exampl"));
  // Calling an empty std::function throws, so the test stops here if no callback came.
  ASSERT_TRUE(done);
  TXqvAutoCompletionAction a;
  a.mode = amInsertHyperlink;
  a.text = QStringLiteral("https://example.org");
  // The six letters "exampl" are replaced and "see " in front of them stays.
  done(a);
  EXPECT_TRUE(EditorText().trimmed().endsWith(QStringLiteral("see https://example.org")))
      << EditorText().toStdString();
  // Not trimmed this time, as the space at the end is what is being checked. The text may or may
  // not end with a line break, so both forms pass.
  EXPECT_TRUE(EditorText().endsWith(QStringLiteral("https://example.org \r\n")) ||
              EditorText().endsWith(QStringLiteral("https://example.org ")))
      << EditorText().toStdString();
  // The link's address is the typed address; the space is no link.
  const TRVStyle& style = P->rvTopicContent()->RichViewEdit().Style();
  // -1 means not found and fails the check after the loop. The link is looked up by its text,
  // because the insertion splits the line into several items.
  int link = -1;
  for (int i = 0; i < Doc().ItemCount(); ++i)
    if (Doc().GetItemText(i) == QStringLiteral("https://example.org")) link = i;
  ASSERT_GE(link, 0);
  EXPECT_TRUE(style.TextStyles[Doc().GetItemStyle(link)].Jump);
  // Two things make the link: a style marked as a jump, and a tag that holds the address.
  EXPECT_EQ(XqvEditorHelper->GetHyperlinkInfoFromString(Doc().GetItemTag(link)).Param1, QStringLiteral("https://example.org"));
  // Guards the reads below, which look at the item after the link.
  ASSERT_LT(link + 1, Doc().ItemCount());
  EXPECT_EQ(Doc().GetItemText(link + 1), QStringLiteral(" "));
  // The space has an ordinary style, so the link ends before it.
  EXPECT_FALSE(style.TextStyles[Doc().GetItemStyle(link + 1)].Jump);
}

}  // namespace
