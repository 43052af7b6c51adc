// The ribbon's topic, font and picture tools offscreen, over a copy of the
// sample project with an edit widget answering as the topic editor: what
// each box loads, what a user's edit stores (and that the window's own
// values store nothing), the font size rules, the picture reload guard, the
// contextual tabs, and what a save leaves in the project file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLocale>

#include "TopicToolsFixture.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "u_Cli_Func_Editor.Pictures.h"

namespace {

// Checks the ribbon's topic, font and picture boxes in both directions: values set through the
// topic and editor functions must appear in the boxes, and values entered with Type() must reach
// the topic or the document. SetText() plays the window's own writes, which must not be stored.
// Where the saved result matters, the project is saved and closed first and then read by a
// separate process, so only what is on disk counts. Sql() runs the sqlite3 program for that; it
// returns the trimmed output, with '|' between the columns of a row.
QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QString::fromUtf8(r.out).trimmed();
}

class TopicTools : public TTopicToolsFixture {
 protected:
  // Looks the action up by name and uses it without a null check, so the name has to be one the
  // module knows.
  bool Checked(const char* anAction) const { return A(QLatin1String(anAction))->isChecked(); }
};

TEST_F(TopicTools, LoadsTheCurrentTopicAndItsRadioGroups) {
  const QString t = Topics[2];
  XqvTopics->SetTopicDescription(t, QStringLiteral("About it"));
  // Header kind 2 is the hidden header and kind 1 the custom one; a topic never changed shows the
  // default. The footer uses 1 for custom in the same way.
  XqvTopics->SetTopicHeaderKind(t, 2);
  XqvTopics->SetTopicFooterKind(t, 1);
  XqvTopics->SetTopicFooterText(t, QStringLiteral("My footer"));
  XqvTopics->SetTopicVisibility(t, 1);
  XqvTopics->SetTopicHelpContext(t, 77);
  // The topic becomes current only after its values are set, so everything checked below comes
  // from the load and not from single change events.
  MakeCurrent(t);
  EXPECT_EQ(Ed("edBarTopicDescription")->Text(), QStringLiteral("About it"));
  EXPECT_EQ(Ed("edBarTopicId")->Text(), XqvTopics->GetTopicHelpId(t));
  EXPECT_EQ(Ed("edBarHelpContext")->Text(), QStringLiteral("77"));
  EXPECT_EQ(Ed("edBarTopicFooterCustomText")->Text(), QStringLiteral("My footer"));
  EXPECT_TRUE(Checked("actnTopicNormal"));
  EXPECT_FALSE(Checked("actnTopicEmpty"));
  EXPECT_TRUE(Checked("actnTopicHeaderHidden"));
  EXPECT_FALSE(Checked("actnTopicHeaderDefault"));
  EXPECT_FALSE(Checked("actnTopicHeaderCustom"));
  // The custom text box is enabled only with the custom kind: disabled here for the hidden header,
  // enabled below for the custom footer.
  EXPECT_FALSE(Ed("edBarTopicHeaderCustomText")->IsEnabled());
  EXPECT_TRUE(Checked("actnTopicFooterCustom"));
  EXPECT_TRUE(Ed("edBarTopicFooterCustomText")->IsEnabled());
  EXPECT_TRUE(Checked("actnTopicHiddenInToc"));
  EXPECT_FALSE(Checked("actnTopicVisible"));

  // Another topic, and the message that reloads after a change made
  // without the bus.
  MakeCurrent(Topics[3]);
  // Both sides of the switch are checked, since a radio button left checked from the previous
  // topic would show two header kinds at once.
  EXPECT_TRUE(Checked("actnTopicHeaderDefault"));
  EXPECT_FALSE(Checked("actnTopicHeaderHidden"));
  EXPECT_TRUE(Ed("edBarTopicDescription")->Text().isEmpty());
  XqvTopics->SetTopicHeaderKind(Topics[3], 1);
  // The kind was changed in storage while the topic was already current; this call makes the
  // buttons and the text box read it again.
  T->UpdateTopicTools();
  EXPECT_TRUE(Checked("actnTopicHeaderCustom"));
  EXPECT_TRUE(Ed("edBarTopicHeaderCustomText")->IsEnabled());
}

TEST_F(TopicTools, UserEditsAreStoredAndWindowValuesAreNot) {
  // Used without being made current here: the test relies on the fixture starting with this topic
  // as the current one.
  const QString t = Topics[1];
  // A value the window sets stores nothing.
  Ed("edBarTopicDescription")->SetText(QStringLiteral("set by the window"));
  Ed("edBarTopicId")->SetText(QStringLiteral("window-id"));
  EXPECT_TRUE(XqvTopics->GetTopicDescription(t).isEmpty());
  EXPECT_NE(XqvTopics->GetTopicHelpId(t), QStringLiteral("window-id"));

  // A help id another topic holds comes back unique, in the box too.
  const QString taken = XqvTopics->GetTopicHelpId(Topics[2]);
  Type("edBarTopicId", taken);
  const QString stored = XqvTopics->GetTopicHelpId(t);
  EXPECT_NE(stored, taken);
  // The entered id is kept as the beginning and extended until it is unique, so the user still
  // recognises it.
  EXPECT_TRUE(stored.startsWith(taken)) << stored.toStdString();
  // The box has to show the id that was stored, not the text that was typed.
  EXPECT_EQ(Ed("edBarTopicId")->Text(), stored);

  Type("edBarHelpContext", QStringLiteral("4242"));
  EXPECT_EQ(XqvTopics->GetTopicHelpContext(t), 4242);
  // Text that is not a number stores 0 and so replaces the 4242 from before; the old value is not
  // kept.
  Type("edBarHelpContext", QStringLiteral("x1"));
  EXPECT_EQ(XqvTopics->GetTopicHelpContext(t), 0);

  // The header's text box is enabled only for the custom kind, so the kind is set and loaded
  // before anything is typed there.
  XqvTopics->SetTopicHeaderKind(t, 1);
  T->UpdateTopicTools();
  Type("edBarTopicHeaderCustomText", QStringLiteral("Head text"));
  Type("edBarTopicFooterCustomText", QStringLiteral("Foot text"));
  EXPECT_EQ(XqvTopics->GetTopicHeaderText(t), QStringLiteral("Head text"));
  EXPECT_EQ(XqvTopics->GetTopicFooterText(t), QStringLiteral("Foot text"));
  EXPECT_EQ(Ed("edBarTopicHeaderCustomText")->Text(), XqvTopics->GetTopicHeaderText(t));

  // Mirrors: a change made elsewhere reaches the ribbon for the current
  // topic only.
  XqvTopics->SetTopicHelpId(Topics[4], QStringLiteral("elsewhere"));
  EXPECT_EQ(Ed("edBarTopicId")->Text(), stored);
  XqvTopics->SetTopicHelpId(t, QStringLiteral("mirrored"));
  EXPECT_EQ(Ed("edBarTopicId")->Text(), XqvTopics->GetTopicHelpId(t));
  // The other topic is changed first: had its text reached the box, or had the later change been
  // missed, the box would not read "mine".
  XqvTopics->SetTopicDescription(Topics[4], QStringLiteral("other"));
  XqvTopics->SetTopicDescription(t, QStringLiteral("mine"));
  EXPECT_EQ(Ed("edBarTopicDescription")->Text(), QStringLiteral("mine"));
  XqvTopics->SetTopicHelpContext(t, 9);
  EXPECT_EQ(Ed("edBarHelpContext")->Text(), QStringLiteral("9"));

  // The description goes to every selected topic: five of them cleared.
  for (int i = 0; i < 6; ++i) XqvTopics->SetTopicDescription(Topics[i], QStringLiteral("d%1").arg(i));
  // Selects the first five topics. Six descriptions were written, so the sixth, "d5", shows that
  // topics outside the selection are left alone.
  SelectInToc(5);
  Type("edBarTopicDescription", QString());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(XqvTopics->GetTopicDescription(Topics[i]).isEmpty()) << i;
  EXPECT_EQ(XqvTopics->GetTopicDescription(Topics[5]), QStringLiteral("d5"));
  // Storing the description for several topics must not disturb the selection it was applied to.
  EXPECT_EQ(Toc->selectedItems().size(), 5);

  // Read while the project is still open, because the topic functions have nothing to read from
  // after the close.
  const QString helpId = XqvTopics->GetTopicHelpId(t);
  SaveAndClose();
  // Builds the SQL list by joining the five ids with quotes and commas and adding the outer pair,
  // which gives ('id0','id1','id2','id3','id4').
  const QString in = QStringLiteral("('%1')").arg(Topics.mid(0, 5).join(QStringLiteral("','")));
  // coalesce counts a null description and an empty one alike, so the check does not depend on
  // which of them is written.
  EXPECT_EQ(Sql(Project, QStringLiteral("select count(*) from topics where idtopics in %1 and "
                                        "coalesce(description,'') = ''").arg(in)),
            QStringLiteral("5"));
  // The help context is the 9 set last, after 4242 and 0, which shows that the latest value is the
  // one saved.
  EXPECT_EQ(Sql(Project, QStringLiteral("select helpid, helpcontext, headertext, footertext from topics "
                                        "where idtopics = '%1'").arg(t)),
            QStringLiteral("%1|9|Head text|Foot text").arg(helpId));
}

TEST_F(TopicTools, FontSizesInHalfPointsWithTheProgramsSeparator) {
  // A default-constructed QLocale copies the current default. That default is shared by the whole
  // process, so it is put back at the end of the test.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The separator is taken from the locale now in force, so the texts below are built with the
  // same character the program has to accept.
  const QString sep = QLocale().decimalPoint();
  struct TCase {
    QString Text;
    int HalfPoints;  // 0: a beep, nothing applied
  };
  // Sizes are doubled and rounded to whole half points, with ties going to the even number: 10.5
  // gives 21, 10.25 gives 20.5 and so 20, 11.75 gives 23.5 and so 24. 0.2 gives 0.4, which rounds
  // to 0 and is refused like text that is no number.
  const TCase cases[] = {{QStringLiteral("10") + sep + QStringLiteral("5"), 21},
                         {QStringLiteral("10") + sep + QStringLiteral("25"), 20},
                         {QStringLiteral("11") + sep + QStringLiteral("75"), 24},
                         {QStringLiteral("0") + sep + QStringLiteral("2"), 0},
                         {QStringLiteral("abc"), 0},
                         {QStringLiteral("14"), 28}};
  for (const TCase& c : cases) {
    // The text is loaded again for every case, so a size applied by one case cannot pass for the
    // result of the next.
    LoadText();
    const int before = FontOfFirstItem().SizeDouble;
    // Beeps keeps counting through the whole test, so each case compares with the count just
    // before its own input.
    const int beeps = Beeps;
    Type("barComboFontSize", c.Text);
    if (c.HalfPoints == 0) {
      EXPECT_EQ(Beeps, beeps + 1) << c.Text.toStdString();
      EXPECT_EQ(FontOfFirstItem().SizeDouble, before) << c.Text.toStdString();
    } else {
      EXPECT_EQ(Beeps, beeps) << c.Text.toStdString();
      EXPECT_EQ(FontOfFirstItem().SizeDouble, c.HalfPoints) << c.Text.toStdString();
    }
  }
  // The editor's font shown in the boxes, applied to nothing.
  LoadText();
  const TFontInfo before = FontOfFirstItem();
  // Plays the caret moving into text with another font. 10.5 has to appear with the locale's
  // separator, and the document's own font must stay as it was.
  Events->OnUICurrentEditorFontChanged().Invoke(QStringLiteral("Tahoma"), 10.5);
  EXPECT_EQ(Ed("barComboFontName")->Text(), QStringLiteral("Tahoma"));
  EXPECT_EQ(Ed("barComboFontSize")->Text(), QStringLiteral("10") + sep + QStringLiteral("5"));
  EXPECT_EQ(FontOfFirstItem().FontName, before.FontName);
  QLocale::setDefault(saved);
}

TEST_F(TopicTools, FontNameAppliedAndTheProjectsRecentFonts) {
  LoadText();
  const int size = FontOfFirstItem().SizeDouble;
  Type("barComboFontName", QStringLiteral("Courier New"));
  EXPECT_EQ(FontOfFirstItem().FontName, QStringLiteral("Courier New"));
  EXPECT_EQ(FontOfFirstItem().SizeDouble, size);  // only the name
  Type("barComboFontName", QStringLiteral("Verdana"));
  EXPECT_EQ(FontOfFirstItem().FontName, QStringLiteral("Verdana"));
  // Without a topic editor the name is not applied.
  const auto none = Events->OnTopicEditorRvEditorNeeded().Add([](QObject*& anEditor) { anEditor = nullptr; });
  // The fixture's editor is taken off the bus, which leaves just the handler that answers null.
  Events->OnTopicEditorRvEditorNeeded().Remove(TopicEditor);
  Type("barComboFontName", QStringLiteral("Tahoma"));
  EXPECT_EQ(FontOfFirstItem().FontName, QStringLiteral("Verdana"));
  Events->OnTopicEditorRvEditorNeeded().Remove(none);
  // The fixture's handler is registered again, and TopicEditor must take the new id because the
  // old one no longer stands for anything.
  TopicEditor = Events->OnTopicEditorRvEditorNeeded().Add([this](QObject*& anEditor) { anEditor = E.get(); });

  auto* combo = dynamic_cast<TXqvBarFontNameCombo*>(I("barComboFontName"));
  ASSERT_TRUE(combo);
  // The newest name comes first. Tahoma leads although it was not applied to any text: a typed
  // name is remembered even without an editor.
  EXPECT_EQ(combo->GetMRUFontNames().mid(0, 3),
            QStringList({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("Courier New")}));
  // Needed for the query below and read before the close, while there still is a current project.
  const QString projectId = XqvProjects->GetProjectId();
  SaveAndClose();
  // A single column is selected, so the bars belong to the stored value itself: names are joined
  // with '|', and one containing a space is put in quotes.
  EXPECT_EQ(Sql(Project, QStringLiteral("select value from projectsmeta where key = 'FontMRU' and idproject = '%1'")
                             .arg(projectId)),
            QStringLiteral("Tahoma|Verdana|\"Courier New\""));  // the content API's list form
  // Read back after an open; a new project starts empty.
  combo->SetMRUFontNames({});
  // The combo was emptied just before, so the names found after opening can come only from the
  // project file.
  ASSERT_FALSE(XqvProjects->OpenProject(Project, false).isEmpty());
  Events->OnAfterProjectOpen().Invoke();
  EXPECT_EQ(combo->GetMRUFontNames().mid(0, 3),
            QStringList({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("Courier New")}));
  // Only the event is raised and no project is created: the event by itself has to empty the list.
  Events->OnAfterProjectNew().Invoke();
  EXPECT_TRUE(combo->GetMRUFontNames().isEmpty());
}

TEST_F(TopicTools, PictureToolsLoadOnceAndWriteBack) {
  TXqvRVGraphicItemInfo* picture = LoadPicture();
  // These values go straight to the picture and not through the boxes, so the boxes can show them
  // only after the load that follows.
  XqvEditor->SetCurrentPictureAltText(E.get(), QStringLiteral("alt"));
  XqvEditor->SetCurrentPictureVAlign(E.get(), xqvVaAbsMiddle);
  XqvEditor->SetCurrentPicturePadding(E.get(), 3);
  T->UpdatePictureInfo();
  EXPECT_EQ(T->PictureLoads(), 1);
  EXPECT_EQ(Ed("barEdPictureWidth")->Text(), QStringLiteral("20"));
  EXPECT_EQ(Ed("barEdPictureHeight")->Text(), QStringLiteral("10"));
  EXPECT_EQ(Ed("barEdPictureAltText")->Text(), QStringLiteral("alt"));
  EXPECT_EQ(Ed("barEdPicturePadding")->Text(), QStringLiteral("3"));
  EXPECT_TRUE(A(QStringLiteral("actnPictureAbsMiddle"))->isChecked());
  EXPECT_FALSE(A(QStringLiteral("actnPictureAlignBaseLine"))->isChecked());
  // The same picture again: not reloaded, until the reset event.
  T->UpdatePictureInfo();
  EXPECT_EQ(T->PictureLoads(), 1);
  Events->OnUIResetPreviouslySelectedTopicEditorItem().Invoke();
  T->UpdatePictureInfo();
  EXPECT_EQ(T->PictureLoads(), 2);

  // Width with proportions kept: both boxes follow.
  A(QStringLiteral("actnPictureConstrainProportions"))->setCheckable(true);
  // A QAction can be checked only when it is checkable, so that is set first. The picture is 20 by
  // 10, and with the proportions kept a width of 40 gives a height of 10 * 40 / 20 = 20.
  A(QStringLiteral("actnPictureConstrainProportions"))->setChecked(true);
  Type("barEdPictureWidth", QStringLiteral("40"));
  EXPECT_EQ(XqvEditor->GetCurrentPictureWidth(E.get(), true), 40);
  EXPECT_EQ(Ed("barEdPictureWidth")->Text(), QStringLiteral("40"));
  EXPECT_EQ(Ed("barEdPictureHeight")->Text(), QStringLiteral("20"));
  A(QStringLiteral("actnPictureConstrainProportions"))->setChecked(false);
  // With the proportions released the height changes alone: the width stays at 40 while the height
  // drops to 5.
  Type("barEdPictureHeight", QStringLiteral("5"));
  EXPECT_EQ(Ed("barEdPictureWidth")->Text(), QStringLiteral("40"));
  EXPECT_EQ(Ed("barEdPictureHeight")->Text(), QStringLiteral("5"));

  // Negative padding and margins are stored as 0.
  Type("barEdPicturePadding", QStringLiteral("-4"));
  // A valid 6 between two negative values shows that each field is limited by itself: the margins
  // at the sides keep their value while the others become 0.
  Type("barEdPictureMarginsLeftRight", QStringLiteral("6"));
  Type("barEdPictureMarginsTopBottom", QStringLiteral("-1"));
  EXPECT_EQ(XqvEditor->GetCurrentPicturePadding(E.get()), 0);
  EXPECT_EQ(XqvEditor->GetCurrentPictureMarginLeftRight(E.get()), 6);
  EXPECT_EQ(XqvEditor->GetCurrentPictureMarginTopBottom(E.get()), 0);
  Type("barEdPictureAltText", QStringLiteral("Logo"));
  Type("barEdPictureClassNames", QStringLiteral("wide"));
  Type("barEdPictureId", QStringLiteral("pic1"));
  EXPECT_EQ(XqvEditor->GetCurrentPictureAltText(E.get()), QStringLiteral("Logo"));
  EXPECT_EQ(XqvEditor->GetCurrentPictureClassNames(E.get()), QStringLiteral("wide"));
  EXPECT_EQ(XqvEditor->GetCurrentPictureId(E.get()), QStringLiteral("pic1"));
  (void)picture;
}

TEST_F(TopicTools, ContextualTabsFollowTheCaret) {
  TXqvRibbonContext* pictures = Main->PictureTools();
  TXqvRibbonContext* tables = Main->TableTools();
  LoadPicture();
  // Loads made while the picture was set up are taken as the starting point; the checks below look
  // only at the difference.
  const int loads = T->PictureLoads();
  TXqvEventEditorContext c;
  c.FInPicture = true;
  Events->OnTopicEditorContextToolsChanged().Invoke(E.get(), c);
  EXPECT_TRUE(pictures->IsVisible());
  EXPECT_FALSE(tables->IsVisible());
  EXPECT_EQ(T->PictureLoads(), loads + 1);
  // The same context object is used again, so the picture flag has to be cleared by hand before
  // the table case.
  c.FInPicture = false;
  c.FInTable = true;
  // An equation inside a table must not hide the table tools, nor bring the picture tools back.
  c.FInEquation = true;
  Events->OnTopicEditorContextToolsChanged().Invoke(E.get(), c);
  EXPECT_FALSE(pictures->IsVisible());
  EXPECT_TRUE(tables->IsVisible());
  // Leaving the picture loads nothing, so the counter stays where entering it left it.
  EXPECT_EQ(T->PictureLoads(), loads + 1);
}

}  // namespace

namespace {

// The picture edits reach the Web output: a picture of the sample's
// "pictures" topic made 120 wide with the proportions kept and given the
// alternative text "Logo", stored, saved, built by xqv10, read by xmllint.
TEST_F(TopicTools, PictureEditsReachTheWebBuild) {
  // The result is read with an external program, so its presence is checked before the long build
  // starts.
  XQV_REQUIRE_TOOL(QStringLiteral("xmllint"));
  const QString topic = XqvTopicsEx->FindTopicWithHelpId(QStringLiteral("pictures"));
  ASSERT_FALSE(topic.isEmpty());
  const std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(topic);
  ASSERT_TRUE(content);
  ASSERT_TRUE(XqvEditor->SetContent(E.get(), content.get()));
  E->Format();
  int picture = -1;
  // Stops at the first picture, since the condition fails once an index is found; -1 is left when
  // the topic has none.
  for (int i = 0; i < Doc().ItemCount() && picture < 0; ++i)
    if (dynamic_cast<TXqvRVGraphicItemInfo*>(Doc().GetItem(i))) picture = i;
  ASSERT_GE(picture, 0) << "no picture in the topic";
  // The picture tools work on the item at the caret, so the caret goes onto the picture before its
  // values are loaded.
  E->Editor().SetCaret(picture, 0);
  T->UpdatePictureInfo();
  // The original size is read before the edit. Both values must be above 0, as the width is a
  // divisor further down.
  const int width = Ed("barEdPictureWidth")->Text().toInt();
  const int height = Ed("barEdPictureHeight")->Text().toInt();
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  A(QStringLiteral("actnPictureConstrainProportions"))->setCheckable(true);
  A(QStringLiteral("actnPictureConstrainProportions"))->setChecked(true);
  Type("barEdPictureWidth", QStringLiteral("120"));
  Type("barEdPictureAltText", QStringLiteral("Logo"));
  const int expectedHeight = Ed("barEdPictureHeight")->Text().toInt();
  // The box holds a whole number, so up to one pixel of rounding is allowed. A picture of 250 by
  // 99 would give 47.52 at a width of 120.
  EXPECT_NEAR(expectedHeight, height * 120.0 / width, 1.0);
  // Until now the edits exist only in the edit widget. They have to be put into the topic, saved
  // and the project closed, in this order, before another process builds from the file.
  XqvEditor->SetAsTopicContent(E.get(), topic);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();

  const QString out = FDir.file(QStringLiteral("out/"));
  const xqvtest::ProcessResult r = xqvtest::runProcess(
      xqvtest::binDir() + QStringLiteral("/xqv10"),
      {Project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=Web"),
       QStringLiteral("-output=Web:") + out + QStringLiteral("index.html")},
      {}, 240000);
  ASSERT_EQ(r.exitCode, 0) << r.out.constData();
  // The page is named after the topic's help id and lies beside index.html in the output
  // directory.
  const QString page = out + QStringLiteral("pictures.html");
  ASSERT_TRUE(QFileInfo(page).isFile());
  // Runs one XPath expression over the built page and trims the line end that xmllint adds, so the
  // result compares as plain text.
  const auto xpath = [&](const QString& anExpression) {
    const auto x = xqvtest::runProcess(QStringLiteral("xmllint"),
                                       {QStringLiteral("--html"), QStringLiteral("--xpath"), anExpression, page});
    return QString::fromUtf8(x.out).trimmed();
  };
  // Exactly one image may carry the new text. The two queries below take the first match, so a
  // second one would make them ambiguous.
  EXPECT_EQ(xpath(QStringLiteral("count(//img[@alt='Logo'])")), QStringLiteral("1"));
  EXPECT_EQ(xpath(QStringLiteral("string(//img[@alt='Logo']/@width)")), QStringLiteral("120"));
  // Compared exactly with the height the box showed: the build must use the stored size and not
  // work it out again with a different rounding.
  EXPECT_EQ(xpath(QStringLiteral("string(//img[@alt='Logo']/@height)")), QString::number(expectedHeight));
}

}  // namespace
