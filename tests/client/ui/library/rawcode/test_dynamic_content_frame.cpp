// The dynamic-content editor frame over the program's container and its
// script host: builds of good and broken pages with their log, the way
// from a log line to the editor, the modified-content question and the
// log emptied for every item.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTreeWidget>

#include "../../../../support/XqvGeneralModuleFixture.h"
#include "Xqv.Cli.Forms.Components.SynEdit.FindReplace.h"
#include "Xqv.Cli.Frame.LibItems.DynamicContent.h"
#include "Xqv.Cli.ScriptBuildLog.h"
#include "Xqv.Cli.SynEdit.h"

using xqvtest::TDialogAnswer;

namespace {

class DynamicContentFrame : public xqvtest::TGeneralModuleFixture {
 protected:
  void SetUp() override {
    TGeneralModuleFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    Intf = xqv::di::GlobalContainer().Resolve<IXqvCliFrameLibItemEditorDynamicContent>();
    Frame = dynamic_cast<TfrmLibItemEditorDynamicContent*>(Intf->GetFrameObject());
    ASSERT_NE(Frame, nullptr);
  }
  // The log as text: one line per entry, two blanks per nesting level.
  QString LogText() const {
    QStringList lines;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* anItem, int aDepth) {
      lines << QString(aDepth * 2, QLatin1Char(' ')) + anItem->text(0);
      for (int i = 0; i < anItem->childCount(); ++i) walk(anItem->child(i), aDepth + 1);
    };
    for (int i = 0; i < Frame->tvLog->topLevelItemCount(); ++i) walk(Frame->tvLog->topLevelItem(i), 0);
    return lines.join(QLatin1Char('\n')).replace(QRegularExpression(QStringLiteral("Done in \\d+ms")),
                                                 QStringLiteral("Done in Nms"));
  }
  std::shared_ptr<IXqvCliFrameLibItemEditorDynamicContent> Intf;
  TfrmLibItemEditorDynamicContent* Frame = nullptr;
};

}  // namespace

TEST_F(DynamicContentFrame, EmptyAndGoodPagesBuild) {
  Intf->SetContent(QString());
  EXPECT_TRUE(Frame->Build());
  EXPECT_EQ(LogText(), QStringLiteral("Building...\n  Build successful with 0 messages\n  Done in Nms"));
  // A page of HTML and code that uses the project API compiles; the page
  // is only compiled, never run (nothing is printed to the log).
  const QString page = QStringLiteral("<h1>Topics</h1>\n<% var s := 'x'; %><p><%= s %></p>\n<% PrintLn('never'); %>");
  Intf->SetContent(page);
  EXPECT_EQ(Intf->GetContent(), page);
  EXPECT_TRUE(Frame->Build()) << LogText().toStdString();
  EXPECT_FALSE(LogText().contains(QLatin1String("never")));
  // The data-aware controls were resumed.
  EXPECT_EQ(Data->DataControlsUpdateCount(), 0);
}

TEST_F(DynamicContentFrame, BrokenPageLogsErrorsThatLeadToTheirPlace) {
  Intf->SetContent(QStringLiteral("<p>first</p>\n<p>second</p>\n<% var x := ; %>"));
  EXPECT_FALSE(Frame->Build());
  QTreeWidgetItem* building = Frame->tvLog->topLevelItem(0);
  ASSERT_NE(building, nullptr);
  ASSERT_GE(building->childCount(), 3);
  const int messages = building->childCount() - 2;
  EXPECT_EQ(building->child(0)->text(0), QStringLiteral("%1 errors occurred while building script").arg(messages));
  QTreeWidgetItem* error = building->child(1);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[Error\\] .* \\(\\d+, \\d+\\): .+")).match(error->text(0)).hasMatch())
      << error->text(0).toStdString();
  EXPECT_EQ(building->child(messages + 1)->text(0).left(8), QStringLiteral("Done in "));
  const int line = TXqvScriptBuildLog::LineOf(error);
  const int column = TXqvScriptBuildLog::ColumnOf(error);
  EXPECT_EQ(line, 3) << error->text(0).toStdString();
  ASSERT_GE(column, 1);

  // A line without a position leaves the caret alone; the error moves it.
  Frame->edScriptEditor->SetCaret(1, 2);
  Frame->LogLineActivated(building);
  EXPECT_EQ(Frame->edScriptEditor->CaretLine(), 1);
  EXPECT_EQ(Frame->edScriptEditor->CaretColumn(), 2);
  Frame->LogLineActivated(error);
  EXPECT_EQ(Frame->edScriptEditor->CaretLine(), line);
  EXPECT_EQ(Frame->edScriptEditor->CaretColumn(), column);

  // The next item starts with an empty log.
  Intf->SetContent(QStringLiteral("<p/>"));
  EXPECT_EQ(Frame->tvLog->topLevelItemCount(), 0);
}

TEST_F(DynamicContentFrame, ModifiedContentIsAskedForBeforeNewAndLoad) {
  Intf->SetContent(QStringLiteral("stored"));
  // Unmodified: New empties at once.
  Frame->NewContent();
  EXPECT_TRUE(Dialogs->Requests().empty());
  EXPECT_TRUE(Intf->GetContent().isEmpty());

  Frame->edScriptEditor->insertPlainText(QStringLiteral("typed"));
  TDialogAnswer no;
  no.Result = mrNo;
  Dialogs->Then(no);
  Frame->LoadContent();
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("The content has been modified. Any modified content will be lost. Continue ?"));
  EXPECT_TRUE(Dialogs->Last().Buttons == (TMsgDlgButtons{mbYes, mbNo, mbCancel}));
  EXPECT_EQ(Intf->GetContent(), QStringLiteral("typed"));

  // Yes, then a page file replaces the text and is unmodified.
  const QString file = FDir.file(QStringLiteral("page.pas-html"));
  xqvtest::writeFile(file, "<p>\xc3\xa9</p>\r\n<% %>");
  TDialogAnswer yes;
  yes.Result = mrYes;
  TDialogAnswer open;
  open.Confirm = true;
  open.Files = {file};
  Dialogs->Then(yes).Then(open);
  Frame->LoadContent();
  EXPECT_EQ(Dialogs->Last().DefaultExt, QStringLiteral("pas-html"));
  EXPECT_TRUE(Dialogs->Last().Filter.endsWith(QLatin1String("|All Files  (*.*)|*.*")));
  EXPECT_EQ(Intf->GetContent(), QStringLiteral("<p>\u00e9</p>\n<% %>"));
  EXPECT_FALSE(Frame->edScriptEditor->Modified());
  Frame->NewContent();
  EXPECT_TRUE(Intf->GetContent().isEmpty());
}

TEST_F(DynamicContentFrame, FindReplaceWorksOnTheCodeEditor) {
  Intf->SetContent(QStringLiteral("<p>one</p>\n<p>two</p>"));
  Frame->actnFindReplace->trigger();
  const auto dialog = xqv::di::GlobalContainer().Resolve<IXqvCliFormSynEditFindReplace>();
  auto* window = dynamic_cast<TwinSynEditFindAndReplace*>(dialog.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Target(), Frame->edScriptEditor);
  window->close();
  // The log copies its focused line with Ctrl+C, before the frame's own
  // copy command.
  EXPECT_TRUE(Frame->Build());
  Frame->tvLog->setCurrentItem(Frame->tvLog->topLevelItem(0));
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(Frame->tvLog, &copy);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Building..."));
}
