// The program's container as the entry builds it.
#include <gtest/gtest.h>

#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Models.LibItem.BarCode.h"
#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "Xqv.Cli.Options.Build.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Options.Script.h"
#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Services.Debug.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.Application.h"
#include "Xqv.Cli.Services.BuildActions.h"
#include "Xqv.Cli.Services.Generator.Cache.h"
#include "Xqv.Cli.Generators.Code.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Cli.Services.CommandLine.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.HttpServer.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Cli.Services.OfficeEncryptor.h"
#include "Xqv.Cli.Services.OfficeSigner.h"
#include "Xqv.Cli.Services.PdfEncryptor.h"
#include "Xqv.Cli.Services.PdfSigner.h"
#include "Xqv.Cli.Services.Templates.HTML.Tags.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Di.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.HTTP.Client.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Services.Xml.h"
#include "XqvTestSupport.h"

namespace {

// Both calls must return the same object: comparing the shared pointers compares the addresses
// they hold, so a registration that built a new object for each call fails. The type name is
// streamed because the failing line is the same for each interface checked through this template.
template <class I>
void ExpectSingleton(xqv::di::Container& c) {
  EXPECT_EQ(c.Resolve<I>(), c.Resolve<I>()) << typeid(I).name();
}
// The counterpart for objects made anew on each resolve. Both results stay alive until the
// comparison is over, so the second object cannot land on the freed address of the first and look
// equal by chance.
template <class I>
void ExpectTransient(xqv::di::Container& c) {
  EXPECT_NE(c.Resolve<I>(), c.Resolve<I>()) << typeid(I).name();
}

}  // namespace

// Builds the wiring in the process-wide container, checks the lifetime of each registration, then
// checks through names which concrete class stands behind an interface or a generator kind.
TEST(Composition, ServicesResolveWithTheirLifetimes) {
  // The program settings load and save their file: keep it out of the
  // user's own configuration.
  xqvtest::TempDir config;
  const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
  // Set before anything is built or resolved, so a settings object created below already finds the
  // temporary folder.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // The container is one global object. Registrations left by earlier code in this process have to
  // go before the program's own builder fills it.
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
  ExpectSingleton<IXqvCliOptionsSettings>(c);
  ExpectSingleton<IXqvCliServiceLocalization>(c);
  ExpectSingleton<IXqvCliServiceDebug>(c);
  ExpectSingleton<IXqvCliServiceRichView>(c);
  ExpectSingleton<IXqvCliServiceBuildActions>(c);
  // Unlike its neighbours the cache is a new object per resolve, so code that wants to share one
  // has to pass the pointer on instead of resolving again.
  ExpectTransient<IXqvCliServiceGeneratorCache>(c);
  ExpectSingleton<IXqvServiceXml>(c);
  ExpectSingleton<IXqvCliServiceRichViewXml>(c);
  // From here to the end of the list each resolve gives a new object. For the token this means
  // that resolving again does not return the one already handed out.
  ExpectTransient<IXqvServiceCancellationToken>(c);
  ExpectTransient<IXqvServiceHTTPClient>(c);
  ExpectTransient<IXqvCliServiceHttpServer>(c);
  ExpectTransient<IXqvCliServiceOfficeEncryptor>(c);
  ExpectTransient<IXqvCliServiceOfficeSigner>(c);
  ExpectTransient<IXqvCliServicePdfEncryptor>(c);
  ExpectTransient<IXqvCliServicePdfSigner>(c);
  ExpectTransient<IXqvCliServiceTemplateHtmlTagList>(c);
  ExpectTransient<IXqvCliModelLibItemBarcode>(c);
  // Round trip of the kind number: the model made for a number must report that same number. The
  // list is written out because it is no plain range: 4 is not in it.
  for (int kind : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13})
    EXPECT_EQ(XqvCreateLibraryItemModelByKindDb(kind)->GetKindDb(), kind);
  // The pointer comparisons above would pass for whatever class was registered; the names tell
  // which one answers.
  EXPECT_EQ(c.Resolve<IXqvCliServicePdfSigner>()->ServiceName(), QStringLiteral("PdfSigner"));
  EXPECT_EQ(c.Resolve<IXqvCliServiceApplication>()->ServiceName(), QStringLiteral("Application"));
  EXPECT_EQ(c.Resolve<IXqvCliServiceRichView>()->ServiceName(), QStringLiteral("Components.RichView"));
  EXPECT_EQ(c.Resolve<IXqvCliServiceBuildActions>()->ServiceName(), QStringLiteral("BuildActions"));
  EXPECT_EQ(c.Resolve<IXqvCliServiceGeneratorCache>()->ServiceName(), QStringLiteral("Generator.Cache"));
  // The fatal form is needed here and in the pairs below, since the next line dereferences the
  // result.
  ASSERT_NE(XqvGetGeneratorClass(QStringLiteral("code")), nullptr);
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("code"))->ClassName(), QStringLiteral("TXqvGeneratorCode"));
  ASSERT_NE(XqvGetGeneratorClass(QStringLiteral("html")), nullptr);
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("html"))->ClassName(), QStringLiteral("TXqvGeneratorHtml"));
  ASSERT_NE(XqvGetGeneratorClass(QStringLiteral("chm")), nullptr);
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("chm"))->ClassName(), QStringLiteral("TXqvGeneratorChm"));
  ASSERT_NE(XqvGetGeneratorClass(QStringLiteral("qthelp")), nullptr);
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("qthelp"))->ClassName(), QStringLiteral("TXqvGeneratorQtHelp"));
  ASSERT_NE(XqvGetGeneratorClass(QStringLiteral("markdown")), nullptr);
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("markdown"))->ClassName(), QStringLiteral("TXqvGeneratorMarkdown"));
  for (const char* kind : {"epub", "mobi"})
    ASSERT_NE(XqvGetGeneratorClass(QLatin1String(kind)), nullptr) << kind;
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("epub"))->ClassName(), QStringLiteral("TXqvGeneratorEPub"));
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("mobi"))->ClassName(), QStringLiteral("TXqvGeneratorKindle"));
  EXPECT_EQ(c.Resolve<IXqvCliServiceRichViewXml>()->ServiceName(), QStringLiteral("Components.RichView.Xml"));
  // The cast to the concrete class gives access to its field: the component must hold the very XML
  // service the container hands out, not a second one of its own.
  EXPECT_EQ(std::dynamic_pointer_cast<TXqvCliServiceRichViewXml>(c.Resolve<IXqvCliServiceRichViewXml>())->FSvcXml,
            c.Resolve<IXqvServiceXml>());
  // The container lets go of its services while the temporary folder still exists, as config is
  // destroyed only at the end of the scope.
  c.Clear();
  qputenv("XDG_CONFIG_HOME", previous);
}
