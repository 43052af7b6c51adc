// The rich-text editing actions in the general module, offscreen: handlers
// attached by name, enabling and checked states following the focused
// editor's caret, shortcuts, the default control's lifetime, the style
// inspector and the language of the captions.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <memory>

#include "../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Di.h"
#include "Xqv.Cli.RVAction.InsertTable.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.DialogActions.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.StyleInspector.h"
#include "Xqv.RichText.Style.h"
#include "XqvTestSupport.h"
#include "m_Cli_General.EditorCommands.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.RVActions.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Objects.h"

namespace {

// Runs the event loop until the condition holds (the module's pass runs when
// the loop is about to wait); false after two seconds.
bool WaitFor(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 200; ++i) {
    if (aCondition()) return true;
    // A loop that really waits (processEvents alone never blocks).
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return aCondition();
}
#define EXPECT_SOON(cond) EXPECT_TRUE(WaitFor([&] { return bool(cond); })) << #cond

// The dialog commands (their own tests are with the dialogs).
const char* const kDialogActions[] = {
    "rvActionFontEx", "rvActionParagraph", "rvActionInsertFile", "rvActionInsertSymbol", "rvActionInsertTable",
    "rvActionTableProperties", "rvActionTableSplitCells", "rvActionInsertHyperlink", "rvActionParaList",
    "rvActionParaBorder", "rvActionTableSort", "rvActionStyleTemplates", "rvActionInsertPictureStandard",
    "rvActionTextColorStandard", "rvActionFontHighlightStandard", "rvActionEditNote"};

class RVActionsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    c.RegisterInstance<IXqvServiceDebugLogging>(std::make_shared<TXqvFakeDebugLogging>());
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(true);
    XqvRegisterFuncObjects();
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
    Adapter = dynamic_cast<TXqvRVAControlPanelAdapter*>(Gui->RVAControlPanel());
    ASSERT_TRUE(Adapter);
  }
  void TearDown() override {
    Edit.reset();
    Gui.reset();
    Core.reset();
    modGeneral = nullptr;
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  // An edit widget with the focus, the module's actions on its window (so
  // their shortcuts reach them): "plain " then "bold" in a bold style.
  void MakeEditor() {
    Edit = std::make_unique<TRVEditWidget>();
    TRVStyle& st = Edit->Editor().Style();
    while (st.TextStyles.Count() < 2) st.TextStyles.Add(TFontInfo());
    st.TextStyles[1].Style = fsBold;
    TCustomRVData& d = Edit->RichViewEdit().RVData();
    d.Clear();
    d.AddNL(QStringLiteral("plain "), 0, 0);
    d.AddNL(QStringLiteral("bold"), 1, -1);
    Edit->Editor().ClearUndo();
    Edit->Editor().SetCaret(0, 1);
    Edit->addActions(Gui->actnList().Actions());
    Edit->resize(400, 200);
    Edit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit.get()));
    Edit->activateWindow();
    Edit->setFocus();
    Edit->Format();
    ASSERT_TRUE(WaitFor([&] { return Adapter->GetDefaultControl() == &Edit->RichViewEdit(); }));
    Gui->UpdateActions();
  }
  QAction* A(const QString& aName) { return Gui->Action(aName); }
  bool Bold(int anItemNo) {
    TCustomRVData& d = Edit->RichViewEdit().RVData();
    return Edit->Editor().Style().TextStyles[d.GetItemStyle(anItemNo)].IsBold();
  }
  // The names of every handler of this module.
  static QStringList Names() {
    QStringList n;
    for (const TRVAHandler& h : RVAHandlers()) n << h.Name;
    n << QStringLiteral("rvActionStyleInspector");
    return n;
  }

  xqvtest::TempDir FConfig;
  QByteArray FPreviousConfig;
  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  TXqvRVAControlPanelAdapter* Adapter = nullptr;
  std::unique_ptr<TRVEditWidget> Edit;
};

TEST_F(RVActionsGui, HandlersByNameAndEnablingWithAndWithoutAnEditor) {
  // One walk over the table: every editing action of ours has its handler,
  // the dialog ones too.
  int ours = 0;
  const QStringList names = Names();
  for (QAction* a : Gui->actnList().Actions()) {
    if (Gui->actnList().Definition(a)->Kind != TXqvActionKind::Pack) continue;
    if (names.contains(a->objectName())) {
      ++ours;
      EXPECT_TRUE(Gui->actnList().HasHandler(a->objectName())) << a->objectName().toStdString();
    }
  }
  EXPECT_EQ(ours, names.size());
  for (const char* n : kDialogActions) EXPECT_TRUE(Gui->actnList().HasHandler(QString::fromLatin1(n))) << n;

  // No default control: all disabled.
  Gui->UpdateActions();
  for (const QString& n : names) EXPECT_FALSE(A(n)->isEnabled()) << n.toStdString();

  MakeEditor();
  Gui->UpdateActions();
  for (const char* n : {"actnSelectAll", "rvActionFontBold", "rvActionAlignCenter", "rvActionParaBullets",
                        "rvActionInsertPageBreak", "rvActionStyleInspector"})
    EXPECT_TRUE(A(QString::fromLatin1(n))->isEnabled()) << n;
  for (const char* n : {"rvActionUndo", "rvActionRedo", "rvActionTableInsertRowsAbove", "rvActionRemovePageBreak"})
    EXPECT_FALSE(A(QString::fromLatin1(n))->isEnabled()) << n;
  // Outside a table and a note only the table and note ones are off.
  const QStringList needTableOrNote{"rvActionTableProperties", "rvActionTableSplitCells", "rvActionTableSort",
                                    "rvActionEditNote"};
  for (const char* n : kDialogActions)
    EXPECT_EQ(A(QString::fromLatin1(n))->isEnabled(), !needTableOrNote.contains(QString::fromLatin1(n))) << n;

  // Destroying the focused editor clears the default control.
  Edit.reset();
  EXPECT_EQ(Adapter->GetDefaultControl(), nullptr);
  Gui->UpdateActions();
  for (const QString& n : names) EXPECT_FALSE(A(n)->isEnabled()) << n.toStdString();
}

TEST_F(RVActionsGui, ShortcutsAndCheckedStatesFollowTheCaret) {
  MakeEditor();
  // The caret moves by keys; the checked states follow after the pass.
  QTest::keyClick(Edit.get(), Qt::Key_End);
  EXPECT_SOON(A("rvActionFontBold")->isChecked());
  QTest::keyClick(Edit.get(), Qt::Key_Home);
  EXPECT_SOON(!A("rvActionFontBold")->isChecked());
  EXPECT_TRUE(A("rvActionAlignLeft")->isChecked());

  // Ctrl+A then Ctrl+B: all bold (the caret's text was not), one undo step.
  QTest::keyClick(Edit.get(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(Edit.get(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_TRUE(Bold(0));
  EXPECT_SOON(A("rvActionFontBold")->isChecked());
  EXPECT_SOON(A("rvActionUndo")->isEnabled());
  QTest::keyClick(Edit.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(Bold(0));
  EXPECT_TRUE(Bold(1));
  QTest::keyClick(Edit.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(Bold(0));

  struct TCase {
    QKeySequence Keys;
    std::function<bool(const TFontInfo&)> Has;
  };
  const TCase cases[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_I), [](const TFontInfo& f) { return f.IsItalic(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_U), [](const TFontInfo& f) { return bool(f.Style & fsUnderline); }},
      {QKeySequence(QStringLiteral("Ctrl++")),
       [](const TFontInfo& f) { return f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript; }},
  };
  for (const TCase& c : cases) {
    Edit->Editor().SelectAll();
    QTest::keySequence(Edit.get(), c.Keys);
    TCustomRVData& d = Edit->RichViewEdit().RVData();
    EXPECT_TRUE(c.Has(Edit->Editor().Style().TextStyles[d.GetItemStyle(0)])) << c.Keys.toString().toStdString();
  }
  // Alignment through the action: the group follows the caret.
  A("rvActionAlignCenter")->trigger();
  EXPECT_SOON(A("rvActionAlignCenter")->isChecked());
  EXPECT_FALSE(A("rvActionAlignLeft")->isChecked());
}

TEST_F(RVActionsGui, TheInspectorFollowsTheCaretAndCaptionsFollowTheLanguage) {
  MakeEditor();
  A("rvActionStyleInspector")->trigger();
  TRVAStyleInspector& inspector = Adapter->StyleInspector();
  ASSERT_TRUE(inspector.isVisible());
  EXPECT_FALSE(inspector.Text().contains(QStringLiteral("bold")));
  Edit->activateWindow();
  Edit->setFocus();
  QTest::keyClick(Edit.get(), Qt::Key_End);
  EXPECT_SOON(inspector.Text().contains(QStringLiteral("bold")));
  QTest::keyClick(Edit.get(), Qt::Key_Home);
  EXPECT_SOON(!inspector.Text().contains(QStringLiteral("bold")));
  // An edit through an action refreshes it as well.
  Edit->Editor().SelectAll();
  A("rvActionFontBold")->trigger();
  EXPECT_SOON(inspector.Text().contains(QStringLiteral("bold")));
  A("rvActionStyleInspector")->trigger();
  EXPECT_FALSE(inspector.isVisible());

  const struct {
    const char* Language;
    const char* Bold;
    const char* Undo;
  } languages[] = {{"German", "Fett", "Rückgängig"}, {"Spanish", "Negrita", "Deshacer"},
                   {"French", "Gras", "Annuler"}, {"English (US)", "Bold", "Undo"}};
  for (const auto& l : languages) {
    Adapter->SetLanguageName(QString::fromUtf8(l.Language));
    EXPECT_EQ(A("rvActionFontBold")->text(), QString::fromUtf8(l.Bold)) << l.Language;
    EXPECT_EQ(A("rvActionUndo")->text(), QString::fromUtf8(l.Undo)) << l.Language;
  }
  EXPECT_EQ(Adapter->Panel().StyleTemplateDisplayName(QStringLiteral("heading 2")), QStringLiteral("heading 2"));
}

}  // namespace

namespace {

// A hyperlink window of the program, answering with a fixed target.
class TStandInHyperlinkEdit : public IXqvCliFormHyperlinkEdit {
 public:
  bool EditHyperlink(bool isFromEditor, bool insertNew, QString& aText, QString& aTarget, QString& aStyleName) override {
    ++Calls;
    EXPECT_TRUE(isFromEditor);
    // Selected text becomes the link as it stands: no new text is typed.
    EXPECT_FALSE(insertNew);
    EXPECT_EQ(aText, "plain");
    aTarget = QStringLiteral("topic-id-7");
    aStyleName = QStringLiteral("Hyperlink");
    return true;
  }
  int Calls = 0;
};

TEST_F(RVActionsGui, DialogCommandsUseTheModulesSettingsAndWindows) {
  MakeEditor();
  TRVAControlPanel& panel = Adapter->Panel();
  // Every dialog still reaches the module's create-form handler first.
  auto moduleHandler = panel.OnCreateForm;
  ASSERT_TRUE(moduleHandler);
  QStringList seen;
  std::function<void(QDialog&)> fill;
  panel.OnCreateForm = [&](TRVAControlPanel& p, QWidget* f) {
    moduleHandler(p, f);
    seen << f->objectName();
    if (auto* d = qobject_cast<QDialog*>(f))
      QTimer::singleShot(0, d, [d, &fill] {
        if (fill) fill(*d);
        if (d->isVisible()) d->accept();
      });
  };

  // Insert table: the project's settings as "DefaultTableProps" gives them
  // (the size of a table is the dialog's, not stored).
  const auto xml = xqv::di::GlobalContainer().Resolve<IXqvCliServiceRichViewXml>();
  TrvActionInsertTable stored;
  stored.CellHPadding = stored.CellVPadding = 5;
  stored.BorderWidth = 2;
  stored.HeadingRowCount = 1;
  TrvActionInsertTable& settings = Core->ActionInsertTable();
  xml->DeserializeActionInsertTable(&settings, xml->SerializeActionInsertTable(&stored));
  fill = [](QDialog& d) {
    EXPECT_EQ(d.findChild<QLineEdit*>("edtCellPadding")->text(), "5");
    EXPECT_EQ(d.findChild<QLineEdit*>("edtBorderWidth")->text(), "2");
    d.findChild<QLineEdit*>("edtRows")->setText("3");
    d.findChild<QLineEdit*>("edtCols")->setText("2");
    d.findChild<QLineEdit*>("edtCellSpacing")->setText("7");
  };
  Edit->Editor().SetCaret(1, 5);
  A("rvActionInsertTable")->trigger();
  EXPECT_EQ(seen, QStringList{"RVAInsertTableDialog"});
  TRVTableItemInfo* t = nullptr;
  TCustomRVData& d = Edit->RichViewEdit().RVData();
  for (int i = 0; i < d.ItemCount() && !t; ++i) t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->ColCount(), 2);
  EXPECT_EQ(t->CellVPadding, 5);
  EXPECT_EQ(t->BorderWidth, 2);
  EXPECT_EQ(t->HeadingRowCount, 1);
  EXPECT_EQ(t->CellHSpacing, 7);
  // The choices are the project's settings now, and what is saved.
  EXPECT_EQ(settings.ColCount, 2);
  TrvActionInsertTable reread;
  xml->DeserializeActionInsertTable(&reread, xml->SerializeActionInsertTable(&settings));
  EXPECT_EQ(reread.CellHSpacing, 7);
  EXPECT_EQ(reread.CellVPadding, 5);
  ASSERT_TRUE(Edit->Undo());

  // Hyperlink: the program's hyperlink window answers once it is registered.
  const auto form = std::make_shared<TStandInHyperlinkEdit>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormHyperlinkEdit>(form);
  seen.clear();
  fill = {};
  Edit->Editor().SetSelectionBounds(0, 1, 0, 6);
  A("rvActionInsertHyperlink")->trigger();
  EXPECT_EQ(form->Calls, 1);
  EXPECT_TRUE(seen.isEmpty());
  EXPECT_EQ(d.GetItemTag(0), "topic-id-7");
  EXPECT_TRUE(Edit->Editor().Style().TextStyles[d.GetItemStyle(0)].Jump);

  // Update styles' dialog: registered with the program, it edits the sheet
  // of the editor it is given and no other.
  const auto styles = xqv::di::GlobalContainer().TryResolve<IXqvRVAStyleTemplatesDialog>();
  ASSERT_TRUE(styles);
  TRVEditWidget temp;
  const int before = Edit->Editor().Style().StyleTemplates.Count();
  fill = [](QDialog& dlg) {
    if (auto* add = dlg.findChild<QPushButton*>("btnAdd")) add->click();
  };
  seen.clear();
  EXPECT_TRUE(styles->EditStyleTemplates(&temp.RichViewEdit()));
  EXPECT_EQ(seen, QStringList{"RVAStyleTemplatesDialog"});
  EXPECT_EQ(temp.Editor().Style().StyleTemplates.Count(), 1);
  EXPECT_EQ(Edit->Editor().Style().StyleTemplates.Count(), before);

  // The font action of the topic tools: without its dialog, a set of one.
  TRVADialogActions* actions = XqvRVADialogActions(*Gui);
  ASSERT_TRUE(actions);
  actions->UserInterface = false;
  actions->ValidProperties = RVProp(rvfiSize);
  actions->Font.SizeDouble = 36;
  Edit->Editor().SelectAll();
  seen.clear();
  A("rvActionFontEx")->trigger();
  EXPECT_TRUE(seen.isEmpty());
  for (int i = 0; i < d.ItemCount(); ++i)
    if (d.GetItemStyle(i) >= 0) EXPECT_EQ(Edit->Editor().Style().TextStyles[d.GetItemStyle(i)].SizeDouble, 36);
}

}  // namespace
