// The library items report frame over a new project: one row per use,
// unused and broken rows with their filters, the topic window's
// restriction, and selecting similar items, merging and deleting.
#include "ReportsFixture.h"

#include <QAction>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Frame.Analyzer.LibraryItems.h"
#include "Xqv.Cli.Services.HintManager.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_UI.h"

using namespace analyzertest;
using namespace reportstest;

namespace {

using F = TfrmAnalyzerLibraryItems;
// Serves as the row id too: the picture is no library item, so the report lists it under its
// address and as broken.
const QString kWebPicture = QStringLiteral("http://example.com/x.png");

// Records the ids it is given and answers mrOk, so the frame behaves as if the user had completed
// the merge.
class TFakeMerge : public IXqvCliFormAnalyzerMerge {
 public:
  QStringList Ids;
  int MergeLibraryItems(const QStringList& anItemIds) override {
    Ids = anItemIds;
    return mrOk;
  }
};

// Keeps the previewed ids and counts the hides; position and size arguments are ignored.
class TFakeHints : public IXqvCliServiceHintManager {
 public:
  QStringList Shown;
  int Hidden = 0;
  QString ServiceName() const override { return QStringLiteral("HintManager"); }
  void Hide() override { ++Hidden; }
  void ShowLibrayItemPreview(const QString& anItemId, int, int, const QString&, const QString&, const QRect&,
                             const QRect&) override {
    Shown << anItemId;
  }
};

// Main uses Pic twice, Var once and a web picture; Other uses Var once. Unused and the three
// external files are used nowhere.
class AnalyzerLibraryItemsFrame : public TReportsFixture<F> {
 protected:
  void SetUp() override {
    TReportsFixture::SetUp();
    Pic = NewItem(QStringLiteral("Pic"), xlkPicture);
    Var = NewItem(QStringLiteral("Var"), xlkVariable);
    Unused = NewItem(QStringLiteral("Unused"), xlkVariable);
    for (const char* caption : {"Ext1", "Ext2", "Ext3"}) {
      const QString id = NewItem(QLatin1String(caption), xlkPicture);
      XqvLibraryItems->SetItemSource(id, xlsFile);
      XqvLibraryItems->SetItemExtension(id, QStringLiteral("png"));
      // Ext1 and Ext2 point to the same file and Ext3 to another, which is the one difference the
      // search for similar items has to notice.
      XqvLibraryItems->SetItemUrlFile(id, caption == QLatin1String("Ext3") ? QStringLiteral("b.png") : QStringLiteral("a.png"));
      Ext << id;
    }
    Other = NewTopic(QStringLiteral("Other"));
    TDoc d;
    d.Text(QStringLiteral("x")).Picture(Pic).Picture(Pic).LibRef<TXqvRVItemLibVariable>(Var).Picture(kWebPicture);
    Main = NewTopic(QStringLiteral("Main"), &d);
    TDoc o;
    o.Text(QStringLiteral("y")).LibRef<TXqvRVItemLibVariable>(Var);
    StoreTopic(Other, o);
    SaveAndReopen();
    for (const auto& i : XqvLibraryItems->GetItemList({xlkSystemVariable})) System << i.Id;
    // The merge test takes System[0] and System[1], so two system variables must exist.
    ASSERT_GE(System.size(), 2);
    ShowHost();
    Fill();
  }
  void Fill(const QString& aOnlyTopic = {}) {
    // Analyzer and reporter are local and gone when Fill returns, so nothing the frame still uses
    // afterwards may depend on them.
    TXqvAnalyzer a;
    TXqvAnalyzerReporterLibraryItems items(&a);
    ASSERT_TRUE(a.Analyze());
    TXqvFrameAnalyzerLibraryItemsOptions o;
    o.DoGetTopicCaptionById = TopicCaptions(a);
    o.FilterOnlyShowTopicId = aOnlyTopic;
    // Four options switch together: on for the project report, off for the topic window.
    o.ShowAction_Delete = o.ShowAction_SelectAndMerge = o.ShowColumnUsedBy = o.ShowFilter_Unused = aOnlyTopic.isEmpty();
    Frame->ShowResults(items.LibItemList(), o);
  }
  // An item has one row per use, so this returns a list in model order. It is empty for an unknown
  // id, and calling first() on the result then is not allowed.
  QList<int> Rows(const QString& anId) const {
    QList<int> rows;
    for (int r = 0; r < Frame->Model()->rowCount(); ++r)
      if (Frame->Value(r, F::grdLibItemsColId).toString() == anId) rows << r;
    return rows;
  }
  QString Pic, Var, Unused, Other, Main;
  QStringList Ext, System;
};

TEST_F(AnalyzerLibraryItemsFrame, OneRowPerUseAndOneForAnUnusedItem) {
  // Asserted, not expected, because first() on the next line needs a row.
  ASSERT_EQ(Rows(Pic).size(), 2);
  const int pic = Rows(Pic).first();
  EXPECT_EQ(Frame->Value(pic, F::grdLibItemsColKind).toString(), QStringLiteral("Picture"));
  EXPECT_EQ(Frame->Value(pic, F::grdLibItemsColSource).toString(), QStringLiteral("Included"));
  EXPECT_EQ(Frame->Value(pic, F::grdLibItemsColUsedByCaption).toString(), QStringLiteral("Topic: Main"));
  // The address ends in a part after the '#' that depends on the place of the use, so just the
  // beginning is compared.
  EXPECT_TRUE(Frame->Value(pic, F::grdLibItemsColUsedByUrl).toString().startsWith(QStringLiteral("topic://") + Main + '#'));
  EXPECT_GE(Frame->Value(pic, F::grdLibItemsColSelStart).toInt(), 0);
  QStringList usedBy;
  for (int r : Rows(Var)) usedBy << Frame->Value(r, F::grdLibItemsColUsedByCaption).toString();
  usedBy.sort();
  EXPECT_EQ(usedBy, (QStringList{"Topic: Main", "Topic: Other"}));
  ASSERT_EQ(Rows(Unused).size(), 1);
  // The cell of an unused item holds no value at all, which is stricter than an empty caption.
  EXPECT_FALSE(Frame->Value(Rows(Unused).first(), F::grdLibItemsColUsedByCaption).isValid());
  EXPECT_EQ(Frame->Value(Rows(Ext[0]).first(), F::grdLibItemsColSource).toString(), QStringLiteral("External file"));
  ASSERT_EQ(Rows(kWebPicture).size(), 1);
  EXPECT_EQ(Frame->Value(Rows(kWebPicture).first(), F::grdLibItemsColCaption).toString(), QStringLiteral("<Broken>"));
  EXPECT_EQ(Frame->Value(Rows(kWebPicture).first(), F::grdLibItemsColKind).toString(), QString());
  for (int c : {int(F::grdLibItemsColId), int(F::grdLibItemsColUsedByUrl), int(F::grdLibItemsColLinearPos)})
    EXPECT_TRUE(Frame->GridView()->isColumnHidden(c));
}

TEST_F(AnalyzerLibraryItemsFrame, FiltersAndTheTopicWindowsRestriction) {
  Frame->actFilterUnused->trigger();
  const QStringList unused = Column(F::grdLibItemsColId, true);
  for (const QString& id : Ext + QStringList{Unused}) EXPECT_TRUE(unused.contains(id));
  // Pic and Var occur in topics. System variables are left out even though no topic of this
  // project uses them.
  for (const QString& id : System + QStringList{Pic, Var}) EXPECT_FALSE(unused.contains(id)) << "used, or a system variable";
  // Triggered while the unused filter is on. The web picture is used by Main, so it can show up
  // here only if the new filter replaces the old one.
  Frame->actnFilterBroken->trigger();
  EXPECT_EQ(Column(F::grdLibItemsColId, true), QStringList{kWebPicture});
  Frame->actnFilterClear->trigger();
  // Other contains a single reference, to Var, so one row remains and the project-wide actions
  // disappear.
  Fill(Other);
  EXPECT_EQ(Column(F::grdLibItemsColCaption), QStringList{"Var"});
  EXPECT_FALSE(Frame->actnDelete->isVisible());
  EXPECT_FALSE(Frame->actnMerge->isVisible());
  EXPECT_FALSE(Frame->actnSelectSimilar->isVisible());
  EXPECT_FALSE(Frame->actFilterUnused->isVisible());
  EXPECT_TRUE(Frame->GridView()->isColumnHidden(F::grdLibItemsColUsedByCaption));
}

TEST_F(AnalyzerLibraryItemsFrame, LocatingAUseMakesItsTopicCurrent) {
  ASSERT_TRUE(XqvUI);
  // Starts in Other, so that arriving in Main proves the move.
  XqvUI->SetCurrentTopic(Other);
  SelectRows({Rows(Pic).first()});
  Frame->actnLocate->trigger();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), Main);
  // Set back to Other, since otherwise staying in Main after the previous step would tell nothing.
  XqvUI->SetCurrentTopic(Other);
  SelectRows({Rows(Unused).first()});
  Frame->actnLocate->trigger();
  EXPECT_EQ(XqvUI->GetCurrentTopic(), Other) << "an unused row goes nowhere";
}

TEST_F(AnalyzerLibraryItemsFrame, TheRowUnderTheMouseIsPreviewedOnce) {
  auto hints = std::make_shared<TFakeHints>();
  // Registered before the window is built again, because the frame made in SetUp was created
  // without this fake.
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceHintManager>(hints);
  ShowHost();  // a frame that finds the hint manager
  Fill();
  ASSERT_TRUE(XqvLibraryItemsCache && XqvLibraryItemsCache->GetItemFromCache(Pic)) << "the cache holds the items";
  const QRect row(0, 0, 100, 20);
  Frame->HoverRow(Rows(Pic).first(), row);
  Frame->HoverRow(Rows(Pic).first(), row);
  EXPECT_EQ(hints->Shown, QStringList{Pic}) << "shown once while the mouse stays on the row";
  // Taken as a baseline: the hovers before it may have hidden something already, and just the next
  // two matter.
  const int hidden = hints->Hidden;
  Frame->HoverRow(Rows(kWebPicture).first(), row);
  Frame->HoverRow(-1, row);
  // One hide for the broken row and one for row -1, which stands for no row under the mouse.
  EXPECT_EQ(hints->Hidden, hidden + 2) << "a broken row and no row hide it";
  EXPECT_EQ(hints->Shown.size(), 1);
}

// The search starts from Ext2 and finds Ext1 through the shared file. Ext3 has the same kind,
// source and extension but another file and stays out. The count of 2 includes the starting item.
TEST_F(AnalyzerLibraryItemsFrame, SimilarExternalFilesAreSelectedAndCounted) {
  SelectRows({Rows(Ext[1]).first()});
  Dialogs->Then(Pressed(mrOk));
  Frame->actnSelectSimilar->trigger();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("2 similar items have been found and selected."));
  QStringList selected;
  for (int r : Frame->SelectedRows()) selected << Frame->Value(r, F::grdLibItemsColId).toString();
  selected.sort();
  QStringList expected{Ext[0], Ext[1]};
  expected.sort();
  EXPECT_EQ(selected, expected);
}

TEST_F(AnalyzerLibraryItemsFrame, MergingRefusesMixedKindsAndSystemVariables) {
  auto merge = std::make_shared<TFakeMerge>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormAnalyzerMerge>(merge);
  struct TCase {
    QStringList Ids;
    QString Message;
  } cases[] = {
      {{Pic, Var}, "Only items of the same kind can be merged. Please select items of the same kind only."},
      {{System[0], System[1]}, "System variables can't be merged. Please select other library items to merge."},
      {{Pic}, "Not enough items selected. Select at least two items."},
  };
  // Each refusal shows one message, so one OK is queued per case.
  for (const TCase& c : cases) {
    QList<int> rows;
    for (const QString& id : c.Ids) rows << Rows(id).first();
    SelectRows(rows);
    Dialogs->Then(Pressed(mrOk));
    Frame->actnMergeExecute();  // the action itself is disabled for one row
    EXPECT_EQ(Dialogs->Last().Text, c.Message);
  }
  // None of the three refused selections reached the merge window.
  EXPECT_TRUE(merge->Ids.isEmpty());
  // Two pictures with different files: being of the same kind is enough for a merge, they need not
  // be similar.
  SelectRows({Rows(Ext[0]).first(), Rows(Ext[2]).first()});
  Frame->actnMerge->trigger();
  EXPECT_EQ(merge->Ids, (QStringList{Ext[0], Ext[2]}));
  EXPECT_EQ(Host->Refreshes, 1);
}

TEST_F(AnalyzerLibraryItemsFrame, DeletingCountsDuplicatesAndFailures) {
  // Three rows but two items: the second row of Pic is the ignored duplicate, which gives 2
  // deleted and 1 ignored.
  SelectRows({Rows(Pic)[0], Rows(Pic)[1], Rows(Unused).first()});
  Dialogs->Then(Pressed(mrYes)).Then(Pressed(mrNo));
  Frame->actnDelete->trigger();
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("2 library items were deleted (1 duplicate instances were ignored)."
                                                 "\r\nRefresh the project analyzer ?"));
  // A kind of -1 is the answer for an item that no longer exists.
  EXPECT_EQ(XqvLibraryItems->GetItemKind(Pic), -1);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(Unused), -1);
  // The frame was not refilled, so these rows are still there. The system variable is refused and
  // Var is deleted: 1 deleted, 0 duplicates, 1 failed.
  SelectRows({Rows(System[0]).first(), Rows(Var).first()});
  Dialogs->Then(Pressed(mrYes)).Then(Pressed(mrYes));
  Frame->actnDelete->trigger();
  EXPECT_EQ(Dialogs->Last().Text,
            QStringLiteral("1 library items were deleted (0 duplicate instances were ignored).\r\n"
                           "1 library items couldn't be deleted. Some items such as the system variables are "
                           "read-only.\r\nRefresh the project analyzer ?"));
  // Counts both rounds: the first refresh question was answered with No, the second with Yes.
  EXPECT_EQ(Host->Refreshes, 1);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(System[0]), xlkSystemVariable);
}

}  // namespace
