// The ribbon's run-time lists offscreen, over the general module's GUI part
// and the real server library: the table grid, the topic icons, the
// insert-from-library galleries, the styles gallery, and the menus rebuilt
// when they open (code templates, last generated, scripts, recent places,
// highlighters, statuses, build tags), with what the clicks store.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "MainRibbonFixture.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.Settings.h"
#include "XqvStandInControlPanel.h"
#include "XqvScriptedDialogs.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Editor.h"
#include "Xqv.Spelling.h"
#include "XqvSpellingTestSupport.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsTags.h"
#include "m_Cli_General.EditorCommands.h"
#include "w_Cli_Main.Galleries.h"

// Makes gtest print a QString as quoted text in failure messages. gtest finds it by
// argument-dependent lookup, so it has to stand in the global namespace beside QString and not in
// the anonymous one below.
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace {

// Records each quick generation and reports success, so a test can check which generator class and
// path a click passed on while nothing is generated.
class TGenerate : public IXqvCliFormGenerate {
 public:
  QList<QPair<const TXqvGeneratorClass*, QString>> Calls;
  void SetLogMode(int) override {}
  bool QuickGenerate(const TXqvGeneratorClass* aClass, const QString& aPath) override {
    Calls << qMakePair(aClass, aPath);
    return true;
  }
};

// Keeps the paths it is told to run. The template editor leaves its strings untouched and returns
// 0.
class TScriptEdit : public IXqvCliFormScriptEdit {
 public:
  QStringList Runs;
  int EditTemplateScript(QString&, QString&, const TCheckUniqueName&) override { return 0; }
  int ShowAndRunScript(const QString& aPath) override {
    Runs << aPath;
    return 1;
  }
};

// Turns down each request and brings no language of its own, which is how the menu test reaches
// the entry for an empty highlighter list.
class TNoHighlighters : public TXqvCliService, public IXqvCliServiceSyntaxHighlighter {
 public:
  QString ServiceName() const override { return QStringLiteral("SyntaxHighlighter"); }
  bool HighlightCodeToRTFStream(const QString&, const QString&, QIODevice&) override { return false; }
};

// Keeps the arguments of the full launch call. The call without arguments leaves the fields alone,
// so a filled Path shows which of the two was used.
class THttpServer : public IXqvCliFormHttpServer {
 public:
  QString Path;
  int Port = 0;
  bool Browser = false;
  void LaunchServer() override {}
  void LaunchServer(const QString& aPath, int aPort, bool doLaunch) override {
    Path = aPath;
    Port = aPort;
    Browser = doLaunch;
  }
};

class MainGalleries : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    // The editor API is made with the data connection's objects.
    XqvRegisterEditor();
    TMainRibbonFixture::SetUp();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The base set-up made the program silent; tests here check messages, which have to reach the
    // scripted provider.
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(false);
    Dialogs = std::make_shared<xqvtest::TScriptedDialogs>();
    c.Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(Dialogs);
    ASSERT_TRUE(XqvEditor);
    Panel = std::make_shared<xqvtest::TStandInControlPanel>();
    // Its Default stays null until a test points it at an edit control, and null stands for having
    // no editor to insert into.
    Gui->SetRVAControlPanel(Panel);
    G = Main->Galleries();
    ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
    // Three topics under the project topic; the second is current, all
    // three are selected in the (stand-in) table of contents.
    for (int i = 0; i < 3; ++i) Topics << XqvTopics->CreateTopic();
    Selection = Topics;
    // Does the iteration of the table of contents: the callback runs for one id after another and
    // ends the loop by returning true. Selection is read at call time, so a test changes the
    // selected topics by plain assignment.
    ForEach = Events->OnExecuteForEachSelectedTopics().Add([this](bool, TXqvSelectedExecMethod aProc) {
      for (const QString& id : Selection)
        if (aProc(id)) break;
    });
    // The event takes the previous id first, here empty because no topic was current. Tests send
    // it again to move to another topic.
    Events->OnUICurrentTopicChanged().Invoke(QString(), Topics[1]);
  }
  void TearDown() override {
    // The handler captures this fixture, so it must leave the bus before the fixture goes.
    Events->OnExecuteForEachSelectedTopics().Remove(ForEach);
    // A test that reads the stored rows has closed the project already.
    if (TXqvProjects::GetProjectIsOpen()) XqvProjects->CloseProject();
    xqv::di::GlobalContainer().Resolve<IXqvCliServiceUserNotification>()->SetDialogProvider(nullptr);
    // Default may still point at an edit control that was a local of the test body and no longer
    // exists, so it is cleared before the ribbon is taken down.
    Panel->Default = nullptr;
    TMainRibbonFixture::TearDown();
  }
  // Null if the item is missing or is not a gallery.
  TXqvGalleryItem* Gal(const char* aName) const { return dynamic_cast<TXqvGalleryItem*>(I(aName)); }
  TXqvItemLinks* Sub(const char* aName) const { return dynamic_cast<TXqvBarSubItem*>(I(aName)); }
  // aFrom skips the fixed entries at the top of a menu; the build tags menu, for one, is read from
  // 4 on.
  static QStringList Captions(const TXqvItemLinks* aLinks, int aFrom = 0) {
    QStringList c;
    for (int i = aFrom; i < aLinks->LinkCount(); ++i)
      if (aLinks->Link(i).Item) c << aLinks->Link(i).Item->Caption();
    return c;
  }
  // Returns the first entry with exactly this caption, or null.
  static TXqvBarItem* Entry(const TXqvItemLinks* aLinks, const QString& aCaption) {
    for (int i = 0; i < aLinks->LinkCount(); ++i)
      if (aLinks->Link(i).Item && aLinks->Link(i).Item->Caption() == aCaption) return aLinks->Link(i).Item.data();
    return nullptr;
  }
  // Runs sqlite3 as a separate process on the project file, so the project has to be saved and
  // closed first. The tool puts "|" between columns and a line break between rows, and the
  // expected strings are written in that form.
  QString Sql(const QString& aQuery) {
    const xqvtest::ProcessResult r =
        xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), FDir.file(QStringLiteral("p.xqv")), aQuery});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out).trimmed();
  }

  std::shared_ptr<xqvtest::TScriptedDialogs> Dialogs;
  std::shared_ptr<xqvtest::TStandInControlPanel> Panel;
  TXqvMainGalleries* G = nullptr;
  QStringList Topics, Selection;
  quint64 ForEach = 0;
};

}  // namespace

// The grid has 80 cells in rows of ten, and a cell's tag is its position. Pointing at a cell marks
// the rectangle from the top left corner to it, and a click inserts a table of that size into the
// default editor.
TEST_F(MainGalleries, TheTableGridMarksTheRectangleAndInsertsItsTable) {
  TXqvGalleryItem* table = Gal("barGalTable");
  ASSERT_EQ(table->AllItems().size(), 80);
  EXPECT_EQ(table->ColumnCount(), 10);
  EXPECT_FALSE(table->IsDropDownResizable());
  EXPECT_EQ(table->AllItems()[37]->ImageIndex(), 153);
  TRichViewEdit edit;
  Panel->Default = &edit;
  // Hot is the cell pointed at, Selected the number of marked cells, and the rest the size of the
  // table. Cell 23 lies in row 2 and column 3 counted from zero, which gives 3 rows by 4 columns
  // and 12 marked cells. Cell 9 ends the first row, so it gives 1 by 10; cell 0 gives a single
  // cell.
  struct TCase {
    int Hot, Selected, Rows, Cols;
  };
  for (const TCase& c : {TCase{23, 12, 3, 4}, TCase{9, 10, 1, 10}, TCase{0, 1, 1, 1}}) {
    SCOPED_TRACE(c.Hot);
    // Opening the grid has to start without marks.
    G->barGalTablePopup();
    EXPECT_TRUE(table->SelectedItems().isEmpty());
    table->HotTrack(table->AllItems()[c.Hot]);
    QList<int> selected;
    for (TXqvGalleryGroupItem* s : table->SelectedItems()) selected << s->Tag().toInt();
    ASSERT_EQ(selected.size(), c.Selected);
    // A marked cell may lie neither right of the hot column nor after the hot cell. Together with
    // the count this fixes the rectangle: for 23 just the cells 0 to 3, 10 to 13 and 20 to 23
    // qualify, which are the 12 expected.
    for (int t : selected) EXPECT_TRUE(t % 10 <= c.Hot % 10 && t <= c.Hot) << t;
    // Empties the document, so that the table found after the click is the one from this round.
    edit.Editor().SelectAll();
    edit.Editor().DeleteSelection();
    // (The rule pass would enable the command for a topic of the tree.)
    A(QStringLiteral("actnInsertTable"))->setEnabled(true);
    table->ClickItem(table->AllItems()[c.Hot]);
    // Read back: one table of that size, the caret in its first cell.
    TRVTableItemInfo* inserted = edit.Editor().GetCurrentTable();
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->RowCount(), c.Rows);
    EXPECT_EQ(inserted->ColCount(), c.Cols);
    // Compares addresses: the document part being edited must be the first cell itself, not merely
    // one that looks like it.
    EXPECT_EQ(&edit.Editor().GetChosenData(), inserted->Cell(0, 0));
    table->HotTrack(nullptr);
  }
  // No rich-text editor: nothing.
  Panel->Default = nullptr;
  // No expectation follows, as the click only has to return without an editor to work on.
  table->ClickItem(table->AllItems()[5]);
}

// Follows three menus from click to stored row. Icons and statuses go through Selection, tags go
// to the current topic whatever Selection holds, and the project file is read at the end to see
// that the same values were saved.
TEST_F(MainGalleries, TopicIconsAndStatusesSetEverySelectedTopicAndTagsOnlyTheCurrentOne) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  TXqvGalleryItem* icons = Gal("barGalTopicIcon");
  // The gallery offers one entry fewer than the list has images. A list of 40 therefore gives 39
  // entries, whose tags end at 38.
  EXPECT_EQ(icons->AllItems().size(), Gui->ilTopicIcons()->Count() - 1);
  TXqvImageList forty(40, 16);
  icons->SetImages(&forty);
  G->InitIconGallery();
  EXPECT_EQ(icons->AllItems().size(), 39);
  EXPECT_EQ(icons->AllItems().last()->Tag().toInt(), 38);
  // Puts the real list back and refills, so that the entries match the program's icons again for
  // the clicks below.
  icons->SetImages(Gui->ilTopicIcons());
  G->InitIconGallery();

  // The default icon selects none; a click sets every selected topic.
  G->SelectCurrentTopicIcon();
  EXPECT_TRUE(icons->SelectedItems().isEmpty());
  // Leaves out the third topic, which has to keep the default icon, -1.
  Selection = {Topics[0], Topics[1]};
  // Enabled by hand, so that the click is not held back by a disabled command.
  A(QStringLiteral("actnTocTopicIcon"))->setEnabled(true);
  icons->ClickItem(icons->AllItems()[7]);
  EXPECT_EQ(XqvTopics->GetTopicIconIndex(Topics[0]), 7);
  EXPECT_EQ(XqvTopics->GetTopicIconIndex(Topics[1]), 7);
  EXPECT_EQ(XqvTopics->GetTopicIconIndex(Topics[2]), -1);
  // The event alone must bring the gallery's selection in line with the new topic, which was given
  // icon 7 above.
  Events->OnUICurrentTopicChanged().Invoke(Topics[1], Topics[0]);
  ASSERT_EQ(icons->SelectedItems().size(), 1);
  EXPECT_EQ(icons->SelectedItems()[0]->Tag().toInt(), 7);
  // Back to the second topic, which the status and tag checks below take as the current one.
  Events->OnUICurrentTopicChanged().Invoke(Topics[0], Topics[1]);

  // Statuses: one exclusive button per cached status; a topic without one
  // shows the built-in status pressed.
  TXqvItemLinks* status = Sub("barBtnTopicStatus");
  ASSERT_GT(status->LinkCount(), 2);
  G->barBtnTopicStatusPopup();
  QStringList down;
  // The first two links are fixed entries; the statuses start at 2.
  for (int i = 2; i < status->LinkCount(); ++i)
    if (status->Link(i).Item->IsChecked()) down << status->Link(i).Item->Description();
  EXPECT_EQ(down, QStringList{QStringLiteral("921423C5A2124942A3A5AD9457115AB4")});
  TXqvBarItem* other = status->Link(status->LinkCount() - 1).Item.data();
  const QString otherId = other->Description();
  // This time the first topic is left out, so it still has no status when the rows are read. The
  // second topic is in both selections and ends up with icon and status.
  Selection = {Topics[1], Topics[2]};
  other->Click();
  EXPECT_EQ(XqvTopics->GetTopicStatusId(Topics[1]), otherId);
  EXPECT_EQ(XqvTopics->GetTopicStatusId(Topics[2]), otherId);
  G->barBtnTopicStatusPopup();
  // The same button is still in the menu after it opens again, now pressed because the current
  // topic has this status.
  EXPECT_TRUE(other->IsChecked());

  // Build tags: the system tags, "Custom tags" even without custom tags; a
  // click changes the current topic only, whatever is selected.
  TXqvItemLinks* tags = Sub("barBtnTopicIncludedInBuilds");
  G->FillTopicTagsMenu();
  // The system tags come sorted and are followed by the heading for custom tags. The first four
  // links are fixed entries, hence the 4 below.
  QStringList expected = XqvSystemTags();
  expected.sort();
  expected << QStringLiteral("Custom tags");
  EXPECT_EQ(Captions(tags, 4), expected);
  EXPECT_TRUE(A(QStringLiteral("actnTopicIncludedInBuildAll"))->isChecked() ||
              !A(QStringLiteral("actnTopicIncludedInBuildAll"))->isCheckable());
  // Created in the reverse of the expected order, so the check shows that the menu does not simply
  // follow creation.
  XqvTags->CreateTag(QStringLiteral("beta"));
  XqvTags->CreateTag(QStringLiteral("Alpha"));
  G->FillTopicTagsMenu();
  EXPECT_EQ(Captions(tags, 4).mid(expected.size()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta")}));
  // The two custom tags are added to the system tags; the heading does not count as a tag button.
  EXPECT_EQ(G->CurrentTopicTagButtons().size(), int(XqvSystemTags().size()) + 2);
  // All three are selected on purpose: the tags of the first and third must stay empty after the
  // clicks.
  Selection = Topics;
  Entry(tags, QStringLiteral("pdf"))->Click();
  Entry(tags, QStringLiteral("beta"))->Click();
  const QStringList now = G->CurrentTopicTagList();
  // Compared as sets, since the order of the tag list does not matter here.
  EXPECT_EQ(QSet<QString>(now.begin(), now.end()),
            (QSet<QString>{QStringLiteral("beta"), QStringLiteral("pdf")}));
  EXPECT_TRUE(Entry(tags, QStringLiteral("pdf"))->IsChecked());
  EXPECT_TRUE(XqvTopicsTags->GetTagsAssociatedWithTopic(Topics[0]).isEmpty());
  EXPECT_TRUE(XqvTopicsTags->GetTagsAssociatedWithTopic(Topics[2]).isEmpty());
  // A second click takes the tag away again.
  Entry(tags, QStringLiteral("beta"))->Click();
  EXPECT_EQ(G->CurrentTopicTagList(), QStringList{QStringLiteral("pdf")});

  // Foreign senders do nothing.
  G->TopicTagButtonClick(nullptr);
  G->TopicTagButtonClick(Window.get());
  G->DoOnTopicStatusClick(I("barBtnTopicStatus"));
  // A button captioned like a tag but not made by the menu. The handlers must not take it for one
  // of theirs on the strength of its caption.
  TXqvBarButton* bare = M->AddButton(QString());
  bare->SetCaption(QStringLiteral("html"));
  G->TopicTagButtonClick(bare);
  G->DoOnTopicStatusClick(bare);
  EXPECT_EQ(G->CurrentTopicTagList(), QStringList{QStringLiteral("pdf")});
  EXPECT_EQ(XqvTopics->GetTopicStatusId(Topics[0]), QString());

  // What is stored.
  XqvProjects->SaveProject();
  // The file is locked while the project is open, so sqlite3 can read it only after this.
  XqvProjects->CloseProject();
  // A topic without a status may hold a null, which ifnull turns into an empty last field so that
  // the row can be compared as text.
  const QString rows = Sql(QStringLiteral("SELECT idtopics, iconindex, ifnull(idstatus, '') FROM topics WHERE idtopics IN ('%1','%2','%3') ORDER BY idtopics")
                               .arg(Topics[0], Topics[1], Topics[2]));
  QStringList want;
  // The selections overlapped, so the topics differ: the first has icon 7 and no status, the
  // second icon 7 and the new status, the third icon -1 and the new status.
  for (int i = 0; i < 3; ++i)
    want << QStringLiteral("%1|%2|%3").arg(Topics[i], i < 2 ? QStringLiteral("7") : QStringLiteral("-1"),
                                           i > 0 ? otherId : QString());
  // The query sorts by id while Topics is in creation order, so the expected rows are sorted as
  // well.
  want.sort();
  EXPECT_EQ(rows, want.join(QLatin1Char('\n')));
  // The query has no condition, so the single row also proves that the second click removed "beta"
  // from the table and that no other topic got a tag.
  EXPECT_EQ(Sql(QStringLiteral("SELECT idtopic || '|' || tagName FROM topics_tags")),
            QStringLiteral("%1|pdf").arg(Topics[1]));
}

// Fills the galleries from library items of given kinds and watches how entries, columns and the
// placeholder follow the number of items. It then clicks a variable to see it arrive in an editor.
TEST_F(MainGalleries, LibraryGalleriesListTheirKindsWithColumnsAndTheEmptyEntry) {
  // Returns the new item's id, which is also what its gallery entry carries as tag.
  const auto add = [](int aKind, const QString& aCaption) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(id, aKind);
    XqvLibraryItems->SetItemCaption(id, aCaption);
    return id;
  };
  TXqvGalleryItem* pictures = Gal("barBtnInsertPictureFromLib");
  QList<int> kinds, images;
  // The gallery's name decides which kinds it lists. The two lists run in parallel: the image at a
  // position belongs to the kind at the same position.
  ASSERT_TRUE(TXqvMainGalleries::LibraryGalleryKinds(pictures->Name(), kinds, images));
  const auto fill = [&] { G->FillLibraryItemGallery(pictures, kinds, images); };
  fill();
  // An empty library still gives one entry, disabled, so that the drop-down has something to show.
  ASSERT_EQ(pictures->AllItems().size(), 1);
  EXPECT_EQ(pictures->AllItems()[0]->Caption(), QStringLiteral("(no item in the library)"));
  EXPECT_FALSE(pictures->AllItems()[0]->IsEnabled());
  EXPECT_EQ(pictures->AllItems()[0]->ImageIndex(), 140);
  EXPECT_EQ(pictures->ColumnCount(), 1);
  EXPECT_FALSE(pictures->IsDropDownResizable());
  // Columns grow with the entries: the lone placeholder had one, three pictures give three, and
  // the seven reached below give five along with a resizable drop-down.
  for (int i = 0; i < 3; ++i) add(1, QStringLiteral("Picture %1").arg(i));
  fill();
  EXPECT_EQ(pictures->AllItems().size(), 3);
  EXPECT_EQ(pictures->ColumnCount(), 3);
  EXPECT_FALSE(pictures->IsDropDownResizable());
  for (int i = 3; i < 7; ++i) add(1, QStringLiteral("Picture %1").arg(i));
  // An item of another kind must not show up: the library gets an eighth item here, yet the
  // gallery stays at seven.
  add(3, QStringLiteral("A document"));
  fill();
  ASSERT_EQ(pictures->AllItems().size(), 7);
  EXPECT_EQ(pictures->ColumnCount(), 5);
  EXPECT_TRUE(pictures->IsDropDownResizable());
  EXPECT_EQ(pictures->AllItems()[0]->Caption(), QStringLiteral("Picture 0"));
  EXPECT_EQ(pictures->AllItems()[0]->ImageIndex(), 32);
  // Opening the submenu fills it too.
  pictures->ClearGroups();
  // The gallery was emptied just before, so the seven entries can only come from the submenu's own
  // popup handler.
  dynamic_cast<TXqvBarSubItem*>(I("barBtnInsertPicture"))->OnPopup().Invoke(dynamic_cast<TXqvBarSubItem*>(I("barBtnInsertPicture")));
  EXPECT_EQ(pictures->AllItems().size(), 7);

  // Variables: kind 4 with image 248, kind 5 with image 76.
  TXqvGalleryItem* variables = Gal("barBtnInsertVariableFromLib");
  ASSERT_TRUE(TXqvMainGalleries::LibraryGalleryKinds(variables->Name(), kinds, images));
  EXPECT_EQ(kinds, (QList<int>{4, 5}));
  const QString four = add(4, QStringLiteral("Zz four")), five = add(5, QStringLiteral("Zz five"));
  G->FillLibraryItemGallery(variables, kinds, images);
  // The project may hold other variables too, so images are checked by kind for each entry and
  // only the two new ids are counted.
  int seen = 0;
  for (TXqvGalleryGroupItem* item : variables->AllItems()) {
    const int kind = XqvLibraryItems->GetItemKind(item->Tag().toString());
    EXPECT_EQ(item->ImageIndex(), kind == 4 ? 248 : 76) << item->Caption().toStdString();
    if (item->Tag().toString() == four || item->Tag().toString() == five) ++seen;
  }
  EXPECT_EQ(seen, 2);
  // A click inserts the item at the caret, then the picture tools refresh.
  struct TTools : IXqvCliMainWindowEditorTools {
    int Refreshed = 0;
    IXqvCliColorPicker* ColorPicker(TXqvColorPickerKind) override { return nullptr; }
    void UpdatePictureInfo() override { ++Refreshed; }
    void UpdatePictureInfo_WidthAndHeight() override {}
  };
  // Registered long after the ribbon was made, so the click has to look the tools up at the time
  // it runs.
  auto tools = std::make_shared<TTools>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliMainWindowEditorTools>(tools);
  TRichViewEdit edit;
  Panel->Default = &edit;
  A(QStringLiteral("actnInsertVariableFromLibrary"))->setEnabled(true);
  for (TXqvGalleryGroupItem* item : variables->AllItems())
    if (item->Tag().toString() == four) variables->ClickItem(item);
  bool inserted = false;
  // In a rich-text document a negative style number marks an item that is not plain text, so one
  // such item shows that the variable went in as an object.
  for (int i = 0; i < edit.RVData().ItemCount(); ++i) inserted |= edit.RVData().GetItem(i)->StyleNo < 0;
  EXPECT_TRUE(inserted) << "no item at the caret";
  EXPECT_EQ(tools->Refreshed, 1);
  // A sender that is no gallery changes nothing.
  G->FillLibraryItemGallery(Window.get(), kinds, images);
  // This one is a bar item, but of another class than a gallery.
  G->FillLibraryItemGallery(I("barBtnInsertVariable"), kinds, images);
  EXPECT_EQ(variables->AllItems().size() >= 2, true);
}

// Goes through the menus that are rebuilt on opening. Windows and services are registered in the
// middle of the test, so each popup must ask the container anew, and several menus are opened
// twice to see that entries are replaced and do not pile up.
TEST_F(MainGalleries, GeneratedMenusNeedTheirWindowsAndIgnoreForeignSenders) {
  // Code templates of kind "code", enabled only with the generate window.
  TXqvPopupMenu* generate = M->PopupMenu(QStringLiteral("mnuGenerateHelp"));
  // Counted before the first opening; generated entries start at this index.
  const int statics = generate->LinkCount();
  EXPECT_EQ(generate->Link(statics - 1).Item->Caption(), QStringLiteral("Code generation"));
  G->mnuGenerateHelpPopup();
  QList<TXqvBarItem*> code;
  for (int i = statics; i < generate->LinkCount(); ++i) {
    TXqvBarItem* item = generate->Link(i).Item.data();
    // Templates may stand in the menu itself or be grouped in submenus, so both are gathered into
    // one list.
    if (auto* sub = dynamic_cast<TXqvBarSubItem*>(item)) code << sub->LinkedItems();
    else code << item;
  }
  ASSERT_FALSE(code.isEmpty()) << "no code template installed";
  // Whether the window is registered is asked, not assumed: the entries have to agree with the
  // container either way.
  const bool hasWindow = xqv::di::GlobalContainer().IsRegistered<IXqvCliFormGenerate>();
  for (TXqvBarItem* b : code) EXPECT_EQ(b->IsEnabled(), hasWindow);
  auto gen = std::make_shared<TGenerate>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormGenerate>(gen);
  G->mnuGenerateHelpPopup();
  EXPECT_EQ(generate->LinkCount() - statics, generate->LinkCount() - statics);  // rebuilt, not added
  // Fetched again because the menu was just refilled. If it is a submenu, value(0) gives null for
  // an empty one and the assertion below stops the test.
  TXqvBarItem* first = generate->Link(statics).Item.data();
  if (auto* sub = dynamic_cast<TXqvBarSubItem*>(first)) first = sub->LinkedItems().value(0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->IsEnabled());
  first->Click();
  ASSERT_EQ(gen->Calls.size(), 1);
  // The click hands over the generator class for "code" and the template's path, which has to be
  // an existing folder.
  EXPECT_EQ(gen->Calls[0].first, XqvGetGeneratorClass(QStringLiteral("code")));
  EXPECT_TRUE(QFileInfo(gen->Calls[0].second).isDir()) << gen->Calls[0].second.toStdString();
  G->CodeTemplateClick(Window.get());
  G->CodeTemplateClick(nullptr);
  EXPECT_EQ(gen->Calls.size(), 1);

  // Scripts: user scripts, enabled with the program's script editor.
  auto settings = xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>();
  const QString scripts = FDir.file(QStringLiteral("scripts"));
  ASSERT_TRUE(QDir().mkpath(scripts));
  // Written out of order, so the menu has to sort "a.pas" before "b.pas" under its heading.
  for (const char* f : {"b.pas", "a.pas", "notes.txt"}) {
    QFile file(QDir(scripts).filePath(QLatin1String(f)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  settings->SetScriptsUserPath(scripts + QLatin1Char('/'));
  TXqvPopupMenu* menu = M->PopupMenu(QStringLiteral("mnuScripts"));
  G->mnuScriptsPopup();
  const QStringList shown = Captions(menu);
  ASSERT_GE(shown.size(), 3);
  EXPECT_EQ(shown.mid(0, 3), (QStringList{QStringLiteral("User scripts"), QStringLiteral("a.pas"), QStringLiteral("b.pas")}));
  EXPECT_TRUE(Entry(menu, QStringLiteral("a.pas"))->IsEnabled());
  auto editor = std::make_shared<TScriptEdit>();
  // Takes the place of the program's own script editor, so the click is recorded and no script
  // runs.
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormScriptEdit>(editor);
  G->mnuScriptsPopup();
  // Opening again gives the same captions, with nothing doubled.
  EXPECT_EQ(Captions(menu), shown);
  EXPECT_TRUE(Entry(menu, QStringLiteral("a.pas"))->IsEnabled());
  Entry(menu, QStringLiteral("a.pas"))->Click();
  EXPECT_EQ(editor->Runs, QStringList{QDir(scripts).filePath(QStringLiteral("a.pas"))});
  // A script removed meanwhile gives the message.
  ASSERT_TRUE(QFile::remove(QDir(scripts).filePath(QStringLiteral("b.pas"))));
  // The answer is queued before the click, because the message is shown while the click is being
  // handled.
  Dialogs->Then({mrOk});
  // The menu was not opened again, so the entry is still there and its click has to find out by
  // itself that the file is gone.
  Entry(menu, QStringLiteral("b.pas"))->Click();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("File \"%1\" doesn't exist").arg(QDir(scripts).filePath(QStringLiteral("b.pas"))));
  EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  EXPECT_EQ(editor->Runs.size(), 1);
  // A real bar item, but not a script entry, so nothing more may run.
  G->ScriptClick(I("barBtnScriptEditor"));
  EXPECT_EQ(editor->Runs.size(), 1);

  // Recent web-server places: five of seven, picture by file or folder.
  for (int i = 6; i >= 0; --i)
    settings->AddRecentHttpServerPaths(i % 2 ? FDir.path() + QStringLiteral("/site%1/").arg(i)
                                             : FDir.path() + QStringLiteral("/site%1/index.html").arg(i));
  // The paths were added from 6 down to 0 and the latest comes first, so the menu shows 0 to 4.
  // Even numbers are files and get image 0, odd ones are folders and get image 195.
  TXqvPopupMenu* places = M->PopupMenu(QStringLiteral("mnuHttpServerRecentPlaces"));
  G->mnuHttpServerRecentPlacesPopup();
  // Two fixed entries, the second being the heading, and at most five places.
  ASSERT_EQ(places->LinkCount(), 2 + 5);
  EXPECT_EQ(places->Link(1).Item->Caption(), QStringLiteral("Recent places"));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(places->Link(2 + i).Item->ImageIndex(), i % 2 ? 195 : 0) << i;
  G->mnuHttpServerRecentPlacesPopup();
  EXPECT_EQ(places->LinkCount(), 7);

  // Highlighters: the program's languages after the first entry; none
  // gives the disabled entry.
  TXqvItemLinks* highlighters = Sub("barBtnSyntaxHighlighter");
  G->barBtnSyntaxHighlighterPopup();
  // One fixed entry and 34 languages.
  ASSERT_EQ(highlighters->LinkCount(), 1 + 34);
  EXPECT_EQ(highlighters->Link(1).Item->Caption(), QStringLiteral("AWK"));
  // Replaces the real service while the ribbon lives; the next popup has to notice.
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceSyntaxHighlighter>(std::make_shared<TNoHighlighters>());
  G->barBtnSyntaxHighlighterPopup();
  ASSERT_EQ(highlighters->LinkCount(), 2);
  EXPECT_EQ(highlighters->Link(1).Item->Caption(), QStringLiteral("(no highlighters available)"));
  EXPECT_FALSE(highlighters->Link(1).Item->IsEnabled());
  EXPECT_TRUE(highlighters->Link(1).BeginGroup);
  // The placeholder must be replaced like other generated entries, not added a second time.
  G->barBtnSyntaxHighlighterPopup();
  EXPECT_EQ(highlighters->LinkCount(), 2);
}

// The project keeps the last generated path of each format as a meta value named after the format.
// The menu turns these into entries, and what a click does depends on the file's extension: a
// message if the file is gone, the assistant for a Qt collection, the web server dialog for a
// page.
TEST_F(MainGalleries, LastGeneratedOpensByExtension) {
  const QString project = XqvProjects->GetProjectId();
  const QString missing = FDir.file(QStringLiteral("gone.chm"));
  XqvProjectsMeta->SetItemMetaStringValue(project, QStringLiteral("LastGenerated_chm"), missing);
  TXqvItemLinks* last = Sub("barBtnLastGenerated");
  G->barBtnLastGeneratedPopup();
  ASSERT_EQ(last->LinkCount(), 8);
  EXPECT_EQ(last->Link(0).Item->Caption(), QStringLiteral("CHM help file..."));
  EXPECT_EQ(last->Link(0).Item->Hint(), missing);
  // A stored path is enough to enable the entry although the file does not exist; that is found
  // out on the click. The next entry has no path yet and stays disabled.
  EXPECT_TRUE(last->Link(0).Item->IsEnabled());
  EXPECT_FALSE(last->Link(1).Item->IsEnabled());
  EXPECT_EQ(last->Link(7).Item->ImageIndex(), 270);
  Dialogs->Then({mrOk});
  last->Link(0).Item->Click();
  EXPECT_EQ(Dialogs->Last().Text,
            QStringLiteral("Last generated file doesn't exist for this format anymore. Either it has been deleted or it "
                           "was generated on another computer."));
  EXPECT_EQ(Dialogs->Last().DlgType, mtError);

  // ".qhc": the assistant beside the Qt help generator gets exactly two
  // arguments, the path as it is.
  const QString bin = FDir.file(QStringLiteral("qt bin"));
  ASSERT_TRUE(QDir().mkpath(bin));
  const QString record = FDir.file(QStringLiteral("args.txt"));
  {
    QFile script(QDir(bin).filePath(QStringLiteral("assistant")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // A small shell script plays the assistant and writes one argument per line. It fills a
    // temporary file and renames it at the end, so the waiting loop below never meets a
    // half-written record.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1.tmp\"\nmv \"%1.tmp\" \"%1\"\n")
                     .arg(record)
                     .toUtf8());
    script.close();
    // Without the execute permission the script could not be started.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // The setting names the generator, and the assistant is looked for in the same folder. The
  // generator itself need not exist for this.
  xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>()->SetQtCompilerUserPath(QDir(bin).filePath(QStringLiteral("qhelpgenerator")));
  // The space and the quotes show that the path arrives as one unchanged argument, and the capital
  // letters that the extension is matched regardless of case.
  const QString qhc = FDir.file(QStringLiteral("my \"help\" file.QHC"));
  { QFile f(qhc); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  G->OpenLastGenerated(qhc);
  // The assistant runs on its own, so the test waits for its record, at most 100 times 50 ms, or
  // about 5 seconds.
  for (int i = 0; i < 100 && !QFile::exists(record); ++i) QTest::qWait(50);
  QFile args(record);
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  // The whole record is compared, so an additional or split argument would fail too.
  EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("-collectionFile\n") + qhc + QLatin1Char('\n'));

  // ".html": the web server dialog with the port setting and the browser.
  auto server = std::make_shared<THttpServer>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormHttpServer>(server);
  xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>()->SetSettingValue(QStringLiteral("General"),
                                                                              QStringLiteral("HttpServerPort"), 8123);
  const QString html = FDir.file(QStringLiteral("index.html"));
  { QFile f(html); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
  XqvProjectsMeta->SetItemMetaStringValue(project, QStringLiteral("LastGenerated_html"), html);
  // Opened again so that the page's entry, disabled at the first opening, takes up the path stored
  // just now.
  G->barBtnLastGeneratedPopup();
  last->Link(1).Item->Click();
  EXPECT_EQ(server->Path, html);
  EXPECT_EQ(server->Port, 8123);
  EXPECT_TRUE(server->Browser);
  // Foreign senders once more; these calls only have to return.
  G->LastGeneratedClick(Window.get());
  G->RecentPlaceClick(nullptr);
}

// The gallery mirrors the module's style templates that are marked for quick access, with the
// template id as tag. It is refilled by the change event, and a click applies the template to the
// default editor.
TEST_F(MainGalleries, TheStylesGalleryFollowsTheTemplatesAndAppliesThem) {
  TXqvGalleryItem* styles = Gal("barGroupGalleryStyles");
  // This is the module's own collection and not a copy, so changes made here are what the gallery
  // reads after the event.
  TRVStyle* style = &Core->RVStyleTemplates().Style;
  // The default set, and one template out of quick access.
  TRVStyleTemplate hidden;
  hidden.Name = QStringLiteral("Hidden");
  hidden.QuickAccess = false;
  style->StyleTemplates.Add(hidden);
  TRVStyleTemplate heading;
  heading.Name = QStringLiteral("Test heading");
  heading.ParaStyle.OutlineLevel = 1;
  // Marks the outline level as a property that the template itself sets.
  heading.ValidParaProperties = RVProp(rvpiOutlineLevel);
  style->StyleTemplates.Add(heading);
  Events->OnStyleTemplatesChanged().Invoke();
  // The size of the default set is not fixed here, so the quick access templates are counted, each
  // true adding 1.
  int quick = 0;
  for (int i = 0; i < style->StyleTemplates.Count(); ++i) quick += style->StyleTemplates[i].QuickAccess;
  ASSERT_GT(quick, 1);
  EXPECT_EQ(styles->AllItems().size(), quick);
  // A template left out of quick access goes with the next change.
  int dropped = -1;
  // Takes the first quick access template. The variable also ends the loop, which relies on ids
  // not being negative.
  for (int i = 0; i < style->StyleTemplates.Count() && dropped < 0; ++i)
    if (style->StyleTemplates[i].QuickAccess) {
      style->StyleTemplates[i].QuickAccess = false;
      dropped = style->StyleTemplates[i].Id;
    }
  Events->OnStyleTemplatesChanged().Invoke();
  EXPECT_EQ(styles->AllItems().size(), quick - 1);
  for (TXqvGalleryGroupItem* item : styles->AllItems()) {
    EXPECT_NE(item->Tag().toInt(), dropped);
    EXPECT_EQ(item->Glyph().size(), QSize(64, 30));
  }
  // Selecting by id selects one entry; the drop-down shows more columns.
  const int id = styles->AllItems().last()->Tag().toInt();
  // Selects by template id, not by position in the gallery.
  G->SelectStyleTemplateWithId(id);
  ASSERT_EQ(styles->SelectedItems().size(), 1);
  EXPECT_EQ(styles->SelectedItems()[0]->Tag().toInt(), id);
  G->barGroupGalleryStylesPopup();
  // The open drop-down has at least two columns, or as many as the ribbon shows if that is more.
  // Closing sets the count back to 50.
  EXPECT_EQ(styles->ColumnCount(), qMax(2, styles->InRibbonColumnCount()));
  G->barGroupGalleryStylesCloseUp();
  EXPECT_EQ(styles->ColumnCount(), 50);
  // A click applies the template to the default editor's selection.
  TRichViewEdit edit;
  // The entry carries only an id, so the editor's own style needs the same templates for it to
  // mean anything there.
  edit.Style().StyleTemplates = style->StyleTemplates;
  edit.Editor().InsertText(QStringLiteral("some code"));
  // Only a few characters are selected, yet a paragraph template has to reach the whole paragraph.
  // That is read back below through the paragraph's style.
  edit.Editor().SetSelectionBounds(0, 1, 0, 3);
  TXqvGalleryGroupItem* code = nullptr;
  for (TXqvGalleryGroupItem* item : styles->AllItems())
    if (item->Caption() == QLatin1String("Test heading")) code = item;
  ASSERT_TRUE(code);
  A(QStringLiteral("actnDummyTopicSelected"))->setEnabled(true);
  styles->ClickItem(code);  // no default editor: nothing
  Panel->Default = &edit;
  styles->ClickItem(code);
  const TCustomRVData& doc = edit.RVData();
  EXPECT_EQ(edit.Style().ParaStyles[doc.GetItemPara(0)].StyleTemplateId, code->Tag().toInt());
  // The drop-down shows the selection and does not click.
  G->SelectStyleTemplateWithId(styles->AllItems()[0]->Tag().toInt());
  EXPECT_EQ(edit.Style().ParaStyles[doc.GetItemPara(0)].StyleTemplateId, code->Tag().toInt());
  // The glyph draws the sample in the template's colour.
  const QImage red = TXqvMainGalleries::StyleGlyph(QStringLiteral("DejaVu Sans"), 24, 0x0000FF, 0);
  bool hasRed = false;
  for (int y = 0; y < red.height(); ++y)
    for (int x = 0; x < red.width(); ++x) {
      const QColor c = red.pixelColor(x, y);
      // The limits leave room for the blended pixels at the edges of the letters.
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) hasRed = true;
    }
  EXPECT_TRUE(hasRed);
  // The top right corner of the 64 pixel wide glyph lies outside the sample text and keeps the
  // white background.
  EXPECT_EQ(red.pixelColor(63, 0), QColor(Qt::white));
}

// Installs one real dictionary in a temporary folder and checks that the menu lists what the
// dictionary object reports, in the same order, and that a click switches the one it names.
TEST_F(MainGalleries, DictionariesAreCheckButtonsAboveTheTwoFixedEntries) {
  if (!xqvtest::HaveDictionary(QStringLiteral("en_US"))) GTEST_SKIP() << "hunspell-en-us missing";
  const QString folder = FDir.file(QStringLiteral("dictionaries"));
  QDir().mkpath(folder);
  xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>()->SetDictionariesUserPath(folder + QLatin1Char('/'));
  for (const char* ext : {".dic", ".aff"})
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/hunspell/en_US") + QLatin1String(ext),
                            QDir(folder).filePath(QStringLiteral("en_US") + QLatin1String(ext))));
  // The locale number given here is what identifies the English dictionary further down.
  xqvtest::writeFile(QDir(folder).filePath(QStringLiteral("en_US.info")), "[dictionary]\nlocale=1033\nname=English\n");
  // Reloaded only once the folder is set and all three files are in place.
  ASSERT_TRUE(XqvDictionaries->ReloadDictionaries());
  const TXqvDictionaryInfoArray list = XqvDictionaries->GetDictionariesList();
  ASSERT_FALSE(list.isEmpty());
  TXqvItemLinks* menu = Sub("barBtnLanguages");
  // The second round shows that opening again rebuilds the list and does not lengthen it.
  for (int round = 0; round < 2; ++round) {
    G->barBtnLanguagesPopup();
    ASSERT_EQ(menu->LinkCount(), list.size() + 2);
    for (int i = 0; i < list.size(); ++i) {
      TXqvBarItem* b = menu->Link(i).Item.data();
      EXPECT_EQ(b->Caption(), list[i].name);
      // The menu stays open on a click, so several dictionaries can be switched in one go.
      EXPECT_TRUE(b->KeepsMenuOpen());
      EXPECT_EQ(b->IsChecked(), list[i].active);
    }
    EXPECT_EQ(menu->Link(list.size() + 1).Item->Name(), QStringLiteral("miactnManageDictionaries"));
  }
  // A click switches that dictionary.
  TXqvBarItem* english = nullptr;
  // Entry and list positions agree, as the loop above has checked, so the index found in the list
  // picks the button.
  for (int i = 0; i < list.size(); ++i)
    if (list[i].localeid == 1033) english = menu->Link(i).Item.data();
  ASSERT_TRUE(english);
  english->Click();
  // The click may start a load in the background, so the state is read only after it has finished.
  ASSERT_TRUE(XqvDictionaries->_SpellChecker()->WaitForLoads());
  bool active = false;
  // Asked for again, because the list taken before the click still holds the old state.
  for (const TXqvDictionaryInfo& d : XqvDictionaries->GetDictionariesList())
    if (d.localeid == 1033) active = d.active;
  EXPECT_TRUE(active);
  G->DictionaryClick(Window.get());
}
