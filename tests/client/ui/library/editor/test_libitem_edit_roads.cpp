// The roads into the library item editor from the rest of the program: the
// general module's insert-into-topic commands place the new item at the
// caret of the topic editor (a counter with the caption and id typed in the
// window), and its create command puts the item under the library's current
// item and moves the library's cursor to it.
#include <QAction>
#include <QTest>

#include "LibItemEditFixture.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "XqvRichViewEdit.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"

using namespace libedittest;

namespace {

class LibItemEditRoads : public TLibItemEditFixture {
 protected:
  void SetUp() override {
    TLibItemEditFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    E = std::make_unique<TXqvRichViewEdit>();
    XqvEditorHelper->SetupEditorProperties(E.get());
    E->resize(400, 300);
    E->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(E.get()));
    // The handler answers through its reference parameter and captures this; the key it returns is
    // kept because TearDown needs it to unsubscribe.
    FSub = Events->OnTopicEditorRvEditorNeeded().Add([this](QObject*& anEditor) { anEditor = E.get(); });
    Topic = XqvTopics->CreateTopic();
    Events->OnUICurrentTopicChanged().Invoke(QString(), Topic);
  }
  void TearDown() override {
    // Unsubscribing comes first: after the reset the handler would hand out a null editor, and
    // once the fixture is gone it would use a dangling pointer.
    Events->OnTopicEditorRvEditorNeeded().Remove(FSub);
    E.reset();
    TLibItemEditFixture::TearDown();
  }
  TCustomRichViewEdit& Edit() { return static_cast<TCustomRichViewEdit&>(E->HostedControl()); }
  // The callback returns true for every item, so the walk doesn't stop at a hit and a later match
  // replaces an earlier one: the result is the last item of type T, or null if there is none.
  template <class T>
  T* Find() {
    T* found = nullptr;
    Edit().RVData().IterateForward([&](TCustomRVData& d, int n) {
      if (auto* t = dynamic_cast<T*>(d.GetItem(n))) found = t;
      return true;
    });
    return found;
  }
  void Trigger(const char* anAction) {
    QAction* a = Gui->Action(QString::fromLatin1(anAction));
    ASSERT_NE(a, nullptr) << anAction;
    // QAction ignores trigger() while it is disabled, so the action is enabled by force and the
    // test doesn't depend on the module having refreshed its state.
    a->setEnabled(true);
    a->trigger();
  }
  std::unique_ptr<TXqvRichViewEdit> E;
  QString Topic;
  quint64 FSub = 0;
};

}  // namespace

TEST_F(LibItemEditRoads, InsertingFromTheTopicPutsTheNewItemAtTheCaret) {
  Run([&] { Trigger("actnInsertVariableOther"); return 0; },
      [](TwinLibItemEdit& w) {
        EXPECT_EQ(w.LibraryItemKind(), 5);
        w.edItemName->setText(QStringLiteral("Release"));
        w.edVariableValue->setText(QStringLiteral("10.2"));
      });
  auto* variable = Find<TXqvRVItemLibVariable>();
  ASSERT_NE(variable, nullptr);
  // The item in the topic carries a library id. Matching it with the editor's id shows that it is
  // the item just made, and the value is then read from the library through that id.
  EXPECT_EQ(variable->LibItemId(), Editor->GetLibraryItemId());
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(variable->LibItemId()), QStringLiteral("10.2"));

  Run([&] { Trigger("actnInsertCounterOther"); return 0; },
      [](TwinLibItemEdit& w) {
        EXPECT_TRUE(w.InsertedInEditor());
        w.edItemName->setText(QStringLiteral("Tables"));
        w.edCounterFormatWithCaption->setText(QStringLiteral("Table {n}: {caption}"));
        w.edCounterCaption->setText(QStringLiteral("Prices"));
        w.edCounterId->setText(QStringLiteral("tbl-prices"));
      });
  auto* counter = Find<TXqvRVItemLibCounter>();
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->LibItemId(), Editor->GetLibraryItemId());
  EXPECT_EQ(counter->Caption(), QStringLiteral("Prices"));
  EXPECT_EQ(counter->IdCustom, QStringLiteral("tbl-prices"));

  // Cancelled: nothing goes into the topic.
  const int items = Edit().RVData().ItemCount();
  Run([&] { Trigger("actnInsertVariableOther"); return 0; }, nullptr, 0, true);
  EXPECT_EQ(Edit().RVData().ItemCount(), items);
}

TEST_F(LibItemEditRoads, CreatingFromTheLibraryPutsTheItemInTheCurrentFolder) {
  const QString folder = Item(QStringLiteral("Shared texts"), 8);
  TXqvMemDataTable* library = nullptr;
  Events->OnDataTableNeeded().Invoke(QStringLiteral("libraryitems"), true, library);
  // Locate moves the cursor of the shared table, and that position is what the command takes as
  // the parent. The null check guards against an event that nobody answered.
  ASSERT_TRUE(library && library->Locate(QStringLiteral("idlibraryitems"), {folder}));
  Run([&] { Trigger("actnLibraryAddFolder"); return 0; },
      [](TwinLibItemEdit& w) { w.edItemName->setText(QStringLiteral("Inner")); });
  const QString inner = Editor->GetLibraryItemId();
  EXPECT_EQ(XqvLibraryItems->GetItemParent(inner), folder);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(inner), 8);
  // The library follows the new item.
  EXPECT_EQ(library->AsString(QStringLiteral("idlibraryitems")), inner);
}

namespace {
class LibItemEditRealFrames : public TLibItemEditFixture {
 protected:
  void SetUp() override {
    // Has to come before the base SetUp, so that the flag already holds its value while the base
    // builds the window.
    FStandInFrames = false;
    TLibItemEditFixture::SetUp();
  }
};
}  // namespace

TEST_F(LibItemEditRealFrames, RawCodeIsEditedInTheProgramsFrameAndEmptyCodeIsRefused) {
  auto frame = xqv::di::GlobalContainer().Resolve<IXqvCliFrameLibItemEditorRawCode>();
  ASSERT_EQ(RawCode, nullptr);  // not the stand-in
  auto* widget = qobject_cast<QWidget*>(frame->GetFrameObject());
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->parentWidget(), W->tabRawCode);
  // Three empty texts are no code.
  Dialogs->Then(Answer(mrOk));
  // Only the name is filled in, so the refusal can come from nothing but the empty code.
  Run([&] { return Editor->InsertHtmlCode(Root, false); },
      [](TwinLibItemEdit& w) { w.edItemName->setText(QStringLiteral("Footer code")); });
  EXPECT_TRUE(Refused);
  EXPECT_EQ(Messages().last(), QStringLiteral("The HTML code value can't be empty. Please specify an HTML code."));
  // Older raw code (all HTML) opens in the frame and is stored back in the
  // structured form.
  const QString old = Item(QStringLiteral("Old code"), 6);
  XqvLibraryItems->SetItemContentFromText(old, QStringLiteral("<hr/>"));
  // OK is pressed without any edit, so the wrapper found in the stored text comes from opening and
  // saving alone.
  EXPECT_EQ(Run([&] { return Editor->EditLibraryItem(old); }, nullptr), mrOk);
  const QString stored = XqvLibraryItems->GetItemContentAsText(old);
  EXPECT_TRUE(stored.contains(QStringLiteral("<RawCodeContent"))) << stored.toStdString();
  EXPECT_TRUE(stored.contains(QStringLiteral("<hr/>"))) << stored.toStdString();
}
