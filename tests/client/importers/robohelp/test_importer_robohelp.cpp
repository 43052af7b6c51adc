// The rules both RoboHelp importers share: the importer chosen by the
// project file's extension, which TOCs a run imports, paths and file keys,
// the links of topic files turned into the program's link targets, and one
// keyword per keyword text.
#include <gtest/gtest.h>

#include "RobohelpFixture.h"
#include "u_Cli_ImporterRobohelpLegacy.h"
#include "u_Cli_ImporterRobohelpModern.h"

namespace {

// A project whose TOCs are given by the test instead of a project file.
class TListedImporter : public TXqvImporterRobohelp {
 public:
  // The TOCs are registered as online ones with an empty file path, and the base class gets an
  // empty project file name. The default is set after the list is filled, and an empty argument
  // leaves it unset.
  TListedImporter(const QStringList& aTocs, const QString& aDefault) : TXqvImporterRobohelp(QString()) {
    for (const QString& t : aTocs) AddAvailableToc(t, QString(), rhttOnline);
    if (!aDefault.isEmpty()) SetDefaultToc(aDefault);
  }
  // Reports success without touching the disk, so what the constructor registered stays the whole
  // project.
  bool ReadProjectFile() override { return true; }
  using TXqvImporterRobohelp::GetOrCreateKeyword;
  using TXqvImporterRobohelp::ProjectFile;
  // Sets the folder by hand, because ReadProjectFile above does not.
  void SetRoot(const QString& aRoot) { FProjectRootPath = aRoot; }
};

class ImporterRobohelp : public xqvtest::TRobohelpFixture {};

TEST_F(ImporterRobohelp, TheExtensionChoosesTheImporter) {
  // A null Class means that no importer fits. The inputs vary the case, add a trailing space and
  // leave out the dot: "/p/xpj" has no extension and is refused.
  struct TCase {
    const char* File;
    const char* Class;
  } cases[] = {{"/p/Help.XPJ", "TXqvImporterRobohelpLegacy"},
               {"/p/help.rhpj ", "TXqvImporterRobohelpModern"},
               {"/p/help.Rhpj", "TXqvImporterRobohelpModern"},
               {"/p/help.hhp", nullptr},
               {"/p/xpj", nullptr},
               {"", nullptr}};
  for (const TCase& c : cases) {
    // Looking up the class gives null for an unknown extension, while creating an importer for the
    // same name throws.
    const TXqvImporterRobohelpClass cls = TXqvImporterRobohelp::GetImporterClassForFileName(c.File);
    if (!c.Class) {
      EXPECT_EQ(cls, nullptr) << c.File;
      try {
        TXqvImporterRobohelp::CreateImporterForFileName(c.File);
        ADD_FAILURE() << "created an importer for " << c.File;
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't create importer for this file type."));
      }
      continue;
    }
    ASSERT_NE(cls, nullptr) << c.File;
    EXPECT_STREQ(cls->ClassName, c.Class);
    const auto importer = TXqvImporterRobohelp::CreateImporterForFileName(c.File);
    // The name is kept as given, even the trailing space of "/p/help.rhpj ", which is ignored only
    // when the extension is matched.
    EXPECT_EQ(importer->FileName(), QString::fromUtf8(c.File));
    // Switches as a new importer has them.
    EXPECT_TRUE(importer->ImportKeywords() && importer->ImportSnippets() && importer->ImportVariables());
    EXPECT_EQ(importer->TocImportMode(), timSingle);
  }
  // The created importer is a temporary that lives to the end of this statement, so the raw
  // pointer may be compared here but not stored.
  EXPECT_NE(dynamic_cast<TXqvImporterRobohelpLegacy*>(
                TXqvImporterRobohelp::CreateImporterForFileName(QStringLiteral("a.xpj")).get()),
            nullptr);
}

TEST_F(ImporterRobohelp, TheModeResolvesTheTocsToImport) {
  // In the timSpecific case the request b, X, B against A and B gives just "b": names match
  // ignoring case and keep the requested spelling, the unknown X is dropped, and B repeats b. In
  // the timAll case the request {"A"} is ignored. In timSingle mode the first TOC stands in when
  // there is no default.
  struct TCase {
    QStringList Available;
    QString Default;
    TXqvImporterRobohelpTocImportMode Mode;
    QStringList Requested;
    QStringList Expected;
  } cases[] = {
      {{"A", "B"}, "", timSingle, {}, {"A"}},
      {{"A", "B"}, "B", timSingle, {}, {"B"}},
      {{}, "", timSingle, {}, {}},
      {{"A", "B"}, "", timSpecific, {"b", "X", "B"}, {"b"}},
      {{"A", "B"}, "A", timAll, {"A"}, {"A", "B"}},
      {{"A", "a"}, "", timAll, {}, {"A"}},  // a repeated name is offered once
  };
  for (const TCase& c : cases) {
    TListedImporter importer(c.Available, c.Default);
    importer.SetTocImportMode(c.Mode);
    importer.TocNamesToImport() = c.Requested;
    // Shows that the call replaces what the list held instead of adding to it.
    QStringList names{"left over"};
    importer.GetResolvedTocNamesToImport(&names);
    EXPECT_EQ(names, c.Expected) << c.Available.join(',').toStdString() << " / " << int(c.Mode);
  }
  // The default is given as "b" and the TOC is called "B", so marking the second entry as default
  // needs a match that ignores case.
  TListedImporter importer({"A", "B"}, "b");
  TXqvImporterRobohelpTocInfos infos;
  importer.GetAvailableTocInfos(&infos);
  ASSERT_EQ(infos.size(), 2);
  EXPECT_FALSE(infos[0].FIsDefault);
  EXPECT_TRUE(infos[1].FIsDefault);
  EXPECT_EQ(infos[1].GetTocTypeAsString(), QStringLiteral("Online"));
  EXPECT_EQ(TXqvImporterRobohelpTocInfo::Create("x", rhttBook, false).GetTocTypeAsString(), QStringLiteral("Book"));
  EXPECT_EQ(TXqvImporterRobohelpTocInfo::Create("x", rhttUnknown, false).GetTocTypeAsString(), QString());
}

TEST_F(ImporterRobohelp, PathsAndFileKeys) {
  // Backslashes count as separators and ".." is folded: "/p/Content/Sub" with
  // "..\\Other\\Topic.htm" gives "/p/Content/Other/Topic.htm". Outer spaces are trimmed, an
  // absolute path ignores the base, and Trailing asks for a closing slash. The word Undefined
  // counts as no path, like a blank one.
  struct TCase {
    const char* Base;
    const char* Path;
    bool Trailing;
    const char* Expected;
  } cases[] = {
      {"/p/Content/Sub", "..\\Other\\Topic.htm", false, "/p/Content/Other/Topic.htm"},
      {"/p/", " toc/Main.toc ", false, "/p/toc/Main.toc"},
      {"/p", "/abs/x.htm", false, "/abs/x.htm"},
      {"/p", "contents", true, "/p/contents/"},
      {"/p", "Undefined", false, ""},
      {"/p", "  ", false, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TXqvImporterRobohelp::ResolvePath(c.Base, c.Path, c.Trailing), QString::fromUtf8(c.Expected)) << c.Path;
  // A null character inside the path raises an error; the path is not cut short at it.
  EXPECT_THROW(TXqvImporterRobohelp::ResolvePath("/p", QStringLiteral("a") + QChar(0) + "b"), EInOutError);
  // The key is trimmed, lower-cased, written with forward slashes and freed of a trailing slash,
  // so different spellings of one file meet in one key.
  EXPECT_EQ(TXqvImporterRobohelp::GetFileKey(" /P/Content\\Topic.HTM/ "), QStringLiteral("/p/content/topic.htm"));
  EXPECT_EQ(TXqvImporterRobohelp::GetFileKey(""), QString());
  EXPECT_EQ(TXqvImporterRobohelp::GetFileBaseName("C:\\Help\\My Topic.htm "), QStringLiteral("My Topic"));
}

TEST_F(ImporterRobohelp, ProjectFilesAreFoundIgnoringCaseAndNeverOutsideTheProjectFolder) {
  Put("Content/Sub/Topic.htm", "x");
  Write("outside.htm", "secret");
  // This folder's name begins with "rh" like the project folder's, so comparing path beginnings
  // without the separator would let it in.
  Write("rh-other/file.htm", "secret");
  // The link itself lies in the project folder but its target does not, so the check has to follow
  // links before it compares.
  QFile::link(FDir.file("outside.htm"), Folder() + "/Content/link.htm");
  TListedImporter importer({}, {});
  importer.SetRoot(Folder() + '/');
  // The answer carries the spelling found on disk, not the one asked for, so the file can be
  // opened where names are case-sensitive.
  EXPECT_EQ(importer.ProjectFile(Folder() + "/content/SUB/topic.htm"), Folder() + "/Content/Sub/Topic.htm");
  EXPECT_EQ(importer.ProjectFile(Folder() + "/Content/Sub/../Sub/Topic.htm"), Folder() + "/Content/Sub/Topic.htm");
  // Inside the folder, a missing file and a directory also give an empty string, so callers need
  // to test for one result only.
  for (const QString& outside : QStringList{FDir.file("outside.htm"), Folder() + "/../outside.htm",
                                 Folder() + "/Content/link.htm", FDir.file("rh-other/file.htm"),
                                 Folder() + "/Content/missing.htm", Folder() + "/Content"})
    EXPECT_EQ(importer.ProjectFile(outside), QString()) << outside.toStdString();
}

TEST_F(ImporterRobohelp, LinksOfTopicFilesBecomeTopicLinksOrStayAddresses) {
  const QString current = XqvTopics->CreateTopic();
  const QString other = XqvTopics->CreateTopic();
  XqvTopics->SetCurrentTopic(current);
  // The map is keyed by GetFileKey, which is why "TOPIC.htm" and backslashes in the targets below
  // still find their topic.
  const QString source = TXqvImporterRobohelp::GetFileKey("/p/Content/Sub/Page.htm");
  const QHash<QString, QString> files{{source, current},
                                      {TXqvImporterRobohelp::GetFileKey("/p/Content/Other/topic.htm"), other}};
  // Expected values are built with the program's own helper, so the cases do not depend on how a
  // link is written as a string.
  const auto tag = [&](const QString& aTopic, const QString& anAnchor) {
    TXqvHyperlinkInfo h;
    h.Param1 = aTopic;
    h.Param2 = anAnchor;
    return XqvEditorHelper->SetHyperlinkInfoToString(h);
  };
  const auto address = [&](const QString& aTarget, const QString& anExtras) {
    TXqvHyperlinkInfo h;
    h.Kind = TXqvHyperlinkKind::xlkInternetMail;
    h.Param1 = aTarget;
    h.Param2 = anExtras;
    return XqvEditorHelper->SetHyperlinkInfoToString(h);
  };
  // For a known file the query is dropped and the anchor lower-cased: "?q=1#A" ends as "a". A
  // target that matches no file keeps its text unchanged, anchor included, and becomes an address
  // with the extras. An empty target stays empty.
  struct TCase {
    QString Target;
    QString Expected;
  } cases[] = {
      {"../Other/Topic.htm#Part2", tag(other, "part2")},
      {"..\\Other\\TOPIC.htm", tag(other, "")},
      {"../Other/Topic.htm?q=1#A", tag(other, "a")},
      {"#Top", tag(current, "top")},
      {"Page.htm#End", tag(current, "end")},
      {"https://example.com/a.htm#x", address("https://example.com/a.htm#x", "target=_blank")},
      {"mailto:someone@example.com", address("mailto:someone@example.com", "target=_blank")},
      {"../Other/missing.htm#x", address("../Other/missing.htm#x", "target=_blank")},
      {"", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TXqvImporterRobohelp::ResolveHyperlink(source, files, c.Target, "target=_blank"), c.Expected)
        << c.Target.toStdString();
}

TEST_F(ImporterRobohelp, OneKeywordPerKeywordText) {
  TListedImporter importer({}, {});
  // The first spelling, trimmed, becomes the caption. "SETUP" then returns the same id, and blank
  // text makes no keyword.
  const QString first = importer.GetOrCreateKeyword(" Setup ");
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(importer.GetOrCreateKeyword("SETUP"), first);
  EXPECT_EQ(importer.GetOrCreateKeyword("  "), QString());
  EXPECT_NE(importer.GetOrCreateKeyword("Other"), first);
  EXPECT_EQ(KeywordOutline(), (QStringList{"Other", "Setup"}));
}

TEST_F(ImporterRobohelp, ListingTheTocsOfAnUnreadableProjectGivesNone) {
  struct TCase {
    const char* File;
    QByteArray Bytes;
    const char* Message;
  } cases[] = {
      {"broken.rhpj", "<project><title>x</title", "Failed to read RoboHelp project file.\r\n"},
      {"other.rhpj", "<?xml version=\"1.0\"?><notaproject/>", "Invalid RoboHelp project file."},
      {"broken.xpj", "not xml at all", "Failed to read RoboHelp project file.\r\n"},
      {"other.xpj", "<project/>", "Invalid RoboHelp project file."},
  };
  for (const TCase& c : cases) {
    Expect();
    // The old entry has to be gone afterwards: a failed reading leaves an empty list, not the
    // caller's former content.
    TXqvImporterRobohelpTocInfos infos{TXqvImporterRobohelpTocInfo::Create("stale", rhttBook, true)};
    TXqvImporterRobohelp::GetProjectTocInfos(Put(c.File, c.Bytes), &infos);
    EXPECT_TRUE(infos.isEmpty()) << c.File;
    ASSERT_FALSE(Messages().isEmpty());
    // Only the beginning is compared, so what follows the line break in the reading errors is left
    // open.
    EXPECT_TRUE(Messages().last().startsWith(c.Message)) << Messages().last().toStdString();
  }
  Expect();
  QStringList names{"stale"};
  TXqvImporterRobohelp::GetProjectTocNames(FDir.file("missing.xpj"), &names);
  EXPECT_TRUE(names.isEmpty());
  // An extension without an importer throws instead of showing a message, unlike the missing
  // ".xpj" file just before.
  EXPECT_THROW(TXqvImporterRobohelp::GetProjectTocNames(FDir.file("x.txt"), &names), Exception);
}

}  // namespace
