// The raw-code editor frame over the program's container: the content
// round trip (structured and legacy), the three structured-content actions
// with their questions and errors, the per-tab file actions and which
// editor the clipboard actions serve.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTabWidget>

#include "../../../../support/XqvGeneralModuleFixture.h"
#include "Xqv.Cli.Frame.LibItems.RawCodeEditor.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.Types.RawCodeContent.h"

using xqvtest::TDialogAnswer;

namespace {

// Runs the raw-code frame through its interface, its own methods and its three editors, with the
// answers to its dialogs scripted in advance. A test sets content through Intf, queues answers
// with Dialogs->Then, calls the frame, and then reads the last request and the editor texts.
// Answers must be queued before the call and in the order the frame asks for them. Files are
// written to and read from FDir, so loading and saving work on real bytes.
class RawCodeFrame : public xqvtest::TGeneralModuleFixture {
 protected:
  void SetUp() override {
    TGeneralModuleFixture::SetUp();
    Intf = xqv::di::GlobalContainer().Resolve<IXqvCliFrameLibItemEditorRawCode>();
    Frame = dynamic_cast<TfrmLibRawCodeEditor*>(Intf->GetFrameObject());
    // A fatal failure in SetUp keeps the test body from running, so tests use Frame without a null
    // check.
    ASSERT_NE(Frame, nullptr);
  }
  // The order is HTML, Markdown, text, which is also the argument order of SaveStructuredContent
  // and the tab order 0, 1, 2.
  QStringList Texts() const {
    return {Frame->edHtmlCodeValue->toPlainText(), Frame->edMarkdownCodeValue->toPlainText(),
            Frame->edTextValue->toPlainText()};
  }
  static TDialogAnswer Button(int aResult) { return xqvtest::ButtonAnswer(aResult); }
  static TDialogAnswer File(const QString& aFile) { return xqvtest::FileAnswer(aFile); }
  // Held for the whole test because Frame is a raw pointer obtained through it.
  std::shared_ptr<IXqvCliFrameLibItemEditorRawCode> Intf;
  TfrmLibRawCodeEditor* Frame = nullptr;
};

}  // namespace

TEST_F(RawCodeFrame, ContentRoundTrip) {
  // The second text contains "]]>", the sequence that closes a CDATA section in XML, and the third
  // a line break; both must come back unchanged.
  const QString structured = TXqvRawCodeContent::SaveStructuredContent(
      QStringLiteral("<b>x</b>"), QStringLiteral("**x** ]]> end"), QStringLiteral("x\nsecond line"));
  const struct {
    QString In;
    QStringList Shown;
    QString Out;
  } rows[] = {
      // Three empty texts stay three empty texts.
      {TXqvRawCodeContent::SaveStructuredContent({}, {}, {}), {QString(), QString(), QString()},
       TXqvRawCodeContent::SaveStructuredContent({}, {}, {})},
      // Older raw code is all HTML and comes back structured.
      {QStringLiteral("<p>legacy</p>"), {QStringLiteral("<p>legacy</p>"), QString(), QString()},
       TXqvRawCodeContent::SaveStructuredContent(QStringLiteral("<p>legacy</p>"), {}, {})},
      {structured, {QStringLiteral("<b>x</b>"), QStringLiteral("**x** ]]> end"), QStringLiteral("x\nsecond line")},
       structured},
      // Another root element is no structured content.
      {QStringLiteral("<Other><RawCodeContent/></Other>"), {QStringLiteral("<Other><RawCodeContent/></Other>"), {}, {}},
       TXqvRawCodeContent::SaveStructuredContent(QStringLiteral("<Other><RawCodeContent/></Other>"), {}, {})},
  };
  // Texts left by an earlier item never survive.
  Intf->SetContent(TXqvRawCodeContent::SaveStructuredContent(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
  // The rows share one frame, so each SetContent must also replace what the row before left. For
  // the legacy row, "<p>legacy</p>" goes in, appears in the HTML editor only, and comes out as
  // structured content with two empty texts, so Out differs from In.
  for (const auto& r : rows) {
    Intf->SetContent(r.In);
    EXPECT_EQ(Texts(), r.Shown) << r.In.toStdString();
    EXPECT_EQ(Intf->GetContent(), r.Out) << r.In.toStdString();
  }
}

TEST_F(RawCodeFrame, LoadFromFileAsksFirstAndReportsUnknownFormats) {
  const QString filled = TXqvRawCodeContent::SaveStructuredContent(QStringLiteral("h"), QStringLiteral("m"), QStringLiteral("t"));
  // No: nothing changes and no file is asked for.
  Intf->SetContent(filled);
  Dialogs->Then(Button(mrNo));
  Frame->LoadRawCodeFromFile();
  // One recorded request is the proof: a file dialog would have made it two.
  EXPECT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().Text,
            QStringLiteral("This will replace the existing content. This action can't be undone. Do you want to continue?"));
  EXPECT_EQ(Texts(), (QStringList{QStringLiteral("h"), QStringLiteral("m"), QStringLiteral("t")}));

  // Yes, then the file dialog cancelled: the editors stay empty.
  Dialogs->Then(Button(mrYes)).Then(File({}));
  Frame->LoadRawCodeFromFile();
  EXPECT_EQ(Dialogs->Last().Kind, QStringLiteral("open"));
  EXPECT_EQ(Dialogs->Last().Filter, QStringLiteral("XML file  (*.xml)|*.xml|All Files  (*.*)|*.*"));
  EXPECT_EQ(Dialogs->Last().DefaultExt, QStringLiteral("xml"));
  // The texts h, m and t are gone although no file was chosen: Yes alone discards them, and
  // cancelling afterwards does not bring them back.
  EXPECT_EQ(Texts(), (QStringList{QString(), QString(), QString()}));

  // Another root element: the error, the editors empty.
  Intf->SetContent(filled);
  const QString other = FDir.file(QStringLiteral("other.xml"));
  // An HTML element under a foreign root is not enough to be accepted. This is stricter than
  // SetContent, which takes text with another root as plain HTML.
  xqvtest::writeFile(other, "<?xml version=\"1.0\"?><Root><HTML>x</HTML></Root>");
  // The third answer closes the error message.
  Dialogs->Then(Button(mrYes)).Then(File(other)).Then(Button(mrOk));
  Frame->LoadRawCodeFromFile();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("An error occurred while loading the file: \"Unknown file format\""));
  EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  EXPECT_EQ(Texts(), (QStringList{QString(), QString(), QString()}));

  // A file of the frame's own (UTF-8 with a byte-order mark) loads, and its
  // folder seeds the next dialog.
  const QString good = FDir.file(QStringLiteral("good.xml"));
  xqvtest::writeFile(good, QByteArray("\xEF\xBB\xBF") + filled.toUtf8());
  Dialogs->Then(Button(mrYes)).Then(File(good));
  Frame->LoadRawCodeFromFile();
  EXPECT_EQ(Texts(), (QStringList{QStringLiteral("h"), QStringLiteral("m"), QStringLiteral("t")}));
  EXPECT_EQ(Frame->LastUsedFilePath(), good);
  // This load is cancelled on purpose; it only serves to read the folder offered. LastUsedFilePath
  // holds the file itself, InitialDir its folder.
  Dialogs->Then(Button(mrYes)).Then(File({}));
  Frame->LoadRawCodeFromFile();
  EXPECT_EQ(QDir(Dialogs->Last().InitialDir), QDir(FDir.path()));
}

TEST_F(RawCodeFrame, SaveToFileAndClear) {
  const QString content = TXqvRawCodeContent::SaveStructuredContent(
      QStringLiteral("<i>\u00e9t\u00e9</i>"), QStringLiteral("# \u4e2d"), QStringLiteral("plain"));
  Intf->SetContent(content);
  const QString file = FDir.file(QStringLiteral("saved.xml"));
  xqvtest::writeFile(file, "keep");
  // An existing file: No keeps it.
  Dialogs->Then(File(file)).Then(Button(mrNo));
  // Saving asks for the file first and then about replacing it, whereas loading puts its question
  // before the file dialog.
  Frame->SaveRawCodeToFile();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("This file already exists. Do you want to replace the existing file ?"));
  EXPECT_EQ(xqvtest::readFile(file), QByteArray("keep"));
  Dialogs->Then(File(file)).Then(Button(mrYes));
  Frame->SaveRawCodeToFile();
  const QByteArray written = xqvtest::readFile(file);
  EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF"));
  // Skips the three bytes of the byte-order mark; the rest must be exactly the frame's content.
  EXPECT_EQ(QString::fromUtf8(written.mid(3)), content);
  // Saving leaves the last used path alone.
  EXPECT_TRUE(Frame->LastUsedFilePath().isEmpty());

  // A folder that cannot take the file: the error, nothing raised.
  Dialogs->Then(File(FDir.file(QStringLiteral("missing/saved.xml")))).Then(Button(mrOk));
  EXPECT_NO_THROW(Frame->SaveRawCodeToFile());
  EXPECT_TRUE(Dialogs->Last().Text.startsWith(QStringLiteral("An error occurred while saving the file: \"")))
      << Dialogs->Last().Text.toStdString();

  // No must leave the content as it was, Yes must empty all three editors.
  Dialogs->Then(Button(mrNo));
  Frame->ClearRawCode();
  EXPECT_EQ(Intf->GetContent(), content);
  Dialogs->Then(Button(mrYes));
  Frame->ClearRawCode();
  EXPECT_EQ(Texts(), (QStringList{QString(), QString(), QString()}));
}

TEST_F(RawCodeFrame, TabFilesRoundTripWithTheTabsFilters) {
  // Ext is both the suffix of the test file and the default extension expected. Only the HTML row
  // has differing filters: loading starts with a combined entry that saving lacks.
  const struct {
    int Tab;
    const char* LoadFilter;
    const char* SaveFilter;
    const char* Ext;
  } rows[] = {
      {0,
       "HTML-related files  (*.html;*.htm;*.css;*.js)|*.html;*.htm;*.css;*.js|HTML file  (*.html;*.htm)|*.html;*.htm|"
       "CSS file  (*.css)|*.css|JavaScript file  (*.js)|*.js|All Files  (*.*)|*.*",
       "HTML file  (*.html;*.htm)|*.html;*.htm|CSS file  (*.css)|*.css|JavaScript file  (*.js)|*.js|All Files  (*.*)|*.*",
       "html"},
      {1, "Markdown file  (*.md)|*.md|All Files  (*.*)|*.*", "Markdown file  (*.md)|*.md|All Files  (*.*)|*.*", "md"},
      {2, "Text file  (*.txt)|*.txt|All Files  (*.*)|*.*", "Text file  (*.txt)|*.txt|All Files  (*.*)|*.*", "txt"},
  };
  const QString text = QStringLiteral("line \u00e9\n\tsecond \u4e2d line\n");
  for (const auto& r : rows) {
    // Empties all three editors; otherwise the text from the previous row's tab would fail the
    // check on the other editors below.
    Intf->SetContent({});
    Frame->pcMain->setCurrentIndex(r.Tab);
    // Fetched after the tab switch, because the answer follows the current tab.
    TXqvSynEdit* editor = Frame->VisibleEditor();
    editor->setPlainText(text);
    const QString file = FDir.file(QStringLiteral("tab%1.%2").arg(r.Tab).arg(QLatin1String(r.Ext)));
    Dialogs->Then(File(file));
    Frame->SaveToFile();
    EXPECT_EQ(Dialogs->Last().Filter, QLatin1String(r.SaveFilter));
    EXPECT_EQ(Dialogs->Last().DefaultExt, QLatin1String(r.Ext));
    // Unlike SaveRawCodeToFile, saving a single tab does remember the path, and the load below
    // starts in its folder.
    EXPECT_EQ(Frame->LastUsedFilePath(), file);
    // With the editor emptied, the text compared below can only have come from the file.
    editor->clear();
    Dialogs->Then(File(file));
    Frame->LoadFromFile();
    EXPECT_EQ(Dialogs->Last().Filter, QLatin1String(r.LoadFilter));
    EXPECT_EQ(QDir(Dialogs->Last().InitialDir), QDir(FDir.path()));
    EXPECT_EQ(editor->toPlainText(), text) << r.Tab;
    // Only the visible tab's editor took the file.
    for (TXqvSynEdit* other : {Frame->edHtmlCodeValue, Frame->edMarkdownCodeValue, Frame->edTextValue})
      if (other != editor) EXPECT_TRUE(other->toPlainText().isEmpty()) << r.Tab;
  }
  // An unreadable file reaches the caller.
  Dialogs->Then(File(FDir.file(QStringLiteral("nothing-here.md"))));
  // LoadFromFile lets the exception through, while the structured load shows its format error in a
  // dialog.
  EXPECT_THROW(Frame->LoadFromFile(), Exception);
  // Showing the frame forgets the path and shows the HTML tab.
  Frame->OnShow(false);
  // The loop ended on tab 2 with a path remembered, so both checks see a real change.
  EXPECT_TRUE(Frame->LastUsedFilePath().isEmpty());
  EXPECT_EQ(Frame->pcMain->currentIndex(), 0);
}

TEST_F(RawCodeFrame, ClipboardActionsServeTheVisibleEditor) {
  Intf->SetContent(TXqvRawCodeContent::SaveStructuredContent(QStringLiteral("html text"), QStringLiteral("markdown text"),
                                                             QStringLiteral("plain text")));
  // Emptied so that the text found later must come from the Copy action.
  QApplication::clipboard()->clear();
  Frame->pcMain->setCurrentIndex(1);
  EXPECT_EQ(Frame->VisibleEditor(), Frame->edMarkdownCodeValue);
  EXPECT_FALSE(Frame->actnCopy->isEnabled());
  EXPECT_FALSE(Frame->actnCut->isEnabled());
  Frame->edHtmlCodeValue->selectAll();  // a selection elsewhere does not count
  // Recomputes the action states after the selection in the hidden HTML editor; without it the
  // next check could pass on an outdated state.
  Frame->UpdateActions();
  EXPECT_FALSE(Frame->actnCopy->isEnabled());
  Frame->actnSelectAll->trigger();
  EXPECT_TRUE(Frame->actnCopy->isEnabled());
  EXPECT_TRUE(Frame->actnCut->isEnabled());
  Frame->actnCopy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("markdown text"));
  EXPECT_TRUE(Frame->actnPaste->isEnabled());
  Frame->edMarkdownCodeValue->setReadOnly(true);
  Frame->UpdateActions();
  // The text is still selected here, so it is the read-only state that disables Cut.
  EXPECT_FALSE(Frame->actnCut->isEnabled());
  Frame->edMarkdownCodeValue->setReadOnly(false);
  Frame->pcMain->setCurrentIndex(2);
  // Selecting everything first makes the paste replace "plain text" instead of adding to it, so
  // the third text ends as exactly "markdown text".
  Frame->actnSelectAll->trigger();
  Frame->actnPaste->trigger();
  EXPECT_EQ(Texts(), (QStringList{QStringLiteral("html text"), QStringLiteral("markdown text"), QStringLiteral("markdown text")}));
}
