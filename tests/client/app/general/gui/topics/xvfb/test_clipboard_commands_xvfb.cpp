// The general module's clipboard commands on an X server of the test's own,
// with the display's real clipboard: topics copied from the table of
// contents and pasted in a second instance, the enabling by the focused
// control and the clipboard's types, Copy as Markdown with an embedded
// picture, Cut in a read-only view, and the library tree's copy handed to
// the clipboard handler.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QTimer>
#include <QImageWriter>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTest>

#include "../TopicCommandsRig.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.Services.Clipboard.Handler.Intf.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.Services.Clipboard.h"
#include "XqvRichViewEdit.h"
#include "XqvTestSupport.h"
#include "XqvWidgetTests.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

using topictest::TRig;

QByteArray Png(int aWidth, int aHeight) {
  QImage image(aWidth, aHeight, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "PNG").write(image);
  return buffer.data();
}

class THandler : public TXqvService, public IXqvCliServiceClipboardHandler {
 public:
  QList<bool> Copies;  // aCut of each call
  bool CopyLibraryItems(const QStringList&) override { return false; }
  void CopySelectedLibraryItems(bool aCut) override { Copies << aCut; }
  bool CanPaste() override { return false; }
  void Paste() override {}
};

class ClipboardCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
  }
  void TearDown() override {
    Widgets.clear();
    Rig.reset();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  // The rig over a copy of the sample; aBeforeGui registers what the
  // commands should find in the container.
  void Start(const std::function<void()>& aBeforeGui = {}) {
    Rig = std::make_unique<TRig>();
    if (aBeforeGui) {
      aBeforeGui();
      Rig->MakeGui();
    }
    Project = topictest::CopySample(FDir.file(QStringLiteral("sample")));
    ASSERT_FALSE(Project.isEmpty()) << "the sample project is not built";
    ASSERT_FALSE(XqvProjects->OpenProject(Project, false).isEmpty());
    Rig->ShowTree();
  }
  // Shows aWidget in a window of its own and gives it the focus.
  void Focus(QWidget* aWidget) {
    QWidget* w = aWidget->window();
    if (!w->isVisible()) {
      w->resize(400, 300);
      w->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    w->activateWindow();
    aWidget->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == aWidget; }, 5000));
  }
  QWidget* Own(QWidget* aWidget) {
    Widgets.emplace_back(aWidget);
    return aWidget;
  }
  static QString Id(const QString& aCaption) {
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(true))
      if (t.Caption == aCaption) return t.Id;
    return {};
  }
  // The tree's focus and selection on a topic, which is also the current one.
  void SelectInTree(const QString& anId) {
    Rig->SetCurrentTopic(anId);
    const QModelIndex node = Rig->Toc.Tree.FindById(anId);
    ASSERT_TRUE(node.isValid());
    Rig->Toc.Tree.SetFocusedSourceIndex(node);
    Rig->Toc.Tree.SelectSourceIndex(node);
  }
  static xqvtest::ProcessResult Xclip(const QStringList& anArgs, const QByteArray& anInput = {}) {
    return xqvtest::runProcess(QStringLiteral("xclip"), QStringList{QStringLiteral("-selection"),
                                                                    QStringLiteral("clipboard")} + anArgs,
                               anInput, 20000, {}, true);
  }
  // xclip keeps serving what it put on the clipboard; Qt sees it once the
  // owner changed.
  static void XclipPut(const char* aType, const QByteArray& aBytes) {
    QProcess* p = new QProcess(qApp);
    p->start(QStringLiteral("xclip"),
             {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), QString::fromLatin1(aType),
              QStringLiteral("-i")});
    ASSERT_TRUE(p->waitForStarted(5000));
    p->write(aBytes);
    p->closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const QMimeData* d = QGuiApplication::clipboard()->mimeData();
          // Qt shows X's text type as text.
          if (qstrcmp(aType, "UTF8_STRING") == 0) return d && d->hasText() && d->text() == QString::fromUtf8(aBytes);
          return d && d->hasFormat(QString::fromLatin1(aType));
        },
        10000))
        << aType;
  }

  xqvtest::TempDir FConfig, FDir;
  QByteArray FPreviousConfig;
  std::unique_ptr<TRig> Rig;
  std::vector<std::unique_ptr<QWidget>> Widgets;
  QString Project;
};

}  // namespace

TEST_F(ClipboardCommands, TopicsCopiedHereArePastedInASecondInstance) {
  XQV_REQUIRE_TOOL(QStringLiteral("xclip"));
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  Start();
  Focus(&Rig->Toc.Tree);
  // The project topic is not copied.
  SelectInTree(XQV_PROJECT_TOPIC_ID);
  EXPECT_FALSE(Rig->Enabled("actnCopy"));
  EXPECT_FALSE(Rig->Enabled("actnCut"));
  // An ordinary topic with its four children.
  SelectInTree(Id(QStringLiteral("Getting started")));
  ASSERT_TRUE(Rig->Run("actnCopy"));
  const auto targets = Xclip({QStringLiteral("-t"), QStringLiteral("TARGETS"), QStringLiteral("-o")});
  EXPECT_TRUE(targets.out.contains(cXqvMimeTopic)) << targets.out.constData();

  const QString other = FDir.file(QStringLiteral("other.xqv"));
  const auto pasted = xqvtest::runProcess(xqvtest::binDir() + QStringLiteral("/xqv_topic_paste_instance"), {other},
                                          {}, 60000, {}, true);
  ASSERT_EQ(pasted.exitCode, 0) << pasted.out.constData() << pasted.err.constData();
  EXPECT_TRUE(pasted.out.contains("PASTED"));
  const auto rows = xqvtest::runProcess(
      QStringLiteral("sqlite3"),
      {other, QStringLiteral("select p.caption || ':' || count(c.idtopics) from topics p left join topics c on "
                             "c.idparent = p.idtopics where p.caption in ('Getting started', 'Installing') "
                             "group by p.idtopics order by p.caption")});
  EXPECT_EQ(QString::fromUtf8(rows.out).trimmed(), QStringLiteral("Getting started:4\nInstalling:1")) << rows.err.constData();
}

TEST_F(ClipboardCommands, PasteEnablingFollowsTheFocusedControlAndTheTypes) {
  XQV_REQUIRE_TOOL(QStringLiteral("xclip"));
  Start();
  auto* edit = static_cast<QLineEdit*>(Own(new QLineEdit));
  // The topic type alone enables Paste in the table of contents.
  XclipPut(cXqvMimeTopic, "not read here");
  Focus(&Rig->Toc.Tree);
  SelectInTree(Id(QStringLiteral("Welcome")));
  EXPECT_TRUE(Rig->Enabled("actnPaste"));
  // Only a picture: a line edit cannot paste it.
  XclipPut("image/png", Png(4, 4));
  Focus(edit);
  EXPECT_FALSE(Rig->Enabled("actnPaste"));
  Focus(&Rig->Toc.Tree);
  EXPECT_FALSE(Rig->Enabled("actnPaste"));
  // Text it can; and its own copy and cut go through the commands.
  XclipPut("UTF8_STRING", "pasted words");
  Focus(edit);
  EXPECT_TRUE(Rig->Enabled("actnPaste"));
  ASSERT_TRUE(Rig->Run("actnPaste"));
  EXPECT_EQ(edit->text(), QStringLiteral("pasted words"));
  EXPECT_FALSE(Rig->Enabled("actnCopy"));
  edit->setSelection(0, 6);
  ASSERT_TRUE(Rig->Run("actnCut"));
  EXPECT_EQ(edit->text(), QStringLiteral(" words"));
  const auto out = Xclip({QStringLiteral("-o")});
  EXPECT_EQ(out.out, QByteArray("pasted"));
}

TEST_F(ClipboardCommands, CopyAsMarkdownEmbedsThePictureAndCutLeavesAViewAlone) {
  XQV_REQUIRE_TOOL(QStringLiteral("xclip"));
  XQV_REQUIRE_TOOL(QStringLiteral("file"));
  XQV_REQUIRE_TOOL(QStringLiteral("base64"));
  Start();
  auto* view = static_cast<TXqvRichViewEdit*>(Own(new TXqvRichViewEdit));
  XqvEditorHelper->SetupEditorProperties(view);
  TCustomRVData& doc = view->RichViewEdit().RVData();
  doc.Clear();
  doc.AddNL(QStringLiteral("Before the picture "), 0, 0);
  auto picture = std::make_unique<TXqvRVGraphicItemInfo>(Png(12, 9), QStringLiteral("png"), TRVVAlign::rvvaBaseline);
  picture->ParaNo = -1;
  doc.AddItem(QString(), std::move(picture));
  doc.AddNL(QStringLiteral(" after."), 0, -1);
  view->Format();
  Focus(view);
  EXPECT_FALSE(Rig->Enabled("actnCopyMarkdown"));
  view->SelectAll();
  const TRVMarkdownSaveOptions options = view->RichViewEdit().MarkdownProperties().SaveOptions;
  ASSERT_TRUE(Rig->Run("actnCopyMarkdown"));
  EXPECT_EQ(view->RichViewEdit().MarkdownProperties().SaveOptions, options);
  const QString text = QString::fromUtf8(Xclip({QStringLiteral("-o")}).out);
  EXPECT_TRUE(text.contains(QStringLiteral("Before the picture"))) << text.toStdString();
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)")).match(text);
  ASSERT_TRUE(m.hasMatch()) << text.toStdString();
  const auto decoded = xqvtest::runProcess(QStringLiteral("base64"), {QStringLiteral("-d")}, m.captured(1).toLatin1());
  const auto kind = xqvtest::runProcess(QStringLiteral("file"), {QStringLiteral("-")}, decoded.out);
  EXPECT_TRUE(kind.out.contains("PNG image data")) << kind.out.constData();

  // Paste special shows the rich-text dialogs' choice of formats.
  XclipPut("UTF8_STRING", "special");
  int offered = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++offered;
      d->reject();
    }
  });
  answer.start(20);
  EXPECT_TRUE(Rig->Enabled("actnPasteSpecial"));
  ASSERT_TRUE(Rig->Run("actnPasteSpecial"));
  answer.stop();
  EXPECT_EQ(offered, 1);

  // A read-only view: Copy and Cut are offered, Cut changes nothing. The
  // closed dialog may hand the focus back late on a loaded display.
  Focus(view);
  view->RichViewEdit().ReadOnly() = true;
  XclipPut("UTF8_STRING", "before");
  const QByteArray content = view->Editor().SaveRVF(false, rvfoSaveBinary);
  EXPECT_TRUE(Rig->Enabled("actnCut"));
  EXPECT_FALSE(Rig->Enabled("actnPaste"));
  ASSERT_TRUE(Rig->Run("actnCut"));
  EXPECT_EQ(view->Editor().SaveRVF(false, rvfoSaveBinary), content);
  EXPECT_EQ(Xclip({QStringLiteral("-o")}).out, QByteArray("before"));
  // Its Copy copies the selection.
  ASSERT_TRUE(Rig->Run("actnCopy"));
  EXPECT_TRUE(Xclip({QStringLiteral("-o")}).out.startsWith("Before the picture"));
}

TEST_F(ClipboardCommands, TheLibraryTreeHandsItsSelectionToTheClipboardHandler) {
  auto handler = std::make_shared<THandler>();
  Start([&] { xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceClipboardHandler>(handler); });
  // A stand-in library tree with one node, the current library item a
  // picture of the sample.
  auto* tree = static_cast<TXqvTreeList*>(Own(new TXqvTreeList));
  QStandardItemModel model;
  model.appendRow(new QStandardItem(QStringLiteral("Logo")));
  tree->SetSourceModel(&model);
  Rig->Answer(uiTreeLibrary, tree);
  TXqvMemDataTable* items = Rig->Data->DoGetTable_UI(QStringLiteral("libraryitems"));
  QString logo;
  for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({}))
    if (i.Caption == QLatin1String("Logo")) logo = i.Id;
  ASSERT_TRUE(items->Locate(QStringLiteral("idlibraryitems"), {logo}));
  Focus(tree);
  EXPECT_FALSE(Rig->Enabled("actnCopy"));  // nothing selected
  tree->SelectSourceIndex(model.index(0, 0));
  ASSERT_TRUE(Rig->Run("actnCopy"));
  ASSERT_TRUE(Rig->Run("actnCut"));
  EXPECT_EQ(handler->Copies, (QList<bool>{false, true}));
  // The root item is not copied.
  ASSERT_TRUE(items->Locate(QStringLiteral("idlibraryitems"), {XQV_ROOT_LIBRARY_ITEM_ID}));
  EXPECT_FALSE(Rig->Enabled("actnCopy"));
  tree->SetSourceModel(nullptr);
}
