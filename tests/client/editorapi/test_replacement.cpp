// Library item replacement of an assembled document over the real library:
// two topics with variables (the page variables in a table cell), a
// snippet holding a variable, a document, raw code, counters and three
// dynamic content items, under fake report and HTML generators; the refresh
// of the items that show one library item; the data-level item replacement.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "EditorApiSupport.h"
#include "LibraryEditorFixture.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.Numbers.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Cli.Types.RawCodeContent.h"
#include "Xqv.Parallel.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Stream.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "u_Xqv_Variables.h"

namespace {

// The script runner of the fake generators: a script "print:<html>"
// prints the HTML, any other script fails with its text as the message.
template <class Base>
class TScripted : public Base {
 public:
  QString RunBuiltInScript(const QString& aScript, const QString& aName) override {
    Names << aName;
    if (aScript.startsWith(QLatin1String("print:"))) return aScript.mid(6);
    throw Exception(QStringLiteral("Script failed: ") + aScript);
  }
  void Log(const QString& aLine, TXqvGeneratorLogType aType) override {
    Types << aType;
    TXqvGeneratorAbstract::Log(aLine, aType);
  }
  QStringList Names;
  QList<TXqvGeneratorLogType> Types;
};
using TReport = TScripted<editortest::TFakeReportGenerator>;
class TFakeHtml : public editortest::TFakeGeneratorBase, public IXqvGenerator_Html {
 public:
  TFakeHtml() : TFakeGeneratorBase("html") {}
};
using THtml = TScripted<TFakeHtml>;

class Replacement : public apitest::TLibraryEditorFixture {
 protected:
  void SetUp() override {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvCliServiceUtils>()) RegisterServiceUtils(c);
    if (!c.IsRegistered<IXqvCliServiceStrings>()) RegisterServiceStrings(c);
    TLibraryEditorFixture::SetUp();
  }
  static void SetText(const QString& anId, const QString& aText) {
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    StreamWriteLengthPrefixedString(b, aText);
    b.seek(0);
    XqvLibraryItems->SetItemContent(anId, &b);
    XqvLibraryItems->SetItemSource(anId, 1);
  }
  static void SetBytes(const QString& anId, const QByteArray& aBytes, const char* anExt) {
    QBuffer b;
    b.setData(aBytes);
    b.open(QIODevice::ReadOnly);
    XqvLibraryItems->SetItemContent(anId, &b);
    XqvLibraryItems->SetItemSource(anId, 1);
    XqvLibraryItems->SetItemExtension(anId, QString::fromLatin1(anExt));
  }
  template <class T>
  static std::unique_ptr<T> Ref(const QString& anId) {
    auto item = std::make_unique<T>(0, QString());
    item->SetLibItemId(anId);
    return item;
  }
  // Appends an item: a new paragraph or on the current one.
  static void Add(TCustomRVData& aData, TRVItemPtr anItem, bool aNewPara = false) {
    anItem->ParaNo = aNewPara || aData.ItemCount() == 0 ? 0 : -1;
    anItem->SetOption(rvioSameAsPrev, false);
    const QString name = anItem->ItemText;
    aData.AddItem(name, std::move(anItem));
  }
  static void Text(TCustomRVData& aData, const QString& aText, bool aNewPara = false) {
    auto t = std::make_unique<TRVTextItemInfo>(0);
    t->ItemText = aText;
    Add(aData, std::move(t), aNewPara);
  }
  static void Separator(TCustomRVData& aData, const QString& aTopic) {
    Add(aData, std::make_unique<TXqvRVItemInvisibleTopicSeparator>(0, aTopic), true);
  }
  template <class T>
  static int Count(TCustomRVData& aData) {
    int n = 0;
    aData.IterateForward([&](TCustomRVData& d, int i) {
      if (dynamic_cast<T*>(d.GetItem(i))) ++n;
      return true;
    });
    return n;
  }
  QString Plain() { return edit->RVData().GetPlainText(1, false); }
  // A snippet whose own content holds the variable aVariable.
  QString SnippetWithVariable(const QString& aVariable) {
    const QString snippet = Item(QStringLiteral("Snip"), 7);
    QObject* other = editor->CreateTemporaryEditor();
    auto* o = dynamic_cast<TCustomRichViewEdit*>(other);
    Text(o->RVData(), QStringLiteral("Snippet says "));
    Add(o->RVData(), Ref<TXqvRVItemLibVariable>(aVariable));
    SetBytes(snippet, o->Editor().SaveRVF(false, o->RVData().RVFOptions), "rvf");
    editor->DestroyTemporaryEditor(other);
    return snippet;
  }
};

}  // namespace

TEST_F(Replacement, AssembledDocumentUnderReportAndHtmlGenerators) {
  const QString version = Item(QStringLiteral("Version"), 5);
  SetText(version, QStringLiteral("1.2"));
  const QString counter = Item(QStringLiteral("Figure"), 11);
  SetText(counter, QStringLiteral("Figure {n}: {caption}"));
  XqvLibraryItemsMeta->SetItemMetaStringValue(counter, QStringLiteral("fmtempty"), QStringLiteral("Figure {n}"));
  const QString document = Item(QStringLiteral("Doc"), 3);
  SetBytes(document, "Document text", "txt");
  const QString raw = Item(QStringLiteral("Raw"), 6);
  SetText(raw, TXqvRawCodeContent::SaveStructuredContent(QStringLiteral("<b>RAW</b>"), QStringLiteral("**RAW**"),
                                                          QStringLiteral("RAWCODE")));
  const QString printing = Item(QStringLiteral("Printing"), 13);
  SetText(printing, QStringLiteral("print:<p>from script</p>"));
  const QString failing = Item(QStringLiteral("Failing"), 13);
  SetText(failing, QStringLiteral("broken"));
  const QString missing = Item(QStringLiteral("Missing"), 13);
  XqvLibraryItems->SetItemSource(missing, 2);
  XqvLibraryItems->SetItemUrlFile(missing, dir.file(QStringLiteral("gone.pas")));
  // A snippet whose own content holds a variable.
  const QString snippet = SnippetWithVariable(version);
  const QString one = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(one, QStringLiteral("First"));
  const QString two = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(two, QStringLiteral("Second"));
  const bool titles = XqvLibraryItems->GetItemKind(QString::fromLatin1(kXqvSysVarTopicTitle)) == xlkSystemVariable;
  EXPECT_TRUE(titles);

  auto assemble = [&] {
    editor->Clear(control);
    TRVDocumentData& d = edit->RVData();
    d.Clear();
    Text(d, QStringLiteral("V="), true);
    Add(d, Ref<TXqvRVItemLibVariable>(version));
    if (titles) {
      Text(d, QStringLiteral(" T="));
      Add(d, Ref<TXqvRVItemLibVariable>(QString::fromLatin1(kXqvSysVarTopicTitle)));
    }
    auto table = std::make_unique<TRVTableItemInfo>(1, 2);
    for (int c = 0; c < 2; ++c) {
      TRVTableCellData* cell = table->Cell(0, c);
      cell->Clear();
      Text(*cell, QStringLiteral("P"), true);
      Add(*cell, Ref<TXqvRVItemLibVariable>(QString::fromLatin1(c == 0 ? kXqvSysVarCurrentPageNumber
                                                                          : kXqvSysVarTotalNumberOfPages)));
      Add(*cell, Ref<TXqvRVItemLibSnippet>(snippet), true);
    }
    table->ParaNo = 0;
    d.AddItem(QString(), std::move(table));
    for (int k = 1; k <= 3; ++k) {
      auto c = Ref<TXqvRVItemLibCounter>(counter);
      c->IdCustom = QStringLiteral("Fig%1").arg(k);
      c->GeneratedCountValue = k;
      if (k != 2) c->SetCaption(QStringLiteral("Cap%1").arg(k));
      Add(d, std::move(c), true);
    }
    Separator(d, one);
    Add(d, Ref<TXqvRVItemLibSnippet>(snippet), true);
    Add(d, Ref<TXqvRVItemLibDocument>(document), true);
    Add(d, Ref<TXqvRVItemLibRawCode>(raw), true);
    Text(d, QStringLiteral("T2="), true);
    if (titles) Add(d, Ref<TXqvRVItemLibVariable>(QString::fromLatin1(kXqvSysVarTopicTitle)));
    Add(d, Ref<TXqvRVItemLibDynamicContent>(printing), true);
    Add(d, Ref<TXqvRVItemLibDynamicContent>(failing), true);
    Add(d, Ref<TXqvRVItemLibDynamicContent>(missing), true);
    Separator(d, two);
  };

  {
    TReport g;
    TXqvCurrentGeneratorScope scope(&g);
    g.LogIndent(true);
    assemble();
    EXPECT_FALSE(editor->ReplaceLibraryItems(control));  // the missing file
    EXPECT_EQ(g.LogIndentLevel(), 1);
    EXPECT_EQ(XqvTopics->GetCurrentTopic(), one);
    TRVDocumentData& d = edit->RVData();
    const QString text = Plain();
    EXPECT_TRUE(text.contains(QStringLiteral("V=1.2"))) << text.toStdString();
    if (titles) {
      EXPECT_TRUE(text.contains(QStringLiteral("T=First"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QStringLiteral("T2=Second"))) << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Document text")));
    EXPECT_TRUE(text.contains(QStringLiteral("RAWCODE")));
    EXPECT_TRUE(text.contains(QStringLiteral("from script")));
    EXPECT_TRUE(text.contains(QStringLiteral("Snippet says")));
    EXPECT_EQ(Count<TXqvRVItemLibDocument>(d) + Count<TXqvRVItemLibSnippet>(d) +
                  Count<TXqvRVItemLibDynamicContent>(d) + Count<TXqvRVItemLibRawCode>(d),
              0);
    // The snippets' inner variables stay (three snippets, one each).
    EXPECT_EQ(Count<TXqvRVItemLibVariable>(d), 3);
    // The page variables became number items in the cells.
    auto* table = dynamic_cast<TRVTableItemInfo*>(d.GetItem(d.FindCheckpointByName(QStringLiteral("Fig1")) - 1));
    ASSERT_NE(table, nullptr);
    EXPECT_NE(dynamic_cast<TXqvRVPageNumberItem*>(table->Cell(0, 0)->GetItem(1)), nullptr);
    EXPECT_EQ(dynamic_cast<TXqvRVTotalPagesNumberItem*>(table->Cell(0, 0)->GetItem(1)), nullptr);
    EXPECT_NE(dynamic_cast<TXqvRVTotalPagesNumberItem*>(table->Cell(0, 1)->GetItem(1)), nullptr);
    EXPECT_TRUE(table->Cell(0, 0)->GetItem(1)->SameAsPrev());
    // Counters with captions and anchors.
    QStringList labels;
    for (int k = 1; k <= 3; ++k) {
      const int at = d.FindCheckpointByName(QStringLiteral("Fig%1").arg(k));
      ASSERT_GE(at, 0) << k;
      auto* c = dynamic_cast<TXqvRVItemLibCounter*>(d.GetItem(at));
      ASSERT_NE(c, nullptr);
      labels << c->Text;
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Figure 1: Cap1"), QStringLiteral("Figure 2"),
                                   QStringLiteral("Figure 3: Cap3")}))
        << labels.join(QLatin1Char('|')).toStdString();
    // Log lines and their types.
    const QString log = g.Lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("Updating topic \"Second\""))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Updating topic \"First\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("The file \"Missing\" couldn't be found on this system.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Script failed: broken")));
    EXPECT_TRUE(g.Types.contains(TXqvGeneratorLogType::ltWarning));
    EXPECT_TRUE(g.Types.contains(TXqvGeneratorLogType::ltError));
    EXPECT_TRUE(g.Names.contains(QStringLiteral("Dynamic Content: \"Printing\""))) << g.Names.join('|').toStdString();
  }
  {
    // Without the missing file the result is true, and raw code stays in
    // HTML output.
    XqvLibraryItems->SetItemSource(missing, 1);
    SetText(missing, QStringLiteral("print:<p>now here</p>"));
    THtml g;
    TXqvCurrentGeneratorScope scope(&g);
    assemble();
    EXPECT_TRUE(editor->ReplaceLibraryItems(control));
    EXPECT_EQ(g.LogIndentLevel(), 0);
    EXPECT_EQ(Count<TXqvRVItemLibRawCode>(edit->RVData()), 1);
    EXPECT_TRUE(Plain().contains(QStringLiteral("now here")));
  }
  // No separators: the current topic stays; a read-only control is left alone.
  XqvTopics->SetCurrentTopic(two);
  editor->Clear(control);
  Add(edit->RVData(), Ref<TXqvRVItemLibVariable>(version), true);
  edit->ReadOnly() = true;
  EXPECT_TRUE(editor->ReplaceLibraryItems(control));
  EXPECT_EQ(Count<TXqvRVItemLibVariable>(edit->RVData()), 1);
  edit->ReadOnly() = false;
  EXPECT_TRUE(editor->ReplaceLibraryItems(control));
  EXPECT_EQ(Count<TXqvRVItemLibVariable>(edit->RVData()), 0);
  EXPECT_EQ(XqvTopics->GetCurrentTopic(), two);
  // Dynamic content without a generator: deleted, false.
  editor->Clear(control);
  Add(edit->RVData(), Ref<TXqvRVItemLibDynamicContent>(printing), true);
  EXPECT_FALSE(editor->ReplaceLibraryItems(control));
  EXPECT_EQ(Count<TXqvRVItemLibDynamicContent>(edit->RVData()), 0);
  EXPECT_TRUE(editor->ReplaceLibraryItems(nullptr));
}

// The walk follows the separators without moving the topics' cursor at each
// one: the progress lines still name every topic in the walk's order, a
// separator naming no topic changes nothing, an item in a table cell and
// one between separators read the topic their separator set, the cursor
// ends on the first topic, and a picture in a cell of a document without
// library items is still imported.
TEST_F(Replacement, SeparatorsSetTheTopicForTheItemsThatReadItAndTheLog) {
  const bool titles = XqvLibraryItems->GetItemKind(QString::fromLatin1(kXqvSysVarTopicTitle)) == xlkSystemVariable;
  ASSERT_TRUE(titles);
  auto topic = [](const char* aCaption) {
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, QString::fromLatin1(aCaption));
    return id;
  };
  const QString start = topic("Start"), a = topic("A"), b = topic("B"), c = topic("C"), d = topic("D");
  XqvTopics->SetCurrentTopic(start);
  auto table = [&](int aRows, int aCols, bool aTitleInLastCell) {
    auto t = std::make_unique<TRVTableItemInfo>(aRows, aCols);
    for (int r = 0; r < aRows; ++r)
      for (int k = 0; k < aCols; ++k) {
        TRVTableCellData* cell = t->Cell(r, k);
        cell->Clear();
        Text(*cell, QStringLiteral("cell"), true);
      }
    if (aTitleInLastCell) {
      TRVTableCellData* cell = t->Cell(aRows - 1, aCols - 1);
      Text(*cell, QStringLiteral(" d="));
      Add(*cell, Ref<TXqvRVItemLibVariable>(QString::fromLatin1(kXqvSysVarTopicTitle)));
    }
    t->ParaNo = 0;
    return t;
  };
  const QByteArray bitmap = libtest::Picture({16, 8}, "bmp", QColor(0, 0, 200));
  THtml g;
  TXqvCurrentGeneratorScope scope(&g);
  editor->Clear(control);
  TRVDocumentData& doc = edit->RVData();
  doc.Clear();
  Text(doc, QStringLiteral("a"), true);
  {
    auto plain = table(1, 2, false);
    TRVGraphicItemInfo* picture = plain->Cell(0, 1)->AddPicture(QString(), -1);
    picture->GraphicData = bitmap;
    picture->GraphicFormat = QStringLiteral("bmp");
    doc.AddItem(QString(), std::move(plain));
  }
  Separator(doc, a);
  Text(doc, QStringLiteral("b="), true);
  Add(doc, Ref<TXqvRVItemLibVariable>(QString::fromLatin1(kXqvSysVarTopicTitle)));
  Separator(doc, b);
  Separator(doc, QStringLiteral("no-such-topic"));
  Separator(doc, c);
  doc.AddItem(QString(), table(2, 2, true));
  Separator(doc, d);

  EXPECT_TRUE(editor->ReplaceLibraryItems(control));
  QStringList progress;
  for (const QString& line : g.Lines)
    if (line.startsWith(QLatin1String("Updating topic"))) progress << line;
  EXPECT_EQ(progress, (QStringList{QStringLiteral("Updating topic \"Start\""), QStringLiteral("Updating topic \"D\""),
                                   QStringLiteral("Updating topic \"C\""), QStringLiteral("Updating topic \"B\""),
                                   QStringLiteral("Updating topic \"A\"")}))
      << progress.join(QLatin1Char('|')).toStdString();
  const QString text = Plain();
  EXPECT_TRUE(text.contains(QStringLiteral("b=B"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("cell d=D"))) << text.toStdString();
  EXPECT_EQ(XqvTopics->GetCurrentTopic(), a);
  auto* cells = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(1));
  ASSERT_NE(cells, nullptr) << apitest::Dump(doc).toStdString();
  auto* picture = dynamic_cast<TRVGraphicItemInfo*>(cells->Cell(0, 1)->GetItem(1));
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(XqvLibraryItems->GetItemCaption(picture->ItemText).isEmpty());

  // A separator naming no topic, last in the walk: the cursor stays where
  // the others put it, and the walk ends without a line for it.
  g.Lines.clear();
  editor->Clear(control);
  doc.Clear();
  Separator(doc, QStringLiteral("no-such-topic"));
  Text(doc, QStringLiteral("x"), true);
  Separator(doc, b);
  EXPECT_TRUE(editor->ReplaceLibraryItems(control));
  EXPECT_EQ(XqvTopics->GetCurrentTopic(), b);
  EXPECT_EQ(g.Lines.filter(QStringLiteral("Updating topic")),
            (QStringList{QStringLiteral("Updating topic \"A\""), QStringLiteral("Updating topic \"B\"")}));
}

// A long document (a whole build's topics) has its items worked out side by
// side before the walk: the walk must end as the one worked out item by
// item does, in the text, the progress lines, the topic it leaves current
// and the pictures imported, for a picture only in a cell of a table that
// needs no walk, one only at the root, and library items at the root and
// in cells before and after a snippet and dynamic content (whose content
// goes in through the editor, beside the items not walked yet).
TEST_F(Replacement, LongDocumentsEndAsWhenWalkedItemByItem) {
  const bool titles = XqvLibraryItems->GetItemKind(QString::fromLatin1(kXqvSysVarTopicTitle)) == xlkSystemVariable;
  ASSERT_TRUE(titles);
  const QString version = Item(QStringLiteral("Version"), 5);
  SetText(version, QStringLiteral("1.2"));
  const QString printing = Item(QStringLiteral("Printing"), 13);
  SetText(printing, QStringLiteral("print:<p>from script</p>"));
  const QString snippet = SnippetWithVariable(version);
  QStringList topics;
  for (const char* caption : {"A", "B", "C", "D"}) {
    topics << XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(topics.back(), QString::fromLatin1(caption));
  }
  const QByteArray bitmap = libtest::Picture({16, 8}, "bmp", QColor(0, 0, 200));
  const auto picture = [&](TCustomRVData& aData) {
    TRVGraphicItemInfo* p = aData.AddPicture(QString(), 0);
    p->GraphicData = bitmap;
    p->GraphicFormat = QStringLiteral("bmp");
  };
  // A table of text cells; aInCell puts more in its last cell.
  const auto table = [&](TCustomRVData& aData, const std::function<void(TCustomRVData&)>& aInCell) {
    auto t = std::make_unique<TRVTableItemInfo>(2, 2);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        t->Cell(r, c)->Clear();
        Text(*t->Cell(r, c), QStringLiteral("cell%1%2").arg(r).arg(c), true);
      }
    if (aInCell) aInCell(*t->Cell(1, 1));
    t->ParaNo = 0;
    aData.AddItem(QString(), std::move(t));
  };
  const auto title = [&](TCustomRVData& aData) {
    Text(aData, QStringLiteral(" t="));
    Add(aData, Ref<TXqvRVItemLibVariable>(QString::fromLatin1(kXqvSysVarTopicTitle)));
  };
  enum class TCase { PictureInQuietCell, PictureAtRoot, LibraryItems };
  // Each topic: many text items (the walk has nothing to do with them),
  // then what the case puts in it, then its separator.
  const auto build = [&](TCase aCase) {
    editor->Clear(control);
    TRVDocumentData& d = edit->RVData();
    d.Clear();
    for (int k = 0; k < topics.size(); ++k) {
      for (int j = 0; j < 9000; ++j) Text(d, QStringLiteral("w%1").arg(j), j % 7 == 0);
      table(d, nullptr);
      switch (aCase) {
        case TCase::PictureInQuietCell:
          if (k == 1) table(d, picture);
          break;
        case TCase::PictureAtRoot:
          if (k == 2) picture(d);
          break;
        case TCase::LibraryItems:
          if (k == 0) {
            table(d, title);
            Text(d, QStringLiteral("v="), true);
            Add(d, Ref<TXqvRVItemLibVariable>(version));
          } else if (k == 1) {
            title(d);
            Add(d, Ref<TXqvRVItemLibSnippet>(snippet), true);
            table(d, nullptr);
          } else if (k == 2) {
            Separator(d, QStringLiteral("no-such-topic"));
            title(d);
            table(d, picture);
          } else {
            Add(d, Ref<TXqvRVItemLibDynamicContent>(printing), true);
            table(d, title);
            title(d);
          }
          break;
      }
      Separator(d, topics[k]);
    }
    Text(d, QStringLiteral("end"), true);
  };
  struct TOutcome {
    bool Result = false;
    QString Text;
    QStringList Lines;
    QString Current;
    int Items = 0;
    QStringList Pictures;  // the library captions of the document's pictures
  };
  const auto run = [&](TCase aCase, int aThreads) {
    XqvSetParallelThreads(aThreads);
    THtml g;
    TXqvCurrentGeneratorScope scope(&g);
    XqvTopics->SetCurrentTopic(topics.front());
    build(aCase);
    TOutcome o;
    o.Result = editor->ReplaceLibraryItems(control);
    XqvSetParallelThreads(0);
    o.Text = Plain();
    o.Lines = g.Lines;
    o.Current = XqvTopics->GetCurrentTopic();
    o.Items = edit->RVData().ItemCount();
    edit->RVData().IterateForward([&](TCustomRVData& aData, int i) {
      if (auto* p = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(i)))
        o.Pictures << XqvLibraryItems->GetItemCaption(p->ItemText);
      return true;
    });
    return o;
  };
  for (const TCase c : {TCase::PictureInQuietCell, TCase::PictureAtRoot, TCase::LibraryItems}) {
    const TOutcome one = run(c, 1), many = run(c, 4);
    const int n = int(c);
    EXPECT_TRUE(one.Result) << n;
    EXPECT_EQ(many.Result, one.Result) << n;
    EXPECT_EQ(many.Text, one.Text) << n;
    EXPECT_EQ(many.Lines, one.Lines) << n << many.Lines.join(u'|').toStdString();
    EXPECT_EQ(many.Current, one.Current) << n;
    EXPECT_EQ(many.Items, one.Items) << n;
    ASSERT_EQ(many.Pictures.size(), one.Pictures.size()) << n;
    ASSERT_EQ(one.Pictures.size(), 1) << n;
    EXPECT_FALSE(one.Pictures.front().isEmpty()) << n;  // imported
    EXPECT_FALSE(many.Pictures.front().isEmpty()) << n;
    if (c == TCase::LibraryItems) {
      EXPECT_TRUE(one.Text.contains(QStringLiteral("Snippet says"))) << n;
      EXPECT_TRUE(one.Text.contains(QStringLiteral("from script"))) << n;
      EXPECT_TRUE(one.Text.contains(QStringLiteral("cell11 t=D"))) << n;
      EXPECT_TRUE(one.Text.contains(QStringLiteral("v=1.2"))) << n;
      // The walk goes from the end: the topic current before it, then each
      // separator's (the one naming no topic changes nothing).
      EXPECT_EQ(one.Lines.filter(QStringLiteral("Updating topic")).join(u'|').toStdString(),
                "Updating topic \"A\"|Updating topic \"D\"|Updating topic \"C\"|Updating topic \"B\"|"
                "Updating topic \"A\"")
          << n;
    }
  }
}

TEST_F(Replacement, ItemInPlaceKeepsParagraphStateAndUpdateRefreshesCaptions) {
  TRVDocumentData& d = edit->RVData();
  d.Clear();
  Text(d, QStringLiteral("a"), true);
  Text(d, QStringLiteral("b"), true);
  d.GetItem(1)->SetOption(rvioPageBreakBefore, true);
  d.GetItem(1)->Tag = QStringLiteral("t");
  Text(d, QStringLiteral("c"));
  struct TCase {
    int ItemNo;
    bool ParaStart;
  };
  for (const TCase& c : {TCase{1, true}, TCase{2, false}}) {
    TXqvEditor::ReplaceItemWithText(d, c.ItemNo, QStringLiteral("X"));
    EXPECT_EQ(d.GetItemText(c.ItemNo), QStringLiteral("X"));
    EXPECT_EQ(d.IsParaStart(c.ItemNo), c.ParaStart) << c.ItemNo;
    EXPECT_EQ(d.GetItem(c.ItemNo)->PageBreakBefore(), c.ParaStart);
  }
  EXPECT_EQ(d.GetItemTag(1), QStringLiteral("t"));
  TXqvEditor::ReplaceItemWithText(d, 7, QStringLiteral("nothing"));
  EXPECT_EQ(d.ItemCount(), 3);

  // The refresh: variable captions in the document and in cells.
  const QString version = Item(QStringLiteral("Version"), 5);
  edit->RVData().Clear();
  Add(edit->RVData(), Ref<TXqvRVItemLibVariable>(version), true);
  apitest::Fill(edit->RVData(), {QStringLiteral("#TABLE a|b")});
  auto* table = dynamic_cast<TRVTableItemInfo*>(edit->RVData().GetItem(edit->RVData().ItemCount() - 1));
  ASSERT_NE(table, nullptr);
  Add(*table->Cell(0, 1), Ref<TXqvRVItemLibVariable>(version));
  XqvLibraryItems->SetItemCaption(version, QStringLiteral("Release"));
  editor->UpdateLibraryItem(control, QStringLiteral("unknown"));
  EXPECT_EQ(static_cast<TXqvRVItemLibVariable*>(edit->RVData().GetItem(0))->Text, QString());
  EXPECT_TRUE(edit->IsFormatted());
  editor->UpdateLibraryItem(control, version);
  EXPECT_EQ(static_cast<TXqvRVItemLibVariable*>(edit->RVData().GetItem(0))->Text, QStringLiteral("Release"));
  auto* inCell = dynamic_cast<TXqvRVItemLibVariable*>(table->Cell(0, 1)->GetItem(table->Cell(0, 1)->ItemCount() - 1));
  ASSERT_NE(inCell, nullptr);
  EXPECT_EQ(inCell->Text, QStringLiteral("Release"));
}
