// The keywords panel in the real main window on an X server of the test's
// own, over a copy of the sample project: the panel in the light and the
// dark skin and the keyword association dialog against goldens; xdotool
// clicks a keyword's mark, drags a keyword onto another, renames one with F2
// and typing, double-clicks a keyword and, in the dialog, clicks two topics'
// marks and OK. After the save sqlite3 reads the new association rows, the
// new parent and the caption.
#include <QPushButton>

#include "../KeywordsFixture.h"
#include "Xqv.Cli.Forms.KeywordAssociation.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Services.Settings.h"
#include "XqvWidgetTests.h"
#include "w_Cli_Main.h"

namespace {

using xqvtest::GrabWindow;
using xqvtest::MatchesGolden;

QString Golden(const QString& aName) { return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png"); }

// xdotool with its arguments, the events handled afterwards.
bool Xdo(const QStringList& anArgs) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("xdotool"), anArgs, {}, 20000);
  QTest::qWait(150);
  if (r.exitCode != 0) ADD_FAILURE() << "xdotool " << anArgs.join(QLatin1Char(' ')).toStdString() << ": " << r.err.constData();
  return r.exitCode == 0;
}
QStringList MoveTo(const QPoint& aGlobal) {
  return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(aGlobal.x()), QString::number(aGlobal.y())};
}

class KeywordsXvfb : public KeywordsFixture {
 protected:
  bool OwnWindow() const override { return false; }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (XqvProjects) XqvProjects->CloseProject();
    Win.reset();
    KeywordsFixture::TearDown();
  }
  // The main window with the panel docked and shown, the sample copy open
  // and "Formatting text" the current topic.
  void Start(bool isDark) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    if (isDark)
      xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>()->SetSettingValue(
          QStringLiteral("General"), QStringLiteral("Skin"), QStringLiteral("Office2019Black"));
    Win = std::make_unique<TwinMain>(*Gui);
    TXqvCliInit::RunAfterCreateProcedures();
    Frame = dynamic_cast<TfrmKeywords*>(xqv::di::GlobalContainer().Resolve<IXqvCliFrameKeywordsPanel>().get());
    ASSERT_NE(Frame, nullptr);
    Tree = Frame->tvKeywords;
    ASSERT_FALSE(OpenSampleCopy().isEmpty());
    MakeToc();
    // Embedded into the auto-hidden panel, the frame is no window of its own.
    ASSERT_TRUE(Win->pnlKeywords()->IsAutoHidden());
    ASSERT_FALSE(Frame->isWindow());
    Win->dockManager()->SetAutoHide(Win->pnlKeywords(), false);
    Win->dockManager()->SetPanelVisible(Win->pnlKeywords(), true);
    Win->pnlKeywords()->raise();
    ASSERT_EQ(Frame->window(), Win.get());
    Win->move(0, 0);
    Win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Win.get()));
    Tree->expandAll();
    // The main window follows the current topic and has the panel follow it.
    const QString topic = TopicId(QStringLiteral("Formatting text"));
    ASSERT_TRUE(XqvUI->SetCurrentTopic(topic));
    Events->OnUICurrentTopicChanged().Invoke(QString(), topic);
    QApplication::processEvents();
    ASSERT_EQ(Image(KeywordId(QStringLiteral("Formatting"))), 2);
    FocusKeyword(XQV_PROJECT_KEYWORD_ID);
    QTest::qWait(200);
  }
  QImage PanelShot() {
    const QImage window = GrabWindow(Win.get());
    return window.copy(QRect(Frame->mapTo(Win.get(), QPoint(0, 0)), Frame->size()));
  }
  QPoint CaptionAt(const QString& aKeywordId) const {
    const QRect r = Tree->visualRect(Tree->FindProxy()->mapFromSource(Frame->NodeOf(aKeywordId)));
    return Tree->viewport()->mapToGlobal(QPoint(r.left() + 40, r.center().y()));
  }

  std::unique_ptr<TwinMain> Win;
};

TEST_F(KeywordsXvfb, PanelAndDialogWithRealInput) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  ASSERT_NO_FATAL_FAILURE(Start(false));
  EXPECT_TRUE(MatchesGolden(PanelShot(), Golden(QStringLiteral("keywords-panel-light"))));
  const QString tables = KeywordId(QStringLiteral("Tables"));
  const QString project = KeywordId(QStringLiteral("Project"));
  const QString library = KeywordId(QStringLiteral("Library"));

  // A click on the mark of Tables associates it with the current topic.
  const QRect mark = Tree->SourceImageRect(Frame->NodeOf(tables));
  ASSERT_FALSE(mark.isEmpty());
  ASSERT_TRUE(Xdo(MoveTo(Tree->viewport()->mapToGlobal(mark.center())) << QStringLiteral("click") << QStringLiteral("1")));
  EXPECT_EQ(Image(tables), 2);

  // Tables dragged onto Project becomes its child.
  ASSERT_TRUE(xqvtest::XdoDragAsync(CaptionAt(tables), CaptionAt(project)));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(tables), project);

  // F2 and typing rename Library.
  ASSERT_TRUE(Xdo(MoveTo(CaptionAt(library)) << QStringLiteral("click") << QStringLiteral("1")));
  ASSERT_EQ(XqvUI->GetCurrentKeyword(), library);
  ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("F2")}));
  ASSERT_TRUE(Tree->IsEditing());
  ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a"),
                   QStringLiteral("M"), QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("i"),
                   QStringLiteral("a"), QStringLiteral("Return")}));
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(library), QStringLiteral("Media"));

  // A double click on Formatting opens its dialog; two marks and OK.
  bool shown = false;
  WhenDialogShows([&](TwinKeywordAssociation& aDialog) {
    TwinKeywordAssociation* d = &aDialog;
    d->move(100, 100);
    QTest::qWait(200);
    EXPECT_TRUE(MatchesGolden(GrabWindow(d), Golden(QStringLiteral("keyword-association"))));
    for (const char* topic : {"Tables", "Pictures"}) {
      const QRect r = d->tvTopicLink->SourceImageRect(d->TreeNodeOf(d->NodeOf(TopicId(QString::fromUtf8(topic)))));
      EXPECT_FALSE(r.isEmpty()) << topic;
      Xdo(MoveTo(d->tvTopicLink->viewport()->mapToGlobal(r.center())) << QStringLiteral("click") << QStringLiteral("1"));
    }
    EXPECT_EQ(d->AssociatedCount(), 4);
    Xdo(MoveTo(d->btnOk->mapToGlobal(d->btnOk->rect().center())) << QStringLiteral("click") << QStringLiteral("1"));
  }, &shown);
  ASSERT_TRUE(Xdo(MoveTo(CaptionAt(KeywordId(QStringLiteral("Formatting")))) << QStringLiteral("click")
                  << QStringLiteral("--repeat") << QStringLiteral("2") << QStringLiteral("--delay")
                  << QStringLiteral("80") << QStringLiteral("1")));
  for (int i = 0; i < 100 && (QApplication::activeModalWidget() || !shown); ++i) QTest::qWait(50);
  EXPECT_TRUE(shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  SaveAndClose();
  QStringList added = Lines(StoredAssociations());
  for (const QString& row : Lines(AssociationsBefore)) added.removeOne(row);
  added.sort();
  // (The renamed keyword's row reads under its new caption.)
  EXPECT_EQ(added, (QStringList{QStringLiteral("Formatting text|Tables"), QStringLiteral("Pictures|Formatting"),
                                QStringLiteral("Tables|Formatting"), QStringLiteral("The library|Media")}));
  EXPECT_EQ(Sql(QStringLiteral("SELECT p.caption FROM keywords k JOIN keywords p ON p.idkeywords = k.idparent WHERE "
                               "k.caption = 'Tables'")),
            QStringLiteral("Project"));
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM keywords WHERE caption = 'Media'")), QStringLiteral("1"));
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM keywords WHERE caption = 'Library'")), QStringLiteral("0"));
}

TEST_F(KeywordsXvfb, PanelInTheDarkSkin) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  ASSERT_TRUE(Win->IsDarkSkin());
  // The marks' pictures carry the dark colours.
  const QString unchecked = Gui->ilKeywordIcons()->GetSvgText(1).toLower();
  const QString checked = Gui->ilKeywordIcons()->GetSvgText(2).toLower();
  EXPECT_TRUE(unchecked.contains(QLatin1String("#323232")) && unchecked.contains(QLatin1String("#666666")));
  EXPECT_FALSE(unchecked.contains(QLatin1String("#ffffff")) || unchecked.contains(QLatin1String("#ababab")));
  EXPECT_TRUE(checked.contains(QLatin1String("#aeaeae")));
  EXPECT_FALSE(checked.contains(QLatin1String("#898989")));
  EXPECT_TRUE(MatchesGolden(PanelShot(), Golden(QStringLiteral("keywords-panel-dark"))));
}

}  // namespace
