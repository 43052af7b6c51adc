// After the forms, docks and toolbars were reset in this run, closing a
// window writes no placement, so the emptied section stays empty at exit.
#include <QCoreApplication>

#include "../TestWindows.h"
#include "../UiTestFixture.h"
#include "Xqv.Cli.Options.Settings.h"

using namespace xqvtest;

namespace {
class FormsResetTest : public TUiFixture {};
}  // namespace

TEST_F(FormsResetTest, AfterAResetOfTheWindowsNoPlacementIsWritten) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (!c.IsRegistered<IXqvCliOptionsSettings>()) RegisterOptionsSettings(c);
  {
    TTestForm before;
    before.show();
    before.close();
  }
  EXPECT_TRUE(SavedSection(QStringLiteral("Forms")).contains(QStringLiteral("winTestLeft")));
  c.Resolve<IXqvCliOptionsSettings>()->ResetFormsDocksToolbars();
  EXPECT_TRUE(SavedSection(QStringLiteral("Forms")).isEmpty());
  auto form = std::make_unique<TTestForm>();
  form->show();
  form->move(300, 200);
  form->close();
  form->show();
  TXqvFormManager::SaveOpenFormsPositionSettings();
  form.reset();
  // Typed settings of a window are not its placement: they are still kept.
  TTestForm other(QStringLiteral("winOther"));
  other.SetFormSettingValue(QStringLiteral("Splitter"), 5);
  const QMap<QString, QString> saved = SavedSection(QStringLiteral("Forms"));
  EXPECT_EQ(saved.keys().join(QLatin1Char(',')).toStdString(), "winOtherSplitter");
}
