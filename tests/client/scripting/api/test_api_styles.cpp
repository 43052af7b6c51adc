// The style service over a style repository that a stand-in window answers on
// the event bus: the list by name without the ignored names, the look-up by
// trimmed name, the two updates by the default tables, and what is not a
// style template.
#include <gtest/gtest.h>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Services.Api.Styles.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "XqvClientServices.h"
#include "u_Cli_Func_UI.h"

namespace {
// Runs the style service against four templates held in Repository, which the service gets by
// asking the event bus for a control instead of being handed a pointer. The tests change those
// same templates in place and read back the marks the service set on them. Clearing Answering
// makes the repository vanish in the middle of a test, and Log gathers the messages about refused
// arguments. TearDown must undo what SetUp left in process-wide state: the bus subscription and
// XqvUI.
class ApiStyles : public ::testing::Test {
 protected:
  void SetUp() override {
    Bus = xqvtest::RegisterClientServices();
    // XqvUI is shared by the whole process, so one made elsewhere is reused, and OwnUi lets
    // TearDown delete just the one made here.
    if (!XqvUI) {
      XqvUI = new TXqvUI();
      OwnUi = true;
    }
    // The callback captures this and gives out the address of Repository, so the subscription has
    // to end before the fixture does; TearDown resets it first.
    Answer = std::make_unique<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>>(
        Bus->OnUIControlNeeded(), [this](TUIControlType aType, TXqvUiObject& anAnswer) {
          if (aType == uiStyleRepository && Answering) anAnswer.ObjectInstance = &Repository;
        });
    // Neither sorted nor in one case: a case-sensitive sort would put "Body" before "apple", so
    // the expected list tells the two orders apart.
    for (const auto& [id, name, kind] : {std::tuple{1, "Normal", TRVStyleTemplateKind::rvstkParaText},
                                         std::tuple{2, "heading 1", TRVStyleTemplateKind::rvstkPara},
                                         std::tuple{3, "Body", TRVStyleTemplateKind::rvstkParaText},
                                         std::tuple{4, "apple", TRVStyleTemplateKind::rvstkText}}) {
      TRVStyleTemplate t;
      t.Id = id;
      t.Name = QString::fromLatin1(name);
      t.Kind = kind;
      Repository.Style.StyleTemplates.Add(t);
    }
    xqv::di::Container c;
    c.RegisterInstance<IXqvServiceDebugLogging>(Log);
    c.RegisterInstance<IXqvCliServiceUtils>(xqv::di::GlobalContainer().Resolve<IXqvCliServiceUtils>());
    Service.Inject(c);
  }
  void TearDown() override {
    Answer.reset();
    if (OwnUi) delete std::exchange(XqvUI, nullptr);
  }

  std::shared_ptr<IXqvCliServiceEvents> Bus;
  bool OwnUi = false;
  bool Answering = true;
  TXqvStyleRepository Repository;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>> Answer;
  std::shared_ptr<TXqvFakeDebugLogging> Log = std::make_shared<TXqvFakeDebugLogging>();
  TXqvCliServiceApiStyles Service;
};
}  // namespace

TEST_F(ApiStyles, ListAndLookUpByNameWithoutCase) {
  QStringList listed;
  // "normal" has to drop "Normal", and the kind prints as its number, so "4 apple 2" is id 4 with
  // kind rvstkText.
  for (const TXqvStyle& s : Service.GetStyleList({QStringLiteral("normal")}))
    listed << QStringLiteral("%1 %2 %3").arg(s.Id).arg(s.Name).arg(s.Kind);
  EXPECT_EQ(listed, QStringList({"4 apple 2", "3 Body 0", "2 heading 1 1"}));
  EXPECT_EQ(Service.GetStyleList({}).size(), 4u);
  // Comparing addresses shows that the repository's own template comes back and not a copy; the
  // update test relies on this when it writes through the pointer.
  EXPECT_EQ(Service.GetStyleAsObject(QStringLiteral(" Heading 1 ")), &Repository.Style.StyleTemplates[1]);
  EXPECT_EQ(Service.GetStyleAsObject(QStringLiteral("   ")), nullptr);
  EXPECT_EQ(Service.GetStyleAsObject(QStringLiteral("heading")), nullptr);
  // without a repository
  Answering = false;
  EXPECT_TRUE(Service.GetStyleList({}).empty());
  EXPECT_EQ(Service.GetStyleAsObject(QStringLiteral("Body")), nullptr);
}

TEST_F(ApiStyles, UpdatesSetExactlyThePropertiesThatDifferFromTheDefaults) {
  TRVStyleTemplate* t = Service.GetStyleAsObject(QStringLiteral("body"));
  ASSERT_NE(t, nullptr);
  // a property at its default loses its mark; unlisted ones keep theirs
  t->ValidTextProperties = RVProp(rvfiBold) | RVProp(rvfiUnicode);
  t->ValidParaProperties = RVProp(rvpiAlignment) | RVProp(rvpiNextParaNo);
  t->TextStyle.FontName = QStringLiteral("Verdana");
  t->ParaStyle.LeftIndent = 20;
  Service.UpdateModifiedTextProperties(QVariant::fromValue(t));
  Service.UpdateModifiedParagraphProperties(QVariant::fromValue(t));
  // Bold goes because the text is not bold, the font name comes in because Verdana is not the
  // default, and rvfiUnicode stays because the update does not look at it.
  EXPECT_EQ(t->ValidTextProperties, RVProp(rvfiFontName) | RVProp(rvfiUnicode));
  EXPECT_EQ(t->ValidParaProperties, RVProp(rvpiLeftIndent) | RVProp(rvpiNextParaNo));
  // "ARIAL" is the default font in any case; a tab stop and a hidden border side count
  t->TextStyle.FontName = QStringLiteral("ARIAL");
  t->TextStyle.Options = rvteoDocXInRunCode;
  t->ParaStyle.AddTab(100, TRVTabAlign::rvtaLeft, QString());
  t->ParaStyle.Border.VisibleBorders.Top = false;
  Service.UpdateModifiedTextProperties(QVariant::fromValue(t));
  Service.UpdateModifiedParagraphProperties(QVariant::fromValue(t));
  // The font name loses the mark it got in the first round, while LeftIndent is still 20 and so
  // keeps its own below.
  EXPECT_EQ(t->ValidTextProperties, RVProp(rvfiDocXCode) | RVProp(rvfiUnicode));
  EXPECT_EQ(t->ValidParaProperties,
            RVProp(rvpiLeftIndent) | RVProp(rvpiTabs) | RVProp(rvpiBorder_Vis_Top) | RVProp(rvpiNextParaNo));
  EXPECT_FALSE(Log->Contains(QStringLiteral("not a TRVStyleTemplate")));
}

TEST_F(ApiStyles, WhatIsNotAStyleTemplateIsLoggedAndChangesNothing) {
  // Three ways to be wrong: another type, no value, and the right type holding a null pointer.
  const QVariant notTemplates[] = {QVariant(QStringList{QStringLiteral("Body")}), QVariant(),
                                   QVariant::fromValue(static_cast<TRVStyleTemplate*>(nullptr))};
  for (const QVariant& v : notTemplates) {
    Log->Lines.clear();
    Service.UpdateModifiedTextProperties(v);
    EXPECT_TRUE(Log->Contains(QStringLiteral("Object passed as parameter is not a TRVStyleTemplate")));
    // Cleared again, or the message from the text update would satisfy the check on the paragraph
    // update.
    Log->Lines.clear();
    Service.UpdateModifiedParagraphProperties(v);
    EXPECT_TRUE(Log->Contains(QStringLiteral("Object passed as parameter is not a TRVStyleTemplate")));
  }
}
