// Inserting into documents through the real library: pictures become
// picture library items (sqlite3 and `file` check the rows and blobs),
// documents go through their readers, other office formats through
// LibreOffice (a stand-in that never ends is stopped by the time-out), and
// the edge cases of topics, library items, links and anchors as tables.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include "EditorApiSupport.h"
#include "LibraryEditorFixture.h"
#include "Xqv.Cli.Editor.OfficeConverter.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.ProcessExecution.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// Adds two ways of reading the result: the library id a picture item carries, and the plain text
// of the document for checks that only need to find some words.
class Insertions : public apitest::TLibraryEditorFixture {
 protected:
  // An inserted picture keeps the id of its library item as its item text. Any other kind of item
  // gives an empty string, which the callers treat as a failure.
  QString PictureIdAt(int anItemNo) {
    auto* p = dynamic_cast<TRVGraphicItemInfo*>(edit->RVData().GetItem(anItemNo));
    return p ? p->ItemText : QString();
  }
  QString Text() { return edit->RVData().GetPlainText(1, false); }
};

}  // namespace

// Inserts the same bitmap with compression on and off and a picture by way of an HTML page, then
// looks at the saved project from outside with sqlite3 and file.
TEST_F(Insertions, PicturesBecomeLibraryItemsCompressedAsTheProjectSays) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  XQV_REQUIRE_TOOL(QStringLiteral("file"));
  // The bytes are kept because the uncompressed item must give back exactly these at the end.
  const QByteArray bmp = libtest::Picture({16, 8}, "bmp", QColor(0, 0, 200));
  xqvtest::writeFile(dir.file(QStringLiteral("blue.bmp")), bmp);
  // The page names red.png without a folder, so the picture has to lie beside it before the page
  // is inserted.
  xqvtest::writeFile(dir.file(QStringLiteral("page.html")), "<p>See <img src=\"red.png\"></p>");
  xqvtest::writeFile(dir.file(QStringLiteral("red.png")), libtest::Picture({10, 10}, "png", QColor(200, 0, 0)));
  ASSERT_TRUE(editor->InsertFile(control, dir.file(QStringLiteral("blue.bmp"))));
  // After the insertion the current item is the new picture; that is how the test learns its id.
  const QString compressed = PictureIdAt(edit->Editor().GetCurrentItemNo());
  ASSERT_FALSE(compressed.isEmpty());
  // From here on pictures are stored as they are. The first insertion ran with the project's own
  // setting, which must have turned the bitmap into a PNG.
  XqvProjectsMeta->SetItemMetaBoolValue(XqvProjects->GetProjectId(), QStringLiteral("CompressIncludedPics"), false);
  // A name relative to the project's folder.
  ASSERT_TRUE(editor->InsertFile(control, QStringLiteral("  blue.bmp ")));
  const QString raw = PictureIdAt(edit->Editor().GetCurrentItemNo());
  // The same file inserted again must make an item of its own, or the two forms could not both be
  // found in the table.
  ASSERT_NE(raw, compressed);
  ASSERT_TRUE(editor->InsertFile(control, dir.file(QStringLiteral("page.html"))));
  const std::optional<QStringList> used = editor->GetUsedLibraryItems(control);
  ASSERT_TRUE(used.has_value());
  ASSERT_EQ(used->size(), 3) << used->join(QLatin1Char(',')).toStdString();
  // The ids come in document order, so the picture from the page, inserted last, is the third.
  const QString fromHtml = used->at(2);
  // sqlite3 opens the project file on its own, so everything has to be written and the project
  // closed before the query.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // Each row comes out as id|caption|extension. The bitmap blue.bmp stored compressed ends in
  // "|blue|png": the caption is the file name without its extension.
  const QString rows = libtest::Sql(
      File, QStringLiteral("select idlibraryitems||'|'||caption||'|'||extension from libraryitems where kind = 1"));
  EXPECT_TRUE(rows.contains(compressed + QStringLiteral("|blue|png"))) << rows.toStdString();
  EXPECT_TRUE(rows.contains(raw + QStringLiteral("|blue")) && rows.contains(QLatin1String("|bmp")));
  EXPECT_TRUE(rows.contains(fromHtml + QStringLiteral("|red|png"))) << rows.toStdString();
  // Extensions are stored without their dot; a row with "|.png" would break this.
  EXPECT_FALSE(rows.contains(QLatin1String("|.")));
  // file judges by the bytes, so a bitmap that had only been given the extension png would be
  // found out here.
  const auto type = xqvtest::runProcess(QStringLiteral("file"), {QStringLiteral("-b"), Blob(compressed, "c.out")});
  EXPECT_TRUE(type.out.startsWith("PNG image data")) << type.out.toStdString();
  EXPECT_EQ(xqvtest::readFile(Blob(raw, QStringLiteral("r.out"))), bmp);
}

// Runs files of several extensions and topics of each kind through the inserting calls, including
// the ones that must change nothing, and ends with the read-only and null controls.
TEST_F(Insertions, FilesByExtensionAndTopicsByKind) {
  xqvtest::writeFile(dir.file(QStringLiteral("a.rtf")), "{\\rtf1\\ansi RTF text\\par}");
  xqvtest::writeFile(dir.file(QStringLiteral("b.md")), "Markdown *text*");
  // No reader knows this extension, so the file must come in as plain text. The bytes are UTF-8,
  // which shows whether the encoding survives.
  xqvtest::writeFile(dir.file(QStringLiteral("c.weird")), "Plain \xc3\xa9t\xc3\xa9");
  struct Case {
    const char* file;
    bool result;
    const char* text;
  };
  // A null text means that only the return value is checked, as for the file that does not exist.
  const Case cases[] = {
      {"a.rtf", true, "RTF text"},
      {"b.md", true, "Markdown text"},
      {"c.weird", true, "Plain \xc3\xa9t\xc3\xa9"},
      {"nowhere.rtf", false, nullptr},
  };
  for (const Case& c : cases) {
    // Emptied for every case, so that the words found can only come from the file just inserted.
    editor->Clear(control);
    EXPECT_EQ(editor->InsertFile(control, dir.file(QString::fromLatin1(c.file))), c.result) << c.file;
    if (c.text) EXPECT_TRUE(Text().contains(QString::fromUtf8(c.text))) << c.file << ": " << Text().toStdString();
  }
  // Topics: a normal topic's stream, a file topic, a file topic whose file is
  // missing, empty and URL topics.
  editor->Clear(control);
  // The topic's text is written in a temporary editor. Its content has to be handed to the topic
  // before the editor is destroyed; the topic is inserted from its own copy further down.
  QObject* other = editor->CreateTemporaryEditor();
  auto* o = dynamic_cast<TCustomRichViewEdit*>(other);
  o->Editor().InsertText(QStringLiteral("Topic body"));
  const QString normal = XqvTopics->CreateTopic();
  editor->SetAsTopicContent(other, normal);
  editor->DestroyTemporaryEditor(other);
  const QString file = XqvTopics->CreateTopic();
  XqvTopics->SetTopicKind(file, 3);
  XqvTopics->SetTopicUrlFile(file, dir.file(QStringLiteral("a.rtf")));
  const QString missing = XqvTopics->CreateTopic();
  XqvTopics->SetTopicKind(missing, 3);
  XqvTopics->SetTopicUrlFile(missing, dir.file(QStringLiteral("gone.rtf")));
  const QString empty = XqvTopics->CreateTopic();
  XqvTopics->SetTopicKind(empty, 1);
  const QString url = XqvTopics->CreateTopic();
  XqvTopics->SetTopicKind(url, 2);
  const int before = edit->RVData().ItemCount();
  // These three have no content to give, so the item count must stay as it was before.
  for (const QString& id : {empty, url, missing}) editor->InsertTopicContent(control, id);
  EXPECT_EQ(edit->RVData().ItemCount(), before);
  editor->InsertTopicContent(control, normal);
  editor->InsertTopicContent(control, file);
  EXPECT_TRUE(Text().contains(QLatin1String("Topic body"))) << Text().toStdString();
  EXPECT_TRUE(Text().contains(QLatin1String("RTF text"))) << Text().toStdString();
  // During a Word build a ".docx" lands after an empty paragraph at the end.
  {
    editor->Clear(control);
    edit->Editor().InsertText(QStringLiteral("Before"));
    // The caret is put away from the end on purpose: a document inserted at the caret would then
    // change item 0.
    edit->Editor().SetCaret(0, 1);
    editortest::TFakeReportGenerator word;
    // The generator counts as the current one while scope lives. It is declared after word and
    // therefore destroyed first, so it never points to a generator that is gone.
    TXqvCurrentGeneratorScope scope(&word);
    ASSERT_TRUE(editor->InsertFile(control, QStringLiteral(XQV_READER_DATA "/sample.docx")));
    // Not at the caret (inside "Before"), but in the fresh last paragraph.
    const TRVDocumentData& d = edit->RVData();
    EXPECT_EQ(d.GetItemText(0), QStringLiteral("Before"));
    EXPECT_TRUE(d.IsParaStart(1));
    EXPECT_EQ(d.GetItemText(1), QStringLiteral("Getting started"));
  }
  // A read-only control takes no picture and makes no library item.
  xqvtest::writeFile(dir.file(QStringLiteral("p.png")), libtest::Picture({4, 4}, "png", QColor(0, 0, 0)));
  edit->ReadOnly() = true;
  // The count of picture items is taken first, because a refused insertion must not leave an
  // unused item behind in the library.
  const int pictures = XqvLibraryItems->GetItemList({1}).size();
  EXPECT_FALSE(editor->InsertFile(control, dir.file(QStringLiteral("p.png"))));
  EXPECT_EQ(XqvLibraryItems->GetItemList({1}).size(), pictures);
  edit->ReadOnly() = false;
  // Not an edit control: nothing.
  EXPECT_FALSE(editor->InsertFile(nullptr, dir.file(QStringLiteral("a.rtf"))));
  EXPECT_FALSE(editor->GetUsedLibraryItems(nullptr).has_value());
}

// Inserts one library item of each of several kinds, replaces a picture by another and checks what
// the document then names. Items whose file is missing and read-only controls come last.
TEST_F(Insertions, LibraryItemsByKind) {
  const QByteArray png = libtest::Picture({12, 6}, "png", QColor(0, 200, 0));
  const QString picture = Item(QStringLiteral("Green"), 1);
  QBuffer content;
  content.setData(png);
  content.open(QIODevice::ReadOnly);
  XqvLibraryItems->SetItemContent(picture, &content);
  // In this test source 1 goes with content stored in the item and source 2, further down, with
  // the path of a file.
  XqvLibraryItems->SetItemSource(picture, 1);
  XqvLibraryItems->SetItemExtension(picture, QStringLiteral("png"));
  // The alternative text and the alignment are kept with the library item as defaults; the
  // insertion below has to carry them over to the picture in the document.
  XqvLibraryItemsMeta->SetItemMetaStringValue(picture, QStringLiteral("defaultalttext"), QStringLiteral("A leaf"));
  XqvLibraryItemsMeta->SetItemMetaIntValue(picture, QStringLiteral("defaultalign"), int(xqvVaMiddle));
  const QString folder = Item(QStringLiteral("Folder"), 8);
  const QString counter = Item(QStringLiteral("Steps"), 11);
  const QString variable = Item(QStringLiteral("Version"), 5);
  const QString rvf = Item(QStringLiteral("Missing"), 3);
  XqvLibraryItems->SetItemSource(rvf, 2);
  XqvLibraryItems->SetItemExtension(rvf, QStringLiteral("rvf"));
  // This file is never written, so both ways of inserting the item's content must return false.
  XqvLibraryItems->SetItemUrlFile(rvf, dir.file(QStringLiteral("missing.rvf")));

  edit->Editor().InsertText(QStringLiteral("Text "));
  // A folder has nothing that could stand in a document, so there is no new item to return.
  EXPECT_EQ(editor->InsertLibraryItem(control, folder, false), nullptr);
  EXPECT_NE(dynamic_cast<TXqvRVItemLibCounter*>(editor->InsertLibraryItem(control, counter, false)), nullptr);
  editor->InsertLibraryItem(control, variable, false);
  // On text, OnlyReplaceContent inserts a new picture with the defaults.
  editor->InsertLibraryItem(control, picture, true);
  // The getters read the item at the caret, so this also shows that the inserted picture became
  // the current item.
  EXPECT_EQ(editor->GetCurrentPictureAltText(control), QStringLiteral("A leaf"));
  EXPECT_EQ(editor->GetCurrentPictureVAlign(control), xqvVaMiddle);
  // On a picture it replaces the picture, keeping alignment and tag.
  const int at = edit->Editor().GetCurrentItemNo();
  // Set by hand, since the picture had no such tag: finding it after the replacement shows that it
  // was taken over from the old picture.
  edit->RVData().GetItem(at)->Tag = QStringLiteral("kept");
  const QString second = Item(QStringLiteral("Second"), 1);
  // The first SetItemContent has read the buffer, so it is set back to the start; otherwise the
  // second picture could come out empty.
  content.seek(0);
  XqvLibraryItems->SetItemContent(second, &content);
  XqvLibraryItems->SetItemSource(second, 1);
  // This time the extension is given with its dot, and the item must work just the same.
  XqvLibraryItems->SetItemExtension(second, QStringLiteral(".png"));
  const int count = edit->RVData().ItemCount();
  // With true and the caret on a picture, the picture is exchanged where it stands: the item count
  // stays the same and only the id at this place changes.
  editor->InsertLibraryItem(control, second, true);
  EXPECT_EQ(edit->RVData().ItemCount(), count);
  EXPECT_EQ(PictureIdAt(at), second);
  EXPECT_EQ(edit->RVData().GetItem(at)->Tag, QStringLiteral("kept"));
  EXPECT_EQ(edit->RVData().GetItem(at)->VAlign, TRVVAlign::rvvaMiddle);
  // One Undo must restore the former picture, so the exchange may not be split into a deletion and
  // an insertion.
  EXPECT_TRUE(edit->Editor().Undo());
  EXPECT_EQ(PictureIdAt(at), picture);
  // With false the picture is added even though the caret is on one, so its id now appears twice.
  editor->InsertLibraryItem(control, picture, false);
  const QStringList used = *editor->GetUsedLibraryItems(control);
  // The list keeps the document order and repeats an id for each use. The folder is not in it, as
  // nothing was inserted for it.
  EXPECT_EQ(used, (QStringList{counter, variable, picture, picture})) << used.join(QLatin1Char(',')).toStdString();
  EXPECT_FALSE(editor->InsertFileFromLibraryItem(control, rvf, true));
  EXPECT_FALSE(editor->InsertLibraryItemContent(control, rvf));
  // A read-only control: true and nothing inserted.
  edit->ReadOnly() = true;
  const int items = edit->RVData().ItemCount();
  EXPECT_TRUE(editor->InsertLibraryItemContent(control, variable));
  EXPECT_EQ(edit->RVData().ItemCount(), items);
}

// Covers the text that links and anchors leave in the document: how a link is coded in the tag,
// which style it gets, where anchors are found and whether other scripts survive the HTML reader.
TEST_F(Insertions, LinksAnchorsAndHtmlText) {
  XqvEditorHelper->SetupEditorProperties(edit);
  editor->InsertHyperLinkToTopicId(control, QStringLiteral("one"), QStringLiteral("T1"), QStringLiteral("a1"));
  editor->InsertHyperLinkToUrl(control, QStringLiteral("two"), QStringLiteral("https://example.org/"));
  TRVDocumentData& d = edit->RVData();
  QList<int> styles;
  QList<TXqvHyperlinkInfo> infos;
  // Finds the links among the items: text items have a style of 0 or more, and a link carries its
  // target in the tag.
  for (int i = 0; i < d.ItemCount(); ++i)
    if (d.GetItemStyle(i) >= 0 && !d.GetItem(i)->Tag.isEmpty()) {
      styles << d.GetItemStyle(i);
      infos << XqvEditorHelper->GetHyperlinkInfoFromString(d.GetItem(i)->Tag);
    }
  ASSERT_EQ(styles.size(), 2);
  // Both kinds of link share one text style with Jump set. Afterwards the current style must be 0
  // again, so that text typed next is no link.
  EXPECT_EQ(styles[0], styles[1]);
  EXPECT_TRUE(edit->Style().TextStyles[styles[0]].Jump);
  EXPECT_EQ(edit->Editor().CurTextStyleNo(), 0);
  EXPECT_EQ(infos[0], (TXqvHyperlinkInfo{TXqvHyperlinkKind::xlkTopic, "T1", "a1", {}}));
  // A web address is kept under the xlkInternetMail kind, with the address in the place where a
  // topic link has the topic's id.
  EXPECT_EQ(infos[1], (TXqvHyperlinkInfo{TXqvHyperlinkKind::xlkInternetMail, "https://example.org/", {}, {}}));
  // The count is taken after two links, because a third must find the existing link style and not
  // add another.
  const int textStyles = edit->Style().TextStyles.Count();
  editor->InsertHyperLinkToUrl(control, QStringLiteral("three"), QStringLiteral("https://example.net/"));
  EXPECT_EQ(edit->Style().TextStyles.Count(), textStyles);

  // Anchors: an empty name does nothing; anchors only in table cells.
  editor->InsertAnchorBeforeCurrentItem(control, QString());
  // The name is read at the caret, so an empty answer shows that no nameless anchor was set.
  EXPECT_EQ(editor->GetCurrentAnchorName(control), QString());
  editor->InsertAnchorBeforeCurrentItem(control, QStringLiteral("here"));
  EXPECT_EQ(editor->GetCurrentAnchorName(control), QStringLiteral("here"));
  editor->RemoveCurrentAnchor(control);
  EXPECT_TRUE(editor->GetAnchorList(control).isEmpty());
  editor->Clear(control);
  apitest::Fill(edit->RVData(), {QStringLiteral("#TABLE a|b")});
  auto* table = dynamic_cast<TRVTableItemInfo*>(edit->RVData().GetItem(edit->RVData().ItemCount() - 1));
  ASSERT_NE(table, nullptr);
  // The anchor is set straight in the second cell, so it exists only in that cell's own content,
  // and GetAnchorList has to go into the cells to find it.
  table->Cell(0, 1)->SetCheckpointInfo(0, QString(), QStringLiteral("incell"), false);
  EXPECT_EQ(editor->GetAnchorList(control), QStringList{QStringLiteral("incell")});
  EXPECT_TRUE(editor->GetAnchorList(nullptr).isEmpty());

  // Cyrillic and CJK HTML keep their text, as HTML text and as raw code.
  editor->Clear(control);
  editor->InsertContentFromHTML(control, QStringLiteral("<p>Привет 世界</p>"));
  EXPECT_TRUE(Text().contains(QStringLiteral("Привет 世界"))) << Text().toStdString();
  const QString raw = Item(QStringLiteral("Raw"), 6);
  XqvLibraryItems->SetItemSource(raw, 1);
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  // The item's content is expected as text with its length in front, not as bare HTML bytes.
  StreamWriteLengthPrefixedString(b, QStringLiteral("<b>Здравствуй 你好</b>"));
  // Writing leaves the buffer at its end; without going back SetItemContent would start reading
  // behind the text.
  b.seek(0);
  XqvLibraryItems->SetItemContent(raw, &b);
  EXPECT_TRUE(editor->InsertLibraryItemContent(control, raw));
  EXPECT_TRUE(Text().contains(QStringLiteral("Здравствуй 你好"))) << Text().toStdString();

  editor->Clear(control);
  edit->Editor().InsertText(QStringLiteral("one\ntwo"));
  editor->InsertPageBreakBeforeCurrentItem(control);
  EXPECT_TRUE(edit->RVData().GetItem(edit->Editor().GetCurrentItemNo())->PageBreakBefore());
}

// A soffice that sleeps for ten minutes takes the place of the real one. The insertion must give
// up at the time-out, clean up and still bring in the text of the file.
TEST_F(Insertions, OfficeFormatsGoThroughLibreOfficeWithATimeOut) {
  // A stand-in soffice that never ends.
  const QString bin = dir.file(QStringLiteral("bin"));
  QDir().mkpath(bin);
  const QString fake = bin + QStringLiteral("/soffice");
  // exec makes sleep take over the shell's process, so stopping that one process ends everything
  // and no sleeping child is left over.
  xqvtest::writeFile(fake, "#!/bin/sh\nexec sleep 600\n");
  // Without the permission to execute, the search through PATH would pass over the script.
  QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  xqvtest::writeFile(dir.file(QStringLiteral("doc.odt")), "not really an office document");
  const QByteArray path = qgetenv("PATH");
  // The folder goes in front, so the script is found before any soffice that is installed. The old
  // PATH is kept, as the script needs sleep from it.
  qputenv("PATH", bin.toLocal8Bit() + ':' + path);
  const int timeOut = XqvImportConverterTimeOut();
  // The function returns a reference to a setting shared by the whole program, so the old value is
  // kept above and put back at the end.
  XqvImportConverterTimeOut() = 500;
  auto files = xqv::di::GlobalContainer().Resolve<IXqvServiceFiles>();
  // Taken before the conversion, to compare with afterwards: a working folder that is left behind
  // would show up as one more entry.
  const QStringList before = QDir(files->TempPath_GetVolatile()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(editor->InsertFile(control, dir.file(QStringLiteral("doc.odt"))));
  // Shows that the converter was really started and waited for. The limit lies 50 ms below the
  // time-out to allow for the timers' tolerance.
  EXPECT_GE(clock.elapsed(), 450);
  // Both settings are restored at once. The checks before this use EXPECT and not ASSERT, so a
  // failed one cannot skip the restoring and upset later tests.
  qputenv("PATH", path);
  XqvImportConverterTimeOut() = timeOut;
  // Stopped, its folder gone, and the text fallback applied.
  EXPECT_EQ(QDir(files->TempPath_GetVolatile()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
  EXPECT_TRUE(Text().contains(QLatin1String("not really an office document"))) << Text().toStdString();
}

// Each document holds one picture that must become a new library item. The ids are gathered from
// all documents first and checked together in the saved project.
TEST_F(Insertions, LibreOfficeDocumentsWithPicturesNameNewLibraryItems) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  XQV_REQUIRE_TOOL(QStringLiteral("file"));
  // RTF and HTML as LibreOffice wrote them from the readers' sample; DOCX and
  // ODT as it converted that RTF (committed, made by "soffice --headless
  // --convert-to docx|odt sample.rtf").
  const QString readers = QStringLiteral(XQV_READER_DATA);
  const QString own = QStringLiteral(XQV_TEST_DATA_DIR "/data");
  for (const char* name : {"sample.rtf", "sample.html", "red.png"})
    ASSERT_TRUE(QFile::copy(readers + QLatin1Char('/') + QLatin1String(name), dir.file(QLatin1String(name))));
  for (const char* name : {"pictures.docx", "pictures.odt"})
    ASSERT_TRUE(QFile::copy(own + QLatin1Char('/') + QLatin1String(name), dir.file(QLatin1String(name))));
  const bool office = xqvtest::haveTool(QStringLiteral("soffice"));
  // Under CI a missing soffice is an error. Elsewhere the test goes on and expects less of the ODT
  // file.
  if (!office && qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << "soffice is required under CI";
  struct Case {
    const char* file;
    int pictures;  // picture library items the document now names
  };
  // Only the ODT file depends on soffice: without it no picture is expected from it, while the
  // other three must give one each in any case.
  const Case cases[] = {{"sample.rtf", 1}, {"sample.html", 1}, {"pictures.docx", 1}, {"pictures.odt", office ? 1 : 0}};
  QStringList ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    editor->Clear(control);
    ASSERT_TRUE(editor->InsertFile(control, dir.file(QLatin1String(c.file))));
    const QStringList used = *editor->GetUsedLibraryItems(control);
    EXPECT_EQ(used.size(), c.pictures) << used.join(QLatin1Char(',')).toStdString();
    for (const QString& id : used) {
      EXPECT_EQ(XqvLibraryItems->GetItemKind(id), 1) << id.toStdString();
      // The ids are collected because the control is cleared for the next document and the project
      // is closed before they are looked up.
      ids << id;
    }
    // Left out for the ODT file when there is no soffice, as its text cannot be expected then.
    if (office || c.pictures > 0) EXPECT_TRUE(Text().contains(QLatin1String("Merged head"))) << Text().toStdString();
  }
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(ids.isEmpty());
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  for (const QString& id : ids) {
    const QString ext =
        libtest::Sql(File, QStringLiteral("select extension from libraryitems where idlibraryitems = '%1'").arg(id));
    EXPECT_EQ(ext, QStringLiteral("png"));
    // The output file is named after the id, so the blobs of different items do not overwrite each
    // other.
    const auto type = xqvtest::runProcess(QStringLiteral("file"), {QStringLiteral("-b"), Blob(id, id + ".out")});
    EXPECT_TRUE(type.out.startsWith("PNG image data")) << type.out.toStdString();
  }
}

TEST_F(Insertions, HtmlLibraryContentIsReadInTheEditorsSetUp) {
  // The links of HTML library content are read as the program reads them
  // (a place in the document: the current topic; an address: a web link),
  // from a file and from length-prefixed text alike.
  const QString topic = XqvTopics->CreateTopic();
  // The link "#setup" names no topic, so it is taken to mean the current one. That has to be set
  // before the HTML is read.
  XqvTopics->SetCurrentTopic(topic);
  const QString snippet = Item(QStringLiteral("Intro"), 7);
  const QString html = dir.file(QStringLiteral("intro.html"));
  xqvtest::writeFile(html, "<html><body><h1>Getting started</h1><p>See <a href=\"#setup\">set-up</a> and "
                           "<a href=\"https://example.org/\">the site</a>.</p></body></html>");
  // Loads the item's stored content into a document of its own, apart from the control, and
  // returns its links in order. A load that fails is reported with the reader's message.
  auto links = [&](const QString& anId) {
    TRVDocumentData doc;
    QString error;
    EXPECT_TRUE(RVLoadFromBytes(doc, XqvLibraryItems->GetItemContent(anId)->data(), &error)) << error.toStdString();
    QList<TXqvHyperlinkInfo> out;
    for (int i = 0; i < doc.ItemCount(); ++i)
      if (doc.GetItemStyle(i) >= 0 && !doc.GetItem(i)->Tag.isEmpty())
        out << XqvEditorHelper->GetHyperlinkInfoFromString(doc.GetItem(i)->Tag);
    return out;
  };
  const QList<TXqvHyperlinkInfo> expected{{TXqvHyperlinkKind::xlkTopic, topic, "setup", {}},
                                          {TXqvHyperlinkKind::xlkInternetMail, "https://example.org/", {}, {}}};
  // First the file is given and no stream; further down the same text comes from a stream and no
  // file. Both have to leave the same two links in the snippet.
  ASSERT_TRUE(XqvLibraryItemsEx->_SetItemContentRVF_FromHtml(snippet, html, nullptr));
  EXPECT_EQ(links(snippet), expected);
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  StreamWriteLengthPrefixedString(stream, QString::fromUtf8(xqvtest::readFile(html)));
  ASSERT_TRUE(XqvLibraryItemsEx->_SetItemContentRVF_FromHtml(snippet, QString(), &stream));
  EXPECT_EQ(links(snippet), expected);
}
