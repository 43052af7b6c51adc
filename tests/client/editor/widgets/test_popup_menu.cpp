// The editor context menu service: what the menu holds with and without a
// misspelling at the caret, the spelling entries' events, independent menus
// per resolving page, entries appended on opening, the table commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"
#include "m_Cli_General.Actions.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Items.h"
#include "EditWidgetTestSupport.h"
#include "XqvRichViewEdit.h"

namespace {

using rvwidgettest::Load;

// The entries as text: separators "-", bold entries in asterisks.
QStringList Entries(const QMenu& aMenu) {
  QStringList out;
  for (const QAction* a : aMenu.actions())
    out << (a->isSeparator() ? QStringLiteral("-") : a->font().bold() ? QLatin1Char('*') + a->text() + QLatin1Char('*')
                                                                        : a->text());
  return out;
}

QAction* EntryNamed(const QMenu& aMenu, const QString& aText) {
  for (QAction* a : aMenu.actions())
    if (a->text() == aText) return a;
  return nullptr;
}

class PopupMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterServiceRichViewDevExpressPopupMenu(Container);
    for (const char* name : {"rvActionCut", "rvActionCopy", "actnPaste", "rvActionFontEx", "rvActionParagraph",
                             "rvActionInsertHyperlink", "rvActionTableProperties", "rvActionTableSplitCells",
                             "rvActionTableMergeCells", "rvActionTableInsertRowsAbove", "rvActionTableDeleteRows"}) {
      QString caption = QString::fromLatin1(name);
      caption.remove(QStringLiteral("rvAction")).remove(QStringLiteral("actn"));
      auto* a = new QAction(caption, &Actions);
      a->setObjectName(QLatin1String(name));
    }
    Bold.setBold(true);
    E.OnSpellingCheck = [](TRVEditWidget&, const QString& aWord, int, bool& aMisspelled) {
      aMisspelled = aWord == QLatin1String("wrnog");
    };
    E.resize(400, 200);
    Load(E, {QStringLiteral("a wrnog word")});
    E.StartLiveSpelling();
  }
  std::shared_ptr<IXqvCliServiceRichViewDevExpressPopupMenu> Resolve() {
    auto s = Container.Resolve<IXqvCliServiceRichViewDevExpressPopupMenu>();
    s->Setup(nullptr, nullptr, &Bold, std::make_shared<TRVAObjectActionList>(&Actions));
    return s;
  }
  xqv::di::Container Container;
  QObject Actions;
  QFont Bold;
  TXqvRichViewEdit E;
};

TEST_F(PopupMenu, WithoutAMisspellingItStartsWithTheClipboard) {
  auto s = Resolve();
  E.Editor().SetCaret(0, 11);  // in "word"
  s->PopupMenu()->PrepareForComponent(&E);
  EXPECT_EQ(Entries(*s->PopupMenu()), (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"),
                                                   QStringLiteral("-"), QStringLiteral("FontEx"),
                                                   QStringLiteral("Paragraph"), QStringLiteral("-"),
                                                   QStringLiteral("InsertHyperlink")}));
  // The entries run their actions and carry running tags.
  QAction* cut = Actions.findChild<QAction*>(QStringLiteral("rvActionCut"));
  int runs = 0;
  QObject::connect(cut, &QAction::triggered, [&] { ++runs; });
  s->PopupMenu()->actions().at(0)->trigger();
  EXPECT_EQ(runs, 1);
  for (int i = 0; i < s->PopupMenu()->actions().size(); ++i)
    EXPECT_EQ(s->PopupMenu()->GetItemIndex(s->PopupMenu()->actions().at(i)), i);
}

TEST_F(PopupMenu, AMisspellingBringsItsSuggestionsAndCommands) {
  auto s = Resolve();
  QStringList all;
  for (int i = 1; i <= 10; ++i) all << QStringLiteral("wrong%1").arg(i);
  QList<QObject*> senders;
  s->OnLiveSpellGetSuggestions().Add([&](QObject* aMenu, QObject* anEdit, QString aWord, int aStyleNo, QStringList& aList) {
    senders << aMenu << anEdit;
    EXPECT_EQ(aWord, QStringLiteral("wrnog"));
    EXPECT_EQ(aStyleNo, 0);
    aList = all;
  });
  QStringList ignored, added;
  s->OnLiveSpellIgnoreAll().Add([&](QObject*, QObject* anEdit, QString aWord, int) {
    EXPECT_EQ(anEdit, static_cast<QObject*>(&E));
    ignored << aWord;
  });
  s->OnLiveSpellAdd().Add([&](QObject*, QObject*, QString aWord, int) { added << aWord; });
  E.Editor().SetCaret(0, 5);
  s->PopupMenu()->PrepareForComponent(&E);
  QStringList expected;
  for (const QString& w : all) expected << QLatin1Char('*') + w + QLatin1Char('*');
  expected << QStringLiteral("-") << QStringLiteral("Ignore All") << QStringLiteral("Add to Dictionary")
           << QStringLiteral("-") << QStringLiteral("Cut");
  EXPECT_EQ(Entries(*s->PopupMenu()).mid(0, expected.size()), expected);
  EXPECT_EQ(senders, (QList<QObject*>{s->PopupMenu(), &E}));
  EntryNamed(*s->PopupMenu(), QStringLiteral("Ignore All"))->trigger();
  EntryNamed(*s->PopupMenu(), QStringLiteral("Add to Dictionary"))->trigger();
  EXPECT_EQ(ignored, QStringList{QStringLiteral("wrnog")});
  EXPECT_EQ(added, QStringList{QStringLiteral("wrnog")});
  // A suggestion replaces the word.
  EntryNamed(*s->PopupMenu(), QStringLiteral("wrong3"))->trigger();
  EXPECT_EQ(E.RichViewEdit().RVData().GetPlainText(0, true), QStringLiteral("a wrong3 word"));
  for (int i = 0; i < E.RichViewEdit().RVData().ItemCount(); ++i)
    EXPECT_FALSE(E.Misspellings(*E.RichViewEdit().RVData().GetItem(i)));
}

TEST_F(PopupMenu, PagesGetIndependentMenusAndEvents) {
  auto a = Resolve();
  auto b = Resolve();
  ASSERT_NE(a.get(), b.get());
  ASSERT_NE(a->PopupMenu(), b->PopupMenu());
  int askedA = 0, openedA = 0, openedB = 0;
  a->OnLiveSpellGetSuggestions().Add([&](QObject*, QObject*, QString, int, QStringList& aList) {
    ++askedA;
    aList << QStringLiteral("wrong");
  });
  a->OnPopup().Add([&](QObject*) { ++openedA; });
  // B's subscriber appends an entry of its own when its menu opens.
  b->OnPopup().Add([&](QObject* aMenu) {
    ++openedB;
    static_cast<TRVADVXPopupMenu*>(aMenu)->AddClickItem(nullptr, QStringLiteral("Extra"), true, false);
  });
  E.Editor().SetCaret(0, 5);
  b->PopupForComponent(10, 10, &E);
  EXPECT_EQ(askedA, 0);
  EXPECT_EQ(openedA, 0);
  EXPECT_EQ(openedB, 1);
  EXPECT_EQ(Entries(*b->PopupMenu()).last(), QStringLiteral("Extra"));
  // Without a suggestions subscriber B shows no suggestions, still the
  // spelling commands.
  EXPECT_EQ(Entries(*b->PopupMenu()).first(), QStringLiteral("Ignore All"));
  b->PopupMenu()->close();
  a->PopupForComponent(10, 10, &E);
  EXPECT_EQ(askedA, 1);
  EXPECT_EQ(openedA, 1);
  EXPECT_EQ(Entries(*a->PopupMenu()).first(), QStringLiteral("*wrong*"));
  a->PopupMenu()->close();
}

TEST_F(PopupMenu, TableCommandsFollowTheCellSelection) {
  auto s = Resolve();
  Load(E, {QStringLiteral("before")});
  auto t = std::make_unique<TRVTableItemInfo>(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) t->Cell(r, c)->AddNL(QStringLiteral("cell"), 0, 0);
  E.RichViewEdit().RVData().AddItem(QString(), std::move(t));
  E.Format();
  ASSERT_TRUE(E.Editor().EditCell(1, 0, 0));
  s->PopupMenu()->PrepareForComponent(&E);
  QStringList entries = Entries(*s->PopupMenu());
  const int at = int(entries.indexOf(QStringLiteral("TableSplitCells")));
  ASSERT_GE(at, 1);
  EXPECT_EQ(entries.mid(at - 1, 3),
            (QStringList{QStringLiteral("-"), QStringLiteral("TableSplitCells"), QStringLiteral("TableProperties")}));
  // A whole row selected: rows above, delete rows, merge.
  auto* table = E.Editor().GetCurrentTable();
  ASSERT_TRUE(table);
  table->SelectRows(0, 1);
  s->PopupMenu()->PrepareForComponent(&E);
  entries = Entries(*s->PopupMenu());
  EXPECT_TRUE(entries.contains(QStringLiteral("TableInsertRowsAbove")));
  EXPECT_TRUE(entries.contains(QStringLiteral("TableDeleteRows")));
  EXPECT_TRUE(entries.contains(QStringLiteral("TableMergeCells")));
  EXPECT_FALSE(entries.contains(QStringLiteral("TableSplitCells")));
  EXPECT_EQ(entries.last(), QStringLiteral("InsertHyperlink"));
}

}  // namespace

namespace {

// The general module's action list plugs in as it is: its actions are
// children named after the table.
TEST(PopupMenuActions, TheGeneralModulesActionListServesTheMenu) {
  TXqvActionList list(nullptr);
  xqv::di::Container container;
  RegisterServiceRichViewDevExpressPopupMenu(container);
  auto s = container.Resolve<IXqvCliServiceRichViewDevExpressPopupMenu>();
  s->Setup(nullptr, nullptr, nullptr, std::make_shared<TRVAObjectActionList>(&list));
  TXqvRichViewEdit e;
  Load(e, {QStringLiteral("text")});
  s->PopupMenu()->PrepareForComponent(&e);
  const QList<QAction*> entries = s->PopupMenu()->actions();
  ASSERT_GE(entries.size(), 8);
  QStringList names;
  for (QAction* a : entries) names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(names, (QStringList{QStringLiteral("actnCut"), QStringLiteral("actnCopy"), QStringLiteral("actnPaste"),
                                QStringLiteral("-"), QStringLiteral("rvActionFontEx"), QStringLiteral("rvActionParagraph"),
                                QStringLiteral("rvActionParaList"), QStringLiteral("-"),
                                QStringLiteral("rvActionInsertHyperlink")}));
  EXPECT_EQ(entries.first()->text(), list.FindAction(QStringLiteral("actnCut"))->text());
}

}  // namespace
