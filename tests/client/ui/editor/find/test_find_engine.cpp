// The searches of the find and replace window over a project's topics:
// text and regular expressions with their options, library items,
// hyperlinks, Find All and Replace All in one topic and in every topic (the
// stored contents read back through the content API and sqlite3), and Find
// Next and Replace in the topic editor.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>

#include "FindFixture.h"
#include "Xqv.Cli.Forms.FindAndReplace.Search.h"
#include "Xqv.Cli.Forms.FindAndReplace.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.RichText.Linear.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_Projects.h"

using namespace findtest;

namespace {

// Linear starts (and lengths) of a list of results.
QList<QPair<int, int>> Spans(const TXqvFindResultList& aResults) {
  // Pairing start and length lets one comparison check the number, order and position of the
  // results.
  QList<QPair<int, int>> out;
  for (const auto& r : aResults) out.append({r->SelStart, r->SelLength});
  return out;
}

// The current tab decides which criteria a search uses, so both helpers switch the tab before they
// fill its box. They leave the option check boxes alone, so an option set for one search also
// holds for the next.
class FindEngineTest : public TFindWindowFixture {
 protected:
  void FindText(const QString& aText) {
    W->pcFind->setCurrentWidget(W->tabFindText);
    W->edFindText->setPlainText(aText);
  }
  void FindRegEx(const QString& aPattern) {
    W->pcFind->setCurrentWidget(W->tabFindRegularExpression);
    W->edFindRegEx->setPlainText(aPattern);
  }
};

}  // namespace

TEST_F(FindEngineTest, TextAndRegularExpressionsFindTheOccurrencesTheirOptionsAllow) {
  // Linear text: "The cat sat. Cat naps." 0..22, a break, "scattered CAT" 23..36.
  const QString topic =
      AddTextTopic(QStringLiteral("Cats"), {QStringLiteral("The cat sat. Cat naps."), QStringLiteral("scattered CAT")});
  struct TCase {
    const char* Name;
    bool RegEx;
    QString Pattern;
    bool MatchCase, WholeWord, Forward;
    QList<QPair<int, int>> Expected;
  };
  // The break counts as one position. "naps." starts at 17 and ends before 22, the break is 22 and
  // "scat" follows at 23, so the match over two paragraphs is 10 long. "^" also matches after the
  // break: "^[a-z]+" with case skips "The" and finds "scattered" at 23. Clearing the forward
  // option does not reverse the list.
  const QList<TCase> cases = {
      {"plain", false, "cat", false, false, true, {{4, 3}, {13, 3}, {24, 3}, {33, 3}}},
      {"match case", false, "cat", true, false, true, {{4, 3}, {24, 3}}},
      {"whole word", false, "cat", false, true, true, {{4, 3}, {13, 3}, {33, 3}}},
      {"whole word and case", false, "cat", true, true, true, {{4, 3}}},
      {"search forward cleared", false, "cat", false, false, false, {{4, 3}, {13, 3}, {24, 3}, {33, 3}}},
      {"two paragraphs", false, "naps.\nscat", false, false, true, {{17, 10}}},
      {"regex caseless", true, "c.t", false, false, true, {{4, 3}, {13, 3}, {24, 3}, {33, 3}}},
      {"regex multi-line anchor, case", true, "^[a-z]+", true, false, true, {{23, 9}}},
      {"regex alternatives", true, "^the|naps", false, false, true, {{0, 3}, {17, 4}}},
      {"regex matching only the empty string", true, "x*", false, false, true, {}},
      {"regex up to the last character", true, "[A-Z]", true, false, true, {{0, 1}, {13, 1}, {33, 1}, {34, 1}, {35, 1}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.RegEx ? FindRegEx(c.Pattern) : FindText(c.Pattern);
    // All three options are set in each round, because the check boxes keep the state of the case
    // before.
    W->cbMatchCase->setChecked(c.MatchCase);
    W->cbMatchWord->setChecked(c.WholeWord);
    W->cbSearchForward->setChecked(c.Forward);
    EXPECT_EQ(Spans(W->FindInTopic(topic, false, true)), c.Expected);
  }
  // Each result names the topic, and the caret's line and column after the
  // occurrence was selected.
  FindText(QStringLiteral("cat"));
  // The last case left this option on. With it only two of the four occurrences would be found.
  W->cbMatchCase->setChecked(false);
  W->cbMatchWord->setChecked(false);
  const TXqvFindResultList results = W->FindInTopic(topic, false, true);
  // Fatal, because results up to index 3 are read below.
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[1]->NodeId, topic);
  EXPECT_EQ(results[1]->NodeCaption, QStringLiteral("Cats"));
  EXPECT_EQ(QPair(results[1]->SelLine, results[1]->SelColumn), QPair(1, 17));
  EXPECT_EQ(QPair(results[3]->SelLine, results[3]->SelColumn), QPair(2, 14));
}

TEST_F(FindEngineTest, OccurrencesInTableCellsAreSelectedInTheirCellAndNeverAcrossTwoCells) {
  // The id is in capitals here and in small letters in the document, so only a comparison without
  // case finds it.
  const QString pic = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  const QString topic = AddTopic(QStringLiteral("Table"), [&](TCustomRichViewEdit& e) {
    Para(e.RVData(), QStringLiteral("Intro"));
    Table(e.RVData(), {QStringLiteral("red fox"), QStringLiteral("fox red"), QStringLiteral("pic:") + pic.toLower()});
  });
  FindText(QStringLiteral("fox"));
  EXPECT_EQ(W->FindInTopic(topic, false, true).size(), 2u);
  // "fox", the end of the first cell, the start of the second, "fox".
  FindRegEx(QStringLiteral("fox\\nfox"));
  // If the texts of the cells were joined with line breaks, this pattern would match between the
  // first two cells.
  EXPECT_TRUE(W->FindInTopic(topic, false, true).empty());

  // The library item (its id compared without regard to case) inside the
  // third cell, in an editor of the test's own.
  auto* model = static_cast<QStandardItemModel*>(W->tvFindLibraryItems->SourceModel());
  // The row is put straight into the tree's source model, so no library item has to exist in the
  // project. The second column holds the id that is searched for.
  model->appendRow(
      {new QStandardItem(QStringLiteral("Logo")), new QStandardItem(pic), new QStandardItem(QStringLiteral("1"))});
  W->pcFind->setCurrentWidget(W->tabFindLibraryItem);
  W->tvFindLibraryItems->SelectSourceIndex(model->index(0, 0));
  W->rbEntireProject->setChecked(true);
  ASSERT_TRUE(W->ValidateSearchSettings());
  QObject* editor = XqvEditor->CreateTemporaryEditor();
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(editor);
  XqvEditor->SetContent(editor, XqvTopics->GetTopicContent(topic).get());
  edit->Format();
  // The search goes on from the caret, so it is put at the start of the document.
  edit->SetLinearCaretPos(0);
  ASSERT_TRUE(W->SearchInEditor(*edit, W->SearchOptions()));
  // The selection lies in the data of a table cell and not in the document's root data.
  EXPECT_NE(&edit->Editor().GetChosenData(), &edit->RVData());
  EXPECT_EQ(edit->Editor().GetCurrentItem()->ItemText, pic.toLower());
  // The second search starts from the picture just selected and must not report it again.
  EXPECT_FALSE(W->SearchInEditor(*edit, W->SearchOptions()));
  XqvEditor->DestroyTemporaryEditor(editor);
  EXPECT_EQ(W->FindInTopic(topic, false, true).size(), 1u);
}

TEST_F(FindEngineTest, HyperlinkCriteriaMatchTheLinksTheyDescribe) {
  // The cases tell the links apart by the length of their text: topic 5, web 3, mail 4, relative
  // 8, absolute 8, counter 7. The plain text before and after them must not be counted.
  const QString topic = AddTopic(QStringLiteral("Links"), [&](TCustomRichViewEdit& e) {
    Para(e.RVData(), QStringLiteral("Links:"));
    Link(e, QStringLiteral("topic"), TXqvHyperlinkKind::xlkTopic, QStringLiteral("T1"), QStringLiteral("a1"));
    Link(e, QStringLiteral("web"), TXqvHyperlinkKind::xlkInternetMail, QStringLiteral("http://x.org"),
         QStringLiteral("blank"));
    Link(e, QStringLiteral("mail"), TXqvHyperlinkKind::xlkInternetMail, QStringLiteral("MAILTO:me@x.org"));
    Link(e, QStringLiteral("relative"), TXqvHyperlinkKind::xlkFile, QStringLiteral("a.pdf"),
         QStringLiteral("relative"));
    Link(e, QStringLiteral("absolute"), TXqvHyperlinkKind::xlkFile, QStringLiteral("b.pdf"));
    Link(e, QStringLiteral("counter"), TXqvHyperlinkKind::xlkCounter, QStringLiteral("C1"));
    Para(e.RVData(), QStringLiteral(" end"), 0, {}, true);
  });
  W->pcFind->setCurrentWidget(W->tabFindHyperlink);
  struct TCase {
    const char* Name;
    std::function<void()> Set;
    QList<int> Lengths;  // of the link texts found, in order
  };
  // A negative kind becomes an invalid QVariant, which leaves the kind undefined.
  const auto kind = [this](int aKind) { W->edHyperlinkKind->SetValue(aKind < 0 ? QVariant() : QVariant(aKind)); };
  // The loop does not reset the window between cases, so their order matters: "relative path
  // untouched" has to run before the case that sets that value to false. Web and mail links share
  // one kind in the document, so kind 2 without an address finds both, while kind 3 finds only the
  // one that starts with "MAILTO:".
  const QList<TCase> cases = {
      {"no kind: every link", [&] { kind(-1); }, {5, 3, 4, 8, 8, 7}},
      {"e-mail without address or subject", [&] { kind(3); }, {4}},
      {"internet without an address also finds e-mail", [&] { kind(2); }, {3, 4}},
      {"internet address",
       [&] {
         kind(2);
         W->edHyperlinkInternetUrl->SetValue(QStringLiteral("http://x.org"));
       },
       {3}},
      {"file, relative path untouched", [&] { kind(4); }, {8, 8}},
      {"file, relative path cleared",
       [&] {
         kind(4);
         W->edHyperlinkFileRelativePath->SetValue(false);
       },
       {8}},
      {"topic and anchor",
       [&] {
         kind(0);
         W->SetHyperlinkTopic(QStringLiteral("T1"), QStringLiteral("T"));
         W->edHyperlinkTopicAnchor->SetValue(QStringLiteral("a1"));
       },
       {5}},
      {"topic with another anchor",
       [&] {
         kind(0);
         W->edHyperlinkTopicAnchor->SetValue(QStringLiteral("zz"));
       },
       {}},
      {"counter",
       [&] {
         kind(5);
         W->edHyperlinkCounterId->SetValue(QStringLiteral("C1"));
       },
       {7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Set();
    QList<int> lengths;
    for (const auto& r : W->FindInTopic(topic, false, true)) lengths.append(r->SelLength);
    EXPECT_EQ(lengths, c.Lengths);
  }
}

TEST_F(FindEngineTest, ReplaceAllOverTheProjectStoresTheChangedTopicsOnlyAndTheResultsAreListed) {
  // With case matched, only this topic holds "cat". B has no such word and C has it with a
  // capital, so both must stay as they are.
  const QString a =
      AddTextTopic(QStringLiteral("A"), {QStringLiteral("One cat, two cat"), QStringLiteral("and a cat.")});
  const QString b = AddTextTopic(QStringLiteral("B"), {QStringLiteral("A dog only.")});
  const QString c = AddTextTopic(QStringLiteral("C"), {QStringLiteral("Cat in capitals.")});
  XqvProjects->SaveProject();
  // As hex each content is plain text on one line, and the fixed order lets the rows of two
  // readings be compared by index.
  const QString sql = QStringLiteral("SELECT idtopics || ':' || hex(content) FROM topicscontent ORDER BY idtopics");
  // The project is saved and closed before the file is read, so the rows show what is stored on
  // disk.
  XqvProjects->CloseProject();
  const QStringList before = Sqlite(Project, sql).split(QLatin1Char('\n'));
  // The searches below work on the open project, so it is opened again after the reading.
  ASSERT_FALSE(XqvProjects->OpenProject(Project, false).isEmpty());
  const QByteArray bBefore = StoredBytes(b);

  FindText(QStringLiteral("cat"));
  W->cbMatchCase->setChecked(true);
  W->edReplace->setPlainText(QStringLiteral("x"));
  W->rbEntireProject->setChecked(true);
  // The three words first stand at 4, 13 and 23. Each replacement of "cat" by "x" takes away two
  // characters, so the second is met at 13 - 2 = 11 and the third at 23 - 4 = 19.
  const TXqvFindResultList results = W->FindInProject(true);
  // Where each occurrence stood when it was found: the replacements before
  // it moved it.
  EXPECT_EQ(Spans(results), (QList<QPair<int, int>>{{4, 3}, {11, 3}, {19, 3}}));
  for (const auto& r : results) EXPECT_EQ(r->NodeId, a);
  EXPECT_EQ(StoredText(a), QStringLiteral("One x, two x|and a x."));
  EXPECT_EQ(StoredText(c), QStringLiteral("Cat in capitals."));
  EXPECT_EQ(StoredBytes(b), bBefore);
  EXPECT_EQ(W->LengthySearchCount(), 0);
  // isVisibleTo asks whether the bar would show if the window did. isVisible would be false for
  // any child of a window that is not shown.
  EXPECT_FALSE(W->lytPbProgress->isVisibleTo(W.get()));

  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QStringList after = Sqlite(Project, sql).split(QLatin1Char('\n'));
  // Fatal, because the loop reads both lists with the same index.
  ASSERT_EQ(after.size(), before.size());
  for (int i = 0; i < after.size(); ++i) {
    // The id ends at the first colon, and the hex digits after it contain none.
    const QString id = after[i].section(QLatin1Char(':'), 0, 0);
    SCOPED_TRACE(id.toStdString());
    if (id == a)
      EXPECT_NE(after[i], before[i]);
    else
      EXPECT_EQ(after[i], before[i]);
  }
}

TEST_F(FindEngineTest, ABadRegularExpressionEndsTheSearchWithTheCompilersMessage) {
  const QString topic = AddTextTopic(QStringLiteral("T"), {QStringLiteral("abc")});
  // The search is started through the window's action and not with a topic id, so a current topic
  // is set first.
  ASSERT_TRUE(XqvUI->SetCurrentTopic(topic));
  FindRegEx(QStringLiteral("(ab"));
  // The answer is queued before the action runs, because the message appears while trigger is
  // still at work.
  Dialogs->Then({mrOk});
  W->actnFindAll->trigger();
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  EXPECT_TRUE(Dialogs->Last().Text.contains(QStringLiteral("missing closing parenthesis")))
      << Dialogs->Last().Text.toStdString();
  // The count of running searches must come back to 0 after an error as well, not only after a
  // search that ran to its end.
  EXPECT_EQ(W->LengthySearchCount(), 0);
}

TEST_F(FindEngineTest, FindNextAndReplaceWorkInTheTopicEditor) {
  const QString topic =
      AddTextTopic(QStringLiteral("Cats"), {QStringLiteral("The cat sat. Cat naps."), QStringLiteral("scattered CAT")});
  // The lines below use E, so a failure in ShowEditor has to end the test here.
  ASSERT_NO_FATAL_FAILURE(ShowEditor());
  TCustomRichViewEdit& edit = E->RichViewEdit();
  XqvEditor->SetContent(&edit, XqvTopics->GetTopicContent(topic).get());
  E->Format();
  // The window asks for the topic's editor through this event. The handler answers with the editor
  // that was filled by hand above.
  Events->OnTopicEditorRvEditorNeeded().Add([&](QObject*& anEditor) { anEditor = &edit; });
  ASSERT_TRUE(XqvUI->SetCurrentTopic(topic));
  FindText(QStringLiteral("cat"));
  // Whole words only, so the "cat" inside "scattered" is passed over in the searches below.
  W->cbMatchWord->setChecked(true);
  const auto selection = [&] {
    int s = 0, l = 0;
    edit.GetLinearSelection(s, l);
    return QPair(s, l);
  };
  edit.SetLinearCaretPos(0);
  ASSERT_TRUE(W->FindNextInCurrentTopic(W->SearchOptions(), false));
  EXPECT_EQ(selection(), QPair(4, 3));
  // No caret is set in between: the search goes on behind the selected occurrence at 4 and reaches
  // the one at 13.
  ASSERT_TRUE(W->FindNextInCurrentTopic(W->SearchOptions(), false));
  EXPECT_EQ(selection(), QPair(13, 3));

  // Replace takes whatever is selected, then finds the next occurrence.
  edit.SetLinearSelection(0, 3);
  W->edReplace->setPlainText(QStringLiteral("A"));
  // The selected "The" is no occurrence, yet it becomes "A". The text is then two characters
  // shorter, so the next "cat" is at 4 - 2 = 2.
  ASSERT_TRUE(W->FindNextInCurrentTopic(W->SearchOptions(), true));
  EXPECT_TRUE(edit.RVData().GetPlainText().startsWith(QStringLiteral("A cat sat.")));
  EXPECT_EQ(selection(), QPair(2, 3));

  // Upward from the end: the last occurrence first.
  W->cbSearchForward->setChecked(false);
  edit.SetLinearCaretPos(RVLinearLength(edit.RVData()));
  ASSERT_TRUE(W->FindNextInCurrentTopic(W->SearchOptions(), false));
  // The last word stood at 33 before the replacement took two characters away.
  EXPECT_EQ(selection(), QPair(31, 3));

  // Nothing more: the end-of-search message.
  W->cbSearchForward->setChecked(true);
  // No word follows the caret here, and the search does not start again from the top, so the
  // message appears.
  edit.SetLinearCaretPos(RVLinearLength(edit.RVData()));
  Dialogs->Then({mrOk});
  W->actnFindNext->trigger();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Scrivane has finished searching the project."));
  EXPECT_EQ(Dialogs->Last().DlgType, mtInformation);
}

TEST_F(FindEngineTest, FontAndParagraphCriteriaCompareOnlyTheDefinedProperties) {
  const QString topic = AddTopic(QStringLiteral("Styles"), [&](TCustomRichViewEdit& e) {
    TFontInfo bold = e.Style().TextStyles[0];
    bold.Style |= fsBold;
    // The font name differs from the default too, so the bold items are found only if the search
    // leaves the name out of the comparison.
    bold.FontName = QStringLiteral("Courier New");
    const int boldNo = e.Style().TextStyles.Add(bold);
    TParaInfo centred = e.Style().ParaStyles[0];
    centred.Alignment = TRVAlignment::rvaCenter;
    const int centredNo = e.Style().ParaStyles.Add(centred);
    Para(e.RVData(), QStringLiteral("plain"));
    Para(e.RVData(), QStringLiteral("bold"), boldNo);
    // The Para helper uses paragraph style 0, so centred items are added directly with their style
    // number.
    e.RVData().AddNL(QStringLiteral("centred"), 0, centredNo);
    e.RVData().AddNL(QStringLiteral("both"), boldNo, centredNo);
  });
  W->pcFind->setCurrentWidget(W->tabFindStyle);
  W->rbFontAndParagraph->setChecked(true);
  auto& info = W->StyleFindReplaceInfo();
  // The criteria are written straight into the window's data. They stay set to the end of the
  // test, and the two check boxes alone decide which of them count.
  info.FontInfo = std::make_unique<TRVStyleTemplate>();
  info.FontInfo->TextStyle.Style = fsBold;  // the font name is not defined: any name
  // The set of valid properties names what is compared. Other fields of the template may hold
  // values without taking part.
  info.FontInfo->ValidTextProperties = RVProp(rvfiBold);
  info.ParaInfo = std::make_unique<TRVStyleTemplate>();
  info.ParaInfo->ParaStyle.Alignment = TRVAlignment::rvaCenter;
  info.ParaInfo->ValidParaProperties = RVProp(rvpiAlignment);
  const auto found = [&] {
    QList<int> lengths;
    for (const auto& r : W->FindInTopic(topic, false, true)) lengths.append(r->SelLength);
    return lengths;
  };
  W->cbFindFont->setChecked(true);
  EXPECT_EQ(found(), (QList<int>{4, 4}));  // "bold", "both"
  W->cbFindParagraph->setChecked(true);
  // With both boxes checked an item must meet both criteria. "bold" drops out because its
  // paragraph is not centred, and "centred" because its font is not bold.
  EXPECT_EQ(found(), (QList<int>{4}));  // "both"
  W->cbFindFont->setChecked(false);
  EXPECT_EQ(found(), (QList<int>{7, 4}));  // "centred", "both"
}

TEST_F(FindEngineTest, FindNextOverTheProjectMovesThroughTheNormalTopicsUntilTheLast) {
  const QString a = AddTextTopic(QStringLiteral("A"), {QStringLiteral("a cat")});
  const QString empty = AddTextTopic(QStringLiteral("Empty"), {QStringLiteral("cat in an empty topic")});
  // The text of this topic does match, so only its kind can make the search pass it over.
  XqvTopics->SetTopicKind(empty, 1);
  AddTextTopic(QStringLiteral("C"), {QStringLiteral("no match")});
  const QString d = AddTextTopic(QStringLiteral("D"), {QStringLiteral("cat again")});
  ASSERT_NO_FATAL_FAILURE(ShowEditor());
  // The topic editor page as the search sees it: it shows the current topic.
  QString shown;
  Events->OnTopicEditorRvEditorNeeded().Add([&](QObject*& anEditor) {
    const QString current = XqvUI->GetCurrentTopic();
    // The content is loaded only when the current topic has changed. Loading it at each request
    // would drop the selection from which the next search goes on.
    if (current != shown) {
      shown = current;
      XqvEditor->SetContent(&E->RichViewEdit(), XqvTopics->GetTopicContent(current).get());
      E->Format();
    }
    anEditor = &E->RichViewEdit();
  });
  ASSERT_TRUE(XqvUI->SetCurrentTopic(a));
  W->pcFind->setCurrentWidget(W->tabFindText);
  W->edFindText->setPlainText(QStringLiteral("cat"));
  W->rbEntireProject->setChecked(true);
  const auto selection = [&] {
    int s = 0, l = 0;
    E->RichViewEdit().GetLinearSelection(s, l);
    return QPair(s, l);
  };
  W->actnFindNext->trigger();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), a);
  EXPECT_EQ(selection(), QPair(2, 3));
  // A has no second occurrence, so this step leaves it, passes the topic of kind 1 and the one
  // without a match, and selects the word at the start of D.
  W->actnFindNext->trigger();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), d);
  EXPECT_EQ(selection(), QPair(0, 3));
  EXPECT_EQ(W->LengthySearchCount(), 0);
  Dialogs->Then({mrOk});
  W->actnFindNext->trigger();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Scrivane has finished searching the project."));
  // The search ends at the last topic: it neither returns to A nor changes the current topic.
  EXPECT_EQ(XqvUI->GetCurrentTopic(), d);
}

TEST_F(FindEngineTest, EscapeDuringAProjectWideFindAllStopsBeforeTheNextTopicAndKeepsTheResults) {
  const QString a = AddTextTopic(QStringLiteral("A"), {QStringLiteral("cat and cat")});
  AddTextTopic(QStringLiteral("B"), {QStringLiteral("cat")});
  W->pcFind->setCurrentWidget(W->tabFindText);
  W->edFindText->setPlainText(QStringLiteral("cat"));
  W->rbEntireProject->setChecked(true);
  bool disabledMeanwhile = false;
  QString closeCaption;
  // The signal arrives while FindInProject is still running, which lets the test look at the
  // window and press a key in the middle of the search.
  QObject::connect(W->pbProgress, &QProgressBar::valueChanged, W.get(), [&](int aValue) {
    // At value 1 the first topic has been searched and the second has not, as the results below
    // show.
    if (aValue != 1) return;
    disabledMeanwhile = !W->actnFindAll->isEnabled() && !W->actnFindNext->isEnabled();
    closeCaption = W->actnClose->text();
    QTest::keyClick(W.get(), Qt::Key_Escape);
  });
  const TXqvFindResultList results = W->FindInProject(false);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_EQ(closeCaption, QStringLiteral("Abort"));
  // Both occurrences in A are kept. A third result would mean that B was searched after Escape.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1]->NodeId, a);
  // An aborted search must also leave the window as it was before: count at 0, actions enabled,
  // and the button's own caption back.
  EXPECT_EQ(W->LengthySearchCount(), 0);
  EXPECT_TRUE(W->actnFindAll->isEnabled());
  EXPECT_EQ(W->actnClose->text(), QStringLiteral("Close"));
}

TEST_F(FindEngineTest, AStyleNameFindsTheItemsOfItsTemplateByTextOrParagraph) {
  // The project's style templates, which every editor of the program takes.
  TRVStyleTemplateCollection& project = Core->RVStyleTemplates().Style.StyleTemplates;
  TRVStyleTemplate quote;
  quote.Name = QStringLiteral("Quote");
  project.Add(quote);
  TRVStyleTemplate code;
  code.Name = QStringLiteral("Code");
  code.Kind = TRVStyleTemplateKind::rvstkText;
  project.Add(code);
  // The hook is shared by the whole program. This object keeps the old value and puts it back when
  // the test is left, even by a failed ASSERT, so later tests do not meet a hook that refers to
  // this test's collection.
  struct THook {
    std::function<const TRVStyleTemplateCollection*()> Before = XqvEditorStyleTemplatesHook();
    ~THook() { XqvEditorStyleTemplatesHook() = Before; }
  } hook;
  XqvEditorStyleTemplatesHook() = [&project] { return &project; };
  const QString topic = AddTopic(QStringLiteral("Styled"), [&](TCustomRichViewEdit& e) {
    TRVStyle& st = e.Style();
    // A failed ASSERT leaves only this lambda. It guards the lookups below, which use the index
    // without another check.
    ASSERT_GE(st.StyleTemplates.FindByName(QStringLiteral("Quote")), 0);
    TParaInfo quoted = st.ParaStyles[0];
    // The id is read from the editor's own collection by name, not from the local template that
    // was added to the project.
    quoted.StyleTemplateId = st.StyleTemplates[st.StyleTemplates.FindByName(QStringLiteral("Quote"))].Id;
    const int quotedNo = st.ParaStyles.Add(quoted);
    TFontInfo coded = st.TextStyles[0];
    coded.StyleTemplateId = st.StyleTemplates[st.StyleTemplates.FindByName(QStringLiteral("Code"))].Id;
    coded.FontName = QStringLiteral("Courier New");
    const int codedNo = st.TextStyles.Add(coded);
    Para(e.RVData(), QStringLiteral("plain"));
    e.RVData().AddNL(QStringLiteral("quoted"), 0, quotedNo);
    Para(e.RVData(), QStringLiteral("x = 1"), codedNo);
  });
  // The list offers the project's templates once the window is reset.
  W->ResetForm();
  EXPECT_GE(W->cmbFindStyle->findText(QStringLiteral("Quote")), 0);
  W->pcFind->setCurrentWidget(W->tabFindStyle);
  W->rbStyle->setChecked(true);
  const auto found = [&](const QString& aName) {
    // The name is set as typed text, so it need not be an entry of the list: "quote" differs in
    // case, and "Title" belongs to none of the items here.
    W->cmbFindStyle->setEditText(aName);
    QList<int> lengths;
    for (const auto& r : W->FindInTopic(topic, false, true)) lengths.append(r->SelLength);
    return lengths;
  };
  // The text style of "quoted" is the default one, so the match can only come from its paragraph
  // style. "Code" is the opposite case, with the template on the text alone.
  EXPECT_EQ(found(QStringLiteral("quote")), QList<int>{6});  // by its paragraph, without regard to case
  EXPECT_EQ(found(QStringLiteral("Code")), QList<int>{5});   // by its text style
  EXPECT_EQ(found(QStringLiteral("Title")), QList<int>{});
}
