// The insert-hyperlink command of an editor opens the program's hyperlink
// dialog; a topic is chosen with a click, the text typed, Enter pressed, and
// the link is in the document.
#include <gtest/gtest.h>

#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "Xqv.Cli.Forms.Hyperlink.Edit.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Types.Tree.Entities.h"
#include "XqvProgramFixture.h"
#include "XqvWidgetTests.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.RVActions.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"

namespace {

class HyperlinkXvfb : public xqvtest::TProgramFixture {
 protected:
  void BeforeDataConnection() override {
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    XqvRegisterRichViewItemClasses();
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
  }
  void AfterDataConnection() override {
    Gui.reset();
    Core.reset();
    modGeneral = nullptr;
  }
  void TearDown() override {
    Events->OnUIControlNeeded().Remove(FAnswer);
    Toc.SetSourceModel(nullptr);
    Edit.reset();
    TProgramFixture::TearDown();
  }
  void SetUp() override {
    TProgramFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    QStringList ids;
    XqvTopics->CreateMultipleTopics({QStringLiteral("Target topic")}, XQV_PROJECT_TOPIC_ID, &ids);
    ASSERT_EQ(ids.size(), 1);
    Target = ids[0];
    Model.setColumnCount(11);
    const auto row = [&](const QString& anId, const QString& aCaption) {
      QList<QStandardItem*> cells;
      for (int i = 0; i < 11; ++i) cells << new QStandardItem(QStringLiteral("-1"));
      cells[0]->setText(anId);
      cells[4]->setText(aCaption);
      return cells;
    };
    QList<QStandardItem*> project = row(XQV_PROJECT_TOPIC_ID, QStringLiteral("Project"));
    Model.appendRow(project);
    project[0]->appendRow(row(Target, QStringLiteral("Target topic")));
    Toc.SetSourceModel(&Model);
    FAnswer = Events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anObject) {
      if (aType == uiTreeToc) anObject.ObjectInstance = &Toc;
    });

    Edit = std::make_unique<TRVEditWidget>();
    XqvEditorHelper->SetupEditorProperties(&Edit->RichViewEdit());
    TCustomRVData& d = Edit->RichViewEdit().RVData();
    d.Clear();
    d.AddNL(QStringLiteral("Before "), 0, 0);
    Edit->Editor().ClearUndo();
    Edit->Editor().SetCaret(0, 8);
    Edit->addActions(Gui->actnList().Actions());
    Edit->resize(500, 240);
    Edit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Edit.get()));
    Edit->activateWindow();
    Edit->setFocus();
    Edit->Format();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Gui->RVAControlPanel()->GetDefaultControl() == &Edit->RichViewEdit(); },
                                5000));
    Gui->UpdateActions();
  }

  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  std::unique_ptr<TRVEditWidget> Edit;
  TXqvTreeList Toc;
  QStandardItemModel Model;
  QString Target;

 private:
  int FAnswer = 0;
};

TEST_F(HyperlinkXvfb, TheInsertHyperlinkCommandOpensTheDialogAndTheLinkLands) {
  QAction* command = Gui->Action(QStringLiteral("rvActionInsertHyperlink"));
  ASSERT_TRUE(command);
  ASSERT_TRUE(command->isEnabled());
  const auto dialog =
      std::dynamic_pointer_cast<TwinHyperlink>(xqv::di::GlobalContainer().Resolve<IXqvCliFormHyperlinkEdit>());
  ASSERT_TRUE(dialog);
  bool answered = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != dialog.get()) return;
    timer.stop();
    answered = true;
    TwinHyperlink& d = *dialog;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), "Insert hyperlink");
    // A click on the topic: the displayed text follows it.
    const QModelIndex node = d.tvTopicLink->FindProxy()->mapFromSource(d.tvTopicLink->FindById(Target));
    const QRect rect = d.tvTopicLink->visualRect(node);
    ASSERT_TRUE(rect.isValid());
    ASSERT_TRUE(xqvtest::XdoClick(d.tvTopicLink->viewport()->mapToGlobal(rect.center())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.edDisplayedText->text() == "Target topic"; }, 5000));
    // The author types a text of their own, then Enter.
    ASSERT_TRUE(xqvtest::XdoClickWidget(d.edDisplayedText));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.edDisplayedText->hasFocus(); }, 5000));
    ASSERT_TRUE(xqvtest::XdoKey(&d, QStringLiteral("ctrl+a")));
    ASSERT_TRUE(xqvtest::XdoType(&d, QStringLiteral("See the target")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.edDisplayedText->text() == "See the target"; }, 5000));
    ASSERT_TRUE(xqvtest::XdoKey(&d, QStringLiteral("Return")));
  });
  timer.start();
  command->trigger();
  EXPECT_TRUE(answered);
  EXPECT_FALSE(dialog->isVisible());

  TCustomRVData& doc = Edit->RichViewEdit().RVData();
  const TRVStyle& st = Edit->Editor().Style();
  int link = -1;
  for (int i = 0; i < doc.ItemCount(); ++i)
    if (doc.GetItemStyle(i) >= 0 && st.TextStyles[doc.GetItemStyle(i)].Jump) link = i;
  ASSERT_GE(link, 0) << "no link in the document";
  EXPECT_EQ(doc.GetItemText(link), "See the target");
  const TXqvHyperlinkInfo info = XqvEditorHelper->GetHyperlinkInfoFromString(doc.GetItemTag(link));
  EXPECT_EQ(info.Kind, TXqvHyperlinkKind::xlkTopic);
  EXPECT_EQ(info.Param1, Target);
  EXPECT_TRUE(info.Param2.isEmpty());
  EXPECT_EQ(doc.GetItemText(0), "Before ");
}

}  // namespace
