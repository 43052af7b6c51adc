// The assistant window offscreen: the conversation it starts, the entries
// it shows for each kind of message, the actions an answer offers in each
// situation, sending with Enter, failures, links, and the consent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QMimeData>
#include <QPushButton>

#include "AssistantFixture.h"
#include "XqvModalAnswers.h"
#include "Xqv.Cli.Dialog.AiAssistant.License.h"
#include "Xqv.Types.Uri.h"

using namespace aitest;

namespace {

// The roles keep the order of the messages. A request without "messages" gives an empty list, so a
// comparison fails instead of crashing.
QStringList Roles(const QJsonObject& aRequest) {
  QStringList roles;
  for (const QJsonValue& m : aRequest.value("messages").toArray()) roles << m.toObject().value("role").toString();
  return roles;
}
// An index past the end yields an empty string, because QJsonArray::at returns an undefined value
// there.
QString Content(const QJsonObject& aRequest, int anIndex) {
  return aRequest.value("messages").toArray().at(anIndex).toObject().value("content").toString();
}
QStringList Prefixes(const QStringList& aTags) {
  QStringList prefixes;
  for (const QString& t : aTags) prefixes << t.section(QStringLiteral("://"), 0, 0);
  return prefixes;
}

// Adds nothing to the fixture but the suite name; the consent stays given through the inherited
// LicenseAccepted().
class AssistantWindow : public TAssistantFixture {};

TEST_F(AssistantWindow, BlankContentStartsWithTheInstructionsOnly) {
  // Stored before the window is shown, since the conversation is expected to open with these
  // instructions as its system message.
  XqvProjectsMeta->SetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("AiInstructions"),
                                          QStringLiteral("Answer in French."));
  // Content made of blanks and line breaks counts as no selection, so neither an entry nor a first
  // user message comes from it.
  Window().ShowAssistant(QStringLiteral("  \n "));
  EXPECT_TRUE(Window().isVisible());
  EXPECT_TRUE(Window().windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(Window().HasInitialSelection());
  EXPECT_EQ(OutputText(), QString());
  TypeIntoInput(QStringLiteral("Hello"));
  // An ASSERT inside SendAndWait leaves just that helper. This wrapper ends the test as well, so
  // last() below isn't called on an empty list of requests.
  ASSERT_NO_FATAL_FAILURE(SendAndWait(TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("Bonjour")))));
  const QJsonObject request = Server.Requests.last().Json();
  EXPECT_EQ(Roles(request), (QStringList{"system", "user"}));
  EXPECT_EQ(Content(request, 0), QStringLiteral("Answer in French."));
  EXPECT_EQ(Content(request, 1).trimmed(), QStringLiteral("Hello"));
  EXPECT_EQ(OutputText(), QStringLiteral("You\nHello\nAssistant\nBonjour\n Copy"));
  // The input is empty and usable again.
  EXPECT_TRUE(Window().rvInput->isEnabled());
  EXPECT_TRUE(Window().rvInput->ShowsPlaceholder());
}

TEST_F(AssistantWindow, InitialContentIsTheFirstUserMessageAndOffersReplace) {
  // A normal topic has to be current, or the answer would offer no insertion.
  XqvUI->SetCurrentTopic(Alpha);
  Window().ShowAssistant(QStringLiteral("  The **old** sentence.  "));
  EXPECT_TRUE(Window().HasInitialSelection());
  EXPECT_EQ(OutputText(), QStringLiteral("Scrivane\nThe old sentence."));
  TypeIntoInput(QStringLiteral("Rewrite it"));
  ASSERT_NO_FATAL_FAILURE(SendAndWait(TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("The *new* one.")))));
  const QJsonObject request = Server.Requests.last().Json();
  // Two user messages in a row: the initial content first, then the typed request.
  EXPECT_EQ(Roles(request), (QStringList{"system", "user", "user"}));
  EXPECT_EQ(Content(request, 0), XqvDefaultAiInstructions());
  // The request carries the Markdown source with the outer blanks trimmed, while the output above
  // shows the same sentence without its asterisks.
  EXPECT_EQ(Content(request, 1), QStringLiteral("The **old** sentence."));
  EXPECT_EQ(Prefixes(LinkTags()), (QStringList{"copy", "insert", "overwrite"}));
  // The tag holds the answer itself after the scheme, still as Markdown, so following the link
  // needs no lookup in the conversation.
  EXPECT_EQ(LinkTags()[2], QStringLiteral("overwrite://The *new* one."));

  // Clearing starts again: no entries, and the next request has no old messages.
  Window().actnClearHistory->trigger();
  EXPECT_EQ(OutputText(), QString());
  TypeIntoInput(QStringLiteral("Again"));
  ASSERT_NO_FATAL_FAILURE(SendAndWait(TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("ok")))));
  // The single user message is "Again": clearing dropped the initial content along with the
  // earlier exchange.
  EXPECT_EQ(Roles(Server.Requests.last().Json()), (QStringList{"system", "user"}));
}

TEST_F(AssistantWindow, AnswersOfferCopyOnlyWhereNothingCanBeInserted) {
  const struct {
    const char* Name;
    QString Topic;
    bool Editor;
    QStringList Expected;
  } cases[] = {
      {"normal topic with an editor", Alpha, true, {"copy", "insert"}},
      {"project topic", XQV_PROJECT_TOPIC_ID, true, {"copy"}},
      {"empty topic", Empty, true, {"copy"}},
      {"no topic editor", Alpha, false, {"copy"}},
  };
  Window().ShowAssistant(QString());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // LinkTags() reads the whole conversation, so links left from the case before would add to
    // this one: the second case would see copy, insert, copy.
    Window().actnClearHistory->trigger();
    ASSERT_TRUE(XqvUI->SetCurrentTopic(c.Topic));
    // The fixture's handler reads this flag whenever the editor is asked for, so it must be set
    // before the answer arrives.
    OfferEditor = c.Editor;
    // Nothing was typed, yet a request must go out, because SendAndWait waits for a new one.
    ASSERT_NO_FATAL_FAILURE(SendAndWait(TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("Text")))));
    EXPECT_EQ(Prefixes(LinkTags()), c.Expected);
  }
}

TEST_F(AssistantWindow, InsertAndReplaceGoToTheTopicEditorAndCloseTheWindow) {
  TCustomRVData& d = TopicEditor.RichViewEdit().RVData();
  d.Clear();
  // Selection offsets in this item count from 1. Eleven characters precede "change that", so it
  // starts at 12, and its end at 23 lies just past the 22nd and last character.
  d.AddNL(QStringLiteral("Keep this, change that"), 0, 0);
  TopicEditor.Format();
  TRVEditor& editor = TopicEditor.Editor();
  // "change that" selected.
  editor.SetSelectionBounds(0, 12, 0, 23);
  Window().ShowAssistant(QStringLiteral("change that"));
  // Calls the link handler directly with a tag of the kind an answer carries, so no exchange with
  // the server is needed.
  Window().rvOutputJump(QStringLiteral("overwrite://amend **this**"));
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(XqvEditor->GetContentAsText(&TopicEditor).trimmed(), QStringLiteral("Keep this, amend this"));

  editor.SetSelectionBounds(0, 1, 0, 5);  // "Keep" selected: insertion goes after it
  Window().ShowAssistant(QString());
  Window().rvOutputJump(QStringLiteral("insert://, kept"));
  EXPECT_FALSE(Window().isVisible());
  EXPECT_TRUE(XqvEditor->GetContentAsText(&TopicEditor).startsWith(QStringLiteral("Keep, kept this")))
      << XqvEditor->GetContentAsText(&TopicEditor).toStdString();

  // Without an editor nothing changes, but the window closes all the same.
  OfferEditor = false;
  // Taken after both edits, so the comparison is with the text as they left it.
  const QString before = XqvEditor->GetContentAsText(&TopicEditor);
  Window().ShowAssistant(QString());
  Window().rvOutputJump(QStringLiteral("insert://more"));
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(XqvEditor->GetContentAsText(&TopicEditor), before);
}

TEST_F(AssistantWindow, CopyPutsTheAnswerOnTheClipboard) {
  Window().ShowAssistant(QString());
  Window().rvOutputJump(QStringLiteral("copy://A **bold** claim"));
  // Unlike insert and overwrite, copying leaves the window open.
  EXPECT_TRUE(Window().isVisible());
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // The plain text on the clipboard has lost the asterisks: the Markdown was rendered before it
  // was copied.
  EXPECT_EQ(data->text().trimmed(), QStringLiteral("A bold claim"));
}

TEST_F(AssistantWindow, BareAddressesBecomeLinks) {
  const struct {
    QString In, Out;
  } cases[] = {
      {"See https://example.com/a?b=1 now", "See [https://example.com/a?b=1](https://example.com/a?b=1) now"},
      {"[site](https://example.com)", "[site](https://example.com)"},
      {"<https://example.com>", "<https://example.com>"},
      {"(https://example.com)", "(https://example.com)"},
      {"Go to xqv-topic://ABC.", "Go to [xqv-topic://ABC.](xqv-topic://ABC.)"},
      {"no address here", "no address here"},
  };
  for (const auto& c : cases) EXPECT_EQ(TwinAiAssistant::LinkBareAddresses(c.In), c.Out) << c.In.toStdString();
  // Shown as a link.
  Window().ShowAssistant(QString());
  ASSERT_NO_FATAL_FAILURE(
      SendAndWait(TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("Read https://example.com today")))));
  // The tag is the kind, the address and a third field, separated by commas; that field is empty
  // here, hence the comma at the end.
  EXPECT_TRUE(LinkTags().contains(QStringLiteral("urltopic,https://example.com,"))) << LinkTags().join('|').toStdString();
}

TEST_F(AssistantWindow, LinksOfAnswersGetTagsByTheirKind) {
  ASSERT_TRUE(XqvUI->SetCurrentTopic(Alpha));
  // A bare fragment is resolved against the current topic, which is why one is selected first.
  EXPECT_EQ(Window().rvOutputReadHyperlink(QStringLiteral("#part"), QString()),
            QStringLiteral("topiclink,%1,part").arg(XqvTopics->GetCurrentTopic()));
  // The second argument ends up as the third field of the tag.
  EXPECT_EQ(Window().rvOutputReadHyperlink(QStringLiteral("https://example.com"), QStringLiteral("x")),
            QStringLiteral("urltopic,https://example.com,x"));
  TXqvUriTopic topic;
  ASSERT_TRUE(topic.Parse(QStringLiteral("xqv-topic://") + Alpha));
  // The expected tag comes from the URI type's own conversion, so the test doesn't spell out that
  // format.
  EXPECT_EQ(Window().rvOutputReadHyperlink(QStringLiteral("xqv-topic://") + Alpha, QString()), topic.ToString_XqvV7());
  // Following a topic link selects the topic.
  ASSERT_TRUE(XqvUI->SetCurrentTopic(Empty));
  // Another topic was made current just before, so finding Alpha selected afterwards can only come
  // from this jump.
  Window().rvOutputJump(topic.ToString_XqvV7());
  EXPECT_EQ(XqvUI->GetCurrentTopic(), Alpha);
}

TEST_F(AssistantWindow, EnterSendsAndShiftEnterBreaksTheLine) {
  Window().ShowAssistant(QString());
  TypeIntoInput(QStringLiteral("first line"));
  QTest::keyClick(Window().rvInput, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(Window().rvInput, QStringLiteral("second line"));
  EXPECT_TRUE(Server.Requests.isEmpty());
  EXPECT_EQ(XqvEditor->GetContentAsText(Window().rvInput).count(QLatin1String("line")), 2);
  // Queued before the key press that starts the request. SendAndWait won't do here, as it triggers
  // the action instead of pressing Enter.
  Server.Replies << TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("ok")));
  QTest::keyClick(Window().rvInput, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Server.Requests.isEmpty() && !Window().IsBusy(); }, 10000));
  // Index 0 is the system message, so the typed text is at index 1.
  const QString sent = Content(Server.Requests.last().Json(), 1);
  EXPECT_TRUE(sent.contains(QStringLiteral("first line")) && sent.contains(QStringLiteral("second line")))
      << sent.toStdString();
  EXPECT_NE(sent.indexOf(QLatin1Char('\n')), -1);
}

TEST_F(AssistantWindow, AFailureShowsAnErrorEntryAndGivesTheInputBack) {
  Window().ShowAssistant(QString());
  TypeIntoInput(QStringLiteral("Hello"));
  // Queued by hand instead of through SendAndWait, because the state between sending and the
  // answer has to be checked too.
  Server.Replies << TXqvFakeChatServer::Reply(500, R"({"error":{"message":"The server had an error"}})",
                                              "Internal Server Error");
  Window().actnSendMessage->trigger();
  // Checked before the wait below runs the event loop; once the failure has been handled, both
  // controls are enabled again.
  EXPECT_FALSE(Window().rvInput->isEnabled());
  EXPECT_FALSE(Window().btnSendMessage->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Window().rvInput->isEnabled(); }, 10000));
  // The entry joins the status code, the reason phrase and the message found in the error object
  // of the JSON body.
  EXPECT_TRUE(OutputText().endsWith(
      QStringLiteral("Error\nThe AI service answered HTTP 500 Internal Server Error: The server had an error")))
      << OutputText().toStdString();
  EXPECT_TRUE(Window().btnSendMessage->isEnabled());
  // An error entry offers no copy, insert or overwrite link.
  EXPECT_TRUE(LinkTags().isEmpty());
}

namespace {

// An answer that asks for one tool.
QByteArray ToolCallAnswer() {
  return QJsonDocument(QJsonObject{
      {"id", "r1"},
      {"choices", QJsonArray{QJsonObject{
                      {"finish_reason", "tool_calls"},
                      {"message", QJsonObject{{"role", "assistant"},
                                              {"tool_calls", QJsonArray{QJsonObject{
                                                                 {"id", "c1"},
                                                                 {"type", "function"},
                                                                 {"function", QJsonObject{{"name", "get_project_info"},
                                                                                          {"arguments", "{}"}}}}}}}}}}}})
      .toJson();
}

}  // namespace

TEST_F(AssistantWindow, AHiddenWindowRunsNoToolAndSendsNoFurtherRound) {
  // Shown: the tool runs and its result goes back; hidden while the answer
  // is on its way: neither.
  for (const bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hidden" : "shown");
    // Both passes share one fixture, so the recorded calls and requests must start from zero each
    // time.
    Tools->Calls.clear();
    Server.Requests.clear();
    Window().ShowAssistant(QString());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    // The first reply asks for the tool and the second answers the round that brings its result.
    // In the hidden pass the second is never fetched.
    Server.Replies << TXqvFakeChatServer::Reply(200, ToolCallAnswer())
                   << TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("Done.")));
    Window().actnSendMessage->trigger();
    // Closed right after sending, before the test waits for the answer, so the tool request meets
    // a window that is already hidden.
    if (hide) Window().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Server.Requests.isEmpty() && !Window().IsBusy(); }, 10000));
    // Leaves time for a tool run or second request that must not happen; checking at once could
    // miss a late one. In the shown pass it lets the second round finish.
    QTest::qWait(300);
    EXPECT_EQ(Tools->Calls, hide ? QStringList() : QStringList{QStringLiteral("get_project_info")});
    EXPECT_EQ(Server.Requests.size(), hide ? 1 : 2);
    Server.Replies.clear();
    Window().hide();
  }
}

TEST_F(AssistantWindow, ToolCallsShowAsToolEntries) {
  Window().ShowAssistant(QString());
  const QByteArray calling = QJsonDocument(QJsonObject{
      {"id", "r1"},
      {"choices", QJsonArray{QJsonObject{
                      {"finish_reason", "tool_calls"},
                      {"message", QJsonObject{{"role", "assistant"},
                                              {"tool_calls", QJsonArray{QJsonObject{
                                                                 {"id", "c1"},
                                                                 {"type", "function"},
                                                                 {"function", QJsonObject{{"name", "get_project_info"},
                                                                                          {"arguments", "{}"}}}}}}}}}}}})
                                 .toJson();
  // Goes into the queue ahead of the final answer, which SendAndWait appends itself.
  Server.Replies << TXqvFakeChatServer::Reply(200, calling);
  ASSERT_NO_FATAL_FAILURE(SendAndWait(TXqvFakeChatServer::Reply(200, XqvChatAnswer(QStringLiteral("Done.")))));
  // SendAndWait is content with one new request, so the second round, which carries the tool
  // result, is awaited separately.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Requests.size() == 2 && !Window().IsBusy(); }, 10000));
  QTest::qWait(50);
  EXPECT_TRUE(OutputText().endsWith(QStringLiteral("Tool\nget_project_info\nAssistant\nDone.\n Copy")))
      << OutputText().toStdString();
}

class AssistantWindowWithoutConsent : public TAssistantFixture {
 protected:
  // Takes effect because SetUp() calls it, not a constructor: the derived object is complete by
  // then, and the stored consent becomes false.
  bool LicenseAccepted() const override { return false; }
};

TEST_F(AssistantWindowWithoutConsent, ADeclinedConsentClosesTheWindow) {
  // Must exist before ShowAssistant, which brings up the consent dialog. If another widget
  // arrives, the assertion leaves the lambda before the null pointer is used.
  xqvtest::TModalAnswers answers({[](QWidget* w) {
    auto* d = dynamic_cast<TwinDialogAiAssistantLicense*>(w);
    ASSERT_NE(d, nullptr);
    d->brnCancel->click();
  }});
  Window().ShowAssistant(QString());
  // Polls for up to five seconds, so the window need not be hidden yet when ShowAssistant returns.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Window().isVisible(); }, 5000));
}

}  // namespace
