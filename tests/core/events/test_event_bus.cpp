/*
 * Checks the events that the command-line services share, using the bus both from the container
 * and as a plain local object. A getter such as OnZoomLevelChanged returns the same event each
 * time, so handlers added through one call are run by an Invoke made through another. Handlers run
 * one after another in the raiser's call, which is why they can answer through reference
 * parameters and why their exceptions reach the raiser.
 */
#include <gtest/gtest.h>

#include <QObject>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.SysUtils.h"

TEST(EventBus, OneEventPerGetterAndRegistration) {
  xqv::di::Container c;
  RegisterServiceEvents(c);
  auto bus = c.Resolve<IXqvCliServiceEvents>();
  // Resolving twice gives the same object; with separate buses a handler added by one service
  // would never hear another.
  EXPECT_EQ(bus, c.Resolve<IXqvCliServiceEvents>());
  EXPECT_EQ(bus->ServiceName(), QStringLiteral("Events"));

  int calls = 0;
  bus->OnAfterProjectOpen().Add([&calls] { ++calls; });
  bus->OnAfterProjectOpen().Invoke();
  EXPECT_EQ(calls, 1);
  bus->OnAfterProjectClose().Invoke();  // another event, no handlers
  EXPECT_EQ(calls, 1);
}

TEST(EventBus, HandlersRunInOrderAndAFailureStopsTheRest) {
  TXqvCliServiceEvents bus;
  QStringList order;
  bus.OnTopicKindChanged().Add([&order](QString id, int oldKind, int newKind) {
    order << QStringLiteral("1:%1:%2>%3").arg(id).arg(oldKind).arg(newKind);
  });
  bus.OnTopicKindChanged().Add([&order](QString, int, int) {
    order << QStringLiteral("2");
    // The exception leaves Invoke at once, so "3" is missing from the expected order while the
    // work of the first handler stays done.
    throw EInvalidOperation(QStringLiteral("handler failed"));
  });
  bus.OnTopicKindChanged().Add([&order](QString, int, int) { order << QStringLiteral("3"); });
  try {
    bus.OnTopicKindChanged().Invoke(QStringLiteral("T1"), 0, 2);
    FAIL() << "the handler's exception reaches the raiser";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("handler failed"));
  }
  EXPECT_EQ(order, (QStringList{QStringLiteral("1:T1:0>2"), QStringLiteral("2")}));
}

TEST(EventBus, AddingAndRemovingDuringAnInvocation) {
  TXqvCliServiceEvents bus;
  auto& ev = bus.OnSettingsChanged();
  int late = 0, victim = 0;
  TXqvEvent<>::HandlerId victimId = 0;
  // victimId is captured by reference because the victim is added after this handler; by the time
  // of Invoke it holds the real id.
  ev.Add([&] {
    ev.Add([&late] { ++late; });  // first called by the next invocation
    ev.Remove(victimId);          // not called again, already in this one
  });
  victimId = ev.Add([&victim] { ++victim; });
  ev.Invoke();
  EXPECT_EQ(late, 0);
  EXPECT_EQ(victim, 0);
  // This handler runs again and adds another late one, which waits for a third invocation, so late
  // is 1 and not 2. Removing the same id a second time does no harm.
  ev.Invoke();
  EXPECT_EQ(late, 1);
}

TEST(EventBus, RequestsFillTheRaisersVariable) {
  TXqvCliServiceEvents bus;
  // Unanswered: the raiser's cleared variable stays as it was.
  TXqvMemDataTable* table = nullptr;
  bus.OnDataTableNeeded().Invoke(QStringLiteral("topics"), true, table);
  EXPECT_EQ(table, nullptr);

  // Each UI-control handler answers only for its own controls.
  QObject ribbon, mainForm, tocTree;
  bus.OnUIControlNeeded().Add([&](TUIControlType t, TXqvUiObject& o) {
    if (t == uiMainRibbon) o.ObjectInstance = &ribbon;
    if (t == uiMainForm) o.ObjectInstance = &mainForm;
  });
  bus.OnUIControlNeeded().Add([&](TUIControlType t, TXqvUiObject& o) {
    if (t == uiTreeToc) {
      o.ObjectInstance = &tocTree;
      o.Properties.SetValue(QStringLiteral("Focused"), true);
    }
  });
  TXqvUiObject answer;
  bus.OnUIControlNeeded().Invoke(uiMainRibbon, answer);
  EXPECT_EQ(answer.ObjectInstance, &ribbon);
  TXqvUiObject toc;
  bus.OnUIControlNeeded().Invoke(uiTreeToc, toc);
  EXPECT_EQ(toc.ObjectInstance, &tocTree);
  // The property was set as "Focused" and is found as "focused", so the lookup ignores case.
  EXPECT_TRUE(toc.Properties.GetValue(QStringLiteral("focused")).toBool());

  // A later handler sees and may overwrite what an earlier one stored.
  bool extended = false;
  bus.OnToggleTocTreeViewExtendedMode().Add([](bool& v) { v = true; });
  // In order of adding, false becomes true and is then flipped back to false. The reverse order
  // would end with true, so the result proves the order.
  bus.OnToggleTocTreeViewExtendedMode().Add([](bool& v) { v = !v; });
  bus.OnToggleTocTreeViewExtendedMode().Invoke(extended);
  EXPECT_FALSE(extended);

  QStringList visited;
  bus.OnExecuteForEachSelectedTopics().Add([](bool aSuspend, TXqvSelectedExecMethod aProc) {
    if (aSuspend)
      for (const char* id : {"A", "B", "C"})
        if (aProc(QLatin1String(id))) break;
  });
  // True from the method stops the iteration.
  bus.OnExecuteForEachSelectedTopics().Invoke(true, [&visited](const QString& id) {
    visited << id;
    return id == QLatin1String("B");
  });
  EXPECT_EQ(visited, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST(EventBus, SubscriptionEndsWithItsOwner) {
  TXqvCliServiceEvents bus;
  int calls = 0;
  {
    // The subscription removes its handler when it is destroyed: the 110 inside the block is
    // counted, the 120 after it is not.
    TXqvEventSubscription<IXqvCliServiceEvents::TOnZoomLevelChanged> sub(bus.OnZoomLevelChanged(),
                                                                        [&calls](int) { ++calls; });
    bus.OnZoomLevelChanged().Invoke(110);
  }
  bus.OnZoomLevelChanged().Invoke(120);
  EXPECT_EQ(calls, 1);
}
