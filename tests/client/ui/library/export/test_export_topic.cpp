// The topic export window over the program's container and a new project:
// the preview with and without the title, the refusal of empty topics, the
// exports as the users' tools read them, the overwrite question, the page
// navigation, printing (all pages, the page shown) and the general
// module's two commands.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>

#include "../../../../support/XqvGeneralModuleFixture.h"
#include "Xqv.Cli.Forms.Export.Topic.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.RichText.Control.h"
#include "XqvRichViewEdit.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

using xqvtest::TDialogAnswer;

namespace {

// Exercises the topic export window on a new project, from the preview to the files and pages it
// produces. Topic builds a topic through a temporary editor, PrepareTopic loads it into the window
// without a modal loop, and answers queued in Dialogs stand for the user's choices in the order
// the dialogs appear. Written files are checked by their first bytes and by outside readers such
// as LibreOffice, pandoc and the pdf tools. Printing goes through the printer of the program's
// print dialog, switched to PDF output.
class ExportTopic : public xqvtest::TGeneralModuleFixture {
 protected:
  void BeforeDataConnection() override {
    // The editor API, which builds the topics' content.
    XqvRegisterEditor();
    TGeneralModuleFixture::BeforeDataConnection();
  }
  void SetUp() override {
    TGeneralModuleFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    Intf = xqv::di::GlobalContainer().Resolve<IXqvCliFormExportTopic>();
    // Intf holds the reference and Win is a plain pointer to the same object, used for the members
    // the interface doesn't offer; it is valid only as long as the window lives.
    Win = dynamic_cast<TwinExportTopic*>(Intf.get());
    ASSERT_NE(Win, nullptr);
  }
  void TearDown() override {
    // The fixture's reference goes first, before the base class takes down what the window was
    // built on.
    Intf.reset();
    TGeneralModuleFixture::TearDown();
  }
  // A topic whose content is the paragraphs given.
  static QString Topic(const QString& aCaption, const QStringList& aParagraphs) {
    // The content is written in a temporary editor, one AddNL call per paragraph, and then stored
    // under the topic's id.
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, aCaption);
    QObject* editor = XqvEditor->CreateTemporaryEditor();
    auto* edit = dynamic_cast<TCustomRichViewEdit*>(editor);
    EXPECT_NE(edit, nullptr);
    for (const QString& p : aParagraphs) edit->RVData().AddNL(p, 0, 0);
    XqvEditor->SetAsTopicContent(editor, id);
    // The temporary editor is released by hand, and only after its content has been stored in the
    // topic.
    XqvEditor->DestroyTemporaryEditor(editor);
    return id;
  }
  QString PreviewText() const { return Win->rvExportPreview->RichViewEdit().Editor().GetPlainText(); }
  static TDialogAnswer Button(int aResult) { return xqvtest::ButtonAnswer(aResult); }
  static TDialogAnswer File(const QString& aFile) { return xqvtest::FileAnswer(aFile); }
  static QString Run(const QString& aProgram, const QStringList& anArgs) {
    const auto r = xqvtest::runProcess(aProgram, anArgs, {}, 180000);
    // A non-zero exit code marks the test as failed but doesn't stop it; the output is returned
    // either way, so later checks can still print what was read.
    EXPECT_EQ(r.exitCode, 0) << aProgram.toStdString() << ": " << r.err.constData();
    return QString::fromUtf8(r.out);
  }
  // What LibreOffice reads in a Word or RTF file, as plain text.
  QString OfficeText(const QString& aFile) {
    // The private profile under the test's folder keeps this run apart from a LibreOffice the user
    // may have open, which would otherwise hold the profile lock.
    Run(QStringLiteral("soffice"), {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                    QStringLiteral("-env:UserInstallation=file://") + FDir.file(QStringLiteral("lo")),
                                    QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                                    QStringLiteral("--outdir"), FDir.file(QStringLiteral("txt")), aFile});
    // The converter names its result after the source file: "b.RTF" becomes "txt/b.txt". Two
    // sources with the same base name would overwrite each other here.
    return QString::fromUtf8(
        xqvtest::readFile(FDir.file(QStringLiteral("txt/") + QFileInfo(aFile).completeBaseName() + QStringLiteral(".txt"))));
  }
  // Asks for the print dialog through the same event as the program, so settings made on this
  // printer apply to what the window prints. Null if the answer is not a QPrintDialog.
  QPrinter* SharedPrinter() {
    TXqvUiObject answer;
    Events->OnUIControlNeeded().Invoke(uiDialogPrint, answer);
    auto* dialog = qobject_cast<QPrintDialog*>(answer.ObjectInstance);
    return dialog ? dialog->printer() : nullptr;
  }
  std::shared_ptr<IXqvCliFormExportTopic> Intf;
  TwinExportTopic* Win = nullptr;
};

}  // namespace

TEST_F(ExportTopic, EmptyOrUnreadableTopicsAreRefusedWithCancel) {
  const QString empty = XqvTopics->CreateTopic();
  const QString broken = XqvTopics->CreateTopic();
  QBuffer garbage;
  garbage.setData("this is no document stream");
  // The buffer must be open for reading before it is passed as content. Its text is not empty,
  // which sets this case apart from the topic without content.
  garbage.open(QIODevice::ReadOnly);
  XqvTopics->SetTopicContent(broken, &garbage);
  const struct {
    const char* Name;
    QString Topic;
    bool Print;
    QString Message;
  } cases[] = {
      {"empty, export", empty, false, QStringLiteral("The selected topic is invalid or empty.")},
      {"unknown, print", QStringLiteral("no such topic"), true, QStringLiteral("The selected topic is invalid or empty.")},
      {"unreadable, export", broken, false, QStringLiteral("The selected topic's content is invalid")},
      {"unreadable, print", broken, true, QStringLiteral("The selected topic's content is invalid")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Dialogs->Then(Button(mrOk));
    // Both entry points run their checks before showing the window, so a refusal returns at once
    // and no modal loop has to be ended here.
    EXPECT_EQ(c.Print ? Intf->PrintTopic(c.Topic) : Intf->ExportTopic(c.Topic), mrCancel);
    EXPECT_EQ(Dialogs->Last().Text, c.Message);
    EXPECT_EQ(Dialogs->Last().DlgType, mtError);
    EXPECT_FALSE(Win->isVisible());
  }
  // A topic that can be shown: the window's own result once it closes.
  const QString shown = Topic(QStringLiteral("Shown"), {QStringLiteral("text")});
  // ExportTopic blocks until the window closes, so the close is queued beforehand; the zero timer
  // fires once the modal loop processes events.
  QTimer::singleShot(0, Win, [this] { Win->close(); });
  EXPECT_EQ(Intf->ExportTopic(shown), mrCancel);
  // Four refusals gave one message each, and the topic that could be shown added none.
  EXPECT_EQ(Dialogs->Requests().size(), 4u);
}

TEST_F(ExportTopic, TitleParagraphFollowsTheOneOption) {
  const QString id = Topic(QStringLiteral("My caption"), {QStringLiteral("Body text")});
  ASSERT_TRUE(Win->PrepareTopic(id));
  TCustomRVData& doc = Win->rvExportPreview->RichViewEdit().RVData();
  // At least the title and one body item; the checks below read item 0 as the title.
  ASSERT_GE(doc.ItemCount(), 2);
  EXPECT_EQ(doc.GetItemText(0), QStringLiteral("My caption"));
  const TRVStyle& style = Win->rvExportPreview->RichViewEdit().Style();
  // Items hold indexes into the style lists, not the formatting itself, so size and weight are
  // looked up through the item's style number and the spacing through its paragraph number.
  const TFontInfo& title = style.TextStyles[doc.GetItemStyle(0)];
  EXPECT_EQ(title.Size(), 15);
  EXPECT_TRUE(title.IsBold());
  EXPECT_EQ(style.ParaStyles[doc.GetItemPara(0)].SpaceAfter, 50);
  EXPECT_TRUE(PreviewText().contains(QLatin1String("Body text")));
  // Unchecked on the print tab: both boxes follow, the preview has no title.
  Win->cbPrintIncludeTitle->setChecked(false);
  EXPECT_FALSE(Win->cbExportIncludeTitle->isChecked());
  EXPECT_FALSE(PreviewText().contains(QLatin1String("My caption"))) << PreviewText().toStdString();
  EXPECT_TRUE(PreviewText().contains(QLatin1String("Body text")));
  // The other direction: this time the change starts on the export tab, and the title has to
  // return to the preview.
  Win->cbExportIncludeTitle->setChecked(true);
  EXPECT_TRUE(Win->cbPrintIncludeTitle->isChecked());
  EXPECT_TRUE(PreviewText().startsWith(QLatin1String("My caption")));
}

TEST_F(ExportTopic, WordRtfAndMarkdownAsTheirReadersSeeThem) {
  XQV_REQUIRE_TOOL(QStringLiteral("soffice"));
  XQV_REQUIRE_TOOL(QStringLiteral("pandoc"));
  const QString id = Topic(QStringLiteral("Export caption"), {QStringLiteral("First paragraph \u00e9"), QStringLiteral("Second one")});
  ASSERT_TRUE(Win->PrepareTopic(id));
  // The extension picks the format whatever its case, so "b.RTF" gives RTF; "c.doc" is written as
  // DOCX.
  const struct {
    const char* Name;
    bool Rtf;
  } rows[] = {{"a.docx", false}, {"b.RTF", true}, {"c.doc", false}, {"d.rtf", true}};
  for (const auto& r : rows) {
    const QString file = FDir.file(QLatin1String(r.Name));
    // One export raises two dialogs, the file choice and then the success message, so the answers
    // are queued in that order.
    Dialogs->Then(File(file)).Then(Button(mrOk));
    Win->ExportToWord();
    // The file dialog is the second request from the end, because the success message came after
    // it.
    EXPECT_EQ(Dialogs->Requests().end()[-2].Filter,
              QStringLiteral("Word document  (*.docx)|*.docx|Rich text format  (*.rtf)|*.rtf|All Files  (*.*)|*.*"));
    EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Topic has been successfully saved to \"%1\".").arg(file));
    const QByteArray bytes = xqvtest::readFile(file);
    // RTF text opens with "{\rtf", while DOCX is a ZIP archive and opens with "PK"; the two checks
    // together tell the formats apart without trusting the file name.
    EXPECT_EQ(bytes.startsWith("{\\rtf"), r.Rtf) << r.Name;
    EXPECT_EQ(bytes.startsWith("PK"), !r.Rtf) << r.Name;
    // LibreOffice takes a ".doc" holding DOCX by its content.
    if (QFileInfo(file).suffix() == QLatin1String("doc")) continue;
    const QString text = OfficeText(file);
    for (const char* s : {"Export caption", "First paragraph \u00e9", "Second one"})
      EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << r.Name << ": " << text.toStdString();
  }
  const QString md = FDir.file(QStringLiteral("topic.md"));
  Dialogs->Then(File(md)).Then(Button(mrOk));
  Win->ExportToMarkdown();
  EXPECT_EQ(Dialogs->Requests().end()[-2].Filter, QStringLiteral("Markdown file  (*.md)|*.md|All Files  (*.*)|*.*"));
  // Reading the file back as plain text checks the words, not the exact Markdown syntax the
  // exporter chose.
  const QString plain = Run(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("markdown"),
                                                       QStringLiteral("-t"), QStringLiteral("plain"), md});
  for (const char* s : {"Export caption", "First paragraph \u00e9", "Second one"})
    EXPECT_TRUE(plain.contains(QString::fromUtf8(s))) << plain.toStdString();
}

TEST_F(ExportTopic, DecliningTheOverwriteWritesNothingAndFailuresAreReported) {
  const QString id = Topic(QStringLiteral("T"), {QStringLiteral("x")});
  ASSERT_TRUE(Win->PrepareTopic(id));
  const QString file = FDir.file(QStringLiteral("keep.docx"));
  xqvtest::writeFile(file, "keep");
  // The file exists already, so the second answer goes to the overwrite question and not to a
  // success message.
  Dialogs->Then(File(file)).Then(Button(mrCancel));
  Win->ExportToWord();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("This file already exists. Do you want to replace the existing file ?"));
  EXPECT_TRUE(Dialogs->Last().Buttons == (TMsgDlgButtons{mbYes, mbCancel}));
  EXPECT_EQ(xqvtest::readFile(file), QByteArray("keep"));
  // A folder that does not exist: the writer fails and says so.
  const QString lost = FDir.file(QStringLiteral("missing/topic.md"));
  // Nothing exists at this path, so no overwrite question comes up and the second answer goes to
  // the error message.
  Dialogs->Then(File(lost)).Then(Button(mrOk));
  Win->ExportToMarkdown();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("An error occurred while saving topic to \"%1\".").arg(lost));
  EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  // The export actions need the Export tab.
  Win->barRibbon->setCurrentIndex(1);
  EXPECT_FALSE(Win->actnExportToWord->isEnabled());
  EXPECT_FALSE(Win->actnExportToMarkdown->isEnabled());
  // Switching the ribbon tab also switches the page below it, here to the print preview.
  EXPECT_EQ(Win->pcMain->currentWidget(), Win->rvPrintPreview);
}

TEST_F(ExportTopic, NavigationAndPrinting) {
  XQV_REQUIRE_TOOL(QStringLiteral("pdfinfo"));
  const QString one = Topic(QStringLiteral("Short"), {QStringLiteral("one line")});
  ASSERT_TRUE(Win->PrepareTopic(one));
  // With a single page the first is also the last, so none of the four directions leads anywhere.
  EXPECT_EQ(Win->PageCount(), 1);
  for (QAction* a : {Win->actnNavigateToFirst, Win->actnNavigateToPrevious, Win->actnNavigateToNext,
                     Win->actnNavigateToLast})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

  QStringList lines;
  // Enough lines for three pages or more. The exact number depends on fonts and paper, so it is
  // read from the window and used for the later comparisons.
  for (int i = 0; i < 220; ++i) lines << QStringLiteral("Line number %1 of a long topic").arg(i);
  const QString longTopic = Topic(QStringLiteral("Long"), lines);
  ASSERT_TRUE(Win->PrepareTopic(longTopic));
  const int pages = Win->PageCount();
  ASSERT_GE(pages, 3);
  EXPECT_EQ(Win->CurrentPage(), 1);
  EXPECT_FALSE(Win->actnNavigateToFirst->isEnabled());
  EXPECT_TRUE(Win->actnNavigateToNext->isEnabled());
  Win->actnNavigateToNext->trigger();
  EXPECT_EQ(Win->CurrentPage(), 2);
  EXPECT_TRUE(Win->actnNavigateToPrevious->isEnabled());
  Win->actnNavigateToLast->trigger();
  EXPECT_EQ(Win->CurrentPage(), pages);
  EXPECT_FALSE(Win->actnNavigateToNext->isEnabled());
  // Called directly, because the action is disabled on the last page and its trigger() would do
  // nothing; the method has to keep the limit itself.
  Win->NavigateToNext();  // nothing past the last page
  EXPECT_EQ(Win->CurrentPage(), pages);
  Win->actnNavigateToPrevious->trigger();
  EXPECT_EQ(Win->CurrentPage(), pages - 1);
  Win->actnNavigateToFirst->trigger();
  EXPECT_EQ(Win->CurrentPage(), 1);

  QPrinter* printer = SharedPrinter();
  ASSERT_NE(printer, nullptr);
  // PDF output sends the pages to a file, so no real printer is needed and the result can be
  // counted. The setting lasts for the jobs below, which change only the file name.
  printer->setOutputFormat(QPrinter::PdfFormat);
  // Takes the number from the line "Pages: 3" in the tool's output, giving 3. Without such a line
  // it returns -1, which no expected page count equals.
  const auto printedPages = [&](const QString& aFile) {
    const QString info = Run(QStringLiteral("pdfinfo"), {aFile});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  };
  // All pages; the dialog offered the pages of the preview.
  const QString all = FDir.file(QStringLiteral("all.pdf"));
  printer->setOutputFileName(all);
  TDialogAnswer print;
  print.Confirm = true;
  Dialogs->Then(print);
  Win->PrintPrint();
  EXPECT_EQ(Dialogs->Last().Kind, QStringLiteral("print"));
  EXPECT_EQ(Dialogs->Last().MaxPage, pages);
  EXPECT_EQ(Dialogs->Last().Copies, 1);
  EXPECT_EQ(printedPages(all), pages);
  // The job name joins the program's name and the caption of the topic being printed, "Long".
  EXPECT_EQ(printer->docName(), QStringLiteral("Scrivane - Long"));
  // "-f 1 -l 1" limits the text to the first page and "-" sends it to standard output, which Run
  // returns.
  const QString firstPageText = Run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                  QStringLiteral("-l"), QStringLiteral("1"), all,
                                                                  QStringLiteral("-")});
  EXPECT_TRUE(firstPageText.contains(QLatin1String("Line number 0 of a long topic"))) << firstPageText.toStdString();

  // The page shown only.
  Win->NavigateToNext();
  const QString current = FDir.file(QStringLiteral("current.pdf"));
  printer->setOutputFileName(current);
  TDialogAnswer currentPage;
  currentPage.Confirm = true;
  // The hook acts on the dialog as a user would, choosing the current page as the range before the
  // dialog is confirmed.
  currentPage.Print = [](IXqvCliPrintDialog& aDialog) { aDialog.SetPrintRange(pprCurrent); };
  Dialogs->Then(currentPage);
  Win->PrintPrint();
  EXPECT_EQ(printedPages(current), 1);
  const QString second = Run(QStringLiteral("pdftotext"), {current, QStringLiteral("-")});
  EXPECT_FALSE(second.contains(QLatin1String("Line number 0 of a long topic"))) << second.toStdString();
  EXPECT_EQ(Win->CurrentPage(), 2);

  // Cancelled: nothing printed.
  const QString none = FDir.file(QStringLiteral("none.pdf"));
  // A fresh name, so that the file's existence alone tells whether anything was printed.
  printer->setOutputFileName(none);
  Dialogs->Then(TDialogAnswer{});
  Win->PrintPrint();
  EXPECT_FALSE(QFileInfo::exists(none));
}

TEST_F(ExportTopic, GeneralModuleCommandsOpenTheWindow) {
  const QString id = Topic(QStringLiteral("From the command"), {QStringLiteral("text")});
  QAction* exportCommand = Gui->Action(QStringLiteral("actnTopicExportToFile"));
  QAction* printCommand = Gui->Action(QStringLiteral("actnTopicExportPrint"));
  ASSERT_NE(exportCommand, nullptr);
  ASSERT_NE(printCommand, nullptr);
  ASSERT_TRUE(XqvUI->SetCurrentTopic(id));
  // The event is raised by hand after the current topic is set, and UpdateActions then refreshes
  // the commands; they are checked as enabled because trigger() has no effect on a disabled
  // action.
  Events->OnUICurrentTopicChanged().Invoke(QString(), id);
  Gui->UpdateActions();
  ASSERT_TRUE(exportCommand->isEnabled());
  for (QAction* command : {exportCommand, printCommand}) {
    QString seen;
    // Start values that no opened window would give: if the window never appears, both checks
    // after the trigger fail.
    int tab = -1;
    // Queued before the trigger, which blocks until the window closes. The references to seen and
    // tab stay valid because the lambda runs inside that call, and the short wait gives the window
    // time to show.
    QTimer::singleShot(0, [&] {
      QTest::qWait(50);
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = dynamic_cast<TwinExportTopic*>(top); w && w->isVisible()) {
          seen = w->windowTitle();
          tab = w->barRibbon->currentIndex();
          w->close();
        }
    });
    command->trigger();
    EXPECT_EQ(seen, QStringLiteral("Export topic")) << command->objectName().toStdString();
    // The print command opens the window on tab 1, the export command on tab 0.
    EXPECT_EQ(tab, command == printCommand ? 1 : 0);
  }
}
