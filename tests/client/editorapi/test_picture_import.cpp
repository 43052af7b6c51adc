// Picture import and document clean-up through the real library: files
// named by readers (percent-encoded names too) and embedded data become
// picture library items (sqlite3 and `file` check the stored rows and
// blobs); only pictures are stored; a second run adds nothing. Anchors and
// the style template at the caret need no library.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "EditorApiSupport.h"
#include "LibraryEditorFixture.h"
#include "Xqv.Cli.Editor.Content.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.Stream.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// The tests share one path: TwoPictures fills the document, the import turns its pictures into
// library items, and the project is saved and closed before Rows or Blob looks at what was stored.
class PictureImport : public apitest::TLibraryEditorFixture {
 protected:
  // A document with a picture read from "my%20photo.png" and an embedded bitmap.
  void TwoPictures() {
    photo = libtest::Picture({30, 20}, "png", QColor(200, 0, 0));
    // The file is written under its decoded name while the document item below names
    // "my%20photo.png", so the import can find it only by decoding %20 to a space.
    xqvtest::writeFile(dir.file(QStringLiteral("my photo.png")), photo);
    bitmap = libtest::Picture({16, 8}, "bmp", QColor(0, 0, 200));
    TRVDocumentData& d = edit->RVData();
    d.Clear();
    d.AddNL(QStringLiteral("Pictures:"), 0, 0);
    d.AddPicture(QString(), -1)->ImageFileName = dir.file(QStringLiteral("my%20photo.png"));
    // The order matters to the tests: the text is item 0, the picture from the file item 1 and
    // this one item 2. It has data and a format but no file name.
    TRVGraphicItemInfo* embedded = d.AddPicture(QStringLiteral("00000000000000000000000000000000"), -1);
    embedded->GraphicData = bitmap;
    embedded->GraphicFormat = QStringLiteral("bmp");
  }
  // Gives one line per stored row of kind 1, such as "my photo|png|1", sorted by caption.
  QString Rows() {
    return libtest::Sql(File, QStringLiteral("select caption||'|'||extension||'|'||source from libraryitems "
                                             "where kind = 1 order by caption"));
  }
  // The source bytes, kept so that the stored blobs can be compared with them.
  QByteArray photo, bitmap;
};

}  // namespace

TEST_F(PictureImport, FilesAndEmbeddedPicturesBecomeLibraryItemsOnce) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  XQV_REQUIRE_TOOL(QStringLiteral("file"));
  // Temporary controls carry the program's set-up (its stream options).
  EXPECT_EQ(edit->RVFOptions(), TRVFOptions(rvfoConvUnknownStylesToZero | rvfoConvLargeImageIdxToZero |
                                            rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles));
  TwoPictures();
  int changes = 0;
  edit->OnChange = [&](TCustomRichView&) { ++changes; };
  XqvEditorHelper->ImportImagesToLibrary(control);
  // Two pictures are imported but the control reports a single change for the whole run.
  EXPECT_EQ(changes, 1);
  auto* fromFile = dynamic_cast<TRVGraphicItemInfo*>(edit->RVData().GetItem(1));
  auto* embedded = dynamic_cast<TRVGraphicItemInfo*>(edit->RVData().GetItem(2));
  ASSERT_TRUE(fromFile && embedded) << apitest::Dump(edit->RVData()).toStdString();
  // After the import the item no longer refers to a file; its ItemText holds the id of the library
  // item instead.
  EXPECT_TRUE(fromFile->ImageFileName.isEmpty());
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(fromFile->ItemText), QStringLiteral("my photo"));
  EXPECT_FALSE(XqvLibraryItems->GetItemCaption(embedded->ItemText).isEmpty());
  // The ids are copied now because the blobs are looked up by them after the project is closed.
  const QString photoId = fromFile->ItemText, bitmapId = embedded->ItemText;

  // A second run and pictures naming files that are no pictures add nothing
  // (an XML file passes the first-bytes test of SVG, a "BM" file that of a
  // bitmap).
  xqvtest::writeFile(dir.file(QStringLiteral("settings.svg")), "<settings><token>secret</token></settings>");
  xqvtest::writeFile(dir.file(QStringLiteral("fake.bmp")), "BMsecret text that is no bitmap");
  for (const QString& name : {QStringLiteral("/etc/passwd"), dir.file(QStringLiteral("settings.svg")),
                              dir.file(QStringLiteral("fake.bmp"))})
    edit->RVData().AddPicture(QString(), -1)->ImageFileName = name;
  XqvImportImagesToLibrary(control);
  // The three added pictures are items 3 to 5; an empty ItemText shows that none of them was given
  // a library item.
  for (int i = 3; i < 6; ++i) EXPECT_EQ(dynamic_cast<TRVGraphicItemInfo*>(edit->RVData().GetItem(i))->ItemText, QString());

  // sqlite3 is a separate process that reads the project file, so the project is saved and closed
  // before the query.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QString rows = Rows();
  // Lines are separated by a newline, so two rows hold one newline and 1 + 1 gives 2.
  EXPECT_EQ(rows.count(QLatin1Char('\n')) + 1, 2) << rows.toStdString();
  EXPECT_TRUE(rows.contains(QLatin1String("my photo|png|1"))) << rows.toStdString();
  EXPECT_TRUE(rows.contains(QLatin1String("|png|1\n")) || rows.startsWith(QLatin1String("Picture")))
      << rows.toStdString();
  // The PNG keeps its exact bytes, while the embedded bitmap, checked next, was converted to PNG
  // on the way in.
  EXPECT_EQ(xqvtest::readFile(Blob(photoId, QStringLiteral("photo.out"))), photo);
  const auto type = xqvtest::runProcess(QStringLiteral("file"), {QStringLiteral("-b"), Blob(bitmapId, "bitmap.out")});
  EXPECT_TRUE(type.out.startsWith("PNG image data")) << type.out.toStdString();
}

TEST_F(PictureImport, WithoutCompressionTheDataIsStoredByteForByte) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  // The setting belongs to the project and has to be off before the import runs; the bitmap then
  // keeps both its bytes and its bmp extension.
  XqvProjectsMeta->SetItemMetaBoolValue(XqvProjects->GetProjectId(), QStringLiteral("CompressIncludedPics"), false);
  TwoPictures();
  XqvImportImagesToLibrary(control);
  const QString bitmapId = dynamic_cast<TRVGraphicItemInfo*>(edit->RVData().GetItem(2))->ItemText;
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  EXPECT_EQ(xqvtest::readFile(Blob(bitmapId, QStringLiteral("raw.out"))), bitmap);
  EXPECT_TRUE(Rows().contains(QLatin1String("|bmp|1")));
}

TEST_F(PictureImport, AControlThatCannotChangeKeepsItsNames) {
  TwoPictures();
  // Set only after the document is filled, so that the import alone meets the read-only state.
  edit->ReadOnly() = true;
  int changes = 0;
  edit->OnChange = [&](TCustomRichView&) { ++changes; };
  XqvImportImagesToLibrary(control);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(edit->RVData().GetItemText(2), QStringLiteral("00000000000000000000000000000000"));
  EXPECT_EQ(edit->RVData().GetItemText(1), QString());
}

TEST(EditorCleanUp, AnchorsLowerCaseInAToZOnlyAndTheCharacterTemplateWins) {
  editortest::RegisterItems();
  TRichViewEdit edit;
  TRVDocumentData& d = edit.RVData();
  d.Clear();
  apitest::Fill(d, {QStringLiteral("x"), QStringLiteral("#TABLE y")});
  d.SetCheckpointInfo(0, QString(), QStringLiteral("Intro_\u00c4pfel"), false);
  auto* table = dynamic_cast<TRVTableItemInfo*>(d.GetItem(1));
  ASSERT_NE(table, nullptr);
  // A cell has its own document data, so this anchor is reached only if the replacement descends
  // into tables.
  table->Cell(0, 0)->SetCheckpointInfo(0, QString(), QStringLiteral("CELL"), false);
  XqvReplaceAnchorsToLowercase(&edit);
  EXPECT_EQ(d.GetItemCheckpoint(0)->Name, QStringLiteral("intro_\u00c4pfel"));
  EXPECT_EQ(table->Cell(0, 0)->GetItemCheckpoint(0)->Name, QStringLiteral("cell"));

  TRVStyle& style = edit.Style();
  TRVStyleTemplate para;
  para.Name = QStringLiteral("Heading 1");
  TRVStyleTemplate chr;
  chr.Name = QStringLiteral("Emphasis");
  const int paraId = style.StyleTemplates.Add(para).Id;
  const int chrId = style.StyleTemplates.Add(chr).Id;
  // With a template on the paragraph style alone, the paragraph's template is reported; once the
  // text style has one too, that one takes precedence.
  style.ParaStyles[0].StyleTemplateId = paraId;
  int id = 0;
  QString name;
  XqvGetCurrentStyleTemplateInfo(&edit, id, name);
  EXPECT_EQ(id, paraId);
  EXPECT_EQ(name, QStringLiteral("Heading 1"));
  style.TextStyles[0].StyleTemplateId = chrId;
  XqvGetCurrentStyleTemplateInfo(&edit, id, name);
  EXPECT_EQ(id, chrId);
  EXPECT_EQ(name, QStringLiteral("Emphasis"));
  // A plain view is not an edit control. Both variables still hold the Emphasis result, so the
  // call has to reset them to -1 and an empty name.
  TRichView view;
  XqvGetCurrentStyleTemplateInfo(&view, id, name);
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(name.isEmpty());
}

TEST(EditorCleanUp, PercentDecodingOfFileNames) {
  // A plus becomes a space, and %C3%A9 is two UTF-8 bytes that form one letter. A name with an
  // encoded line break, or with a percent sign not followed by two hex digits, comes back whole
  // and undecoded.
  const std::vector<std::pair<QString, QString>> cases = {
      {"my%20photo.png", "my photo.png"}, {"a+b.png", "a b.png"},   {"%C3%A9t%C3%A9.png", "\u00e9t\u00e9.png"},
      {"line%0Dbreak%0a", "line%0Dbreak%0a"}, {"100%.png", "100%.png"}, {"%zz%4", "%zz%4"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(XqvDecodeImageFileName(in), out) << in.toStdString();
}

TEST_F(PictureImport, SetAsTopicContentStoresTheDocumentUnchanged) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString topic = XqvTopics->CreateTopic();
  apitest::Fill(edit->RVData(), {QStringLiteral("Stored {IF A}as{END} it is")});
  // Taken before the content is stored and with the control's own stream options, since the blob
  // is compared byte for byte.
  const QByteArray expected = RVSaveToBytes(edit->RVData(), edit->RVFOptions());
  QObject* viewer = editor->CreateTemporaryViewer();
  editor->SetAsTopicContent(viewer, topic);  // a read-only control: nothing
  EXPECT_EQ(XqvTopics->GetTopicContent(topic)->data(), QByteArray());
  editor->DestroyTemporaryViewer(viewer);
  editor->SetAsTopicContent(control, topic);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QString out = dir.file(QStringLiteral("topic.out"));
  // writefile is a function of the sqlite3 shell; it puts the blob in a file, so no text output
  // can alter the bytes.
  libtest::Sql(File, QStringLiteral("select writefile('%1', content) from topicscontent where idtopics = '%2'")
                         .arg(out, topic));
  EXPECT_EQ(xqvtest::readFile(out), expected);
}
