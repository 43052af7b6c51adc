// The general module's editor commands offscreen, on the program's
// container with the real server library and an open project, over a
// shown edit widget that the control panel names as the target: pictures,
// non-printing characters in a cell being edited, the cell alignments,
// conditions and text to table through stand-in dialogs, Insert content in
// topic, Convert to snippet, the colours and the dictionary list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>

#include "../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.RVItem.Barcode.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.Equation.h"
#include "Xqv.Cli.RVItem.ImageMap.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.DialogActions.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Types.Tree.Entities.h"
#include "XqvRichViewEdit.h"
#include "XqvScriptedDialogs.h"
#include "XqvSpellingTestSupport.h"
#include "u_Cli_Func_Dictionaries.h"
#include "Xqv.Spelling.h"
#include "XqvStandInControlPanel.h"
#include "XqvTestSupport.h"
#include "EditorCommandsFixture.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.EditorCommands.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// Answers the conditions form without a window. The form is registered as transient, so a test has
// no hold on the object that a command gets; the answers and the counter are static for that
// reason and keep their values until a test sets them again.
class TConditions : public IXqvCliFormConditions {
 public:
  static inline QString Operation, Condition;
  static inline int Edited = 0;
  // Gives the same fixed answer whatever the marker held before, so a test can tell an edited
  // marker from a newly inserted one.
  int EditConditionalOperation(TCustomRVItemInfo* anItem, TCustomRVData* aData) override {
    ++Edited;
    static_cast<TXqvRVItemConditional*>(anItem)->UpdateOperationAndCondition(QStringLiteral("if not"),
                                                                              QStringLiteral("web"), aData);
    return mrOk;
  }
  int InsertConditionalOperation(QString& anOperation, QString& aCondition) override {
    anOperation = Operation;
    aCondition = Condition;
    // An empty Operation plays the part of Cancel. An empty Condition is still accepted, which the
    // closing "end" marker relies on.
    return Operation.isEmpty() ? mrCancel : mrOk;
  }
};

// Accepts the options as they are offered and notes the column count, so the test sees what the
// command worked out before any user could change it. Static because the dialog is registered as
// transient.
class TTextToTable : public IXqvCliDialogConvertTextToTable {
 public:
  static inline int Columns = 0;
  bool DefineConversionOptions(TXqvRichViewTextToTableOptions& anOptions) override {
    Columns = anOptions.ColumnCount;
    return true;
  }
};

// Keeps the colours given and the change notices apart, so a test can see that a command both sets
// the colour and announces it, once each.
class TPicker : public IXqvCliColorPicker {
 public:
  QList<TColor> Set;
  int Changed = 0;
  void SetColorValue(TColor aColor) override { Set << aColor; }
  void ColorValueChanged() override { ++Changed; }
};

// Stands for the main window's editor tools. It counts the two picture refreshes separately,
// because the size commands are expected to ask for one of them and the full resets for both.
class TWindow : public IXqvCliMainWindowEditorTools {
 public:
  TPicker Text, Para;
  int Info = 0, Size = 0;
  IXqvCliColorPicker* ColorPicker(TXqvColorPickerKind aKind) override {
    if (aKind == TXqvColorPickerKind::Text) return &Text;
    if (aKind == TXqvColorPickerKind::Paragraph) return &Para;
    // Other kinds, such as the highlight colour, have no picker here; the command has to cope with
    // the null pointer.
    return nullptr;
  }
  void UpdatePictureInfo() override { ++Info; }
  void UpdatePictureInfo_WidthAndHeight() override { ++Size; }
};

// Makes a one-colour PNG in memory. Its pixel size is what the tests later expect as the picture's
// own size: Png(20, 10) gives 20 x 10.
QByteArray Png(int aWidth, int aHeight) {
  QImage image(aWidth, aHeight, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "PNG").write(image);
  return buffer.data();
}

// Adds a new project, a shown editor and the topic editor's answer to the shared fixture. The
// commands are not made in SetUp: each test calls MakeCommands itself, after registering the
// dialogs or the window it wants them to find.
class EditorCommands : public xqvtest::TEditorCommandsFixture {
 protected:
  void SetUp() override {
    TEditorCommandsFixture::SetUp();
    ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
    ASSERT_NO_FATAL_FAILURE(ShowEditor());
    // The handler reads E when the event is raised, not now, so it names whichever editor the
    // fixture holds at that moment.
    TopicEditor = Events->OnTopicEditorRvEditorNeeded().Add([this](QObject*& anEditor) { anEditor = E.get(); });
  }
  // The reverse of SetUp. Commands was constructed over *Gui, so it goes before the base class
  // takes the editor and the modules down.
  void TearDown() override {
    Events->OnTopicEditorRvEditorNeeded().Remove(TopicEditor);
    Commands.reset();
    TEditorCommandsFixture::TearDown();
  }
  // The commands over what the container holds now.
  void MakeCommands() { Commands = std::make_unique<TXqvGeneralEditorCommands>(*Gui); }
  // Triggers an action as a menu would. The states are refreshed first, and a disabled action is
  // reported, because QAction::trigger does nothing on one and the test would go on as if the
  // command had run. The asserts leave this method only; the calling test continues.
  void Run(const char* aName) {
    QAction* a = Gui->Action(QString::fromLatin1(aName));
    ASSERT_TRUE(a) << aName;
    Gui->UpdateActions();
    ASSERT_TRUE(a->isEnabled()) << aName;
    a->trigger();
  }
  static bool SampleBuilt() { return QFileInfo(xqvtest::sampleProject()).isFile(); }
  // Opens a copy of the built sample and returns its project file; empty on
  // a failure.
  QString OpenSampleCopy() {
    const QString project = xqvtest::copySample(FDir.file(QStringLiteral("sample")));
    if (project.isEmpty()) {
      ADD_FAILURE() << "the sample is not copied";
      return {};
    }
    // SetUp has left a new project open, so it is closed before the copy takes its place.
    XqvProjects->CloseProject();
    if (XqvProjects->OpenProject(project, false).isEmpty()) {
      ADD_FAILURE() << "the copy does not open";
      return {};
    }
    return project;
  }
  // Builds the Web output of the saved project into out/ and returns the
  // page of the topic "about".
  QString BuildWeb(const QString& aProject) {
    const QString out = FDir.file(QStringLiteral("out/"));
    const xqvtest::ProcessResult r = xqvtest::runProcess(
        xqvtest::binDir() + QStringLiteral("/xqv10"),
        {aProject, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=Web"),
         QStringLiteral("-output=Web:") + out + QStringLiteral("index.html")},
        {}, 240000);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    // The path is returned even when the build failed; callers check that the file is there before
    // they read it.
    return out + QStringLiteral("about.html");
  }
  // What xmllint's XPath answers on an HTML page.
  static QString XPath(const QString& aPage, const QString& anExpression) {
    const auto x = xqvtest::runProcess(QStringLiteral("xmllint"),
                                       {QStringLiteral("--html"), QStringLiteral("--xpath"), anExpression, aPage});
    // Counts come back as text, such as "1", so callers compare strings or convert them. The exit
    // code is not looked at: an expression that xmllint cannot answer shows up as an empty or
    // unexpected string.
    return QString::fromUtf8(x.out).trimmed();
  }
  // The rule of a selector in the page's project stylesheet (empty when it
  // has none).
  static QString CssRule(const QString& aPage, const QString& aSelector) {
    QFile f(QFileInfo(aPage).path() + QStringLiteral("/xqv-project.css"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Carriage returns are dropped so that the search for the selector followed by a line feed
    // works with either kind of line end.
    const QString css = QString::fromUtf8(f.readAll()).remove(QLatin1Char('\r'));
    // The line feed makes the selector match up to its end: "span.a1" does not find the rule of
    // "span.a12".
    const int at = css.indexOf(aSelector + QLatin1Char('\n'));
    // The result runs from the selector up to, but without, the closing brace, which is enough to
    // look for declarations in it.
    return at < 0 ? QString() : css.mid(at, css.indexOf(QLatin1Char('}'), at) - at);
  }
  TRVEditor& Ed() { return E->Editor(); }
  // The root document, even while a table cell is being edited; the cell's own data is what
  // Ed().GetChosenData() gives.
  TCustomRVData& Doc() { return E->RichViewEdit().RVData(); }
  // Replaces the whole document with one text item for each string, so right after loading the
  // item index equals the paragraph index. The undo list is emptied, so a later CanUndo or Undo
  // speaks of the command under test and not of the loading.
  void Load(const QStringList& aParagraphs) {
    Doc().Clear();
    for (const QString& p : aParagraphs) Doc().AddNL(p, 0, 0);
    Ed().ClearUndo();
    Ed().SetCaret(0, 0);
    E->Format();
  }
  // "Text " and a picture with the library id; the caret on the picture.
  TXqvRVGraphicItemInfo* LoadPicture(const QString& anId) {
    Load({QStringLiteral("Text ")});
    auto picture = std::make_unique<TXqvRVGraphicItemInfo>(Png(20, 10), QStringLiteral("png"), TRVVAlign::rvvaBaseline);
    // The document takes over the picture below; this pointer stays usable only as long as the
    // picture remains in the document, until the next Load at the latest.
    TXqvRVGraphicItemInfo* raw = picture.get();
    // With -1 the picture continues the paragraph of the text before it instead of starting its
    // own. It becomes item 1.
    picture->ParaNo = -1;
    Doc().AddItem(QString(), std::move(picture));
    E->Format();
    // The XqvEditor setters that follow work on the current picture, so the caret has to be on it
    // first.
    Ed().SetCaret(1, 0);
    XqvEditor->SetCurrentPictureId(E.get(), anId);
    XqvEditor->SetCurrentPictureAltText(E.get(), QStringLiteral("old alt"));
    XqvEditor->SetCurrentPictureClassNames(E.get(), QStringLiteral("old"));
    // Like the other values set here, 50 x 40 differs from both the picture's own 20 x 10 and the
    // library's 30 x 15, so each kind of reset leaves its own result.
    XqvEditor->SetCurrentPictureWidth(E.get(), 50, false);
    XqvEditor->SetCurrentPictureHeight(E.get(), 40, false);
    XqvEditor->SetCurrentPicturePadding(E.get(), 9);
    XqvEditor->SetCurrentPictureMarginLeftRight(E.get(), 7);
    XqvEditor->SetCurrentPictureMarginTopBottom(E.get(), 8);
    XqvEditor->SetCurrentPictureVAlign(E.get(), xqvVaRight);
    return raw;
  }
  // A 2 x 2 table after a paragraph.
  TRVTableItemInfo* LoadTable() {
    Load({QStringLiteral("Before")});
    auto table = std::make_unique<TRVTableItemInfo>(2, 2);
    // Each text names its place: row 1, column 0 holds "c10". The table is item 1 of the document,
    // which is the first number the tests give to EditCell.
    for (int r = 0; r < 2; ++r)
      for (int col = 0; col < 2; ++col) table->Cell(r, col)->AddNL(QStringLiteral("c%1%2").arg(r).arg(col), 0, 0);
    TRVTableItemInfo* raw = table.get();
    Doc().AddItem(QString(), std::move(table));
    E->Format();
    // Cleared after the table has gone in, so that its insertion does not count as something to
    // undo.
    Ed().ClearUndo();
    return raw;
  }

  std::unique_ptr<TXqvGeneralEditorCommands> Commands;
  int TopicEditor = 0;
};

}  // namespace

// Runs four reset commands over a freshly loaded picture and compares the eight properties and the
// window refreshes, then tries a caret outside any picture and the alignment group. The window is
// registered before MakeCommands.
TEST_F(EditorCommands, PictureResetsAlignmentsAndTheirWindowRefresh) {
  auto window = std::make_shared<TWindow>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliMainWindowEditorTools>(window);
  MakeCommands();
  const QString lib = QStringLiteral("LIBPIC1");
  // The defaults are stored under LIBPIC1 only, as strings; an align of "2" is expected back as
  // xqvVaAbsTop. LIBPIC2 has none, so its row shows the fallback values.
  const std::pair<const char*, const char*> defaults[] = {
      {"defaultalttext", "A river"}, {"defaultclassnames", "wide"}, {"defaultwidth", "30"},
      {"defaultheight", "15"},       {"defaultalign", "2"},         {"defaultpadding", "4"},
      {"defaultmarginleftright", "5"}, {"defaultmargintopbottom", "6"}};
  for (const auto& [k, v] : defaults)
    XqvLibraryItemsMeta->SetItemMetaStringValue(lib, QString::fromLatin1(k), QString::fromLatin1(v));

  struct TExpect {
    QString Alt, Classes;
    // In the expected values 0 means that the picture keeps no size of its own choosing and so
    // reports its natural size.
    int W, H;
    TXqvVAlign Align;
    int Padding, LeftRight, TopBottom;
  };
  struct TCase {
    const char* Name;
    const char* Action;
    QString Id;
    TExpect Want;
    int Info, Size;
  };
  // What a full reset leaves when the library gives nothing: no texts, the natural size, the
  // baseline, a padding of 1 and no margins.
  const TExpect none{QString(), QString(), 0, 0, xqvVaBaseline, 1, 0, 0};
  // The old values of LoadPicture with the size taken away. A size command that touched alignment,
  // padding or margins would show here.
  const TExpect untouchedButSize{QStringLiteral("old alt"), QStringLiteral("old"), 0, 0, xqvVaRight, 9, 7, 8};
  const TCase cases[] = {
      {"all eight defaults", "actnPictureResetProperties", lib,
       {QStringLiteral("A river"), QStringLiteral("wide"), 30, 15, xqvVaAbsTop, 4, 5, 6}, 1, 1},
      {"a library picture without defaults", "actnPictureResetProperties", QStringLiteral("LIBPIC2"), none, 1, 1},
      {"not a library picture", "actnPictureResetProperties", QString(), none, 1, 1},
      {"the picture's own values", "actnPictureResetPropertiesToOriginal", lib,
       {QString(), QStringLiteral("old"), 0, 0, xqvVaBaseline, 1, 0, 0}, 1, 1},
      {"size from the library", "actnPictureResetSize", lib,
       {QStringLiteral("old alt"), QStringLiteral("old"), 30, 15, xqvVaRight, 9, 7, 8}, 0, 1},
      {"the picture's own size", "actnPictureResetSizeToOriginal", lib, untouchedButSize, 0, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh picture for each row, because the command of the row before has changed the old
    // values.
    LoadPicture(c.Id);
    // Cleared after loading, so that only refreshes asked for by the command itself are counted.
    window->Info = window->Size = 0;
    Run(c.Action);
    QObject* e = E.get();
    EXPECT_EQ(XqvEditor->GetCurrentPictureAltText(e), c.Want.Alt);
    EXPECT_EQ(XqvEditor->GetCurrentPictureClassNames(e), c.Want.Classes);
    EXPECT_EQ(XqvEditor->GetCurrentPictureVAlign(e), c.Want.Align);
    EXPECT_EQ(XqvEditor->GetCurrentPicturePadding(e), c.Want.Padding);
    EXPECT_EQ(XqvEditor->GetCurrentPictureMarginLeftRight(e), c.Want.LeftRight);
    EXPECT_EQ(XqvEditor->GetCurrentPictureMarginTopBottom(e), c.Want.TopBottom);
    // 0 is the picture's own size (20 x 10).
    EXPECT_EQ(XqvEditor->GetCurrentPictureWidth(e, false), c.Want.W ? c.Want.W : 20);
    EXPECT_EQ(XqvEditor->GetCurrentPictureHeight(e, false), c.Want.H ? c.Want.H : 10);
    EXPECT_EQ(window->Info, c.Info);
    EXPECT_EQ(window->Size, c.Size);
  }

  // The caret on text: nothing happens.
  Load({QStringLiteral("Only text")});
  window->Size = 0;
  // The action stays enabled on plain text, since Run would report it otherwise; it just has no
  // picture to change and asks for no refresh.
  Run("actnPictureResetProperties");
  EXPECT_EQ(window->Size, 0);

  // An alignment checks itself and unchecks the other six.
  LoadPicture(lib);
  const char* aligns[] = {"actnPictureAlignBaseLine", "actnPictureMiddle", "actnPictureAbsTop",
                          "actnPictureAbsMiddle", "actnPictureAbsBottom", "actnPictureLeft", "actnPictureRight"};
  Run("actnPictureAbsMiddle");
  EXPECT_EQ(XqvEditor->GetCurrentPictureVAlign(E.get()), xqvVaAbsMiddle);
  for (const char* n : aligns)
    EXPECT_EQ(Gui->Action(QString::fromLatin1(n))->isChecked(), QByteArray(n) == "actnPictureAbsMiddle") << n;
  // Triggered twice on purpose: a plain checkable action would be unchecked again by the second
  // trigger.
  Run("actnPictureLeft");
  Run("actnPictureLeft");
  EXPECT_TRUE(Gui->Action(QStringLiteral("actnPictureLeft"))->isChecked()) << "checks itself, never toggles off";
  EXPECT_FALSE(Gui->Action(QStringLiteral("actnPictureAbsMiddle"))->isChecked());
  EXPECT_EQ(XqvEditor->GetCurrentPictureVAlign(E.get()), xqvVaLeft);
  EXPECT_TRUE(Gui->Action(QStringLiteral("actnPictureConstrainProportions"))->isChecked());
}

// The command is a toggle, so the loop triggers it twice, first on and then off. Each time the
// control's options, the stored setting and the action's check must agree, with the caret in a
// table cell throughout.
TEST_F(EditorCommands, NonPrintingCharactersInACellBeingEditedAndTheSetting) {
  MakeCommands();
  LoadTable();
  // Item 1 is the table; the cell is in row 1, column 0.
  ASSERT_TRUE(Ed().EditCell(1, 1, 0));
  const auto settings = xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
  QAction* a = Gui->Action(QStringLiteral("actnShowSpecialChars"));
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    Run("actnShowSpecialChars");
    const TRVOptions o = E->HostedControl().Options;
    EXPECT_EQ(bool(o & rvoShowSpecialCharacters), shown);
    EXPECT_EQ(bool(o & rvoShowHiddenText), shown);
    // The fallback handed in is the opposite of the expected value, so a setting that was never
    // stored fails the check instead of passing by luck.
    EXPECT_EQ(settings->GetSettingValueAsBool(QStringLiteral("General"), QStringLiteral("ShowSpecialChars"), !shown),
              shown);
    Gui->UpdateActions();
    EXPECT_EQ(a->isChecked(), shown);
    // The cell being edited is still the caret's place and is drawn by the
    // same control.
    EXPECT_NE(&Ed().GetChosenData(), &Doc());
  }
  // No target: nothing, and the check follows.
  Panel->Default = nullptr;
  // The states are computed again from a panel that names no editor. The action is not triggered
  // here, because Run accepts enabled actions only.
  Gui->UpdateActions();
  EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(a->isChecked());
}

// These actions stay enabled without a target and outside tables, so the guard is in the commands
// themselves. The test tries no target, then a caret before the table, then a caret in a cell.
TEST_F(EditorCommands, CellAlignmentsAlwaysEnabledAndOnlyInsideATable) {
  MakeCommands();
  TRVTableItemInfo* table = LoadTable();
  // No target.
  Panel->Default = nullptr;
  Gui->UpdateActions();
  for (const char* n : {"actnTableAlignTopLeft", "actnTableAlignCenter", "actnTableAlignBottomRight"}) {
    QAction* a = Gui->Action(QString::fromLatin1(n));
    EXPECT_TRUE(a->isEnabled()) << n;
    // Triggered directly while the panel has no editor; the table must come through unchanged.
    a->trigger();
  }
  EXPECT_EQ(table->Cell(0, 0)->VAlign, TRVCellVAlign::rvcVDefault);
  // Outside the table.
  Panel->Default = &E->HostedControl();
  Ed().SetCaret(0, 0);
  Run("actnTableAlignBottomRight");
  EXPECT_EQ(table->Cell(0, 0)->VAlign, TRVCellVAlign::rvcVDefault);
  // Not even an empty undo step may be left by a command that had nothing to do.
  EXPECT_FALSE(Ed().CanUndo());
  // Inside: the edited cell takes the alignment.
  ASSERT_TRUE(Ed().EditCell(1, 0, 1));
  struct TCase {
    const char* Name;
    TRVCellVAlign VAlign;
    TRVAlignment Para;
  };
  const TCase cases[] = {{"actnTableAlignBottomRight", TRVCellVAlign::rvcBottom, TRVAlignment::rvaRight},
                         {"actnTableAlignCenter", TRVCellVAlign::rvcMiddle, TRVAlignment::rvaCenter},
                         {"actnTableAlignTopLeft", TRVCellVAlign::rvcTop, TRVAlignment::rvaLeft}};
  for (const TCase& c : cases) {
    Run(c.Name);
    TRVTableCellData* cell = table->Cell(0, 1);
    EXPECT_EQ(cell->VAlign, c.VAlign) << c.Name;
    // The vertical part is a field of the cell, but the horizontal part belongs to a paragraph
    // style. The style number of the cell's first item is therefore looked up in ParaStyles, since
    // the command may have moved the text to another style.
    EXPECT_EQ(E->HostedControl().Style().ParaStyles[cell->GetItemPara(0)].Alignment, c.Para) << c.Name;
  }
  EXPECT_EQ(table->Cell(0, 0)->VAlign, TRVCellVAlign::rvcVDefault) << "the other cells keep theirs";
}

TEST_F(EditorCommands, DialogCommandsNeedTheirDialogsAndUseThem) {
  MakeCommands();
  Gui->UpdateActions();
  auto& c = xqv::di::GlobalContainer();
  // A command is there exactly when the program registers its dialog.
  const std::pair<const char*, bool> commands[] = {
      {"actnInsertAnchor", c.IsRegistered<IXqvCliFormAnchors>()},
      {"actnInsertCondition", c.IsRegistered<IXqvCliFormConditions>()},
      {"actnInsertReference", c.IsRegistered<IXqvCliFormReferenceEditor>()},
      {"actnTableTextToTable", c.IsRegistered<IXqvCliDialogConvertTextToTable>()},
      {"actnTextSyntaxHighlightCustomize", c.IsRegistered<IXqvCliFormSyntaxHighlighterEdit>()}};
  for (const auto& [n, registered] : commands)
    EXPECT_EQ(Gui->Action(QString::fromLatin1(n))->isEnabled(), registered) << n;

  // The actions belong to Gui's list and outlive the commands object. Their old handlers are
  // detached before MakeCommands runs again, so that the two actions end up with the handlers of
  // the new object only.
  Commands.reset();
  for (const char* n : {"actnInsertCondition", "actnTableTextToTable"})
    Gui->actnList().DetachHandler(QString::fromLatin1(n));
  c.RegisterTransient<IXqvCliFormConditions, TConditions>();
  c.RegisterTransient<IXqvCliDialogConvertTextToTable, TTextToTable>();
  MakeCommands();

  // A new condition answered by the dialog goes to the caret.
  Load({QStringLiteral("Hello")});
  TConditions::Operation = QStringLiteral("if");
  TConditions::Condition = QStringLiteral("web,print");
  Run("actnInsertCondition");
  // Load left the caret at the start of "Hello", so the marker goes in before the text and becomes
  // item 0.
  auto* marker = dynamic_cast<TXqvRVItemConditional*>(Doc().GetItem(0));
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->Operation(), QStringLiteral("IF"));
  // The dialog answered "web,print"; the marker gives its operation and condition back in upper
  // case.
  EXPECT_EQ(marker->Condition(), QStringLiteral("WEB,PRINT"));
  // The caret on that marker: it is edited, nothing inserted.
  const int count = Doc().ItemCount();
  Ed().SetCaret(0, 0);
  // The next run takes the edit path only if the marker is the current item, so this is made sure
  // of first.
  ASSERT_EQ(Ed().GetCurrentItem(), marker);
  TConditions::Edited = 0;
  Run("actnInsertCondition");
  EXPECT_EQ(TConditions::Edited, 1);
  EXPECT_EQ(Doc().ItemCount(), count);
  EXPECT_EQ(marker->Operation(), QStringLiteral("IF NOT"));
  EXPECT_EQ(marker->Condition(), QStringLiteral("WEB"));
  EXPECT_TRUE(Ed().Modified);
  // Cancelled: nothing.
  Load({QStringLiteral("Hello")});
  TConditions::Operation.clear();
  Run("actnInsertCondition");
  EXPECT_EQ(Doc().ItemCount(), 1);

  // Text to table with the options the dialog accepted.
  Load({QStringLiteral("a;b;c"), QStringLiteral("d;e;f")});
  Ed().SelectAll();
  Run("actnTableTextToTable");
  // "a;b;c" has two separators and so three columns; with two lines the table has to be 2 x 3.
  EXPECT_EQ(TTextToTable::Columns, 3);
  TRVTableItemInfo* table = nullptr;
  // The table is searched for rather than expected at a fixed index, because other items may stand
  // around it after the conversion.
  for (int i = 0; i < Doc().ItemCount() && !table; ++i) table = dynamic_cast<TRVTableItemInfo*>(Doc().GetItem(i));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->ColCount(), 3);
  // Nothing selected: the error, no table.
  Load({QStringLiteral("a;b")});
  // The answer is queued before the command runs, as the message asks for it during the run.
  Dialogs->Then({mrOk});
  Run("actnTableTextToTable");
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Selected content can't be converted to table"));
  EXPECT_EQ(Dialogs->Last().HelpCtx, -1);
  EXPECT_EQ(Doc().ItemCount(), 1);
}

// A colour command passes the colour kept in Gui to the window's picker and tells the picker that
// it changed. Here the window is registered after MakeCommands and still found, so the commands
// look it up when they run.
TEST_F(EditorCommands, ColoursGoThroughTheirPickersOnly) {
  MakeCommands();
  Gui->SetCurrentTextColor(0x0000FF);
  Gui->SetCurrentParaColor(0x00FF00);
  Run("actnFontColor");  // no main window: nothing
  auto window = std::make_shared<TWindow>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliMainWindowEditorTools>(window);
  Load({QStringLiteral("x")});
  Run("actnFontColor");
  Run("actnParaBackColor");
  Run("actnFontHighlight");  // the window has no such picker
  // Exactly one colour in each list: neither the run without a window nor the highlight command
  // has reached these pickers.
  EXPECT_EQ(window->Text.Set, QList<TColor>{0x0000FF});
  EXPECT_EQ(window->Text.Changed, 1);
  EXPECT_EQ(window->Para.Set, QList<TColor>{0x00FF00});
  EXPECT_EQ(window->Para.Changed, 1);
}

// The command asks one question with three outcomes. The loop checks what happens to the selected
// text: it leaves the document on Yes and stays on Cancel and on No.
TEST_F(EditorCommands, ConvertToSnippetCancelNoAndYes) {
  MakeCommands();
  struct TCase {
    int Answer;
    bool Created, Replaced;
  };
  const TCase cases[] = {{mrCancel, false, false}, {mrNo, true, false}, {mrYes, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    Load({QStringLiteral("Snippet text")});
    Ed().SelectAll();
    Dialogs->Then({c.Answer});
    Run("actnTopicConvertToSnippet");
    EXPECT_EQ(Dialogs->Last().DlgType, mtConfirmation);
    EXPECT_TRUE(Dialogs->Last().Text.startsWith(QStringLiteral("This will convert the selected content")));
    const QString text = Doc().GetPlainText(0, true);
    // The two sides are opposites: the text must be found exactly when the row does not expect a
    // replacement.
    EXPECT_EQ(text.contains(QStringLiteral("Snippet text")), !c.Replaced);
  }
}

// Imports a small Markdown file into the current topic and looks at the three links it contains:
// one to a heading of the same file, one to another file and one to the web. Then it tries a file
// that does not exist.
TEST_F(EditorCommands, InsertContentInTopicPointsInternalLinksAtTheTopic) {
  MakeCommands();
  const QString topic = XqvTopics->CreateTopic();
  ASSERT_FALSE(topic.isEmpty());
  // Raising the event is what makes the module take the new topic as current; the assert after it
  // makes sure that the import has a topic to point at.
  Events->OnUICurrentTopicChanged().Invoke(Core->CurrentTopicId(), topic);
  ASSERT_EQ(Core->CurrentTopicId(), topic);
  const QString md = FDir.file(QStringLiteral("in.md"));
  xqvtest::writeFile(md,
                     "# First\n\nSee [second](#second), [other](other.md) and [web](https://example.org/x).\n\n"
                     "# Second\n\nEnd.\n");
  Load({QString()});
  Dialogs->Then({.Confirm = true, .Files = {md}});
  Run("actnInsertDocumentInTopic");
  EXPECT_EQ(Dialogs->Last().Kind, QStringLiteral("open"));
  EXPECT_EQ(Dialogs->Last().FilterIndex, 1);
  QStringList tags;
  const TRVStyle& st = E->HostedControl().Style();
  for (int i = 0; i < Doc().ItemCount(); ++i) {
    TCustomRVItemInfo* it = Doc().GetItem(i);
    // A tag counts as a link only when the item is also a jump in the editor's style, so tags on
    // other items are left out.
    if (!it->Tag.isEmpty() && it->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &st)) tags << it->Tag;
  }
  ASSERT_EQ(tags.size(), 3) << tags.join(QLatin1Char('|')).toStdString();
  // The items are read in document order, so tags[0] is "#second", tags[1] is "other.md" and
  // tags[2] is the web address.
  const TXqvHyperlinkInfo first = XqvEditorHelper->GetHyperlinkInfoFromString(tags[0]);
  EXPECT_EQ(first.Kind, TXqvHyperlinkKind::xlkTopic);
  EXPECT_EQ(first.Param1, topic);
  EXPECT_NE(XqvEditorHelper->GetHyperlinkInfoFromString(tags[1]).Param1, topic);
  EXPECT_TRUE(tags[2].contains(QStringLiteral("https://example.org/x")));
  EXPECT_EQ(XqvTopics->GetCurrentTopic(), topic) << "the current topic is restored";

  // An unreadable file: the warning, nothing changes.
  const int count = Doc().ItemCount();
  // Two answers in a row: the first picks the missing file in the open dialog, the second closes
  // the warning that follows.
  Dialogs->Then({.Confirm = true, .Files = {FDir.file(QStringLiteral("missing.docx"))}}).Then({mrOk});
  Run("actnInsertDocumentInTopic");
  EXPECT_EQ(Dialogs->Last().DlgType, mtWarning);
  EXPECT_TRUE(Dialogs->Last().Text.startsWith(QStringLiteral("Some imported files are not recognized")));
  EXPECT_EQ(Doc().ItemCount(), count);
  EXPECT_EQ(XqvTopics->GetCurrentTopic(), topic);
}

// In a fresh setup no dictionary is enabled, so the action shows the fallback text and apostrophes
// part words. The second half checks the list of locales directly.
TEST_F(EditorCommands, DictionaryListAndApostrophes) {
  MakeCommands();
  Commands->DoOnActiveDictionariesChange();
  EXPECT_EQ(Gui->Action(QStringLiteral("actnSpellLanguage"))->text(), QStringLiteral("No dictionaries enabled"));
  EXPECT_TRUE(Commands->ApostrophesAreWordDelimiters());
  for (const quint32 id : {1036u, 2060u, 3084u, 4108u, 5132u}) EXPECT_TRUE(XqvLocaleKeepsApostrophes(id)) << id;
  // The last id, 6156, is 6 * 1024 + 12 and so has the same low ten bits as the five ids above
  // (3084 is 3 * 1024 + 12). The answer therefore depends on the whole id and not on that part of
  // it.
  for (const quint32 id : {1033u, 1031u, 6156u}) EXPECT_FALSE(XqvLocaleKeepsApostrophes(id)) << id;
}

// Follows a snippet made from a picture with a library id to the saved project: the warning's
// counts, the new library item and the topic's checksum. The file is read with sqlite3 after the
// project is closed.
TEST_F(EditorCommands, ConvertToSnippetCountsAndTheSavedSnippet) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  MakeCommands();
  // A picture in the selection becomes a raw picture inside the snippet.
  LoadPicture(QStringLiteral("LIBPIC1"));
  const QString topic = XqvTopics->CreateTopic();
  XqvEditor->SetAsTopicContent(E.get(), topic);
  // The content is stored once with the picture still in it, as the state that the converted
  // content must differ from.
  const QByteArray before = XqvTopics->GetTopicContent(topic)->data();
  Ed().SelectAll();
  // Yes replaces the selection with the snippet; the second answer closes the warning about the
  // converted picture.
  Dialogs->Then({mrYes}).Then({mrOk});
  Run("actnTopicConvertToSnippet");
  XqvEditor->SetAsTopicContent(E.get(), topic);  // what the topic editor page stores
  const QByteArray after = XqvTopics->GetTopicContent(topic)->data();
  ASSERT_FALSE(after.isEmpty());
  ASSERT_NE(after, before);
  EXPECT_EQ(Dialogs->Last().DlgType, mtWarning);
  EXPECT_EQ(Dialogs->Last().Text,
            QStringLiteral("Some library items are not supported here. 1 items were converted to raw images and 0 "
                           "items were deleted."));
  EXPECT_EQ(Dialogs->Last().HelpCtx, -1);
  XqvProjects->SaveProject();
  // Closed before sqlite3 runs, because the server keeps the file locked while the project is
  // open.
  XqvProjects->CloseProject();
  const xqvtest::ProcessResult r = xqvtest::runProcess(
      QStringLiteral("sqlite3"),
      {QStringLiteral("-batch"), FDir.file(QStringLiteral("p.xqv")),
       QStringLiteral("SELECT count(*) FROM libraryitems WHERE kind=7")});
  EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), QStringLiteral("1")) << r.err.constData();
  // The topic's stored checksum is that of its new content.
  const xqvtest::ProcessResult c = xqvtest::runProcess(
      QStringLiteral("sqlite3"),
      {QStringLiteral("-batch"), FDir.file(QStringLiteral("p.xqv")),
       QStringLiteral("SELECT checksum FROM topicscontent WHERE idtopics='%1'").arg(topic)});
  // The expected value is the MD5 of the bytes taken before saving, written in hexadecimal, so a
  // checksum left over from the earlier content would fail here.
  EXPECT_EQ(QString::fromUtf8(c.out).trimmed(),
            QString::fromLatin1(QCryptographicHash::hash(after, QCryptographicHash::Md5).toHex()))
      << c.err.constData();
}

TEST_F(EditorCommands, HyperlinkTargetOnBarCodeImageMapAndEquationItems) {
  MakeCommands();
  // Puts the item behind "x" as item 1, offers it the link and compares the answer with the tag
  // the item then has. For items that take the link, one Undo must clear the tag again.
  const auto check = [&](std::unique_ptr<TCustomRVItemInfo> anItem, bool aTaken) {
    Load({QStringLiteral("x")});
    anItem->ParaNo = -1;
    Doc().AddItem(QString(), std::move(anItem));
    E->Format();
    // Without this the insertion of the item could be what Undo takes back.
    Ed().ClearUndo();
    const bool taken = Commands->rvActionInsertHyperlinkApplyHyperlinkToItem(
        &static_cast<TCustomRichViewEdit&>(E->HostedControl()), Doc(), 1, QStringLiteral("urltopic|T1|"));
    EXPECT_EQ(taken, aTaken);
    EXPECT_EQ(Doc().GetItemTag(1), aTaken ? QStringLiteral("urltopic|T1|") : QString());
    if (aTaken) {
      EXPECT_TRUE(Ed().Undo()) << "one undoable step";
      EXPECT_TRUE(Doc().GetItemTag(1).isEmpty());
    }
  };
  check(std::make_unique<TXqvRVItemBarCode>(), true);
  check(std::make_unique<TXqvRVItemImageMap>(), true);
  check(std::make_unique<TXqvRVItemEquation>(), true);
  // The picture is the counterexample: the method answers false and leaves its tag empty.
  check(std::make_unique<TXqvRVGraphicItemInfo>(Png(4, 4), QStringLiteral("png"), TRVVAlign::rvvaBaseline), false);
}

TEST_F(EditorCommands, UpdateStylesEditsTheProjectTemplatesAndAnnounces) {
  class TStyles : public IXqvRVAStyleTemplatesDialog {
   public:
    bool Accept = true;
    bool EditStyleTemplates(TCustomRichViewEdit* anEditor) override {
      TRVStyleTemplate t;
      t.Name = QStringLiteral("Added in dialog");
      anEditor->Style().StyleTemplates.Add(t);
      return Accept;
    }
  };
  EXPECT_FALSE(Gui->Action(QStringLiteral("actnUpdateStyles"))->isEnabled()) << "no dialog yet";
  auto dialog = std::make_shared<TStyles>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvRVAStyleTemplatesDialog>(dialog);
  MakeCommands();
  int announced = 0;
  // Counts into a local variable by reference, so the handler has to be removed before the test
  // ends.
  const auto id = Events->OnStyleTemplatesChanged().Add([&] { ++announced; });
  TRVStyle* repo = &Core->RVStyleTemplates().Style;
  const int before = repo->StyleTemplates.Count();
  dialog->Accept = false;
  Run("actnUpdateStyles");
  // The dialog has added a template to the editor it was given, yet the repository has as many as
  // before: a refused edit is not taken over.
  EXPECT_EQ(repo->StyleTemplates.Count(), before);
  dialog->Accept = true;
  Run("actnUpdateStyles");
  // The accepted run adds one template, not two, so nothing of the refused run was kept back and
  // added later.
  EXPECT_EQ(repo->StyleTemplates.Count(), before + 1);
  EXPECT_GE(repo->StyleTemplates.FindByName(QStringLiteral("Added in dialog")), 0);
  EXPECT_EQ(announced, 2) << "announced whatever the dialog answered";
  Events->OnStyleTemplatesChanged().Remove(id);
}

// Enables English and Canadian French side by side, from a dictionary folder of its own, and
// checks the action's text, the apostrophe rule and a sentence. Then English alone is enabled and
// the rule turns round.
TEST_F(EditorCommands, FrenchOfCanadaKeepsApostrophesInsideWords) {
  if (!xqvtest::HaveDictionary(QStringLiteral("fr_CA")) || !xqvtest::HaveDictionary(QStringLiteral("en_US")))
    GTEST_SKIP() << "hunspell-fr or hunspell-en-us missing";
  MakeCommands();
  // The user's dictionaries folder of this test only.
  const QString folder = FDir.file(QStringLiteral("dictionaries"));
  QDir().mkpath(folder);
  xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>()->SetDictionariesUserPath(folder + QLatin1Char('/'));
  // Both files of each dictionary are needed, the word list (.dic) and the affix rules (.aff).
  for (const char* base : {"fr_CA", "en_US"})
    for (const char* ext : {".dic", ".aff"})
      ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/hunspell/") + QLatin1String(base) + QLatin1String(ext),
                              QDir(folder).filePath(QLatin1String(base) + QLatin1String(ext))));
  // The .info file ties the copied dictionary to a locale id; that id, as a string, is what
  // EnableDictionaries takes below.
  xqvtest::writeFile(QDir(folder).filePath(QStringLiteral("fr_CA.info")),
                     "[dictionary]\nlocale=3084\nname=Canadien\n");
  xqvtest::writeFile(QDir(folder).filePath(QStringLiteral("en_US.info")),
                     "[dictionary]\nlocale=1033\nname=English\n");
  ASSERT_TRUE(XqvDictionaries->ReloadDictionaries());
  ASSERT_TRUE(XqvDictionaries->EnableDictionaries({QStringLiteral("1033"), QStringLiteral("3084")}, true));
  // The spelling checks below need the dictionaries in place, so the test waits until they are
  // loaded.
  ASSERT_TRUE(XqvDictionaries->_SpellChecker()->WaitForLoads());
  Commands->DoOnActiveDictionariesChange();
  // The names shown are not those of the .info files, "English" and "Canadien", but the names of
  // the locales.
  EXPECT_EQ(Gui->Action(QStringLiteral("actnSpellLanguage"))->text(), QStringLiteral("English (United States); French (Canada)"));
  // One enabled dictionary that keeps apostrophes is enough, even with English enabled beside it.
  EXPECT_FALSE(Commands->ApostrophesAreWordDelimiters());
  // "l'homme" is one word and a right one; hunspell itself agrees.
  const QString sentence = QStringLiteral("l'homme marche");
  TXqvSpellingError error;
  EXPECT_FALSE(XqvDictionaries->_SpellChecker()->FindNextError(sentence, 0, error)) << error.Word.toStdString();
  // The hunspell program checks the same sentence, so the expectation does not rest on the
  // program's own checker alone.
  EXPECT_TRUE(xqvtest::HunspellRejects(QStringLiteral("/usr/share/hunspell/fr_CA"), sentence).isEmpty());
  // English alone: apostrophes part words again.
  ASSERT_TRUE(XqvDictionaries->EnableDictionaries({QStringLiteral("1033")}, true));
  Commands->DoOnActiveDictionariesChange();
  EXPECT_TRUE(Commands->ApostrophesAreWordDelimiters());
  EXPECT_EQ(Gui->Action(QStringLiteral("actnSpellLanguage"))->text(), QStringLiteral("English (United States)"));
}

// The commands' results in the Web build of a copy of the sample: a topic's
// content made with them, saved, then built by xqv10 as a subprocess.
TEST_F(EditorCommands, TheirResultsInTheSampleWebBuild) {
  if (!SampleBuilt()) GTEST_SKIP() << "the sample is not built";
  XQV_REQUIRE_TOOL(QStringLiteral("xmllint"));
  const QString project = OpenSampleCopy();
  ASSERT_FALSE(project.isEmpty());
  // The topic with this help id is the one whose page BuildWeb returns, so the content has to be
  // stored there.
  const QString topic = XqvTopicsEx->FindTopicWithHelpId(QStringLiteral("about"));
  ASSERT_FALSE(topic.isEmpty());
  auto& c = xqv::di::GlobalContainer();
  // Registered before MakeCommands, since a command is enabled only when its dialog is registered.
  c.RegisterTransient<IXqvCliFormConditions, TConditions>();
  c.RegisterTransient<IXqvCliDialogConvertTextToTable, TTextToTable>();
  MakeCommands();

  // A picture whose alt text the reset clears, "Kept;Cells" lines made a
  // table, and a section only for a tag the Web build does not have.
  LoadPicture(QString());
  Run("actnPictureResetProperties");
  // Offset 1 on a picture is the place behind it, so the lines typed next follow it.
  Ed().SetCaret(1, 1);
  for (const QString& line : {QStringLiteral("Kept;Cells"), QStringLiteral("Second;Row")}) {
    // The carriage return starts a new paragraph, so each line stands alone and can become a table
    // row.
    Ed().InsertText(QStringLiteral("\r") + line);
  }
  E->AfterEdit();
  // Select the two lines of text after the picture.
  const int last = Doc().ItemCount() - 1;
  // Text offsets start at 1, so size + 1 is the place behind the last character. The selection
  // starts at item 2, behind "Text " and the picture, and for "Second;Row" with its 10 characters
  // it ends at offset 11.
  Ed().SetSelectionBounds(2, 0, last, Doc().GetItemText(last).size() + 1);
  Run("actnTableTextToTable");
  // The table is now the last item; offset 1 puts the caret behind it, outside its cells.
  E->Editor().SetCaret(Doc().ItemCount() - 1, 1);
  Ed().InsertText(QStringLiteral("\rVisible always. "));
  TConditions::Operation = QStringLiteral("if");
  TConditions::Condition = QStringLiteral("NoSuchTag");
  Run("actnInsertCondition");
  Ed().InsertText(QStringLiteral("Hidden part. "));
  // The same command inserts the closing marker. Between the two markers stands "Hidden part. ";
  // "After." comes behind the second one and must be shown again.
  TConditions::Operation = QStringLiteral("end");
  TConditions::Condition.clear();
  Run("actnInsertCondition");
  Ed().InsertText(QStringLiteral("After."));
  XqvEditor->SetAsTopicContent(E.get(), topic);
  XqvProjects->SaveProject();
  // The build runs in another process and has to read the saved file, so the project is closed
  // first.
  XqvProjects->CloseProject();

  const QString page = BuildWeb(project);
  ASSERT_TRUE(QFileInfo(page).isFile());
  const auto xpath = [&](const QString& anExpression) {
    const auto x = xqvtest::runProcess(QStringLiteral("xmllint"),
                                       {QStringLiteral("--html"), QStringLiteral("--xpath"), anExpression, page});
    return QString::fromUtf8(x.out).trimmed();
  };
  EXPECT_EQ(xpath(QStringLiteral("count(//img[@alt='old alt'])")), QStringLiteral("0"));
  // Makes the zero above meaningful: the page does have pictures, only none with the old alt text.
  EXPECT_GE(xpath(QStringLiteral("count(//img)")).toInt(), 1);
  EXPECT_EQ(xpath(QStringLiteral("count(//table[.//td[normalize-space(.)='Kept'] and .//td[normalize-space(.)='Cells']"
                                 " and .//td[normalize-space(.)='Row']])")),
            QStringLiteral("1"));
  const QString text = xpath(QStringLiteral("string(//body)"));
  EXPECT_TRUE(text.contains(QStringLiteral("Visible always."))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("After.")));
  // No build tag is named NoSuchTag, so the text between the markers must be missing while the
  // text on either side is there.
  EXPECT_FALSE(text.contains(QStringLiteral("Hidden part."))) << "the section is resolved for the build's tags";
}

// A topic formatted through the rich-text actions of the module's list, in
// the Web build of a copy of the sample: each format comes out as its HTML
// element, the lists as lists, the merged cells as a colspan with the
// borders set on them, and the page is valid HTML for tidy.
TEST_F(EditorCommands, RichTextActionsInTheSampleWebBuild) {
  if (!SampleBuilt()) GTEST_SKIP() << "the sample is not built";
  XQV_REQUIRE_TOOL(QStringLiteral("xmllint"));
  XQV_REQUIRE_TOOL(QStringLiteral("tidy"));
  const QString project = OpenSampleCopy();
  ASSERT_FALSE(project.isEmpty());
  const QString topic = XqvTopicsEx->FindTopicWithHelpId(QStringLiteral("about"));
  ASSERT_FALSE(topic.isEmpty());
  MakeCommands();

  // One paragraph for each character format, selected whole, its action run.
  struct TCase {
    const char* Action;
    const char* Word;
    const char* Declaration;
  };
  // Each row names the action, the word it formats and a piece of CSS expected in the rule of that
  // word's class.
  const TCase cases[] = {{"rvActionFontBold", "BoldWord", "font-weight: bold"},
                         {"rvActionFontItalic", "ItalicWord", "font-style: italic"},
                         {"rvActionFontUnderline", "UnderWord", "underline"},
                         {"rvActionFontStrikeout", "StrikeWord", "line-through"},
                         {"rvActionSubscript", "SubWord", "vertical-align: sub"},
                         {"rvActionSuperscript", "SupWord", "vertical-align: super"}};
  QStringList paragraphs;
  for (const TCase& c : cases) paragraphs << QString::fromLatin1(c.Word);
  paragraphs << QStringLiteral("BulletItem") << QStringLiteral("NumberItem");
  Load(paragraphs);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    ASSERT_EQ(Doc().GetItemText(i), QString::fromLatin1(cases[i].Word));
    // Selects the whole word: "BoldWord" has 8 characters, so the bounds are 1 and 9. Formatting a
    // whole item does not split it, so index i still fits the next word, which the assert above
    // checks.
    Ed().SetSelectionBounds(i, 1, i, Doc().GetItemText(i).size() + 1);
    Run(cases[i].Action);
  }
  // The six format words take items 0 to 5, so "BulletItem" is item 6.
  const int bullet = int(std::size(cases));
  Ed().SetCaret(bullet, 1);
  Run("rvActionParaBullets");
  // The bullet went in as a marker item at its paragraph's start, so the
  // next paragraph's text is found again rather than counted.
  int numberItem = -1;
  for (int i = 0; i < Doc().ItemCount() && numberItem < 0; ++i)
    if (Doc().GetItemText(i) == QLatin1String("NumberItem")) numberItem = i;
  ASSERT_GE(numberItem, 0);
  Ed().SetCaret(numberItem, 1);
  Run("rvActionParaNumbering");

  // A 3 x 3 table with cell borders: the first two cells of the top row
  // merged, all borders of the merged cell on, none on the middle cell.
  auto table = std::make_unique<TRVTableItemInfo>(3, 3);
  // This width is what the page shows later as "border: 1px solid".
  table->CellBorderWidth = 1;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      // Emptied first, so that the cell holds its label and nothing else.
      table->Cell(r, col)->Clear();
      table->Cell(r, col)->AddNL(QStringLiteral("t%1%2").arg(r).arg(col), 0, 0);
    }
  TRVTableItemInfo* t = table.get();
  Doc().AddItem(QString(), std::move(table));
  const int tableNo = Doc().ItemCount() - 1;
  E->Format();
  ASSERT_TRUE(Ed().EditCell(tableNo, 0, 0));
  // Selects the first two cells of the top row; after the merge the first of them spans two
  // columns.
  t->Select(0, 0, 0, 1);
  Run("rvActionTableMergeCells");
  // The table is fetched again by its index, as an editing command may have put another object in
  // its place.
  t = dynamic_cast<TRVTableItemInfo*>(Doc().GetItem(tableNo));
  ASSERT_TRUE(t);
  ASSERT_EQ(t->Cell(0, 0)->ColSpan, 2);
  Ed().LeaveCell();
  ASSERT_TRUE(Ed().EditCell(tableNo, 0, 0));
  Run("rvActionTableCellAllBorders");
  Ed().LeaveCell();
  ASSERT_TRUE(Ed().EditCell(tableNo, 1, 1));
  Run("rvActionTableCellNoBorders");
  Ed().LeaveCell();
  t = dynamic_cast<TRVTableItemInfo*>(Doc().GetItem(tableNo));
  ASSERT_TRUE(t);
  // Opposite edges are sampled on the merged cell and two meeting ones on the middle cell; the
  // page's style is checked for all four sides of the middle cell further down.
  EXPECT_TRUE(t->Cell(0, 0)->VisibleBorders.Left && t->Cell(0, 0)->VisibleBorders.Bottom);
  EXPECT_FALSE(t->Cell(1, 1)->VisibleBorders.Left || t->Cell(1, 1)->VisibleBorders.Top);

  XqvEditor->SetAsTopicContent(E.get(), topic);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();

  const QString page = BuildWeb(project);
  ASSERT_TRUE(QFileInfo(page).isFile());
  const auto xpath = [&](const QString& anExpression) { return XPath(page, anExpression); };
  // The writer gives each format a class of the page's stylesheet.
  for (const TCase& c : cases) {
    // The word is found by its text, and the class of its span leads to the rule in the
    // stylesheet.
    const QString cls = xpath(QStringLiteral("string(//span[normalize-space(.)='%1']/@class)").arg(QLatin1String(c.Word)));
    ASSERT_FALSE(cls.isEmpty()) << c.Action;
    const QString rule = CssRule(page, QStringLiteral("span.") + cls);
    ASSERT_FALSE(rule.isEmpty()) << cls.toStdString();
    EXPECT_TRUE(rule.contains(QLatin1String(c.Declaration))) << c.Action << ": " << rule.toStdString();
  }
  EXPECT_EQ(xpath(QStringLiteral("count(//ul/li[contains(.,'BulletItem')])")), QStringLiteral("1"));
  EXPECT_EQ(xpath(QStringLiteral("count(//ol/li[contains(.,'NumberItem')])")), QStringLiteral("1"));
  // Found with contains and not by equality, because the merged cell may hold the text of the
  // second cell as well.
  const QString merged = QStringLiteral("//table//td[@colspan='2'][contains(normalize-space(.),'t00')]");
  EXPECT_EQ(xpath(QStringLiteral("count(%1)").arg(merged)), QStringLiteral("1"));
  EXPECT_FALSE(xpath(QStringLiteral("string(%1/@style)").arg(merged)).contains(QLatin1String("none")));
  EXPECT_TRUE(xpath(QStringLiteral("string(%1/@style)").arg(merged)).contains(QLatin1String("border: 1px solid")));
  const QString middle = xpath(QStringLiteral("string(//table//td[contains(normalize-space(.),'t11')]/@style)"));
  for (const char* side : {"border-left: none", "border-top: none", "border-right: none", "border-bottom: none"})
    EXPECT_TRUE(middle.contains(QLatin1String(side))) << middle.toStdString();

  const xqvtest::ProcessResult tidy =
      xqvtest::runProcess(QStringLiteral("tidy"), {QStringLiteral("-e"), QStringLiteral("-q"), page});
  // tidy ends with 1 for warnings and 2 for errors, so 0 means that it had neither to report.
  EXPECT_EQ(tidy.exitCode, 0) << tidy.err.constData();
}

// A topic formatted through the editing dialogs (font, paragraph, borders,
// insert table and table properties), saved, in the Web build of a copy of
// the sample (its CSS and markup read by xmllint) and in its Word build
// (converted to PDF by LibreOffice, whose text pdftotext reads).
TEST_F(EditorCommands, DialogFormatsInTheSampleWebAndWordBuilds) {
  if (!SampleBuilt()) GTEST_SKIP() << "the sample is not built";
  XQV_REQUIRE_TOOL(QStringLiteral("xmllint"));
  XQV_REQUIRE_TOOL(QStringLiteral("soffice"));
  XQV_REQUIRE_TOOL(QStringLiteral("pdftotext"));
  const QString project = OpenSampleCopy();
  ASSERT_FALSE(project.isEmpty());
  const QString topic = XqvTopicsEx->FindTopicWithHelpId(QStringLiteral("about"));
  ASSERT_FALSE(topic.isEmpty());

  // A panel of the test's own, apart from the fixture's. The actions are constructed over it, so
  // it is declared first and destroyed after them.
  TRVAControlPanel panel;
  TRVADialogActions actions(panel);
  // One entry for each dialog to come, in order. An action's entry is pushed just before the
  // action runs.
  std::deque<std::function<void(QDialog&)>> fills;
  // Called for each form that an action creates. It takes the next entry from the queue and has it
  // fill in and accept the dialog. Forms that are not dialogs, or that come with the queue empty,
  // are left alone.
  panel.OnCreateForm = [&](TRVAControlPanel&, QWidget* f) {
    auto* d = qobject_cast<QDialog*>(f);
    if (!d || fills.empty()) return;
    auto fill = fills.front();
    fills.pop_front();
    // Put off to the event loop, so the fields are filled while the dialog is running and not
    // during its creation. The entry is captured by value because it has already left the queue,
    // and the timer is tied to d, so it does not fire once the dialog is gone.
    QTimer::singleShot(0, d, [d, fill] {
      fill(*d);
      if (d->isVisible()) d->accept();
    });
  };
  panel.OnChooseColor = [](QWidget*, quint32& aColor, bool) {
    // The low byte is red: 0x0000FF is the colour that the page shows as #ff0000.
    aColor = 0x0000FF;
    return true;
  };
  // Finds a field by its object name, as a combo box first and then as a line edit. An unknown
  // name is reported, so a renamed field does not pass unnoticed.
  const auto set = [](QDialog& d, const char* aName, const QString& aText) {
    if (auto* c = d.findChild<QComboBox*>(QString::fromLatin1(aName))) c->setCurrentText(aText);
    else if (auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(aName))) e->setText(aText);
    else ADD_FAILURE() << aName;
  };
  const auto run = [&](const char* aName) {
    ASSERT_TRUE(RVAExecute(*actions.Find(QString::fromLatin1(aName)), *E)) << aName;
    // An entry left in the queue means that the action ran without opening its dialog.
    EXPECT_TRUE(fills.empty()) << aName;
  };

  Load({QStringLiteral("FontWord and more"), QStringLiteral("IndentedPara"), QStringLiteral("BorderedPara"),
        QStringLiteral("TableFollows")});
  // "FontWord" is 8 characters long, so 1 to 9 selects it and leaves " and more" out.
  Ed().SetSelectionBounds(0, 1, 0, 9);
  fills.push_back([&](QDialog& d) {
    set(d, "cmbFontName", QStringLiteral("DejaVu Serif"));
    set(d, "cmbSize", QStringLiteral("15"));
  });
  run("rvActionFontEx");
  // The font change has split the first paragraph into two items, "FontWord" and " and more".
  // "IndentedPara" has therefore moved from item 1 to 2, and the two after it to 3 and 4.
  Ed().SetCaret(2, 1);
  fills.push_back([&](QDialog& d) {
    set(d, "edtLeftIndent", QStringLiteral("40"));
    set(d, "edtSpaceBefore", QStringLiteral("12"));
    set(d, "edtSpaceAfter", QStringLiteral("9"));
  });
  run("rvActionParagraph");
  Ed().SetCaret(3, 1);
  fills.push_back([&](QDialog& d) {
    d.findChild<QComboBox*>(QStringLiteral("cmbBorderStyle"))->setCurrentIndex(1);
    set(d, "edtBorderWidth", QStringLiteral("2"));
    // The button asks for a colour through OnChooseColor, which answers at once without a window.
    d.findChild<QPushButton*>(QStringLiteral("btnBorderColor"))->click();
  });
  run("rvActionParaBorder");
  // Behind the last of the 12 characters of "TableFollows", so the table goes in after that text.
  Ed().SetCaret(4, 13);
  fills.push_back([&](QDialog& d) {
    set(d, "edtRows", QStringLiteral("2"));
    set(d, "edtCols", QStringLiteral("2"));
    set(d, "edtBorderWidth", QStringLiteral("3"));
    set(d, "edtCellPadding", QStringLiteral("6"));
  });
  run("rvActionInsertTable");
  ASSERT_TRUE(Ed().GetCurrentTable());
  // Inserting the table has left the caret in one of its cells, as the assert above checks, so the
  // text goes into the table.
  Ed().InsertText(QStringLiteral("CellText"));
  fills.push_back([&](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("btnCellColor"))->click(); });
  run("rvActionTableProperties");
  Ed().LeaveCell();

  XqvEditor->SetAsTopicContent(E.get(), topic);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();

  const QString page = BuildWeb(project);
  ASSERT_TRUE(QFileInfo(page).isFile());
  const auto xpath = [&](const QString& anExpression) { return XPath(page, anExpression); };
  const auto rule = [&](const QString& aSelector) { return CssRule(page, aSelector); };
  const QString span = xpath(QStringLiteral("string(//span[normalize-space(.)='FontWord']/@class)"));
  ASSERT_FALSE(span.isEmpty());
  const QString font = rule(QStringLiteral("span.") + span);
  EXPECT_TRUE(font.contains(QLatin1String("DejaVu Serif"))) << font.toStdString();
  EXPECT_TRUE(font.contains(QLatin1String("font-size: 15pt"))) << font.toStdString();
  // Paragraph rules are looked up by class alone, "." and the name, while the text formats above
  // use "span." in front.
  const QString indented = rule(QStringLiteral(".") + xpath(QStringLiteral("string(//p[normalize-space(.)='IndentedPara']/@class)")));
  EXPECT_TRUE(indented.contains(QLatin1String("40px"))) << indented.toStdString();
  EXPECT_TRUE(indented.contains(QLatin1String("12px"))) << indented.toStdString();
  EXPECT_TRUE(indented.contains(QLatin1String("9px"))) << indented.toStdString();
  const QString bordered = rule(QStringLiteral(".") + xpath(QStringLiteral("string(//p[normalize-space(.)='BorderedPara']/@class)")));
  EXPECT_TRUE(bordered.contains(QLatin1String("solid"))) << bordered.toStdString();
  EXPECT_TRUE(bordered.contains(QLatin1String("#ff0000"), Qt::CaseInsensitive)) << bordered.toStdString();
  // The table is picked by the cell text, as the page may hold other tables.
  const QString table = QStringLiteral("//table[.//td[contains(normalize-space(.),'CellText')]]");
  EXPECT_EQ(xpath(QStringLiteral("count(%1//tr)").arg(table)), QStringLiteral("2"));
  EXPECT_EQ(xpath(QStringLiteral("string(%1/@border)").arg(table)), QStringLiteral("3"));
  EXPECT_EQ(xpath(QStringLiteral("string(%1/@cellpadding)").arg(table)), QStringLiteral("6"));
  const QString cell = xpath(QStringLiteral("string(%1//td[contains(normalize-space(.),'CellText')]/@style)").arg(table));
  EXPECT_TRUE(cell.contains(QLatin1String("background-color: #ff0000"), Qt::CaseInsensitive)) << cell.toStdString();

  // The Word build of the same copy, as LibreOffice reads it.
  const xqvtest::ProcessResult word = xqvtest::runProcess(
      xqvtest::binDir() + QStringLiteral("/xqv10"),
      {project, QStringLiteral("-silent"), QStringLiteral("build"), QStringLiteral("-only=Manual")}, {}, 240000);
  ASSERT_EQ(word.exitCode, 0) << word.out.constData();
  const QString docx = QFileInfo(project).path() + QStringLiteral("/Manual/sample.docx");
  ASSERT_TRUE(QFileInfo(docx).isFile());
  const QString out = FDir.file(QStringLiteral("pdf"));
  // LibreOffice gets a profile folder of its own, so the conversion does not depend on the user's
  // settings or on an instance that is already running.
  const auto pdf = xqvtest::runProcess(
      QStringLiteral("soffice"),
      {QStringLiteral("--headless"), QStringLiteral("--norestore"),
       QStringLiteral("-env:UserInstallation=file://") + FDir.file(QStringLiteral("profile")),
       QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out, docx},
      {}, 180000);
  ASSERT_EQ(pdf.exitCode, 0) << pdf.err.constData();
  const auto text = xqvtest::runProcess(QStringLiteral("pdftotext"),
                                        {out + QStringLiteral("/sample.pdf"), QStringLiteral("-")});
  ASSERT_EQ(text.exitCode, 0);
  const QString pdfText = QString::fromUtf8(text.out);
  // For the Word build only the presence of the four texts is checked; their formats are checked
  // in the Web page above.
  for (const char* shown : {"FontWord", "IndentedPara", "BorderedPara", "CellText"})
    EXPECT_TRUE(pdfText.contains(QLatin1String(shown))) << shown;
}
