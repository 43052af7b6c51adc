// The library item editor offscreen over a new project: inserts and edits
// of every kind answered through the modal run, the name rule, the checks
// that refuse OK, what each kind stores, the file actions, and the edit lock
// of server mode (the server's answers stood in for).
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QClipboard>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>

#include "LibItemEditFixture.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.ImageMap.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Items.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Topics.h"

using namespace libedittest;
using xqvtest::TDialogAnswer;

namespace {

// Each test passes an Insert or Edit call to Run() with a function that fills in the window. Run()
// then presses OK as often as asked. With 0 presses and doCancel the window is cancelled, which
// suits actions that take effect at once. If it is still open otherwise, Run() cancels it and sets
// Refused, which is how a test learns that OK was turned down.
class LibItemEdit : public TLibItemEditFixture {};

// Replaces an existing file and returns the path, so a caller can name and write a file in one
// statement. The bytes are on disk when it returns, as the file is closed on leaving. EXPECT is
// used because ASSERT needs a void function.
QString WriteFile(const QString& aPath, const QByteArray& aBytes) {
  QFile f(aPath);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(aBytes);
  return aPath;
}

// A content editor that appends a byte to the stream or file it edits, or
// cancels.
class TContentEditor : public IXqvCliFormContentEditor {
 public:
  // Opening for reading and writing creates a missing file. readAll() leaves the position at the
  // end, so the write appends: an empty file ends up as "+". A file that cannot be opened is
  // listed in Files but not in Seen.
  int EditFile(const QString& aFile, bool isSnippetMode) override {
    Snippet = isSnippetMode;
    Files << aFile;
    QFile file(aFile);
    if (!file.open(QIODevice::ReadWrite)) return mrCancel;
    Seen << file.readAll();
    if (Result != mrOk) return Result;
    file.write(Append);
    return mrOk;
  }
  // Changes the caller's buffer in place, so "RVF-old" becomes "RVF-old+". On any Result but mrOk
  // the content is noted and left alone.
  int EditStream(QBuffer& aStream, bool isSnippetMode, int, int, int) override {
    Snippet = isSnippetMode;
    Seen << aStream.data();
    if (Result != mrOk) return Result;
    aStream.buffer().append(Append);
    return mrOk;
  }
  // What the user is taken to answer; a test sets mrCancel to play an abandoned edit.
  int Result = mrOk;
  QByteArray Append = "+";
  // The content as it was before each edit, from files and streams alike.
  QList<QByteArray> Seen;
  QStringList Files;
  // The mode asked for in the latest call.
  bool Snippet = false;
};

// Stands in for the barcode window and returns a 20 by 10 picture, a size that differs from the
// stored 5 by 5 one, so that a replaced picture can be told from a kept one.
class TBarcodeEditor : public IXqvCliFormEditorBarcode {
 public:
  // On Cancel the result is null and aData is untouched; otherwise aData is replaced together with
  // the picture returned. Seen is set first, so it shows the data handed over in both cases.
  std::unique_ptr<QBuffer> EditBarcodeAndGeneratePNG(QString& aData) override {
    Seen = aData;
    if (Cancel) return nullptr;
    aData = QStringLiteral("<barcode>new</barcode>");
    auto b = std::make_unique<QBuffer>();
    b->setData(Png(20, 10));
    return b;
  }
  QString Seen;
  bool Cancel = false;
};

}  // namespace

TEST_F(LibItemEdit, InsertCreatesTheItemUnderTheParentOnlyOnOk) {
  const QString folder = Item(QStringLiteral("Texts"), 8);
  // The baseline that shows that a cancelled insert leaves no item behind.
  const int before = XqvLibraryItems->GetItemList({}).size();
  // Cancel: nothing is created.
  EXPECT_EQ(Run([&] { return Editor->InsertVariable(folder, false); },
                [](TwinLibItemEdit& w) { w.edVariableValue->setText(QStringLiteral("x")); }, 0, true),
            mrCancel);
  // After a cancel there must be no id, or a caller could go on to insert a reference to an item
  // that does not exist.
  EXPECT_TRUE(Editor->GetLibraryItemId().isEmpty());
  EXPECT_EQ(XqvLibraryItems->GetItemList({}).size(), before);

  EXPECT_EQ(Run([&] { return Editor->InsertVariable(folder, false); },
                [](TwinLibItemEdit& w) {
                  EXPECT_EQ(w.windowTitle(), QStringLiteral("Insert an item into the library..."));
                  EXPECT_EQ(w.CheckedEntry(), TwinLibItemEdit::pgVariable);
                  EXPECT_TRUE(w.IsEntryVisible(TwinLibItemEdit::pgVariable));
                  EXPECT_FALSE(w.IsEntryVisible(TwinLibItemEdit::pgIncluded));
                  EXPECT_FALSE(w.pnlProperties->isVisibleTo(&w));
                  EXPECT_EQ(w.HeaderImageIndex(), 76);
                  // A lone blank is the edge case here: trimming the value before the check for
                  // emptiness would refuse it or store nothing.
                  w.edVariableValue->setText(QStringLiteral(" "));
                  w.edItemName->setText(QStringLiteral("Product version"));
                }),
            mrOk);
  const QString id = Editor->GetLibraryItemId();
  EXPECT_EQ(id.size(), 32);
  // The item goes below the folder that was passed in, not to the top of the library.
  EXPECT_EQ(XqvLibraryItems->GetItemParent(id), folder);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(id), 5);
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(id), QStringLiteral("Product version"));
  // A single blank is a value.
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(id), QStringLiteral(" "));
  // One press of OK was enough, so none of the checks objected.
  EXPECT_FALSE(Refused);
}

TEST_F(LibItemEdit, TheNameIsCorrectedOnceAndAcceptedWithASecondOk) {
  // Takes the name that the second case clashes with. The comparison ignores case: "logo" against
  // "Logo" becomes "logo 1".
  Item(QStringLiteral("Logo"), 5, {}, {});
  struct TCase {
    const char* Typed;
    const char* Corrected;
  };
  // One case for each correction: outer blanks are cut, a name in use gets a number, and
  // characters not allowed are dropped, so "Tab<le>?" becomes "Table".
  const TCase cases[] = {{" Spaced ", "Spaced"}, {"logo", "logo 1"}, {"Tab<le>?", "Table"}};
  for (const TCase& c : cases) {
    Dialogs->Then(Answer(mrOk));
    // Run() sets this flag but never clears it, so a test that calls Run() repeatedly has to reset
    // it before it relies on it.
    Refused = false;
    // Two presses are needed: the first corrects the name, reports it and keeps the window open;
    // the second accepts the corrected name.
    EXPECT_EQ(Run([&] { return Editor->InsertFolder(Root, false); },
                  [&](TwinLibItemEdit& w) { w.edItemName->setText(QString::fromLatin1(c.Typed)); }, 2),
              mrOk)
        << c.Typed;
    EXPECT_EQ(Dialogs->Last().Text,
              QStringLiteral("Invalid name. The library item name entered was invalid or already used and has been "
                             "corrected from \"%1\" to \"%2\". Please check the library item name.")
                  .arg(QString::fromLatin1(c.Typed), QString::fromLatin1(c.Corrected)));
    EXPECT_EQ(XqvLibraryItems->GetItemCaption(Editor->GetLibraryItemId()), QString::fromLatin1(c.Corrected));
  }
  // Empty: refused, whatever the number of presses.
  Dialogs->Then(Answer(mrOk)).Then(Answer(mrOk));
  Refused = false;
  // Two presses bring two messages, hence the two answers queued above. The window is still open
  // afterwards, so Run() cancels it and the result is mrCancel.
  EXPECT_EQ(Run([&] { return Editor->InsertFolder(Root, false); }, nullptr, 2), mrCancel);
  EXPECT_TRUE(Refused);
  EXPECT_EQ(Messages().last(), QStringLiteral("Empty name. Please enter a valid library item name."));
  // Editing keeps the item's own name without a question.
  const QString logo = XqvLibraryItems->GetItemByCaption(QStringLiteral("Logo"));
  // The count is compared after the edit: an unchanged number proves that no question or message
  // came up.
  const int asked = Dialogs->Requests().size();
  // The item was made without content, so it gets a value first; that leaves its name as the one
  // thing in question.
  XqvLibraryItems->SetItemContentFromText(logo, QStringLiteral("v"));
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(logo); },
                [](TwinLibItemEdit& w) { EXPECT_EQ(w.windowTitle(), QStringLiteral("Edit library item Logo")); }),
            mrOk);
  EXPECT_EQ(Dialogs->Requests().size(), asked);
}

TEST_F(LibItemEdit, DeletedAndBuiltInItemsAreNotOpened) {
  const TXqvLibraryItemsInfoArray system = XqvLibraryItems->GetItemList({4});
  ASSERT_FALSE(system.isEmpty());
  Dialogs->Then(Answer(mrOk)).Then(Answer(mrOk));
  // An id of the right form that belongs to no item. Both calls are made without Run(), since
  // neither may get as far as opening the window; each just shows a message and returns mrCancel.
  EXPECT_EQ(Editor->EditLibraryItem(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")), mrCancel);
  EXPECT_EQ(Editor->EditLibraryItem(system.first().Id), mrCancel);
  EXPECT_EQ(Messages(),
            (QStringList{QStringLiteral("The associated library item has been deleted (it isn't included in the library "
                                        "anymore) and therefore can't be edited. You can safely remove or replace its "
                                        "instances in your topics."),
                         QStringLiteral("This kind of library item can't be edited. Choose another library item.")}));
  EXPECT_FALSE(W->isVisible());
}

TEST_F(LibItemEdit, MoviesAndDocumentsAreCheckedBeforeAnythingIsStored) {
  const QString missing =
      QStringLiteral("No file have been included or the included file doesn't exist on disk. Please include a valid "
                     "file.");
  struct TCase {
    const char* Name;
    TwinLibItemEdit::TPage Page;
    const char* Path;
    const char* Width;
    const char* Height;
    QString Message;
  };
  // Each case spoils one input and leaves the others valid, so the message can be traced to a
  // single check. "-1" as a height and an empty width are both refused.
  const TCase cases[] = {
      {"no file", TwinLibItemEdit::pgIncluded, "", "320", "200", missing},
      {"no path", TwinLibItemEdit::pgExternal, "", "320", "200",
       QStringLiteral("Empty field. Please enter a valid file path to include at generation time.")},
      {"no url", TwinLibItemEdit::pgUrl, "", "320", "200",
       QStringLiteral("Empty field. Please enter a valid URL to display at viewing time.")},
      {"height", TwinLibItemEdit::pgExternal, "m.mp4", "320", "-1",
       QStringLiteral("Invalid field. Please enter a valid item height.")},
      {"width", TwinLibItemEdit::pgExternal, "m.mp4", "", "200",
       QStringLiteral("Invalid field. Please enter a valid item width.")},
  };
  const int before = XqvLibraryItems->GetItemList({}).size();
  for (const TCase& c : cases) {
    Dialogs->Then(Answer(mrOk));
    Refused = false;
    // The result is not looked at here; the test goes by Refused and by the message that was
    // shown.
    Run([&] { return Editor->InsertMovie(Root, false); },
        [&](TwinLibItemEdit& w) {
          w.edItemName->setText(QStringLiteral("Film"));
          w.CheckEntry(c.Page);
          w.edExternalPath->setText(QString::fromLatin1(c.Path));
          w.rowMovieWidth->setText(QString::fromLatin1(c.Width));
          w.rowMovieHeight->setText(QString::fromLatin1(c.Height));
        });
    EXPECT_TRUE(Refused) << c.Name;
    EXPECT_EQ(Messages().last(), c.Message) << c.Name;
  }
  // Five refused inserts later the library has the same number of items, so the checks come before
  // the item is created.
  EXPECT_EQ(XqvLibraryItems->GetItemList({}).size(), before);

  // A valid movie from an external file: source 2, path, extension, size.
  EXPECT_EQ(Run([&] { return Editor->InsertMovie(Root, false); },
                [](TwinLibItemEdit& w) {
                  // The width is left at the value the window proposes, and the stored 320 below
                  // comes from it. The height is changed to 240 to show that typed values are
                  // stored too.
                  EXPECT_EQ(w.rowMovieWidth->text(), QStringLiteral("320"));
                  EXPECT_TRUE(w.grpMovieProperties->isVisibleTo(&w));
                  EXPECT_FALSE(w.grpPictureProperties->isVisibleTo(&w));
                  w.edItemName->setText(QStringLiteral("Film"));
                  w.CheckEntry(TwinLibItemEdit::pgExternal);
                  w.edExternalPath->setText(QStringLiteral("media/Intro.MP4"));
                  w.rowMovieHeight->setText(QStringLiteral("240"));
                }),
            mrOk);
  const QString id = Editor->GetLibraryItemId();
  EXPECT_EQ(XqvLibraryItems->GetItemSource(id), 2);
  // The path is kept exactly as typed, while the extension derived from it is put in lower case:
  // "Intro.MP4" gives "mp4".
  EXPECT_EQ(XqvLibraryItems->GetItemUrlFile(id), QStringLiteral("media/Intro.MP4"));
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(id), QStringLiteral("mp4"));
  EXPECT_EQ(XqvLibraryItemsMeta->GetItemMetaIntValue(id, QStringLiteral("width"), 0), 320);
  EXPECT_EQ(XqvLibraryItemsMeta->GetItemMetaIntValue(id, QStringLiteral("height"), 0), 240);

  // A URL's extension comes from its path, not from its host.
  EXPECT_EQ(Run([&] { return Editor->InsertMovie(Root, false); },
                [](TwinLibItemEdit& w) {
                  w.edItemName->setText(QStringLiteral("Online"));
                  w.CheckEntry(TwinLibItemEdit::pgUrl);
                  w.edURL->setText(QStringLiteral("https://videos.example.com/watch"));
                }),
            mrOk);
  EXPECT_EQ(XqvLibraryItems->GetItemSource(Editor->GetLibraryItemId()), 3);
  EXPECT_EQ(XqvLibraryItems->GetItemUrlLink(Editor->GetLibraryItemId()), QStringLiteral("https://videos.example.com/watch"));
  // The path "/watch" has no dot, so the extension is empty although the host name ends in ".com".
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(Editor->GetLibraryItemId()), QString());
}

TEST_F(LibItemEdit, AStoredDocumentStaysUntilItIsRemovedOrReplaced) {
  const QString doc = Item(QStringLiteral("Guide"), 3, "stored-bytes", QStringLiteral("docx"));
  // Edited without a new file: the stored content stays as it is.
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(doc); },
                [](TwinLibItemEdit& w) {
                  // The stored content has no file on disk, so the window shows a fixed marker in
                  // place of a path. It must not be taken for a file name.
                  EXPECT_EQ(w.IncludedFile(), QString::fromLatin1(kXqvIncludedFileMarker));
                  // As long as this is false, OK leaves the stored bytes alone.
                  EXPECT_FALSE(w.IsIncludedFileChanged());
                  EXPECT_EQ(w.CheckedEntry(), TwinLibItemEdit::pgIncluded);
                }),
            mrOk);
  EXPECT_EQ(Content(doc), QByteArray("stored-bytes"));
  // A new file chosen through the dialog replaces it (after the question).
  const QString file = WriteFile(FDir.file(QStringLiteral("Manual.html")), "<p>new</p>");
  // The answers are used in order: Yes to replacing the stored file, then the file picked in the
  // dialog.
  Dialogs->Then(Answer(mrYes)).Then(Files({file}));
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(doc); },
                [](TwinLibItemEdit& w) { w.actnIncludedIncludeFileExecute(); }),
            mrOk);
  EXPECT_EQ(Content(doc), QByteArray("<p>new</p>"));
  // The extension follows the new file, so "docx" gives way to "html".
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(doc), QStringLiteral("html"));
  EXPECT_TRUE(Dialogs->Last().Filter.startsWith(QStringLiteral("All documents|")));
  // Removed, then external: the content is emptied and the path stored.
  Dialogs->Then(Answer(mrYes));
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(doc); },
                [](TwinLibItemEdit& w) {
                  // The removal comes before the switch of page, and the one queued answer is for
                  // its question. Nothing is emptied in the library until OK.
                  w.actnIncludedRemoveFileExecute();
                  w.CheckEntry(TwinLibItemEdit::pgExternal);
                  w.edExternalPath->setText(QStringLiteral("../docs/guide.rtf"));
                }),
            mrOk);
  // Choosing an external file does not by itself empty the content, as the raw code test shows;
  // here it is gone because it was removed first.
  EXPECT_TRUE(Content(doc).isEmpty());
  EXPECT_EQ(XqvLibraryItems->GetItemSource(doc), 2);
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(doc), QStringLiteral("rtf"));
}

TEST_F(LibItemEdit, DroppedFilesAreTakenByKindAndOnlyTheFirstOne) {
  struct TCase {
    int Kind;
    const char* File;
    bool Accepted;
  };
  // Files are judged by extension for the kind at hand, without regard to case: "a.PNG" passes as
  // a picture. These names exist nowhere, so the test for entering a drop does not look at the
  // disk.
  const TCase cases[] = {{1, "a.PNG", true},  {1, "a.txt", false}, {2, "a.mp4", true},
                         {2, "a.png", false}, {3, "a.docx", true}, {3, "a.avi", false}};
  for (const TCase& c : cases) {
    W->SetLibraryItemKind(c.Kind);
    EXPECT_EQ(W->dropTargetIncludedEnter({QString::fromLatin1(c.File)}), c.Accepted) << c.Kind << c.File;
  }
  // A drag without files is refused and must not be read as if it had a first one.
  EXPECT_FALSE(W->dropTargetIncludedEnter({}));
  // Kind 9 has a drop target of its own, so the same file is accepted there and refused by the
  // ordinary one.
  W->SetLibraryItemKind(9);
  EXPECT_TRUE(W->dropTargetImgMapEnter({QStringLiteral("map.jpg")}));
  EXPECT_FALSE(W->dropTargetIncludedEnter({QStringLiteral("map.jpg")}));

  const QString first = WriteFile(FDir.file(QStringLiteral("First shot.png")), Png(4, 4));
  const QString second = WriteFile(FDir.file(QStringLiteral("second.png")), Png(4, 4));
  EXPECT_EQ(Run([&] { return Editor->InsertPicture(Root, false); },
                [&](TwinLibItemEdit& w) {
                  // Entering comes before dropping, as in a real drag. Both files are offered, and
                  // the second has to be ignored without an error.
                  ASSERT_TRUE(w.dropTargetIncludedEnter({first, second}));
                  w.dropTargetIncludedDrop({first, second});
                  EXPECT_EQ(w.IncludedFile(), first);
                  // The name field was empty, so it takes the file's name without the extension.
                  EXPECT_EQ(w.edItemName->text(), QStringLiteral("First shot"));
                  EXPECT_FALSE(w.imgIncludedPreview->pixmap().isNull());
                }),
            mrOk);
  const QString id = Editor->GetLibraryItemId();
  // The stored bytes equal those of the file, so the picture is not encoded again on the way in.
  EXPECT_EQ(Content(id), Png(4, 4));
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(id), QStringLiteral("png"));
  // The picture defaults as inserted.
  EXPECT_EQ(XqvLibraryItemsMeta->GetItemMetaIntValue(id, QStringLiteral("defaultpadding"), -1), 1);
  // The fallback is -1 so that a stored 0 can be told from a value that was never stored.
  EXPECT_EQ(XqvLibraryItemsMeta->GetItemMetaIntValue(id, QStringLiteral("defaultwidth"), -1), 0);
}

TEST_F(LibItemEdit, ExportWritesTheStoredBytesOrCopiesTheChosenFile) {
  const QString pic = Item(QStringLiteral("Chart"), 1, Png(3, 3), QStringLiteral("png"));
  const QString target = FDir.file(QStringLiteral("out.png"));
  // The target exists beforehand so that the export has to ask before it overwrites.
  WriteFile(target, "old");
  // Stored content, over an existing file: asked, then written.
  Dialogs->Then(Files({target})).Then(Answer(mrYes));
  // Exporting acts at once, so the window is simply cancelled afterwards and the item stays as it
  // was.
  Run([&] { return Editor->EditLibraryItem(pic); }, [](TwinLibItemEdit& w) { w.actnIncludedExportFileExecute(); }, 0,
      true);
  EXPECT_EQ(Dialogs->Requests().front().Filter, QStringLiteral("png file  (*.png)|*.png"));
  QFile out(target);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll(), Png(3, 3));
  // Closed between the exports, so the next comparison opens the file afresh and sees what is on
  // disk then.
  out.close();
  // A file chosen in the window is copied; No keeps the target.
  const QString chosen = WriteFile(FDir.file(QStringLiteral("c.gif")), "GIF89a-bytes");
  Dialogs->Then(Files({target})).Then(Answer(mrNo));
  Run([&] { return Editor->EditLibraryItem(pic); },
      [&](TwinLibItemEdit& w) {
        w.dropTargetIncludedEnter({chosen});
        w.SetIncludedFile(chosen);
        w.actnIncludedExportFileExecute();
      },
      0, true);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // The answer No leaves the target as it was, still holding the stored picture from the first
  // export.
  EXPECT_EQ(out.readAll(), Png(3, 3));
  out.close();
  // The requests add up over both runs: 0 is the first file dialog, 1 the question about
  // overwriting, 2 the second file dialog. Its filter follows the chosen file and not the stored
  // PNG.
  EXPECT_EQ(Dialogs->Requests()[2].Filter, QStringLiteral("gif file  (*.gif)|*.gif"));
}

TEST_F(LibItemEdit, RawCodeAndDynamicContentGoThroughTheirFrames) {
  Dialogs->Then(Answer(mrOk));
  Refused = false;
  // The name alone is filled in, so the refusal can only be about the missing code.
  Run([&] { return Editor->InsertHtmlCode(Root, false); }, [](TwinLibItemEdit& w) {
    w.edItemName->setText(QStringLiteral("Banner"));
  });
  EXPECT_TRUE(Refused);
  EXPECT_EQ(Messages().last(), QStringLiteral("The HTML code value can't be empty. Please specify an HTML code."));
  EXPECT_EQ(Run([&] { return Editor->InsertHtmlCode(Root, false); },
                [this](TwinLibItemEdit& w) {
                  EXPECT_EQ(w.CheckedEntry(), TwinLibItemEdit::pgRawCode);
                  EXPECT_TRUE(w.IsEntryVisible(TwinLibItemEdit::pgExternal));
                  EXPECT_FALSE(w.IsEntryVisible(TwinLibItemEdit::pgUrl));
                  // The frame resolved by the fixture is the very one the window has placed in its
                  // page, so the test can type into it through RawCode.
                  EXPECT_EQ(RawCode->parentWidget(), w.tabRawCode);
                  w.edItemName->setText(QStringLiteral("Banner"));
                  RawCode->SetContent(QStringLiteral("<b>hi</b>"));
                }),
            mrOk);
  const QString id = Editor->GetLibraryItemId();
  EXPECT_EQ(XqvLibraryItems->GetItemSource(id), 1);
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(id), QStringLiteral("<b>hi</b>"));
  // Switched to an external file: the stored content stays.
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(id); },
                [this](TwinLibItemEdit& w) {
                  // The frame is filled from the stored content when the item is opened again.
                  EXPECT_EQ(RawCode->GetContent(), QStringLiteral("<b>hi</b>"));
                  w.CheckEntry(TwinLibItemEdit::pgExternal);
                  w.edExternalPath->setText(QStringLiteral("parts/banner.htm"));
                }),
            mrOk);
  EXPECT_EQ(XqvLibraryItems->GetItemSource(id), 2);
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(id), QStringLiteral("htm"));
  // Contrast with the document test: changing the source to an external file does not touch the
  // content, so the code is still there if the user switches back.
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(id), QStringLiteral("<b>hi</b>"));
  // Dynamic content: empty refused, text stored.
  Dialogs->Then(Answer(mrOk));
  // Reset here because the refused HTML code above has already set it; left alone, the check below
  // would pass without proving anything.
  Refused = false;
  Run([&] { return Editor->InsertDynamicContent(Root, false); },
      [](TwinLibItemEdit& w) { w.edItemName->setText(QStringLiteral("Live")); });
  EXPECT_TRUE(Refused);
  EXPECT_EQ(Messages().last(),
            QStringLiteral("The dynamic content value can't be empty. Please specify a dynamic content value."));
}

TEST_F(LibItemEdit, SnippetsAreEditedInTheContentEditorAndMayBeCleared) {
  auto content = std::make_shared<TContentEditor>();
  // From here on the container hands out this editor, and the test keeps a pointer to it to steer
  // its answers and read what it saw.
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormContentEditor>(content);
  const QString snippet = Item(QStringLiteral("Warning"), 7, "RVF-old", QStringLiteral("rvf"));
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(snippet); },
                [&](TwinLibItemEdit& w) {
                  EXPECT_EQ(w.SnippetData(), QByteArray("RVF-old"));
                  EXPECT_TRUE(w.actnSnippetClear->isEnabled());
                  // A cancelled edit must leave the window's copy as it was; the accepted one
                  // after it appends a byte to that same copy.
                  content->Result = mrCancel;
                  w.actnSnippetUpdateExecute();
                  EXPECT_EQ(w.SnippetData(), QByteArray("RVF-old"));
                  content->Result = mrOk;
                  w.actnSnippetUpdateExecute();
                  // The edit changes the data held by the window. The library receives it on OK,
                  // which the check after the run confirms.
                  EXPECT_EQ(w.SnippetData(), QByteArray("RVF-old+"));
                }),
            mrOk);
  EXPECT_TRUE(content->Snippet);
  EXPECT_EQ(Content(snippet), QByteArray("RVF-old+"));
  // Cleared: an empty content with source 1 and "rvf".
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(snippet); },
                [](TwinLibItemEdit& w) {
                  // An empty snippet is allowed, unlike empty HTML code: OK goes through and
                  // stores an empty content.
                  w.actnSnippetClearExecute();
                  // With nothing left to clear, the action is switched off.
                  EXPECT_FALSE(w.actnSnippetClear->isEnabled());
                }),
            mrOk);
  EXPECT_TRUE(Content(snippet).isEmpty());
  EXPECT_EQ(XqvLibraryItems->GetItemSource(snippet), 1);
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(snippet), QStringLiteral("rvf"));
  // "Edit file..." on a path that does not exist creates the file and edits it.
  const QString file = FDir.file(QStringLiteral("part.xqc"));
  Run([&] { return Editor->EditLibraryItem(snippet); },
      [&](TwinLibItemEdit& w) {
        // The link for editing the file is checked on the page for external files, where the path
        // is typed.
        w.CheckEntry(TwinLibItemEdit::pgExternal);
        EXPECT_TRUE(w.lblEditExternalFile->isVisible());
        w.edExternalPath->setText(file);
        w.lblEditExternalFileCaptionClick();
      },
      0, true);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file was created empty and the editor appended one byte to it, which is why the last
  // content seen by the editor is empty.
  EXPECT_EQ(f.readAll(), QByteArray("+"));
  EXPECT_EQ(content->Seen.last(), QByteArray());
  // A single entry, because the earlier edits in this test went through EditStream().
  EXPECT_EQ(content->Files, QStringList{file});
}

TEST_F(LibItemEdit, AFolderExportsTheStoredContentOfEverythingBelowIt) {
  // One item of four qualifies. Screen lies two levels down and has content, Nothing is empty, Far
  // has content but another source, and Elsewhere is not below the folder at all.
  const QString top = Item(QStringLiteral("Assets"), 8), sub = Item(QStringLiteral("Shots"), 8);
  XqvLibraryItems->MoveItem(sub, top, xlamAddChild);
  const QString pic = Item(QStringLiteral("Screen"), 1, Png(2, 2), QStringLiteral("png"));
  XqvLibraryItems->MoveItem(pic, sub, xlamAddChild);
  const QString empty = Item(QStringLiteral("Nothing"), 3, {}, QStringLiteral("txt"));
  XqvLibraryItems->MoveItem(empty, top, xlamAddChild);
  // Content is stored here on purpose: with source 2 it must be passed over all the same.
  const QString external = Item(QStringLiteral("Far"), 3, "far", QStringLiteral("txt"));
  XqvLibraryItems->SetItemSource(external, 2);
  XqvLibraryItems->MoveItem(external, top, xlamAddChild);
  const QString outside = Item(QStringLiteral("Elsewhere"), 3, "x", QStringLiteral("txt"));
  const QString target = FDir.file(QStringLiteral("export"));
  QDir().mkpath(target);
  // A folder dialog answers through Folder and not through Files, so the fixture's helper for
  // files does not fit.
  TDialogAnswer folder;
  folder.Confirm = true;
  folder.Folder = target;
  Dialogs->Then(folder).Then(Answer(mrOk));
  Run([&] { return Editor->EditLibraryItem(top); },
      [](TwinLibItemEdit& w) {
        EXPECT_TRUE(w.actnFolderExportContent->isEnabled());
        w.actnFolderExportContentExecute();
      },
      0, true);
  EXPECT_EQ(Dialogs->Requests().front().Caption, QStringLiteral("Select a folder to import"));
  // The message counts the files written, not the items visited.
  EXPECT_EQ(Messages().last(), QStringLiteral("Done. 1 item(s) were exported to disk."));
  // The file is named after the item's caption and extension and put straight into the target,
  // without a subfolder for Shots.
  EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{QStringLiteral("Screen.png")});
  (void)outside;
  // Impossible while a new folder is inserted.
  Run([&] { return Editor->InsertFolder(Root, false); },
      [](TwinLibItemEdit& w) { EXPECT_FALSE(w.actnFolderExportContent->isEnabled()); }, 0, true);
}

TEST_F(LibItemEdit, BarcodesAndEquationsAreStoredAsPngWithTheirDataText) {
  auto barcode = std::make_shared<TBarcodeEditor>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormEditorBarcode>(barcode);
  // Without a picture: refused.
  Dialogs->Then(Answer(mrOk));
  Refused = false;
  // Just a name is given, so what gets refused is the missing picture.
  Run([&] { return Editor->InsertBarcode(Root, false); },
      [](TwinLibItemEdit& w) { w.edItemName->setText(QStringLiteral("Code")); });
  EXPECT_TRUE(Refused);
  EXPECT_EQ(Messages().last(), QStringLiteral("Empty barcode. Please create a valid barcode first."));
  // An older item keeps its data in the meta value: it opens with it, the
  // save moves it to the source content.
  const QString old = Item(QStringLiteral("Old code"), 10, Png(5, 5), QStringLiteral("png"));
  // The older way of keeping the data. The window must fall back on it, since this item has no
  // source content.
  XqvLibraryItemsMeta->SetItemMetaStringValue(old, QStringLiteral("barcode"), QStringLiteral("<barcode>old</barcode>"));
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(old); },
                [&](TwinLibItemEdit& w) {
                  EXPECT_EQ(w.BarcodeData(), QStringLiteral("<barcode>old</barcode>"));
                  EXPECT_FALSE(w.imgBarcode->pixmap().isNull());
                  // First a cancelled edit, which must change nothing, then an accepted one. Seen
                  // still shows the old data afterwards, because the cancelled call did not alter
                  // what the second was given.
                  barcode->Cancel = true;
                  w.actnBarcodeUpdateExecute();
                  EXPECT_EQ(w.BarcodeData(), QStringLiteral("<barcode>old</barcode>"));
                  barcode->Cancel = false;
                  w.actnBarcodeUpdateExecute();
                }),
            mrOk);
  // The size tells the pictures apart: 20 by 10 from the editor in place of the stored 5 by 5.
  EXPECT_EQ(Content(old), Png(20, 10));
  EXPECT_EQ(XqvLibraryItems->GetItemSourceContentAsText(old), QStringLiteral("<barcode>new</barcode>"));
  EXPECT_EQ(barcode->Seen, QStringLiteral("<barcode>old</barcode>"));
  // The fallback "gone" comes back, so the old meta value has been deleted and the data is not
  // kept in two places.
  EXPECT_EQ(XqvLibraryItemsMeta->GetItemMetaStringValue(old, QStringLiteral("barcode"), QStringLiteral("gone")),
            QStringLiteral("gone"));
  // Equations without their editor: the page says so and OK stays refused.
  xqv::di::GlobalContainer().Unregister<IXqvCliFormEquationEditor>();
  // Two answers: one for the action that finds no editor, and one for OK, which is refused because
  // there is still no equation.
  Dialogs->Then(Answer(mrOk)).Then(Answer(mrOk));
  Refused = false;
  Run([&] { return Editor->InsertEquation(Root, false); },
      [](TwinLibItemEdit& w) {
        w.edItemName->setText(QStringLiteral("Formula"));
        w.actnEquationUpdateExecute();
      });
  EXPECT_TRUE(Refused);
  // The messages cover the whole test, so the first is still the one about the barcode.
  EXPECT_EQ(Messages().first(), QStringLiteral("Empty barcode. Please create a valid barcode first."));
  EXPECT_EQ(Messages().last(), QStringLiteral("Empty equation. Please create a valid equation first."));
}

TEST_F(LibItemEdit, ACounterEditedFromItsReferenceChangesThatReferenceOnly) {
  // Inserted into a topic: the instance fields are offered and answered.
  EXPECT_EQ(Run([&] { return Editor->InsertCounter(Root, true); },
                [](TwinLibItemEdit& w) {
                  EXPECT_TRUE(w.grpCounterInstance->isVisibleTo(&w));
                  w.edItemName->setText(QStringLiteral("Figures"));
                  w.edCounterFormatWithCaption->setText(QStringLiteral("Figure {n}: {caption}"));
                  w.edCounterFormatWithoutCaption->setText(QStringLiteral("Figure {n}"));
                  w.edCounterCaption->setText(QStringLiteral("Setup"));
                }),
            mrOk);
  const QString id = Editor->GetLibraryItemId();
  // The values stay readable after the window has closed. The id field was left alone, so it comes
  // back empty.
  EXPECT_EQ(Editor->GetCounterCaption(), QStringLiteral("Setup"));
  EXPECT_EQ(Editor->GetCounterId(), QString());
  // The format with a caption is the item's content; the one without is kept as the meta value
  // "fmtempty".
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(id), QStringLiteral("Figure {n}: {caption}"));
  EXPECT_EQ(XqvLibraryItemsMeta->GetItemMetaStringValue(id, QStringLiteral("fmtempty")), QStringLiteral("Figure {n}"));

  // Two references, of which one is handed to the editor. The other is there to show that it is
  // left alone.
  TXqvRVItemLibCounter edited(0, QStringLiteral("x")), other(0, QStringLiteral("y"));
  edited.SetCaption(QStringLiteral("Setup"));
  other.SetCaption(QStringLiteral("Other"));
  TXqvLibItemEditOptions options;
  options.CounterCaption = edited.Caption();
  options.IsEditingRVItemInstance = true;
  // With this pointer set, OK writes the caption and the id into the reference itself, so it must
  // stay alive until the call returns.
  options.EditedRVItemInstance = static_cast<TCustomRVItemInfo*>(&edited);
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(id, options); },
                [](TwinLibItemEdit& w) {
                  EXPECT_EQ(w.edCounterCaption->text(), QStringLiteral("Setup"));
                  w.edCounterCaption->setText(QStringLiteral("Install"));
                  w.edCounterId->setText(QStringLiteral("fig-install"));
                  // The format belongs to the library item and is stored there, while the caption
                  // and the id go to the one reference.
                  w.edCounterFormatWithCaption->setText(QStringLiteral("Fig. {n}"));
                }),
            mrOk);
  EXPECT_EQ(edited.Caption(), QStringLiteral("Install"));
  EXPECT_EQ(edited.IdCustom, QStringLiteral("fig-install"));
  EXPECT_EQ(other.Caption(), QStringLiteral("Other"));
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(id), QStringLiteral("Fig. {n}"));
  // From the library: no instance fields, no reference touched.
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(id); },
                [](TwinLibItemEdit& w) {
                  EXPECT_FALSE(w.grpCounterInstance->isVisibleTo(&w));
                  w.edCounterCaption->setText(QStringLiteral("Ignored"));
                }),
            mrOk);
  // Without a reference in the options, the typed "Ignored" has nowhere to go, and the reference
  // edited before keeps "Install".
  EXPECT_EQ(edited.Caption(), QStringLiteral("Install"));
}

TEST_F(LibItemEdit, InServerModeTheItemIsReadOnlyUntilItsLockIsTaken) {
  const QString id = Item(QStringLiteral("Shared"), 5);
  XqvLibraryItems->SetItemContentFromText(id, QStringLiteral("v"));
  // The whole state of the imagined server: the name of whoever holds the lock, or empty when the
  // item is free. The functions below capture it by reference, so changing it takes effect at
  // once.
  QString holder = QStringLiteral("alice");
  QStringList calls;
  // A reference to the window's own set of calls: a function replaced here serves the windows
  // opened later in this test too.
  TXqvLibItemLockCalls& lock = W->LockCalls();
  lock.IsServerMode = [] { return true; };
  lock.UserName = [] { return QStringLiteral("bob"); };
  lock.IsLocked = [&](const QString&, QString& aUser) {
    aUser = holder;
    return !holder.isEmpty();
  };
  // A plain attempt fails while somebody holds the lock; a forced one takes it over from them.
  lock.Lock = [&](const QString&, bool doForce) {
    calls << (doForce ? QStringLiteral("force") : QStringLiteral("lock"));
    if (!doForce && !holder.isEmpty()) return false;
    holder = QStringLiteral("bob");
    return true;
  };
  // Releases the lock only if it is held by "bob", so another user's lock would survive a stray
  // call.
  lock.Unlock = [&](const QString&) {
    calls << QStringLiteral("unlock");
    if (holder == QLatin1String("bob")) holder.clear();
  };
  // Two answers for each click: No to taking the lock over, then the notice that it failed; Yes on
  // the second try, then the notice that it worked.
  Dialogs->Then(Answer(mrNo)).Then(Answer(mrOk)).Then(Answer(mrYes)).Then(Answer(mrOk));
  Run([&] { return Editor->EditLibraryItem(id); },
      [&](TwinLibItemEdit& w) {
        EXPECT_TRUE(w.pnlLock->isVisible());
        EXPECT_TRUE(w.IsReadOnly());
        EXPECT_FALSE(w.pnlName->isEnabled());
        // OK remains available for a read-only item; it is the name and the other inputs that are
        // shut off.
        EXPECT_TRUE(w.btnOK->isEnabled());
        EXPECT_EQ(w.pnlLock->palette().color(QPalette::Window), QColor(248, 215, 218));
        EXPECT_EQ(w.lblLockInfo->text(), QStringLiteral("This library item is read-only. Lock it to edit it. It is "
                                                        "currently locked by \"alice\"."));
        w.lblLockUnlockClick();  // not forced
        EXPECT_TRUE(w.IsReadOnly());
        w.lblLockUnlockClick();  // forced
        EXPECT_FALSE(w.IsReadOnly());
        EXPECT_EQ(w.LockImageIndex(), 267);
        EXPECT_EQ(w.lblLockUnlock->text(), QStringLiteral("Unlock library item"));
      },
      0, true);
  // Opening the item takes no lock. Each click tries a plain lock first, and the second goes on to
  // force it. The closing "unlock" comes from the window being cancelled.
  EXPECT_EQ(calls, (QStringList{"lock", "lock", "force", "unlock"}));
  EXPECT_EQ(Messages()[1], QStringLiteral("This resource couldn't be locked and is currently read-only."));
  EXPECT_EQ(Messages()[3], QStringLiteral("This library item is now available for exclusive editing. Close editor or "
                                          "click \"Unlock\" to release it."));
  EXPECT_TRUE(holder.isEmpty());
  // A new item after that is editable.
  Run([&] { return Editor->InsertVariable(Root, false); },
      [](TwinLibItemEdit& w) {
        // The same window instance is used again, so the read-only state and the lock bar of the
        // previous item must not linger.
        EXPECT_FALSE(w.IsReadOnly());
        EXPECT_FALSE(w.pnlLock->isVisible());
      },
      0, true);
  // Back in local mode, an item is editable whatever its lock, also right
  // after a read-only one.
  holder = QStringLiteral("alice");
  Run([&] { return Editor->EditLibraryItem(id); }, [](TwinLibItemEdit& w) { EXPECT_TRUE(w.IsReadOnly()); }, 0, true);
  lock.IsServerMode = [] { return false; };
  Run([&] { return Editor->EditLibraryItem(id); },
      [](TwinLibItemEdit& w) {
        EXPECT_FALSE(w.IsReadOnly());
        EXPECT_FALSE(w.pnlLock->isVisible());
      },
      0, true);
}

TEST_F(LibItemEdit, ConvertingAPictureRewritesEveryTopicThatShowsIt) {
  const QString pic = Item(QStringLiteral("Plan"), 1, Png(6, 6), QStringLiteral("png"));
  // Three topics: the picture at the top level, the picture in a table
  // cell, and text only.
  QObject* editor = XqvEditor->CreateTemporaryEditor();
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(editor));
  ASSERT_NE(edit, nullptr);
  const auto store = [&](const std::function<void(TCustomRVData&)>& aFill) {
    const QString topic = XqvTopics->CreateTopic();
    // The editor is used again for each topic, so the previous content has to go first.
    edit->Editor().Clear();
    aFill(edit->RVData());
    edit->Format();
    XqvEditor->SetAsTopicContent(editor, topic);
    return topic;
  };
  // Makes a new item each time, because the document or the cell it is added to takes ownership of
  // it.
  const auto picture = [&] {
    auto p = std::make_unique<TRVGraphicItemInfo>();
    p->GraphicData = Png(6, 6);
    p->GraphicFormat = QStringLiteral("png");
    p->ParaNo = 0;
    return p;
  };
  const QString top = store([&](TCustomRVData& d) {
    d.AddNL(QStringLiteral("see "), 0, 0);
    // The library id is the item's name, and this is what marks the picture as a use of the
    // library item.
    d.AddItem(pic, picture());
  });
  const QString nested = store([&](TCustomRVData& d) {
    auto table = std::make_unique<TRVTableItemInfo>(2, 2);
    // The cell is emptied first so that the picture is its only content.
    table->Cell(1, 1)->Clear();
    table->Cell(1, 1)->AddItem(pic, picture());
    table->ParaNo = 0;
    d.AddItem(QString(), std::move(table));
  });
  const QString plain = store([&](TCustomRVData& d) { d.AddNL(QStringLiteral("nothing here"), 0, 0); });
  // Loads the topic from storage and walks it, table cells included, so the count reflects what
  // was saved and not what the editor happened to hold.
  const auto imageMaps = [&](const QString& aTopic) {
    edit->Editor().Clear();
    XqvEditor->InsertTopicContent(editor, aTopic);
    int n = 0;
    edit->RVData().IterateForward([&](TCustomRVData& aData, int anItemNo) {
      if (dynamic_cast<TXqvRVItemImageMap*>(aData.GetItem(anItemNo))) ++n;
      return true;
    });
    return n;
  };
  Dialogs->Then(Answer(mrNo)).Then(Answer(mrYes));
  Run([&] { return Editor->EditLibraryItem(pic); },
      [&](TwinLibItemEdit& w) {
        w.actnIncludedConvertToImgMapExecute();  // No: nothing changes
        // After No the kind is still 1; the second call below gets Yes and changes it to 9.
        EXPECT_EQ(w.LibraryItemKind(), 1);
        w.actnIncludedConvertToImgMapExecute();
        EXPECT_EQ(w.LibraryItemKind(), 9);
        EXPECT_EQ(w.CheckedEntry(), TwinLibItemEdit::pgImageMap);
        // The progress bar is hidden and OK is usable again once the work is done, so the window
        // is not left in its busy state.
        EXPECT_FALSE(w.pbProgress->isVisible());
        EXPECT_TRUE(w.btnOK->isEnabled());
      },
      0, true);
  // Stored at once, whatever the window's close.
  EXPECT_EQ(XqvLibraryItems->GetItemKind(pic), 9);
  EXPECT_EQ(imageMaps(top), 1);
  EXPECT_EQ(imageMaps(nested), 1);
  // A topic without the picture must not gain an image map.
  EXPECT_EQ(imageMaps(plain), 0);
  XqvEditor->DestroyTemporaryEditor(editor);
}

TEST_F(LibItemEdit, ApplyingTheShownDefaultsRewritesEveryUseOfThePicture) {
  const QString pic = Item(QStringLiteral("Logo"), 1, Png(6, 6), QStringLiteral("png"));
  QObject* editor = XqvEditor->CreateTemporaryEditor();
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(editor));
  ASSERT_NE(edit, nullptr);
  QStringList topics;
  // Two topics with one use each, which gives the number in the message below.
  for (int i = 0; i < 2; ++i) {
    topics << XqvTopics->CreateTopic();
    edit->Editor().Clear();
    edit->RVData().AddNL(QStringLiteral("see "), 0, 0);
    auto p = std::make_unique<TRVGraphicItemInfo>();
    p->GraphicData = Png(6, 6);
    p->GraphicFormat = QStringLiteral("png");
    edit->RVData().AddItem(pic, std::move(p));
    edit->Format();
    XqvEditor->SetAsTopicContent(editor, topics.back());
  }
  // Reads the topics from storage. A picture without an alternative text adds nothing, so a use
  // that was missed would show as a shorter list.
  const auto altTexts = [&] {
    QStringList alts;
    for (const QString& topic : topics) {
      edit->Editor().Clear();
      XqvEditor->InsertTopicContent(editor, topic);
      edit->RVData().IterateForward([&](TCustomRVData& aData, int anItemNo) {
        QString alt;
        if (auto* g = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(anItemNo)); g && g->GetExtraStrProperty(rvespAlt, alt))
          alts << alt;
        return true;
      });
    }
    return alts;
  };
  // No to the first question, Yes to the second, then OK for the closing message.
  Dialogs->Then(Answer(mrNo)).Then(Answer(mrYes)).Then(Answer(mrOk));
  Run([&] { return Editor->EditLibraryItem(pic); },
      [&](TwinLibItemEdit& w) {
        EXPECT_TRUE(w.actnPropertiesApplyToAll->isVisible());
        // The grid's values, not the stored ones.
        w.rowPictureDefaultAltText->setText(QStringLiteral("Company logo"));
        w.actnPropertiesApplyToAllExecute();  // No: nothing changes
        w.actnPropertiesApplyToAllExecute();
        // Read right after the second call, while the message with the count is the latest
        // request.
        EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("2 items have been updated throughout the project."));
      },
      0, true);
  // The window was cancelled, so the text reached the topics through the action itself and not
  // through OK.
  EXPECT_EQ(altTexts(), (QStringList{QStringLiteral("Company logo"), QStringLiteral("Company logo")}));
  XqvEditor->DestroyTemporaryEditor(editor);
}

TEST_F(LibItemEdit, PastedPicturesAndImageMapsKeepTheirPictureDefaults) {
  // A bitmap on the clipboard becomes an optimised file of the session.
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(Qt::red);
  // The picture is on the clipboard before the window opens, so the action's state has to be
  // refreshed in there before it can be relied on.
  QApplication::clipboard()->setImage(image);
  EXPECT_EQ(Run([&] { return Editor->InsertPicture(Root, false); },
                [](TwinLibItemEdit& w) {
                  w.actnDoUpdateWhenFileIncluded();
                  EXPECT_TRUE(w.actnPastePicture->isEnabled());
                  w.actnPastePictureExecute();
                  // The pasted bitmap has been written to a file and from then on is handled like
                  // one the user chose.
                  EXPECT_TRUE(QFileInfo(w.IncludedFile()).isFile());
                  // Unlike a dropped file, a pasted picture suggests no name, since the file was
                  // not named by the user.
                  EXPECT_TRUE(w.edItemName->text().isEmpty());
                  w.edItemName->setText(QStringLiteral("Pasted"));
                  w.rowPictureDefaultClassNames->setText(QStringLiteral("shot wide"));
                }),
            mrOk);
  const QString pic = Editor->GetLibraryItemId();
  const QString ext = XqvLibraryItems->GetItemExtension(pic);
  // Which format the optimised file has is left open; the test asks only that the stored extension
  // matches it.
  EXPECT_EQ(ext, QFileInfo(W->IncludedFile()).suffix().toLower());
  QImage stored;
  EXPECT_TRUE(stored.loadFromData(Content(pic)));
  // The pixel size is compared rather than the bytes, because the encoding is not fixed.
  EXPECT_EQ(stored.size(), QSize(8, 6));

  // An image map: the shapes come from the image-map editor, the picture
  // defaults are kept, and a new map empties only the texts among them.
  class TMapEditor : public IXqvCliFormImageMapEdit {
   public:
    // A missing picture is noted as empty. The old text is recorded and accepted unchanged, and
    // the new one is fetched afterwards through GetImageMapText().
    bool EditImageMap(QIODevice* anImage, const QString& aMap) override {
      Picture = anImage ? anImage->readAll() : QByteArray();
      Old = aMap;
      return true;
    }
    // Describes one shape, so the count shown by the window goes from 0 to 1 after the update.
    QString GetImageMapText() override { return QStringLiteral("R|1|1|5|5|Door|https://example.com/door"); }
    QByteArray Picture;
    QString Old;
  };
  auto maps = std::make_shared<TMapEditor>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormImageMapEdit>(maps);
  const QString map = Item(QStringLiteral("Floor"), 9, Png(7, 7), QStringLiteral("png"));
  // Text that cannot be read as shapes. It must still reach the editor word for word, which the
  // check of Old confirms.
  XqvLibraryItemsMeta->SetItemMetaStringValue(map, QStringLiteral("imagemap"), QStringLiteral("areas-v1"));
  XqvLibraryItemsMeta->SetItemMetaStringValue(map, QStringLiteral("defaultclassnames"), QStringLiteral("plan"));
  XqvLibraryItemsMeta->SetItemMetaIntValue(map, QStringLiteral("defaultpadding"), 4);
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(map); },
                [](TwinLibItemEdit& w) {
                  EXPECT_EQ(w.CheckedEntry(), TwinLibItemEdit::pgImageMap);
                  EXPECT_EQ(w.rowPictureDefaultClassNames->text(), QStringLiteral("plan"));
                  EXPECT_EQ(w.rowPictureDefaultPadding->text(), QStringLiteral("4"));
                  // Unreadable text shows no shape and breaks nothing.
                  EXPECT_EQ(w.ImageMapShapeCount(), 0);
                  w.actnImgMapUpdateExecute();
                  EXPECT_EQ(w.ImageMapShapeCount(), 1);
                }),
            mrOk);
  EXPECT_EQ(maps->Old, QStringLiteral("areas-v1"));
  EXPECT_EQ(maps->Picture, Png(7, 7));
  EXPECT_EQ(XqvLibraryItemsMeta->GetItemMetaStringValue(map, QStringLiteral("imagemap")),
            QStringLiteral("R|1|1|5|5|Door|https://example.com/door"));
  // Changing the shapes leaves the picture itself as it was.
  EXPECT_EQ(Content(map), Png(7, 7));
  Run([&] { return Editor->InsertImageMap(Root, false); },
      [](TwinLibItemEdit& w) {
        // The same window is used for the new map: the class names of the previous item are
        // cleared, while its padding of 4 stays as the starting value.
        EXPECT_TRUE(w.rowPictureDefaultClassNames->text().isEmpty());
        EXPECT_EQ(w.rowPictureDefaultPadding->text(), QStringLiteral("4"));
        EXPECT_TRUE(w.ImageMapData().isEmpty());
      },
      0, true);
}

// "Edit image...": the image editor gets a copy named after the stored
// format and the item's editable source; its picture becomes the item's on
// OK. An SVG picture never reaches the editor.
class TImageEditor : public IXqvCliFormImageEdit {
 public:
  // Notes what it was given, then on acceptance overwrites both the file and the source buffer
  // with a red 5 by 4 picture. The caller reads the result from these two places, so a refusal
  // must return before either is touched.
  bool EditFile(const QString& aFinalFileName, QBuffer* aSource) override {
    Files << aFinalFileName;
    Sources << aSource->data();
    if (!Accept) return false;
    QFile f(aFinalFileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(Png(5, 4, Qt::red));
    aSource->buffer() = Png(5, 4, Qt::red);
    return true;
  }
  QStringList Files;
  QList<QByteArray> Sources;
  // False plays a user who cancels the image editor.
  bool Accept = true;
};

TEST_F(LibItemEdit, EditImageHandsACopyToTheImageEditorAndTakesItsPicture) {
  auto images = std::make_shared<TImageEditor>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormImageEdit>(images);
  struct TCase {
    const char* Name;
    bool Accept;
    QByteArray Stored;
  } cases[] = {{"Cancel keeps the picture", false, Png(7, 7)}, {"OK takes the edited picture", true, Png(5, 4, Qt::red)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Emptied for each case so that the count of 1 and entry 0 below belong to the present run.
    images->Files.clear();
    images->Accept = c.Accept;
    // The names differ, "Photo 0" and "Photo 1", so the second item does not run into the rule on
    // names already in use.
    const QString pic = Item(QStringLiteral("Photo %1").arg(int(c.Accept)), 1, Png(7, 7), QStringLiteral("png"));
    EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(pic); },
                  [&](TwinLibItemEdit& w) {
                    EXPECT_TRUE(w.actnIncludedEditImage->isEnabled());
                    w.actnIncludedEditImage->trigger();
                    ASSERT_EQ(images->Files.size(), 1);
                    const QFileInfo copy(images->Files[0]);
                    EXPECT_EQ(copy.suffix(), "png") << "the copy keeps the stored format's extension";
                    EXPECT_TRUE(copy.fileName().startsWith(QLatin1Char('{')));
                    EXPECT_EQ(images->Sources[0], QByteArray()) << "a picture without an editable source";
                    // The copy becomes the included file only if the edit was accepted; otherwise
                    // OK has nothing new to store.
                    EXPECT_EQ(w.IncludedFile() == images->Files[0], c.Accept);
                  }),
              mrOk);
    EXPECT_EQ(Content(pic), c.Stored);
    const std::unique_ptr<QBuffer> source = XqvLibraryItems->GetItemSourceContent(pic);
    // The item has no source of its own at the start, so after a cancelled edit the pointer may be
    // null or the data empty, and both count as no source.
    EXPECT_EQ(source ? source->data() : QByteArray(), c.Accept ? Png(5, 4, Qt::red) : QByteArray())
        << "the editor's source is kept as the item's editable source";
  }
  // An SVG picture is not offered to the editor, stored or chosen; a PNG
  // file chosen instead is.
  images->Files.clear();
  const QString svg = Item(QStringLiteral("Drawing"), 1,
                           QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"),
                           QStringLiteral("svg"));
  const QString chosenPng = FDir.file(QStringLiteral("chosen.png")), chosenSvg = FDir.file(QStringLiteral("chosen.SVG"));
  for (const QString& f : {chosenPng, chosenSvg}) {
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Real content goes into both files. The one with the suffix in capitals shows that the check
    // on SVG ignores case.
    out.write(f == chosenPng ? Png(3, 3) : QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  }
  const QString refused = QStringLiteral("SVG image editing is not supported. Choose another image format to edit.");
  Run([&] { return Editor->EditLibraryItem(svg); },
      [&](TwinLibItemEdit& w) {
        // Both actions for editing an image are switched off, and the tooltip gives the reason in
        // place of a message.
        for (QAction* a : {w.actnIncludedEditImage, w.actnImgMapEditImage}) {
          EXPECT_FALSE(a->isEnabled());
          EXPECT_EQ(a->toolTip(), refused);
        }
        // trigger() does nothing on an action that is switched off, so neither the editor nor a
        // message may appear; the checks after the run confirm both.
        w.actnIncludedEditImage->trigger();
        // A file chosen in the window counts before the stored picture: the PNG switches the
        // action on for an SVG item, and the next SVG switches it off again.
        w.SetIncludedFile(chosenPng);
        EXPECT_TRUE(w.actnIncludedEditImage->isEnabled());
        w.SetIncludedFile(chosenSvg);
        EXPECT_FALSE(w.actnIncludedEditImage->isEnabled());
      },
      0, true);
  EXPECT_TRUE(images->Files.isEmpty());
  EXPECT_FALSE(Messages().contains(refused));
}
