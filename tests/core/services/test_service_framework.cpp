/*
 * Checks that a service takes its name from its class name and its type from its base class, and
 * that the HTML tag record turns its extension list into text and back.
 */
#include <gtest/gtest.h>

#include "Xqv.Cli.Services.h"
#include "Xqv.Services.h"
#include "Xqv.Svr.Services.h"

namespace {
// Empty classes, so only the class name and the base can make the results differ.
class TXqvServiceLowLevel : public TXqvService {};
class TXqvCliServiceEvents : public TXqvCliService {};
class TXqvSvrServiceProjectData : public TXqvSvrService {};
class TXqvCancellationToken : public TXqvService {};
class TxQvSERVICEOdd : public TXqvService {};
}  // namespace

TEST(ServiceFramework, ServiceNamesAndTypes) {
  EXPECT_EQ(TXqvService().ServiceName(), QStringLiteral("Global"));
  EXPECT_EQ(TXqvCliService().ServiceName(), QStringLiteral("Global"));
  EXPECT_EQ(TXqvSvrService().ServiceName(), QStringLiteral("Global"));
  // Without the word Service straight after the prefix the name falls back to Global, just as it
  // does for the bare base classes.
  EXPECT_EQ(TXqvCancellationToken().ServiceName(), QStringLiteral("Global"));
  EXPECT_EQ(TXqvServiceLowLevel().ServiceName(), QStringLiteral("LowLevel"));
  EXPECT_EQ(TXqvCliServiceEvents().ServiceName(), QStringLiteral("Events"));
  EXPECT_EQ(TXqvSvrServiceProjectData().ServiceName(), QStringLiteral("ProjectData"));
  // The prefix is matched without regard to letter case and removed whole.
  EXPECT_EQ(TxQvSERVICEOdd().ServiceName(), QStringLiteral("Odd"));

  EXPECT_EQ(TXqvServiceLowLevel().ServiceType(), stBoth);
  EXPECT_EQ(TXqvCliServiceEvents().ServiceType(), stClient);
  EXPECT_EQ(TXqvSvrServiceProjectData().ServiceType(), stServer);
}

TEST(ServiceFramework, TemplateHtmlTagExtensions) {
  TXqvCliServiceTemplateHtmlTag tag;
  EXPECT_EQ(tag.ExtensionsAsString(), QString());
  tag.ExtensionsFromString(QStringLiteral("MP4,WEBM, OGV"));
  // The text is split at commas and lowered but not trimmed. The last item keeps its leading
  // blank, which is why the search for ogv below fails.
  EXPECT_EQ(tag.Extensions, (QStringList{QStringLiteral("mp4"), QStringLiteral("webm"), QStringLiteral(" ogv")}));
  EXPECT_TRUE(tag.HasExtension(QStringLiteral("MP4")));
  EXPECT_FALSE(tag.HasExtension(QStringLiteral("ogv")));
  EXPECT_EQ(tag.ExtensionsAsString(), QStringLiteral("mp4,webm, ogv"));
  EXPECT_EQ(tag.KindAsString(), QStringLiteral("Movie"));
}
