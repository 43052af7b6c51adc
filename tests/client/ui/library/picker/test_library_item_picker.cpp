// The library item picker over a copy of the sample project: the rows of one
// kind in caption order, the empty list, what OK, Cancel and Escape answer,
// and a find text that does not survive the call.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "../../../../support/XqvModalAnswers.h"
#include "../../../../support/XqvProgramFixture.h"
#include "Xqv.Cli.Forms.LibItems.Select.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "u_Cli_Func_LibraryItems.h"

using namespace xqvtest;

namespace {

class LibraryItemPicker : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    ASSERT_FALSE(OpenSampleCopy().isEmpty());
    Window = dynamic_cast<TwinLibItemSelect*>(
        xqv::di::GlobalContainer().Resolve<IXqvCliFormLibItemSelect>().get());
    ASSERT_NE(Window, nullptr);
  }
  void TearDown() override {
    if (XqvProjects && !XqvProjects->GetProjectId().isEmpty()) XqvProjects->CloseProject();
    TProgramFixture::TearDown();
  }
  // The captions as the grid shows them.
  QStringList Shown() const {
    QStringList captions;
    QAbstractItemModel* m = Window->grdLibItems->model();
    for (int r = 0; r < m->rowCount(); ++r)
      captions << m->index(r, TwinLibItemSelect::grdLibItemsTableView1ColCaption).data().toString();
    return captions;
  }
  void SelectShownRow(int aRow) {
    QAbstractItemModel* m = Window->grdLibItems->model();
    Window->grdLibItems->selectionModel()->setCurrentIndex(
        m->index(aRow, TwinLibItemSelect::grdLibItemsTableView1ColCaption),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  TwinLibItemSelect* Window = nullptr;
};

}  // namespace

TEST_F(LibraryItemPicker, ListsOneKindInCaptionOrderAndAnswersTheRowChosenWithOk) {
  const QString logo = XqvLibraryItems->GetItemByCaption(QStringLiteral("Logo"));
  // Renamed so that the library's own order and the caption order differ.
  ASSERT_EQ(XqvLibraryItems->SetItemCaption(logo, QStringLiteral("Zebra")), QStringLiteral("Zebra"));
  QString chosen;
  {
    TModalAnswers answers({[&](QWidget*) {
      EXPECT_EQ(Shown(), (QStringList{QStringLiteral("Colour-bands"), QStringLiteral("Workflow"), QStringLiteral("Zebra")}));
      EXPECT_FALSE(Window->lblNoItems->isVisible());
      EXPECT_EQ(Window->windowTitle(), QStringLiteral("Select library item"));
      // The icon column carries the kind.
      EXPECT_EQ(Window->Model()->item(0, TwinLibItemSelect::grdLibItemsTableView1ColIcon)->data(Qt::UserRole).toInt(), 1);
      SelectShownRow(2);
      Window->btnOK->click();
    }});
    chosen = Window->SelectLibraryItem(1);
  }
  EXPECT_EQ(chosen, logo);
}

TEST_F(LibraryItemPicker, AnEmptyKindCancelEscapeAndAnOldFindTextAnswerNothing) {
  const struct {
    int Kind;
    const char* How;
  } cases[] = {{12, "ok"}, {1, "cancel"}, {1, "escape"}};
  for (const auto& c : cases) {
    QString chosen = QStringLiteral("unset");
    {
      TModalAnswers answers({[&](QWidget* aWindow) {
        if (c.Kind == 12) EXPECT_TRUE(Window->lblNoItems->isVisible());
        if (c.Kind == 1) SelectShownRow(0);
        if (QLatin1String(c.How) == QLatin1String("ok"))
          Window->btnOK->click();
        else if (QLatin1String(c.How) == QLatin1String("cancel"))
          Window->btnCancel->click();
        else
          QTest::keyClick(aWindow, Qt::Key_Escape);
      }});
      chosen = Window->SelectLibraryItem(c.Kind);
    }
    EXPECT_TRUE(chosen.isEmpty()) << c.Kind << " " << c.How;
  }
  // A find text left at one call is gone at the next.
  {
    TModalAnswers answers({[&](QWidget*) {
      Window->grdLibItems->ShowFindPanel(false);
      Window->grdLibItems->SetFindText(QStringLiteral("Logo"));
      EXPECT_EQ(Shown(), QStringList{QStringLiteral("Logo")});
      Window->btnCancel->click();
    }});
    Window->SelectLibraryItem(1);
  }
  {
    TModalAnswers answers({[&](QWidget*) {
      EXPECT_TRUE(Window->grdLibItems->FindText().isEmpty());
      EXPECT_EQ(Shown().size(), 3);
      Window->btnCancel->click();
    }});
    Window->SelectLibraryItem(1);
  }
}
