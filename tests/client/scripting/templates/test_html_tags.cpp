// The custom HTML tags of a template: the look-up by extension, the "tags"
// folder as it is read and written.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "TemplateTestSupport.h"
#include "Xqv.Cli.Services.Templates.HTML.Tags.h"
#include "Xqv.SysUtils.h"

namespace {

// One "tags" folder and the look-ups made in it. With an empty files list the folder is not even
// created.
struct TLookupCase {
  const char* name;
  QList<QPair<const char*, const char*>> files;  // tag file name -> content
  int count;                                     // tags loaded
  QList<QPair<const char*, QString>> lookups;    // extension -> expected HTML
};

// The services must be registered first, as the list is built from the global container.
std::shared_ptr<IXqvCliServiceTemplateHtmlTagList> NewList() {
  tpltest::EnsureServices();
  return XqvNewTemplateHtmlTagList(xqv::di::GlobalContainer());
}

}  // namespace

TEST(TemplateHtmlTags, LookUpByExtension) {
  // The built-in texts used when no loaded tag fits: the frame for "youtube" and "vimeo" in either
  // case, the video for other extensions and for an empty one.
  const QString frame = XqvTemplateHtmlTagFrameSnippet, video = XqvTemplateHtmlTagVideoSnippet;
  // A look-up goes through three steps: the first tag that names the extension, then the last tag
  // without extensions, then the built-in text. With movie.html loaded, "youtube" therefore gives
  // "ANY" and not the frame. picture_png.html has no known kind word and is not loaded, so "png"
  // falls through to the video.
  const TLookupCase cases[] = {
      {"kind word and extension list",
       {{"movie.html", "ANY"}, {"movie_mp4,webm.html", "MP4"}},
       2,
       {{"MP4", "MP4"}, {"webm", "MP4"}, {"avi", "ANY"}, {"youtube", "ANY"}, {"", "ANY"}}},
      {"no tags", {}, 0, {{"YouTube", frame}, {"vimeo", frame}, {"mp4", video}, {"", video}}},
      {"two tags without extensions: the later one serves",
       {{"movie.html", "FIRST"}, {"movie.txt", "SECOND"}},
       2,
       {{"avi", "SECOND"}, {"vimeo", "SECOND"}}},
      {"capitalised kind word, other file extension",
       {{"MOVIE_AVI.txt", "AVI"}, {"picture_png.html", "NOT A MOVIE"}},
       1,
       {{"avi", "AVI"}, {"AVI", "AVI"}, {"png", video}}},
      {"first tag naming the extension wins",
       {{"movie_mp4.html", "ONE"}, {"movie_ogv,mp4.html", "TWO"}},
       2,
       {{"mp4", "ONE"}, {"ogv", "TWO"}}},
  };
  for (const TLookupCase& c : cases) {
    xqvtest::TempDir dir;
    for (const auto& [file, content] : c.files)
      tpltest::Put(dir.path() + QStringLiteral("/tags/") + QString::fromUtf8(file), content);
    auto list = NewList();
    // Takes the template folder and looks for "tags" below it itself.
    list->LoadFromFolder(dir.path());
    EXPECT_EQ(list->Count(), c.count) << c.name;
    for (const auto& [ext, expected] : c.lookups)
      EXPECT_EQ(list->GetTagContentFor(htkMovie, QString::fromUtf8(ext)), expected) << c.name << " / " << ext;
  }
}

TEST(TemplateHtmlTags, LoadKeepsTheWrittenExtensions) {
  xqvtest::TempDir dir;
  // Look-ups ignore case, but the list keeps the extensions as spelled in the file name.
  tpltest::Put(dir.file(QStringLiteral("tags/MOVIE_AVI,Mkv.txt")), "x");
  tpltest::Put(dir.file(QStringLiteral("tags/movie/inner.html")), "a folder is no tag");
  auto list = NewList();
  list->LoadFromFolder(dir.path());
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetItems()[0].Extensions, (QStringList{QStringLiteral("AVI"), QStringLiteral("Mkv")}));
  // No "tags" folder: an empty list.
  xqvtest::TempDir empty;
  // The list still held one tag, so a load replaces the contents even when there is nothing to
  // read.
  list->LoadFromFolder(empty.path());
  EXPECT_EQ(list->Count(), 0);
}

TEST(TemplateHtmlTags, SaveWritesOneUtf8FilePerTagAndNothingElse) {
  xqvtest::TempDir dir;
  // The "tags" folder belongs to the list: on saving, files without a tag and even sub-folders are
  // removed. Nothing else should be kept there.
  tpltest::Put(dir.file(QStringLiteral("tags/movie_old.html")), "deleted tag");
  tpltest::Put(dir.file(QStringLiteral("tags/stray/file.txt")), "not a tag");
  auto list = NewList();
  TXqvCliServiceTemplateHtmlTag both;
  both.ExtensionsFromString(QStringLiteral("MP4,webm"));
  both.Content = QStringLiteral("<video>動画 %LOCATION%</video>");
  TXqvCliServiceTemplateHtmlTag any;
  // Neither kind nor extensions are set. The tag is saved as movie.html, so a new tag is a movie
  // tag, and without extensions the underscore is left out as well.
  any.Content = QStringLiteral("<p>any</p>");
  list->AddItem(both);
  list->InsertItem(0, any);
  list->SaveToFolder(dir.path());
  EXPECT_EQ(tpltest::Tree(dir.file(QStringLiteral("tags"))),
            (QMap<QString, QByteArray>{{QStringLiteral("movie.html"), "<p>any</p>"},
                                       {QStringLiteral("movie_mp4,webm.html"), both.Content.toUtf8()}}));

  auto again = NewList();
  again->LoadFromFolder(dir.path());
  ASSERT_EQ(again->Count(), 2);
  // "MP4" went in and "mp4" comes back. Loading keeps the case, so the change was made before the
  // file was named.
  EXPECT_EQ(again->GetItems()[1].Extensions, (QStringList{QStringLiteral("mp4"), QStringLiteral("webm")}));
  EXPECT_EQ(again->GetTagContentFor(htkMovie, QStringLiteral("WEBM")), both.Content);

  // An empty list empties the folder: deleted tags must not come back.
  again->Clear();
  again->SaveToFolder(dir.path());
  // The folder itself remains; only its entries are gone.
  EXPECT_TRUE(QDir(dir.file(QStringLiteral("tags"))).isEmpty());
  again->LoadFromFolder(dir.path());
  EXPECT_EQ(again->Count(), 0);
  // ... and creates no folder where there was none.
  xqvtest::TempDir bare;
  again->SaveToFolder(bare.path());
  EXPECT_FALSE(QFileInfo::exists(bare.file(QStringLiteral("tags"))));
}

TEST(TemplateHtmlTags, RefusedOperations) {
  auto list = NewList();
  EXPECT_THROW(list->DeleteItem(0), EListError);
  // Inserting at 0 works on a list with one item, but 1 lies past the end of an empty list.
  EXPECT_THROW(list->InsertItem(1, TXqvCliServiceTemplateHtmlTag()), EListError);

  xqvtest::TempDir dir;
  tpltest::Put(dir.file(QStringLiteral("tags/movie.html")), "kept");
  TXqvCliServiceTemplateHtmlTag odd;
  // The cast makes a value that has no kind word. AddItem takes it, and the error comes only on
  // saving, when a file name is needed.
  odd.Kind = TXqvTemplateHtmlTagKind(7);
  list->AddItem(odd);
  try {
    list->SaveToFolder(dir.path());
    ADD_FAILURE() << "an unknown kind was saved";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Internal Error: Unknown tag kind"));
  }
  // An extension cannot carry a tag file out of its folder.
  list->Clear();
  TXqvCliServiceTemplateHtmlTag escaping;
  // Set directly, without ExtensionsFromString. The file name would be
  // "tags/movie_x/../../escaped.html", which ends up beside "tags".
  escaping.Extensions = {QStringLiteral("x/../../escaped")};
  list->AddItem(escaping);
  EXPECT_THROW(list->SaveToFolder(dir.path()), EInOutError);
  // Neither list has a tag for movie.html, so a completed save would have deleted it. Both
  // refusals must come before the first deletion.
  EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("tags/movie.html"))), QByteArray("kept"));
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("escaped.html"))));
}
