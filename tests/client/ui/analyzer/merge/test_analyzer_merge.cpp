// The merge dialog over a new project on the real server library: the list
// it shows, the refusals, and a merge read back from the saved project.
#include "AnalyzerFixture.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "Xqv.Cli.Forms.Analyzer.Merge.h"
#include "Xqv.Di.h"

using namespace analyzertest;

namespace {

class AnalyzerMerge : public TAnalyzerFixture {
 protected:
  // Runs aWhileShown inside the dialog's modal loop; the modal result.
  int Merge(TwinAnalyzerMerge& aDialog, const QStringList& anIds, std::function<void()> aWhileShown) {
    // The zero timer fires once MergeLibraryItems has entered its modal loop, so it must be set
    // before that call, which blocks. With the dialog as context the callback is dropped if the
    // dialog dies first. A dialog still open after aWhileShown is failed and rejected, or the test
    // would hang.
    QTimer::singleShot(0, &aDialog, [&aDialog, aWhileShown] {
      EXPECT_TRUE(aDialog.isVisible());
      aWhileShown();
      if (aDialog.isVisible()) {
        ADD_FAILURE() << "the dialog is still open";
        aDialog.reject();
      }
    });
    return aDialog.MergeLibraryItems(anIds);
  }
  static QStringList Captions(const TwinAnalyzerMerge& aDialog) {
    QStringList c;
    for (int i = 0; i < aDialog.tvItems->topLevelItemCount(); ++i) c << aDialog.tvItems->topLevelItem(i)->text(0);
    return c;
  }
};

TEST_F(AnalyzerMerge, TheRegisteredDialogListsEachItemOnceAndEnterCancels) {
  const QString b = NewItem(QStringLiteral("Beta"), xlkPicture);
  const QString a = NewItem(QStringLiteral("Alpha"), xlkPicture);
  auto dialog = xqv::di::GlobalContainer().Resolve<IXqvCliFormAnalyzerMerge>();
  auto* w = dynamic_cast<TwinAnalyzerMerge*>(dialog.get());
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Merge library items"));
  // Beta is made first and passed twice, yet the list is to hold Alpha and then Beta: sorted by
  // caption, duplicates dropped.
  const int result = Merge(*w, {b, a, b}, [&] {
    EXPECT_EQ(Captions(*w), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(w->MergedItems().size(), 2);
    for (int i = 0; i < w->tvItems->topLevelItemCount(); ++i)
      EXPECT_EQ(w->tvItems->topLevelItem(i)->checkState(0), Qt::Unchecked);
    // With Cancel as the default button, a hasty Enter merges nothing.
    EXPECT_TRUE(w->btnCancel->isDefault());
    QTest::keyClick(w->btnCancel, Qt::Key_Return);
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(a), xlkPicture);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(b), xlkPicture);
  EXPECT_TRUE(Dialogs->Requests().empty());
}

TEST_F(AnalyzerMerge, TheChosenItemRemainsAndTheOthersGo) {
  const QString a = NewItem(QStringLiteral("Alpha"), xlkPicture);
  const QString b = NewItem(QStringLiteral("Beta"), xlkPicture);
  const QString c = NewItem(QStringLiteral("Gamma"), xlkPicture);
  // Used in the topic but left out of the merge, to show that it stays.
  const QString other = NewItem(QStringLiteral("Other"), xlkPicture);
  TDoc d;
  d.Picture(a).Picture(b).Picture(c).Picture(other);
  const QString topic = NewTopic(QStringLiteral("T"), &d);
  SaveAndReopen();
  // One OK for the refusal when nothing is chosen, one for the message after the merge.
  Dialogs->Then(Pressed(mrOk)).Then(Pressed(mrOk));
  TwinAnalyzerMerge w;
  const int result = Merge(w, {a, b, c}, [&] {
    // Nothing chosen: told so, and the dialog stays.
    w.btnMerge->click();
    EXPECT_TRUE(w.isVisible());
    // A failed ASSERT leaves just this lambda; Merge then finds the dialog open and rejects it.
    ASSERT_EQ(Dialogs->Requests().size(), 1u);
    EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("No item has been selected. Select an item to merge to."));
    EXPECT_EQ(Dialogs->Last().DlgType, mtError);
    // Focusing a node checks it; checking another moves the check.
    w.tvItems->setCurrentItem(w.tvItems->topLevelItem(0));
    EXPECT_EQ(w.tvItems->topLevelItem(0)->checkState(0), Qt::Checked);
    // One entry at a time can be checked: checking Beta clears Alpha and makes Beta current, so
    // the merge goes to Beta.
    w.tvItems->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(w.tvItems->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(w.tvItems->currentItem(), w.tvItems->topLevelItem(1));
    w.btnMerge->click();
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(w.SelectedItem(), b);
  ASSERT_EQ(Dialogs->Requests().size(), 2u);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Items have been merged throughout the project."));
  EXPECT_EQ(Dialogs->Last().DlgType, mtInformation);
  EXPECT_TRUE(w.isEnabled() && w.btnMerge->isEnabled() && w.btnCancel->isEnabled());
  SaveAndReopen();
  // -1 is the kind reported for an item that no longer exists.
  EXPECT_EQ(XqvLibraryItems->GetItemKind(a), -1);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(b), xlkPicture);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(c), -1);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(other), xlkPicture) << "an item not listed is untouched";
  auto stored = Stored(topic);
  ASSERT_TRUE(stored);
  QStringList names;
  for (int i = 0; i < stored->ItemCount(); ++i) names << stored->GetItemText(i);
  // The topic named a, b, c, other; each merged picture now names b, and the order and number of
  // pictures stay the same.
  EXPECT_EQ(names, (QStringList{b, b, b, other}));
}

}  // namespace
