// The starter-kit catalogue (kit folders, thumbnails, look-ups, bad files,
// the kits we ship) and the editor that writes the author's own kits.
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <pugixml.hpp>

#include "UiTestFixture.h"
#include "Xqv.Cli.Forms.StarterKit.Edit.h"
#include "Xqv.Cli.Services.Projects.StarterKits.h"
#include "Xqv.Cli.Types.StarterKits.h"
#include "generation/XqvFakeOptions.h"

using namespace xqvtest;

namespace {

// Checks a catalogue of kit folders and the editor working on it, using real files in a temporary
// folder. The base fixture points the options at that folder and registers the service; tests
// write kits there and then load them. The editor reads its list when shown, so kits written later
// need a hide and a show. Answers to its prompts are put in Notes before the action that asks, and
// results are read back from the saved XML. WriteFile creates the parent folders first; its ASSERT
// leaves only the helper, not the calling test.
void WriteFile(const QString& aPath, const QByteArray& aContent) {
  QDir().mkpath(QFileInfo(aPath).absolutePath());
  QFile f(aPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(aContent);
}

// Builds a small kit with a two-level outline: Intro, which has a French caption, holds Setup,
// which has only an English one. Both texts go in unescaped, so they must not contain XML markup
// characters. The two-argument arg fills both places in one pass, so a percent sign in the id
// cannot disturb the title.
QByteArray KitXml(const QString& anId, const QString& aTitle) {
  return QStringLiteral(
             "<?xml version=\"1.0\"?><project id=\"%1\"><settings><title><en>%2</en></title></settings>"
             "<toc><topic><settings><caption><en>Intro</en><fr>Introduction</fr></caption></settings>"
             "<children><topic><settings><caption><en>Setup</en></caption></settings></topic></children>"
             "</topic></toc></project>")
      .arg(anId, aTitle)
      .toUtf8();
}

class StarterKitsTest : public TUiFixture {
 protected:
  void SetUp() override {
    TUiFixture::SetUp();
    Options->StarterKitsUser = FUser.path() + QLatin1Char('/');
    Options->StarterKitsSystem = QStringLiteral(XQV_SYSTEM_STARTER_KITS);
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The container and the fixture share this object, so a test can change StarterKitsUser later
    // and the next load uses the new folder.
    c.RegisterInstance<IXqvCliOptionsSettings>(Options);
    RegisterServiceProjectsStarterKits(c);
    // The cast gives null if the container holds another notification service; the editor tests
    // need the recording one to script answers and read messages.
    Notes = std::dynamic_pointer_cast<TRecordedNotifications>(c.Resolve<IXqvCliServiceUserNotification>());
    ASSERT_TRUE(Notes);
  }
  // An empty aRelative gives the folder itself with its trailing slash, the same form SetUp puts
  // in the options.
  QString User(const QString& aRelative) const { return FUser.path() + QLatin1Char('/') + aRelative; }
  std::shared_ptr<IXqvCliServiceProjectsStarterKits> Catalogue() {
    return xqv::di::GlobalContainer().Resolve<IXqvCliServiceProjectsStarterKits>();
  }
  // The last message told, or empty.
  QString LastMessage() const {
    const auto told = Told();
    return told.empty() ? QString() : told.back().Msg;
  }

  std::shared_ptr<TXqvFakeOptions> Options = std::make_shared<TXqvFakeOptions>();
  std::shared_ptr<TRecordedNotifications> Notes;
  QTemporaryDir FUser;
};

TEST_F(StarterKitsTest, TheCatalogueListsKitFoldersWithTheirThumbnailsAndFindsThemIgnoringCase) {
  WriteFile(User("One/project.xml"), KitXml("{A}", "Manual"));
  WriteFile(User("One/thumbnail.svg"), "<svg/>");
  WriteFile(User("Two/project.xml"), KitXml("{B}", "manual"));
  WriteFile(User("NoKit/thumbnail.svg"), "<svg/>");  // no project.xml: not a kit
  WriteFile(User("Deeper/Inner/project.xml"), KitXml("{C}", "Inner"));  // one level only
  auto kits = Catalogue();
  kits->LoadUserStarterKits();
  const auto& list = kits->GetUserStarterKits();
  // Four folders were written, but only One and Two hold a project.xml directly.
  ASSERT_EQ(list.size(), 2);
  for (const auto& kit : list) {
    if (kit->Id() == QLatin1String("{A}")) EXPECT_EQ(kit->ThumbnailPath(), User("One/thumbnail.svg"));
    else EXPECT_TRUE(kit->ThumbnailPath().isEmpty());
  }
  // Same titles but for the case: the first in folder order.
  EXPECT_EQ(kits->GetUserStarterKitByTitle(QStringLiteral("MANUAL")), list.first());
  // Ids are matched without case too: "{b}" finds the kit written as "{B}".
  EXPECT_EQ(kits->GetUserStarterKitById(QStringLiteral("{b}"))->Title().English(), QStringLiteral("manual"));
  EXPECT_FALSE(kits->GetUserStarterKitById(QStringLiteral("{C}")));
  EXPECT_FALSE(kits->GetSystemStarterKitById(QStringLiteral("{A}")));  // the system list is its own

  // A missing folder gives an empty list; a kit file that is not XML raises.
  Options->StarterKitsUser = User("missing/");
  kits->LoadUserStarterKits();
  // The two kits loaded before are gone, so a load replaces the list and does not add to it.
  EXPECT_TRUE(kits->GetUserStarterKits().isEmpty());
  WriteFile(User("Bad/project.xml"), "<project><settings>");
  Options->StarterKitsUser = User("");
  // One and Two are still valid in this folder, so a single malformed file is enough to make the
  // whole load throw.
  EXPECT_ANY_THROW(kits->LoadUserStarterKits());
}

TEST_F(StarterKitsTest, TheShippedKitsLoadWithTitlesTranslationsOutlinesAndThumbnails) {
  auto kits = Catalogue();
  kits->LoadSystemStarterKits();
  const auto& list = kits->GetSystemStarterKits();
  // Also keeps the loop below from passing over an empty list without checking anything.
  ASSERT_GE(list.size(), 3);
  for (const auto& kit : list) {
    SCOPED_TRACE(kit->Title().English().toStdString());
    EXPECT_FALSE(kit->Id().isEmpty());
    EXPECT_TRUE(kit->Title().HasFrench() && kit->Title().HasGerman() && kit->Title().HasSpanish());
    EXPECT_FALSE(kit->Description().English().isEmpty());
    EXPECT_TRUE(kit->Toc().Root()->First());
    EXPECT_TRUE(QFileInfo(kit->ThumbnailPath()).isFile());
    // The very same kit must come back, so this also fails when two shipped kits have ids that
    // differ only in case.
    EXPECT_EQ(kits->GetSystemStarterKitById(kit->Id().toLower()), kit);
  }
}

// Adds a shown editor to the catalogue fixture. It is created after the base SetUp, because it
// needs the registered options and services, and destroyed before the base TearDown for the same
// reason.
class StarterKitEditorTest : public StarterKitsTest {
 protected:
  void SetUp() override {
    StarterKitsTest::SetUp();
    Editor = std::make_unique<TwinStarterKitEditor>();
    Editor->show();
  }
  void TearDown() override {
    Editor.reset();
    StarterKitsTest::TearDown();
  }
  // The tree's one top-level item stands for the open kit, with the topics below it. Null when no
  // kit is open, so tests assert it before use.
  QTreeWidgetItem* KitNode() const { return Editor->tvTopics->topLevelItem(0); }
  // The saved "project.xml" of a folder, parsed.
  pugi::xml_document Saved(const QString& aFolder) {
    // Nodes found in a pugixml document are valid only while it lives, so callers keep the
    // returned document in a variable before selecting from it.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(User(aFolder + "/project.xml").toUtf8().constData()));
    return doc;
  }
  std::unique_ptr<TwinStarterKitEditor> Editor;
};

TEST_F(StarterKitEditorTest, ANewKitIsWrittenOpenedEditedAndSavedWithEveryTranslation) {
  // The blanks around the name are trimmed: both the folder and the title become "Guide".
  Notes->QueryAnswers = {QStringLiteral("  Guide  ")};
  Editor->actnNewExecute();
  ASSERT_TRUE(QFileInfo(User("Guide/project.xml")).isFile());
  EXPECT_EQ(Editor->StarterKitTitle(), QStringLiteral("Guide"));
  EXPECT_TRUE(Editor->StarterKitId().startsWith(QLatin1Char('{')));
  EXPECT_EQ(Editor->grpProperties->title(), QStringLiteral("Properties: Guide"));
  ASSERT_TRUE(KitNode());
  EXPECT_FALSE(Editor->Modified());

  Editor->actnAddExecute();
  // The added topic becomes the current item, which is how the test gets hold of it.
  QTreeWidgetItem* topic = Editor->tvTopics->currentItem();
  ASSERT_EQ(topic->parent(), KitNode());
  topic->setText(TwinStarterKitEditor::colCaption, QStringLiteral("Basics"));
  Editor->actnAddChildExecute();
  // Takes the place of the translation dialog; returning true accepts the values. The first and
  // third strings turn up below as the French and German captions of Basics.
  Editor->TranslateQuery = [](QStringList& aValues) {
    aValues = {"Bases FR", "", "Grundlagen", "", "Fundamentos", ""};
    return true;
  };
  // Selects Basics again, so that the translations do not land on the child just added.
  Editor->tvTopics->setCurrentItem(topic);
  Editor->actnTranslateExecute();
  EXPECT_TRUE(Editor->Modified());
  ASSERT_TRUE(Editor->actnSaveExecute());
  EXPECT_FALSE(Editor->Modified());

  const pugi::xml_document doc = Saved("Guide");
  // select_node returns the first match in the document, here Basics. The paths below have no
  // leading slash, so they are looked up from this node.
  const pugi::xml_node basics = doc.select_node("/project/toc/topic").node();
  EXPECT_STREQ(basics.select_node("settings/caption/en").node().text().get(), "Basics");
  EXPECT_STREQ(basics.select_node("settings/caption/fr").node().text().get(), "Bases FR");
  EXPECT_STREQ(basics.select_node("settings/caption/de").node().text().get(), "Grundlagen");
  EXPECT_STREQ(basics.select_node("children/topic/settings/caption/en").node().text().get(), "New topic");
  // Translations never set are saved as the English text shown in their columns.
  EXPECT_STREQ(basics.select_node("children/topic/settings/caption/es").node().text().get(), "New topic");
  // The title was never translated either, so its French text is the English one.
  EXPECT_STREQ(doc.select_node("/project/settings/title/fr").node().text().get(), "Guide");

  // The kit's caption is its title and cannot be edited in place.
  KitNode()->setText(TwinStarterKitEditor::colCaption, QStringLiteral("Renamed"));
  // Qt itself accepts the setText above, so the old caption is here only because the editor puts
  // it back.
  EXPECT_EQ(KitNode()->text(TwinStarterKitEditor::colCaption), QStringLiteral("Guide"));
}

TEST_F(StarterKitEditorTest, NamesAreCheckedAndAKitIsDuplicatedAndDeletedByItsTitlesFolder) {
  // Folder and title differ on purpose, to show which of them the name check, the save and the
  // delete go by.
  WriteFile(User("Folder differs/project.xml"), KitXml("{K}", "Handbook"));
  Editor->hide();
  Editor->show();  // a showing reloads the list
  ASSERT_EQ(Editor->tvStarterKits->topLevelItemCount(), 1);

  // The first three names are refused for their characters. The last is refused because the title
  // Handbook matches it without case, although no folder of that name exists yet.
  struct TNameCase {
    const char* Typed;
    const char* Message;
  } cases[] = {
      {"a/b", "This starter kit name contains invalid characters. Please specify a valid starter kit name."},
      {"..", "This starter kit name contains invalid characters. Please specify a valid starter kit name."},
      {"bad?name", "This starter kit name contains invalid characters. Please specify a valid starter kit name."},
      {"HANDBOOK",
       "This starter kit name already exists. Delete the existing strater kit first or choose another name."},
  };
  for (const auto& c : cases) {
    Notes->QueryAnswers = {QString::fromUtf8(c.Typed)};
    Editor->actnNewExecute();
    EXPECT_EQ(LastMessage(), QString::fromUtf8(c.Message)) << c.Typed;
  }
  // Only the kit written at the start is there: a refused name leaves no folder behind.
  EXPECT_EQ(QDir(User("")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

  Editor->SelectStarterKitByTitle(QStringLiteral("handbook"));
  EXPECT_EQ(Editor->StarterKitTitle(), QStringLiteral("Handbook"));
  ASSERT_EQ(KitNode()->childCount(), 1);
  EXPECT_EQ(KitNode()->child(0)->text(TwinStarterKitEditor::colFrenchCaption), QStringLiteral("Introduction"));

  // Saving writes the folder named after the title, beside the old one.
  KitNode()->child(0)->setText(TwinStarterKitEditor::colDescription, QStringLiteral("Start here"));
  ASSERT_TRUE(Editor->actnSaveExecute());
  EXPECT_TRUE(QFileInfo(User("Handbook/project.xml")).isFile());
  EXPECT_TRUE(QFileInfo(User("Folder differs/project.xml")).isFile());

  Notes->QueryAnswers = {QStringLiteral("Copy")};
  Editor->actnDuplicateExecute();
  EXPECT_EQ(Editor->StarterKitTitle(), QStringLiteral("Copy"));
  const pugi::xml_document copy = Saved("Copy");
  // The copy must not keep the source's id, or a look-up by id could not tell the two kits apart.
  EXPECT_STRNE(copy.document_element().attribute("id").value(), "{K}");
  // The copy has the table of contents last saved under that title.
  EXPECT_STREQ(copy.select_node("/project/toc/topic/settings/caption/fr").node().text().get(), "Introduction");
  EXPECT_STREQ(copy.select_node("/project/settings/title/en").node().text().get(), "Copy");

  // Answers the confirmation that the deletion asks for.
  Notes->MessageAnswers = {mrYes};
  Editor->actnDeleteKitExecute();
  EXPECT_FALSE(QDir(User("Copy")).exists());
  EXPECT_TRUE(Editor->StarterKitTitle().isEmpty());
  EXPECT_EQ(Editor->tvTopics->topLevelItemCount(), 0);
  // Only the open kit's folder, Copy, is removed; the kit it was made from stays.
  EXPECT_TRUE(QDir(User("Handbook")).exists());
}

TEST_F(StarterKitEditorTest, DropsStayUnderTheKitNodeAndSavingWithoutOneIsRefused) {
  WriteFile(User("Handbook/project.xml"), KitXml("{K}", "Handbook"));
  Editor->hide();
  Editor->show();
  Editor->SelectStarterKitByTitle(QStringLiteral("Handbook"));
  // The tree is now kit, then Intro, then Setup, and the cases below use these three levels.
  QTreeWidgetItem* kit = KitNode();
  QTreeWidgetItem* intro = kit->child(0);
  QTreeWidgetItem* setup = intro->child(0);
  // Beside is false for a drop onto Target and true for one next to it. A drop beside the kit node
  // would make a second top-level item, while the rest of the editor's tests take item 0 as the
  // whole kit.
  struct TDrop {
    QTreeWidgetItem* Node;
    QTreeWidgetItem* Target;
    bool Beside;
    bool Allowed;
  } drops[] = {
      {setup, kit, false, true},     // onto the kit node: a new first level
      {setup, intro, true, true},    // beside a topic
      {setup, kit, true, false},     // beside the kit node
      {setup, nullptr, true, false}, // the tree's empty area
      {kit, intro, false, false},    // the kit node itself never moves
  };
  for (const auto& d : drops)
    EXPECT_EQ(Editor->CanDropTopic(d.Node, d.Target, d.Beside), d.Allowed);

  // A modified kit asks before another is opened; Cancel keeps it.
  Editor->SetModified();
  Notes->MessageAnswers = {mrCancel};
  // Opening the kit afresh would drop the changed state, so Modified still being true shows that
  // the call gave up.
  Editor->OpenStarterKit(QStringLiteral("Handbook"));
  EXPECT_TRUE(Editor->Modified());

  Notes->MessageAnswers = {mrYes};
  Editor->tvTopics->setCurrentItem(kit);
  // With the kit node itself current, the deletion takes the whole tree away, which leaves the
  // editor with nothing to save.
  Editor->actnDeleteTopicExecute();
  EXPECT_EQ(Editor->tvTopics->topLevelItemCount(), 0);
  EXPECT_FALSE(Editor->actnSaveExecute());
  EXPECT_EQ(LastMessage(), QStringLiteral("Create a new starter kit or open an existing one first."));
}

}  // namespace
