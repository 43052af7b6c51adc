// A build's library overrides applied before a generation and put back
// after it, on a project of the real server library: one override of every
// kind; between the two the items read the override values (a table per
// kind); after the restore sqlite3 finds the library exactly as before
// (rows, meta rows and the checksums of both payloads, saved both times),
// also when the apply or the restore fails part-way.
#include <QFileInfo>

#include "OverridesFixture.h"
#include "Xqv.Cli.Types.RawCodeContent.h"
#include "../../../core/services/XqvXmllint.h"

using namespace overrides;

namespace {

// What one item reads through the library API.
struct TItemState {
  QString Extension;
  int Source = 0;
  QString UrlFile, UrlLink;
  QByteArray Content;
  QString SourceText;
  QHash<QString, QString> Meta;
};

TItemState Read(const QString& anId) {
  TItemState s;
  s.Extension = XqvLibraryItems->GetItemExtension(anId);
  s.Source = XqvLibraryItems->GetItemSource(anId);
  s.UrlFile = XqvLibraryItems->GetItemUrlFile(anId);
  s.UrlLink = XqvLibraryItems->GetItemUrlLink(anId);
  const auto content = XqvLibraryItems->GetItemContent(anId);
  s.Content = content ? content->data() : QByteArray();
  s.SourceText = XqvLibraryItems->GetItemSourceContentAsText(anId);
  s.Meta = XqvLibraryItemsMeta->ListAllKeyValuesForItemId(anId);
  return s;
}

// A variable's value (length-prefixed text) as content bytes.
QByteArray TextPayload(const QString& aText) {
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  StreamWriteLengthPrefixedString(b, aText);
  return b.data();
}

class Generation : public Project {
 protected:
  void SetUp() override {
    Project::SetUp();
    XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
    build = Build(QStringLiteral("Web"));
    auto& lib = *XqvLibraryItems;
    auto& meta = *XqvLibraryItemsMeta;
    auto over = [&](const QString& anItem, const QString& aProps, bool isEnabled = true) {
      XqvBuildsLibraryOverrides->SetBuildLibraryOverrideInfo(build, anItem, isEnabled, aProps);
    };

    // A linked picture (no URL link stored) overridden by stored content.
    logo = Item(QStringLiteral("Logo"), xlkPicture);
    lib.SetItemExtension(logo, QStringLiteral("png"));
    lib.SetItemSource(logo, xlsFile);
    lib.SetItemUrlFile(logo, QStringLiteral("art/logo.png"));
    lib.SetItemContentFromBytes(logo, "logo png");
    over(logo, Props({{"extension", QStringLiteral("jpg")}, {"urllink", QStringLiteral("https://example.org/l.jpg")}}));
    SetContent(build, logo, "logo jpeg");
    // A picture whose override has no stored content.
    banner = Item(QStringLiteral("Banner"), xlkPicture);
    lib.SetItemExtension(banner, QStringLiteral("png"));
    lib.SetItemSource(banner, xlsStored);
    lib.SetItemContentFromBytes(banner, "banner png");
    over(banner, Props({{"extension", QStringLiteral("gif")}}));
    // A movie without sizes, overridden without sizes.
    clip = Item(QStringLiteral("Clip"), xlkMovie);
    lib.SetItemExtension(clip, QStringLiteral("mp4"));
    lib.SetItemContentFromBytes(clip, "clip");
    over(clip, Props({{"source", QStringLiteral("3")}, {"urllink", QStringLiteral("https://example.org/v")}}));
    // A document whose override's source is not a number.
    manual = Item(QStringLiteral("Manual"), xlkDocument);
    lib.SetItemExtension(manual, QStringLiteral("pdf"));
    lib.SetItemContentFromBytes(manual, "manual pdf");
    over(manual, Props({{"source", QStringLiteral("two")}, {"urlfile", QStringLiteral("docs/m.pdf")}}));
    SetContent(build, manual, "other pdf");
    product = Item(QStringLiteral("Product"), xlkVariable);
    lib.SetItemContentFromText(product, QStringLiteral("Scrivane"));
    over(product, Props({{"variablevalue", QStringLiteral("Scrivane Pro")}}));
    // Raw code without content: its content must be cleared again.
    badge = Item(QStringLiteral("Badge"), xlkHtmlCode);
    over(badge, Props({{"htmlcode", QStringLiteral("<b>pro</b>")}, {"markdowncontent", QStringLiteral("**pro**")}}));
    intro = Item(QStringLiteral("Intro"), xlkSnippet);
    lib.SetItemContentFromBytes(intro, "intro rvf");
    over(intro, Props({{"source", QStringLiteral("2")}, {"urlfile", QStringLiteral("snips/intro.xqc")}}));
    SetContent(build, intro, "other rvf");
    map = Item(QStringLiteral("Map"), xlkImageMap);
    lib.SetItemExtension(map, QStringLiteral("png"));
    lib.SetItemContentFromBytes(map, "map png");
    meta.SetItemMetaStringValue(map, QStringLiteral("imagemap"), QStringLiteral("rect 0 0 9 9"));
    over(map, Props({{"extension", QStringLiteral("png")}, {"imagemap", QStringLiteral("circle 5 5 5")}}));
    SetContent(build, map, "other map");
    code = Item(QStringLiteral("Code"), xlkBarCode);
    lib.SetItemContentFromBytes(code, "<barcode/>");
    over(code, Props({{"barcodedata", QStringLiteral("ignored")}}));
    SetContent(build, code, "<barcode kind=\"qr\"/>");
    figure = Item(QStringLiteral("Figure"), xlkCounter);
    lib.SetItemContentFromText(figure, QStringLiteral("Figure {n}"));
    over(figure, Props({{"captionformat", QStringLiteral("Fig. {n}: {caption}")},
                        {"emptycaptionformat", QStringLiteral("Fig. {n}")}}));
    formula = Item(QStringLiteral("Formula"), xlkEquation);
    lib.SetItemExtension(formula, QStringLiteral("svg"));
    lib.SetItemContentFromBytes(formula, "<svg>a+b</svg>");
    lib.SetItemSourceContentFromText(formula, QStringLiteral("a+b"));
    meta.SetItemMetaStringValue(formula, QStringLiteral("fontsize"), QStringLiteral("12"));
    over(formula, Props({{"extension", QStringLiteral("svg")}, {"equation", QStringLiteral("x^2")}}));
    SetContent(build, formula, "<svg>x^2</svg>");
    feed = Item(QStringLiteral("Feed"), xlkDynamicContent);
    lib.SetItemContentFromText(feed, QStringLiteral("old feed"));
    over(feed, Props({{"dynamiccontent", QStringLiteral("<script>feed()</script>")}}));
    folder = Item(QStringLiteral("Media"), xlkFolder);
    over(folder, Props({{"extension", QStringLiteral("zip")}}));
    unused = Item(QStringLiteral("Unused"), xlkVariable);
    lib.SetItemContentFromText(unused, QStringLiteral("same"));
    over(unused, Props({{"variablevalue", QStringLiteral("changed")}}), false);

    SaveAndClose();
    before = Library();
    Reopen();
  }

  // The library as the file holds it.
  QString Library() {
    return Sql(QStringLiteral(".dump libraryitems")) + Sql(QStringLiteral(".dump libraryitemsmeta")) +
           Sql(QStringLiteral("SELECT idlibraryitems, checksum, length(content) FROM libraryitemscontent ORDER BY 1")) +
           Sql(QStringLiteral(
               "SELECT idlibraryitems, checksum, length(content) FROM libraryitemssourcecontent ORDER BY 1"));
  }
  void ExpectLibraryAsBefore() {
    SaveAndClose();
    EXPECT_EQ(Library().toStdString(), before.toStdString());
  }
  QStringList Overridden() {
    return {logo, banner, clip, manual, product, badge, intro, map, code, figure, formula, feed};
  }

  QString build, logo, banner, clip, manual, product, badge, intro, map, code, figure, formula, feed, folder, unused;
  QString before;
};

}  // namespace

TEST_F(Generation, ItemsReadTheOverrideValuesUntilTheRestorePutsTheLibraryBack) {
  const TItemState folderBefore = Read(folder), unusedBefore = Read(unused);
  XqvBuildsLibraryOverrides->_DoApplyOverrideToBuild(build);

  struct TExpect {
    const char* Name;
    QString Id;
    QString Extension;
    int Source;
    QString UrlFile, UrlLink;
    QByteArray Content;
  };
  // Absent keys write empty text, source 1 (also for "two"), 320 by 200;
  // the fields a kind does not write keep the item's own values (a source
  // never set reads -1).
  const QList<TExpect> table = {
      {"picture", logo, "jpg", 1, "", "https://example.org/l.jpg", "logo jpeg"},
      {"picture without content", banner, "gif", 1, "", "", ""},
      {"movie", clip, "", 3, "", "https://example.org/v", ""},
      {"document", manual, "", 1, "docs/m.pdf", "", "other pdf"},
      {"variable", product, "", -1, "", "", TextPayload(QStringLiteral("Scrivane Pro"))},
      {"snippet", intro, "", 2, "snips/intro.xqc", "", "other rvf"},
      {"image map", map, "png", -1, "", "", "other map"},
      {"bar code", code, "", -1, "", "", "<barcode kind=\"qr\"/>"},
      {"counter", figure, "", -1, "", "", TextPayload(QStringLiteral("Fig. {n}: {caption}"))},
      {"equation", formula, "svg", 1, "", "", "<svg>x^2</svg>"},
      {"dynamic content", feed, "", 1, "", "", TextPayload(QStringLiteral("<script>feed()</script>"))},
  };
  for (const TExpect& e : table) {
    SCOPED_TRACE(e.Name);
    const TItemState s = Read(e.Id);
    EXPECT_EQ(s.Extension, e.Extension);
    EXPECT_EQ(s.Source, e.Source);
    EXPECT_EQ(s.UrlFile, e.UrlFile);
    EXPECT_EQ(s.UrlLink, e.UrlLink);
    EXPECT_EQ(s.Content, e.Content);
  }
  EXPECT_EQ(Read(clip).Meta.value(QStringLiteral("width")), QStringLiteral("320"));
  EXPECT_EQ(Read(clip).Meta.value(QStringLiteral("height")), QStringLiteral("200"));
  EXPECT_EQ(Read(map).Meta.value(QStringLiteral("imagemap")), QStringLiteral("circle 5 5 5"));
  EXPECT_EQ(Read(figure).Meta.value(QStringLiteral("fmtempty")), QStringLiteral("Fig. {n}"));
  EXPECT_EQ(Read(formula).SourceText, QStringLiteral("x^2"));
  EXPECT_EQ(Read(badge).Extension, QString());
  EXPECT_EQ(Read(badge).Source, 1);

  // Raw code holds the structured content, well-formed for xmllint.
  const QString raw = XqvLibraryItems->GetItemContentAsText(badge);
  QString html, markdown, text;
  ASSERT_TRUE(TXqvRawCodeContent::TryLoadStructuredContent(raw, html, markdown, text)) << raw.toStdString();
  EXPECT_EQ(html, QStringLiteral("<b>pro</b>"));
  EXPECT_EQ(markdown, QStringLiteral("**pro**"));
  EXPECT_EQ(text, QString());
  xqvtest::writeFile(dir.file(QStringLiteral("raw.xml")), raw.toUtf8());
  EXPECT_EQ(Xmllint(dir.file(QStringLiteral("raw.xml"))), QByteArray());

  // A folder is cached and left alone; a disabled override is neither.
  EXPECT_NE(XqvBuildsLibraryOverrides->CachedItem(folder), nullptr);
  EXPECT_EQ(Read(folder).Extension, folderBefore.Extension);
  EXPECT_EQ(Read(folder).Meta, folderBefore.Meta);
  EXPECT_EQ(XqvBuildsLibraryOverrides->CachedItem(unused), nullptr);
  EXPECT_EQ(Read(unused).Content, unusedBefore.Content);
  EXPECT_EQ(XqvBuildsLibraryOverrides->CachedItemCount(), Overridden().size() + 1);
  // Kept contents are in files, not in memory.
  EXPECT_FALSE(TempFiles("orig_content").isEmpty());
  EXPECT_TRUE(QFileInfo::exists(XqvBuildsLibraryOverrides->CachedItem(logo)->ContentFilePath));
  EXPECT_TRUE(XqvBuildsLibraryOverrides->CachedItem(badge)->ContentFilePath.isEmpty());

  XqvBuildsLibraryOverrides->_DoRestoreOriginalsToBuild(build);
  EXPECT_FALSE(XqvBuildsLibraryOverrides->HasUnrestoredItems());
  EXPECT_EQ(Read(logo).Content, QByteArray("logo png"));
  EXPECT_EQ(Read(formula).SourceText, QStringLiteral("a+b"));
  EXPECT_FALSE(Read(clip).Meta.contains(QStringLiteral("width")));
  // Nothing is left to send for an item that had no unsaved change.
  QString pending;
  EXPECT_FALSE(XqvLibraryItems->PendingContentPath(badge, pending));
  EXPECT_FALSE(XqvLibraryItems->PendingContentPath(logo, pending));
  // A second restore changes nothing.
  XqvBuildsLibraryOverrides->_DoRestoreOriginalsToBuild(build);
  ExpectLibraryAsBefore();
}

TEST_F(Generation, AnUnsavedChangeOfAnItemIsKeptThroughTheGeneration) {
  XqvLibraryItems->SetItemContentFromBytes(logo, "edited logo");
  XqvLibraryItems->SetItemContentFromText(badge, QString());
  XqvBuildsLibraryOverrides->_DoApplyOverrideToBuild(build);
  EXPECT_EQ(Read(logo).Content, QByteArray("logo jpeg"));
  XqvBuildsLibraryOverrides->_DoRestoreOriginalsToBuild(build);
  EXPECT_EQ(Read(logo).Content, QByteArray("edited logo"));
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(badge), QString());
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  EXPECT_EQ(BlobMd5(QStringLiteral("libraryitemscontent"), QStringLiteral("idlibraryitems = '%1'").arg(logo)),
            Md5("edited logo"));
}

TEST_F(Generation, AFailedApplyLeavesTheHandledItemsCachedAndTheRestoreBringsThemBack) {
  // The third override content read fails: the items up to it are cached,
  // the apply raises, and the items after it are never touched.
  channel->Calls.clear();
  channel->FailOperation = QStringLiteral("GetBuilds_Library_Overrides_Content");
  channel->FailAt = 3;
  EXPECT_ANY_THROW(XqvBuildsLibraryOverrides->_DoApplyOverrideToBuild(build));
  channel->FailOperation.clear();
  const int cached = XqvBuildsLibraryOverrides->CachedItemCount();
  EXPECT_GE(cached, 3);
  EXPECT_LT(cached, Overridden().size() + 1);
  XqvBuildsLibraryOverrides->_DoRestoreOriginalsToBuild(build);
  ExpectLibraryAsBefore();
}

TEST_F(Generation, AFailedRestoreGoesOnAndTheNextSavePutsTheRestBackFirst) {
  // In server mode every content written reaches the server at once, so the
  // restore writes the kept contents back there.
  m->SetIsServerMode(true);
  XqvBuildsLibraryOverrides->_DoApplyOverrideToBuild(build);
  EXPECT_EQ(m->ServiceXqv5().GetLibraryItemContent(logo), QByteArray("logo jpeg"));

  channel->Calls.clear();
  channel->FailOperation = QStringLiteral("SetLibraryItemContent");
  channel->FailAt = 1;
  EXPECT_ANY_THROW(XqvBuildsLibraryOverrides->_DoRestoreOriginalsToBuild(build));
  EXPECT_TRUE(XqvBuildsLibraryOverrides->HasUnrestoredItems());
  // It went on past the failing item.
  EXPECT_GT(channel->Calls.value(QStringLiteral("SetLibraryItemContent")), 2);
  EXPECT_EQ(Read(formula).SourceText, QStringLiteral("a+b"));

  // While the item cannot be put back, the save does not even begin.
  channel->FailAt = 0;
  channel->Calls.clear();
  EXPECT_ANY_THROW(XqvProjects->SaveProject());
  EXPECT_EQ(channel->Calls.value(QStringLiteral("BeginSave")), 0);
  EXPECT_TRUE(XqvBuildsLibraryOverrides->HasUnrestoredItems());
  channel->FailOperation.clear();
  m->SetIsServerMode(false);
  XqvProjects->SaveProject();
  EXPECT_FALSE(XqvBuildsLibraryOverrides->HasUnrestoredItems());
  ExpectLibraryAsBefore();
}

TEST_F(Generation, AnItemDeletedDuringTheGenerationStaysDeleted) {
  XqvBuildsLibraryOverrides->_DoApplyOverrideToBuild(build);
  ASSERT_TRUE(XqvLibraryItems->DeleteItem(logo));
  XqvBuildsLibraryOverrides->_DoRestoreOriginalsToBuild(build);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM libraryitems WHERE idlibraryitems = '%1'").arg(logo)),
            QStringLiteral("0"));
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM libraryitemscontent WHERE idlibraryitems = '%1'").arg(logo)),
            QStringLiteral("0"));
}
