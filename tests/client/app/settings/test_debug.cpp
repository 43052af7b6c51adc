// The screencast helper: the main window's title and size, and the recent
// lists filled with the demonstration entries.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QSize>

#include "SettingsTestSupport.h"
#include "Xqv.Types.h"
#include "Xqv.Utils.h"

namespace {

struct TReceiver : IXqvBroadcastReceiver {
  // The message ids in order of arrival; the two parameters are dropped.
  QList<unsigned> Messages;
  void HandleBroadcastMessage(unsigned aMsg, quintptr, qintptr) override { Messages << aMsg; }
};

}  // namespace

TEST(Debug, PrepareForScreencast) {
  TSettingsHome home;
  TSettingsStart start;
  IXqvCliOptionsSettings& o = start.Options();
  // Entries that must be gone afterwards, which shows that the lists are replaced and not added
  // to.
  o.AddRecentProject(QStringLiteral("/p/old.xqv"));
  o.AddRecentHttpServerPaths(QStringLiteral("/srv/site"));
  o.AddRecentPlace(QStringLiteral("/p"));

  QObject form;  // stands in for the main window: title and size properties
  // A plain QObject takes any property name as a dynamic property. This text would be overwritten
  // if the helper also positioned the window.
  form.setProperty("pos", QStringLiteral("kept"));
  // The helper gets the window through this event. The handler refers to the local form, and its
  // id is kept to take it off again below.
  const auto id = start.Get<IXqvCliServiceEvents>()->OnUIControlNeeded().Add([&](TUIControlType aKind, TXqvUiObject& aObj) {
    if (aKind == uiMainForm) aObj.ObjectInstance = &form;
  });
  TReceiver frame;
  RegisterBroadcastFrame(&frame);

  start.Get<IXqvCliServiceDebug>()->PrepareForScreencast();
  const QString folder = home.Documents() + QStringLiteral("Scrivane/Projects/");
  ASSERT_EQ(o.GetRecentProjects().size(), 2);
  EXPECT_EQ(o.GetRecentProjects()[0].path, folder + QStringLiteral("Scrivane User Manual.xqv"));
  EXPECT_EQ(o.GetRecentProjects()[1].path, folder + QStringLiteral("Scrivane Tutorial.xqv"));
  ASSERT_EQ(o.GetRecentPlaces().size(), 1);
  // Places are stored without the closing slash that folder carries.
  EXPECT_EQ(o.GetRecentPlaces()[0].path, folder.chopped(1));
  EXPECT_TRUE(o.GetRecentHttpServerPaths().isEmpty());
  EXPECT_EQ(form.property("windowTitle").toString(), QStringLiteral("Scrivane"));
  EXPECT_EQ(form.property("size").toSize(), QSize(1280, 720));
  EXPECT_EQ(form.property("pos").toString(), QStringLiteral("kept"));
  EXPECT_TRUE(frame.Messages.isEmpty()) << "posted, not sent";
  // Delivers the posted message; exactly one is expected, although several lists changed.
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.Messages, QList<unsigned>{CM_RefreshHistory});
  RegisterBroadcastFrame(&frame, true);
  start.Get<IXqvCliServiceEvents>()->OnUIControlNeeded().Remove(id);

  // Without a main window only the lists change.
  o.AddRecentProject(QStringLiteral("/p/other.xqv"));
  // With the handler removed nobody supplies a window, so 10 x 10 must not reach form.
  start.Get<IXqvCliServiceDebug>()->SetMainFormSize(10, 10);
  start.Get<IXqvCliServiceDebug>()->PrepareForScreencast();
  // Still two: /p/other.xqv was replaced, not kept as a third entry.
  EXPECT_EQ(o.GetRecentProjects().size(), 2);
  EXPECT_EQ(form.property("size").toSize(), QSize(1280, 720));
}
