// The reference editor offscreen: inserting a topic reference with the
// preset formats, editing one in place (in a table cell too), the topic
// picker, and what OK refuses.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DialogsFixture.h"
#include "Xqv.Cli.Forms.Editor.Reference.h"
#include "Xqv.Cli.RVItem.References.h"

using namespace dialogstest;

namespace {

// Takes the place of the real topic picker: it opens no window, records the topic id each call
// asks to start on, and returns the prepared Answer at once. Answer stays in force until a test
// assigns another, so repeated calls give the same topic.
class TStandInPicker : public IXqvCliFormTopicsSelect {
 public:
  TXqvSelectTopicReturnValue SelectTopic(const QString& aInitialTopicId) override {
    Initial << aInitialTopicId;
    return Answer;
  }
  QStringList Initial;
  TXqvSelectTopicReturnValue Answer;
};

class ReferenceEditor : public TDialogsFixture {
 protected:
  void SetUp() override {
    TDialogsFixture::SetUp();
    Picker = std::make_shared<TStandInPicker>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormTopicsSelect>(Picker);
  }
  std::shared_ptr<TwinEditorReference> Dialog() {
    // The cast to the concrete class gives the tests its widgets and slots; it yields null if the
    // container resolves to another implementation.
    return std::dynamic_pointer_cast<TwinEditorReference>(
        xqv::di::GlobalContainer().Resolve<IXqvCliFormReferenceEditor>());
  }
  static TXqvRVTopicReferenceItem* ReferenceIn(TCustomRVData& aData) {
    TXqvRVTopicReferenceItem* found = nullptr;
    // The callback returns true to go on and false to stop. Each visit overwrites found, so the
    // walk has to end on the first match or a later item would reset it to null. The walk also
    // enters table cells, which is how the nested reference is found.
    aData.IterateForward([&](TCustomRVData& d, int i) {
      found = dynamic_cast<TXqvRVTopicReferenceItem*>(d.GetItem(i));
      return !found;
    });
    return found;
  }
  static QString Label(TwinEditorReference& d) { return d.lblReferencedTopic->accessibleName(); }
  std::shared_ptr<TStandInPicker> Picker;
};

TEST_F(ReferenceEditor, InsertsAReferenceWithThePresetFormats) {
  // The insert command asks through this event which editor to act on. The handler captures the
  // fixture, so it is removed by its id as soon as the command has run.
  const int id = Events->OnTopicEditorRvEditorNeeded().Add([this](QObject*& anEditor) { anEditor = E.get(); });
  Picker->Answer = {BetaOne, QStringLiteral("Beta one"), {QStringLiteral("Beta"), QStringLiteral("Beta one")}};
  auto d = Dialog();
  // The steps are handed over before the command is triggered, because the trigger returns only
  // after the modal dialog has closed.
  WhenShown(d.get(), [&] {
    EXPECT_EQ(d->windowTitle(), "Reference Editor");
    EXPECT_EQ(Label(*d), "Click to set default topic...");
    EXPECT_EQ(d->edFormatHtml->text(), "See: \"%topic_title%\"");
    EXPECT_EQ(d->edFormatReport->text(), "See: \"%topic_title%\" p.%topic_page_nb%");
    // OK without a topic, then without a format, is refused.
    Dialogs->Then({.Result = mrOk}).Then({.Result = mrOk});
    d->btnOK->click();
    EXPECT_EQ(Dialogs->Last().Text, "The selected topic is invalid. Please choose a valid referenced topic.");
    // The picker's Answer supplies both texts: its path, joined with the arrow sign, becomes the
    // label, and its title becomes the tooltip.
    d->lblReferencedTopicClick();
    EXPECT_EQ(Label(*d), "Beta \u203A Beta one");
    EXPECT_EQ(d->lblReferencedTopic->toolTip(), "Beta one");
    // Kept so the preset can be put back after the refusal; the last OK then passes and the item
    // gets the unchanged format.
    const QString html = d->edFormatHtml->text();
    d->edFormatHtml->clear();
    d->btnOK->click();
    EXPECT_EQ(Dialogs->Last().Text,
              "Reference formats are required for both HTML and Report documentation. Please enter both formats.");
    EXPECT_TRUE(d->isVisible());
    d->edFormatHtml->setText(html);
    d->btnOK->click();
  });
  Edit().Editor().SetCaret(0, 3);
  // The action states are refreshed first, since a disabled QAction ignores trigger().
  Gui->UpdateActions();
  Gui->Action(QStringLiteral("actnInsertReference"))->trigger();
  Events->OnTopicEditorRvEditorNeeded().Remove(id);
  TXqvRVTopicReferenceItem* item = ReferenceIn(Doc());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->ReferencedTopicId(), BetaOne);
  EXPECT_EQ(item->FormatText_Html, "See: \"%topic_title%\"");
  EXPECT_EQ(item->FormatText_Report, "See: \"%topic_title%\" p.%topic_page_nb%");
  // One entry holding an empty string: the picker was opened once, and a new reference has no
  // topic to start on.
  EXPECT_EQ(Picker->Initial, QStringList{QString()});
  EXPECT_TRUE(Edit().Editor().CanUndo()) << "the insertion is undoable";

  // Cancel inserts nothing.
  const int count = Doc().ItemCount();
  WhenShown(d.get(), [&] { d->btnCancel->click(); });
  EXPECT_EQ(d->InsertNewReferenceItem(&Edit()), mrCancel);
  EXPECT_EQ(Doc().ItemCount(), count);
}

TEST_F(ReferenceEditor, EditsAnItemInPlaceInsideATableCell) {
  QStringList ids;
  // The new topic sits below BetaOne, which gives the dialog a three-level path to show.
  XqvTopics->CreateMultipleTopics({QStringLiteral("Deep")}, BetaOne, &ids);
  ASSERT_EQ(ids.size(), 1);
  auto table = std::make_unique<TRVTableItemInfo>(1, 1);
  TRVTableCellData* cell = table->Cell(0, 0);
  cell->Clear();
  auto ref = std::make_unique<TXqvRVTopicReferenceItem>(0, QString());
  ref->FormatText_Html = QStringLiteral("H %topic_title%");
  ref->FormatText_Report = QStringLiteral("R %topic_title%");
  ref->SetReferencedTopicId(ids[0]);
  // Ownership moves to the cell here and ref becomes null, so the item is looked up again through
  // the document below.
  cell->AddItem(QString(), std::move(ref));
  Doc().AddItem(QString(), std::move(table));
  E->Format();
  // Cleared after the setup so that the later checks on Modified reflect only what the dialog
  // does.
  Edit().Editor().Modified = false;
  TXqvRVTopicReferenceItem* item = ReferenceIn(Doc());
  ASSERT_TRUE(item);

  auto d = Dialog();
  // Cancel after changes leaves the item as it was.
  WhenShown(d.get(), [&] {
    EXPECT_EQ(Label(*d), "Beta \u203A Beta one \u203A Deep");
    EXPECT_EQ(d->edFormatHtml->text(), "H %topic_title%");
    d->edFormatHtml->setText(QStringLiteral("changed"));
    d->btnCancel->click();
  });
  // The second argument is the data that directly holds the item, here the cell and not the
  // document around the table.
  EXPECT_EQ(d->EditReferenceItem(item, cell), mrCancel);
  EXPECT_EQ(item->FormatText_Html, "H %topic_title%");
  EXPECT_FALSE(Edit().Editor().Modified);

  Picker->Answer = {Gamma, QStringLiteral("Gamma"), {QStringLiteral("Gamma")}};
  WhenShown(d.get(), [&] {
    d->lblReferencedTopicClick();
    d->edFormatReport->setText(QStringLiteral("page %topic_page_nb%"));
    d->btnOK->click();
  });
  EXPECT_EQ(d->EditReferenceItem(item, cell), mrOk);
  EXPECT_EQ(Picker->Initial.last(), ids[0]) << "the picker starts on the item's topic";
  EXPECT_EQ(item->ReferencedTopicId(), Gamma);
  EXPECT_EQ(item->FormatText_Report, "page %topic_page_nb%");
  EXPECT_TRUE(Edit().Editor().Modified) << "the editor that owns the cell is marked modified";
  EXPECT_FALSE(Edit().Editor().CanUndo()) << "an in-place change records no undo step";

  // A reference whose topic is gone opens without a topic; OK is refused.
  XqvTopics->DeleteTopic(Gamma);
  Dialogs->Then({.Result = mrOk});
  WhenShown(d.get(), [&] {
    EXPECT_EQ(Label(*d), "Click to set default topic...");
    d->btnOK->click();
    EXPECT_TRUE(d->isVisible());
    // The refused OK leaves the dialog open, so Cancel is needed to end the modal call.
    d->btnCancel->click();
  });
  EXPECT_EQ(d->EditReferenceItem(item, cell), mrCancel);
}

TEST_F(ReferenceEditor, OtherItemsCannotBeEdited) {
  Dialogs->Then({.Result = mrOk});
  // The document's first item is not a topic reference. The call answers with a message and
  // mrAbort without showing the dialog, so no steps are queued for it.
  EXPECT_EQ(Dialog()->EditReferenceItem(Doc().GetItem(0), &Doc()), mrAbort);
  EXPECT_EQ(Dialogs->Last().Text, "This kind of item can't be edited. Choose another item.");
  EXPECT_FALSE(Dialog()->isVisible());
}

}  // namespace
