#include <gtest/gtest.h>

#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Types.ImportInstructions.h"
#include "Xqv.Cli.Types.NavigationHistory.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"

TEST(PairList, KeysIgnoreAsciiCaseAndKeepFirstSpelling) {
  TXqvPairList l;
  l.SetValue(QStringLiteral("Width"), 1);
  l.SetValue(QStringLiteral("WIDTH"), 2);
  EXPECT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Keys().front(), QStringLiteral("Width"));
  EXPECT_EQ(l.GetValue(QStringLiteral("width")).toInt(), 2);
  EXPECT_EQ(l.GetValue(QStringLiteral("absent"), 42).toInt(), 42);
  l.DeleteValue(QStringLiteral("absent"));
  EXPECT_EQ(l.Count(), 1);
  l.DeleteValue(QStringLiteral("wIdTh"));
  EXPECT_EQ(l.Count(), 0);
  // Only ASCII letters fold: a German sharp s and "SS" are different keys.
  l.SetValue(QString::fromUtf8("stra\xc3\x9f" "e"), 1);
  l.SetValue(QStringLiteral("STRASSE"), 2);
  EXPECT_EQ(l.Count(), 2);
}

TEST(ClientRecords, TextForms) {
  struct {
    int kind, visibility;
    const char* kindText;
    const char* visText;
  } cases[] = {{0, 0, "Normal topic", "Visible"},
               {1, 1, "Empty topic", "Hidden in the table of contents"},
               {2, 2, "Link to a URL", "Hidden"},
               {3, 3, "Link to a file", ""},
               {4, -1, "Unknown kind", ""},
               {-1, 7, "Unknown kind", ""}};
  for (const auto& c : cases) {
    TXqvTopicsInfo t;
    t.Kind = c.kind;
    t.Visibility = c.visibility;
    EXPECT_EQ(t.KindAsString(), QLatin1String(c.kindText)) << c.kind;
    EXPECT_EQ(t.VisibilityAsString(), QLatin1String(c.visText)) << c.visibility;
  }

  struct {
    const char* kind;
    TXqvTemplateGroup group;
  } groups[] = {{"code", tgCode}, {"word", tgReport}, {"pdf", tgReport}, {"markdown", tgMarkdown},
                {"Word", tgHtml}, {"", tgHtml},       {"chm", tgHtml}};
  for (const auto& g : groups) {
    TXqvTemplateInfo t;
    t.kind = QLatin1String(g.kind);
    EXPECT_EQ(t.GetTemplateGroup(), g.group) << g.kind;
  }
}

TEST(ClientRecords, ShortCutTextAndCode) {
  struct {
    quint16 code;
    const char* text;
  } cases[] = {{0x4000 | 'K', "Ctrl+K"},       {0x2000 | 0x4000 | 'S', "Shift+Ctrl+S"},
               {0x8000 | 0x0D, "Alt+Enter"},   {0x74, "F5"},
               {0x4000 | 0x6B, "Ctrl+Num +"},  {0x2E, "Del"},
               {0x11, "Ctrl"},                {0x2000 | 0x11, "Shift+Ctrl"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TXqvShortCut::ShortCutToText(c.code), QLatin1String(c.text));
    EXPECT_EQ(TXqvShortCut::TextToShortCut(QLatin1String(c.text)), c.code) << c.text;
  }
  EXPECT_EQ(TXqvShortCut::TextToShortCut(QStringLiteral("ctrl+shift+s")), 0x6000 | 'S');
  EXPECT_EQ(TXqvShortCut::TextToShortCut(QStringLiteral("Ctrl+")), 0);
  EXPECT_EQ(TXqvShortCut::TextToShortCut(QStringLiteral("Hyper+X")), 0);

  TXqvShortCut sc;
  sc.SetShortCutText(QStringLiteral("Ctrl+K"));
  EXPECT_EQ(sc.ShortCutValue(), 0x4000 | 'K');
  sc.SetShortCutValue(0x4000 | 'J');
  EXPECT_EQ(sc.ShortCutText(), QStringLiteral("Ctrl+J"));
  EXPECT_TRUE(sc.IsShortCutFor('J', xssCtrl));
  EXPECT_FALSE(sc.IsShortCutFor('J', xssCtrl | xssShift));
  EXPECT_FALSE(sc.IsShortCutFor('K', xssCtrl));

  // The same text again changes nothing, even when the code disagrees.
  TXqvShortCut odd;
  odd.SetShortCutText(QStringLiteral("Ctrl+K"));
  odd.SetShortCutValue(0x74);  // text becomes "F5"
  odd.SetShortCutText(QStringLiteral("F5"));
  EXPECT_EQ(odd.ShortCutValue(), 0x74);
}

TEST(ClientRecords, ResetsKeepTheirDefaults) {
  TXqvFtpClientConfiguration ftp;
  EXPECT_EQ(ftp.ServerPort, 21);
  EXPECT_TRUE(ftp.FtpPassiveMode);
  EXPECT_TRUE(ftp.PathDelimiter.isNull());
  ftp.PathDelimiter = QLatin1Char('/');
  ftp.ServerPort = 990;
  ftp.Username = QStringLiteral("u");
  ftp.TransferMode = ftmText;
  ftp.Reset();
  EXPECT_EQ(ftp.PathDelimiter, QLatin1Char('/'));
  EXPECT_EQ(ftp.ServerPort, 21);
  EXPECT_TRUE(ftp.Username.isEmpty());
  EXPECT_EQ(ftp.TransferMode, ftmBinary);

  TXqvRichViewTextToTableOptions t;
  t.ColumnCount = 4;
  t.Separator = TXqvRichViewTextToTableOptions::rvttsOther;
  t.OtherSeparator = QStringLiteral(";");
  t.Reset();
  EXPECT_EQ(t.ColumnCount, 1);
  EXPECT_EQ(t.Separator, TXqvRichViewTextToTableOptions::rvttsParagraphs);
  EXPECT_TRUE(t.OtherSeparator.isEmpty());

  TXqvPrinterDialogOptions p;
  p.FCopies = 3;
  p.FPrintRange = pprSelection;
  p.Reset();
  EXPECT_EQ(p.FCopies, 1);
  EXPECT_EQ(p.FMaxPage, 1);
  EXPECT_EQ(p.FPrintRange, pprAll);
}

TEST(NavigationHistory, BackForwardAndPushCutsTheFuture) {
  TXqvNavigationHistory h;
  EXPECT_TRUE(h.Current().isEmpty());
  for (const char* u : {"A", "B", "C"}) h.Push(QLatin1String(u));
  EXPECT_EQ(h.Back(), QStringLiteral("B"));
  EXPECT_EQ(h.Back(), QStringLiteral("A"));
  EXPECT_FALSE(h.CanGoBack());
  EXPECT_EQ(h.Forward(), QStringLiteral("B"));
  h.Push(QStringLiteral("D"));
  EXPECT_EQ(h.Count(), 3);
  EXPECT_EQ(h.Current(), QStringLiteral("D"));
  EXPECT_FALSE(h.CanGoForward());
  EXPECT_EQ(h.Back(), QStringLiteral("B"));
  EXPECT_EQ(h.Back(), QStringLiteral("A"));
  h.Push(QStringLiteral("A"));  // duplicates are recorded
  EXPECT_EQ(h.Count(), 2);
  h.Clear();
  EXPECT_EQ(h.Count(), 0);
  EXPECT_FALSE(h.CanGoForward());
}

TEST(NavigationHistory, WrongStateAndSuppressedPushes) {
  TXqvNavigationHistory h;
  h.Push(QStringLiteral("A"));
  try {
    h.Back();
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot go back: Start of history reached."));
  }
  try {
    h.Forward();
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot go forward: End of history reached."));
  }

  h.SetIsNextPushActionFromHistory(true);
  h.Push(QStringLiteral("X"));
  EXPECT_EQ(h.Count(), 1);
  EXPECT_FALSE(h.IsNextPushActionFromHistory());
  h.Push(QStringLiteral("Y"));
  EXPECT_EQ(h.Count(), 2);

  h.EndUpdate();  // stays at depth 0
  h.BeginUpdate();
  h.BeginUpdate();
  h.EndUpdate();
  h.Push(QStringLiteral("X"));
  EXPECT_EQ(h.Count(), 2);
  h.EndUpdate();
  h.Push(QStringLiteral("X"));
  EXPECT_EQ(h.Count(), 3);
}

TEST(ImportInstructions, FolderHierarchyFromRelativePath) {
  struct {
    const char* relative;
    QStringList folders;
  } cases[] = {
      {"docs\\guide\\intro.htm", {"docs", "guide"}},
      {"intro.htm", {}},
      {"docs/guide/intro.htm", {}},  // a slash alone does not end the directory part
      {"docs\\\\guide\\intro.htm", {"docs", "guide"}},
      {"docs\\ \\guide\\intro.htm", {"docs", "guide"}},
      {"docs/guide\\intro.htm", {"docs", "guide"}},
      {"C:docs\\ a \\x.htm", {"C:docs", " a "}},  // remaining parts stay untrimmed
  };
  for (const auto& c : cases) {
    TXqvImportInstruction i;
    i.SetFilePathRelative(QLatin1String(c.relative));
    EXPECT_EQ(i.FolderHierarchyRelative(), c.folders) << c.relative;
  }
  TXqvImportInstruction i;
  i.SetFilePathFull(QStringLiteral("C:\\import\\docs\\guide\\intro.htm"));
  EXPECT_EQ(i.FileName(), QStringLiteral("intro.htm"));
  i.SetFilePathFull(QStringLiteral("D:readme.txt"));
  EXPECT_EQ(i.FileName(), QStringLiteral("readme.txt"));
  i.SetFilePathFull(QStringLiteral("/home/a/readme.txt"));
  EXPECT_EQ(i.FileName(), QStringLiteral("/home/a/readme.txt"));
}

TEST(ImportInstructions, ListOwnsAndBoundsChecks) {
  TXqvImportInstructionList l;
  l.AddInstruction(QStringLiteral("C:\\a\\b.htm"), QStringLiteral("a\\b.htm"));
  l.AddInstruction(QStringLiteral("C:\\c.htm"), QStringLiteral("c.htm"));
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.GetItem(0).FolderHierarchyRelative(), QStringList{QStringLiteral("a")});
  EXPECT_THROW(l.GetItem(2), EArgumentOutOfRangeException);
  EXPECT_THROW(l.GetItem(-1), EArgumentOutOfRangeException);
  auto repl = std::make_unique<TXqvImportInstruction>();
  repl->SetFilePathFull(QStringLiteral("x.htm"));
  l.SetItem(1, std::move(repl));
  EXPECT_EQ(l.GetItem(1).FileName(), QStringLiteral("x.htm"));
  EXPECT_THROW(l.SetItem(5, std::make_unique<TXqvImportInstruction>()), EArgumentOutOfRangeException);
  EXPECT_THROW(l.SetItem(0, nullptr), EArgumentException);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}
