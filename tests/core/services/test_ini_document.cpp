// The INI document's names: found without regard to letter case, first
// spelling and place kept, and still found after keys and groups go.
#include <gtest/gtest.h>

#include "Xqv.Services.IniDocument.h"

TEST(IniDocument, NamesStayFoundThroughWritesAndDeletions) {
  TXqvIniDocument ini;
  ini.Write(QStringLiteral("One"), QStringLiteral("Alpha"), QStringLiteral("1"));
  ini.Write(QStringLiteral("One"), QStringLiteral("beta"), QStringLiteral("2"));
  ini.Write(QStringLiteral("One"), QStringLiteral("Gamma"), QStringLiteral("3"));
  ini.Write(QStringLiteral("Two"), QStringLiteral("x"), QStringLiteral("4"));
  ini.Write(QStringLiteral("ONE"), QStringLiteral("ALPHA"), QStringLiteral("5"));  // replaces, keeps the spelling
  EXPECT_EQ(ini.Keys(QStringLiteral("one")),
            (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Gamma")}));
  EXPECT_EQ(ini.ReadString(QStringLiteral("one"), QStringLiteral("alpha")), QStringLiteral("5"));

  ini.DeleteKey(QStringLiteral("one"), QStringLiteral("BETA"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("One"), QStringLiteral("gamma")), QStringLiteral("3"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("One"), QStringLiteral("beta"), QStringLiteral("gone")),
            QStringLiteral("gone"));
  ini.Write(QStringLiteral("One"), QStringLiteral("Beta"), QStringLiteral("6"));
  EXPECT_EQ(ini.Keys(QStringLiteral("One")),
            (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma"), QStringLiteral("Beta")}));

  ini.DeleteGroup(QStringLiteral("one"));
  EXPECT_FALSE(ini.HasGroup(QStringLiteral("One")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("TWO"), QStringLiteral("X")), QStringLiteral("4"));
  ini.Write(QStringLiteral("One"), QStringLiteral("Alpha"), QStringLiteral("7"));
  EXPECT_EQ(ini.GroupNames(), (QStringList{QStringLiteral("Two"), QStringLiteral("One")}));

  // A text read back: the same groups and keys; a later duplicate key wins.
  TXqvIniDocument again;
  again.LoadFromText(ini.SaveToText() + QStringLiteral("[two]\nX=8\n"));
  EXPECT_EQ(again.GroupNames(), ini.GroupNames());
  EXPECT_EQ(again.ReadString(QStringLiteral("Two"), QStringLiteral("x")), QStringLiteral("8"));
  // Letters beyond ASCII compare without regard to case as well.
  again.Write(QStringLiteral("Größe"), QStringLiteral("Ärger"), QStringLiteral("9"));
  EXPECT_EQ(again.ReadString(QStringLiteral("GRÖßE"), QStringLiteral("äRGER")), QStringLiteral("9"));
  EXPECT_EQ(again.ReadString(QStringLiteral("größe"), QStringLiteral("arger"), QStringLiteral("no")), QStringLiteral("no"));
  again.Clear();
  EXPECT_TRUE(again.GroupNames().isEmpty());
  EXPECT_FALSE(again.HasGroup(QStringLiteral("Two")));
}
