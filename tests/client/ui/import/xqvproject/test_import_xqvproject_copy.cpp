// Import copies the chosen entries of the other project into the open one:
// topics with their hierarchy, order and content (links and library
// references pointing to the copies), library items (all chosen, or only
// those the topics use), keywords (an existing one of the same caption
// used), styles kept or bound to the open project's; a file that cannot be
// read changes nothing. Runs with the general module, whose style sheet
// holds the project's templates as in the program.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QPushButton>

#include "XqvProjectImportFixture.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.StyleTemplates.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Status.h"

namespace {

// Document() adds text and paragraph styles of its own, so the saved bytes must carry both style
// tables. Without them the style numbers in the items would point into whatever style sheet the
// reader has.
constexpr TRVFOptions kOptions = rvfoConvUnknownStylesToZero | rvfoConvLargeImageIdxToZero | rvfoSaveBinary |
                                 rvfoSaveTextStyles | rvfoSaveParaStyles;
// Must differ from the heading size of the open project. The styles test tells "keep" from "use
// current" by this size and first asserts that the two are unequal.
constexpr int kOtherHeadingSize = 40;

// Works on two project files, Other and Current, with one of them open at a time. MakeProjects()
// fills both and leaves Current open, Import() runs the dialog on Other, and the remaining helpers
// read back what arrived. Ids noted while Other was open mean nothing in Current: a test
// translates them with Win->ImportedTopics() and Win->ImportedLibraryItems() before comparing.
class ImportXqvProjectCopy : public xqvtest::TXqvProjectImportFixture {
 protected:
  // The base step runs first, then the module is made and published through the global modGeneral.
  // That global only borrows the pointer; General owns the module and destroys it in
  // AfterDataConnection().
  void BeforeDataConnection() override {
    TXqvProjectImportFixture::BeforeDataConnection();
    General = std::make_unique<TmodGeneral>();
    modGeneral = General.get();
  }
  void AfterDataConnection() override { General.reset(); }

  // Gives a reference into the module's live style sheet, so callers change it as well as read it:
  // MakeProjects() edits a heading through it, and the styles test assigns a whole saved
  // collection back.
  TRVStyleTemplateCollection& Templates() { return General->RVStyleTemplates().Style.StyleTemplates; }

  // A document in the open project's style sheet: paragraphs bound to a
  // template (by name), links ("topic:<id>"), pictures ("picture:<id>"),
  // library references ("lib:<id>").
  QByteArray Document(const QList<QPair<QString, QString>>& aParts) {
    TRVDocumentData doc;
    TRVStyle& st = doc.Style();
    // The templates are copied before any part is built, because the "para" branch looks names up
    // in this copy. Call Document() while the project that will hold the content is open, or a
    // name such as "Fancy" will not be found.
    st.StyleTemplates = Templates();
    for (const auto& [kind, value] : aParts) {
      if (kind == QLatin1String("para")) {
        // Styles are bound by template id, not by position, hence the step from index to Id.
        // FindByName() gives a negative index for an unknown name, so the name must exist in the
        // collection.
        const int t = st.StyleTemplates[st.StyleTemplates.FindByName(value)].Id;
        // Each style starts as a copy of style 0, is bound to the template, and then has the
        // template's properties worked in. A "heading 1" made in the other project therefore has
        // size 40 in the text style itself, where the styles test reads it.
        TFontInfo f = st.TextStyles[0];
        f.ParaStyleTemplateId = t;
        st.ApplyTemplatesToTextStyle(f);
        TParaInfo p = st.ParaStyles[0];
        // This binding is what the styles test follows back from a paragraph to the name of its
        // template.
        p.StyleTemplateId = t;
        st.ApplyTemplatesToParaStyle(p);
        // Add() supplies the number of the new style, so two parts using the same template still
        // get separate styles.
        doc.AddNL(value + QStringLiteral(" text"), st.TextStyles.Add(f), st.ParaStyles.Add(p));
      } else if (kind == QLatin1String("topic")) {
        TFontInfo f = st.TextStyles[0];
        // The link text is the same "see" for each link. The target is kept in the item's tag,
        // written here by the editor helper and decoded by its counterpart in References().
        f.Jump = true;
        TXqvHyperlinkInfo link;
        link.Param1 = value;
        doc.AddNL(QStringLiteral("see"), st.TextStyles.Add(f), 0, XqvEditorHelper->SetHyperlinkInfoToString(link));
      } else if (kind == QLatin1String("picture")) {
        // The library id becomes the text of the picture item. References() reads it from there,
        // and so does the check of the copied snippet.
        doc.AddPicture(value, 0);
      } else {
        // Any kind not named above ends here. The snippet class serves for other library items
        // too: one test passes the id of a built-in variable, and References() reads it through
        // the common base class.
        auto item = std::make_unique<TXqvRVItemLibSnippet>();
        item->SetLibItemId(value);
        doc.AddItem(QString(), std::move(item));
      }
    }
    return RVSaveToBytes(doc, kOptions);
  }
  void SetContent(const QString& aTopicId, const QByteArray& aBytes) {
    QBuffer b;
    b.setData(aBytes);
    // SetTopicContent() takes a device rather than bytes, so the buffer is filled first and then
    // opened, which leaves the reading position at the start.
    b.open(QIODevice::ReadOnly);
    XqvTopics->SetTopicContent(aTopicId, &b);
  }

  // Gives the other project contents, a picture, a snippet using another
  // picture, a heading template of its own size and a template the open
  // project lacks; the open project gets a topic whose help id the other
  // project's FAQ has, and a keyword "setup" of its own.
  void MakeProjects() {
    // The function objects such as XqvTopics work on the project that is open, so the current one
    // is saved and closed before the other is filled.
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    // An empty result means the project did not open. An ASSERT here leaves just this helper,
    // which must return void for it; the calling test carries on.
    ASSERT_FALSE(XqvProjects->OpenProject(Other, false).isEmpty());
    TRVStyleTemplate& h1 = Templates()[Templates().FindByName(QStringLiteral("heading 1"))];
    h1.TextStyle.SetSize(kOtherHeadingSize);
    // Setting the size is not enough: a template passes on those properties that are marked as
    // valid, so the flag has to go with the value.
    h1.ValidTextProperties |= RVProp(rvfiSize);
    TRVStyleTemplate& fancy = RVAddStandardStyleTemplate(Templates(), QStringLiteral("Fancy"));
    // The template has to cover both paragraph and text, since Document() binds it as a paragraph
    // template while its size, 30, belongs to the font.
    fancy.Kind = TRVStyleTemplateKind::rvstkParaText;
    fancy.TextStyle.SetSize(30);
    fancy.ValidTextProperties |= RVProp(rvfiSize);
    const QString lib = XqvLibraryItems->GetProjectItem();
    OldLogo = Item("Logo", 1, 1, lib);
    XqvLibraryItems->SetItemContentFromBytes(OldLogo, "logo-bytes");
    OldBadge = Item("Badge", 1, 1, lib);
    OldSnippet = Item("Snip", 7, 1, lib);
    // The badge must exist before the snippet that names it. No topic refers to the badge
    // directly, so it can arrive in an import of referenced items only if the snippet's own
    // content is searched as well.
    XqvLibraryItems->SetItemContentFromBytes(OldSnippet, Document({{"picture", OldBadge}}));
    for (const char* caption : {"Guide", "Install", "Use", "Daily work", "FAQ"}) Old[caption] = TopicNamed(caption);
    XqvTopics->SetTopicHelpId(Old["FAQ"], QStringLiteral("faq"));
    // The links form a small graph: Guide to FAQ, Install to the snippet and through it to the
    // badge, Use to the logo, Daily work and FAQ. FAQ comes last in the outline, so a copy made in
    // outline order meets links to it before its new id exists.
    SetContent(Old["Guide"], Document({{"para", "heading 1"}, {"topic", Old["FAQ"]}}));
    SetContent(Old["Install"], Document({{"lib", OldSnippet}}));
    SetContent(Old["Use"], Document({{"picture", OldLogo}, {"topic", Old["Daily work"]}, {"topic", Old["FAQ"]}}));
    SetContent(Old["FAQ"], Document({{"para", "heading 1"}, {"para", "Fancy"}}));
    const QString alone = XqvKeywords->GetKeywordByCaption(QStringLiteral("alone"), QString());
    XqvTopicsKeywords->AssociateTopicWithKeyword(Old["Use"], alone);
    // The import reads the other project from its file, so everything set up above has to be saved
    // before the project is closed.
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    ASSERT_FALSE(XqvProjects->OpenProject(Current, false).isEmpty());
    Existing = Topic("Existing", XqvTopics->GetProjectTopic());
    // Same help id as the other project's FAQ, so importing FAQ causes a clash that has to be
    // settled in favour of this topic.
    XqvTopics->SetTopicHelpId(Existing, QStringLiteral("faq"));
    const QString setup = XqvKeywords->CreateKeyword();
    XqvKeywords->SetKeywordCaption(setup, QStringLiteral("setup"));
    XqvTopicsKeywords->AssociateTopicWithKeyword(Existing, setup);
  }

  // Runs the dialog: aChoose sets it up, then Import.
  bool Import(const std::function<void()>& aChoose = {}) {
    // aChoose runs inside the callback, while the dialog is up with the file loaded; TopicNode()
    // would find no nodes earlier. Without aChoose the dialog's defaults apply.
    return Run(Other, [&] {
      if (aChoose) aChoose();
      Win->btnImport->click();
    });
  }
  // The walk stops at the first node with this caption, because the callback returns false there.
  // An unknown caption gives an invalid index.
  QModelIndex TopicNode(const QString& aCaption) {
    QModelIndex found;
    Win->tvTopics->ForEachNode([&](const QModelIndex& aNode, int) {
      if (aNode.data().toString() != aCaption) return true;
      found = aNode;
      return false;
    });
    return found;
  }
  // The topic links and library references of a document, in order:
  // "topic:<id>", "lib:<id>".
  QStringList References(TCustomRichViewEdit& anEdit) {
    QStringList out;
    anEdit.Format();
    // The callback receives the data that holds the item, which may be a table cell, so the item
    // number counts within d and not within the whole document.
    anEdit.RVData().IterateForward([&](TCustomRVData& d, int i) {
      TCustomRVItemInfo* item = d.GetItem(i);
      // One item gives at most one entry. Library references and pictures both come out as "lib:",
      // other items count if they carry a tag, and plain text is passed over.
      if (auto lib = dynamic_cast<TXqvRVItemFromLib*>(item)) out << QStringLiteral("lib:") + lib->LibItemId();
      else if (dynamic_cast<TRVGraphicItemInfo*>(item)) out << QStringLiteral("lib:") + item->ItemText;
      else if (!d.GetItemTag(i).isEmpty())
        out << QStringLiteral("topic:") + XqvEditorHelper->GetHyperlinkInfoFromString(d.GetItemTag(i)).Param1;
      return true;
    });
    return out;
  }
  // The loaded topic is a temporary that lives until the end of this expression, long enough for
  // the walk; what is returned are plain strings.
  QStringList References(const QString& aTopicId) { return References(Load(aTopicId)->Edit()); }
  QStringList LibraryOutline() {
    QStringList out;
    // The built-in items and the project's root item are left out, so an empty list means that
    // nothing was imported. Sorting makes the result independent of the stored order, and the
    // hierarchy is not shown.
    for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({}))
      if (i.Kind != 4 && i.Id != XqvLibraryItems->GetProjectItem()) out << i.Caption;
    out.sort();
    return out;
  }

  std::unique_ptr<TmodGeneral> General;
  // From the caption to the topic's id in the other project, for the five topics there.
  QHash<QString, QString> Old;
  // The first three are ids in the other project, while Existing is a topic of the open one.
  QString OldLogo, OldBadge, OldSnippet, Existing;
};

TEST_F(ImportXqvProjectCopy, TopicsLibraryItemsAndKeywordsAreCopiedWithTheirIdsRewritten) {
  MakeProjects();
  // A built-in variable used by a copied topic means this project's own.
  QString otherVariable, ownVariable;
  {
    const QString caption = XqvLibraryItems->GetItemList({4}).value(0).Caption;
    // Each project has its own id for the same built-in variable. The pair is matched by caption:
    // this id here, and the id of the same caption once the other project is open.
    ownVariable = XqvLibraryItems->GetItemList({4}).value(0).Id;
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    ASSERT_FALSE(XqvProjects->OpenProject(Other, false).isEmpty());
    for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({4}))
      if (i.Caption == caption) otherVariable = i.Id;
    // Replaces the content set by MakeProjects(), so Install now has two references: the snippet,
    // which must be copied, and the built-in variable, which must not.
    SetContent(Old["Install"], Document({{"lib", OldSnippet}, {"lib", otherVariable}}));
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    ASSERT_FALSE(XqvProjects->OpenProject(Current, false).isEmpty());
  }
  ASSERT_FALSE(otherVariable.isEmpty());
  const bool result = Import([&] { Win->actnImportOnlyReferencedLibraryItems->setChecked(true); });
  EXPECT_TRUE(result);
  EXPECT_FALSE(Win->HoldsRepository());

  // Hierarchy and order, after what was there.
  EXPECT_EQ(Outline(), (QStringList{"Existing", "Guide", "\tInstall", "\tUse", "\t\tDaily work", "FAQ"}));
  // Maps the old id to the new one. value() gives an empty string for a missing key, which would
  // pass the "not equal" check below; the caption check is what catches a topic left out.
  const QHash<QString, QString> topics = Win->ImportedTopics();
  ASSERT_EQ(topics.size(), 5);
  for (auto it = Old.begin(); it != Old.end(); ++it) {
    EXPECT_NE(topics.value(it.value()), it.value()) << it.key().toStdString();
    EXPECT_EQ(XqvTopics->GetTopicCaption(topics.value(it.value())), it.key());
  }
  // The help id taken here is made unique; the other one stays.
  EXPECT_EQ(XqvTopics->GetTopicHelpId(Existing), QStringLiteral("faq"));
  const QString faqHelpId = XqvTopics->GetTopicHelpId(topics.value(Old["FAQ"]));
  // Compared in lower case, so a help id differing from "faq" in case alone does not count as
  // unique. The next check wants the old id kept as the beginning of the new one.
  EXPECT_NE(faqHelpId.toLower(), QStringLiteral("faq"));
  EXPECT_TRUE(faqHelpId.startsWith(QStringLiteral("faq"), Qt::CaseInsensitive)) << faqHelpId.toStdString();

  // Only the library items the topics use, the snippet's picture with it.
  EXPECT_EQ(LibraryOutline(), (QStringList{"Badge", "Logo", "Snip"}));
  const QHash<QString, QString> items = Win->ImportedLibraryItems();
  EXPECT_EQ(items.size(), 3);
  QStringList used = Win->ReferencesLibraryItems();
  used.sort();
  // Four items are used but three are copied: the built-in variable counts as a reference, yet it
  // is mapped to this project's own instead of being added to the library.
  QStringList expectedUsed{OldLogo, OldBadge, OldSnippet, otherVariable};
  expectedUsed.sort();
  EXPECT_EQ(used, expectedUsed);
  EXPECT_EQ(XqvLibraryItems->GetItemContent(items.value(OldLogo))->data(), QByteArray("logo-bytes"));

  // The ids inside the copied contents.
  EXPECT_EQ(References(topics.value(Old["Guide"])), (QStringList{"topic:" + topics.value(Old["FAQ"])}));
  EXPECT_EQ(References(topics.value(Old["Use"])),
            (QStringList{"lib:" + items.value(OldLogo), "topic:" + topics.value(Old["Daily work"]),
                         "topic:" + topics.value(Old["FAQ"])}));
  EXPECT_EQ(References(topics.value(Old["Install"])),
            (QStringList{"lib:" + items.value(OldSnippet), "lib:" + ownVariable}));
  {
    TRVDocumentData snippet;
    // The snippet is a library content and not a topic, so it is loaded into a bare document. Its
    // one item must now name the new badge.
    ASSERT_TRUE(RVLoadFromBytes(snippet, XqvLibraryItems->GetItemContent(items.value(OldSnippet))->data()));
    ASSERT_EQ(snippet.ItemCount(), 1);
    EXPECT_EQ(snippet.GetItemText(0), items.value(OldBadge));
  }

  // "setup" is this project's own keyword, "alone" a new one.
  EXPECT_EQ(Keywords(), (QStringList{"alone: Use", "setup: Existing,FAQ,Guide"}));

  // The project keeps all of it through a save.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  ASSERT_FALSE(XqvProjects->OpenProject(Current, false).isEmpty());
  EXPECT_EQ(Outline(), (QStringList{"Existing", "Guide", "\tInstall", "\tUse", "\t\tDaily work", "FAQ"}));
  // Entry 0 of Use is the logo, so entry 1 is the first topic link. The topics are looked up by
  // caption again to check the stored state and not the dialog's map.
  EXPECT_EQ(References(TopicNamed("Use")).value(1), "topic:" + TopicNamed("Daily work"));
  EXPECT_EQ(XqvLibraryItems->GetItemContent(XqvLibraryItems->GetItemByCaption("Logo"))->data(), QByteArray("logo-bytes"));
}

TEST_F(ImportXqvProjectCopy, TheProjectBuildsAsAWebsiteWithTheCopiedPagesAndTheirLinks) {
  MakeProjects();
  // FAQ stays behind: the links to it name no topic here.
  ASSERT_TRUE(Import([&] { Win->tvTopics->FindProxy()->SetChecked(TopicNode("FAQ"), false); }));
  // Page names are derived from the help ids, which must be read now, while the project is still
  // open.
  const QString useHelpId = XqvTopics->GetTopicHelpId(TopicNamed("Use"));
  const QString dailyHelpId = XqvTopics->GetTopicHelpId(TopicNamed("Daily work"));
  QStringList helpIds;
  for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false)) helpIds << XqvTopics->GetTopicHelpId(t.Id);
  // Existing and the copies of Guide, Install, Use and Daily work.
  ASSERT_EQ(helpIds.size(), 5);
  QString web;
  // Takes the first build of kind "html"; once web has a name, later ones are ignored.
  for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList())
    if (b.Kind == QLatin1String("html") && web.isEmpty()) web = b.Name;
  ASSERT_FALSE(web.isEmpty());
  // The build runs in another process that reads the project from disk, so the import has to be
  // saved and the file closed here first.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // The program from the console, in a home of its own.
  QStringList env;
  for (const char* sub : {"home", "config", "data", "cache", "tmp"}) QDir().mkpath(FDir.file(QLatin1String(sub)));
  // The list takes its type from the first entry, which is why that one spells out std::pair and
  // the others can be bare braces.
  for (const auto& [name, sub] : {std::pair{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                                  {"XDG_CACHE_HOME", "cache"}, {"TMPDIR", "tmp"}})
    env << QLatin1String(name) + QLatin1Char('=') + FDir.file(QLatin1String(sub));
  const QString site = FDir.file(QStringLiteral("site/"));
  // Just the chosen build runs, and its output is directed to index.html in the test's own folder,
  // so the pages can be listed there.
  const auto r = xqvtest::runProcess(xqvtest::binDir() + QStringLiteral("/xqv10"),
                                     {Current, QStringLiteral("-silent"), QStringLiteral("build"), "-only=" + web,
                                      "-output=" + web + ":" + site + "index.html"},
                                     {}, 240000, env);
  ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  const QStringList pages = QDir(site).entryList({QStringLiteral("*.html")}, QDir::Files);
  // A page for the topic that was there and for each of the four copied.
  for (const QString& helpId : helpIds)
    EXPECT_TRUE(pages.contains(helpId.toLower() + QStringLiteral(".html"), Qt::CaseInsensitive))
        << helpId.toStdString() << ": " << pages.join(' ').toStdString();
  // filter() matches part of a name, so this is the first page whose file name contains the help
  // id; with no match the name is empty and the next check stops the test.
  const QString usePage = pages.filter(useHelpId, Qt::CaseInsensitive).value(0);
  ASSERT_FALSE(usePage.isEmpty()) << pages.join(' ').toStdString();
  // The copied link leads to the copied page.
  const QString html = QString::fromUtf8(xqvtest::readFile(site + usePage));
  EXPECT_TRUE(html.contains(dailyHelpId, Qt::CaseInsensitive)) << html.toStdString();
  // tidy exits with 0 only if it has neither errors nor warnings, so a mere warning about a page
  // fails the check too.
  if (xqvtest::useTool(QStringLiteral("tidy")))
    for (const QString& page : pages) {
      const auto t = xqvtest::runProcess(QStringLiteral("tidy"), {QStringLiteral("-e"), QStringLiteral("-q"), site + page});
      EXPECT_EQ(t.exitCode, 0) << page.toStdString() << ": " << t.err.toStdString();
    }
  // Also shows that the console build left the project in a state that can be opened again.
  ASSERT_FALSE(XqvProjects->OpenProject(Current, false).isEmpty());
}

TEST_F(ImportXqvProjectCopy, AChosenTopicWhoseParentIsNotChosenGoesUnderItsNearestChosenAncestor) {
  MakeProjects();
  const bool result = Import([&] {
    // Guide and FAQ are left out; Install and Use (with Daily work) are in.
    Win->tvTopics->FindProxy()->SetChecked(TopicNode("Guide"), false);
    Win->tvTopics->FindProxy()->SetChecked(TopicNode("FAQ"), false);
    // The children are ticked after Guide has been unticked, so that their ticks have the last
    // word whatever the change to the parent did to them.
    Win->tvTopics->FindProxy()->SetChecked(TopicNode("Install"), true);
    Win->tvTopics->FindProxy()->SetChecked(TopicNode("Use"), true);
    Win->actnImportKeywords->setChecked(false);
    Win->actnImportLibraryItems->setChecked(false);
  });
  EXPECT_TRUE(result);
  // Nothing chosen lies above Install and Use, so they land at the top level, while Daily work
  // keeps its place below Use.
  EXPECT_EQ(Outline(), (QStringList{"Existing", "Install", "Use", "\tDaily work"}));
  // A link to a topic that was not copied names no topic here: the form of
  // a link whose topic is gone.
  const QStringList refs = References(TopicNamed("Use"));
  // The picture still counts as the first reference although no library item was imported, which
  // puts the two topic links at 1 and 2.
  ASSERT_EQ(refs.size(), 3);
  EXPECT_EQ(refs[1], "topic:" + TopicNamed("Daily work"));
  EXPECT_EQ(refs[2], "topic:" + Old["FAQ"]);
  EXPECT_TRUE(XqvTopics->GetTopicCaption(Old["FAQ"]).isEmpty());
  // Nothing of the library or the keywords came along.
  EXPECT_TRUE(LibraryOutline().isEmpty());
  // The copied topics are not attached to "setup" either, although a keyword of that caption
  // exists here.
  EXPECT_EQ(Keywords(), (QStringList{"setup: Existing"}));
}

TEST_F(ImportXqvProjectCopy, StylesAreKeptOrBoundToThisProjectsTemplates) {
  MakeProjects();
  // A copy, not a reference: the loop puts it back before each case.
  const TRVStyleTemplateCollection before = Templates();
  const int ownHeadingSize = before[before.FindByName(QStringLiteral("heading 1"))].TextStyle.Size();
  ASSERT_NE(ownHeadingSize, kOtherHeadingSize);
  ASSERT_LT(before.FindByName(QStringLiteral("Fancy")), 0);
  // With "keep", FAQ has heading size 40 and its second paragraph stays "Fancy", which is added
  // here. With "use current", the heading takes this project's size and the unknown "Fancy" falls
  // back to "Normal".
  const struct {
    bool Keep;
    int HeadingSize;
    QString SecondTemplate;
    bool FancyAdded;
  } cases[] = {{true, kOtherHeadingSize, QStringLiteral("Fancy"), true},
                {false, ownHeadingSize, QStringLiteral("Normal"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Keep ? "keep" : "use current");
    // The first case adds "Fancy" to the collection. Left there, the second case would find it and
    // never reach the fallback.
    Templates() = before;
    // Removes the top-level topics of the previous case, FAQ among them; otherwise
    // TopicNamed("FAQ") could return the earlier copy.
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false))
      if (t.Id != Existing && XqvTopics->GetTopicParent(t.Id) == Root) XqvTopics->DeleteTopic(t.Id);
    // A fresh dialog for each case, so that neither the options nor the maps of the previous
    // import carry over.
    delete Win;
    Win = new TwinImportXqvProject();
    ASSERT_TRUE(Import([&] {
      (c.Keep ? Win->actnStyleKeepOriginal : Win->actnStyleUseCurrentProject)->setChecked(true);
      Win->actnImportKeywords->setChecked(false);
    }));
    EXPECT_EQ(Templates().FindByName(QStringLiteral("Fancy")) >= 0, c.FancyAdded);
    const auto loaded = Load(TopicNamed("FAQ"));
    TCustomRichViewEdit& e = loaded->Edit();
    TRVStyle& st = e.Style();
    ASSERT_EQ(e.RVData().ItemCount(), 2);
    // Goes from the item to its paragraph style, on to the template id stored there, and then to
    // the name. An id that matches no template gives an empty name.
    const auto templateOf = [&](int anItemNo) {
      const TRVStyleTemplate* t =
          st.StyleTemplates.FindItemById(st.ParaStyles[e.RVData().GetItemPara(anItemNo)].StyleTemplateId);
      return t ? t->Name : QString();
    };
    EXPECT_EQ(templateOf(0), QStringLiteral("heading 1"));
    EXPECT_EQ(st.TextStyles[e.RVData().GetItemStyle(0)].Size(), c.HeadingSize);
    EXPECT_EQ(templateOf(1), c.SecondTemplate);
    // One check for both cases: the size must be 30 when styles are kept and must not be 30
    // otherwise.
    EXPECT_EQ(st.TextStyles[e.RVData().GetItemStyle(1)].Size() == 30, c.Keep);
  }
}

TEST_F(ImportXqvProjectCopy, AFileThatCannotBeReadWhollyChangesNothingAndABrokenContentIsLeftEmpty) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  MakeProjects();
  const QStringList outlineBefore = Outline();
  // Gives null if the container holds another logging service, and the test stops there, since the
  // second case is judged by the logged lines.
  const auto log = std::dynamic_pointer_cast<TXqvFakeDebugLogging>(
      xqv::di::GlobalContainer().Resolve<IXqvServiceDebugLogging>());
  ASSERT_TRUE(log);
  const struct {
    const char* Name;
    const char* Sql;
    bool Imported;
    const char* Seen;  // in the error box, or in the log
  } cases[] = {
      {"no-properties.xqv", "DROP TABLE topicsproperties", false, "no such table"},
      {"broken-content.xqv", "UPDATE topicscontent SET content = X'00FFEE' WHERE idtopics = (SELECT idtopics FROM "
                             "topics WHERE caption = 'FAQ')",
       true, "cannot be read"},
  };
  // The refused file has to come first: it is compared with the untouched project, and the second
  // case does import topics.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = FDir.file(QString::fromLatin1(c.Name));
    // Each case damages a copy of its own, so Other stays intact for the next one.
    ASSERT_TRUE(QFile::copy(Other, file));
    Sqlite(file, QString::fromLatin1(c.Sql));
    delete Win;
    Win = new TwinImportXqvProject();
    // Lines from an earlier case must not satisfy the search below.
    log->Lines.clear();
    if (!c.Imported) Expect();
    const bool result = Run(file, [&] { Win->btnImport->click(); });
    EXPECT_EQ(result, c.Imported);
    if (!c.Imported) {
      ASSERT_FALSE(Messages().isEmpty());
      const QString prefix = QStringLiteral("Couldn't import \"") + file + QStringLiteral("\": ");
      EXPECT_TRUE(Messages().last().startsWith(prefix)) << Messages().last().toStdString();
      EXPECT_TRUE(Messages().last().contains(QLatin1String(c.Seen))) << Messages().last().toStdString();
      EXPECT_EQ(Outline(), outlineBefore);
      EXPECT_TRUE(LibraryOutline().isEmpty());
      EXPECT_EQ(Keywords(), (QStringList{"setup: Existing"}));
      EXPECT_TRUE(Win->ImportedTopics().isEmpty());
    } else {
      EXPECT_TRUE(log->Lines.join('\n').contains(QLatin1String(c.Seen))) << log->Lines.join('\n').toStdString();
      EXPECT_TRUE(Text(TopicNamed("FAQ")).isEmpty());
      EXPECT_FALSE(References(TopicNamed("Guide")).isEmpty());  // the others came whole
    }
  }
}

TEST_F(ImportXqvProjectCopy, AWriteThatFailsMidwayRemovesWhatTheImportMade) {
  MakeProjects();
  // The other project's last topic has a status; storing it fails here,
  // after four topics were made.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  ASSERT_FALSE(XqvProjects->OpenProject(Other, false).isEmpty());
  ASSERT_FALSE(XqvStatus->GetStatusFirst().isEmpty());
  // FAQ is the last topic of the outline, so by the time its status is stored the import already
  // has something to undo.
  XqvTopics->SetTopicStatusId(TopicNamed("FAQ"), XqvStatus->GetStatusFirst());
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  ASSERT_FALSE(XqvProjects->OpenProject(Current, false).isEmpty());
  const QStringList outlineBefore = Outline();
  const auto statusExists = XqvTopics->StatusExists;
  // Replaces the check the topics use for a status id with one that throws, standing in for a
  // write that fails partway.
  XqvTopics->StatusExists = [](const QString&) -> bool { throw Exception(QStringLiteral("the disk is full")); };
  Expect();
  const bool result = Import();
  // Put back before the checks, because a failing ASSERT would leave the test with the throwing
  // function still installed.
  XqvTopics->StatusExists = statusExists;
  EXPECT_FALSE(result);
  ASSERT_FALSE(Messages().isEmpty());
  EXPECT_EQ(Messages().last(), QStringLiteral("Couldn't import \"") + Other + QStringLiteral("\": the disk is full"));
  EXPECT_EQ(Outline(), outlineBefore);
  EXPECT_EQ(Keywords(), (QStringList{"setup: Existing"}));
  EXPECT_TRUE(LibraryOutline().isEmpty());
  // The undo has to cover the style templates as well, not just topics, keywords and library
  // items.
  EXPECT_LT(Templates().FindByName(QStringLiteral("Fancy")), 0);
  // The map is emptied too, so nobody is handed ids of topics that have been removed again.
  EXPECT_TRUE(Win->ImportedTopics().isEmpty());
}

}  // namespace
