// The topic editor page offscreen over a copy of the sample project: what it
// loads and stores, the sheets and labels it shows for a topic, the display
// settings and zoom, the edit lock's states and clicks, and what it tells
// the rest of the program about the caret.
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>

#include <map>

#include "TopicEditorFixture.h"
#include "XqvStandInMainForm.h"
#include "XqvSpellingTestSupport.h"
#include "Xqv.Spelling.h"
#include "u_Cli_Func_Dictionaries.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_Projects.h"

using namespace xqvtest;

namespace {

// Drives one topic editor page through its methods, its child widgets and the program's events,
// then compares the stored topic with what the page displays. MakeCurrent moves the page between
// the sample's topics; leaving a topic stores its text and entering another resets the modified
// flag, the history and the caret, so most tests begin with it. The lock tests swap the page's
// server callbacks for lambdas over a small map of holders, and the answers to dialogs are queued
// before the click that opens them. Handlers added to the shared events capture locals of the test
// and are removed before it ends.
class TopicEditorPage : public TTopicEditorFixture {};

// The test never calls SaveContent itself: the text typed into b has to reach the store through
// the switch back to a. Going there and back also shows that a itself came through unchanged.
TEST_F(TopicEditorPage, ATopicIsShownEditedAndStoredBeforeTheNextIsLoaded) {
  const QString a = Topics[0], b = Topics[1];
  EXPECT_EQ(P->CurrentTopicId(), a);
  EXPECT_EQ(EditorText().trimmed(), StoredText(a).trimmed());
  // Without this, two empty strings would satisfy the comparison above.
  EXPECT_FALSE(StoredText(a).trimmed().isEmpty());
  // Loading never marks anything modified (opening the project may have:
  // the dictionaries it enables).
  XqvProjects->SetProjectModified(false);
  MakeCurrent(b);
  EXPECT_EQ(EditorText().trimmed(), StoredText(b).trimmed());
  EXPECT_FALSE(P->ContentModified());
  EXPECT_FALSE(XqvProjects->GetProjectModified());

  ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral(" Typed by the author.")));
  // Both flags were false just before, so the typing alone must have raised them.
  EXPECT_TRUE(P->ContentModified());
  EXPECT_TRUE(XqvProjects->GetProjectModified());

  MakeCurrent(a);
  EXPECT_TRUE(StoredText(b).contains(QStringLiteral("Typed by the author.")));
  EXPECT_EQ(P->CurrentTopicId(), a);
  EXPECT_EQ(EditorText().trimmed(), StoredText(a).trimmed());
  EXPECT_FALSE(P->ContentModified());
  // The caret starts at the top.
  EXPECT_EQ(P->rvTopicContent()->RichViewEdit().GetLinearCaretPos(), 0);
}

// The page decides by its own modified flag, not by comparing texts. In the "untouched" case the
// word is really in the document, yet it must not reach the store, because no change event raised
// the flag.
TEST_F(TopicEditorPage, SavingStoresOnlyAChangedDocumentUnlessForced) {
  struct TCase {
    const char* Name;
    bool ThroughEditor;  // the edit raises the change event
    bool Force;
    bool Stored;
  };
  const TCase cases[] = {
      {"untouched", false, false, false},
      {"forced", false, true, true},
      {"changed", true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeCurrent(Topics[2]);
    // Each case has its own word, so text left over from an earlier round cannot satisfy the check
    // of a later one.
    const QString word = QStringLiteral(" marker-%1").arg(QLatin1String(c.Name));
    TCustomRVData& doc = P->rvTopicContent()->RichViewEdit().RVData();
    if (c.ThroughEditor) {
      ASSERT_NO_FATAL_FAILURE(Type(word));
    } else {
      doc.AddNL(word, 0, 0);  // behind the editor's back: no change event
    }
    P->SaveContent(c.Force);
    EXPECT_EQ(StoredText(Topics[2]).contains(word), c.Stored);
    // Holds in all three rounds: in the first two the flag was never raised, in the third the save
    // has to clear it.
    EXPECT_FALSE(P->ContentModified());
  }
  // No project: nothing is stored and nothing fails.
  ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral(" late")));
  // The edit just typed is still pending when the project closes, so the forced save below has
  // both something to store and nowhere to store it.
  XqvProjects->CloseProject();
  EXPECT_NO_THROW(P->SaveContent(true));
}

// Three edits are recorded (typing, red, back to plain) and three undos follow the save. The first
// brings red back, the second removes it, the third removes the typed text.
TEST_F(TopicEditorPage, SavingKeepsTheUndoHistoryAndOnlyAnotherTopicClearsIt) {
  MakeCurrent(Topics[2]);
  const QString before = P->rvTopicContent()->RichViewEdit().RVData().GetPlainText(1, false);
  ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral(" kept")));
  // Coloured, then back: the red style is left to the history alone, and the
  // save's clean-up must not take it from there.
  TRVStyle& style = P->rvTopicContent()->RichViewEdit().Style();
  TFontInfo red = style.TextStyles[0];
  red.Color = 0x0000FF;
  // Works on a changed copy of style 0, so style 0 itself stays as it is; the returned index is
  // what ApplyTextStyle needs.
  const int redNo = style.TextStyles.FindOrAdd(red);
  Ed().SelectAll();
  // Has to be read before red is applied, as it is the style to return to afterwards.
  const int plain = Ed().CurTextStyleNo();
  Ed().ApplyTextStyle(redNo);
  Ed().SelectAll();
  Ed().ApplyTextStyle(plain);
  P->SaveContent(false);
  EXPECT_FALSE(P->ContentModified());
  ASSERT_TRUE(Ed().CanUndo()) << "the save kept the history";
  ASSERT_TRUE(Ed().Undo());
  TCustomRVData& doc = P->rvTopicContent()->RichViewEdit().RVData();
  // Finds the first text item: pictures, tables and the like have negative style numbers, which
  // cannot index TextStyles. With styles {-3, 0} the loop steps from 0 to 1 and stops there, since
  // 1 + 1 is no longer below the count of 2.
  int text = 0;
  while (text + 1 < doc.ItemCount() && doc.GetItemStyle(text) < 0) ++text;
  // The style is reached through the item rather than through redNo, so the check holds even if
  // the save has renumbered the styles.
  EXPECT_EQ(style.TextStyles[doc.GetItemStyle(text)].Color, TRVColor(0x0000FF));
  ASSERT_TRUE(Ed().Undo());
  ASSERT_TRUE(Ed().Undo());
  // Undoing everything must give the text from before the typing, although a save lies in the
  // middle of the history.
  EXPECT_EQ(doc.GetPlainText(1, false), before);
  // Another topic's content: a history of its own, empty.
  MakeCurrent(Topics[1]);
  EXPECT_FALSE(Ed().CanUndo());
}

TEST_F(TopicEditorPage, AnEmptyTopicOpensWithTheNormalTemplate) {
  const TRVStyleTemplateCollection& templates = Core->RVStyleTemplates().Style.StyleTemplates;
  const int normal = templates.FindByName(QStringLiteral("Normal"));
  // The index is used further down to read templates[normal], so a negative one has to end the
  // test here.
  ASSERT_GE(normal, 0) << "the sample has a Normal template";
  const QString empty = XqvTopics->CreateTopic();
  ASSERT_FALSE(empty.isEmpty());
  MakeCurrent(empty);
  // Makes sure the new topic was really loaded; otherwise the paragraph style checked below would
  // belong to the previous topic.
  ASSERT_EQ(P->CurrentTopicId(), empty);
  const TRVStyle& style = P->rvTopicContent()->RichViewEdit().Style();
  const int para = Ed().CurParaStyleNo();
  ASSERT_GE(para, 0);
  // Paragraph styles refer to a template by its Id, which is not the same thing as its position in
  // the collection.
  EXPECT_EQ(style.ParaStyles[para].StyleTemplateId, templates[normal].Id);
  // Giving an empty topic its template is part of loading and must not count as an edit.
  EXPECT_FALSE(P->ContentModified());
  // Reloading with the position kept puts the caret back.
  MakeCurrent(Topics[0]);
  // Typing moves the caret away from the top. At position 0 the two reloads below could not be
  // told apart.
  ASSERT_NO_FATAL_FAILURE(Type(QStringLiteral(" end")));
  // Saved first, so that the reload reads back the text in which the caret position was taken.
  P->SaveContent(false);
  const int caret = P->rvTopicContent()->RichViewEdit().GetLinearCaretPos();
  ASSERT_GT(caret, 0);
  P->ReloadContent(true);
  EXPECT_EQ(P->rvTopicContent()->RichViewEdit().GetLinearCaretPos(), caret);
  P->ReloadContent(false);
  EXPECT_EQ(P->rvTopicContent()->RichViewEdit().GetLinearCaretPos(), 0);
}

TEST_F(TopicEditorPage, EachKindHasItsSheetAndOtherTopicsDoNotChangeIt) {
  const QString t = Topics[1];
  MakeCurrent(t);
  // The normal kind comes last, so the checks after the loop start from the normal sheet and any
  // unwanted switch would show.
  const std::pair<int, QWidget*> kinds[] = {
      {1, P->pcTabEmptyTopic()}, {2, P->pcTabLinkedToUrl()}, {3, P->pcTabLinkedToFile()}, {0, P->pcTabNormalTopic()}};
  for (const auto& [kind, sheet] : kinds) {
    XqvTopics->SetTopicKind(t, kind);
    EXPECT_EQ(P->pcTopicKind()->currentWidget(), sheet) << kind;
  }
  // Topics[2] is not the current topic: its change to kind 2 must not bring up the URL sheet here.
  XqvTopics->SetTopicKind(Topics[2], 2);
  EXPECT_EQ(P->pcTopicKind()->currentWidget(), P->pcTabNormalTopic());
  // 7 is none of the kinds listed above; the page has to stay on the normal sheet.
  P->ShowTopicKind(7);
  EXPECT_EQ(P->pcTopicKind()->currentWidget(), P->pcTabNormalTopic());
}

TEST_F(TopicEditorPage, HeaderAndFooterLabelsFollowTheTopic) {
  const QString t = Topics[1];
  MakeCurrent(t);
  struct TCase {
    int Kind;
    const char* Header;
    const char* Footer;
  };
  // Kind 0 comes last, so that the change to kind 2 on another topic after the loop would be
  // visible as "Header is hidden."
  const TCase cases[] = {
      {1, "Header displays a custom title.", "Footer displays a custom title."},
      {2, "Header is hidden.", "Footer is hidden."},
      {0, "Header displays the topic's title.", "Footer displays the project's copyright."},
  };
  for (const TCase& c : cases) {
    XqvTopics->SetTopicHeaderKind(t, c.Kind);
    XqvTopics->SetTopicFooterKind(t, c.Kind);
    // The topic is not reloaded in between: the labels have to follow the change of the kind
    // itself.
    EXPECT_EQ(P->lblTopicHeaderKind()->text(), QLatin1String(c.Header));
    EXPECT_EQ(P->lblTopicFooterKind()->text(), QLatin1String(c.Footer));
  }
  XqvTopics->SetTopicHeaderKind(Topics[2], 2);
  EXPECT_EQ(P->lblTopicHeaderKind()->text(), QStringLiteral("Header displays the topic's title."));
}

TEST_F(TopicEditorPage, AConversionLinkFirstStoresTheAddressBeingTyped) {
  const QString t = Topics[1];
  MakeCurrent(t);
  XqvTopics->SetTopicKind(t, 2);
  ASSERT_EQ(P->pcTopicKind()->currentWidget(), P->pcTabLinkedToUrl());
  P->edSpecifyUrl()->setText(QStringLiteral("https://example.org/typed"));
  // QLineEdit::setText clears the modified flag, so it has to be set afterwards for the text to
  // look typed by the user.
  P->edSpecifyUrl()->setModified(true);
  // "Convert this topic to a topic with text"
  P->ConversionLinks(2).front()->Click();
  // The typed address is kept even though the same click turns the topic into one of kind 0.
  EXPECT_EQ(XqvTopics->GetTopicUrlLink(t), QStringLiteral("https://example.org/typed"));
  EXPECT_EQ(XqvTopics->GetTopicKind(t), 0);
  EXPECT_EQ(P->pcTopicKind()->currentWidget(), P->pcTabNormalTopic());
  // The content was neither changed nor deleted.
  EXPECT_FALSE(StoredText(t).trimmed().isEmpty());
}

TEST_F(TopicEditorPage, DisplaySettingsApplyAtOnce) {
  const auto s = Settings();
  const QString general = QStringLiteral("General");
  // isVisibleTo(P) tells whether the widget would show if the page did, so the answer does not
  // depend on the page itself being on screen.
  EXPECT_TRUE(P->BreadCrumbTopic()->isVisibleTo(P));
  EXPECT_FALSE(P->RVRuler()->isVisibleTo(P));
  // The path from the project topic down; a part selects its topic.
  MakeCurrent(Topics[1]);
  const QString parent = XqvTopics->GetTopicParent(Topics[1]);
  // Only the end of the path is compared, so the parent may lie at any depth below the project
  // topic.
  EXPECT_TRUE(P->BreadCrumbTopic()->PathText().endsWith(XqvTopics->GetTopicCaption(parent) + QStringLiteral(" \u203A ") +
                                                        XqvTopics->GetTopicCaption(Topics[1])))
      << P->BreadCrumbTopic()->PathText().toStdString();
  P->BreadCrumbTopic()->ActivatePart(parent);
  EXPECT_EQ(XqvUI->GetCurrentTopic(), parent);
  s->SetSettingValue(general, QStringLiteral("ShowRuler"), true);
  s->SetSettingValue(general, QStringLiteral("ShowBreadCrumb"), false);
  s->SetSettingValue(general, QStringLiteral("ShowSmallerLibItems"), true);
  EXPECT_TRUE(P->RVRuler()->isVisibleTo(P));
  EXPECT_FALSE(P->BreadCrumbTopic()->isVisibleTo(P));
  EXPECT_FALSE(P->BreadCrumbTopic()->isEnabled());
  EXPECT_TRUE(ShowSmallerLibItems);
  // Another section does nothing.
  s->SetSettingValue(QStringLiteral("Other"), QStringLiteral("ShowRuler"), false);
  // The foreign section used the same key with the opposite value, so a handler that ignored the
  // section would have hidden the ruler.
  EXPECT_TRUE(P->RVRuler()->isVisibleTo(P));
  // The flag is a global outside the page; switching it off again also leaves it off for the tests
  // that follow.
  s->SetSettingValue(general, QStringLiteral("ShowSmallerLibItems"), false);
  EXPECT_FALSE(ShowSmallerLibItems);
}

TEST_F(TopicEditorPage, ZoomScalesTheDocumentResolution) {
  const int dpi = P->GetParentFormDPI();
  // With a form at 144 DPI, 150 percent gives 144 * 3 / 2 = 216 pixels per inch for the document,
  // and 50 percent gives 72.
  for (const auto& [percent, expected] : {std::pair{100, dpi}, {150, dpi * 3 / 2}, {50, dpi / 2}}) {
    Events->OnZoomLevelChanged().Invoke(percent);
    EXPECT_EQ(P->DocumentPixelsPerInch(), expected) << percent;
    // The ruler's zoom is relative to 96 DPI and not to the form's: 150 percent at 144 DPI is 150
    // * 144 / 96 = 225.
    EXPECT_EQ(P->RVRuler()->Zoom, percent * dpi / 96);
  }
}

// ---- edit lock

// A project server's locks as the page asks for them.
struct TLockServer {
  // A topic without an entry is free. Tests also write here directly, which tells the page nothing
  // until it asks again.
  std::map<QString, QString> Holders;  // topic -> user
  // Makes every lock attempt fail, forced ones included.
  bool Refuse = false;
  // Records lock, force and unlock requests in order, refused ones too; IsLocked queries are not
  // recorded.
  QStringList Calls;
  // The callbacks hold a pointer to this object, so it must not be moved or replaced by a copy
  // once attached. The user name is captured by value.
  void Attach(TfrmTopicEditor& aPage, const QString& aUser) {
    TXqvTopicLockCalls& l = aPage.LockCalls();
    l.IsServerMode = [] { return true; };
    l.UserName = [aUser] { return aUser; };
    l.IsLocked = [this](const QString& anId, QString& aHolder) {
      const auto it = Holders.find(anId);
      // The holder is cleared for a free topic, so a name from an earlier query cannot linger in
      // the caller's variable.
      aHolder = it == Holders.end() ? QString() : it->second;
      return it != Holders.end();
    };
    l.Lock = [this, aUser](const QString& anId, bool doForce) {
      Calls << (doForce ? QStringLiteral("force ") : QStringLiteral("lock ")) + anId;
      // The count comes before Holders[anId] because operator[] would insert an empty entry, and
      // IsLocked would then report a free topic as locked. If bert holds the topic, anna's plain
      // attempt returns false, while a forced one goes on and overwrites the holder.
      if (Refuse || (Holders.count(anId) && Holders[anId] != aUser && !doForce)) return false;
      Holders[anId] = aUser;
      return true;
    };
    // Drops the entry whoever holds it.
    l.Unlock = [this](const QString& anId) {
      Calls << QStringLiteral("unlock ") + anId;
      Holders.erase(anId);
    };
  }
};

TEST_F(TopicEditorPage, TheLockPanelShowsTheServersView) {
  TLockServer server;
  server.Attach(*P, QStringLiteral("anna"));
  const QString t = Topics[1];
  struct TCase {
    const char* Holder;  // empty: not locked
    bool ReadOnly;
    int Image;
    QColor Color;
    const char* Action;
    const char* Info;
  };
  const TCase cases[] = {
      {"", true, 266, QColor(207, 226, 255), "Lock topic", "This topic is read-only. Lock it to edit it."},
      {"bert", true, 266, QColor(248, 215, 218), "Lock topic",
       "This topic is read-only. Lock it to edit it. It is currently locked by \"bert\"."},
      {"anna", false, 267, QColor(209, 231, 221), "Unlock topic",
       "This topic is open for editing. It is currently locked by you."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Holder);
    server.Holders.clear();
    if (*c.Holder) server.Holders[t] = QLatin1String(c.Holder);
    // The map was changed without a notification, so this is where the page asks again, also in
    // the later rounds when t is already current.
    MakeCurrent(t);
    EXPECT_EQ(P->IsReadOnly(), c.ReadOnly);
    EXPECT_EQ(P->rvTopicContent()->RichViewEdit().ReadOnly(), c.ReadOnly);
    EXPECT_EQ(P->LockImageIndex(), c.Image);
    EXPECT_EQ(P->pnlLock()->palette().color(QPalette::Window), c.Color);
    EXPECT_EQ(P->lblLockUnlock()->text(), QLatin1String(c.Action));
    EXPECT_EQ(P->lblLockInfo()->text(), QLatin1String(c.Info));
    // While read-only the kind choices are hidden and the conversions off.
    EXPECT_EQ(P->pnlNormalTopicHeader()->isVisibleTo(P), !c.ReadOnly);
    EXPECT_EQ(P->pnlLinkToUrl()->isEnabled(), !c.ReadOnly);
  }
  // Another author releases: the notification refreshes the panel; one of
  // another topic does not.
  server.Holders[t] = QStringLiteral("bert");
  P->UpdateLockState();
  // Cleared silently, so the panel still shows bert's lock. Only then can the two notifications
  // below be told apart: the first must leave the old colour, the second must replace it with that
  // of a free topic.
  server.Holders.clear();
  Events->OnResourceLockedOrUnlocked().Invoke(Topics[2], QStringLiteral("bert"), false);
  EXPECT_EQ(P->pnlLock()->palette().color(QPalette::Window), QColor(248, 215, 218));
  Events->OnResourceLockedOrUnlocked().Invoke(t, QStringLiteral("bert"), false);
  EXPECT_EQ(P->pnlLock()->palette().color(QPalette::Window), QColor(207, 226, 255));
}

TEST_F(TopicEditorPage, LockClicksAskAndTellAsTheServerAnswers) {
  TLockServer server;
  server.Attach(*P, QStringLiteral("anna"));
  const QString t = Topics[1];
  MakeCurrent(t);
  const QString available = QStringLiteral(
      "This topic is now available for exclusive editing. Switch topic or click \"Unlock\" to release it.");
  const QString refused = QStringLiteral("This resource couldn't be locked and is currently read-only.");

  // Free: taken at once.
  Dialogs->Then({mrOk});
  // The answer is queued beforehand because the message is opened and answered while Click runs.
  P->lblLockUnlock()->Click();
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().Text, available);
  EXPECT_FALSE(P->IsReadOnly());
  // Held by us: released.
  P->lblLockUnlock()->Click();
  EXPECT_EQ(server.Calls.last(), QStringLiteral("unlock ") + t);
  EXPECT_TRUE(P->IsReadOnly());

  // Held by another: forcing asked; No refuses, Yes takes it.
  server.Holders[t] = QStringLiteral("bert");
  // The new holder was entered behind the page's back, so it has to refresh before the click.
  P->UpdateLockState();
  // Two dialogs follow one click: No answers the question about forcing, OK closes the message
  // that the lock was refused.
  Dialogs->Then({mrNo}).Then({mrOk});
  P->lblLockUnlock()->Click();
  // Index 1 is the request directly after the first lock's message, so the unlock in between
  // opened no dialog.
  EXPECT_TRUE(Dialogs->Requests()[1].Text.startsWith(QStringLiteral("This resource is already locked by \"bert\".")));
  EXPECT_EQ(Dialogs->Last().Text, refused);
  EXPECT_TRUE(P->IsReadOnly());
  // Yes leads to a second, forced attempt, which takes the topic from bert.
  Dialogs->Then({mrYes}).Then({mrOk});
  P->lblLockUnlock()->Click();
  EXPECT_EQ(Dialogs->Last().Text, available);
  EXPECT_FALSE(P->IsReadOnly());
  EXPECT_EQ(P->lblLockInfo()->text(), QStringLiteral("This topic is open for editing. It is currently locked by you."));

  // The same user name logged in twice: a refused lock held by that name
  // says nothing.
  const size_t asked = Dialogs->Requests().size();
  server.Refuse = true;
  P->LockCalls().UserName = [] { return QStringLiteral("anna"); };
  // anna holds the lock by now, so the label offers to unlock. It is set back by hand to stand for
  // a second login under that name whose page still offers the lock.
  P->lblLockUnlock()->setText(QStringLiteral("Lock topic"));
  P->lblLockUnlock()->Click();
  EXPECT_EQ(Dialogs->Requests().size(), asked);

  // Moving to another topic releases the held one; the same topic nothing.
  server.Calls.clear();
  MakeCurrent(t);
  // Setting the current topic again must not give up its lock.
  EXPECT_TRUE(server.Calls.isEmpty());
  MakeCurrent(Topics[2]);
  // Comparing the whole list also shows that the newly entered topic is not locked on its own.
  EXPECT_EQ(server.Calls, QStringList{QStringLiteral("unlock ") + t});
}

TEST_F(TopicEditorPage, InLocalModeThePanelIsHiddenAndNoLockCallIsMade) {
  QStringList calls;
  // The comma operator records the call and then returns true. IsServerMode is left alone, so the
  // page's own answer applies.
  P->LockCalls().Lock = [&](const QString&, bool) { return calls << QStringLiteral("lock"), true; };
  P->LockCalls().Unlock = [&](const QString&) { calls << QStringLiteral("unlock"); };
  P->LockCalls().IsLocked = [&](const QString&, QString&) { return calls << QStringLiteral("ask"), false; };
  MakeCurrent(Topics[1]);
  // The second switch matters: it both leaves and enters a topic, the moments at which a server
  // would be asked or told to unlock.
  MakeCurrent(Topics[2]);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_FALSE(P->pnlLock()->isVisibleTo(P));
  EXPECT_FALSE(P->IsReadOnly());
}

// ---- status notifications

TEST_F(TopicEditorPage, TheCaretsContextFontAndTemplateAreAnnounced) {
  // The page's handlers are called directly after the caret has been placed, and the sizes of the
  // lists count every announcement since subscribing.
  std::vector<TXqvEventEditorContext> contexts;
  std::vector<std::pair<QString, double>> fonts;
  int styles = 0;
  // The handlers capture the locals by reference; the returned values are kept so that they can be
  // removed at the end, before those locals are gone.
  const auto c = Events->OnTopicEditorContextToolsChanged().Add(
      [&](QObject*, TXqvEventEditorContext aContext) { contexts.push_back(aContext); });
  const auto f = Events->OnUICurrentEditorFontChanged().Add([&](QString aName, double aSize) { fonts.emplace_back(aName, aSize); });
  const auto s = Events->OnDebugInspectCurrentStyle().Add([&](int, int, int) { ++styles; });

  // A reload announces nothing.
  P->ReloadContent(false);
  EXPECT_TRUE(contexts.empty());
  EXPECT_TRUE(fonts.empty());
  EXPECT_EQ(styles, 0);

  // A picture at the caret.
  TCustomRVData& doc = P->rvTopicContent()->RichViewEdit().RVData();
  auto picture = std::make_unique<TXqvRVGraphicItemInfo>(QByteArray(), QStringLiteral("png"), TRVVAlign::rvvaBaseline);
  // Items are appended, so the new one is at ItemCount() - 1. The document has to be formatted
  // again before the caret can be placed at it.
  doc.AddItem(QString(), std::move(picture));
  P->rvTopicContent()->Format();
  Ed().SetCaretIn(doc, doc.ItemCount() - 1, 0);
  P->rvTopicContentSelect();
  ASSERT_EQ(contexts.size(), 1u);
  EXPECT_TRUE(contexts.back().FInPicture);
  EXPECT_FALSE(contexts.back().FInEquation);
  EXPECT_FALSE(contexts.back().FInTable);

  // The caret in a table cell.
  auto table = std::make_unique<TRVTableItemInfo>(1, 2);
  table->Cell(0, 0)->AddNL(QStringLiteral("cell"), 0, 0);
  table->Cell(0, 1)->AddNL(QStringLiteral("cell"), 0, 0);
  doc.AddItem(QString(), std::move(table));
  P->rvTopicContent()->Format();
  Ed().SetCaretIn(doc, doc.ItemCount() - 1, 0);
  // Opens row 0, column 1, the second cell of the one-row table, for editing; merely standing
  // beside the table is not being inside it.
  ASSERT_TRUE(Ed().EditCell(doc.ItemCount() - 1, 0, 1));
  P->rvTopicContentSelect();
  ASSERT_EQ(contexts.size(), 2u);
  EXPECT_TRUE(contexts.back().FInTable);
  EXPECT_FALSE(contexts.back().FInPicture);
  // Ends the cell editing, so that the caret can go back to the main document.
  Ed().LeaveCell();

  // The font at the caret, in points.
  Ed().SetCaretIn(doc, 0, doc.GetOffsBeforeItem(0));
  P->rvTopicContentCurTextStyleChanged();
  ASSERT_FALSE(fonts.empty());
  const TFontInfo& font = P->rvTopicContent()->RichViewEdit().Style().TextStyles[Ed().CurTextStyleNo()];
  EXPECT_EQ(fonts.back().first, font.FontName);
  // SizeDouble holds twice the size in points: 21 is announced as 10.5.
  EXPECT_DOUBLE_EQ(fonts.back().second, font.SizeDouble / 2.0);

  // A text style without template reports its paragraph's.
  TRVStyle& style = P->rvTopicContent()->RichViewEdit().Style();
  const int text = Ed().CurTextStyleNo(), para = Ed().CurParaStyleNo();
  // -1 means no template. 4242 is set on the paragraph alone, so it can only be reported by
  // falling back to the paragraph.
  style.TextStyles[text].StyleTemplateId = -1;
  style.ParaStyles[para].StyleTemplateId = 4242;
  P->UpdateCurrentStyleTemplate();
  EXPECT_EQ(Gui->CurrentStyleTemplateId(), 4242);

  Events->OnTopicEditorContextToolsChanged().Remove(c);
  Events->OnUICurrentEditorFontChanged().Remove(f);
  Events->OnDebugInspectCurrentStyle().Remove(s);
}

TEST_F(TopicEditorPage, AnAnchoredItemsHintNamesTheAnchorAndIsComposedOnce) {
  // The first topic starts with the sample's logo, a library picture.
  TCustomRVData& doc = P->rvTopicContent()->RichViewEdit().RVData();
  QString itemPart;
  P->rvTopicContentItemHint(doc, 0, itemPart);
  ASSERT_TRUE(itemPart.startsWith(QStringLiteral("Logo"))) << itemPart.toStdString();
  // The page remembers the last item it composed a hint for. Asking for item 1 in between makes
  // item 0 count as new, so its hint is built afresh.
  P->rvTopicContentItemHint(doc, 1, itemPart);  // another item in between
  P->rvTopicContentItemHint(doc, 0, itemPart);
  doc.SetCheckpointInfo(0, QString(), QStringLiteral("intro"), false);
  P->rvTopicContentItemHint(doc, 1, itemPart);
  QString hint;
  P->rvTopicContentItemHint(doc, 0, hint);
  P->rvTopicContentItemHint(doc, 1, itemPart);
  P->rvTopicContentItemHint(doc, 0, hint);
  EXPECT_TRUE(hint.endsWith(QStringLiteral("\r\nAnchor: intro"))) << hint.toStdString();
  EXPECT_TRUE(hint.startsWith(QStringLiteral("Logo")));
  // The same item: the hint is not composed again.
  const QString composed = hint;
  doc.SetCheckpointInfo(0, QString(), QStringLiteral("renamed"), false);
  // No other item was asked for since the renaming, so the remembered hint with the old anchor is
  // returned.
  P->rvTopicContentItemHint(doc, 0, hint);
  EXPECT_EQ(hint, composed);
  // Outside the document the hint stays as it was.
  hint = QStringLiteral("kept");
  // ItemCount() is one past the last valid index.
  P->rvTopicContentItemHint(doc, doc.ItemCount(), hint);
  EXPECT_EQ(hint, QStringLiteral("kept"));
}

TEST_F(TopicEditorPage, TheContextMenuGetsTheProgramsEntries) {
  QMenu menu;
  menu.addAction(QStringLiteral("Standard"));
  P->DoOnPopup(&menu);
  QStringList names;
  // Separators become "|". The plain "Standard" entry has no object name and therefore appears as
  // an empty string in the expected list.
  for (QAction* a : menu.actions()) names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
  EXPECT_EQ(names, (QStringList{QString(), "|", "actnAiAssistant", "|", "actnInsertCondition", "|",
                                "actnTopicAddToKeywords", "actnTopicConvertToSnippet", "|", "actnCut", "actnCopy",
                                "actnPaste"}));
  // A menu whose standard part holds the clipboard commands does not get
  // them twice.
  QMenu standard;
  standard.addAction(Gui->Action(QStringLiteral("actnCopy")));
  P->DoOnPopup(&standard);
  int copies = 0;
  // Adds 1 for each action with this name, as the comparison yields a bool.
  for (QAction* a : standard.actions()) copies += a->objectName() == QLatin1String("actnCopy");
  EXPECT_EQ(copies, 1);
  // The editor answers as the topic editor.
  QObject* editor = nullptr;
  // The answer comes back through the reference; editor starts as null, so the comparison fails if
  // nobody answers.
  Events->OnTopicEditorRvEditorNeeded().Invoke(editor);
  EXPECT_EQ(editor, P->rvTopicContent());
  EXPECT_EQ(XqvUI->GetTopicEditorObject(), P->rvTopicContent());
}

}  // namespace

namespace {

TEST_F(TopicEditorPage, SpellingSuggestionsStopAtNineWhenThereAreMoreThanTen) {
  if (!HaveDictionary(QStringLiteral("en_US"))) GTEST_SKIP() << "no en_US dictionary";
  ASSERT_TRUE(XqvDictionaries && XqvDictionaries->_SpellChecker());
  TXqvSpellChecker& checker = *XqvDictionaries->_SpellChecker();
  auto& d = checker.AddDictionary<TXqvHunspellDictionary>();
  d.SetDictionaryPath(HunspellFolder() + QStringLiteral("en_US.dic"));
  d.SetGrammarPath(HunspellFolder() + QStringLiteral("en_US.aff"));
  d.Activate();
  // Suggestions are compared below, so the dictionaries have to be loaded completely first.
  ASSERT_TRUE(checker.WaitForLoads());
  bool more = false, fewer = false;
  for (const char* word : {"ther", "ot", "recieve"}) {
    // The checker's full list is the yardstick, so the test does not depend on which suggestions
    // the installed dictionary gives.
    const QStringList all = checker.GetSuggestions(QLatin1String(word));
    QStringList shown;
    P->DoOnLiveSpellGetSuggestions(QLatin1String(word), shown);
    // Exactly ten suggestions are shown in full; from eleven on, only the first nine are.
    if (all.size() > 10) {
      more = true;
      EXPECT_EQ(shown, all.mid(0, 9)) << word;
    } else {
      fewer = true;
      EXPECT_EQ(shown, all) << word;
    }
  }
  // Guards the test itself: with another dictionary the words might all fall on one side of the
  // limit and leave the other branch unchecked.
  EXPECT_TRUE(more && fewer) << "the words no longer cover both cases";
  // Ignore all and add: the word passes at once.
  P->DoOnLiveSpellIgnoreAll(P->rvTopicContent(), QStringLiteral("ther"));
  // The word was ignored through the page, but the effect is read from the shared checker.
  EXPECT_TRUE(checker.IsValidWord(QStringLiteral("ther")));
}

}  // namespace

namespace {

TEST_F(TopicEditorPage, UnreadableContentIsShownReadOnlyAndNeverOverwritten) {
  const QString t = Topics[1];
  QBuffer garbage;
  // QBuffer::setData does nothing on an open buffer, so it comes before open.
  garbage.setData(QByteArray("this is no document"));
  garbage.open(QIODevice::ReadOnly);
  XqvTopics->SetTopicContent(t, &garbage);
  MakeCurrent(t);
  EXPECT_TRUE(P->lblUnreadableContent()->isVisibleTo(P));
  EXPECT_TRUE(P->lblUnreadableContent()->text().startsWith(QStringLiteral("The content of this topic could not be read.")));
  EXPECT_TRUE(P->rvTopicContent()->RichViewEdit().ReadOnly());
  // Even a forced save has to hold back, as the editor does not contain what is stored.
  P->SaveContent(true);
  std::unique_ptr<QBuffer> stored = XqvTopics->GetTopicContent(t);
  ASSERT_TRUE(stored);
  // Compared byte for byte: the content must survive although the page could not read it.
  EXPECT_EQ(stored->data(), QByteArray("this is no document"));
  // The next topic is editable again.
  MakeCurrent(Topics[2]);
  // The read-only state and the message belong to the loaded content and must not carry over to
  // the next topic.
  EXPECT_FALSE(P->rvTopicContent()->RichViewEdit().ReadOnly());
  EXPECT_FALSE(P->lblUnreadableContent()->isVisibleTo(P));
}

TEST_F(TopicEditorPage, ShowingPaintsTheDocumentInTheProgramsSkin) {
  TStandInMainForm main(Events);
  // The paper's corner, light in the light skin and dark in the dark one;
  // the document keeps its own colours either way.
  const auto corner = [this] {
    QWidget* view = P->rvTopicContent()->viewport();
    // Reads a pixel four in from the right and bottom edges. The mask drops the alpha byte: opaque
    // white 0xFFFFFFFF becomes 0xFFFFFF and opaque black 0xFF000000 becomes 0.
    return view->grab().toImage().pixel(view->width() - 4, view->height() - 4) & 0xFFFFFF;
  };
  const QByteArray stored = XqvTopics->GetTopicContent(Topics[0])->data();
  // Dark comes first, so the light round also shows that the page finds its way back.
  for (const bool dark : {true, false}) {
    // The skin changes while the page is hidden, so it is the next Show that has to pick it up.
    P->Hide();
    main.Dark = dark;
    P->Show();
    EXPECT_EQ(P->rvTopicContent()->DarkMode(), dark);
    EXPECT_EQ(corner(), dark ? 0u : 0xFFFFFFu) << dark;
  }
  // Showing the page in either skin must not write the display colours into the stored topic.
  EXPECT_EQ(XqvTopics->GetTopicContent(Topics[0])->data(), stored);
}

}  // namespace
