#include <gtest/gtest.h>

#include "Xqv.Cli.Types.Ai.h"

TEST(AiToolFunction, ParametersAreFoundByAsciiNameIgnoringCase) {
  TXqvAiToolFunction f(QStringLiteral("create_topic"));
  EXPECT_EQ(f.Name(), QStringLiteral("create_topic"));
  EXPECT_EQ(f.Description(), QString());
  EXPECT_TRUE(f.Parameters().empty());

  TXqvAIToolParameter* caption = f.AddParameter(QStringLiteral("caption"), QStringLiteral("string"), QString(), false);
  TXqvAIToolParameter* tags = f.AddParameter(QStringLiteral("tags"), QStringLiteral("array"), QStringLiteral("string"), true);
  TXqvAIToolParameter* second = f.AddParameter(QStringLiteral("Caption"), QStringLiteral("integer"), QString(), true);
  f.AddParameter(QStringLiteral("größe"), QStringLiteral("string"), QString(), true);
  ASSERT_EQ(f.Parameters().size(), 4u);
  EXPECT_EQ(f.Parameters()[1].get(), tags);
  EXPECT_EQ(tags->ItemDataType(), QStringLiteral("string"));
  EXPECT_TRUE(tags->HasDefault());
  EXPECT_EQ(tags->Description(), QString());
  EXPECT_TRUE(tags->EnumValues().isEmpty());

  EXPECT_EQ(f.FindParameter(QStringLiteral("CAPTION")), caption);  // the first of two
  EXPECT_NE(second, caption);
  EXPECT_EQ(f.FindParameter(QStringLiteral("TAGS")), tags);
  EXPECT_EQ(f.FindParameter(QStringLiteral("größe"))->Name(), QStringLiteral("größe"));
  // Only ASCII letters fold: "GRÖSSE" and "GRÖßE" are other names.
  EXPECT_EQ(f.FindParameter(QStringLiteral("GRÖßE")), nullptr);
  EXPECT_EQ(f.FindParameter(QStringLiteral("missing")), nullptr);
}
