// Hyperlink target strings: the codec, the targets and extras each kind of
// build writes, links read by the real readers into a set-up editor, and the
// HTML writer saving a set-up control through the helper's hooks.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "EditorHelperSupport.h"
#include "RVHTMLWriter.h"
#include "RVRTFWriter.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.Types.Uri.h"
#include "u_Cli_Func_Editor.h"

using namespace helpertest;

namespace {

// The tag of the item showing aText (in aData itself).
QString TagOf(TCustomRVData& aData, const char* aText) {
  for (int i = 0; i < aData.ItemCount(); ++i)
    if (aData.GetItemText(i) == QLatin1String(aText)) return aData.GetItemTag(i);
  ADD_FAILURE() << "no item " << aText;
  return {};
}

TEST(HyperlinkCodec, ReadsAndWritesTheTargetString) {
  TXqvEditorHelper h;
  using K = TXqvHyperlinkKind;
  struct Case {
    const char* Text;
    K Kind;
    const char *P1, *P2, *P3;
  };
  const Case cases[] = {
      {"https://example.com/a?b=c", K::xlkInternetMail, "https://example.com/a?b=c", "", ""},  // one field
      {"", K::xlkInternetMail, "", "", ""},
      {"TopicLink,ABC,,", K::xlkTopic, "ABC", "", ""},                                        // capitals
      {"topiclink,ABC,\"Part 1, setup\",", K::xlkTopic, "ABC", "Part 1, setup", ""},          // quoted comma
      {"urltopic,\"say \"\"hi\"\"\",blank,", K::xlkInternetMail, "say \"hi\"", "blank", ""},  // doubled quotes
      {"counterlink,C1", K::xlkCounter, "C1", "", ""},                                        // legacy, two fields
      {"filelink,C:\\doc.txt,relative", K::xlkFile, "C:\\doc.txt", "relative", ""},           // legacy, three
      {"navigation,next,sibling,x,ignored", K::xlkNavigation, "next", "sibling", "x"},
      {"something,a,b", K::xlkInternetMail, "a", "b", ""},                                    // unknown kind word
      {"\"ab\"cd,ef", K::xlkInternetMail, "cd", "ef", ""},     // text after a closing quote is a field
      {" topiclink,A", K::xlkInternetMail, "A", "", ""},       // blanks are kept
      {"topiclink,A,", K::xlkTopic, "A", "", ""},
  };
  for (const Case& c : cases) {
    const TXqvHyperlinkInfo info = h.GetHyperlinkInfoFromString(QString::fromUtf8(c.Text));
    EXPECT_EQ(info.Kind, c.Kind) << c.Text;
    EXPECT_EQ(info.Param1, QString::fromUtf8(c.P1)) << c.Text;
    EXPECT_EQ(info.Param2, QString::fromUtf8(c.P2)) << c.Text;
    EXPECT_EQ(info.Param3, QString::fromUtf8(c.P3)) << c.Text;
    // Every record written reads back to itself.
    EXPECT_EQ(h.GetHyperlinkInfoFromString(h.SetHyperlinkInfoToString(info)), info) << c.Text;
  }
  EXPECT_EQ(h.SetHyperlinkInfoToString({K::xlkTopic, QStringLiteral("ABC"), {}, {}}), QStringLiteral("topiclink,ABC,,"));
  EXPECT_EQ(h.SetHyperlinkInfoToString({K::xlkTopic, QStringLiteral("ABC"), QStringLiteral("a,b"), {}}),
            QStringLiteral("topiclink,ABC,\"a,b\","));
}

class HyperlinkTargets : public HelperFixture {
 protected:
  void SetUp() override {
    HelperFixture::SetUp();
    Topic("A", "setup-guide", PT, 1);
    Topic("B", "b-two", PT, 2);
    Topic("C", "c-child", QStringLiteral("A"), 1);
  }
};

// A generator of each kind with its current topic; Counters reaches the list
// its counter numbering fills.
template <class G>
struct TWithCounters : G {
  TXqvGeneratedCounterList& Counters() { return this->FGeneratedCounterList; }
};

TEST_F(HyperlinkTargets, TargetsAndExtrasPerKindOfBuild) {
  TWithCounters<THtmlGenerator> html;
  TWithCounters<TChmGenerator> chm;
  TWithCounters<TWordGenerator> word;
  for (TXqvGeneratorAbstract* g : {static_cast<TXqvGeneratorAbstract*>(&html), static_cast<TXqvGeneratorAbstract*>(&chm),
                                   static_cast<TXqvGeneratorAbstract*>(&word)})
    g->GetGeneratorInfo()->SetCurrentTopic(QStringLiteral("A"));
  TXqvGeneratedCounter counter;
  counter.TopicId = QStringLiteral("B");
  counter.BookmarkName = QStringLiteral("cnt_1");
  html.Counters().insert(QStringLiteral("C1"), counter);
  TXqvUriTopic topicUri;
  topicUri.SetTopicId(QStringLiteral("A"));
  topicUri.SetAnchor(QStringLiteral("x"));
  TXqvUriNavigation navUri;
  navUri.SetTarget(navNextSibbling);

  struct Case {
    TXqvGeneratorAbstract* Generator;
    QString Tag, Target, Extras, Warning;
  };
  const QString js = QStringLiteral("onclick=\"relativelnk('../it\\'s &amp; &quot;q&quot;/a.txt')\" style=\"cursor:pointer\"");
  const QList<Case> cases = {
      {nullptr, "topiclink,A,x,", topicUri.ToString(), "", ""},
      {&html, "topiclink,A,,", "setup-guide.html", "", ""},
      {&html, "topiclink,A,Part 2,", "setup-guide.html#Part 2", "", ""},
      {&html, "topiclink,GONE,,", "", "", ""},  // a deleted topic: no link
      {&word, "topiclink,A,my anchor,", "#my_anchor", "", ""},
      {&word, "topiclink,A,,", "#_topic_setup_guide", "", ""},
      {&html, "navigation,next,sibling,", "b-two.html", "", ""},
      {&html, "navigation,next,,", "c-child.html", "", ""},
      {&html, "navigation,parent,,", "Guide.html", "", ""},
      {nullptr, "navigation,next,sibling,", navUri.ToString(), "", ""},
      {&word, "navigation,previous,sibling,", "", "", ""},  // A has no previous sibling
      {&html, "urltopic,http://x.org/,Blank,", "http://x.org/", "", ""},
      {&html, "urltopic,http://x.org/,blank,", "http://x.org/", "target=\"_blank\"", ""},
      {&html, "urltopic,mailto:a@b.c,R&D,", "mailto:a@b.c?subject=R&amp;D", "", ""},
      {&html, "filelink,C:\\Docs\\a b.txt,,", "file:///C:/Docs/a b.txt", "", ""},
      {nullptr, "filelink,/home/u/a.txt,,", "file:///home/u/a.txt", "", ""},
      {&chm, "filelink,..\\it's & \"q\"\\a.txt,relative,", "", js, ""},
      {&html, "filelink,..\\a.txt,relative,", "../a.txt", "", ""},
      {&chm, "urltopic,\\\\srv\\..\\x,,", "\\\\srv\\..\\x", "", "might cause the Microsoft HTML Help Compiler"},
      {&html, "counterlink,C1", "b-two.html#cnt_1", "", ""},
      {&html, "counterlink,NOPE", "", "", "A link refers to an unknown counter ID: \"NOPE\"."},
      {nullptr, "counterlink,C1", "", "", ""},
  };
  for (const Case& c : cases) {
    const TXqvCurrentGeneratorScope scope(c.Generator);
    auto* base = dynamic_cast<editortest::TFakeGeneratorBase*>(c.Generator);
    if (base) base->Lines.clear();
    QString target, extras;
    Helper->GetHyperlinkTargetExtraFromString(c.Tag, target, extras);
    EXPECT_EQ(target, c.Target) << c.Tag.toStdString();
    EXPECT_EQ(extras, c.Extras) << c.Tag.toStdString();
    const QString log = base ? base->Lines.join(QLatin1Char('\n')) : QString();
    if (c.Warning.isEmpty())
      EXPECT_TRUE(log.isEmpty()) << c.Tag.toStdString() << ": " << log.toStdString();
    else
      EXPECT_TRUE(log.contains(c.Warning)) << c.Tag.toStdString() << ": " << log.toStdString();
  }
  // A navigation link's description; a web link to a "Blank" window still
  // says it opens one.
  EXPECT_EQ(Helper->GetHyperlinkDetailedTextFromString(QStringLiteral("navigation,next,sibling,")),
            QStringLiteral("Navigation: Next topic (Sibling)"));
  EXPECT_EQ(Helper->GetHyperlinkDetailedTextFromString(QStringLiteral("urltopic,http://x.org/,Blank,")),
            QStringLiteral("Internet: http://x.org/ (New Window)"));
  EXPECT_EQ(Helper->GetHyperlinkDetailedTextFromString(QStringLiteral("topiclink,A,x,")),
            QStringLiteral("Topic: setup-guide - Anchor: x"));
  EXPECT_EQ(Helper->GetHyperlinkDetailedTextFromString(QStringLiteral("urltopic,mailto:a@b.c,Hi")),
            QStringLiteral("E-Mail: a@b.c - Subject: Hi"));
}

TEST_F(HyperlinkTargets, LinksReadQuoteTheirFieldsAndTopicIdsAreRemapped) {
  ASSERT_TRUE(XqvTopics->SetCurrentTopic(QStringLiteral("B")));
  TXqvUriTopic topic;
  topic.SetTopicId(QStringLiteral("A"));
  topic.SetAnchor(QStringLiteral("x,y"));
  struct Case {
    QString Target, Extras, Tag;
  };
  const QList<Case> cases = {
      {"#setup", "", "topiclink,B,setup"},
      {"https://x.org/?a=1,2", "target=\"_blank\"", "urltopic,\"https://x.org/?a=1,2\",\"target=\"\"_blank\"\"\""},
      {"mailto:a@b.c?subject=Hi", "", "urltopic,mailto:a@b.c,Hi"},
      {topic.ToString(), "", "topiclink,A,\"x,y\""},
      {"", "", "before"},
  };
  for (const Case& c : cases) {
    QString tag = QStringLiteral("before"), name = QStringLiteral("n");
    int style = 3;
    Helper->DoOnReadHyperlink(nullptr, c.Target, c.Extras, TRVReaderFormat::rvrfHTML, style, tag, name);
    EXPECT_EQ(tag, c.Tag) << c.Target.toStdString();
    EXPECT_EQ(style, 3);
    EXPECT_EQ(name, QStringLiteral("n"));
  }
  // The address with a comma reads back whole.
  QString tag;
  int style = 0;
  QString name;
  Helper->DoOnReadHyperlink(nullptr, QStringLiteral("https://x.org/?a=1,2"), {}, TRVReaderFormat::rvrfHTML, style, tag,
                            name);
  EXPECT_EQ(Helper->GetHyperlinkInfoFromString(tag).Param1, QStringLiteral("https://x.org/?a=1,2"));

  // Remapping: topic links in the body and in a cell get the new ids.
  TRichViewEdit edit;
  Helper->SetupEditorProperties(&edit);
  TFontInfo jump;
  jump.Jump = true;
  const int js = edit.Style().TextStyles.Add(jump);
  edit.RVData().AddNL(QStringLiteral("a"), js, 0, QStringLiteral("topiclink,OLD,anchor,"));
  edit.RVData().AddNL(QStringLiteral("b"), js, 0, QStringLiteral("urltopic,OLD,,"));
  auto table = std::make_unique<TRVTableItemInfo>(1, 1);
  table->Cell(0, 0)->AddNL(QStringLiteral("c"), js, 0, QStringLiteral("topiclink,OLD,,"));
  edit.RVData().AddItem(QString(), std::move(table));
  Helper->_ReplaceHyperlinksToTopicIds(&edit, {{QStringLiteral("OLD"), QStringLiteral("NEW")}});
  EXPECT_EQ(TagOf(edit.RVData(), "a"), QStringLiteral("topiclink,NEW,anchor,"));
  EXPECT_EQ(TagOf(edit.RVData(), "b"), QStringLiteral("urltopic,OLD,,"));
  auto* t = static_cast<TRVTableItemInfo*>(edit.RVData().GetItem(edit.RVData().ItemCount() - 1));
  EXPECT_EQ(TagOf(*t->Cell(0, 0), "c"), QStringLiteral("topiclink,NEW,,"));
}

// LibreOffice's HTML of the readers' sample document, read into a set-up
// editor: its "#" link names the current topic, its web link is a web link;
// saved as HTML by a set-up control in an HTML build, the links and a
// library picture go through the helper's hooks.
TEST_F(HyperlinkTargets, RealReaderAndWriterGoThroughTheHelper) {
  ASSERT_TRUE(XqvTopics->SetCurrentTopic(QStringLiteral("A")));
  TRichViewEdit edit;
  Helper->SetupEditorProperties(&edit);
  QString error;
  const QString sample = QStringLiteral(XQV_TEST_DATA_DIR "/../../platform/richtext/readers/data/sample.html");
  ASSERT_TRUE(InsertHTMLFromFileEd(edit.Editor(), sample, 0, edit.ReaderSettings(), &error)) << error.toStdString();
  QStringList tags;
  for (int i = 0; i < edit.RVData().ItemCount(); ++i)
    if (!edit.RVData().GetItemTag(i).isEmpty()) tags << edit.RVData().GetItemTag(i);
  tags.removeDuplicates();
  EXPECT_EQ(tags, (QStringList{"urltopic,https://example.com/,", "topiclink,A,setup"}));

  // The same control saved as HTML while an HTML build runs.
  THtmlGenerator html;
  html.ExportPath = dir.path() + QStringLiteral("/lib/");
  html.GetGeneratorInfo()->SetOutputDirLib(QStringLiteral("lib/"));
  const QString logo = StoredPicture(QStringLiteral("logo"), libtest::Picture(QSize(4, 3), "png"));
  auto pic = std::make_unique<TRVGraphicItemInfo>();
  pic->ParaNo = 0;
  edit.RVData().AddItem(logo, std::move(pic));
  const TXqvCurrentGeneratorScope scope(&html);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  TRVHTMLSaveControl save(edit.RVData());
  save.PercentEncodedURL = true;  // the helper's targets come encoded
  ASSERT_TRUE(save.SaveHTMLToStreamEx(out, dir.path(), {}, {}, {}, {}, {}, 0x5124));
  const QString written = QString::fromUtf8(out.data());
  EXPECT_TRUE(written.contains(QLatin1String("href=\"setup-guide.html#setup\""))) << written.toStdString();
  EXPECT_TRUE(written.contains(QLatin1String("href=\"https://example.com/\""))) << written.toStdString();
  EXPECT_TRUE(written.contains(QLatin1String("src=\"lib/logo.png\""))) << written.toStdString();
  EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/lib/logo.png")));
}

// Web addresses keep their escapes through the editor's stream and the
// editor's conversions; what cannot stand raw in an address (a blank, a
// quote, a lone "%") comes out escaped, and escaping is not done twice.
TEST_F(HyperlinkTargets, AddressesSurviveStreamAndWriters) {
  struct Case {
    const char *Stored, *Written;
  };
  const Case cases[] = {
      {"http://x.org/?q=a%26b", "http://x.org/?q=a%26b"},
      {"http://x.org/a%23b", "http://x.org/a%23b"},
      {"http://x.org/a%2Fb", "http://x.org/a%2Fb"},
      {"http://x.org/100%25", "http://x.org/100%25"},
      {"http://x.org/a%20b", "http://x.org/a%20b"},
      {"http://x.org/a%2526b", "http://x.org/a%2526b"},
      {"http://x.org/?q=a+b", "http://x.org/?q=a+b"},
      {"my file.htm", "my%20file.htm"},
      {"100%", "100%25"},
      {"a%zz%4", "a%25zz%254"},
      {"say \"hi\".htm", "say%20%22hi%22.htm"},
      {"http://x.org/\u00FC", "http://x.org/\u00FC"},
  };
  TXqvEditorHelper* const global = XqvEditorHelper;
  XqvEditorHelper = Helper.get();
  struct TRestore {
    TXqvEditorHelper* Saved;
    ~TRestore() { XqvEditorHelper = Saved; }
  } restore{global};
  TXqvEditor api;
  TFontInfo jump;
  jump.Jump = true;
  // A set-up editor holding one link, after a trip through the native stream.
  auto linked = [&](const char* aStored) {
    QObject* first = api.CreateTemporaryEditor();
    auto* edit = dynamic_cast<TRichViewEdit*>(first);
    const int js = edit->Style().TextStyles.Add(jump);
    TXqvHyperlinkInfo link{TXqvHyperlinkKind::xlkInternetMail, QString::fromUtf8(aStored), {}, {}};
    edit->RVData().AddNL(QStringLiteral("go"), js, 0, Helper->SetHyperlinkInfoToString(link));
    const QByteArray stream = edit->Editor().SaveRVF(false, edit->RVFOptions());
    api.DestroyTemporaryEditor(first);
    auto* again = dynamic_cast<TRichViewEdit*>(api.CreateTemporaryEditor());
    EXPECT_TRUE(again->Editor().LoadRVF(stream));
    EXPECT_EQ(Helper->GetHyperlinkInfoFromString(TagOf(again->RVData(), "go")).Param1, QString::fromUtf8(aStored));
    return again;
  };
  for (const Case& c : cases) {
    TRichViewEdit* edit = linked(c.Stored);
    QString css;
    const QString html = api.GetContentAsHtml(edit, css);
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"%1\"").arg(QString::fromUtf8(c.Written))))
        << c.Stored << ": " << html.toStdString();
    EXPECT_EQ(XqvEncodeLinkTarget(QString::fromUtf8(c.Written)), QString::fromUtf8(c.Written)) << c.Written;
    api.DestroyTemporaryEditor(edit);
  }

  // The Markdown conversion and the RTF writer of a set-up control agree.
  TRichViewEdit* edit = linked("http://x.org/a%23b?q=a%26b c");
  EXPECT_TRUE(api.GetContentAsMarkdown(edit).contains(QLatin1String("(<http://x.org/a%23b?q=a%26b%20c>)")))
      << api.GetContentAsMarkdown(edit).toStdString();
  TRVRTFSaveControl rtf(edit->RVData());
  rtf.PercentEncodedURL = true;
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(rtf.SaveRTFToStream(out));
  EXPECT_TRUE(out.data().contains("HYPERLINK \"http://x.org/a%23b?q=a%26b%20c\"}")) << out.data().toStdString();
  api.DestroyTemporaryEditor(edit);

  // Control characters are escaped; a picture's data address is left alone.
  EXPECT_EQ(XqvEncodeLinkTarget(QStringLiteral("a\tb\r\n\x7F")), QStringLiteral("a%09b%0D%0A%7F"));
  EXPECT_EQ(XqvEncodeLinkTarget(QStringLiteral("data:x y%")), QStringLiteral("data:x y%"));
}

}  // namespace
