// The program's container as the entry builds it.
#include <gtest/gtest.h>

#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Build.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Options.Script.h"
#include "Xqv.Cli.Services.Application.h"
#include "Xqv.Cli.Services.CommandLine.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Di.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.HTTP.Client.h"
#include "Xqv.Services.Settings.h"

namespace {

template <class I>
void ExpectSingleton(xqv::di::Container& c) {
  EXPECT_EQ(c.Resolve<I>(), c.Resolve<I>()) << typeid(I).name();
}
template <class I>
void ExpectTransient(xqv::di::Container& c) {
  EXPECT_NE(c.Resolve<I>(), c.Resolve<I>()) << typeid(I).name();
}

}  // namespace

TEST(Composition, ServicesResolveWithTheirLifetimes) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  c.Clear();
  TXqvCliInit::BuildDiContainer();
  EXPECT_TRUE(c.IsBuilt());
  ExpectSingleton<IXqvCliOptionsBuild>(c);
  ExpectSingleton<IXqvCliOptionsGlobal>(c);
  ExpectSingleton<IXqvCliOptionsScript>(c);
  ExpectSingleton<IXqvCliServiceApplication>(c);
  ExpectSingleton<IXqvCliServiceCommandLine>(c);
  ExpectSingleton<IXqvCliServiceConsole>(c);
  ExpectSingleton<IXqvCliServiceEvents>(c);
  ExpectSingleton<IXqvCliServiceLogging>(c);
  ExpectSingleton<IXqvCliServiceUserNotification>(c);
  ExpectSingleton<IXqvServiceSettings>(c);
  ExpectTransient<IXqvServiceCancellationToken>(c);
  ExpectTransient<IXqvServiceHTTPClient>(c);
  EXPECT_EQ(c.Resolve<IXqvCliServiceApplication>()->ServiceName(), QStringLiteral("Application"));
  c.Clear();
}
