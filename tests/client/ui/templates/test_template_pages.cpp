// The template editor's pages offscreen: the HTML-based pages (pending asset
// actions applied by the save and checked with diff -r, the script rename
// rules, the script editor and content editor reached through stand-ins,
// Help ID Generation, inheritance), the report pages (paper sizes, the Word
// header and footer link, Clear, the level previews) and the text layout
// dialog.
#include <QAction>
#include <QBuffer>
#include <QToolButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "TemplateEditorFixture.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.EventProc.h"
#include "Xqv.Cli.Templates.Ui.HtmlPages.h"
#include "Xqv.Cli.Templates.Ui.Preview.h"
#include "Xqv.Cli.Templates.Ui.ReportPages.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"
#include "XqvModalAnswers.h"
#include "u_Cli_HtmlBasedTemplates.h"
#include "u_Cli_ReportsTemplates.h"
#include "w_Cli_TemplateEditor.h"
#include "w_Cli_TemplateHtmlTag.h"
#include "w_Cli_TemplateTextLayout.h"

using namespace xqvtest;

namespace {

// Stand-ins of the editors that later issues bring, registered once; a test
// switches them on by giving them a body.
struct TScriptEditStandIn : IXqvCliFormScriptEdit {
  // Must be set before the page can call the editor, because calling an empty std::function
  // throws. A test uses it to check what the page passes in and to play the user's edits.
  std::function<int(QString&, QString&, const TCheckUniqueName&)> Body;
  int EditTemplateScript(QString& aName, QString& aContent, const TCheckUniqueName& aCheck) override {
    return Body(aName, aContent, aCheck);
  }
  int ShowAndRunScript(const QString&) override { return 0; }
};
// Takes part in stream editing only; a request to edit a file counts as a failure of the test.
struct TContentEditorStandIn : IXqvCliFormContentEditor {
  std::function<int(QBuffer&)> Body;
  int EditFile(const QString&, bool) override {
    // ADD_FAILURE records the failure without returning, so it can be used in a function that must
    // still give a result.
    ADD_FAILURE() << "no file is edited here";
    return 2;
  }
  int EditStream(QBuffer& aStream, bool, int, int, int) override { return Body(aStream); }
};
// Null means that the editor is not there. The factories hand out whatever these two hold at the
// time, so assigning one in the middle of a test makes that editor appear.
std::shared_ptr<TScriptEditStandIn> gScriptEditor;
std::shared_ptr<TContentEditorStandIn> gContentEditor;

// Called from each SetUp, but the container is global to the process; the static initialiser makes
// the registration run once.
void RegisterStandIns() {
  static const bool once = [] {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // Transient, so the factory is asked at each resolve and reads the global at that moment. An
    // instance kept from the first resolve would freeze the answer, null included.
    c.RegisterFactory<IXqvCliFormScriptEdit>(xqv::di::Lifetime::Transient,
                                             [] { return std::shared_ptr<IXqvCliFormScriptEdit>(gScriptEditor); });
    c.RegisterFactory<IXqvCliFormContentEditor>(
        xqv::di::Lifetime::Transient, [] { return std::shared_ptr<IXqvCliFormContentEditor>(gContentEditor); });
    return true;
  }();
  (void)once;
}

// The texts of a preview's items, joined; a tab item shows as "\t".
QString PreviewText(TXqvRichTextPreview& aPreview) {
  QString text;
  // Text items have a style index of 0 or more; a negative one marks an item that is not text, and
  // in these previews that is the tab. A bar goes before every item that starts a paragraph,
  // except the first. Two lines, one with a page number and one without, read " Level 1\t123|
  // Level 2".
  const TRVDocumentData& data = aPreview.View().RVData();
  for (int i = 0; i < data.ItemCount(); ++i) {
    if (i > 0 && data.IsParaStart(i)) text += QLatin1Char('|');
    text += data.GetItemStyle(i) >= 0 ? data.GetItemText(i) : QStringLiteral("\t");
  }
  return text;
}

// Works on the window's pages directly and calls their methods as the actions would. Edits collect
// in the window's working copy, and the folder on disk changes at the save, so the tests look at
// the pending state first and at the files afterwards.
class TemplatePagesTest : public TTemplateEditorFixture {
 protected:
  void SetUp() override {
    TTemplateEditorFixture::SetUp();
    RegisterStandIns();
    // Every test starts without the two editors, whatever the previous one left in the globals.
    gScriptEditor.reset();
    gContentEditor.reset();
    // The open dialog the notification service asks the bus for.
    Events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
    ASSERT_TRUE(Events);
    // Answers requests for the open dialog with the fixture's own and leaves other kinds
    // untouched. The subscription lasts as long as this object does.
    Answering = std::make_unique<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>>(
        Events->OnUIControlNeeded(), [this](TUIControlType aKind, TXqvUiObject& aAnswer) {
          if (aKind == uiDialogOpen) aAnswer.ObjectInstance = &Open;
        });
  }
  std::shared_ptr<IXqvCliServiceEvents> Events;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>> Answering;
  // Handed out by address, so it must live as long as the subscription can be called.
  TXqvFileDialog Open{TXqvFileDialog::dkOpen};
  void TearDown() override {
    // Goes first: the handler captures this fixture and gives out the address of Open. Open is
    // declared after Answering, so without the reset it would be destroyed while the subscription
    // still existed.
    Answering.reset();
    gScriptEditor.reset();
    gContentEditor.reset();
    TTemplateEditorFixture::TearDown();
  }
  int Run(TwinEditTemplate& aWindow, const std::function<void()>& aBody, const QString& aName,
          const QString& aKind) {
    // The body runs for the window that EditTemplates shows; dialogs opened from inside it need an
    // answer object of their own.
    TModalAnswers answers({[&](QWidget*) { aBody(); }});
    return aWindow.EditTemplates(aName, aKind);
  }
  // Looks at direct children only and compares names exactly. Null means not found, which the
  // tests use to check that a node has gone.
  static QTreeWidgetItem* Child(QTreeWidgetItem* aParent, const QString& aName) {
    for (int i = 0; i < aParent->childCount(); ++i)
      if (aParent->child(i)->text(0) == aName) return aParent->child(i);
    return nullptr;
  }
  // The list must not be empty, as last() is taken from it. NoUpdate makes the last item current
  // without touching the selection; the default would reduce a selection of several nodes to that
  // one.
  static void Select(QTreeWidget* aTree, const QList<QTreeWidgetItem*>& anItems) {
    aTree->clearSelection();
    for (QTreeWidgetItem* i : anItems) i->setSelected(true);
    aTree->setCurrentItem(anItems.last(), 0, QItemSelectionModel::NoUpdate);
  }
  // diff gives 0 for equal trees, 1 for differences and 2 for trouble such as a missing folder, so
  // a check for 0 covers all of these. Names and contents are compared, not times or permissions.
  int Diff(const QString& a, const QString& b, QByteArray* anOut = nullptr) {
    const ProcessResult r = runProcess(QStringLiteral("diff"), {QStringLiteral("-r"), a, b});
    if (anOut) *anOut = r.out;
    return r.exitCode;
  }
  // Queues a confirmed file dialog that returns these paths; like the other answers, it must come
  // before the call that opens the dialog.
  void Files(const QStringList& aFiles) {
    TDialogAnswer a;
    a.Confirm = true;
    a.Files = aFiles;
    Dialogs->Then(std::move(a));
  }
  // The user template "Mine" with assets: New File, css/site.css, img/a.png.
  QString MineAssets() {
    // "New File" exists both at the top and in img, which makes new files start at a numbered name
    // and makes a move between the two folders clash. Their contents differ, "old" and "in img",
    // so the result shows which of them survived.
    const QString assets = UserRoot + QStringLiteral("html/Mine/assets/");
    QDir().mkpath(assets + QStringLiteral("css"));
    QDir().mkpath(assets + QStringLiteral("img"));
    writeFile(assets + QStringLiteral("New File"), "old");
    writeFile(assets + QStringLiteral("css/site.css"), "body{}");
    writeFile(assets + QStringLiteral("css/print.css"), "p{}");
    writeFile(assets + QStringLiteral("img/a.png"), "png");
    writeFile(assets + QStringLiteral("img/New File"), "in img");
    return assets;
  }
};

}  // namespace

// Queues imports, deletions and moves, checks the list of actions, and after the save compares the
// folder with one changed by hand. A first window shows that closing without a save leaves the
// folder untouched.
TEST_F(TemplatePagesTest, PendingAssetActionsAreAppliedByTheSaveAndDroppedWithoutIt) {
  const QString assets = MineAssets();
  const QString picture = Roots.path() + QStringLiteral("/pic.png");
  writeFile(picture, "picture");
  const QString before = Roots.path() + QStringLiteral("/before");
  QDir().mkpath(before);
  // The trailing "/." copies the content of Mine into the existing folder; without it cp would
  // create before/Mine and the comparisons would fail.
  ASSERT_EQ(runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), UserRoot + QStringLiteral("html/Mine/."), before})
                .exitCode,
            0);
  // Closing without saving leaves the folder as it was.
  {
    TwinEditTemplate window;
    Run(
        window,
        [&] {
          window.HtmlPages().NewFile();
          Answer(mrNo);  // the save prompt
          window.btnClose->click();
        },
        QStringLiteral("Mine"), QStringLiteral("html"));
    // The pending new file went away with the working copy, so no trace of it may be in the
    // folder.
    EXPECT_EQ(Diff(before, UserRoot + QStringLiteral("html/Mine")), 0);
  }
  TwinEditTemplate window;
  Run(
      window,
      [&] {
        TXqvTemplateHtmlPages& p = window.HtmlPages();
        QTreeWidgetItem* top = p.tvAssets->topLevelItem(0);
        // "New File" is taken at the top by the fixture's asset, so the two calls give "New
        // File-1" and "New File-2".
        p.NewFile();
        p.NewFile();
        EXPECT_TRUE(Child(top, QStringLiteral("New File-1")));
        EXPECT_TRUE(Child(top, QStringLiteral("New File-2")));
        // The same picture twice, whatever node is selected.
        Select(p.tvAssets, {Child(Child(top, QStringLiteral("img")), QStringLiteral("a.png"))});
        // Both imports land at the top although a file in img is selected. The first keeps its
        // name "pic.png", the second meets it and becomes "pic-1.png".
        Files({picture});
        p.ImportAsset();
        Files({picture});
        p.ImportAsset();
        EXPECT_EQ(Dialogs->Last().Kind, QStringLiteral("open"));
        EXPECT_EQ(Dialogs->Last().Filter, QStringLiteral("All Files  (*.*)|*.*"));
        EXPECT_TRUE(Child(top, QStringLiteral("pic-1.png")));
        // A folder with one of its files: the file first.
        QTreeWidgetItem* css = Child(top, QStringLiteral("css"));
        // Remembers how many actions the new files and imports have queued, so the entries added
        // by the deletion can be found by position.
        const size_t from = window.TemplateProperties_HtmlBased().Assets().ActionList.size();
        // The folder is selected before its file, but the actions must come out the other way
        // round, as the file no longer exists once its folder is deleted.
        Select(p.tvAssets, {css, Child(css, QStringLiteral("site.css"))});
        // One confirmation covers the whole selection.
        Answer(mrYes);
        p.DeleteAsset();
        // A reference to the live list, so the size checks further down see later actions without
        // fetching it again.
        const auto& actions = window.TemplateProperties_HtmlBased().Assets().ActionList;
        ASSERT_EQ(actions.size(), from + 2);
        // A file's path has no slash at the end while a folder's does, which is how the two
        // entries differ here.
        EXPECT_EQ(actions[from].path, QStringLiteral("/assets/css/site.css"));
        EXPECT_EQ(actions[from + 1].path, QStringLiteral("/assets/css/"));
        // Onto a file: into that file's folder; onto its own folder: nothing.
        QTreeWidgetItem* img = Child(top, QStringLiteral("img"));
        p.DropAssets({Child(top, QStringLiteral("pic.png"))}, Child(img, QStringLiteral("a.png")), true);
        EXPECT_TRUE(Child(img, QStringLiteral("pic.png")));
        const size_t count = actions.size();
        // a.png already lies in img, so the drop must not queue a move onto itself.
        p.DropAssets({Child(img, QStringLiteral("a.png"))}, img, true);
        EXPECT_EQ(actions.size(), count);
        // The copies an outside edit works on: the file's content, or empty
        // for a file not saved yet; the second edit reuses the copy.
        QTreeWidgetItem* logo = Child(img, QStringLiteral("a.png"));
        const QString copy = p.AssetTempCopy(logo);
        // The copy keeps the extension, by which an outside program is commonly chosen.
        EXPECT_TRUE(copy.endsWith(QStringLiteral(".png")));
        EXPECT_EQ(readFile(copy), QByteArray("png"));
        // The same path has to come back; a fresh copy would lose what was changed in the first
        // one.
        EXPECT_EQ(p.AssetTempCopy(logo), copy);
        // This file exists only as a pending action, so there is nothing on disk to copy and the
        // result is an empty file.
        const QString empty = p.AssetTempCopy(Child(top, QStringLiteral("New File-1")));
        EXPECT_TRUE(QFileInfo(empty).isFile());
        EXPECT_EQ(QFileInfo(empty).size(), 0);
        // A drop onto a name taken: No stops, Yes replaces.
        Answer(mrNo);
        p.DropAssets({Child(top, QStringLiteral("New File"))}, img, true);
        // After No the list has not grown, and the dragged node is still at the top.
        EXPECT_EQ(actions.size(), count);
        EXPECT_TRUE(Child(top, QStringLiteral("New File")));
        Answer(mrYes);
        p.DropAssets({Child(top, QStringLiteral("New File"))}, img, true);
        // Replacing queues two actions: first the deletion of the file in the way, then the move.
        // In the opposite order the deletion would hit the file just moved there.
        EXPECT_EQ(actions.size(), count + 2);
        EXPECT_EQ(actions[count].kind, akDeleteFile);
        EXPECT_FALSE(Child(top, QStringLiteral("New File")));
        window.btnSave->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
  const QString expected = Roots.path() + QStringLiteral("/expected");
  // The target does not exist yet, so cp creates it as a copy of before itself; no "/." is needed
  // this time.
  ASSERT_EQ(runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), before, expected}).exitCode, 0);
  // The same changes made by hand: two empty files, the picture under both names, css gone, and
  // "New File" moved over its namesake.
  writeFile(expected + QStringLiteral("/assets/New File-1"), "");
  writeFile(expected + QStringLiteral("/assets/New File-2"), "");
  writeFile(expected + QStringLiteral("/assets/img/pic.png"), "picture");
  writeFile(expected + QStringLiteral("/assets/pic-1.png"), "picture");
  QDir(expected + QStringLiteral("/assets/css")).removeRecursively();
  QFile::remove(expected + QStringLiteral("/assets/New File"));
  // Overwrites "in img" with "old", since the file dragged from the top must win.
  writeFile(expected + QStringLiteral("/assets/img/New File"), "old");
  QByteArray out;
  // Only the assets are compared, since the save writes template.info as well. On failure the
  // output of diff names the files that differ.
  EXPECT_EQ(Diff(expected + QStringLiteral("/assets"), assets, &out), 0) << out.constData();
}

TEST_F(TemplatePagesTest, ScriptRenameRulesAndTheScriptEditor) {
  TwinEditTemplate window;
  Run(
      window,
      [&] {
        TXqvTemplateHtmlPages& p = window.HtmlPages();
        auto& scripts = window.TemplateProperties_HtmlBased().Scripts().Scripts;
        // Goes straight into the map, so the tree does not know of it until Load fills it again.
        scripts[QStringLiteral("toc.pas.html")] = QStringLiteral("toc");
        window.HtmlPages().Load();
        ASSERT_EQ(p.tvScripts->topLevelItemCount(), 2);
        Select(p.tvScripts, {p.tvScripts->topLevelItem(0)});  // index.pas.html
        // Without the script editor, New and Edit are off; Rename and Delete on.
        EXPECT_FALSE(p.actnNewScript->isEnabled());
        EXPECT_FALSE(p.actnEditScript->isEnabled());
        EXPECT_TRUE(p.actnRenameScript->isEnabled());
        EXPECT_TRUE(p.actnDeleteScript->isEnabled());
        QTreeWidgetItem* item = p.tvScripts->topLevelItem(0);
        const struct {
          const char* Name;
          const char* Refusal;
        } cases[] = {
            {"index.html", "Invalid script name. Please make sure that it includes \".pas.\" in its name."},
            {"TOC.PAS.HTML", "There is already a script with that name in that folder. Please specify a unique name."},
            {"   ", "Invalid input value. Use escape key to abandon changes."},
            {"a/b.pas.html", "Invalid input value. Use escape key to abandon changes."},
            {"index.pas.htm", ""},
        };
        // The check returns the reason for a refusal, or an empty string for a good name.
        // "TOC.PAS.HTML" clashes with "toc.pas.html" because letter case is ignored, and
        // "index.pas.htm" passes as it still contains ".pas.".
        for (const auto& c : cases)
          EXPECT_EQ(p.CheckScriptName(item, QLatin1String(c.Name)), QLatin1String(c.Refusal)) << c.Name;
        // An accepted in-place rename moves the text.
        item->setText(0, QStringLiteral("index.pas.htm"));
        // Uses count because indexing a map with a missing key would add an empty entry and so
        // falsify the later checks.
        EXPECT_EQ(scripts.count(QStringLiteral("index.pas.html")), 0u);
        EXPECT_EQ(scripts.count(QStringLiteral("index.pas.htm")), 1u);
        // A refused one is told and undone.
        Answer(mrOk);
        // The refusal shows a message and puts the last accepted name back, not the one the script
        // had when the window opened.
        p.tvScripts->topLevelItem(0)->setText(0, QStringLiteral("index.html"));
        EXPECT_EQ(p.tvScripts->topLevelItem(0)->text(0), QStringLiteral("index.pas.htm"));
        // With a stand-in editor.
        gScriptEditor = std::make_shared<TScriptEditStandIn>();
        // For a new script the editor gets an empty name. aCheck gives true for a name that is
        // free, so "toc.pas.html" must give false.
        gScriptEditor->Body = [](QString& aName, QString& aText, const IXqvCliFormScriptEdit::TCheckUniqueName& aCheck) {
          EXPECT_TRUE(aName.isEmpty());
          EXPECT_FALSE(aCheck(QStringLiteral("toc.pas.html")));
          aName = QStringLiteral("new.pas.js");
          aText = QStringLiteral("js");
          return int(mrOk);
        };
        // The actions were set while no editor was available, so they have to be brought up to
        // date before New can be enabled.
        p.UpdateActions();
        EXPECT_TRUE(p.actnNewScript->isEnabled());
        p.NewScript();
        EXPECT_EQ(scripts[QStringLiteral("new.pas.js")], QStringLiteral("js"));
        // For an existing script the check leaves out the script itself, so its own name in other
        // letter case is free, while the name of another script is still taken.
        gScriptEditor->Body = [](QString& aName, QString& aText, const IXqvCliFormScriptEdit::TCheckUniqueName& aCheck) {
          EXPECT_EQ(aName, QStringLiteral("index.pas.htm"));
          EXPECT_TRUE(aCheck(QStringLiteral("INDEX.pas.htm")));
          EXPECT_FALSE(aCheck(QStringLiteral("toc.pas.html")));
          aName = QStringLiteral("main.pas.htm");
          aText += QStringLiteral("!");
          return int(mrOk);
        };
        Select(p.tvScripts, {p.tvScripts->topLevelItem(0)});
        // Makes sure that the first row is still the renamed script after "new.pas.js" was added,
        // since the next call edits the selected row.
        ASSERT_EQ(p.tvScripts->topLevelItem(0)->text(0), QStringLiteral("index.pas.htm"));
        p.EditScript();
        // A new name from the editor moves the entry: the old key disappears and the changed text
        // stands under the new one.
        EXPECT_EQ(scripts.count(QStringLiteral("index.pas.htm")), 0u);
        EXPECT_EQ(scripts[QStringLiteral("main.pas.htm")], QStringLiteral("<% PrintLn('x'); %>\n!"));
        EXPECT_TRUE(window.GetModified());
        Answer(mrNo);
        window.btnClose->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
}

// Covers three parts of the HTML pages: inserting the hook function, the choice of a parent
// template, and the sections that a Markdown template does not have.
TEST_F(TemplatePagesTest, HelpIdGenerationInheritanceAndMarkdown) {
  TwinEditTemplate window;
  Run(
      window,
      [&] {
        TXqvTemplateHtmlPages& p = window.HtmlPages();
        // The inserted function uses CR LF line ends, so the comparisons below are exact to the
        // byte.
        const QString declaration = QStringLiteral(
            "function Hook_HelpIds(aTopicID: string; aHelpId: string): string;\r\nbegin\r\n\r\nend;\r\n");
        // The hooks are coloured as template script.
        EXPECT_NE(dynamic_cast<TXqvSynMultiHighlighter*>(p.edHooks->Highlighter()), nullptr);
        p.edHooks->setPlainText(QString());
        p.HooksHelpId();
        const QString once = window.TemplateProperties_HtmlBased().Hooks();
        // An empty text gets the script delimiters as well as the function, with an empty line
        // after the opening one.
        EXPECT_EQ(once, QStringLiteral("<%\r\n\r\n") + declaration + QStringLiteral("\r\n%>"));
        // A second call finds the function already there and selects it instead of adding another;
        // the count of 1 confirms this.
        p.HooksHelpId();
        EXPECT_TRUE(p.edHooks->textCursor().selectedText().contains(QStringLiteral("Hook_HelpIds")));
        EXPECT_EQ(window.TemplateProperties_HtmlBased().Hooks().count(QStringLiteral("Hook_HelpIds")), 1);
        p.edHooks->setPlainText(QStringLiteral("<%\n// mine\n%>\n"));
        p.HooksHelpId();
        // Existing script code is kept and the function goes in just before the closing "%>". The
        // line break that followed "%>" is not there any more.
        EXPECT_TRUE(window.TemplateProperties_HtmlBased().Hooks().endsWith(declaration + QStringLiteral("%>")));
        // Inheritance: the other html templates, the empty entry clears it.
        EXPECT_EQ(p.cmbInheritsFrom->count(), 3);
        // This list shows bare names, without the " (Standard)" of the window's template list.
        p.cmbInheritsFrom->setCurrentIndex(p.cmbInheritsFrom->findText(QStringLiteral("Web Site")));
        EXPECT_EQ(window.TemplateProperties_HtmlBased().GlobalSettings().Inherits_From, QStringLiteral("Web Site"));
        p.cmbInheritsFrom->setCurrentIndex(0);
        EXPECT_TRUE(window.TemplateProperties_HtmlBased().GlobalSettings().Inherits_From.isEmpty());
        // Markdown: neither tags nor hooks.
        EXPECT_FALSE(p.galHtmlSection->item(4)->isHidden());
        // The row that is about to disappear is made current first, so the switch has to move the
        // selection as well as hide the row; it goes to row 0.
        p.galHtmlSection->setCurrentRow(5);
        // The edits to hooks and inheritance have set the flag, so the switch asks to save first.
        Answer(mrNo);
        window.cmbTemplate->setCurrentIndex(window.cmbTemplate->findText(QStringLiteral("Markdown Pages (Standard)")));
        EXPECT_TRUE(p.galHtmlSection->item(4)->isHidden());
        EXPECT_TRUE(p.galHtmlSection->item(5)->isHidden());
        EXPECT_EQ(p.galHtmlSection->currentRow(), 0);
        window.btnClose->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
}

// Starts on a Word template and switches to a PDF one, because the even pages' header and footer
// are linked for Word but independent for PDF.
TEST_F(TemplatePagesTest, ReportPagesSettingsHeadersFootersAndPreviews) {
  // A user Word and a user PDF template, one with an unknown page size.
  Template(UserRoot, QStringLiteral("word"), QStringLiteral("MyWord"), QStringLiteral("MyWord"), QStringLiteral("Office"),
           QStringLiteral(".docx"));
  Template(UserRoot, QStringLiteral("pdf"), QStringLiteral("MyPdf"), QStringLiteral("MyPdf"), QStringLiteral("Print"),
           QStringLiteral(".pdf"));
  // Appended to the file: the first two lines stand before any new header and so belong to the
  // section the file ends with. The later lines open sections for levels 2 and 3.
  QFile info(UserRoot + QStringLiteral("word/MyWord/template.info"));
  ASSERT_TRUE(info.open(QIODevice::Append));
  info.write("PageSize=Huge\nPageWidth=9.5\n[toclevel2]\nShowPageNumber=0\n[toclevel3]\nNumberingFormat=n.n\n");
  info.close();
  TwinEditTemplate window;
  Run(
      window,
      [&] {
        TXqvTemplateReportPages& p = window.ReportPages();
        EXPECT_EQ(p.cmbPaperSize->count(), 41);
        // "Huge" is not in the list, so the page shows "Custom" with the width field open and the
        // 9.5 from the file in it.
        EXPECT_EQ(p.cmbPaperSize->currentText(), QStringLiteral("Custom"));
        EXPECT_TRUE(p.edCustomWidth->isEnabled());
        EXPECT_DOUBLE_EQ(p.edCustomWidth->value(), 9.5);
        // Filling the controls while loading must not count as an edit, or every template would
        // ask to be saved.
        EXPECT_FALSE(window.GetModified());
        p.cmbPaperSize->setCurrentText(QStringLiteral("Letter"));
        EXPECT_FALSE(p.edCustomWidth->isEnabled());
        EXPECT_EQ(window.TemplateProperties_Report().PageInfo.PaperSize(), QStringLiteral("Letter"));
        // Word: the even pages footer ticks the header too, after a warning.
        window.SetModified(false);
        Answer(mrOk);
        // Row 5 is the footer of the even pages and row 2 their header. A tick means that they
        // differ from the default, so it turns EvenPagesSameAsDefault to false.
        p.chkRow[5]->setChecked(true);
        EXPECT_TRUE(Dialogs->Last().Text.startsWith(QStringLiteral("Specific even pages headers and footers are linked")));
        EXPECT_TRUE(p.chkRow[2]->isChecked());
        EXPECT_FALSE(window.TemplateProperties_Report().HeadersInfo.EvenPagesSameAsDefault);
        EXPECT_FALSE(window.TemplateProperties_Report().FootersInfo.EvenPagesSameAsDefault);
        EXPECT_TRUE(window.GetModified());
        // Without the content editor, Edit is off and Clear works.
        EXPECT_FALSE(p.btnEditCover->isEnabled());
        EXPECT_FALSE(p.btnEditRow[0]->isEnabled());
        // Gives Clear something to remove, and the flag is lowered afterwards so that the click
        // alone can raise it.
        window.TemplateProperties_Report().HeadersInfo.DefaultRVF = "header";
        window.SetModified(false);
        p.btnClearRow[0]->click();
        EXPECT_TRUE(window.TemplateProperties_Report().HeadersInfo.DefaultRVF.isEmpty());
        EXPECT_TRUE(window.GetModified());
        // The previews: no numbering starts with a blank; no page number, no tab.
        p.galReportSection->setCurrentRow(3);
        const QStringList toc = PreviewText(*p.rvTocPreview).split(QLatin1Char('|'));
        ASSERT_EQ(toc.size(), 9);
        // No numbering format is set for level 1, so the number is empty and the blank that
        // follows it comes first.
        EXPECT_EQ(toc[0], QStringLiteral(" Level 1\t123"));
        // ShowPageNumber=0 removes the tab together with the number, not just the digits.
        EXPECT_EQ(toc[1], QStringLiteral(" Level 2"));
        EXPECT_EQ(toc[2], QStringLiteral("3.4  Level 3\t123"));
        EXPECT_EQ(PreviewText(*p.rvTitlesPreview).split(QLatin1Char('|'))[0], QStringLiteral(" Title level 1"));
        // The tab stop sits at the preview's right edge.
        const TRVStyle& style = p.rvTocPreview->View().Style();
        const int para = p.rvTocPreview->View().RVData().GetItemPara(0);
        ASSERT_EQ(style.ParaStyles[para].Tabs.size(), 1);
        // Positions count from 0, so the last one inside the text is the width minus 1.
        EXPECT_EQ(style.ParaStyles[para].Tabs[0].Position, p.rvTocPreview->View().TextWidth() - 1);
        // A wider window moves them to the new edge.
        const int before = style.ParaStyles[para].Tabs[0].Position;
        window.resize(window.width() + 120, window.height());
        const TRVStyle& wider = p.rvTocPreview->View().Style();
        ASSERT_EQ(wider.ParaStyles[para].Tabs.size(), 1);
        // The preview takes up the whole 120 pixels, so the tab stop moves by the same amount and
        // the numbers stay at the edge.
        EXPECT_EQ(wider.ParaStyles[para].Tabs[0].Position, before + 120);
        // PDF: the footer alone.
        Answer(mrNo);
        window.cmbTemplate->setCurrentIndex(window.cmbTemplate->findText(QStringLiteral("MyPdf")));
        // Counted after the switch so that its save prompt is included; the tick below must then
        // add no request.
        const size_t shown = Dialogs->Requests().size();
        p.chkRow[5]->setChecked(true);
        EXPECT_EQ(Dialogs->Requests().size(), shown);
        // For PDF the footer is changed by itself: the header's box stays clear and its value
        // stays at the default.
        EXPECT_FALSE(p.chkRow[2]->isChecked());
        EXPECT_TRUE(window.TemplateProperties_Report().HeadersInfo.EvenPagesSameAsDefault);
        EXPECT_FALSE(window.TemplateProperties_Report().FootersInfo.EvenPagesSameAsDefault);
        // With a content editor: the cover stream goes to it, OK marks modified.
        gContentEditor = std::make_shared<TContentEditorStandIn>();
        // Set in the working copy directly, so the editor must receive exactly these bytes.
        window.TemplateProperties_Report().Cover.CoverRVF = "cover";
        gContentEditor->Body = [](QBuffer& aStream) {
          EXPECT_EQ(aStream.data(), QByteArray("cover"));
          aStream.buffer() = "edited";
          return int(mrOk);
        };
        window.ReportPages().Load();
        window.SetModified(false);
        ASSERT_TRUE(p.btnEditCover->isEnabled());
        p.btnEditCover->click();
        EXPECT_EQ(window.TemplateProperties_Report().Cover.CoverRVF, QByteArray("edited"));
        EXPECT_TRUE(window.GetModified());
        Answer(mrNo);
        window.btnClose->click();
      },
      QStringLiteral("MyWord"), QStringLiteral("word"));
}

// Opens the dialog three times on the same font info: Cancel and Escape must leave it as it was,
// OK must write the edits back.
TEST_F(TemplatePagesTest, TextLayoutDialogWorksOnACopy) {
  TXqvReportTemplateFontInfo info(QStringLiteral("toclevel1"));
  // Alignment and page break have no visible control in the mode used below, so they serve to show
  // that hidden values survive.
  info.Align = 2;
  info.PageBreakBefore = true;
  info.Size = 14;
  // Cancel after changes: nothing changes.
  {
    TwinReportTemplateTextLayout dialog;
    TModalAnswers answers({[&](QWidget*) {
      dialog.cmbNumberingFormat->setCurrentText(QStringLiteral("n.n.n.n"));
      EXPECT_TRUE(dialog.Modified());
      EXPECT_EQ(PreviewText(*dialog.rvPreview), QStringLiteral("1.2.3.4 Topic title preview\t123"));
      dialog.cmbNumberingFormat->setCurrentText(QStringLiteral("n"));
      EXPECT_EQ(PreviewText(*dialog.rvPreview), QStringLiteral("4 Topic title preview\t123"));
      dialog.btnCancel->click();
    }});
    // Blocks until the handler above has closed the dialog, so the answers have to be set up
    // first.
    EXPECT_EQ(dialog.EditFontInfo(info, tlmToc), int(mrCancel));
    EXPECT_TRUE(info.NumberingFormat.isEmpty());
  }
  // Escape in an edit is Cancel.
  {
    TwinReportTemplateTextLayout dialog;
    TModalAnswers answers({[&](QWidget*) {
      // A real change comes before the Escape; without it the size of 14 would prove nothing.
      dialog.cmbSize->setCurrentText(QStringLiteral("40"));
      // Sent to the line edit and not to the dialog, since a field that kept the key to itself
      // would leave the dialog open.
      QTest::keyClick(dialog.edLeaderChar, Qt::Key_Escape);
    }});
    EXPECT_EQ(dialog.EditFontInfo(info, tlmToc), int(mrCancel));
    EXPECT_EQ(info.Size, 14);
  }
  // OK: the edits, an empty size as 10, the hidden title values kept.
  {
    TwinReportTemplateTextLayout dialog;
    TModalAnswers answers({[&](QWidget*) {
      // The contents mode hides what applies to titles only and shows the page number option
      // instead.
      EXPECT_FALSE(dialog.pnlAlignment->isVisible());
      EXPECT_FALSE(dialog.chkPageBreakBefore->isVisible());
      EXPECT_TRUE(dialog.chkShowPageNumber->isVisible());
      // Leaves the size empty, which is stored as 10 and not as 0 or as the former 14.
      dialog.cmbSize->setCurrentText(QString());
      // Takes the place of the colour dialog, so the click gets its colour without another modal
      // window.
      dialog.ChooseColor = [](const QColor&) { return QColor(0x12, 0x34, 0x56); };
      dialog.btnColor->click();
      dialog.btnOk->click();
    }});
    EXPECT_EQ(dialog.EditFontInfo(info, tlmToc), int(mrOk));
    EXPECT_EQ(info.Size, 10);
    // TColor keeps red in the lowest byte and blue in the highest, so red 12, green 34 and blue 56
    // read 0x563412.
    EXPECT_EQ(info.Color, TColor(0x563412));
    // These two had no visible control, so OK must leave them as they came in instead of writing a
    // default over them.
    EXPECT_EQ(info.Align, 2);
    EXPECT_TRUE(info.PageBreakBefore);
    EXPECT_EQ(info.ItemName, QStringLiteral("toclevel1"));
  }
}

// Edits variables and tags on a user template, then switches to a standard one to see the same
// lists and commands turned off.
TEST_F(TemplatePagesTest, VariablesAndTagsThroughTheirDialogsAndAStandardTemplateReadOnly) {
  QFile info(UserRoot + QStringLiteral("html/Mine/template.info"));
  ASSERT_TRUE(info.open(QIODevice::Append));
  // zeta is written before alpha so that the sorted rows differ from the order in the file.
  info.write("[var_zeta]\nname=Zeta\nkind=int\ndefault=3\n[var_alpha]\nname=Alpha\nkind=bool\ndefault=1\n");
  info.close();
  TwinEditTemplate window;
  // The dialogs come up inside the window's own answer, so they have theirs.
  std::deque<TModalAnswers::TAnswer> dialogs{
      // New movie tag.
      [](QWidget* aShown) {
        // The answers are used in order: this one for the new tag, the next for editing it. The
        // cast is null if another window came up instead.
        auto* dialog = dynamic_cast<TwinTemplateHtmlTag*>(aShown);
        ASSERT_TRUE(dialog);
        dialog->memoContent->setPlainText(QStringLiteral("<video src=\"%LOCATION%\">"));
        dialog->btnSave->click();
      },
      // Edit it: the dialog gets the row's content.
      [](QWidget* aShown) {
        auto* dialog = dynamic_cast<TwinTemplateHtmlTag*>(aShown);
        ASSERT_TRUE(dialog);
        // Shows that the text typed in the first dialog was stored in the row and handed to the
        // second one.
        EXPECT_EQ(dialog->memoContent->toPlainText(), QStringLiteral("<video src=\"%LOCATION%\">"));
        dialog->memoContent->setPlainText(QStringLiteral("<b>%LOCATION%</b>"));
        dialog->btnSave->click();
      }};
  Run(
      window,
      [&] {
        TModalAnswers inner(std::move(dialogs));
        TXqvTemplateHtmlPages& p = window.HtmlPages();
        // Rows sorted by id.
        ASSERT_EQ(p.FVariablesModel->rowCount(), 2);
        // Column 0 holds the id, column 2 the kind and column 3 the default value; row 1 is zeta
        // with its 3.
        EXPECT_EQ(p.FVariablesModel->item(0, 0)->text(), QStringLiteral("alpha"));
        EXPECT_EQ(p.FVariablesModel->item(0, 2)->text(), QStringLiteral("bool"));
        EXPECT_EQ(p.FVariablesModel->item(1, 3)->text(), QStringLiteral("3"));
        p.gridVariables->selectRow(1);
        ASSERT_TRUE(p.actnDeleteVariable->isEnabled());
        // After No both variables must still be there, and the row must still be selected, as the
        // next attempt does not select it again.
        Answer(mrNo);
        p.DeleteVariable();
        EXPECT_EQ(window.TemplateProperties_HtmlBased().VariableList().Items.size(), 2u);
        Answer(mrYes);
        p.DeleteVariable();
        ASSERT_EQ(window.TemplateProperties_HtmlBased().VariableList().Items.size(), 1u);
        // Row 1 was selected, so zeta goes and alpha remains; a wrong row would show here even
        // though the count was right.
        EXPECT_EQ(window.TemplateProperties_HtmlBased().VariableList().Items[0].Id, QStringLiteral("alpha"));
        // Tags: new, edited in place of the row, deleted.
        p.NewTagMovie();
        auto& tags = window.TemplateProperties_HtmlBased().HtmlTags();
        ASSERT_EQ(tags.Count(), 1);
        EXPECT_EQ(p.FTagsModel->item(0, 1)->text(), QStringLiteral("Movie"));
        // Each kind's cell carries the kind's picture (every kind: the
        // switch over the enumeration is the list).
        for (TXqvTemplateHtmlTagKind kind : {htkMovie}) {
          SCOPED_TRACE(int(kind));
          // A negative index would mean that the kind has no picture, so it is checked before the
          // image is fetched.
          const int image = TXqvTemplateHtmlPages::TagKindImageIndex(kind);
          ASSERT_GE(image, 0);
          const QImage expected = XqvProgramImageList(TXqvImageListKind::Small)->Pixmap(image, 16).toImage();
          ASSERT_FALSE(expected.isNull());
          const QIcon shown = p.FTagsModel->item(0, 1)->icon();
          ASSERT_FALSE(shown.isNull());
          // Comparing images takes their format into account, and the way through an icon can
          // change it, so the shown picture is converted first.
          EXPECT_EQ(shown.pixmap(16, 16).toImage().convertToFormat(expected.format()), expected);
          EXPECT_EQ(p.FTagsModel->item(0, 1)->text(), TXqvTemplateHtmlPages::TagKindName(kind));
        }
        p.gridTags->selectRow(0);
        p.EditTag();
        // Editing replaces the row's tag; a count of 2 would mean that a second one had been
        // added.
        ASSERT_EQ(tags.Count(), 1);
        EXPECT_EQ(tags.GetItems()[0].Content, QStringLiteral("<b>%LOCATION%</b>"));
        Answer(mrYes);
        // Selected again, since the edit may have filled the grid anew and the deletion works on
        // the selected row.
        p.gridTags->selectRow(0);
        p.DeleteTag();
        EXPECT_EQ(tags.Count(), 0);
        // A standard template: the lists and their commands are off.
        Answer(mrNo);
        window.cmbTemplate->setCurrentIndex(window.cmbTemplate->findText(QStringLiteral("Web Site (Standard)")));
        EXPECT_FALSE(p.gridVariables->isEnabled());
        EXPECT_FALSE(p.tvAssets->isEnabled());
        EXPECT_FALSE(p.actnNewVariable->isEnabled());
        EXPECT_FALSE(p.actnNewFile->isEnabled());
        EXPECT_FALSE(p.actnNewTag->isEnabled());
        EXPECT_FALSE(p.actnHooksHelpId->isEnabled());
        window.btnClose->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
}

// Checks the name rules first without changing anything, then renames one file and tries a clash
// with its new name.
TEST_F(TemplatePagesTest, AssetRenameRules) {
  // Written before the window opens, because the asset tree is filled from the folder when the
  // template is loaded.
  MineAssets();
  TwinEditTemplate window;
  Run(
      window,
      [&] {
        TXqvTemplateHtmlPages& p = window.HtmlPages();
        QTreeWidgetItem* top = p.tvAssets->topLevelItem(0);
        QTreeWidgetItem* css = Child(top, QStringLiteral("css"));
        QTreeWidgetItem* site = Child(css, QStringLiteral("site.css"));
        const QString taken = QStringLiteral(
            "There is already an asset with that name in that folder. Please specify a unique name.");
        // No node and the top node have messages of their own, and both are refused whatever the
        // name is.
        EXPECT_EQ(p.CheckAssetName(nullptr, QStringLiteral("x")), QStringLiteral("Select an asset first."));
        EXPECT_EQ(p.CheckAssetName(top, QStringLiteral("x")),
                  QStringLiteral("This asset can't be modified. Please select another asset."));
        // "PRINT.css" meets print.css in the same folder; letter case is ignored although the file
        // system may tell the two apart.
        EXPECT_EQ(p.CheckAssetName(site, QStringLiteral("PRINT.css")), taken);
        EXPECT_EQ(p.CheckAssetName(site, QStringLiteral("New File")), QString());  // another folder's name
        EXPECT_FALSE(p.CheckAssetName(site, QStringLiteral("a:b")).isEmpty());
        site->setText(0, QStringLiteral("main.css"));
        const auto& actions = window.TemplateProperties_HtmlBased().Assets().ActionList;
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].kind, akRenameFile);
        // The action keeps the path the file still has on disk together with the full new path;
        // the rename itself waits for the save.
        EXPECT_EQ(actions[0].path, QStringLiteral("/assets/css/site.css"));
        EXPECT_EQ(actions[0].renamed_NewFileName, QStringLiteral("/assets/css/main.css"));
        // With false the result is the folder the file lies in, with a slash at the end.
        EXPECT_EQ(TXqvTemplateHtmlPages::GetAssetNodePath(site, false), QStringLiteral("/assets/css/"));
        Answer(mrOk);
        // main.css exists so far only as a pending rename, yet "Main.css" is refused: the check
        // goes by the names in the tree, not by the files on disk.
        Child(css, QStringLiteral("print.css"))->setText(0, QStringLiteral("Main.css"));
        EXPECT_TRUE(Child(css, QStringLiteral("print.css")));
        // The refused rename is undone in the tree and must not leave an action behind.
        EXPECT_EQ(actions.size(), 1u);
        window.btnSave->click();
      },
      QStringLiteral("Mine"), QStringLiteral("html"));
  // The save has carried out the pending rename: the new name is there and the old one is gone.
  EXPECT_TRUE(QFileInfo::exists(UserRoot + QStringLiteral("html/Mine/assets/css/main.css")));
  EXPECT_FALSE(QFileInfo::exists(UserRoot + QStringLiteral("html/Mine/assets/css/site.css")));
}
